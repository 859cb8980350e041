#include "printing/report_printing.h"

#include "printing/report_preview.h"
#include "printing/template_report.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The label is redrawn at most this often: a row count read a hundred thousand times a second
// would spend the build on painting.
constexpr int labelIntervalMs = 100;

// The small window that says how far a report has got; it lives, hidden, as long as the
// report's preview.
QWidget *loadingWindow(QWidget *parent, QLabel **label)
{
    auto *window = new QWidget(parent, Qt::Window | Qt::WindowTitleHint);
    window->setObjectName(u"打印载入"_s);
    window->setWindowTitle(u"打印载入。。。。。"_s);
    window->setFixedSize(140, 40);
    window->setWindowModality(Qt::ApplicationModal);
    *label = new QLabel(u"载入中..."_s, window);
    (*label)->setObjectName(u"显示_标签"_s);
    (*label)->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(*label);
    return window;
}

} // namespace

ReportPreview *printReport(const RowSource &source, const ReportRequest &request,
                           Prompter &prompter, QWidget *parent)
{
    QLabel *label = nullptr;
    QWidget *loading = loadingWindow(parent, &label);
    loading->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only painting runs while the report is built: no click or key reaches another window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QElapsedTimer shown;
    shown.start();
    const auto progress = [&](int rowsRead) {
        if (shown.elapsed() < labelIntervalMs)
            return;
        shown.restart();
        label->setText(u"第[ %1 ]行"_s.arg(rowsRead));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QString error;
    std::shared_ptr<const ReportDocument> report =
        TemplateReport::build(source, request, progress, &error);
    QApplication::restoreOverrideCursor();
    if (!report) {
        delete loading;
        prompter.message(parent, error, u"失败"_s, PromptIcon::Critical);
        return nullptr;
    }
    label->setText(u"生成成功。。。。"_s);
    auto *preview = new ReportPreview(report, prompter, parent);
    loading->hide();
    loading->setWindowModality(Qt::NonModal);
    QObject::connect(preview, &QObject::destroyed, loading, &QObject::deleteLater);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return preview;
}

} // namespace cxycg

#include "printing/report_preview.h"

#include "printing/report_document.h"
#include "printing/report_renderer.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/screen_fit.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

constexpr double millimetresPerInch = 25.4;
// The paper's distance from the view's edges, and its shadow.
constexpr int paperMargin = 16;
constexpr int shadow = 4;

} // namespace

// The paper of the page on show, drawn at the zoom's scale whenever it is painted.
class ReportPreview::PageView : public QWidget {
public:
    explicit PageView(ReportPreview &preview) : m_preview(preview) {}

    double dotsPerMillimetre = 2;

    QSize paperPixels() const
    {
        const PageSetup &setup = m_preview.m_setup;
        return QSize(qRound(setup.pageWidth() / 10.0 * dotsPerMillimetre),
                     qRound(setup.pageHeight() / 10.0 * dotsPerMillimetre));
    }

    void fitTo(const QSize &available)
    {
        const QSize paper = paperPixels();
        resize(std::max(paper.width() + 2 * paperMargin, available.width()),
               std::max(paper.height() + 2 * paperMargin, available.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x8a, 0x93, 0x9e));
        const QSize paper = paperPixels();
        const QPoint corner((width() - paper.width()) / 2, paperMargin);
        painter.fillRect(QRect(corner + QPoint(shadow, shadow), paper), QColor(0x55, 0x5c, 0x66));
        painter.fillRect(QRect(corner, paper), Qt::white);
        if (m_preview.m_page < 0)
            return;
        painter.translate(corner);
        if (dotsPerMillimetre >= finestDrawing) {
            paintPage(painter, dotsPerMillimetre);
            return;
        }
        // A small page is drawn larger and shrunk: laid out in a few whole pixels a line, its
        // text no longer fits the rows it was made for and is cut at the top and bottom.
        const int factor = int(std::ceil(finestDrawing / dotsPerMillimetre));
        QImage drawn(paper * factor, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter large(&drawn);
            paintPage(large, dotsPerMillimetre * factor);
        }
        // Shrunk by averaging every dot, so no thin line of the form falls between two samples.
        painter.drawImage(QPoint(),
                          drawn.scaled(paper, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

private:
    // The finest drawing of a page below which it is drawn larger and shrunk (dots a millimetre).
    static constexpr double finestDrawing = 6;

    void paintPage(QPainter &painter, double dots) const
    {
        paintReportPage(painter, dots, m_preview.m_document->page(m_preview.m_page),
                        m_preview.m_setup, m_preview.m_scale);
    }

    ReportPreview &m_preview;
};

ReportPreview::ReportPreview(std::shared_ptr<const ReportDocument> document, Prompter &prompter,
                             QWidget *parent)
    : QWidget(parent, Qt::Window), m_document(std::move(document)), m_prompter(prompter),
      m_setup(m_document->pageSetup())
{
    setObjectName(u"打印预览"_s);
    setWindowTitle(u"打印预览"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 760);
    // Over the window it was asked from, and on a small screen shrunk to fit, frame and all.
    if (parent)
        placeOver(this, parent->window());
    m_scale = reportScale(*m_document, m_setup);
    buildControls();
    m_page = pageCount() > 0 ? 0 : -1;
    setZoom(Zoom::FitPage);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildControls()
{
    auto *bar = new QHBoxLayout;
    const auto button = [this, bar](const QString &name, const QString &text, auto slot) {
        QPushButton *added = namedButton(name, text, this);
        added->setAutoDefault(false);
        connect(added, &QPushButton::clicked, this, slot);
        bar->addWidget(added);
        return added;
    };
    button(u"按钮_首页"_s, u"首页"_s, [this] { showPage(0); });
    button(u"按钮_上一页"_s, u"上一页"_s, [this] { showPage(m_page - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"标签_页码"_s);
    m_pageLabel->setMinimumWidth(fontMetrics().horizontalAdvance(u"第 00000 / 00000 页"_s));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    button(u"按钮_下一页"_s, u"下一页"_s, [this] { showPage(m_page + 1); });
    button(u"按钮_末页"_s, u"末页"_s, [this] { showPage(pageCount() - 1); });
    m_zoomList = new QComboBox(this);
    m_zoomList->setObjectName(u"组合框_缩放"_s);
    m_zoomList->addItems(
        {u"整页"_s, u"页宽"_s, u"50%"_s, u"75%"_s, u"100%"_s, u"150%"_s, u"200%"_s});
    connect(m_zoomList, &QComboBox::activated, this,
            [this](int index) { setZoom(static_cast<Zoom>(index)); });
    bar->addWidget(m_zoomList);
    bar->addStretch();
    button(u"按钮_页面设置"_s, u"页面设置"_s, [this] { choosePageSetup(); });
    button(u"按钮_打印"_s, u"打印"_s, [this] { print(); });
    button(u"按钮_另存为PDF"_s, u"另存为PDF"_s, [this] { saveAsPdf(); });
    button(u"按钮_关闭"_s, u"关闭"_s, [this] { close(); });

    m_view = new PageView(*this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignCenter);
    // A fitting zoom follows the view's size. The window's own size is no guide: the layout
    // gives the view its size after the window has its own, when the window is first shown.
    m_scroll->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
}

int ReportPreview::pageCount() const
{
    return m_document->pageCount();
}

void ReportPreview::showPage(int index)
{
    if (pageCount() == 0)
        return;
    m_page = qBound(0, index, pageCount() - 1);
    updatePageLabel();
    m_view->update();
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(u"第 %1 / %2 页"_s.arg(m_page + 1).arg(pageCount()));
}

void ReportPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    m_zoomList->setCurrentIndex(static_cast<int>(zoom));
    fitView();
}

void ReportPreview::fitView()
{
    // The room the view has without scroll bars: a fitted page needs none, and a fit measured
    // inside bars that come and go with the page's size would swing between two sizes.
    const QSize room = m_scroll->maximumViewportSize();
    const QSize available = room - QSize(2 * paperMargin, 2 * paperMargin);
    const double widthFit = available.width() / (m_setup.pageWidth() / 10.0);
    const double heightFit = available.height() / (m_setup.pageHeight() / 10.0);
    const double screenDotsPerMillimetre = logicalDpiX() / millimetresPerInch;
    switch (m_zoom) {
    case Zoom::FitPage:
        m_view->dotsPerMillimetre = std::min(widthFit, heightFit);
        break;
    case Zoom::FitWidth: {
        // A page taller than the view brings the vertical bar, which the width leaves room for.
        const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                       m_scroll->verticalScrollBar());
        m_view->dotsPerMillimetre = widthFit;
        if (m_setup.pageHeight() / 10.0 * widthFit + 2 * paperMargin > room.height())
            m_view->dotsPerMillimetre = (available.width() - bar) / (m_setup.pageWidth() / 10.0);
        break;
    }
    default: {
        const int percents[] = {50, 75, 100, 150, 200};
        m_view->dotsPerMillimetre =
            screenDotsPerMillimetre * percents[static_cast<int>(m_zoom) - 2] / 100.0;
    }
    }
    m_view->dotsPerMillimetre = std::max(0.5, m_view->dotsPerMillimetre);
    // Resizing the page may bring or take the scroll bars, which resize the viewport: the page
    // is laid out once more in the viewport as it then is, here rather than by a fit inside
    // this one.
    m_fitting = true;
    for (int pass = 0; pass < 2; ++pass) {
        const QSize viewport = m_scroll->viewport()->size();
        m_view->fitTo(viewport);
        if (m_scroll->viewport()->size() == viewport)
            break;
    }
    m_fitting = false;
    updatePageLabel();
    m_view->update();
}

void ReportPreview::setPageSetup(const PageSetup &setup)
{
    m_setup = setup;
    m_scale = reportScale(*m_document, m_setup);
    fitView();
}

QImage ReportPreview::renderedPage() const
{
    QImage image(m_view->size(), QImage::Format_RGB32);
    m_view->render(&image);
    return image;
}

QSize ReportPreview::paperSize() const
{
    return m_view->paperPixels();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && !m_fitting)
        fitView();
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(pageCount() - 1);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportPreview::choosePageSetup()
{
    m_printer.setPageOrientation(m_setup.landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
    m_printer.setPageSize(QPageSize(QSizeF(m_setup.paperWidth / 10.0, m_setup.paperHeight / 10.0),
                                    QPageSize::Millimeter));
    m_printer.setPageMargins(QMarginsF(m_setup.leftMargin / 10.0, m_setup.topMargin / 10.0,
                                       m_setup.rightMargin / 10.0, m_setup.bottomMargin / 10.0),
                             QPageLayout::Millimeter);
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = m_printer.pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    PageSetup setup = m_setup;
    setup.paperWidth = qRound(paper.width() * 10);
    setup.paperHeight = qRound(paper.height() * 10);
    setup.landscape = layout.orientation() == QPageLayout::Landscape;
    setup.leftMargin = qRound(margins.left() * 10);
    setup.topMargin = qRound(margins.top() * 10);
    setup.rightMargin = qRound(margins.right() * 10);
    setup.bottomMargin = qRound(margins.bottom() * 10);
    setPageSetup(setup);
}

void ReportPreview::print()
{
    if (pageCount() == 0) {
        m_prompter.message(this, nothingToPrintText(), u"打印"_s, PromptIcon::Warning);
        return;
    }
    m_printer.setFullPage(true);
    m_printer.setPageOrientation(m_setup.landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
    QPrintDialog dialog(&m_printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = pageCount() - 1;
    if (m_printer.printRange() == QPrinter::PageRange) {
        first = qBound(0, m_printer.fromPage() - 1, last);
        last = qBound(first, m_printer.toPage() - 1, last);
    }
    QPainter painter;
    if (!painter.begin(&m_printer)) {
        m_prompter.message(this, u"无法开始打印"_s, u"打印"_s, PromptIcon::Warning);
        return;
    }
    const double dotsPerMillimetre = m_printer.resolution() / millimetresPerInch;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            m_printer.newPage();
        paintReportPage(painter, dotsPerMillimetre, m_document->page(page), m_setup, m_scale);
    }
    painter.end();
}

void ReportPreview::saveAsPdf()
{
    // Nothing to ask a file name for: a PDF holds one page at least, which would be blank.
    if (pageCount() == 0) {
        m_prompter.message(this, nothingToPrintText(), u"另存为PDF"_s, PromptIcon::Warning);
        return;
    }
    const QString fileName =
        m_prompter.saveFileName(this, u"另存为PDF"_s, QDir::homePath(), u"PDF 文件 (*.pdf)"_s);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!writeReportPdf(*m_document, m_setup, fileName, &error))
        m_prompter.message(this, error, u"另存为PDF"_s, PromptIcon::Warning);
}

} // namespace cxycg

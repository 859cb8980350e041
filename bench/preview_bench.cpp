// How the approval preview behaves on a big ledger: the biggest site's approved lines in each
// template, in the window as the user gets them (click to first screen, with the totals) and in
// the lazy list beneath it; and the signing of 100,000 listed lines, on a copy of the ledger.
//
//   preview_bench --run DIR    (a run directory made by cxycg-admin demo)

#include "bench_support.h"
#include "data/data_components.h"
#include "data/session.h"
#include "preview/approval_preview_window.h"
#include "preview/payment_signing.h"
#include "preview/preview_list_model.h"
#include "silent_outputs.h"
#include "widgets/scripted_prompter.h"
#include "widgets/sound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

const struct {
    PreviewTemplate chosen;
    const char16_t *button;
    const char *name;
} templates[] = {{PreviewTemplate::Profit, u"选择框_预览盈利模板", "profit"},
                 {PreviewTemplate::Purchase, u"选择框_预览采购模板", "purchase"},
                 {PreviewTemplate::Sales, u"选择框_预览销售模板", "sales"}};

// The rows a screen of about 30 lines shows, at the end of the list where it opens.
void readLastScreen(const LedgerListModel &model)
{
    for (int row = std::max(0, model.rowCount() - 30); row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.text(row, column);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption signedOption(u"signed"_s, u"lines signed (100000)"_s, u"N"_s);
    parser.addOption(runOption);
    parser.addOption(signedOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const int signedLines = positiveNumber(parser, signedOption, 100000);
        Session session;
        DataComponents data;
        session.runDirectory = openRunDirectory(parser, runOption, data.shared);
        QSqlQuery biggest = select(data.shared, u"SELECT \"仓库名称\", COUNT(*) FROM "
                                                u"\"采购出入库的副本\" GROUP BY \"仓库名称\" "
                                                u"ORDER BY COUNT(*) DESC LIMIT 1"_s);
        require(biggest.next(), u"biggest site"_s, u"no lines"_s);
        const QString site = biggest.value(0).toString();
        out << "site " << site << ": " << grouped(biggest.value(1).toLongLong())
            << " lines in the approved table\n";

        // The lazy list alone: IDs, totals in SQL and the last screen.
        PreviewFilters filters;
        filters.site = site;
        for (const auto &shown : templates) {
            PreviewListModel model(data.shared, shown.chosen);
            QElapsedTimer timer;
            timer.start();
            QString error;
            require(model.load(previewConditions(filters, false), &error), u"load"_s, error);
            const double loadMs = elapsedMs(timer);
            readLastScreen(model);
            out << "list, " << shown.name << ": " << grouped(model.rowCount()) << " rows, "
                << milliseconds(elapsedMs(timer)) << " ms to the first screen (IDs and totals "
                << milliseconds(loadMs) << " ms); " << previewSummary(shown.chosen, model.totals())
                << "\n";
        }

        // The window as the user meets it.
        ScriptedPrompter prompter;
        SilentSound sound;
        QElapsedTimer timer;
        timer.start();
        ApprovalPreviewWindow window(session, data, prompter, sound);
        window.resize(1360, 760);
        window.show();
        QApplication::processEvents();
        out << "window opened (site list): " << milliseconds(elapsedMs(timer)) << " ms\n";
        auto *sites = window.findChild<QComboBox *>(u"组合框_项目"_s);
        timer.restart();
        sites->setCurrentIndex(sites->findText(site));
        emit sites->activated(sites->currentIndex());
        QApplication::processEvents();
        out << "site chosen (three filter lists): " << milliseconds(elapsedMs(timer)) << " ms\n";
        for (const auto &shown : templates) {
            auto *button = window.findChild<QAbstractButton *>(QString::fromUtf16(shown.button));
            timer.restart();
            button->click();
            // The screen painted, as the user sees it.
            window.repaint();
            QApplication::processEvents();
            out << "window, " << shown.name
                << " clicked to first screen: " << milliseconds(elapsedMs(timer)) << " ms; "
                << window.findChild<QLineEdit *>(u"编辑框_显示金额数据"_s)->text() << "\n";
        }

        // Signing, on a copy of the ledger: the demo's lines stay as they were made.
        QTemporaryDir copy;
        require(copy.isValid(), u"temporary directory"_s, copy.errorString());
        const QString file = copy.filePath(u"signing.mdb"_s);
        require(QFile::copy(databaseFilePath(session.runDirectory), file), u"copy"_s, file);
        Database signing;
        require(signing.open(DatabaseConfig::sqlite(file)), u"open the copy"_s,
                signing.lastError());
        QList<qint64> ids;
        QSqlQuery listed =
            select(signing,
                   u"SELECT \"ID\" FROM \"采购出入库的副本\" WHERE \"审批签名\" = '已审批' "
                   "ORDER BY \"ID\" LIMIT ?"_s,
                   {signedLines});
        while (listed.next())
            ids << listed.value(0).toLongLong();
        // Paid finds many of the demo's lines paid already; unpaid, after it, moves every one.
        for (LineCommand command :
             {LineCommand::SignPaid, LineCommand::SignFixedAsset, LineCommand::SignUnpaid}) {
            SigningOutcome outcome;
            QString error;
            timer.restart();
            require(signListedLines(signing, command, ids, &outcome, &error), u"signing"_s, error);
            out << "signing " << grouped(ids.size()) << " listed lines ("
                << signingQuestion(command) << "): " << milliseconds(elapsedMs(timer)) << " ms, "
                << grouped(outcome.changed) << " changed, " << outcome.gone << " gone\n";
            require(outcome.changed == ids.size(), u"signing"_s, u"not every line changed"_s);
        }
    });
}

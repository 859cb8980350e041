/*
 * Tests the history import window and the cxycg-admin import command. Their inputs are workbooks
 * converted from a CSV, saved test files and hand-built zip archives. The window tests queue the
 * prompter's answers and call whenExtracted before importFile, because that call blocks in the
 * modal DataImportDialog until a button is pressed from inside its loop. After importing or
 * saving, the tests compare the list's rows, the prompts shown, the change counter and what
 * selectTexts reads back from 采购出入库. The admin tests capture the command's output in strings and
 * check that a failed import leaves the table empty.
 */
#include "admin/admin_commands.h"
#include "data/settings_catalogue.h"
#include "data/table_access.h"
#include "exchange/data_import_dialog.h"
#include "exchange/history_import_window.h"
#include "exchange/import_rows_model.h"
#include "import_fixtures.h"
#include "ledger_fixture.h"
#include "purchasing/sales_table_refresh.h"
#include "run_directory_fixture.h"
#include "test_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// A file with a registered site, an unknown one, and a goods name the table cannot hold.
const QString historyCsv = u"仓库名称,商品名称,规格,单位,数量,采购单价,采购金额,备注,CD单号\n"
                           "一号工地,螺丝,M8,个,3,12.50,37.5,,CD001\n"
                           "外地工地,水泥,,包,abc,20,,,\n"
                           "一号工地,%1,,,1,1,,,\n"
                           "一号工地,扳手,,把,2,8,16,,CD002\n"_s.arg(QString(300, u'长'));

// The sales table as the refresh reaches it.
class SalesTableSpy : public SalesTableRefresh {
public:
    // Each site the refresh passes to selectProject is recorded, so a test can check which site
    // was chosen; the other two overrides do nothing.
    void selectProject(const QString &site) override { selected << site; }
    void rerunLastQuery() override {}
    void focusList() override {}
    QStringList selected;
};

// Does what the user does in "数据导入" once it has read the file: looks, then presses the
// button. The dialog is modal, so this runs from the dialog's own event loop.
void whenExtracted(QWidget *owner, const QString &button,
                   const std::function<void(DataImportDialog *)> &look = {})
{
    // The closure reschedules itself, so it captures its own shared_ptr; each retry hands a copy
    // of *poll to the timer.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [owner, button, look, poll] {
        auto *dialog = owner->findChild<DataImportDialog *>();
        auto *status = dialog ? dialog->findChild<QStatusBar *>(u"状态条1"_s) : nullptr;
        // Polls again every 10 ms until the dialog exists and its status bar reports extraction;
        // pressing a button earlier would act before the preview is filled.
        if (!dialog || !status || !status->currentMessage().startsWith(u"数据提取"_s)) {
            QTimer::singleShot(10, owner, *poll);
            return;
        }
        if (look)
            look(dialog);
        dialog->findChild<QPushButton *>(button)->click();
    };
    // A zero-delay timer only fires once an event loop runs, so the first poll happens inside the
    // modal loop that importFile starts.
    QTimer::singleShot(0, owner, *poll);
}

// cxycg-admin import of the file into the run directory: its exit code and what it wrote to the
// standard output and error.
struct AdminImport {
    // The command's return value, compared against ExitOk, ExitFailed or ExitUsage.
    int code = 0;
    QString out;
    QString err;
};

// Runs the import with a fixed --date and no --start-row, so the command's own start row applies.
AdminImport adminImport(const QString &runDirectory, const QString &file)
{
    AdminImport result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // The third AdminIo member answers any text it is given with an empty QString.
    AdminIo io{out, err, [](const QString &) {
                   return QString();
               }};
    result.code =
        runAdminCommand({u"import"_s, runDirectory, file, u"--date"_s, u"2024-05-06"_s}, io);
    // Flushing pushes what the streams still buffer into result.out and result.err before they go
    // out of scope.
    out.flush();
    err.flush();
    return result;
}

// Reads the nine imported columns of every stored row in ID order and joins each row with '|'. A
// failed query yields one marker line, so a comparison with an empty list still fails.
QStringList storedLines(Database &database)
{
    QList<QStringList> rows;
    if (!selectTexts(database,
                     u"SELECT \"仓库名称\", \"商品名称\", \"商品规格\", \"商品单位\", "
                     "\"商品数量\", \"采购单价\", \"采购金额\", \"备注\", \"CD单号\" "
                     "FROM \"采购出入库\" ORDER BY \"ID\""_s,
                     {}, &rows))
        return {u"(the lines cannot be read)"_s};
    QStringList lines;
    for (const QStringList &row : std::as_const(rows))
        lines << row.join(u'|');
    return lines;
}

// Collects the display text of one column across all rows of the model.
QStringList cellsOf(const ImportRowsModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace

class HistoryImportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void importsPreviewsAndSaves();
    void cancelAndUnreadableFilesLeaveTheListAsItWas();
    void adminImportStoresTheSameLines();
    void adminImportStoresTheSameLinesFromXlsAndXlsx_data();
    void adminImportStoresTheSameLinesFromXlsAndXlsx();
    void adminImportOfACutShortXlsStoresNothing();
    void adminImportOfASheetThatFailsPartWayStoresNothing_data();
    void adminImportOfASheetThatFailsPartWayStoresNothing();
};

// Imports the CSV from sheet row 2, so the preview holds four rows. Saving stores three of them:
// the 300-character goods name is refused, and the quantity "abc" is stored as 0.
void HistoryImportWindowTest::importsPreviewsAndSaves()
{
    if (!haveSpreadsheetProgram())
        QSKIP("ssconvert (gnumeric) is not installed");
    RunDirectoryFixture run;
    // Only 一号工地 is registered, which makes 外地工地 the unknown site in the second data line.
    QVERIFY(run.data.shared.execute(u"INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES (?)"_s,
                                    {u"一号工地"_s}));
    QTemporaryDir directory;
    const QString file = workbookFromCsv(directory, historyCsv, u"history.xlsx"_s);
    QVERIFY(!file.isEmpty());
    ScriptedPrompter prompter;
    SalesTableLink link;
    SalesTableSpy salesTable;
    link.attach(&salesTable);
    HistoryImportWindow window(run.session, run.data, prompter, link);
    window.show();

    // Answers are queued before importFile runs: first the file to open, then start row 2, since
    // row 1 holds the titles.
    prompter.answerFileName(file);
    prompter.answerInput(u"2"_s);
    whenExtracted(&window, u"按钮1"_s, [](DataImportDialog *dialog) {
        // The unknown site is highlighted before anything is stored.
        const ImportRowsModel *preview = dialog->preview();
        QCOMPARE(preview->rowCount(), 4);
        // Row 0 has a registered site and no background; row 1 (外地工地) carries a background colour.
        QVERIFY(!preview->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(preview->index(1, 0).data(Qt::BackgroundRole).isValid());
        // Setting CXYCG_IMPORT_SHOT to a file path saves a picture of the dialog for manual
        // inspection.
        if (qEnvironmentVariableIsSet("CXYCG_IMPORT_SHOT"))
            dialog->grab().save(qEnvironmentVariable("CXYCG_IMPORT_SHOT"));
    });
    window.importFile();
    // Exactly one text input is asked for, namely the start row.
    QCOMPARE(prompter.texts(PromptKind::InputText),
             QStringList{u"请输入EXCEL数据开始的行号,行号从1开始。"_s});
    QCOMPARE(window.rows()->titles().first(), u"仓库名称"_s);
    QCOMPARE(cellsOf(window.rows(), 1).mid(0, 2), (QStringList{u"螺丝"_s, u"水泥"_s}));
    QVERIFY(prompter.texts(PromptKind::Balloon).contains(u"数据导入成功！"_s));

    prompter.clearPrompts();
    window.findChild<QLineEdit *>(u"编辑框_cd编号"_s)->setText(u"CD9"_s);
    window.save();
    // The row the table cannot hold stays in the list with its reason; the others are stored.
    QCOMPARE(window.rows()->rowCount(), 1);
    // Row 1 holds the titles and data starts at row 2, so the third data line, the refused one, is
    // sheet row 4.
    QCOMPARE(window.rows()->rows().first().sheetRow, 4);
    QVERIFY(window.rows()->refusal(0).contains(u"商品名称"_s));
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(u"写入数据失败，原因为：第4行（一号工地 | "_s),
             qPrintable(messages.first()));
    QVERIFY(!prompter.texts(PromptKind::Balloon).contains(u"导入Excel_OK！"_s));
    // After the save the CD number box is empty again.
    QCOMPARE(window.findChild<QLineEdit *>(u"编辑框_cd编号"_s)->text(), QString());
    QList<QStringList> stored;
    QVERIFY(selectTexts(run.data.shared,
                        u"SELECT \"仓库名称\", \"商品名称\", \"商品数量\", \"采购单价\", "
                        "\"审批签名\" FROM \"采购出入库\" ORDER BY \"ID\""_s,
                        {}, &stored));
    // 12.50 is read back as 12.5, "abc" as 0, and every row gets 未审批 as its approval signature.
    QCOMPARE(stored, (QList<QStringList>{{u"一号工地"_s, u"螺丝"_s, u"3"_s, u"12.5"_s, u"未审批"_s},
                                         {u"外地工地"_s, u"水泥"_s, u"0"_s, u"20"_s, u"未审批"_s},
                                         {u"一号工地"_s, u"扳手"_s, u"2"_s, u"8"_s, u"未审批"_s}}));
    // The cash-flow windows see the change; the sales table shows the last row's site.
    QCOMPARE(run.session.changeCounter, 1);
    QCOMPARE(settings::read(run.settings(), settings::changeCounter()), u"1"_s);
    QCOMPARE(salesTable.selected, QStringList{u"一号工地"_s});

    // Saving the refused row again refuses it again and stores nothing more.
    prompter.clearPrompts();
    // The refused row is the only one left, so this save stores nothing and the counter stays at
    // 1.
    window.save();
    QCOMPARE(window.rows()->rowCount(), 1);
    QCOMPARE(run.session.changeCounter, 1);
}

// Saving an empty list shows only the failure balloon. A zip that holds no workbook leaves the
// dialog with 按钮1 disabled, so the test presses 按钮2, and the list keeps its default titles.
void HistoryImportWindowTest::cancelAndUnreadableFilesLeaveTheListAsItWas()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    SalesTableLink link;
    HistoryImportWindow window(run.session, run.data, prompter, link);
    window.show();
    window.save();
    QCOMPARE(prompter.texts(PromptKind::Balloon), QStringList{u"导入Excel_失败！"_s});

    QTemporaryDir directory;
    const QString broken = directory.filePath(u"broken.xlsx"_s);
    // The archive is a valid zip, but its only entry is hello.txt.
    QVERIFY(writeZip(broken, {{u"hello.txt"_s, "not a workbook"}}));
    prompter.answerFileName(broken);
    prompter.answerInput(u"2"_s);
    whenExtracted(&window, u"按钮2"_s, [](DataImportDialog *dialog) {
        QVERIFY(!dialog->findChild<QPushButton *>(u"按钮1"_s)->isEnabled());
        QVERIFY(dialog->findChild<QPushButton *>(u"按钮2"_s)->isEnabled());
    });
    window.importFile();
    // One message is shown, and it names the unreadable file.
    QCOMPARE(prompter.texts(PromptKind::Message).size(), 1);
    QVERIFY(prompter.texts(PromptKind::Message).first().contains(u"broken.xlsx"_s));
    QCOMPARE(window.rows()->rowCount(), 0);
    QCOMPARE(window.rows()->titles(), defaultImportTitles());
}

// With --start-row 3 the 螺丝 line on sheet row 2 is skipped. Row 3 (水泥) and row 5 are stored, row 4
// is refused, and the exit code is ExitFailed.
void HistoryImportWindowTest::adminImportStoresTheSameLines()
{
    if (!haveSpreadsheetProgram())
        QSKIP("ssconvert (gnumeric) is not installed");
    RunDirectoryFixture run;
    QTemporaryDir directory;
    const QString file = workbookFromCsv(directory, historyCsv, u"history.xls"_s);
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    AdminIo io{out, err, [](const QString &) {
                   return QString();
               }};
    const int code = runAdminCommand({u"import"_s, run.session.runDirectory, file, u"--date"_s,
                                      u"2024-05-06"_s, u"--start-row"_s, u"3"_s},
                                     io);
    out.flush();
    err.flush();
    // Row 4 is refused, so the command fails though rows 3 and 5 are stored.
    QCOMPARE(code, int(ExitFailed));
    QVERIFY2(outText.contains(u"已导入 2 行"_s), qPrintable(outText));
    QVERIFY2(errText.contains(u"写入数据失败，原因为：第4行"_s), qPrintable(errText));
    QList<QStringList> stored;
    QVERIFY(selectTexts(run.data.shared,
                        u"SELECT \"商品名称\", \"入库日期\" FROM \"采购出入库\" ORDER BY \"ID\""_s,
                        {}, &stored));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).at(0), u"水泥"_s);
    // Only the first ten characters are compared, so any time part stored after the --date day is
    // ignored.
    QCOMPARE(stored.at(1).at(1).left(10), u"2024-05-06"_s);
    QCOMPARE(settings::read(run.settings(), settings::changeCounter()), u"1"_s);

    // A --date that is not year-month-day is rejected with ExitUsage.
    QCOMPARE(runAdminCommand(
                 {u"import"_s, run.session.runDirectory, file, u"--date"_s, u"5月6日"_s}, io),
             int(ExitUsage));
}

void HistoryImportWindowTest::adminImportStoresTheSameLinesFromXlsAndXlsx_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<Backend>("backend");
    // backends() yields label and backend pairs; each backend gets one row per saving program.
    for (const auto &[label, backend] : backends()) {
        QTest::addRow("LibreOffice, %s", label.constData()) << u"libreoffice"_s << backend;
        QTest::addRow("Gnumeric, %s", label.constData()) << u"gnumeric"_s << backend;
    }
}

void HistoryImportWindowTest::adminImportStoresTheSameLinesFromXlsAndXlsx()
{
    // The workbooks the programs saved (see tst_history_import): every line keeps its site,
    // its mixed Chinese and Latin texts and the formula's result.
    QFETCH(QString, program);
    QFETCH(Backend, backend);
    // stored[0] is read from the .xls file and stored[1] from the .xlsx file, as the i ? "xlsx" :
    // "xls" choice gives.
    QStringList stored[2];
    for (int i = 0; i < 2; ++i) {
        RunDirectoryFixture run(u"admin"_s, backend);
        const QString file =
            QFINDTESTDATA(u"exchange/data/%1-mixed.%2"_s.arg(program, i ? u"xlsx"_s : u"xls"_s));
        const AdminImport import = adminImport(run.session.runDirectory, file);
        QVERIFY2(import.code == ExitOk, qPrintable(import.err));
        QVERIFY2(import.out.contains(u"已导入 3 行"_s), qPrintable(import.out));
        stored[i] = storedLines(run.data.shared);
    }
    QStringList expected = {
        u"澄溪苑A区|数量abc|M8|个|5|25|125|普通加粗Red及斜体|CD单号001"_s,
        u"一号工地|螺丝||盒|-2.5|0.85|123456789012|退货|1"_s,
        u"澄溪苑A区|2024-03-05|数量abc|把|1000|1234567.891|0.125|0|CD003"_s,
    };
    // The .xlsx result must match exactly; only the LibreOffice .xls case is adjusted below.
    QCOMPARE(stored[1], expected);
    // LibreOffice's .xls holds the number 0 as the text formula's result.
    if (program == u"libreoffice"_s)
        expected[1].replace(u"|退货|"_s, u"|0|"_s);
    QCOMPARE(stored[0], expected);
}

void HistoryImportWindowTest::adminImportOfACutShortXlsStoresNothing()
{
    RunDirectoryFixture run;
    QFile whole(QFINDTESTDATA(u"exchange/data/gnumeric-mixed.xls"_s));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QTemporaryDir directory;
    const QString file = directory.filePath(u"历史.xls"_s);
    QFile cut(file);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The copy drops the last 1000 bytes of a good .xls file.
    cut.write(whole.readAll().chopped(1000));
    cut.close();
    const AdminImport import = adminImport(run.session.runDirectory, file);
    QCOMPARE(import.code, int(ExitFailed));
    QVERIFY2(import.err.startsWith(u"“历史.xls”不是可读的Excel工作簿，或文件已损坏："_s),
             qPrintable(import.err));
    QVERIFY(!import.out.contains(u"已导入"_s));
    // A file that cannot be read must leave 采购出入库 without rows.
    QCOMPARE(storedLines(run.data.shared), QStringList());
}

void HistoryImportWindowTest::adminImportOfASheetThatFailsPartWayStoresNothing_data()
{
    QTest::addColumn<QByteArray>("lastRow");
    QTest::addColumn<QString>("said");
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends()) {
        // The <c> element in this row is never closed, so the sheet XML is malformed.
        QTest::addRow("broken XML, %s", label.constData())
            << QByteArray("<row r=\"1002\"><c r=\"A1002\"><v>1</v></row>")
            << u"“历史.xlsx”不是可读的Excel工作簿，或文件已损坏："_s << backend;
        // Column IW is column 257, and the reader names it in its refusal.
        QTest::addRow("a cell past the columns kept, %s", label.constData())
            << QByteArray("<row r=\"1002\"><c r=\"IW1002\"><v>1</v></c></row>")
            << u"工作簿“历史.xlsx”无法导入：单元格IW1002在第 257 列"_s << backend;
    }
}

void HistoryImportWindowTest::adminImportOfASheetThatFailsPartWayStoresNothing()
{
    // The rows before the failing one, a thousand of them, have gone to the store as they were
    // read; the failure takes them back with it.
    QFETCH(QByteArray, lastRow);
    QFETCH(QString, said);
    QFETCH(Backend, backend);
    RunDirectoryFixture run(u"admin"_s, backend);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"历史.xlsx"_s);
    QByteArray rows;
    // Writes 1000 rows numbered 2 to 1001, each with two inline-string cells; the failing row
    // comes after them as row 1002.
    for (int row = 2; row <= 1001; ++row) {
        rows += "<row r=\"" + QByteArray::number(row) +
                "\"><c t=\"inlineStr\"><is><t>一号工地</t>"
                "</is></c><c t=\"inlineStr\"><is><t>螺丝</t></is></c></row>";
    }
    // minimalWorkbook supplies the other workbook parts around this sheet XML before writeZip
    // packs it.
    QVERIFY(writeZip(file, minimalWorkbook("<worksheet><sheetData>" + rows + lastRow +
                                           "</sheetData></worksheet>")));
    const AdminImport import = adminImport(run.session.runDirectory, file);
    QCOMPARE(import.code, int(ExitFailed));
    QVERIFY2(import.err.startsWith(said), qPrintable(import.err));
    QVERIFY(!import.out.contains(u"已导入"_s));
    QCOMPARE(storedLines(run.data.shared), QStringList());
    // A failed import must not raise the change counter to 1.
    QVERIFY(settings::read(run.settings(), settings::changeCounter()) != u"1"_s);
}

QTEST_MAIN(HistoryImportWindowTest)
#include "tst_history_import_window.moc"

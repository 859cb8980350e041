/*
 * Tests exportList, the step behind the export button, through a scripted prompter that records
 * every prompt and can supply a chosen file name, so no real dialog opens. Each test builds a
 * small Rows list and calls exportList with a site name and a temporary run directory. It then
 * checks the recorded prompts and which files exist. The cases cover an empty list, a chosen name
 * with or without an extension, a cancelled dialog and a sheet name the workbook refuses.
 */
#include "data/row_source.h"
#include "exchange/list_export.h"
#include "widgets/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A fixed two-column list: column 0 is titled 序号 and column 1 is titled ..., every width is 80,
// and each cell reads row-column, so text(2, 1) gives "2-1".
class Rows : public RowSource {
public:
    explicit Rows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 2; }
    QString caption(int column) const override { return column == 0 ? u"序号"_s : u"..."_s; }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override { return u"%1-%2"_s.arg(row).arg(column); }

private:
    int m_rows;
};

} // namespace

// The "导出" button's side: what the user sees and where the file goes.
class ListExportTest : public QObject {
    Q_OBJECT

private slots:
    void emptyListIsSaidWithoutADialog();
    void writesTheChosenFileFromTheExcelDirectory_data();
    void writesTheChosenFileFromTheExcelDirectory();
    void cancelledDialogWritesNothing();
    void refusedSheetNameIsSaid();
};

void ListExportTest::emptyListIsSaidWithoutADialog()
{
    QTemporaryDir run;
    ScriptedPrompter prompter;
    // With zero rows the test expects a single information prompt, so no file dialog was shown.
    exportList(Rows(0), u"一号库"_s, run.path(), prompter, nullptr);
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().text, u"当前列表没有可导出的数据。"_s);
    QCOMPARE(prompter.prompts().first().caption, u"温馨提示"_s);
    QCOMPARE(prompter.prompts().first().icon, PromptIcon::Information);
}

void ListExportTest::writesTheChosenFileFromTheExcelDirectory_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("xls") << u"送货单.xls"_s << u"送货单.xls"_s;
    QTest::newRow("xlsx") << u"送货单.xlsx"_s << u"送货单.xlsx"_s;
    // A name typed without an extension is expected to be saved with .xls added.
    QTest::newRow("no extension: xls") << u"送货单"_s << u"送货单.xls"_s;
}

void ListExportTest::writesTheChosenFileFromTheExcelDirectory()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir run;
    const QString excel = run.filePath(u"Excel"_s);
    ScriptedPrompter prompter;
    // The scripted answer is a path inside the Excel subdirectory of the run directory, where the
    // dialog is expected to open.
    prompter.answerFileName(excel + u'/' + chosen);

    exportList(Rows(3), u"一号库"_s, run.path(), prompter, nullptr);

    QCOMPARE(prompter.prompts().size(), 1); // the dialog alone: a success says nothing
    // The dialog prompt's text is the directory it opened in, so this checks that it starts in
    // run/Excel.
    QCOMPARE(prompter.prompts().first().text, excel);
    QVERIFY(QFile::exists(excel + u'/' + written));
}

void ListExportTest::cancelledDialogWritesNothing()
{
    QTemporaryDir run;
    // No file name is scripted here; the test expects the dialog to be the only prompt and no
    // file, hidden or not, to appear under Excel.
    ScriptedPrompter prompter;
    exportList(Rows(3), u"一号库"_s, run.path(), prompter, nullptr);
    QCOMPARE(prompter.prompts().size(), 1);
    QVERIFY(QDir(run.filePath(u"Excel"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// An empty site box gives no sheet name a workbook can hold.
void ListExportTest::refusedSheetNameIsSaid()
{
    QTemporaryDir run;
    ScriptedPrompter prompter;
    prompter.answerFileName(run.filePath(u"表.xls"_s));
    // An empty QString as the site name: the export must fail after the file is chosen and leave
    // nothing at the chosen path.
    exportList(Rows(3), QString(), run.path(), prompter, nullptr);
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith(u"导出Excel文件失败！"_s));
    QCOMPARE(prompter.prompts().last().caption, u"失败"_s);
    QVERIFY(!QFile::exists(run.filePath(u"表.xls"_s)));
}

QTEST_MAIN(ListExportTest)
#include "tst_list_export.moc"

/*
 * Checks the report-table file format through its free functions. A table with merges, per-cell
 * styles, edges and page setup is saved to a file and read back cell by cell. Each malformed byte
 * string is refused by reportTableFromBytes with an error text, and the target table is left as it
 * was. installFormTemplates is checked to write both forms into an empty run directory, then to
 * restore only a removed one and leave a changed one alone.
 */
#include "printing/form_templates.h"
#include "printing/report_table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// The report-table file the forms are kept in, and the forms the program puts into a run
// directory.
class ReportTableFileTest : public QObject {
    Q_OBJECT

private slots:
    void reportTableFileRoundTrip();
    void unreadableReportTables_data();
    void unreadableReportTables();
    void formTemplatesInstallWhereMissing();
};

void ReportTableFileTest::reportTableFileRoundTrip()
{
    ReportTable table;
    table.setColumnCount(3);
    table.setColumnWidth(0, 120);
    // A zero column width here and a zero row height below check that empty sizes come back from
    // the file as zero.
    table.setColumnWidth(2, 0);
    for (int height : {90, 45, 0, 60})
        table.appendRow(height);
    // Double quotes and a CR LF break in the first cell exercise the writer's escaping and the
    // reader's unescaping.
    table.setText(0, 0, u"标题 \"引号\"\r\n第二行"_s);
    table.setText(3, 2, u"右下"_s);
    table.merge(0, 0, 1, 3);
    // The arguments read as first row, first column, row count and column count. mergeAt(2, 2)
    // below lands inside this block and must answer row 1 with two columns.
    table.merge(1, 1, 2, 2);
    table.setFontName(0, 0, 1, 3, u"黑体"_s);
    table.setFontSize(1, 0, 2, 2, 44);
    table.setFontStyle(2, 1, 1, 1, Bold | Underline);
    table.setAlignment(3, 0, 1, 3, MiddleRight);
    table.setLines(1, 0, 3, 3, AllButTop);
    table.setLines(0, 2, 1, 1, LeftEdge);
    table.pageSetup.paperWidth = 2500;
    table.pageSetup.paperHeight = 1760;
    table.pageSetup.landscape = true;
    table.pageSetup.leftMargin = 1;
    table.pageSetup.topMargin = 2;
    table.pageSetup.rightMargin = 3;
    table.pageSetup.bottomMargin = 4;
    table.pageSetup.rowsPerPage = 4;
    table.pageSetup.zoom = PageSetup::FitPaper;

    QTemporaryDir directory;
    // A non-ASCII file name makes saving and loading go through a Unicode path.
    const QString file = directory.filePath(u"表.grd"_s);
    QString error;
    // QVERIFY2 prints the error text the failing call filled in, so a failure shows its reason.
    QVERIFY2(saveReportTable(table, file, &error), qPrintable(error));
    ReportTable read;
    QVERIFY2(loadReportTable(file, &read, &error), qPrintable(error));

    QCOMPARE(read.columnCount(), 3);
    QCOMPARE(read.rowCount(), 4);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(read.columnWidth(c), table.columnWidth(c));
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(read.rowHeight(r), table.rowHeight(r));
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(read.text(r, c), table.text(r, c));
            QCOMPARE(read.style(r, c).fontName, table.style(r, c).fontName);
            QCOMPARE(read.style(r, c).fontSize, table.style(r, c).fontSize);
            QCOMPARE(read.style(r, c).fontStyle, table.style(r, c).fontStyle);
            QCOMPARE(read.style(r, c).alignment, table.style(r, c).alignment);
            // Edges are turned into four flags so that QCOMPARE can print a mismatch flag by flag.
            const auto edges = [](const ReportTable::Edges &e) {
                return QList<bool>{e.left, e.top, e.right, e.bottom};
            };
            QCOMPARE(edges(read.edges(r, c)), edges(table.edges(r, c)));
        }
    }
    QCOMPARE(read.merges().size(), 2);
    QCOMPARE(read.mergeAt(2, 2).row, 1);
    QCOMPARE(read.mergeAt(2, 2).columns, 2);
    const PageSetup &setup = read.pageSetup;
    // All the page numbers are compared as one list, with zoom cast to int, so a failure prints
    // every value side by side.
    QCOMPARE((QList<int>{setup.paperWidth, setup.paperHeight, setup.leftMargin, setup.topMargin,
                         setup.rightMargin, setup.bottomMargin, setup.rowsPerPage, setup.zoom}),
             (QList<int>{2500, 1760, 1, 2, 3, 4, 4, int(PageSetup::FitPaper)}));
    QVERIFY(setup.landscape);
}

void ReportTableFileTest::unreadableReportTables_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // head is a valid prefix with the format name and two columns of width 100. The rows that use
    // it add one fault after it, so the refusal comes from that fault alone.
    const QByteArray head = R"("format": "cxycg-report-table", "columns": [100, 100], )";
    QTest::newRow("not JSON") << QByteArray("SDTW\x01\x02");
    QTest::newRow("another kind of file") << QByteArray(R"({"format": "x", "version": 1})");
    QTest::newRow("a later version") << QByteArray("{" + head + R"("version": 2, "rows": [50]})");
    QTest::newRow("no rows") << QByteArray("{" + head + R"("version": 1})");
    QTest::newRow("a width that is no whole number")
        << QByteArray(R"({"format": "cxycg-report-table", "version": 1, "columns": [10.5],
                         "rows": [50]})");
    // With one row, [2, 1] lies past it, while [1, 1] in the alignment row below is inside the
    // table.
    QTest::newRow("a cell outside the table")
        << QByteArray("{" + head + R"("version": 1, "rows": [50], "cells": [{"at": [2, 1]}]})");
    QTest::newRow("a merge past the last column")
        << QByteArray("{" + head + R"("version": 1, "rows": [50], "merges": [[1, 2, 1, 2]]})");
    QTest::newRow("an alignment of no code") << QByteArray(
        "{" + head + R"("version": 1, "rows": [50], "cells": [{"at": [1, 1], "align": 10}]})");
    // 600000 repetitions of "1," plus a final 1 give 600001 rows. With two columns that is 1200002
    // cells, above a million.
    QTest::newRow("a million cells") << QByteArray("{" + head + R"("version": 1, "rows": [)" +
                                                   QByteArray("1,").repeated(600000) + "1]}");
}

void ReportTableFileTest::unreadableReportTables()
{
    QFETCH(QByteArray, bytes);
    ReportTable table;
    // One row of height 77 is put in first, so the checks after the refusal can tell that nothing
    // was half read into the table.
    table.setColumnCount(1);
    table.appendRow(77);
    QString error;
    QVERIFY(!reportTableFromBytes(bytes, &table, &error));
    QVERIFY(!error.isEmpty());
    // The table read into stays as it was.
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.rowHeight(0), 77);
}

void ReportTableFileTest::formTemplatesInstallWhereMissing()
{
    QTemporaryDir run;
    QStringList installed;
    QString error;
    QVERIFY2(installFormTemplates(run.path(), &installed, &error), qPrintable(error));
    // In an empty directory both forms are missing, so both are reported, in this order.
    QCOMPARE(installed, (QStringList{profitStatementTemplateName(), invoiceDetailTemplateName()}));
    // What was put there reads as the program's forms: a page of 57 and of 51 rows, ten columns.
    ReportTable form;
    QVERIFY2(
        loadReportTable(formTemplatePath(run.path(), profitStatementTemplateName()), &form, &error),
        qPrintable(error));
    QCOMPARE(form.rowCount(), 57);
    QCOMPARE(form.columnCount(), 10);
    QVERIFY2(
        loadReportTable(formTemplatePath(run.path(), invoiceDetailTemplateName()), &form, &error),
        qPrintable(error));
    QCOMPARE(form.rowCount(), 51);
    QCOMPARE(form.columnCount(), 10);

    // An installation's own form stays; a missing one comes back.
    const QString own = formTemplatePath(run.path(), invoiceDetailTemplateName());
    ReportTable changed;
    changed.setColumnCount(1);
    changed.appendRow(33);
    QVERIFY(saveReportTable(changed, own, &error));
    QVERIFY(QFile::remove(formTemplatePath(run.path(), profitStatementTemplateName())));
    installed.clear();
    QVERIFY2(installFormTemplates(run.path(), &installed, &error), qPrintable(error));
    QCOMPARE(installed, QStringList{profitStatementTemplateName()});
    QVERIFY(loadReportTable(own, &form, &error));
    QCOMPARE(form.rowHeight(0), 33);
}

QTEST_MAIN(ReportTableFileTest)
#include "tst_report_table_file.moc"

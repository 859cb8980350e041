#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

// Workbooks for the import tests: made at test time by a real spreadsheet program (Gnumeric's
// ssconvert) from a CSV the test writes, and zips built by hand for the damaged and hostile
// files a spreadsheet program would never write.
namespace cxycg::testing {

inline bool haveSpreadsheetProgram()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty();
}

// Writes the CSV (UTF-8) into the directory and converts it to the file name's format; the
// workbook's path, or empty when the conversion failed.
inline QString workbookFromCsv(const QTemporaryDir &directory, const QString &csvText,
                               const QString &fileName)
{
    const QString csv = directory.filePath(fileName + QStringLiteral(".csv"));
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(csvText.toUtf8());
    file.close();
    const QString workbook = directory.filePath(fileName);
    QProcess convert;
    convert.start(QStringLiteral("ssconvert"), {csv, workbook});
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0) {
        qWarning("ssconvert: %s", convert.readAllStandardError().constData());
        return QString();
    }
    return workbook;
}

// A zip of the given entries (name, content), each stored deflated.
inline bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto &[name, content] : entries) {
        zip_source_t *source = zip_source_buffer(zip, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// The parts of a minimal workbook around the given first sheet XML.
inline QList<QPair<QString, QByteArray>> minimalWorkbook(const QByteArray &sheetXml)
{
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"book/main.xml\"/></Relationships>"},
        {QStringLiteral("book/main.xml"),
         "<?xml version=\"1.0\"?><workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"甲\" sheetId=\"1\" r:id=\"rId7\"/>"
         "<sheet name=\"乙\" sheetId=\"2\" r:id=\"rId3\"/></sheets></workbook>"},
        // The relationships list the second sheet first and name parts against their habit:
        // only the workbook's order and the relationship IDs say which sheet is first.
        {QStringLiteral("book/_rels/main.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"sheets/a.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"/book/sheets/b.xml\"/>"
         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/sharedStrings\" Target=\"../strings.xml\"/>"
         "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
        {QStringLiteral("strings.xml"),
         "<?xml version=\"1.0\"?><sst "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><t>一号工地</t></si>"
         "<si><r><rPr><b/></rPr><t>螺</t></r><r><t xml:space=\"preserve\">丝 M8</t></r>"
         "<rPh><t>ルビ</t></rPh></si></sst>"},
        {QStringLiteral("book/styles.xml"),
         "<?xml version=\"1.0\"?><styleSheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts><numFmt numFmtId=\"170\" "
         "formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
         "<numFmt numFmtId=\"171\" formatCode=\"0.00E+00\"/></numFmts>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/>"
         "<xf numFmtId=\"14\"/><xf numFmtId=\"20\"/></cellXfs></styleSheet>"},
        {QStringLiteral("book/sheets/a.xml"),
         "<?xml version=\"1.0\"?><worksheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>第二个表</t></is></c></row>"
         "</sheetData></worksheet>"},
        {QStringLiteral("book/sheets/b.xml"), sheetXml},
    };
}

} // namespace cxycg::testing

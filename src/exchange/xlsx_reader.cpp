#include "exchange/workbook_reader.h"
#include "exchange/xml_scanner.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <string>
#include <zip.h>

// The Office Open workbook: a zip of XML parts. The parts are found the way the format says,
// through the package's and the workbook's relationships, not by their usual names. Each part
// is read from the zip a chunk at a time into a streaming XML reader, counting what it expands
// to: a part that grows past its limit is refused, whatever its header claims, and a part with
// a document type declaration (which a workbook never has, and through which a file of nested
// entities would expand a few bytes into gigabytes) is refused before any entity is expanded.
// The small parts go through Qt's reader; the sheet and its string table, nearly all of the
// file, through XmlScanner, which reads that plain XML several times faster. The sheet's rows go
// on as they are read, so the sheet is never held whole.
namespace cxycg::detail {

using namespace Qt::StringLiterals;

namespace {

class Failure {
public:
    WorkbookFailure kind = WorkbookFailure::None;
    QString what;
};

class ZipArchive {
public:
    explicit ZipArchive(const QString &fileName)
    {
        int code = 0;
        m_zip =
            zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        m_openError = code;
    }
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    zip_t *get() const { return m_zip; }
    int openError() const { return m_openError; }

private:
    zip_t *m_zip = nullptr;
    int m_openError = 0;
};

// One part of the package as it comes out of the zip, counted against a limit on what it
// may expand to: the common ground of the parts read through Qt's parser and the scanner.
class ZipEntry {
public:
    ZipEntry(zip_t *zip, const QString &name, qint64 limit) : m_name(name), m_limit(limit)
    {
        const zip_int64_t index =
            zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
        if (index >= 0)
            m_file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        m_found = index >= 0;
        if (index >= 0 && !m_file)
            m_failure = {WorkbookFailure::NotWorkbook, u"无法读取其中的“%1”"_s.arg(name)};
    }
    ~ZipEntry()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    ZipEntry(const ZipEntry &) = delete;
    ZipEntry &operator=(const ZipEntry &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    bool found() const { return m_found; }
    bool failed() const { return m_failure.kind != WorkbookFailure::None; }
    const Failure &failure() const { return m_failure; }
    const QString &name() const { return m_name; }
    void fail(const Failure &failure) { m_failure = failure; }

    // Up to `capacity` more bytes of the part; 0 at its end, -1 on a failure, which failed()
    // then tells.
    qint64 read(char *buffer, qint64 capacity)
    {
        const zip_int64_t read = zip_fread(m_file, buffer, static_cast<zip_uint64_t>(capacity));
        if (read < 0) {
            m_failure = {WorkbookFailure::NotWorkbook,
                         u"其中的“%1”已损坏：%2"_s.arg(
                             m_name, QString::fromUtf8(zip_file_strerror(m_file)))};
            return -1;
        }
        m_expanded += read;
        if (m_expanded > m_limit) {
            m_failure = {WorkbookFailure::TooLarge,
                         u"其中的“%1”解压后超过 %2 MB，已拒绝读入"_s.arg(m_name).arg(
                             m_limit / (1024 * 1024))};
            return -1;
        }
        return read;
    }

private:
    QString m_name;
    qint64 m_limit;
    zip_file_t *m_file = nullptr;
    bool m_found = false;
    qint64 m_expanded = 0;
    Failure m_failure;
};

// One of the small XML parts of the package, parsed as it is read out of the zip.
class XmlPart {
public:
    XmlPart(zip_t *zip, const QString &name, qint64 limit) : m_entry(zip, name, limit)
    {
        // Entities are never needed: a declaration is refused below, and this stops any that
        // slip through from growing.
        m_xml.setEntityExpansionLimit(0);
    }
    bool found() const { return m_entry.found(); }
    bool failed() const { return m_entry.failed(); }
    const Failure &failure() const { return m_entry.failure(); }
    QXmlStreamReader &xml() { return m_xml; }

    // The next token, reading more of the part as the parser needs it; false at the end of
    // the document or on a failure (failed() tells which).
    bool next()
    {
        if (!m_entry.isOpen() || failed())
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD) {
                m_entry.fail({WorkbookFailure::TooLarge,
                              u"其中的“%1”含有文档类型声明，已拒绝读入"_s.arg(m_entry.name())});
                return false;
            }
            if (token == QXmlStreamReader::Invalid) {
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_atEnd) {
                    if (!feed())
                        return false;
                    continue;
                }
                m_entry.fail(
                    {WorkbookFailure::NotWorkbook,
                     u"其中的“%1”不是正确的XML：%2"_s.arg(m_entry.name(), m_xml.errorString())});
                return false;
            }
            if (token == QXmlStreamReader::EndDocument)
                return false;
            return true;
        }
    }

    bool isStart(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::StartElement && m_xml.name() == name;
    }
    bool isEnd(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::EndElement && m_xml.name() == name;
    }

private:
    bool feed()
    {
        char buffer[64 * 1024];
        const qint64 read = m_entry.read(buffer, sizeof buffer);
        if (read < 0)
            return false;
        if (read == 0) {
            m_atEnd = true;
            // Let the parser say what is missing.
            m_xml.addData(QByteArray());
            return true;
        }
        m_xml.addData(QByteArray(buffer, static_cast<int>(read)));
        return true;
    }

    ZipEntry m_entry;
    bool m_atEnd = false;
    QXmlStreamReader m_xml;
};

struct Relationship {
    QString type;
    QString target; // the part's name in the package
};

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
QString relationshipsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

// A relationship's target made a part name: relative to the source part's folder unless it
// starts with "/", with "." and ".." resolved.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    QStringList segments;
    if (!target.startsWith(u'/'))
        segments =
            sourcePart.left(sourcePart.lastIndexOf(u'/') + 1).split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : target.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".."_s) {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != u"."_s) {
            segments << segment;
        }
    }
    return segments.join(u'/');
}

bool readRelationships(zip_t *zip, const QString &sourcePart, qint64 limit,
                       QHash<QString, Relationship> *byId, QList<Relationship> *inOrder,
                       Failure *failure)
{
    XmlPart part(zip, relationshipsPartOf(sourcePart), limit);
    while (part.next()) {
        if (!part.isStart(u"Relationship"))
            continue;
        const QXmlStreamAttributes attributes = part.xml().attributes();
        if (attributes.value(QLatin1String("TargetMode")) == u"External")
            continue;
        const Relationship relationship{
            attributes.value(QLatin1String("Type")).toString(),
            resolveTarget(sourcePart, attributes.value(QLatin1String("Target")).toString())};
        byId->insert(attributes.value(QLatin1String("Id")).toString(), relationship);
        inOrder->append(relationship);
    }
    if (part.failed()) {
        *failure = part.failure();
        return false;
    }
    return true;
}

bool typeIs(const QString &type, QStringView kind)
{
    return type.endsWith(u'/' + kind.toString());
}

// The kind of number each cell style shows, by the style's index.
bool readStyles(zip_t *zip, const QString &partName, qint64 limit, QList<NumberKind> *kinds,
                Failure *failure)
{
    XmlPart part(zip, partName, limit);
    QHash<int, QString> customFormats;
    bool inCellFormats = false;
    while (part.next()) {
        if (part.isStart(u"numFmt")) {
            const QXmlStreamAttributes attributes = part.xml().attributes();
            customFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                 attributes.value(QLatin1String("formatCode")).toString());
        } else if (part.isStart(u"cellXfs")) {
            inCellFormats = true;
        } else if (part.isEnd(u"cellXfs")) {
            inCellFormats = false;
        } else if (inCellFormats && part.isStart(u"xf")) {
            const int id = part.xml().attributes().value(QLatin1String("numFmtId")).toInt();
            const auto custom = customFormats.constFind(id);
            kinds->append(custom != customFormats.cend() ? formatKind(*custom)
                                                         : builtinFormatKind(id));
        }
    }
    if (part.failed()) {
        *failure = part.failure();
        return false;
    }
    return true;
}

// A part of the package read through the fast scanner as it comes out of the zip, counted as
// XmlPart counts it: the worksheet and the string table, which hold nearly all of a workbook.
class ScannedPart {
public:
    ScannedPart(zip_t *zip, const QString &name, qint64 limit)
        : m_entry(zip, name, limit),
          m_xml([this](char *buffer, qint64 capacity) { return m_entry.read(buffer, capacity); })
    {}

    bool found() const { return m_entry.found(); }
    bool failed() const { return m_entry.failed(); }
    const Failure &failure() const { return m_entry.failure(); }
    XmlScanner &xml() { return m_xml; }

    // The next token; false at the end of the document or on a failure (failed() tells which).
    bool next()
    {
        if (!m_entry.isOpen() || failed())
            return false;
        const XmlScanner::Token token = m_xml.next();
        if (token == XmlScanner::Token::EndDocument)
            return false;
        if (token != XmlScanner::Token::Invalid)
            return true;
        switch (m_xml.problem()) {
        case XmlScanner::Problem::ReadFailed:
            break; // read() said why
        case XmlScanner::Problem::DocumentType:
            m_entry.fail({WorkbookFailure::TooLarge,
                          u"其中的“%1”含有文档类型声明，已拒绝读入"_s.arg(m_entry.name())});
            break;
        default:
            m_entry.fail({WorkbookFailure::NotWorkbook, u"其中的“%1”不是正确的XML：%2"_s.arg(
                                                            m_entry.name(), m_xml.problemText())});
        }
        return false;
    }

    bool isStart(QByteArrayView name) const
    {
        return m_xml.token() == XmlScanner::Token::StartElement && m_xml.nameIs(name);
    }
    bool isEnd(QByteArrayView name) const
    {
        return m_xml.token() == XmlScanner::Token::EndElement && m_xml.nameIs(name);
    }

    // The text of the current element up to its end, appended.
    void appendElementText(std::string *text)
    {
        const int depth = m_xml.depth();
        while (next()) {
            if (m_xml.token() == XmlScanner::Token::Text)
                text->append(m_xml.text().data(), static_cast<size_t>(m_xml.text().size()));
            else if (m_xml.token() == XmlScanner::Token::EndElement && m_xml.depth() == depth)
                break;
        }
    }

private:
    ZipEntry m_entry;
    XmlScanner m_xml;
};

// The text of a string item (<si> or <is>, the current element): its own <t>, or the <t> of
// each rich-text run; phonetic guides (<rPh>) are not part of the text.
void readStringItem(ScannedPart &part, std::string *text)
{
    const int depth = part.xml().depth();
    text->clear();
    int phonetic = 0;
    while (part.next()) {
        if (part.xml().token() == XmlScanner::Token::EndElement && part.xml().depth() == depth)
            break;
        if (part.isStart("rPh"))
            ++phonetic;
        else if (part.isEnd("rPh"))
            --phonetic;
        else if (part.isStart("t") && phonetic == 0)
            part.appendElementText(text);
    }
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool readSharedStrings(zip_t *zip, const QString &partName, qint64 limit, QStringList *strings,
                       Failure *failure)
{
    ScannedPart part(zip, partName, limit);
    std::string text;
    while (part.next()) {
        if (part.isStart("si")) {
            readStringItem(part, &text);
            strings->append(fromUtf8(text));
        }
    }
    if (part.failed()) {
        *failure = part.failure();
        return false;
    }
    return true;
}

// The number the bytes spell, as QByteArrayView::toInt() reads it; the plain digits that row
// numbers, cell rows, styles and string indexes nearly always are are read here without its
// copying and its locale's rules, for they come at every cell.
int wholeNumber(QByteArrayView text, bool *ok = nullptr)
{
    if (text.isEmpty() || text.size() > 9)
        return text.toInt(ok);
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return text.toInt(ok);
        number = number * 10 + (c - '0');
    }
    if (ok)
        *ok = true;
    return number;
}

// "BC12" → column 54 (from 0) and row 12; false for a reference that is not one.
bool parseReference(QByteArrayView reference, int *column, int *row)
{
    qsizetype i = 0;
    int letters = 0;
    while (i < reference.size()) {
        const char c = reference.at(i);
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            break;
        letters = letters * 26 + (upper - 'A' + 1);
        if (letters > maxColumns)
            return false;
        ++i;
    }
    if (letters == 0)
        return false;
    *column = letters - 1;
    *row = 0;
    if (i < reference.size()) {
        bool ok = false;
        *row = wholeNumber(reference.sliced(i), &ok);
        if (!ok)
            return false;
    }
    return true;
}

struct SheetContext {
    QStringList sharedStrings;
    QList<NumberKind> styles;
    bool date1904 = false;
};

QByteArrayView trimmed(const std::string &text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).trimmed();
}

// A cell's type, its t attribute.
enum class CellType { Number, SharedString, InlineString, Boolean, Text, Error, Date, Other };

CellType cellType(QByteArrayView type)
{
    static const std::pair<QByteArrayView, CellType> types[] = {
        {"", CellType::Number},        {"n", CellType::Number},
        {"s", CellType::SharedString}, {"inlineStr", CellType::InlineString},
        {"b", CellType::Boolean},      {"str", CellType::Text},
        {"e", CellType::Error},        {"d", CellType::Date},
    };
    for (const auto &[name, kind] : types) {
        if (sameBytes(type, name))
            return kind;
    }
    return CellType::Other;
}

// What a cell holds, its buffers kept from cell to cell.
struct CellContent {
    std::string value;
    std::string inlineText;
};

// One <c> element, the current one, read to its end.
QString cellText(ScannedPart &part, const SheetContext &context, CellContent &cell)
{
    XmlScanner &xml = part.xml();
    const CellType type = cellType(xml.attribute("t"));
    const int style = wholeNumber(xml.attribute("s"));
    const int depth = xml.depth();
    std::string &value = cell.value;
    std::string &inlineText = cell.inlineText;
    value.clear();
    inlineText.clear();
    bool hasInline = false;
    while (part.next()) {
        if (xml.token() == XmlScanner::Token::EndElement && xml.depth() == depth)
            break;
        if (xml.token() != XmlScanner::Token::StartElement || xml.depth() != depth + 1)
            continue;
        if (xml.nameIs("v")) {
            value.clear();
            part.appendElementText(&value);
        } else if (xml.nameIs("is")) {
            readStringItem(part, &inlineText);
            hasInline = true;
        }
    }
    if (type == CellType::SharedString) {
        bool ok = false;
        const int index = wholeNumber(trimmed(value), &ok);
        return ok && index >= 0 && index < context.sharedStrings.size()
                   ? context.sharedStrings.at(index)
                   : QString();
    }
    if (type == CellType::InlineString || hasInline)
        return fromUtf8(inlineText);
    if (type == CellType::Boolean)
        return trimmed(value) == "1" || trimmed(value) == "true" ? u"TRUE"_s : u"FALSE"_s;
    if (type == CellType::Text || type == CellType::Error)
        return fromUtf8(value);
    if (type == CellType::Date) {
        // An ISO 8601 date, as the file holds it; midnight is the date alone.
        QString date = QString::fromUtf8(trimmed(value));
        if (date.endsWith(u"T00:00:00"_s))
            date.chop(9);
        return date.replace(u'T', u' ');
    }
    if (value.empty())
        return QString();
    bool ok = false;
    const double number = trimmed(value).toDouble(&ok);
    if (!ok)
        return QString::fromUtf8(trimmed(value));
    return numberCellText(number, context.styles.value(style, NumberKind::Number),
                          context.date1904);
}

// The rows are the <row> elements of the <sheetData> below the root, their cells the <c>
// elements in them; what else a sheet holds (columns, merged cells, extensions) is passed over.
bool readSheet(zip_t *zip, const QString &partName, const ReadLimits &limits,
               const SheetContext &context, SheetBuilder &sheet, Failure *failure)
{
    ScannedPart part(zip, partName, limits.sheetXmlBytes);
    if (!part.found()) {
        *failure = {WorkbookFailure::NoSheet, u"缺少第一个工作表“%1”"_s.arg(partName)};
        return false;
    }
    XmlScanner &xml = part.xml();
    constexpr int sheetDataDepth = 2;
    constexpr int rowDepth = sheetDataDepth + 1;
    bool inSheetData = false;
    int lastRow = 0;
    CellContent cell;
    while (part.next()) {
        if (xml.token() == XmlScanner::Token::EndElement && xml.depth() == sheetDataDepth) {
            inSheetData = false;
            continue;
        }
        if (xml.token() != XmlScanner::Token::StartElement)
            continue;
        if (xml.depth() == sheetDataDepth) {
            inSheetData = xml.nameIs("sheetData");
            continue;
        }
        if (!inSheetData || xml.depth() != rowDepth || !xml.nameIs("row"))
            continue;
        bool ok = false;
        int number = wholeNumber(xml.attribute("r"), &ok);
        if (!ok)
            number = lastRow + 1;
        if (number < 1 || number > maxRowNumber) {
            *failure = {WorkbookFailure::NotWorkbook, u"工作表中的行号 %1 无效"_s.arg(number)};
            return false;
        }
        lastRow = number;
        int column = -1;
        while (part.next()) {
            if (xml.token() == XmlScanner::Token::EndElement && xml.depth() == rowDepth)
                break;
            if (xml.token() != XmlScanner::Token::StartElement || xml.depth() != rowDepth + 1 ||
                !xml.nameIs("c"))
                continue;
            int cellRow = 0;
            const QByteArrayView reference = xml.attribute("r");
            if (reference.isEmpty()) {
                ++column;
            } else if (!parseReference(reference, &column, &cellRow)) {
                *failure = {WorkbookFailure::NotWorkbook,
                            u"工作表中的单元格位置“%1”无效"_s.arg(QString::fromUtf8(reference))};
                return false;
            }
            if (column >= maxColumns) {
                *failure = {WorkbookFailure::NotWorkbook, u"工作表的列数超过 %1"_s.arg(maxColumns)};
                return false;
            }
            if (!sheet.setCell(number, column, cellText(part, context, cell))) {
                *failure = {sheet.failure(), sheet.failureText()};
                return false;
            }
        }
        if (!part.failed() && !sheet.endRow(number)) {
            *failure = {sheet.failure(), sheet.failureText()};
            return false;
        }
    }
    if (part.failed()) {
        *failure = part.failure();
        return false;
    }
    return true;
}

struct FirstSheet {
    QString name;
    QString relationshipId;
};

bool readWorkbook(zip_t *zip, const QString &partName, qint64 limit, QList<FirstSheet> *sheets,
                  bool *date1904, Failure *failure)
{
    XmlPart part(zip, partName, limit);
    if (!part.found()) {
        *failure = {WorkbookFailure::NotWorkbook, u"其中没有工作簿部分"_s};
        return false;
    }
    while (part.next()) {
        if (part.isStart(u"workbookPr")) {
            const QStringView value = part.xml().attributes().value(QLatin1String("date1904"));
            *date1904 = value == u"1" || value == u"true";
        } else if (part.isStart(u"sheet")) {
            FirstSheet sheet;
            sheet.name = part.xml().attributes().value(QLatin1String("name")).toString();
            // The relationship ID is the "id" attribute of the relationships namespace, which
            // transitional and strict files spell differently.
            for (const QXmlStreamAttribute &attribute : part.xml().attributes()) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    sheet.relationshipId = attribute.value().toString();
            }
            sheets->append(sheet);
        }
    }
    if (part.failed()) {
        *failure = part.failure();
        return false;
    }
    return true;
}

WorkbookReadResult failed(const QString &fileName, const Failure &failure)
{
    const QString file = QFileInfo(fileName).fileName();
    switch (failure.kind) {
    case WorkbookFailure::Stopped:
        return {failure.kind, QString()};
    case WorkbookFailure::NoSheet:
        return {failure.kind, u"工作簿“%1”中没有工作表。"_s.arg(file)};
    case WorkbookFailure::TooLarge:
        return {failure.kind, u"工作簿“%1”无法导入：%2。"_s.arg(file, failure.what)};
    default:
        return {failure.kind,
                u"“%1”不是可读的Excel工作簿，或文件已损坏：%2。"_s.arg(file, failure.what)};
    }
}

} // namespace

WorkbookReadResult readXlsx(const QString &fileName, QString *sheetName, const SheetRowSink &sink,
                            const ReadProgress &progress, const ReadLimits &limits)
{
    ZipArchive archive(fileName);
    if (!archive.get()) {
        zip_error_t error;
        zip_error_init_with_code(&error, archive.openError());
        const QString what = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        const WorkbookFailure kind =
            archive.openError() == ZIP_ER_OPEN || archive.openError() == ZIP_ER_READ
                ? WorkbookFailure::Unreadable
                : WorkbookFailure::NotWorkbook;
        return failed(fileName, {kind, u"压缩包无法打开（%1）"_s.arg(what)});
    }
    zip_t *zip = archive.get();
    Failure failure;

    QHash<QString, Relationship> packageById;
    QList<Relationship> packageRelationships;
    if (!readRelationships(zip, QString(), limits.otherXmlBytes, &packageById,
                           &packageRelationships, &failure))
        return failed(fileName, failure);
    QString workbookPart;
    for (const Relationship &relationship : std::as_const(packageRelationships)) {
        if (typeIs(relationship.type, u"officeDocument")) {
            workbookPart = relationship.target;
            break;
        }
    }
    if (workbookPart.isEmpty())
        return failed(fileName, {WorkbookFailure::NotWorkbook, u"其中没有工作簿部分"_s});

    QList<FirstSheet> sheets;
    SheetContext context;
    if (!readWorkbook(zip, workbookPart, limits.otherXmlBytes, &sheets, &context.date1904,
                      &failure))
        return failed(fileName, failure);
    QHash<QString, Relationship> workbookById;
    QList<Relationship> workbookRelationships;
    if (!readRelationships(zip, workbookPart, limits.otherXmlBytes, &workbookById,
                           &workbookRelationships, &failure))
        return failed(fileName, failure);

    // The first sheet the workbook lists that is a worksheet (chart sheets hold no cells).
    QString sheetPart;
    for (const FirstSheet &sheet : std::as_const(sheets)) {
        const auto found = workbookById.constFind(sheet.relationshipId);
        if (found != workbookById.cend() && typeIs(found->type, u"worksheet")) {
            sheetPart = found->target;
            *sheetName = sheet.name;
            break;
        }
    }
    if (sheetPart.isEmpty())
        return failed(fileName, {WorkbookFailure::NoSheet, QString()});

    for (const Relationship &relationship : std::as_const(workbookRelationships)) {
        if (typeIs(relationship.type, u"sharedStrings") &&
            !readSharedStrings(zip, relationship.target, limits.sharedStringsBytes,
                               &context.sharedStrings, &failure))
            return failed(fileName, failure);
        if (typeIs(relationship.type, u"styles") &&
            !readStyles(zip, relationship.target, limits.otherXmlBytes, &context.styles, &failure))
            return failed(fileName, failure);
    }
    SheetBuilder builder(sink, limits, progress);
    if (!readSheet(zip, sheetPart, limits, context, builder, &failure))
        return failed(fileName, failure);
    return {};
}

} // namespace cxycg::detail

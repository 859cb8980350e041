/*
 * Reads and writes a report table as its JSON form file. Reader walks the parsed object from the
 * top down: format and version, then widths, heights and page setup, then merges and cell records.
 * It checks each number against a range, keeps only the first fault, and applies what it reads to
 * a fresh table, which reportTableFromBytes hands out only when no fault was met. reportTableBytes
 * writes the same layout back, one merge or cell record a line, and the load and save functions
 * wrap both in file handling.
 */
#include "printing/report_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <tuple>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString formatName = u"cxycg-report-table"_s;
constexpr int formatVersion = 1;
// A form is a page or two of cells; a file far beyond that is no form and would only fill the
// memory.
constexpr qint64 largestFile = 16 * 1024 * 1024;
// Compared with columns × rows before any cell is made, so a short file cannot ask for millions of
// cells.
constexpr qint64 mostCells = 200000;
constexpr int longestLength = 100000; // 10 m

// Reads the file's objects, keeping the first fault it meets.
class Reader {
public:
    QString fault;

    bool ok() const { return fault.isEmpty(); }

    void fail(const QString &text)
    {
        if (fault.isEmpty())
            fault = text;
    }

    // A value passes only as a JSON number that is whole and lies within lowest to highest
    // inclusive. Strings, bools and missing values fail on isDouble, and NaN fails the negated
    // range test. A failure answers lowest so reading can go on; for example, 2.5 for 1 to 9 fails
    // the floor test and gives 1.
    int integer(const QJsonValue &value, int lowest, int highest, const QString &what)
    {
        const double number = value.toDouble();
        if (!value.isDouble() || !(number >= lowest && number <= highest) ||
            std::floor(number) != number) {
            fail(u"%1 应为 %2 到 %3 的整数"_s.arg(what).arg(lowest).arg(highest));
            return lowest;
        }
        return static_cast<int>(number);
    }

    // A missing or non-array value is a fault; an empty array gives an empty list.
    QList<int> lengths(const QJsonValue &value, int lowest, const QString &what)
    {
        QList<int> result;
        if (!value.isArray()) {
            fail(u"缺少%1"_s.arg(what));
            return result;
        }
        for (const QJsonValue &item : value.toArray())
            result << integer(item, lowest, longestLength, what);
        return result;
    }

    // A 1-based range of the table as 0-based first row and column with its extent.
    ReportMerge range(const QJsonValue &value, const ReportTable &table, const QString &what)
    {
        const QJsonArray items = value.toArray();
        if (!value.isArray() || (items.size() != 2 && items.size() != 4)) {
            fail(u"%1 应为 [行, 列] 或 [行, 列, 行数, 列数]"_s.arg(what));
            return {};
        }
        ReportMerge at;
        // Bounded by the table as built so far, so ranges can only be read after the widths and
        // heights. The extents are bounded by what remains, so in a 10-row table a range from row
        // 8 spans at most 3 rows.
        at.row = integer(items.at(0), 1, table.rowCount(), what + u" 的行"_s) - 1;
        at.column = integer(items.at(1), 1, table.columnCount(), what + u" 的列"_s) - 1;
        if (items.size() == 4) {
            at.rows = integer(items.at(2), 1, table.rowCount() - at.row, what + u" 的行数"_s);
            at.columns =
                integer(items.at(3), 1, table.columnCount() - at.column, what + u" 的列数"_s);
        }
        return at;
    }

    // Each field changes only when its key is present; zoom takes ShrinkToPaper (−2), FitPaper
    // (−1) or 0 to 1000.
    void pageSetup(const QJsonObject &page, PageSetup *setup)
    {
        if (page.contains(u"paperWidth"))
            setup->paperWidth = integer(page.value(u"paperWidth"), 1, longestLength, u"纸宽"_s);
        if (page.contains(u"paperHeight"))
            setup->paperHeight = integer(page.value(u"paperHeight"), 1, longestLength, u"纸高"_s);
        if (page.contains(u"landscape")) {
            if (!page.value(u"landscape").isBool())
                fail(u"横向应为 true 或 false"_s);
            setup->landscape = page.value(u"landscape").toBool();
        }
        if (page.contains(u"margins")) {
            const QList<int> margins = lengths(page.value(u"margins"), 0, u"页边距"_s);
            // Any other count is a fault and leaves all four margins unchanged.
            if (margins.size() != 4)
                fail(u"页边距应为左、上、右、下四个数"_s);
            else
                std::tie(setup->leftMargin, setup->topMargin, setup->rightMargin,
                         setup->bottomMargin) =
                    std::tuple(margins.at(0), margins.at(1), margins.at(2), margins.at(3));
        }
        if (page.contains(u"rowsPerPage"))
            setup->rowsPerPage = integer(page.value(u"rowsPerPage"), 0, 1000000, u"每页行数"_s);
        if (page.contains(u"zoom"))
            setup->zoom = integer(page.value(u"zoom"), PageSetup::ShrinkToPaper, 1000, u"缩放"_s);
    }

    // Fields are applied in a fixed order (font, size, style, alignment, lines, then text),
    // whatever their order in the file. A bad value is still applied after its fault is kept,
    // because the table of a faulty read is never handed out.
    void cell(const QJsonObject &record, ReportTable *table)
    {
        const ReportMerge at = range(record.value(u"at"), *table, u"单元格位置"_s);
        if (!ok())
            return;
        const auto apply = [&](auto change) {
            change(at.row, at.column, at.rows, at.columns);
        };
        if (record.contains(u"font")) {
            if (!record.value(u"font").isString())
                fail(u"字体应为文字"_s);
            apply([&](int r, int c, int rs, int cs) {
                table->setFontName(r, c, rs, cs, record.value(u"font").toString());
            });
        }
        if (record.contains(u"size")) {
            const int size = integer(record.value(u"size"), 1, 10000, u"字号"_s);
            apply([&](int r, int c, int rs, int cs) { table->setFontSize(r, c, rs, cs, size); });
        }
        if (record.contains(u"style")) {
            const int style = integer(record.value(u"style"), 0, 15, u"字形"_s);
            apply([&](int r, int c, int rs, int cs) { table->setFontStyle(r, c, rs, cs, style); });
        }
        if (record.contains(u"align")) {
            const int align = integer(record.value(u"align"), 1, 9, u"对齐"_s);
            apply([&](int r, int c, int rs, int cs) { table->setAlignment(r, c, rs, cs, align); });
        }
        if (record.contains(u"lines")) {
            const int lines = integer(record.value(u"lines"), 0, AllLines, u"表格线"_s);
            apply([&](int r, int c, int rs, int cs) { table->setLines(r, c, rs, cs, lines); });
        }
        if (record.contains(u"text")) {
            if (!record.value(u"text").isString())
                fail(u"单元格文字应为文字"_s);
            // Text goes to the range's first cell only, which is where a merged range draws.
            table->setText(at.row, at.column, record.value(u"text").toString());
        }
    }

    void table(const QJsonObject &root, ReportTable *table)
    {
        if (root.value(u"format").toString() != formatName) {
            fail(u"不是报表文件"_s);
            return;
        }
        const int version = integer(root.value(u"version"), 1, 1000000, u"版本"_s);
        // Equal or older versions are read with this layout; only a newer one is refused.
        if (ok() && version > formatVersion) {
            fail(u"报表文件的版本 %1 比本程序能读的版本 %2 新"_s.arg(version).arg(formatVersion));
            return;
        }
        const QList<int> widths = lengths(root.value(u"columns"), 0, u"列宽"_s);
        const QList<int> heights = lengths(root.value(u"rows"), 0, u"行高"_s);
        if (!ok())
            return;
        // Checked before setColumnCount and appendRow, with the product taken in 64 bits so it
        // cannot overflow: 500 columns × 500 rows is 250000 and is refused.
        if (qint64(widths.size()) * heights.size() > mostCells) {
            fail(u"报表的单元格超过 %1 个"_s.arg(mostCells));
            return;
        }
        table->setColumnCount(static_cast<int>(widths.size()));
        for (int c = 0; c < widths.size(); ++c)
            table->setColumnWidth(c, widths.at(c));
        for (int height : heights)
            table->appendRow(height);
        // Missing "page", "merges" or "cells" keys read as an empty object or array, so those
        // sections are optional, unlike "columns" and "rows".
        if (root.contains(u"page"))
            pageSetup(root.value(u"page").toObject(), &table->pageSetup);
        for (const QJsonValue &merge : root.value(u"merges").toArray()) {
            const ReportMerge at = range(merge, *table, u"合并区域"_s);
            if (ok())
                table->merge(at.row, at.column, at.rows, at.columns);
        }
        // The check before each record stops reading at the first bad record, or at a fault an
        // earlier one left.
        for (const QJsonValue &record : root.value(u"cells").toArray()) {
            if (!record.isObject())
                fail(u"单元格记录应为对象"_s);
            if (!ok())
                return;
            cell(record.toObject(), table);
        }
    }
};

QJsonArray lengthArray(const QList<int> &lengths)
{
    QJsonArray array;
    for (int length : lengths)
        array.append(length);
    return array;
}

} // namespace

bool reportTableFromBytes(const QByteArray &bytes, ReportTable *table, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A parse error gives a 1-based byte position; valid JSON that is not an object, such as an
    // array, is refused as no report file.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                     ? u"报表文件第 %1 个字节处有误：%2"_s.arg(parseError.offset + 1)
                           .arg(parseError.errorString())
                     : u"不是报表文件"_s;
        return false;
    }
    Reader reader;
    // Reading into a separate table leaves *table unchanged on any failure.
    ReportTable read;
    reader.table(document.object(), &read);
    if (!reader.ok()) {
        *error = reader.fault;
        return false;
    }
    *table = read;
    return true;
}

QByteArray reportTableBytes(const ReportTable &table)
{
    // One merge or cell record a line, so a changed form shows as changed lines.
    const auto line = [](const QJsonValue &value) {
        // QJsonDocument holds only an array or object, so the value is wrapped in a one-item
        // array, written compactly and stripped of the brackets: the format name comes out as the
        // quoted string alone.
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    };
    const PageSetup &setup = table.pageSetup;
    const QJsonObject page{
        {u"paperWidth"_s, setup.paperWidth},
        {u"paperHeight"_s, setup.paperHeight},
        {u"landscape"_s, setup.landscape},
        {u"margins"_s,
         QJsonArray{setup.leftMargin, setup.topMargin, setup.rightMargin, setup.bottomMargin}},
        {u"rowsPerPage"_s, setup.rowsPerPage},
        {u"zoom"_s, setup.zoom},
    };
    QList<int> widths;
    for (int c = 0; c < table.columnCount(); ++c)
        widths << table.columnWidth(c);
    QList<int> heights;
    for (int r = 0; r < table.rowCount(); ++r)
        heights << table.rowHeight(r);

    QByteArray out = "{\n";
    out += "\"format\": " + line(formatName) + ",\n";
    out += "\"version\": " + QByteArray::number(formatVersion) + ",\n";
    out += "\"columns\": " + line(lengthArray(widths)) + ",\n";
    out += "\"rows\": " + line(lengthArray(heights)) + ",\n";
    out += "\"page\": " + line(page) + ",\n";
    out += "\"merges\": [";
    QList<QByteArray> records;
    for (const ReportMerge &merge : table.merges()) {
        // Merge positions are written 1-based and extents as they are, so a merge at row 0, column
        // 0 over 1 × 3 becomes [1, 1, 1, 3].
        records << line(QJsonArray{merge.row + 1, merge.column + 1, merge.rows, merge.columns});
    }
    out += records.isEmpty() ? QByteArray() : "\n" + records.join(",\n") + "\n";
    out += "],\n\"cells\": [";
    records.clear();
    // A cell gets a record only if it has text, a style field that differs from a default
    // ReportCellStyle, or a ruled edge.
    const ReportCellStyle plain;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            QJsonObject record;
            const ReportCellStyle &style = table.style(r, c);
            const ReportTable::Edges edges = table.edges(r, c);
            // Only the four edge bits are saved, never BetweenRows or BetweenColumns, because
            // edges() already gives the cell's own edges from every range ruled; a cell ruled left
            // and bottom saves 1 | 8 = 9.
            const int lines = (edges.left ? LeftEdge : 0) | (edges.top ? TopEdge : 0) |
                              (edges.right ? RightEdge : 0) | (edges.bottom ? BottomEdge : 0);
            if (!table.text(r, c).isEmpty())
                record.insert(u"text"_s, table.text(r, c));
            if (style.fontName != plain.fontName)
                record.insert(u"font"_s, style.fontName);
            if (style.fontSize != plain.fontSize)
                record.insert(u"size"_s, style.fontSize);
            if (style.fontStyle != plain.fontStyle)
                record.insert(u"style"_s, style.fontStyle);
            if (style.alignment != plain.alignment)
                record.insert(u"align"_s, style.alignment);
            if (lines != 0)
                record.insert(u"lines"_s, lines);
            if (record.isEmpty())
                continue;
            record.insert(u"at"_s, QJsonArray{r + 1, c + 1});
            records << line(record);
        }
    }
    out += records.isEmpty() ? QByteArray() : "\n" + records.join(",\n") + "\n";
    out += "]\n}\n";
    return out;
}

bool loadReportTable(const QString &fileName, ReportTable *table, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"无法读取 %1：%2"_s.arg(fileName, file.errorString());
        return false;
    }
    // Checked before readAll, so an oversized file is never read into memory.
    if (file.size() > largestFile) {
        *error = u"%1 太大，不是报表文件"_s.arg(fileName);
        return false;
    }
    QString reason;
    if (!reportTableFromBytes(file.readAll(), table, &reason)) {
        *error = u"%1：%2"_s.arg(fileName, reason);
        return false;
    }
    return true;
}

bool saveReportTable(const ReportTable &table, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    // The chain stops at the first failing step; without a commit, QSaveFile leaves the existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(reportTableBytes(table)) < 0 ||
        !file.commit()) {
        *error = u"无法写入 %1：%2"_s.arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace cxycg

/*
 * Turns spreadsheet values into the texts a person would type and passes a sheet's rows on to
 * their receiver. The free helpers make column letters, the shortest number texts and date serial
 * texts. formatKind and builtinFormatKind decide whether a number format shows a date, a time or a
 * plain number, and numberCellText picks the text to match. SheetBuilder gathers one row's cells
 * through setCell; endRow then checks the row order and the running cell count, hands the row to
 * the sink and reports progress. readFirstSheetRows chooses the .xls or .xlsx reader from the
 * file's first bytes, and the gathering variants clear the content whenever reading fails.
 */
#include "exchange/workbook_reader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace cxycg {

using namespace Qt::StringLiterals;

// Letters count from 1, not 0, which is why n starts at column + 1. For example, column 27 gives
// n=28: (27)%26=1 is 'B', then n=1 gives 'A', so the result is "AB".
QString columnLetters(int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString shortestNumberText(double value)
{
    // value != value holds only for NaN, so NaN is told apart from the two infinities here.
    if (!std::isfinite(value))
        return value != value ? u"NaN"_s : (value < 0 ? u"-INF"_s : u"INF"_s);
    if (value == 0)
        return u"0"_s;
    char buffer[400];
    const double magnitude = std::fabs(value);
    // The shortest digits either way round-trip; quantities and amounts read better without
    // an exponent, so plain notation is used wherever it stays a reasonable length.
    const std::chars_format format = magnitude >= 1e-9 && magnitude < 1e21
                                         ? std::chars_format::fixed
                                         : std::chars_format::general;
    // Without a precision, to_chars writes the shortest digits that read back to the same double.
    // For example, 1e20 comes out as twenty-one plain digits, while 1e21 falls to general and
    // comes out as "1e+21".
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString serialDateText(double serial, bool date1904, bool timeOnly)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // after 9999-12-31
        return QString();
    double days = std::floor(serial);
    // Seconds rounded to the nearest: 0.5 is noon, and a serial a hair under a whole second is
    // that second.
    qint64 seconds = std::llround((serial - days) * 86400.0);
    // Rounding can reach a whole day. For example, 1.9999999 rounds to 86400 seconds, which is
    // carried over as day 2 at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    if (timeOnly)
        return time.toString(u"HH:mm:ss"_s);
    QDate date;
    // In the 1900 system, day 59 is 1899-12-31 + 59 = 1900-02-28. Day 61 counts from a day earlier
    // and gives 1900-03-01, so the dates on both sides of the day that never was line up.
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
    } else if (days < 60) {
        // Before the day that never was, day 1 is 1900-01-01.
        date = QDate(1899, 12, 31).addDays(static_cast<qint64>(days));
    } else if (days == 60) {
        return u"1900-02-29"_s;
    } else {
        date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    }
    QString text = date.toString(u"yyyy-MM-dd"_s);
    // A serial with no time part, such as one at midnight, shows its date alone.
    if (seconds != 0)
        text += u' ' + time.toString(u"HH:mm:ss"_s);
    return text;
}

namespace detail {

// Whether a number format shows a date or a time: date and time letters outside quoted text,
// escaped characters and bracketed colours or locales.
NumberKind formatKind(const QString &code)
{
    bool date = false;
    bool time = false;
    // A lone "m" is never counted, because it can mean a month or a minute. A date needs y or d,
    // and a time needs h or s. For example, "mm:ss" is a Time and "0.00E+00" is a Number.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            // Brackets such as colours are skipped over, but an elapsed-time bracket like [h]:mm
            // marks a time.
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // [h], [mm] and [ss] are elapsed time.
            if (!inside.isEmpty() &&
                (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's'))
                time = true;
            // An unclosed bracket ends the scan there.
            if (end < 0)
                break;
            i = end;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        }
    }
    // "General" holds an "e" but is no date.
    if (code.compare(u"General"_s, Qt::CaseInsensitive) == 0)
        return NumberKind::Number;
    if (date)
        return NumberKind::Date;
    return time ? NumberKind::Time : NumberKind::Number;
}

NumberKind builtinFormatKind(int id)
{
    // Any id outside these ranges, 0 included, reads as a plain number.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    return NumberKind::Number;
}

QString numberCellText(double value, NumberKind kind, bool date1904)
{
    // A date or time serial out of range (such as a negative one) falls back to the number's own
    // text.
    if (kind != NumberKind::Number) {
        const QString date = serialDateText(value, date1904, kind == NumberKind::Time);
        if (!date.isEmpty())
            return date;
    }
    return shortestNumberText(value);
}

SheetBuilder::SheetBuilder(const SheetRowSink &sink, const ReadLimits &limits,
                           const ReadProgress &progress)
    : m_sink(sink), m_limits(limits), m_progress(progress)
{}

bool SheetBuilder::setCell(int row, int column, const QString &text)
{
    // An empty text is no cell, so it does not widen the row or trip the column limit.
    if (text.isEmpty())
        return true;
    if (column >= m_limits.columns) {
        m_failure = WorkbookFailure::TooLarge;
        m_failureText =
            u"单元格%1%2在第 %3 列，只能导入前 %4 列（A到%5列）"_s.arg(columnLetters(column))
                .arg(row)
                .arg(column + 1)
                .arg(m_limits.columns)
                .arg(columnLetters(m_limits.columns - 1));
        return false;
    }
    // Cells missing from the file before this one are empty texts.
    while (m_cells.size() <= column)
        m_cells.append(QString());
    m_cells[column] = text;
    return true;
}

bool SheetBuilder::endRow(int number)
{
    // Row numbers must rise strictly. A repeated row and a row that comes after a higher one get
    // different messages.
    if (number <= m_lastRow) {
        m_failure = WorkbookFailure::NotWorkbook;
        m_failureText = number == m_lastRow
                            ? u"工作表中第%1行出现了两次"_s.arg(number)
                            : u"工作表中第%1行出现在第%2行之后"_s.arg(number).arg(m_lastRow);
        return false;
    }
    // This is recorded even for a row with no cells, so a repeat of an empty row is refused as
    // well.
    m_lastRow = number;
    if (m_cells.isEmpty())
        return true;
    // The padded width is counted, so the empty gaps between filled cells use up the limit too.
    m_cellsKept += m_cells.size();
    if (m_cellsKept > m_limits.cells) {
        m_failure = WorkbookFailure::TooLarge;
        m_failureText = u"到第%1行已超过 %2 个单元格"_s.arg(number).arg(m_limits.cells);
        return false;
    }
    const qsizetype width = m_cells.size();
    const bool goOn = m_sink(SheetRow{number, std::move(m_cells)});
    // The next row is most likely as wide: room for it at once, not grown cell by cell.
    m_cells = QStringList();
    m_cells.reserve(width);
    if (!goOn) {
        m_failure = WorkbookFailure::Stopped;
        return false;
    }
    ++m_rowsHanded;
    // Progress comes every 2000 rows handed on, and only when a progress callback was given.
    if (m_progress && m_rowsHanded % 2000 == 0)
        m_progress(m_rowsHanded);
    return true;
}

SheetRowSink collectingRows(SheetContent *content)
{
    return [content](SheetRow &&row) {
        // columnCount ends as the widest row's cell count.
        content->columnCount = qMax(content->columnCount, static_cast<int>(row.cells.size()));
        content->rows.append(std::move(row));
        return true;
    };
}

WorkbookReadResult readXlsStream(const QByteArray &stream, const QString &fileName,
                                 SheetContent *content, const ReadProgress &progress,
                                 const ReadLimits &limits)
{
    *content = SheetContent();
    const WorkbookReadResult result = readXlsStream(stream, fileName, &content->sheetName,
                                                    collectingRows(content), progress, limits);
    // On failure the content is cleared again, so the caller never sees a partly read sheet.
    if (!result.ok())
        *content = SheetContent();
    return result;
}

} // namespace detail

WorkbookReadResult readFirstSheet(const QString &fileName, SheetContent *content,
                                  const ReadProgress &progress, const ReadLimits &limits)
{
    *content = SheetContent();
    const WorkbookReadResult result = readFirstSheetRows(
        fileName, &content->sheetName, detail::collectingRows(content), progress, limits);
    if (!result.ok())
        *content = SheetContent();
    return result;
}

WorkbookReadResult readFirstSheetRows(const QString &fileName, QString *sheetName,
                                      const SheetRowSink &sink, const ReadProgress &progress,
                                      const ReadLimits &limits)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {WorkbookFailure::Unreadable,
                u"无法打开文件“%1”：%2"_s.arg(QFileInfo(fileName).fileName(), file.errorString())};
    }
    const QByteArray head = file.read(8);
    // Only the signature is needed here, because each reader opens the file again by its name.
    file.close();
    // A file that opens with the compound-file signature goes to the .xls reader, and one that
    // opens like a zip entry goes to the .xlsx reader. Anything else, including a file shorter
    // than eight bytes, is refused.
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return detail::readXls(fileName, sheetName, sink, progress, limits);
    if (head.startsWith("PK\x03\x04"))
        return detail::readXlsx(fileName, sheetName, sink, progress, limits);
    return {WorkbookFailure::NotWorkbook,
            u"“%1”不是Excel工作簿（.xls或.xlsx）。"_s.arg(QFileInfo(fileName).fileName())};
}

} // namespace cxycg

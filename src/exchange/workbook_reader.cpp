#include "exchange/workbook_reader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace cxycg {

using namespace Qt::StringLiterals;

QString shortestNumberText(double value)
{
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
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    if (timeOnly)
        return time.toString(u"HH:mm:ss"_s);
    QDate date;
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
    if (seconds != 0)
        text += u' ' + time.toString(u"HH:mm:ss"_s);
    return text;
}

namespace detail {

void appendRow(SheetContent *content, int number, QStringList cells)
{
    while (!cells.isEmpty() && cells.constLast().isEmpty())
        cells.removeLast();
    if (cells.isEmpty())
        return;
    content->columnCount = qMax(content->columnCount, static_cast<int>(cells.size()));
    content->rows.append({number, std::move(cells)});
}

} // namespace detail

WorkbookReadResult readFirstSheet(const QString &fileName, SheetContent *content,
                                  const ReadProgress &progress, const ReadLimits &limits)
{
    *content = SheetContent();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {WorkbookFailure::Unreadable,
                u"无法打开文件“%1”：%2"_s.arg(QFileInfo(fileName).fileName(), file.errorString())};
    }
    const QByteArray head = file.read(8);
    file.close();
    WorkbookReadResult result;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        result = detail::readXls(fileName, content, progress, limits);
    else if (head.startsWith("PK\x03\x04"))
        result = detail::readXlsx(fileName, content, progress, limits);
    else
        result = {WorkbookFailure::NotWorkbook,
                  u"“%1”不是Excel工作簿（.xls或.xlsx）。"_s.arg(QFileInfo(fileName).fileName())};
    if (!result.ok())
        *content = SheetContent();
    return result;
}

} // namespace cxycg

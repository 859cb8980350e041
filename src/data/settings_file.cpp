#include "data/settings_file.h"

#include "data/file_replace.h"
#include "data/gbk_codec.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

// The file is parsed afresh for every read and write and changed by splicing bytes, so a write
// touches one line (or adds one or two) and leaves every other byte as the user or another
// program left it. ASCII whitespace, "=", ";", quotes and line breaks are never part of a
// two-byte GBK character nor of a UTF-8 sequence, so the file's structure can be found in its
// bytes; "[" and "]" can be part of a GBK character, so section headers are read from the
// decoded text.
namespace cxycg {

namespace {

using namespace Qt::StringLiterals;

// The Windows profile routines return at most this many bytes of a value.
constexpr qsizetype maxValueBytes = 10240;

const QByteArray utf8ByteOrderMark = "\xEF\xBB\xBF"_ba;
const QByteArray utf16LeByteOrderMark = "\xFF\xFE"_ba;
const QByteArray utf16BeByteOrderMark = "\xFE\xFF"_ba;

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Valid UTF-8 with characters beyond ASCII. GBK Chinese text is practically never that: the
// program's own section names hold "：", whose GBK bytes cannot start a UTF-8 sequence.
bool isUtf8BeyondAscii(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The byte form of a text in UTF-8 or in GBK; none when the text would not read back the same
// (a character GBK lacks, half a surrogate pair).
std::optional<QByteArray> encoded(bool utf8, const QString &text)
{
    if (!utf8)
        return hasGbkForm(text) ? std::optional<QByteArray>(toGbk(text)) : std::nullopt;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString decoded(bool utf8, const QByteArray &bytes)
{
    if (!utf8)
        return fromGbk(bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

// The file is GBK, as the program writes it. People add to it with other tools: a `[数据库]`
// block typed in a UTF-8 terminal, a whole file saved by an editor in UTF-8 or in UTF-16. So
// each line is read by its own bytes: a line that is valid UTF-8 with characters beyond ASCII
// is UTF-8, any other line GBK. A file in UTF-16 (it starts with its byte-order mark) is read
// through its UTF-8 form, and written back in UTF-16 of the same byte order.
//
// A changed line keeps the encoding it was in. A new line is in GBK, the file's form, unless the
// whole file is another's: a file with a byte-order mark, or one whose every line beyond ASCII is
// UTF-8, gets its new lines in UTF-8 (in UTF-16, for a file in UTF-16).
class SettingsText {
public:
    explicit SettingsText(const QByteArray &content)
    {
        if (content.startsWith(utf16LeByteOrderMark) || content.startsWith(utf16BeByteOrderMark)) {
            m_utf16 = content.startsWith(utf16LeByteOrderMark) ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE;
            m_prefix = content.left(2);
            const QByteArray units = content.sliced(2);
            QStringDecoder decoder(*m_utf16, QStringConverter::Flag::Stateless |
                                                 QStringConverter::Flag::ConvertInitialBom);
            const QString text = decoder(units);
            m_body = text.toUtf8();
            // Bytes that are no UTF-16 would not be written back as they were.
            m_writable = !decoder.hasError() && withBody(m_body) == content;
            m_newLinesUtf8 = true;
            return;
        }
        if (content.startsWith(utf8ByteOrderMark)) {
            m_prefix = utf8ByteOrderMark;
            m_newLinesUtf8 = true;
        } else {
            m_newLinesUtf8 = isUtf8BeyondAscii(content);
        }
        m_body = content.sliced(m_prefix.size());
    }

    // The file's content after a byte-order mark, which the lines never see; in UTF-8 for a file
    // in UTF-16.
    const QByteArray &body() const { return m_body; }
    QByteArray withBody(const QByteArray &body) const
    {
        if (!m_utf16)
            return m_prefix + body;
        QStringEncoder encoder(*m_utf16, QStringConverter::Flag::Stateless |
                                             QStringConverter::Flag::ConvertInitialBom);
        return m_prefix + QByteArray(encoder(QString::fromUtf8(body)));
    }

    // Why the file cannot be changed without changing bytes it holds; empty when it can.
    QString unwritableReason() const
    {
        return m_writable ? QString() : u"设置文件不是有效的 UTF-16 文本，为免损坏未作改动"_s;
    }

    // A line's encoding: UTF-8 or GBK.
    static bool isUtf8Line(const QByteArray &line) { return isUtf8BeyondAscii(line); }

    // The text of a line, or of a part of it, read in the line's encoding.
    static QString decode(const QByteArray &line, const QByteArray &part)
    {
        return decoded(isUtf8Line(line), part);
    }
    static QString decode(const QByteArray &line) { return decode(line, line); }

    // The encoding a value written into an existing line takes: the line's own; a line of
    // ASCII alone takes the encoding of new lines.
    bool isUtf8For(const QByteArray &line) const
    {
        return isAscii(line) ? m_newLinesUtf8 : isUtf8Line(line);
    }
    bool newLinesUtf8() const { return m_newLinesUtf8; }

    // At most maxBytes of the line's part, never ending inside a character.
    static QByteArray leadingBytes(const QByteArray &line, const QByteArray &bytes,
                                   qsizetype maxBytes);

private:
    std::optional<QStringConverter::Encoding> m_utf16;
    bool m_writable = true;
    bool m_newLinesUtf8 = false;
    QByteArray m_prefix;
    QByteArray m_body;
};

// One line of the file, without its line break.
struct Line {
    qsizetype start = 0;
    QByteArray text;
    qsizetype next = 0; // where the following line starts, or the file's size

    bool hasLineBreak() const { return next > start + text.size(); }
};

// Where a key is in the file, or where it is to go.
struct Location {
    qsizetype section = -1;     // the line of the section's header
    qsizetype key = -1;         // the line of the key
    qsizetype insertAfter = -1; // the section's last key line, or its header
};

QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        if (lineFeed < 0) {
            lines.append({start, bytes.sliced(start), bytes.size()});
            break;
        }
        const qsizetype end =
            lineFeed > start && bytes[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
        lines.append({start, bytes.sliced(start, end - start), lineFeed + 1});
        start = lineFeed + 1;
    }
    return lines;
}

// The blanks the profile routines ignore: ASCII ones only, so a full-width space stays.
bool isAsciiSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QString asciiTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// Names match without regard to the case of ASCII letters; other letters must match exactly.
bool sameName(QStringView a, QStringView b)
{
    const auto asciiLower = [](QChar c) {
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](QChar x, QChar y) { return asciiLower(x) == asciiLower(y); });
}

// The name of a "[name]" line.
std::optional<QString> sectionNameOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const QString decoded = SettingsText::decode(line, trimmed);
    const qsizetype close = decoded.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return asciiTrimmed(QStringView(decoded).sliced(1, close - 1));
}

// The key of a "key=value" line; none for comments and lines without "=".
std::optional<QString> keyNameOf(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.trimmed().startsWith(';'))
        return std::nullopt;
    return asciiTrimmed(SettingsText::decode(line, line.left(equals)));
}

Location locate(const QList<Line> &lines, QStringView section, QStringView key)
{
    Location found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionNameOf(lines[i].text)) {
            if (found.section >= 0)
                break; // only the first section of a name counts
            if (sameName(*name, section))
                found.section = found.insertAfter = i;
            continue;
        }
        if (found.section < 0)
            continue;
        const auto name = keyNameOf(lines[i].text);
        if (!name)
            continue;
        found.insertAfter = i;
        if (sameName(*name, key)) {
            found.key = i;
            break;
        }
    }
    return found;
}

bool isQuoted(const QByteArray &value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

bool isGbkLeadByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

QByteArray SettingsText::leadingBytes(const QByteArray &line, const QByteArray &bytes,
                                      qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = 0;
    if (isUtf8Line(line)) {
        end = maxBytes;
        while (end > 0 && isUtf8Continuation(bytes[end]))
            --end;
        return bytes.left(end);
    }
    for (;;) {
        const qsizetype next = end + (isGbkLeadByte(bytes[end]) ? 2 : 1);
        if (next > maxBytes)
            return bytes.left(end);
        end = next;
    }
}

QString valueOf(const QByteArray &line)
{
    QByteArray value = line.sliced(line.indexOf('=') + 1).trimmed();
    if (isQuoted(value))
        value = value.sliced(1, value.size() - 2);
    return SettingsText::decode(line, SettingsText::leadingBytes(line, value, maxValueBytes));
}

// A value the reader would change, having blanks around it or enclosing quotes of its own, is
// written in double quotes, which the reader takes off again.
QString storedValue(const QString &value)
{
    const QByteArray ascii = value.toLatin1(); // the blanks and quotes looked at are ASCII
    return ascii.trimmed() != ascii || isQuoted(ascii) ? u'"' + value + u'"' : value;
}

// The bytes of a whole line in the encoding chosen for it, so that the reader takes it in that
// encoding again: GBK bytes that happen to be valid UTF-8 would be read as UTF-8, so such a line
// is written in UTF-8, which the reader then takes for what it is. None when the text has no
// form in the chosen encoding.
std::optional<QByteArray> lineBytes(bool utf8, const QString &line)
{
    std::optional<QByteArray> bytes = encoded(utf8, line);
    if (bytes && !utf8 && isUtf8BeyondAscii(*bytes))
        return encoded(true, line);
    return bytes;
}

// The line break the file already uses; a file without one gets the Windows line break.
QByteArray lineBreakOf(const QByteArray &content)
{
    const qsizetype lineFeed = content.indexOf('\n');
    if (lineFeed < 0)
        return "\r\n"_ba;
    return lineFeed > 0 && content[lineFeed - 1] == '\r' ? "\r\n"_ba : "\n"_ba;
}

// Where a key line's value starts: after "=" and the blanks that follow it.
qsizetype valueStartOf(const QByteArray &line)
{
    qsizetype valueStart = line.indexOf('=') + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
        ++valueStart;
    return valueStart;
}

// The key line with another value in the line's encoding; the key keeps its spelling and the
// blanks around "=", unless the line as a whole must change to UTF-8 to read back (lineBytes).
std::optional<QByteArray> withValueReplaced(const SettingsText &text, const QByteArray &line,
                                            const QString &value)
{
    const qsizetype valueStart = valueStartOf(line);
    const bool utf8 = text.isUtf8For(line);
    const std::optional<QByteArray> bytes = encoded(utf8, storedValue(value));
    if (!bytes)
        return std::nullopt;
    const QByteArray replaced = line.left(valueStart) + *bytes;
    if (utf8 || !isUtf8BeyondAscii(replaced))
        return replaced;
    return lineBytes(true, SettingsText::decode(line, line.left(valueStart)) + storedValue(value));
}

// The file with the key set to the value; none when a name or the value has no form in the
// encoding its line would be written in.
std::optional<QByteArray> withValue(const SettingsText &text, const QString &section,
                                    const QString &key, const QString &value)
{
    QByteArray content = text.body();
    const QByteArray lineBreak = lineBreakOf(content);
    const QList<Line> lines = splitLines(content);
    const Location found = locate(lines, section, key);
    if (found.key >= 0) {
        const Line &line = lines[found.key];
        const std::optional<QByteArray> replaced = withValueReplaced(text, line.text, value);
        if (!replaced)
            return std::nullopt;
        content.replace(line.start, line.text.size(), *replaced);
        return text.withBody(content);
    }
    const std::optional<QByteArray> keyLine =
        lineBytes(text.newLinesUtf8(), key + u'=' + storedValue(value));
    if (!keyLine)
        return std::nullopt;
    if (found.section >= 0) {
        const Line &line = lines[found.insertAfter];
        content.insert(line.next,
                       line.hasLineBreak() ? *keyLine + lineBreak : lineBreak + *keyLine);
    } else {
        const std::optional<QByteArray> header =
            lineBytes(text.newLinesUtf8(), u'[' + section + u']');
        if (!header)
            return std::nullopt;
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += lineBreak;
        content += *header + lineBreak + *keyLine + lineBreak;
    }
    return text.withBody(content);
}

bool containsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Whether the entry has the form of one the file can hold: names that are not empty, no line
// breaks, no key that reads as something else. Whether its characters fit the encoding it would
// be written in is told by withValue. The names are trimmed.
bool isWellFormed(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    if (containsLineBreak(section) || containsLineBreak(key) || containsLineBreak(value))
        return false;
    return !key.contains(u'=') && !key.startsWith(u';') && !key.startsWith(u'[');
}

// A file the program creates is readable and writable by everybody the umask lets, like any
// file the user saves: the other workstations' users share it.
constexpr mode_t newFileMode = 0666;

} // namespace

SettingsFile::SettingsFile(const QString &path) : m_path(path) {}

SettingsFile SettingsFile::inRunDirectory(const QString &runDirectory)
{
    return SettingsFile(runDirectory + u"/sjkrd/kz.ini"_s);
}

QString SettingsFile::read(const QString &section, const QString &key,
                           const QString &defaultValue) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const SettingsText text(file.readAll());
    const QList<Line> lines = splitLines(text.body());
    const Location found = locate(lines, asciiTrimmed(section), asciiTrimmed(key));
    return found.key >= 0 ? valueOf(lines[found.key].text) : defaultValue;
}

QString SettingsFile::readProblem() const
{
    if (!QFile::exists(m_path))
        return {};
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        return {};
    return u"无法读取设置文件 %1：%2"_s.arg(m_path, file.errorString());
}

bool SettingsFile::write(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = asciiTrimmed(section);
    const QString keyName = asciiTrimmed(key);
    const auto refuse = [&] {
        m_lastError = u"设置项“%1/%2”的值无法写入设置文件"_s.arg(sectionName, keyName);
        return false;
    };
    if (!isWellFormed(sectionName, keyName, value))
        return refuse();
    // What the file cannot hold is refused before the lock, which would create the file.
    QFile current(m_path);
    if (!withValue(
            SettingsText(current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray()),
            sectionName, keyName, value)) {
        return refuse();
    }
    FileChangeLock lock;
    if (!lock.acquire(m_path, newFileMode)) {
        m_lastError = lock.error();
        return false;
    }
    const SettingsText text(lock.content());
    if (const QString reason = text.unwritableReason(); !reason.isEmpty()) {
        m_lastError = reason;
        return false;
    }
    const std::optional<QByteArray> updated = withValue(text, sectionName, keyName, value);
    if (!updated)
        return refuse();
    if (*updated == lock.content() || lock.replaceContent(*updated))
        return true;
    m_lastError = lock.error();
    return false;
}

bool SettingsFile::remove(const QString &section, const QString &key)
{
    if (!QFile::exists(m_path))
        return true;
    FileChangeLock lock;
    if (!lock.acquire(m_path, newFileMode)) {
        m_lastError = lock.error();
        return false;
    }
    const SettingsText text(lock.content());
    const QList<Line> lines = splitLines(text.body());
    const Location found = locate(lines, asciiTrimmed(section), asciiTrimmed(key));
    if (found.key < 0)
        return true;
    if (const QString reason = text.unwritableReason(); !reason.isEmpty()) {
        m_lastError = reason;
        return false;
    }
    const Line &line = lines[found.key];
    QByteArray body = text.body();
    if (lock.replaceContent(text.withBody(body.remove(line.start, line.next - line.start))))
        return true;
    m_lastError = lock.error();
    return false;
}

} // namespace cxycg

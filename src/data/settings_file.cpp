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

// The file is GBK, as the program writes it. A file someone saved from an editor in UTF-8 is
// read and changed in UTF-8, so its Chinese section names (the database's among them) still
// match: such a file starts with a byte-order mark, or is valid UTF-8 with characters beyond
// ASCII. GBK Chinese text is practically never valid UTF-8: the program's own section names
// hold "：", whose GBK bytes cannot start a UTF-8 sequence.
class SettingsText {
public:
    explicit SettingsText(const QByteArray &content)
    {
        if (content.startsWith(utf8ByteOrderMark)) {
            m_utf8 = true;
            m_prefix = utf8ByteOrderMark;
        } else {
            m_utf8 = isUtf8BeyondAscii(content);
        }
        m_body = content.sliced(m_prefix.size());
    }

    // The file's content after a byte-order mark, which the lines never see.
    const QByteArray &body() const { return m_body; }
    QByteArray withBody(const QByteArray &body) const { return m_prefix + body; }

    QString decode(const QByteArray &bytes) const
    {
        if (!m_utf8)
            return fromGbk(bytes);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        return decoder(bytes);
    }

    QByteArray encode(const QString &text) const
    {
        if (!m_utf8)
            return toGbk(text);
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        return encoder(text);
    }

    bool canEncode(const QString &text) const { return decode(encode(text)) == text; }

    // At most maxBytes, never ending inside a character.
    QByteArray leadingBytes(const QByteArray &bytes, qsizetype maxBytes) const;

private:
    static bool isUtf8BeyondAscii(const QByteArray &bytes)
    {
        if (std::all_of(bytes.begin(), bytes.end(),
                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
            return false;
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder(bytes);
        return !decoder.hasError();
    }

    bool m_utf8 = false;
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
std::optional<QString> sectionNameOf(const SettingsText &text, const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const QString decoded = text.decode(trimmed);
    const qsizetype close = decoded.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return asciiTrimmed(QStringView(decoded).sliced(1, close - 1));
}

// The key of a "key=value" line; none for comments and lines without "=".
std::optional<QString> keyNameOf(const SettingsText &text, const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.trimmed().startsWith(';'))
        return std::nullopt;
    return asciiTrimmed(text.decode(line.left(equals)));
}

Location locate(const SettingsText &text, const QList<Line> &lines, QStringView section,
                QStringView key)
{
    Location found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionNameOf(text, lines[i].text)) {
            if (found.section >= 0)
                break; // only the first section of a name counts
            if (sameName(*name, section))
                found.section = found.insertAfter = i;
            continue;
        }
        if (found.section < 0)
            continue;
        const auto name = keyNameOf(text, lines[i].text);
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

QByteArray SettingsText::leadingBytes(const QByteArray &bytes, qsizetype maxBytes) const
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = 0;
    if (m_utf8) {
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

QString valueOf(const SettingsText &text, const QByteArray &line)
{
    QByteArray value = line.sliced(line.indexOf('=') + 1).trimmed();
    if (isQuoted(value))
        value = value.sliced(1, value.size() - 2);
    return text.decode(text.leadingBytes(value, maxValueBytes));
}

// A value the reader would change, having blanks around it or enclosing quotes of its own, is
// written in double quotes, which the reader takes off again.
QByteArray storedValue(const SettingsText &text, const QString &value)
{
    const QByteArray bytes = text.encode(value);
    return bytes.trimmed() != bytes || isQuoted(bytes) ? '"' + bytes + '"' : bytes;
}

// The line break the file already uses; a file without one gets the Windows line break.
QByteArray lineBreakOf(const QByteArray &content)
{
    const qsizetype lineFeed = content.indexOf('\n');
    if (lineFeed < 0)
        return "\r\n"_ba;
    return lineFeed > 0 && content[lineFeed - 1] == '\r' ? "\r\n"_ba : "\n"_ba;
}

// The key line with another value; the key keeps its spelling and the blanks around "=".
QByteArray withValueReplaced(const QByteArray &line, const QByteArray &value)
{
    qsizetype valueStart = line.indexOf('=') + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
        ++valueStart;
    return line.left(valueStart) + value;
}

QByteArray withValue(const SettingsText &text, const QString &section, const QString &key,
                     const QString &value)
{
    QByteArray content = text.body();
    const QByteArray lineBreak = lineBreakOf(content);
    const QByteArray stored = storedValue(text, value);
    const QByteArray keyLine = text.encode(key) + '=' + stored;
    const QList<Line> lines = splitLines(content);
    const Location found = locate(text, lines, section, key);
    if (found.key >= 0) {
        const Line &line = lines[found.key];
        content.replace(line.start, line.text.size(), withValueReplaced(line.text, stored));
    } else if (found.section >= 0) {
        const Line &line = lines[found.insertAfter];
        content.insert(line.next, line.hasLineBreak() ? keyLine + lineBreak : lineBreak + keyLine);
    } else {
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += lineBreak;
        content += '[' + text.encode(section) + ']' + lineBreak + keyLine + lineBreak;
    }
    return text.withBody(content);
}

bool containsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Whether the entry can be written so that reading it gives it back. The names are trimmed.
bool isWritable(const SettingsText &text, const QString &section, const QString &key,
                const QString &value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    if (containsLineBreak(section) || containsLineBreak(key) || containsLineBreak(value))
        return false;
    if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'['))
        return false;
    return text.canEncode(section) && text.canEncode(key) && text.canEncode(value);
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
    const Location found = locate(text, lines, asciiTrimmed(section), asciiTrimmed(key));
    return found.key >= 0 ? valueOf(text, lines[found.key].text) : defaultValue;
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
    const auto refused = [&](const SettingsText &text) {
        if (isWritable(text, sectionName, keyName, value))
            return false;
        m_lastError = u"设置项“%1/%2”的值无法写入设置文件"_s.arg(sectionName, keyName);
        return true;
    };
    // What the file cannot hold is refused before the lock, which would create the file.
    QFile current(m_path);
    if (refused(SettingsText(current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray())))
        return false;
    FileChangeLock lock;
    if (!lock.acquire(m_path, newFileMode)) {
        m_lastError = lock.error();
        return false;
    }
    const SettingsText text(lock.content());
    if (refused(text))
        return false;
    const QByteArray updated = withValue(text, sectionName, keyName, value);
    if (updated == lock.content() || lock.replaceContent(updated))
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
    const Location found = locate(text, lines, asciiTrimmed(section), asciiTrimmed(key));
    if (found.key < 0)
        return true;
    const Line &line = lines[found.key];
    QByteArray body = text.body();
    if (lock.replaceContent(text.withBody(body.remove(line.start, line.next - line.start))))
        return true;
    m_lastError = lock.error();
    return false;
}

} // namespace cxycg

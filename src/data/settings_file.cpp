#include "data/settings_file.h"

#include "data/gbk_codec.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <algorithm>
#include <optional>

// The file is parsed afresh for every read and write and changed by splicing bytes, so a write
// touches one line (or adds one or two) and leaves every other byte as the user or another
// program left it. ASCII whitespace, "=", ";", quotes and line breaks are never part of a
// two-byte GBK character, so the file's structure can be found in its bytes; "[" and "]" can be,
// so section headers are read from the decoded text.
namespace cxycg {

namespace {

using namespace Qt::StringLiterals;

// The Windows profile routines return at most this many bytes of a value.
constexpr qsizetype maxValueBytes = 10240;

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
    const QString text = fromGbk(trimmed);
    const qsizetype close = text.lastIndexOf(u']');
    if (close < 0)
        return std::nullopt;
    return asciiTrimmed(QStringView(text).sliced(1, close - 1));
}

// The key of a "key=value" line; none for comments and lines without "=".
std::optional<QString> keyNameOf(const QByteArray &line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || line.trimmed().startsWith(';'))
        return std::nullopt;
    return asciiTrimmed(fromGbk(line.left(equals)));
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

// At most maxBytes of GBK text, never ending inside a two-byte character.
QByteArray leadingGbkBytes(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = 0;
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
    return fromGbk(leadingGbkBytes(value, maxValueBytes));
}

// A value the reader would change, having blanks around it or enclosing quotes of its own, is
// written in double quotes, which the reader takes off again.
QByteArray storedValue(const QString &value)
{
    const QByteArray bytes = toGbk(value);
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

QByteArray withValue(QByteArray content, const QString &section, const QString &key,
                     const QString &value)
{
    const QByteArray lineBreak = lineBreakOf(content);
    const QByteArray stored = storedValue(value);
    const QByteArray keyLine = toGbk(key) + '=' + stored;
    const QList<Line> lines = splitLines(content);
    const Location found = locate(lines, section, key);
    if (found.key >= 0) {
        const Line &line = lines[found.key];
        return content.replace(line.start, line.text.size(), withValueReplaced(line.text, stored));
    }
    if (found.section >= 0) {
        const Line &line = lines[found.insertAfter];
        return content.insert(line.next,
                              line.hasLineBreak() ? keyLine + lineBreak : lineBreak + keyLine);
    }
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += lineBreak;
    return content + '[' + toGbk(section) + ']' + lineBreak + keyLine + lineBreak;
}

bool containsLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Whether the entry can be written so that reading it gives it back. The names are trimmed.
bool isWritable(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    if (containsLineBreak(section) || containsLineBreak(key) || containsLineBreak(value))
        return false;
    if (key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'['))
        return false;
    return hasGbkForm(section) && hasGbkForm(key) && hasGbkForm(value);
}

// The file's bytes; empty when there is no file, none when it cannot be read.
std::optional<QByteArray> currentContent(const QString &path)
{
    if (!QFile::exists(path))
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Writes a temporary file beside the old one and renames it over it, so that a crash leaves
// the old file or the new one, and another workstation never reads half a file.
bool replaceFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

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
    const QList<Line> lines = splitLines(file.readAll());
    const Location found = locate(lines, asciiTrimmed(section), asciiTrimmed(key));
    return found.key >= 0 ? valueOf(lines[found.key].text) : defaultValue;
}

bool SettingsFile::write(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = asciiTrimmed(section);
    const QString keyName = asciiTrimmed(key);
    if (!isWritable(sectionName, keyName, value))
        return false;
    const std::optional<QByteArray> content = currentContent(m_path);
    if (!content)
        return false;
    const QByteArray updated = withValue(*content, sectionName, keyName, value);
    return updated == *content || replaceFile(m_path, updated);
}

bool SettingsFile::remove(const QString &section, const QString &key)
{
    if (!QFile::exists(m_path))
        return true;
    const std::optional<QByteArray> content = currentContent(m_path);
    if (!content)
        return false;
    const QList<Line> lines = splitLines(*content);
    const Location found = locate(lines, asciiTrimmed(section), asciiTrimmed(key));
    if (found.key < 0)
        return true;
    const Line &line = lines[found.key];
    QByteArray updated = *content;
    return replaceFile(m_path, updated.remove(line.start, line.next - line.start));
}

} // namespace cxycg

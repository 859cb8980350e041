/*
 * Turns a stream of UTF-8 XML bytes, pulled through the ReadMore callback, into one token at a
 * time: a start or end element, text, the end of the document, or Invalid. next() looks at the
 * byte at m_position and hands off to scanMarkup or scanText; when either returns NeedMore, fill()
 * drops the bytes already consumed, reads another chunk, and the same token is scanned again from
 * its start. The open elements are kept as offsets into m_openNames, one string of their qualified
 * names end to end, so each end tag is matched against the innermost one. Names, attribute values
 * and plain text are views into m_buffer, which fill() shifts, so they hold only until the next
 * token is read. The first problem is kept, and every later call to next() returns Invalid.
 */
#include "exchange/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// The least that fill() asks the callback for in one read.
constexpr qint64 chunkSize = 256 * 1024;

// What the scanner asks of a byte, looked up rather than compared: it asks it of nearly every
// byte of a sheet.
enum ByteTrait : unsigned char {
    SpaceTrait = 1,     // white space
    NameEndTrait = 2,   // ends a name: white space, the end of a tag, "=", a quote
    NameStartTrait = 4, // may start a name
    TextTrait = 8,      // taken as it stands in any decoded text: printable ASCII but "&"
};

// Built at compile time from the four rules below; a byte may carry several traits, so white space
// is both a space and the end of a name.
constexpr std::array<unsigned char, 256> byteTraits = [] {
    std::array<unsigned char, 256> traits{};
    for (int c = 0; c < 256; ++c) {
        unsigned char trait = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            trait |= SpaceTrait | NameEndTrait;
        if (c == '>' || c == '/' || c == '=' || c == '"' || c == '\'' || c == '<')
            trait |= NameEndTrait;
        // Every byte from 0x80 may start a name, so a name in any script passes without its UTF-8
        // being decoded; digits, "-" and "." carry neither this trait nor NameEndTrait, so they
        // may follow a name's first byte but not lead it.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80)
            trait |= NameStartTrait;
        // Control bytes, "&" and every byte from 0x80 lack this trait and send decode() to its
        // slower checks.
        if (c >= 0x20 && c < 0x80 && c != '&')
            trait |= TextTrait;
        traits[static_cast<std::size_t>(c)] = trait;
    }
    return traits;
}();

bool hasTrait(char c, ByteTrait trait)
{
    // The cast makes bytes from 0x80 index entries 128 to 255 rather than a negative position.
    return (byteTraits[static_cast<unsigned char>(c)] & trait) != 0;
}

bool isSpace(char c)
{
    return hasTrait(c, SpaceTrait);
}

// Where a name ends: at white space, the end of a tag, "=" or a quote.
bool endsName(char c)
{
    return hasTrait(c, NameEndTrait);
}

bool startsName(char c)
{
    return hasTrait(c, NameStartTrait);
}

// How many line ends the bytes hold; a sheet has few, so they are sought rather than counted
// byte by byte.
int lineEndsIn(const char *begin, const char *end)
{
    int count = 0;
    while (begin < end) {
        // Only LF is counted, so a lone CR does not advance the line numbers in messages.
        const void *found = std::memchr(begin, '\n', static_cast<size_t>(end - begin));
        if (!found)
            break;
        ++count;
        begin = static_cast<const char *>(found) + 1;
    }
    return count;
}

QByteArrayView localPart(QByteArrayView name)
{
    // Everything after the last ":", so "x:row" gives "row"; a name without a prefix is returned
    // whole.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == ':')
            return name.sliced(i + 1);
    }
    return name;
}

// A character an XML document may hold.
bool isXmlCharacter(char32_t c)
{
    // Leaves out the surrogates D800 to DFFF, FFFE and FFFF, and the control characters below 0x20
    // except tab, LF and CR.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(char32_t c, std::string *out)
{
    // Expects c at most 0x10FFFF, as decode checks before calling; U+00E9, for one, becomes 0xC3
    // 0xA9, that is 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The length of the UTF-8 sequence at the start of the bytes, or 0 when it is not a valid one
// (cut short, overlong, a surrogate, past U+10FFFF or a character XML does not allow).
int utf8SequenceLength(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    int length = 0;
    char32_t c = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms and leads from 0xF5 would pass
    // U+10FFFF, so they are refused along with continuation bytes and other bytes below 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // Text handed to decode always runs to a "<", a quote or the document's end, so a sequence cut
    // short here is cut short in the document itself.
    if (end - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (at[i] & 0x3F);
    }
    // The least code point each length may carry: E0 80 80 spells 0 in three bytes and is refused
    // as overlong; surrogates and F4 90 and above are refused by isXmlCharacter.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return c >= least && isXmlCharacter(c) ? length : 0;
}

} // namespace

XmlScanner::XmlScanner(ReadMore readMore) : m_readMore(std::move(readMore)) {}

XmlScanner::Token XmlScanner::fail(Problem problem, const QString &what)
{
    // Only the first problem and its text are kept; every call still sets the token to Invalid, so
    // next() can report the stored problem again.
    if (m_problem == Problem::None) {
        m_problem = problem;
        m_problemText = what;
    }
    m_token = Token::Invalid;
    return m_token;
}

int XmlScanner::lineAt(qsizetype position) const
{
    // The position is one in the current buffer; m_linesBefore holds the line ends of the bytes
    // fill() has already dropped.
    const char *begin = m_buffer.constData();
    return m_linesBefore + lineEndsIn(begin, begin + std::min(position, m_buffer.size()));
}

// Keeps the unread bytes and reads the next chunk after them; false at the end of the document
// or when reading failed.
bool XmlScanner::fill()
{
    if (m_atEnd)
        return false;
    const char *begin = m_buffer.constData();
    // The consumed bytes' line ends must be counted before they are removed, or lineAt would lose
    // them.
    m_linesBefore += lineEndsIn(begin, begin + m_position);
    m_buffer.remove(0, m_position);
    m_position = 0;
    // A token longer than a chunk is scanned again from its start each time more comes: reading
    // as much again as is kept makes that linear, however long the token.
    const qsizetype kept = m_buffer.size();
    // With 1 MB kept for an unfinished token, 1 MB more is asked for, so the buffer doubles and
    // the bytes rescanned add up to about twice the token's length.
    const qint64 capacity = std::max<qint64>(chunkSize, kept);
    m_buffer.resize(kept + capacity);
    const qint64 read = m_readMore(m_buffer.data() + kept, capacity);
    // Shrinks the buffer to what actually came, so none of the unused capacity is taken as data,
    // even when the read failed.
    m_buffer.resize(kept + std::max<qint64>(read, 0));
    if (read < 0) {
        // The text is left empty: the owner of the callback knows why its read failed.
        fail(Problem::ReadFailed, QString());
        return false;
    }
    if (read == 0) {
        m_atEnd = true;
        return false;
    }
    if (!m_started) {
        // Up to three bytes are gathered before the byte order mark is looked at, so a mark split
        // across reads is still seen.
        if (m_buffer.size() < 3 && !m_atEnd)
            return fill();
        m_started = true;
        // A byte order mark: UTF-8's is passed over, UTF-16's refused.
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_position = 3;
        else if (m_buffer.startsWith("\xFE\xFF") || m_buffer.startsWith("\xFF\xFE"))
            fail(Problem::Unsupported, u"文档为UTF-16编码，只能读取UTF-8编码"_s);
    }
    // True also after a UTF-8 mark is passed over; false when UTF-16 was just refused.
    return m_problem == Problem::None;
}

XmlScanner::Token XmlScanner::next()
{
    // A stored failure is reported again on every call, so a caller that goes on reading never
    // sees tokens past it.
    if (m_problem != Problem::None)
        return fail(m_problem, m_problemText);
    if (m_token == Token::EndDocument)
        return m_token;
    // An empty element "<x/>" gave its StartElement on the last call; its EndElement comes now,
    // without reading, and pops it from the open stack.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_openNames.resize(m_open.back());
        m_open.pop_back();
        m_token = Token::EndElement;
        return m_token;
    }
    for (;;) {
        Step step = Step::NeedMore;
        if (m_position < m_buffer.size())
            step = m_buffer.at(m_position) == '<' ? scanMarkup() : scanText();
        if (step == Step::Failed)
            return Token::Invalid;
        if (step == Step::Done)
            return m_token;
        if (step == Step::Skipped)
            continue;
        // Only NeedMore reaches here, whether a scan asked for more or the buffer was used up.
        const bool more = fill();
        if (m_problem != Problem::None)
            return Token::Invalid;
        if (more)
            continue;
        // The end of the document.
        if (m_position < m_buffer.size()) {
            // Only text can run to the end; scanText takes it now that nothing follows.
            if (m_buffer.at(m_position) != '<') {
                // With m_atEnd now set, scanText takes the text up to the document's end rather
                // than waiting for a "<"; outside the root it is skipped and the loop comes round
                // to the checks below.
                const Step text = scanText();
                if (text == Step::Failed)
                    return Token::Invalid;
                if (text == Step::Done)
                    return m_token;
                continue;
            }
            // A "<" left at the end is markup whose close never came, "<row r=" for one.
            return fail(Problem::Malformed,
                        u"第 %1 行：文档在标记中间中断"_s.arg(lineAt(m_position)));
        }
        if (!m_open.empty())
            return fail(Problem::Malformed, u"文档在元素结束之前中断"_s);
        if (!m_rootSeen)
            return fail(Problem::Malformed, u"文档中没有元素"_s);
        m_token = Token::EndDocument;
        return m_token;
    }
}

// Text up to the next "<", or to the end of the document once it has come. Outside the root
// element only white space may stand, and it is no token.
XmlScanner::Step XmlScanner::scanText()
{
    const char *begin = m_buffer.constData() + m_position;
    const qsizetype available = m_buffer.size() - m_position;
    // The whole run of text up to the next "<" is one token, so until that "<" arrives the text
    // waits in the buffer and is never split across chunks.
    const void *found = std::memchr(begin, '<', static_cast<size_t>(available));
    if (!found && !m_atEnd)
        return Step::NeedMore;
    const qsizetype length = found ? static_cast<const char *>(found) - begin : available;
    const QByteArrayView raw(begin, length);
    // Before the root and after it closes the open stack is empty; white space there is passed
    // over, anything else fails.
    if (m_open.empty()) {
        if (!std::all_of(raw.begin(), raw.end(), isSpace)) {
            fail(Problem::Malformed, u"第 %1 行：元素之外有文字"_s.arg(lineAt(m_position)));
            return Step::Failed;
        }
        m_position += length;
        return Step::Skipped;
    }
    // decode sets m_text, to a view of the buffer or of m_decoded.
    if (!decode(raw, Decoding::Text, &m_decoded))
        return Step::Failed;
    m_position += length;
    m_token = Token::Text;
    return Step::Done;
}

// Whatever starts with "<" at the position.
XmlScanner::Step XmlScanner::scanMarkup()
{
    const qsizetype from = m_position;
    const QByteArrayView rest(m_buffer.constData() + from, m_buffer.size() - from);
    // Two bytes tell which kind of markup this is.
    if (rest.size() < 2)
        return Step::NeedMore;
    const char second = rest.at(1);
    if (second == '/')
        return scanEndTag(from);
    if (second == '?') {
        const Step step = skipPast(from, "?>");
        if (step != Step::Done)
            return step;
        // Only markup that comes first in the document can be the XML declaration, so only then is
        // its encoding checked; later processing instructions are skipped unread.
        if (!m_seenMarkup &&
            !checkDeclaration(QByteArrayView(m_buffer.constData() + from, m_position - from)))
            return Step::Failed;
        m_seenMarkup = true;
        return Step::Skipped;
    }
    if (second == '!') {
        static constexpr QByteArrayView comment("<!--");
        static constexpr QByteArrayView cdata("<![CDATA[");
        static constexpr QByteArrayView doctype("<!DOCTYPE");
        // Nine bytes, the length of "<![CDATA[", let each of the three prefixes be compared at
        // once; at the document's end fewer will do, and a mismatch is malformed.
        if (rest.size() < cdata.size() && !m_atEnd)
            return Step::NeedMore;
        m_seenMarkup = true;
        if (rest.startsWith(comment)) {
            const Step step = skipPast(from, "-->");
            return step == Step::Done ? Step::Skipped : step;
        }
        if (rest.startsWith(doctype)) {
            // Refused outright, before anything inside the declaration is read.
            fail(Problem::DocumentType, QString());
            return Step::Failed;
        }
        // A CDATA section is text and allowed only inside an element; outside one it falls through
        // to the unrecognised-markup failure.
        if (rest.startsWith(cdata) && !m_open.empty()) {
            const qsizetype end = rest.indexOf(QByteArrayView("]]>"), cdata.size());
            if (end < 0)
                return Step::NeedMore;
            // Decoded as a Section: "&" stays as it stands and only line ends are changed.
            if (!decode(rest.sliced(cdata.size(), end - cdata.size()), Decoding::Section,
                        &m_decoded))
                return Step::Failed;
            // end is an offset into rest, which starts at from; 3 is the length of "]]>".
            m_position = from + end + 3;
            m_token = Token::Text;
            return Step::Done;
        }
        fail(Problem::Malformed, u"第 %1 行：无法识别的标记"_s.arg(lineAt(from)));
        return Step::Failed;
    }
    return scanStartTag(from);
}

XmlScanner::Step XmlScanner::skipPast(qsizetype from, QByteArrayView terminator)
{
    // Searches the buffer from two bytes past the opening; on NeedMore the caller rescans from the
    // token's start after fill().
    const qsizetype end = QByteArrayView(m_buffer).indexOf(terminator, from + 2);
    if (end < 0)
        return Step::NeedMore;
    m_position = end + terminator.size();
    return Step::Done;
}

XmlScanner::Step XmlScanner::scanStartTag(qsizetype from)
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    const auto malformed = [&](const QString &what) {
        fail(Problem::Malformed, u"第 %1 行：%2"_s.arg(lineAt(from)).arg(what));
        return Step::Failed;
    };
    qsizetype i = from + 1;
    // from + 1 is always in the buffer, since scanMarkup saw two bytes.
    if (!startsName(data[i]))
        return malformed(u"元素名称无效"_s);
    while (i < size && !endsName(data[i]))
        ++i;
    // The byte that ends the name must be present too, or a name cut by the chunk's end would be
    // taken short.
    if (i >= size)
        return Step::NeedMore;
    const QByteArrayView qualifiedName(data + from + 1, i - from - 1);
    m_attributes.clear();
    bool empty = false;
    for (;;) {
        const qsizetype beforeSpace = i;
        while (i < size && isSpace(data[i]))
            ++i;
        if (i >= size)
            return Step::NeedMore;
        if (data[i] == '>') {
            ++i;
            break;
        }
        if (data[i] == '/') {
            if (i + 1 >= size)
                return Step::NeedMore;
            if (data[i + 1] != '>')
                return malformed(u"标记“/”之后应为“>”"_s);
            empty = true;
            i += 2;
            break;
        }
        // Each attribute must follow white space: in <c r="A1"s="2"> the "s" comes straight after
        // the quote and is refused.
        if (i == beforeSpace || !startsName(data[i]))
            return malformed(u"元素“%1”的属性无效"_s.arg(QString::fromUtf8(qualifiedName)));
        const qsizetype nameStart = i;
        while (i < size && !endsName(data[i]))
            ++i;
        const QByteArrayView attributeName(data + nameStart, i - nameStart);
        while (i < size && isSpace(data[i]))
            ++i;
        if (i >= size)
            return Step::NeedMore;
        if (data[i] != '=')
            return malformed(u"属性“%1”没有值"_s.arg(QString::fromUtf8(attributeName)));
        ++i;
        while (i < size && isSpace(data[i]))
            ++i;
        if (i >= size)
            return Step::NeedMore;
        const char quote = data[i];
        if (quote != '"' && quote != '\'')
            return malformed(u"属性“%1”的值没有引号"_s.arg(QString::fromUtf8(attributeName)));
        // The value runs to the next matching quote, so a value may hold the other kind, as in
        // title="it's".
        const void *close = std::memchr(data + i + 1, quote, static_cast<size_t>(size - i - 1));
        if (!close)
            return Step::NeedMore;
        const QByteArrayView value(data + i + 1, static_cast<const char *>(close) - (data + i + 1));
        if (value.contains('<'))
            return malformed(u"属性“%1”的值含有“<”"_s.arg(QString::fromUtf8(attributeName)));
        // Duplicates are compared by qualified name, so "a:id" and "b:id" are both kept, and
        // attribute() returns the first by local name.
        for (const Attribute &earlier : m_attributes) {
            if (sameBytes(earlier.qualifiedName, attributeName))
                return malformed(u"属性“%1”出现了两次"_s.arg(QString::fromUtf8(attributeName)));
        }
        // The attribute keeps views into the buffer; its value is decoded only when attribute()
        // asks for it.
        m_attributes.push_back({attributeName, localPart(attributeName), value});
        i = static_cast<const char *>(close) - data + 1;
    }
    // With the root seen and closed, a second top-level element is refused.
    if (m_rootSeen && m_open.empty())
        return malformed(u"根元素之后又有元素"_s);
    m_seenMarkup = true;
    m_rootSeen = true;
    // m_open holds where this element's name begins in m_openNames; opening "worksheet" and then
    // "sheetData" gives offsets 0 and 9 in "worksheetsheetData", and each end tag cuts the string
    // back to its offset.
    m_open.push_back(m_openNames.size());
    m_openNames.append(qualifiedName.data(), static_cast<size_t>(qualifiedName.size()));
    m_name = localPart(qualifiedName);
    // For "<x/>" next() gives the EndElement at its next call.
    m_pendingEnd = empty;
    m_position = i;
    m_token = Token::StartElement;
    return Step::Done;
}

XmlScanner::Step XmlScanner::scanEndTag(qsizetype from)
{
    const char *data = m_buffer.constData();
    // The end tag runs to the first ">", its name to the first byte that ends a name, and after
    // the name only white space may stand.
    const void *close = std::memchr(data + from, '>', static_cast<size_t>(m_buffer.size() - from));
    if (!close)
        return Step::NeedMore;
    const qsizetype end = static_cast<const char *>(close) - data;
    qsizetype nameEnd = from + 2;
    while (nameEnd < end && !endsName(data[nameEnd]))
        ++nameEnd;
    const QByteArrayView qualifiedName(data + from + 2, nameEnd - from - 2);
    for (qsizetype i = nameEnd; i < end; ++i) {
        if (!isSpace(data[i])) {
            fail(Problem::Malformed, u"第 %1 行：结束标记无效"_s.arg(lineAt(from)));
            return Step::Failed;
        }
    }
    // The innermost open name is the tail of m_openNames from the last offset.
    const QByteArrayView open =
        m_open.empty() ? QByteArrayView()
                       : QByteArrayView(m_openNames).sliced(static_cast<qsizetype>(m_open.back()));
    // Compared byte for byte, prefixes included: "</x:row>" does not close "<row>".
    if (m_open.empty() || !sameBytes(open, qualifiedName)) {
        fail(Problem::Malformed,
             u"第 %1 行：结束标记“%2”与开始标记“%3”不符"_s.arg(lineAt(from))
                 .arg(QString::fromUtf8(qualifiedName), QString::fromUtf8(open)));
        return Step::Failed;
    }
    m_openNames.resize(m_open.back());
    m_open.pop_back();
    m_name = localPart(qualifiedName);
    m_position = end + 1;
    m_token = Token::EndElement;
    return Step::Done;
}

// The text as the document means it: entities and character references replaced, a line end
// (CR LF or a lone CR) one LF, and in an attribute's value every white space character a space;
// in a CDATA section only the line ends.
// Into m_text, which points into the buffer itself when nothing needs replacing.
bool XmlScanner::decode(QByteArrayView raw, Decoding decoding, std::string *out)
{
    const bool attributeValue = decoding == Decoding::AttributeValue;
    const bool entities = decoding != Decoding::Section;
    const auto *begin = reinterpret_cast<const unsigned char *>(raw.data());
    const auto *end = begin + raw.size();
    const auto malformed = [&](const QString &what) {
        fail(Problem::Malformed, u"第 %1 行：%2"_s.arg(lineAt(m_position)).arg(what));
        return false;
    };
    // Whether the text is to be taken as it stands.
    bool plain = true;
    // A first pass checks every byte and only notes whether anything must be replaced, so text
    // with nothing to replace is never copied.
    for (const unsigned char *at = begin; at < end;) {
        const unsigned char c = *at;
        if (byteTraits[c] & TextTrait) {
            ++at;
            continue;
        }
        // A byte from 0x80 must begin a whole, valid UTF-8 sequence of an allowed character; the
        // second pass copies it byte by byte unchanged.
        if (c >= 0x80) {
            const int length = utf8SequenceLength(at, end);
            if (length == 0)
                return malformed(u"含有无效的UTF-8字符"_s);
            at += length;
            continue;
        }
        // In a section "&" is kept as it stands; outside attribute values tab and LF are taken as
        // they stand.
        if ((c == '&' && entities) || c == '\r' || (attributeValue && (c == '\t' || c == '\n'))) {
            plain = false;
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return malformed(u"含有XML不允许的控制字符"_s);
        }
        ++at;
    }
    if (plain) {
        m_text = raw;
        return true;
    }
    out->clear();
    for (const unsigned char *at = begin; at < end; ++at) {
        const char c = static_cast<char>(*at);
        // "a\r\nb" gives "a\nb" in text and "a b" in an attribute's value; a lone CR is treated
        // the same way.
        if (c == '\r') {
            out->push_back(attributeValue ? ' ' : '\n');
            if (at + 1 < end && at[1] == '\n')
                ++at;
        } else if (attributeValue && (c == '\t' || c == '\n')) {
            out->push_back(' ');
        } else if (c != '&' || !entities) {
            out->push_back(c);
        } else {
            // The reference ends at the first ";" after the "&"; its name is what lies between
            // them.
            const auto *semicolon = static_cast<const unsigned char *>(
                std::memchr(at, ';', static_cast<size_t>(end - at)));
            if (!semicolon)
                return malformed(u"实体引用没有以“;”结束"_s);
            const QByteArrayView entity(reinterpret_cast<const char *>(at + 1), semicolon - at - 1);
            if (entity == "amp") {
                out->push_back('&');
            } else if (entity == "lt") {
                out->push_back('<');
            } else if (entity == "gt") {
                out->push_back('>');
            } else if (entity == "quot") {
                out->push_back('"');
            } else if (entity == "apos") {
                out->push_back('\'');
            } else if (entity.startsWith('#')) {
                // Only a lower-case "x" makes a reference hexadecimal: "&#x41;" is "A", while
                // "&#X41;" is refused, as "X" is no decimal digit.
                const bool hex = entity.size() > 1 && entity.at(1) == 'x';
                const QByteArrayView digits = entity.sliced(hex ? 2 : 1);
                // At most eight digits keep the parse well inside qulonglong; the range check
                // below then refuses anything past U+10FFFF. "&#65;" gives 65, "A".
                bool ok = !digits.isEmpty() && digits.size() <= 8 &&
                          std::all_of(digits.begin(), digits.end(), [hex](char d) {
                              return (d >= '0' && d <= '9') ||
                                     (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F')));
                          });
                const qulonglong code = ok ? digits.toULongLong(&ok, hex ? 16 : 10) : 0;
                if (!ok || !isXmlCharacter(static_cast<char32_t>(code)) || code > 0x10FFFF)
                    return malformed(u"字符引用“&%1;”无效"_s.arg(QString::fromLatin1(entity)));
                appendUtf8(static_cast<char32_t>(code), out);
            } else {
                return malformed(u"未定义的实体“&%1;”"_s.arg(QString::fromUtf8(entity)));
            }
            // at moves to the ";" and the loop's ++at steps past it.
            at = semicolon;
        }
    }
    // m_text now points into out, which holds until out is decoded into again.
    m_text = QByteArrayView(out->data(), static_cast<qsizetype>(out->size()));
    return true;
}

// The XML declaration: an encoding other than UTF-8 is refused rather than misread.
bool XmlScanner::checkDeclaration(QByteArrayView declaration)
{
    // Only "<?xml" followed by white space is the declaration; "<?xml-stylesheet" and other
    // instructions pass untouched.
    if (!declaration.startsWith("<?xml") || declaration.size() < 6 || !isSpace(declaration.at(5)))
        return true;
    // A declaration without an encoding is taken as UTF-8.
    const qsizetype at = declaration.indexOf(QByteArrayView("encoding"));
    if (at < 0)
        return true;
    qsizetype i = at + 8;
    while (i < declaration.size() && (isSpace(declaration.at(i)) || declaration.at(i) == '='))
        ++i;
    if (i >= declaration.size())
        return true;
    const char quote = declaration.at(i);
    const qsizetype close = declaration.indexOf(quote, i + 1);
    // A declaration whose encoding has no value or no closing quote is let through unchecked.
    if (close < 0)
        return true;
    const QByteArrayView encoding = declaration.sliced(i + 1, close - i - 1);
    // Compared without regard to case, so "utf-8" is accepted as well.
    if (encoding.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        encoding.compare("UTF8", Qt::CaseInsensitive) == 0)
        return true;
    fail(Problem::Unsupported,
         u"文档为%1编码，只能读取UTF-8编码"_s.arg(QString::fromLatin1(encoding)));
    return false;
}

QByteArrayView XmlScanner::attribute(QByteArrayView localName)
{
    // Looked up by local name, the first match winning; a missing attribute and an empty value
    // both give an empty view.
    for (const Attribute &attribute : m_attributes) {
        if (!sameBytes(attribute.localName, localName))
            continue;
        // m_text is saved and restored so that reading an attribute leaves the current Text token
        // as it was; the value goes into m_attributeValue, so m_decoded is not overwritten.
        const QByteArrayView saved = m_text;
        if (!decode(attribute.rawValue, Decoding::AttributeValue, &m_attributeValue)) {
            m_text = saved;
            // On a decoding failure the scanner has failed: the token is Invalid, and next()
            // reports the problem.
            return {};
        }
        const QByteArrayView value = m_text;
        m_text = saved;
        // The view holds until the next attribute() call that needs decoding, or until the buffer
        // moves.
        return value;
    }
    return {};
}

} // namespace cxycg

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// A pull reader for the plain XML that spreadsheet programs write a worksheet or a string table
// in, several times faster than a general XML reader because it does only what such a part
// needs: elements, attributes, text, the five predefined entities and character references,
// comments, processing instructions and CDATA sections, in UTF-8. It checks that the document is
// well formed (one root element, every element closed by its own name, no attribute twice, no
// undefined entity, valid UTF-8 and XML characters); whatever else it meets it refuses in words
// rather than read it some other way: a document type declaration (through which a few bytes can
// expand into gigabytes), or an encoding other than UTF-8. Names are told without their
// namespace prefix, as "row" for <x:row>.
namespace cxycg {

// Whether two byte strings are the same, answered inline: the readers compare a short name or
// value at nearly every element, where a call per comparison costs more than comparing.
inline bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

class XmlScanner {
public:
    // Fills the buffer with the next bytes of the document: how many, 0 at its end, or -1 when
    // reading failed (the caller knows why).
    using ReadMore = std::function<qint64(char *buffer, qint64 capacity)>;

    enum class Token { StartElement, EndElement, Text, EndDocument, Invalid };
    enum class Problem { None, Malformed, DocumentType, Unsupported, ReadFailed };

    explicit XmlScanner(ReadMore readMore);

    // The next start or end of an element, or text, whose name, attributes and text stay valid
    // until the next call. An empty element (<c/>) comes as its start and its end. Text comes
    // decoded, possibly in several pieces (a comment or CDATA section splits it). After
    // EndDocument or Invalid it stays there.
    Token next();

    Token token() const { return m_token; }
    // The element's local name, for a start or an end.
    QByteArrayView name() const { return m_name; }
    bool nameIs(QByteArrayView localName) const { return sameBytes(m_name, localName); }
    // The text, as UTF-8.
    QByteArrayView text() const { return m_text; }
    // The value of the current start element's attribute of that local name, decoded; empty when
    // it has none. Valid until the next call of either.
    QByteArrayView attribute(QByteArrayView localName);
    // How deep the current element lies: 1 for the root's start and end.
    int depth() const { return static_cast<int>(m_open.size()) + (m_token == Token::EndElement); }

    Problem problem() const { return m_problem; }
    // What is wrong, when it is Malformed or Unsupported: "第 N 行：…".
    QString problemText() const { return m_problemText; }

private:
    struct Attribute {
        QByteArrayView qualifiedName;
        QByteArrayView localName;
        QByteArrayView rawValue;
    };
    enum class Step { Done, Skipped, NeedMore, Failed }; // Skipped: nothing to tell
    enum class Decoding { Text, AttributeValue, Section };

    bool fill();
    Step scanMarkup();
    Step scanStartTag(qsizetype from);
    Step scanEndTag(qsizetype from);
    Step skipPast(qsizetype from, QByteArrayView terminator);
    Step scanText();
    bool decode(QByteArrayView raw, Decoding decoding, std::string *out);
    bool checkDeclaration(QByteArrayView declaration);
    Token fail(Problem problem, const QString &what);
    int lineAt(qsizetype position) const;

    ReadMore m_readMore;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_atEnd = false;
    bool m_started = false;
    bool m_rootSeen = false;
    bool m_seenMarkup = false; // an XML declaration may come only first
    bool m_pendingEnd = false;
    int m_linesBefore = 1; // the line the buffer starts on
    Token m_token = Token::StartElement;
    QByteArrayView m_name;
    QByteArrayView m_text;
    std::string m_decoded;
    std::string m_attributeValue;
    std::vector<Attribute> m_attributes;
    // The qualified names of the open elements, one after the other, and where each starts.
    std::string m_openNames;
    std::vector<std::size_t> m_open;
    std::string m_endedName;
    Problem m_problem = Problem::None;
    QString m_problemText;
};

} // namespace cxycg

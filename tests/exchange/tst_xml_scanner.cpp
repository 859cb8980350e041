/*
 * Tests XmlScanner, a pull reader fed through a ReadMore callback. inPieces hands it a document a
 * few bytes at a time. tokens drains it into readable strings: start tags with depth and chosen
 * attributes, end tags, joined text and, when reading stops on a problem, the problem text. One
 * table lists documents that spreadsheet programs write and the tokens expected from each, checked
 * whole and in small pieces so every token is cut across reads. The other table lists documents
 * the scanner must refuse, with the problem kind and a part of the message.
 */
#include "exchange/xml_scanner.h"

#include <QTest>

// Registered so Problem can be a QTest data column.
Q_DECLARE_METATYPE(cxycg::XmlScanner::Problem)

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A document handed over so many bytes at a time (0: all at once), as a zip entry comes.
XmlScanner::ReadMore inPieces(const QByteArray &document, qint64 piece)
{
    // The position sits behind a shared pointer so the by-value lambda, whose call operator is
    // const, can still advance it, and every copy of the callback shares one position.
    auto at = std::make_shared<qint64>(0);
    return [document, piece, at](char *buffer, qint64 capacity) {
        // Each read gives the least of the buffer's capacity, the bytes left and the piece size
        // (capacity when piece is 0); a 10-byte document in pieces of 7 comes as 7, then 3, then 0
        // at the end.
        const qint64 size =
            std::min({capacity, document.size() - *at, piece > 0 ? piece : capacity});
        std::memcpy(buffer, document.constData() + *at, static_cast<size_t>(size));
        *at += size;
        return size;
    };
}

// The tokens as "<name r=…>", "</name>" and "text" (pieces of text joined), asking each start
// for the attributes named, and the problem when there is one.
QStringList tokens(const QByteArray &document, qint64 piece, XmlScanner::Problem *problem)
{
    XmlScanner scanner(inPieces(document, piece));
    QStringList shown;
    QString text;
    // Text may arrive as several Text tokens when a piece ends inside it, so the pieces are
    // gathered and shown as one string at the next other token.
    const auto endText = [&] {
        if (!text.isEmpty())
            shown << text;
        text.clear();
    };
    for (;;) {
        const XmlScanner::Token token = scanner.next();
        if (token == XmlScanner::Token::Text) {
            text += QString::fromUtf8(scanner.text());
            continue;
        }
        endText();
        if (token == XmlScanner::Token::StartElement) {
            QString start = u"<"_s + QString::fromUtf8(scanner.name());
            // Only r, t and space are asked for; an attribute with an empty value is left out of
            // the shown tag.
            for (const char *name : {"r", "t", "space"}) {
                const QByteArrayView value = scanner.attribute(name);
                if (!value.isEmpty())
                    start += u" %1=%2"_s.arg(QLatin1String(name), QString::fromUtf8(value));
            }
            // Depth counts from 1 at the root element.
            shown << start + u"@"_s + QString::number(scanner.depth()) + u">"_s;
        } else if (token == XmlScanner::Token::EndElement) {
            shown << u"</"_s + QString::fromUtf8(scanner.name()) + u">"_s;
        } else {
            // Any other token ends the loop: the end of the document or a problem.
            break;
        }
    }
    *problem = scanner.problem();
    // A problem shows as the last entry, prefixed with !, which the refusal test searches.
    if (*problem != XmlScanner::Problem::None)
        shown << u"!"_s + scanner.problemText();
    return shown;
}

} // namespace

class XmlScannerTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatSpreadsheetProgramsWrite_data();
    void readsWhatSpreadsheetProgramsWrite();
    void refusesWhatItCannotReadRightly_data();
    void refusesWhatItCannotReadRightly();
};

void XmlScannerTest::readsWhatSpreadsheetProgramsWrite_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("expected");
    // Element names lose their prefix, and an empty element gives both a start and an end token.
    QTest::newRow("declaration, prefixes, empty elements")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<x:worksheet xmlns:x=\"urn:main\"><x:sheetData><x:row r=\"1\"/>"
                      "<x:row r=\"2\"><x:c r=\"A2\" t=\"b\"><x:v>1</x:v></x:c></x:row>"
                      "</x:sheetData></x:worksheet>\n")
        << QStringList{u"<worksheet@1>"_s, u"<sheetData@2>"_s,  u"<row r=1@3>"_s, u"</row>"_s,
                       u"<row r=2@3>"_s,   u"<c r=A2 t=b@4>"_s, u"<v@5>"_s,       u"1"_s,
                       u"</v>"_s,          u"</c>"_s,           u"</row>"_s,      u"</sheetData>"_s,
                       u"</worksheet>"_s};
    // Predefined entities and decimal and hex references decode only once: &amp;amp; gives &amp;,
    // not &.
    QTest::newRow("entities and character references")
        << QByteArray("<t>&amp;&lt;&gt;&quot;&apos; &#x4E00;&#20108;&#x1F600;&amp;amp;</t>")
        << QStringList{u"<t@1>"_s, u"&<>\"' 一二😀&amp;"_s, u"</t>"_s};
    // CRLF and a lone CR become LF in text; xml:space loses its prefix, so it is asked for as
    // space.
    QTest::newRow("line ends and white space kept as text")
        << QByteArray("<t xml:space=\"preserve\">  a\r\nb\rc\n\td  </t>")
        << QStringList{u"<t space=preserve@1>"_s, u"  a\nb\nc\n\td  "_s, u"</t>"_s};
    QTest::newRow("attributes: single quotes, spaces round =, > and entities in values")
        << QByteArray("<c  r = 'B&#51;'\tt=\"a>b&amp;c\"\n/>")
        << QStringList{u"<c r=B3 t=a>b&c@1>"_s, u"</c>"_s};
    // CR, LF and tab inside an attribute value each become one space.
    QTest::newRow("white space in an attribute's value is a space")
        << QByteArray("<c t=\"a\r\nb\tc\"/>") << QStringList{u"<c t=a b c@1>"_s, u"</c>"_s};
    // Comments and processing instructions vanish, even inside text, while CDATA keeps its content
    // literally, entity text included.
    QTest::newRow("comments, processing instructions and CDATA")
        << QByteArray("<!-- a <row> in a comment --><t>a<!-- x -->b<?pi <c>?>"
                      "<![CDATA[<c>&amp;]]></t><?after?><!-- after -->")
        << QStringList{u"<t@1>"_s, u"ab<c>&amp;"_s, u"</t>"_s};
    // The byte order mark is skipped before the first tag.
    QTest::newRow("a UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF<t>甲</t>") << QStringList{u"<t@1>"_s, u"甲"_s, u"</t>"_s};
    // 300000 bytes of text in one element, so the text spans many reads.
    QTest::newRow("a long text") << QByteArray("<t>" + QByteArray(300000, 'x') + "</t>")
                                 << QStringList{u"<t@1>"_s, QString(300000, u'x'), u"</t>"_s};
}

void XmlScannerTest::readsWhatSpreadsheetProgramsWrite()
{
    // Whole and in pieces as small as a byte, so every token is cut somewhere (a long document
    // in pieces of a page: a byte at a time would take as many rescans as it has bytes).
    QFETCH(QByteArray, document);
    QFETCH(QStringList, expected);
    // Documents over 65536 bytes are read whole and in 4096-byte pieces; others are read whole and
    // in pieces of 1, 2 and 7 bytes.
    const QList<qint64> pieces =
        document.size() > 65536 ? QList<qint64>{0, 4096} : QList<qint64>{0, 1, 2, 7};
    for (const qint64 piece : pieces) {
        XmlScanner::Problem problem = XmlScanner::Problem::None;
        QCOMPARE(tokens(document, piece, &problem), expected);
        QCOMPARE(problem, XmlScanner::Problem::None);
    }
}

void XmlScannerTest::refusesWhatItCannotReadRightly_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<XmlScanner::Problem>("problem");
    QTest::addColumn<QString>("said");
    const auto malformed = XmlScanner::Problem::Malformed;
    QTest::newRow("an end that is not the start's")
        << QByteArray("<row><c>\n<v>1</v></row></c>") << malformed
        << u"第 2 行：结束标记“row”与开始标记“c”不符"_s;
    QTest::newRow("a prefix that is not the start's")
        << QByteArray("<x:row></y:row>") << malformed << u"结束标记“y:row”"_s;
    QTest::newRow("an element left open")
        << QByteArray("<row><c>1</c>") << malformed << u"文档在元素结束之前中断"_s;
    QTest::newRow("cut inside a tag")
        << QByteArray("<row><c r=\"A1") << malformed << u"文档在标记中间中断"_s;
    QTest::newRow("no element") << QByteArray("  \n") << malformed << u"文档中没有元素"_s;
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << malformed << u"根元素之后又有元素"_s;
    QTest::newRow("text after the root") << QByteArray("<a/>x") << malformed << u"元素之外有文字"_s;
    QTest::newRow("an undefined entity")
        << QByteArray("<t>&nbsp;</t>") << malformed << u"未定义的实体“&nbsp;”"_s;
    QTest::newRow("an entity without its ;")
        << QByteArray("<t>a & b</t>") << malformed << u"实体引用没有以“;”结束"_s;
    // A reference must name a character XML allows and use a lowercase x: &#0;, a surrogate and
    // &#X41; are all refused.
    QTest::newRow("a reference to no character")
        << QByteArray("<t>&#0;</t>") << malformed << u"字符引用“&#0;”无效"_s;
    QTest::newRow("a reference to a surrogate")
        << QByteArray("<t>&#xD800;</t>") << malformed << u"字符引用“&#xD800;”无效"_s;
    QTest::newRow("a reference in capital X")
        << QByteArray("<t>&#X41;</t>") << malformed << u"字符引用“&#X41;”无效"_s;
    QTest::newRow("a control character")
        << QByteArray("<t>a\x01</t>") << malformed << u"控制字符"_s;
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("<t>\xD6\xD0\xCE\xC4</t>") << malformed << u"无效的UTF-8字符"_s;
    QTest::newRow("an attribute twice")
        << QByteArray("<c r=\"A1\" r=\"B1\"/>") << malformed << u"属性“r”出现了两次"_s;
    QTest::newRow("an attribute without quotes")
        << QByteArray("<c r=A1/>") << malformed << u"属性“r”的值没有引号"_s;
    QTest::newRow("attributes run together")
        << QByteArray("<c r=\"A1\"t=\"s\"/>") << malformed << u"元素“c”的属性无效"_s;
    QTest::newRow("< in an attribute")
        << QByteArray("<c r=\"<\"/>") << malformed << u"属性“r”的值含有“<”"_s;
    // A document type declaration has a problem kind of its own.
    QTest::newRow("a document type") << QByteArray("<!DOCTYPE t [<!ENTITY a \"b\">]><t>&a;</t>")
                                     << XmlScanner::Problem::DocumentType << QString();
    QTest::newRow("another encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><t>\xD6\xD0</t>")
        << XmlScanner::Problem::Unsupported << u"文档为GBK编码，只能读取UTF-8编码"_s;
    // The length is given because the bytes hold NULs, where a plain C string would end.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0t\0/\0>\0", 10)
                            << XmlScanner::Problem::Unsupported << u"UTF-16"_s;
}

void XmlScannerTest::refusesWhatItCannotReadRightly()
{
    QFETCH(QByteArray, document);
    QFETCH(XmlScanner::Problem, problem);
    QFETCH(QString, said);
    // Whole and one byte at a time, so the problem must be found the same wherever the cuts fall.
    for (const qint64 piece : {0, 1}) {
        XmlScanner::Problem found = XmlScanner::Problem::None;
        const QStringList shown = tokens(document, piece, &found);
        QCOMPARE(found, problem);
        // The last entry is the problem text; in the document type case said is empty, and every
        // string contains it, so only the kind is checked there.
        QVERIFY2(shown.constLast().contains(said), qPrintable(shown.join(u' ')));
    }
}

QTEST_GUILESS_MAIN(XmlScannerTest)
#include "tst_xml_scanner.moc"

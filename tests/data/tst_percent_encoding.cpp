/*
 * Tests the GBK and UTF-8 percent encoders and the GBK decoder. Each row of the first table is
 * encoded both ways and its GBK form decoded back, so every row is also a round trip. The
 * expectations show that every byte is escaped, letters, digits and punctuation included, as two
 * upper-case hex digits. The second table feeds the decoder alone: lower-case escapes and escapes
 * mixed with plain text are read, while a percent sign not followed by two hex digits is kept as
 * it stands.
 */
#include "data/percent_encoding.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

class TestPercentEncoding : public QObject {
    Q_OBJECT

private slots:
    void encodesEveryByte_data();
    void encodesEveryByte();
    void decodesGbkEscapes_data();
    void decodesGbkEscapes();
};

void TestPercentEncoding::encodesEveryByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gbk");
    QTest::addColumn<QString>("utf8");

    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("settings key") << u"启动位置"_s << u"%C6%F4%B6%AF%CE%BB%D6%C3"_s
                                  << u"%E5%90%AF%E5%8A%A8%E4%BD%8D%E7%BD%AE"_s;
    QTest::newRow("letters and digits too")
        << u"aZ1.:"_s << u"%61%5A%31%2E%3A"_s << u"%61%5A%31%2E%3A"_s;
    // A byte below 0x10 keeps its leading zero, so each escape is always two digits.
    QTest::newRow("byte below 0x10") << u"\t"_s << u"%09"_s << u"%09"_s;
    QTest::newRow("percent sign") << u"%"_s << u"%25"_s << u"%25"_s;
    QTest::newRow("full-width signs") << u"￥："_s << u"%A3%A4%A3%BA"_s << u"%EF%BF%A5%EF%BC%9A"_s;
}

void TestPercentEncoding::encodesEveryByte()
{
    QFETCH(QString, text);
    QFETCH(QString, gbk);
    QFETCH(QString, utf8);

    QCOMPARE(percentEncodeGbk(text), gbk);
    QCOMPARE(percentEncodeUtf8(text), utf8);
    // Decoding the GBK form must give back the original text, the empty row included.
    QCOMPARE(percentDecodeGbk(gbk), text);
}

void TestPercentEncoding::decodesGbkEscapes_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("lower-case digits") << u"%c6%f4%b6%af"_s << u"启动"_s;
    QTest::newRow("mixed with plain text") << u"ab%43d启%B6%AF"_s << u"abCd启动"_s;
    QTest::newRow("not hexadecimal") << u"%G1%4x"_s << u"%G1%4x"_s;
    QTest::newRow("cut short at the end") << u"50%"_s << u"50%"_s;
    QTest::newRow("one digit at the end") << u"%4"_s << u"%4"_s;
    // Decoding is one pass: %25 becomes a percent sign and the 41 after it is not read again as an
    // escape.
    QTest::newRow("escaped percent sign") << u"%2541"_s << u"%41"_s;
}

void TestPercentEncoding::decodesGbkEscapes()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);

    QCOMPARE(percentDecodeGbk(encoded), decoded);
}

QTEST_GUILESS_MAIN(TestPercentEncoding)
#include "tst_percent_encoding.moc"

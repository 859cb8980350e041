#include "data/percent_encoding.h"

#include "data/gbk_codec.h"

namespace cxycg {

namespace {

QString percentEncoded(const QByteArray &bytes)
{
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        encoded += u'%';
        encoded += QChar(hexDigits[value >> 4]);
        encoded += QChar(hexDigits[value & 0x0F]);
    }
    return encoded;
}

// The value of a hexadecimal digit of either case, or -1.
int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

} // namespace

QString percentEncodeGbk(const QString &text)
{
    return percentEncoded(toGbk(text));
}

QString percentEncodeUtf8(const QString &text)
{
    return percentEncoded(text.toUtf8());
}

QString percentDecodeGbk(const QString &text)
{
    // Working on the GBK bytes is safe: "%" is never part of a two-byte GBK character, so the
    // bytes after it start characters, and a lead byte is never a hexadecimal digit.
    const QByteArray bytes = toGbk(text);
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            const int high = hexDigitValue(bytes[i + 1]);
            const int low = hexDigitValue(bytes[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += bytes[i];
    }
    return fromGbk(decoded);
}

} // namespace cxycg

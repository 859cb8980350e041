#pragma once

#include <QString>

// Percent-encoding of texts used as settings keys and in the speech service's requests: every
// byte of the text becomes "%" and two upper-case hexadecimal digits.
namespace cxycg {

QString percentEncodeGbk(const QString &text);
QString percentEncodeUtf8(const QString &text);

// Reads "%" followed by two hexadecimal digits (either case) as one GBK byte and copies every
// other character as it is.
QString percentDecodeGbk(const QString &text);

} // namespace cxycg

#include "data/gbk_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cxycg {

namespace {

// A converter keeps state between calls, so each conversion gets its own; Stateless ends the
// conversion with its input instead of holding a truncated character back for a next call.
constexpr auto codecName = "GBK";
constexpr auto codecFlags = QStringConverter::Flag::Stateless;

} // namespace

QByteArray toGbk(const QString &text)
{
    QStringEncoder encoder(codecName, codecFlags);
    return encoder(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder(codecName, codecFlags);
    return decoder(bytes);
}

bool hasGbkForm(const QString &text)
{
    return fromGbk(toGbk(text)) == text;
}

} // namespace cxycg

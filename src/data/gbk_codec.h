#pragma once

#include <QByteArray>
#include <QString>

// The GBK code page: the byte form of the settings file and of the percent-encoded keys that
// older versions of the program wrote.
namespace cxycg {

// Characters without a GBK form become "?", as the Windows conversion writes them.
QByteArray toGbk(const QString &text);

// Bytes that are not valid GBK become replacement characters.
QString fromGbk(const QByteArray &bytes);

// Whether the text survives the trip to GBK and back unchanged.
bool hasGbkForm(const QString &text);

} // namespace cxycg

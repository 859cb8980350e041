/*
 * Points TZ at the system zone file and calls tzset() so the C library loads that zone once.
 */
#include "data/local_time_zone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

namespace cxycg {

void settleLocalTimeZone()
{
    const char *zoneFile = "/etc/localtime";
    if (!qEnvironmentVariableIsEmpty("TZ") || !QFileInfo::exists(QString::fromLatin1(zoneFile)))
        return;
    qputenv("TZ", QByteArray(":") + zoneFile);
    tzset();
}

} // namespace cxycg

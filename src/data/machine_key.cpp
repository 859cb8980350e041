#include "data/machine_key.h"

#include "data/percent_encoding.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace cxycg {

namespace {

using namespace Qt::StringLiterals;

bool isConnectedPhysicalAdapter(const NetworkAdapter &adapter)
{
    return adapter.up && adapter.running && !adapter.loopback && adapter.physical;
}

// Six upper-case two-digit hexadecimal bytes joined by colons: the form the settings file's
// per-workstation sections have always been keyed by.
bool isSixByteAddress(const QString &address)
{
    static const QRegularExpression form(u"^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"_s);
    return form.match(address).hasMatch();
}

// Linux lists a device link only for adapters backed by hardware; bridges, veth pairs, tunnels
// and container networks have none.
bool isPhysicalDevice(const QString &interfaceName)
{
    return QFileInfo::exists(u"/sys/class/net/"_s + interfaceName + u"/device"_s);
}

NetworkAdapter adapterOf(const QNetworkInterface &networkInterface)
{
    const QNetworkInterface::InterfaceFlags flags = networkInterface.flags();
    NetworkAdapter adapter;
    adapter.hardwareAddress = networkInterface.hardwareAddress();
    adapter.up = flags.testFlag(QNetworkInterface::IsUp);
    adapter.running = flags.testFlag(QNetworkInterface::IsRunning);
    adapter.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
    adapter.physical = isPhysicalDevice(networkInterface.name());
    return adapter;
}

} // namespace

QString chooseWorkstationMacAddress(const QList<NetworkAdapter> &adapters)
{
    for (auto adapter = adapters.crbegin(); adapter != adapters.crend(); ++adapter) {
        const QString address = adapter->hardwareAddress.toUpper();
        if (isConnectedPhysicalAdapter(*adapter) && isSixByteAddress(address))
            return address;
    }
    return {};
}

QString workstationMacAddress()
{
    QList<NetworkAdapter> adapters;
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces())
        adapters.append(adapterOf(networkInterface));
    return chooseWorkstationMacAddress(adapters);
}

QString machineKey()
{
    return percentEncodeGbk(workstationMacAddress());
}

} // namespace cxycg

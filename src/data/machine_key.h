#pragma once

#include <QList>
#include <QString>

namespace cxycg {

// The MAC address of the last connected physical network adapter, as six upper-case two-digit
// hexadecimal bytes joined by colons; empty when there is no such adapter.
QString workstationMacAddress();

// The workstation's machine key: its MAC address, percent-encoded. It prefixes the
// per-workstation sections of the settings file; empty when there is no adapter.
QString machineKey();

// What the choice of the workstation's adapter looks at in one network interface.
struct NetworkAdapter {
    QString hardwareAddress;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool physical = false; // backed by a device, unlike bridges, tunnels and container links
};

// The choice behind workstationMacAddress(), given the interfaces in the system's order: the
// last one that is up, running, physical and not loopback, with a six-byte hardware address.
QString chooseWorkstationMacAddress(const QList<NetworkAdapter> &adapters);

} // namespace cxycg

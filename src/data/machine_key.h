#pragma once

#include <QString>

namespace cxycg {

// The MAC address of the last connected physical network adapter, as six upper-case two-digit
// hexadecimal bytes joined by colons; empty when there is no such adapter.
QString workstationMacAddress();

// The workstation's machine key: its MAC address, percent-encoded. It prefixes the
// per-workstation sections of the settings file; empty when there is no adapter.
QString machineKey();

} // namespace cxycg

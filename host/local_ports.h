// The spooler's enumeration of every port it knows: the monitor's, then the local ones.
#pragma once

#include <string>
#include <vector>

#include "core/monitor.h"

struct LocalPort {
  std::u16string name;
};

// "FILE:" and the printer devices of this machine (/dev/usb/lp*, /dev/lp*).
std::vector<LocalPort> ListLocalPorts();

// The spooler's EnumPortsW at level 1 or 2: the ports of the monitor (in its list order),
// then the local ports, packed as the monitor packs its own.
BOOL EnumSpoolerPorts(const MONITOR* monitor, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                      DWORD* returned);

// Installs the host's spooler (store of printers and jobs, and the enumeration above).
void InstallHostSpooler(const MONITOR* monitor);

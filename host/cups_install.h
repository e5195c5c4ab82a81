// harbrane install-cups-backend: puts the backend into CUPS's backend folder.
#pragma once

#include "host/command_line.h"

// CUPS's backend folder on this platform.
inline constexpr char kCupsBackendFolder[] = "/usr/lib/cups/backend";

// harbrane install-cups-backend [--folder DIR]
// Copies this program to DIR/harbrane (owner root, mode 0700: CUPS runs such a backend as
// root, which LPR ports need for their source ports) and the monitor library beside it to
// DIR/libquorvale.so (mode 0600, so that CUPS never takes it for a backend). Each file is
// written under a temporary name and renamed into place, so a running backend keeps its file
// and a link in the way is replaced, never followed. Needs root.
int RunInstallCupsBackendCommand(const CommandLine& line);

// harbrane install-cups-backend: puts the backend into CUPS's backend folder.
#pragma once

#include "host/command_line.h"

// CUPS's backend folder on this platform.
inline constexpr char kCupsBackendFolder[] = "/usr/lib/cups/backend";
// The folder inside it that holds the backend's files; its leading dot keeps CUPS from taking
// it for a backend.
inline constexpr char kCupsBackendFiles[] = ".harbrane";

// harbrane install-cups-backend [--folder DIR]
// Copies this program (owner root, mode 0700: CUPS runs such a backend as root, which LPR
// ports need for their source ports), the monitor library with its texts (ZULMSG.INI,
// ZULDLG.INI) and the platform library into DIR/.harbrane, and makes DIR/harbrane a link to
// the program there. Each file is written under a temporary name and renamed into place, so
// that a running backend keeps its file and something in the way is replaced, never
// followed. Needs root.
int RunInstallCupsBackendCommand(const CommandLine& line);

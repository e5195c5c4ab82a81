// One print server found by the search, as the search list keeps it per row and hands the
// chosen one to the LPR and RAW wizard pages.
#pragma once

#include "platform/win_types.h"

// Reply kinds of a record.
constexpr DWORD kKnownFromStandard = 1;
constexpr DWORD kKnownFromExtended = 2;  // or from the discovery list library
// Name bases: the port is addressed and named by the IP address or by the second name.
constexpr DWORD kBasedOnAddress = 0;
constexpr DWORD kBasedOnSecondName = 1;

struct PrintServerInfo {
  BYTE mac[6];              // the key: two replies with the same MAC are one server
  WORD port;                // UDP source port of the reply, host byte order
  char16_t ip[16];          // "%d.%d.%d.%d"
  char16_t secondName[16];  // extended replies only
  char16_t serverName[16];
  DWORD kind;       // kKnownFromStandard or kKnownFromExtended
  DWORD nameBasis;  // set when the search dialog closes
};

// The library's string table.
#pragma once

#include <string>

#include "platform/win_types.h"

constexpr UINT IDS_CHECK_TCPIP = 405;
constexpr UINT IDS_WINSOCK_VERSION = 406;

// The string of an id, or an empty text for an id the table lacks.
std::u16string LoadResourceString(UINT id);

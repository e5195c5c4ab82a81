// The library's string table.
#include "resources/string_table.h"

namespace {
// Finds a text by walking a short constant table from the top, so the first entry with the id
// wins, and returns it as a new string.
struct StringResource {
  UINT id;
  const char16_t* text;
};

constexpr StringResource kStrings[] = {
    {IDS_CHECK_TCPIP, u"Check if TCP/IP is set correctly in the properties of the network."},
    {IDS_WINSOCK_VERSION, u"%s is not operated correctly by this WinSock version."},
};
}  // namespace

std::u16string LoadResourceString(UINT id) {
  for (const StringResource& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

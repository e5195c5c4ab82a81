// A text picture of a whole registry, for tests that check what changed.
#include "testing/registry_dump.h"

#include <vector>

#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Writes a registry tree depth first into one string: the key's path, then a line for each value,
// then its subkeys through recursion with the path extended by a backslash and the name. Both
// enumerations run by index until a call fails.
void DumpKey(HKEY key, const std::string& path, std::string* out) {
  *out += path + "\n";
  for (DWORD index = 0;; ++index) {
    char16_t name[kMaxRegKeyNameLength + 1];
    DWORD nameLength = DWORD(std::size(name));
    DWORD type = 0;
    DWORD size = 0;
    if (EnumRegValue(key, index, name, &nameLength, &type, nullptr, &size) != ERROR_SUCCESS) break;
    // The extra byte keeps data() non-null for an empty value.
    std::vector<BYTE> data(size + 1);
    // The sizing call replaced the buffer's capacity with the name's length, so the capacity is
    // set again before the second call.
    nameLength = DWORD(std::size(name));
    EnumRegValue(key, index, name, &nameLength, &type, data.data(), &size);
    *out +=
        "  " + Utf8FromWide(std::u16string(name, nameLength)) + " " + std::to_string(type) + " ";
    // A byte 0x3f is written as "3f": high four bits first.
    for (DWORD i = 0; i < size; ++i) {
      static const char kDigits[] = "0123456789abcdef";
      *out += kDigits[data[i] >> 4];
      *out += kDigits[data[i] & 15];
    }
    *out += "\n";
  }
  for (DWORD index = 0;; ++index) {
    char16_t name[kMaxRegKeyNameLength + 1];
    DWORD nameLength = DWORD(std::size(name));
    if (EnumRegKey(key, index, name, &nameLength) != ERROR_SUCCESS) break;
    RegKey child;
    // A subkey that cannot be opened leaves no line in the dump.
    if (OpenRegKey(key, name, KEY_READ, child.put()) != ERROR_SUCCESS) continue;
    DumpKey(child.get(), path + "\\" + Utf8FromWide(std::u16string(name, nameLength)), out);
  }
}

}  // namespace

std::string DumpRegistry() {
  std::string out;
  DumpKey(HKEY_LOCAL_MACHINE, "HKLM", &out);
  DumpKey(HKEY_CURRENT_USER, "HKCU", &out);
  return out;
}

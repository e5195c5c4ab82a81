// Packing of port records into the spooler's enumeration structures.
#include <cstring>

#include "core/port_list.h"
#include "platform/text.h"

// Measures a port record and packs it into a spooler structure, with the strings placed downwards
// from the end of the buffer. GetPortSize must count the same strings that CopyIniPortToPort
// packs, or a buffer of the computed size would not fit. The end returned for one port is the
// upper limit for the strings of the next.
const char16_t gszMonitorName[] = u"Harbrane Port";

namespace {
// Indexed by protocol, so the order must follow the kProtocol constants.
const char16_t* const kPortDescriptions[kProtocolCount] = {
    u"Harbrane LPR Port", u"Harbrane IPP Port", u"Harbrane Raw Port", u"Harbrane E-Mail Port"};
constexpr DWORD kEndOfOffsets = 0xFFFFFFFF;
}  // namespace

const char16_t* GetPortDescription(DWORD protocol) {
  return protocol < kProtocolCount ? kPortDescriptions[protocol] : u"";
}

// At level 2 the 3 stands for the terminators: an e-mail port named MAIL adds (4 + 13 + 20 + 3) *
// 2 = 80 bytes to the structure. Levels other than 1 and 2 give 0.
DWORD GetPortSize(const IniPort* port, DWORD level) {
  size_t name = WideLength(port->name);
  switch (level) {
    case 1:
      return DWORD(sizeof(PORT_INFO_1W) + (name + 1) * sizeof(char16_t));
    case 2:
      return DWORD(sizeof(PORT_INFO_2W) + (name + WideLength(gszMonitorName) +
                                           WideLength(GetPortDescription(port->protocol)) + 3) *
                                              sizeof(char16_t));
    default:
      return 0;
  }
}

// Needs one source per offset before the end mark, and enough room below end, which it does not
// check. A null source takes no bytes and yields a null field.
BYTE* PackStrings(const char16_t* const* sources, BYTE* structure, const DWORD* offsets,
                  BYTE* end) {
  for (size_t i = 0; offsets[i] != kEndOfOffsets; ++i) {
    char16_t* address = nullptr;
    if (const char16_t* source = sources[i]) {
      size_t bytes = (WideLength(source) + 1) * sizeof(char16_t);
      end -= bytes;
      std::memcpy(end, source, bytes);
      address = reinterpret_cast<char16_t*>(end);
    }
    // Copied as bytes because the field is reached through a byte offset, with no typed access to
    // the structure.
    std::memcpy(structure + offsets[i], &address, sizeof(address));
  }
  return end;
}

BYTE* CopyIniPortToPort(const IniPort* port, DWORD level, BYTE* structure, BYTE* end) {
  if (level == 1) {
    static const DWORD offsets[] = {offsetof(PORT_INFO_1W, pName), kEndOfOffsets};
    const char16_t* sources[] = {port->name};
    return PackStrings(sources, structure, offsets, end);
  }
  if (level == 2) {
    static const DWORD offsets[] = {offsetof(PORT_INFO_2W, pPortName),
                                    offsetof(PORT_INFO_2W, pMonitorName),
                                    offsetof(PORT_INFO_2W, pDescription), kEndOfOffsets};
    const char16_t* sources[] = {port->name, gszMonitorName, GetPortDescription(port->protocol)};
    end = PackStrings(sources, structure, offsets, end);
    auto* info = reinterpret_cast<PORT_INFO_2W*>(structure);
    info->fPortType = PORT_TYPE_WRITE;
    info->Reserved = 0;
    return end;
  }
  // Reached for the levels that GetPortSize sizes as 0; nothing has been written.
  return nullptr;
}

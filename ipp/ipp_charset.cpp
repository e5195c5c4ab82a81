// IPP charset names, and names and texts converted between the system code page and UTF-8.
#include <cstring>

#include "core/spl_mem.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/codepage.h"

// Maps charset names to numeric codes and converts text between the system code page and the form
// it has in an IPP value. Several names share one code, and the row with the null name ends the
// table, so it must stay last. CnvSjStrToValue turns system text into value bytes and
// CnvValueToSjStr turns them back. Both handle only the ASCII, Shift_JIS and UTF-8 codes, although
// the table names more. UTF-8 goes through a temporary UTF-16 buffer in either direction, which is
// freed before returning.
const IppCharset gCharsetTable[] = {
    {"us-ascii", kIppCharsetAscii},  {"us", kIppCharsetAscii},
    {"ascii", kIppCharsetAscii},     {"utf-8", kIppCharsetUtf8},
    {"iso-2022-jp", kIppCharsetJis}, {"x-jis", kIppCharsetJis},
    {"shift_jis", kIppCharsetSjis},  {"x-sjis", kIppCharsetSjis},
    {"ms_kanji", kIppCharsetSjis},   {"euc-jp", kIppCharsetEuc},
    {"x-euc", kIppCharsetEuc},       {"iso-10646-ucs-2", kIppCharsetUcs2},
    {"csUnicode", kIppCharsetUcs2},  {nullptr, 0},
};

// The caller owns the result and releases it with FreeSplMem. Null means that the conversion or an
// allocation failed.
char* IppNarrowText(const char16_t* text) {
  if (!text || !*text) return static_cast<char*>(AllocSplMem(1));
  // The length -1 makes the count include the terminator, so "AB" gives 3.
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  auto* narrow = static_cast<char*>(AllocSplMem(size_t(size)));
  if (!narrow) return nullptr;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, size, nullptr, nullptr) != size) {
    FreeSplMem(narrow);
    return nullptr;
  }
  narrow[size - 1] = '\0';
  return narrow;
}

namespace {

// Code 5: the UTF-16 units of the text, each written as UTF-8 on its own.
DWORD Utf8FromSystemText(BYTE* destination, DWORD* capacity, const char* source) {
  // The count includes the terminator. That is why the loops below stop at i + 1 < units: the
  // terminator is neither measured nor written.
  int units = MultiByteToWideChar(CP_OEMCP, 0, source, -1, nullptr, 0);
  if (units <= 0) return 0;
  auto* wide = static_cast<char16_t*>(AllocSplMem(size_t(units) * sizeof(char16_t)));
  if (!wide) return 0;
  DWORD needed = 0;
  if (MultiByteToWideChar(CP_OEMCP, 0, source, -1, wide, units) == units) {
    for (int i = 0; i + 1 < units; ++i) needed += wide[i] < 0x80 ? 1 : wide[i] < 0x800 ? 2 : 3;
  }
  // Also serves as the size query: with no destination or too little room, *capacity receives the
  // bytes needed and the result is 0. A failed conversion leaves *capacity alone.
  if (needed == 0 || !destination || *capacity < needed) {
    FreeSplMem(wide);
    if (needed) *capacity = needed;
    return 0;
  }
  // Clears the whole buffer, so bytes after the text are zero. The needed size has no room for a
  // terminator: a buffer of exactly that size is filled completely.
  std::memset(destination, 0, *capacity);
  BYTE* out = destination;
  for (int i = 0; i + 1 < units; ++i) {
    // U+3042 takes the last branch and becomes E3 81 82: the top 4 bits, then two groups of 6.
    char16_t c = wide[i];
    if (c < 0x80) {
      *out++ = BYTE(c);
    } else if (c < 0x800) {
      *out++ = BYTE(0xC0 | (c >> 6));
      *out++ = BYTE(0x80 | (c & 0x3F));
    } else {
      *out++ = BYTE(0xE0 | (c >> 12));
      *out++ = BYTE(0x80 | ((c >> 6) & 0x3F));
      *out++ = BYTE(0x80 | (c & 0x3F));
    }
  }
  FreeSplMem(wide);
  return needed;
}

}  // namespace

// Returns the bytes written without the terminator, and 0 for empty text, an unhandled code or too
// small a buffer.
DWORD CnvSjStrToValue(BYTE* destination, DWORD* capacity, const char* source, DWORD code) {
  if (!source || !*source) return 0;
  if (code == kIppCharsetUtf8) return Utf8FromSystemText(destination, capacity, source);
  if (code != kIppCharsetAscii && code != kIppCharsetSjis) return 0;
  DWORD length = DWORD(std::strlen(source));
  // Unlike the UTF-8 case, room for the terminator is required: "abc" needs a capacity of 4 and
  // returns 3.
  if (!destination || *capacity < length + 1) {
    *capacity = length + 1;
    return 0;
  }
  std::memcpy(destination, source, length + 1);
  return length;
}

void CnvValueToSjStr(char* destination, DWORD capacity, const BYTE* value, DWORD length,
                     DWORD charset) {
  // Without this check, capacity - 1 below would wrap around to a huge unsigned number.
  if (capacity == 0) return;
  if (charset == kIppCharsetAscii || charset == kIppCharsetSjis) {
    // Longer values are cut: 10 bytes into a capacity of 4 copy 3 and leave one for the
    // terminator.
    DWORD copied = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(destination, value, copied);
    destination[copied] = '\0';
    return;
  }
  if (charset != kIppCharsetUtf8) return;
  // Every later exit relies on this: a failed allocation or a value without a complete character
  // leaves an empty string. It also terminates the converted text, whose length is passed without
  // a terminator.
  std::memset(destination, 0, capacity);
  if (length == 0) return;

  // UTF-8 by its lead byte: below 0x80 one byte, up to 0xDF two, above three. A sequence cut
  // off by the end of the value ends the text.
  auto* wide = static_cast<char16_t*>(AllocSplMem((size_t(length) + 1) * sizeof(char16_t)));
  if (!wide) return;
  DWORD units = 0;
  for (DWORD i = 0; i < length;) {
    BYTE lead = value[i];
    if (lead < 0x80) {
      wide[units++] = lead;
      i += 1;
    } else if (lead <= 0xDF) {
      if (length - i < 2) break;
      // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      wide[units++] = char16_t(((lead & 0x1F) << 6) | (value[i + 1] & 0x3F));
      i += 2;
    } else {
      if (length - i < 3) break;
      wide[units++] =
          char16_t(((lead & 0x0F) << 12) | ((value[i + 1] & 0x3F) << 6) | (value[i + 2] & 0x3F));
      i += 3;
    }
  }
  // The last byte is kept back for the terminator. Text that doesn't fit makes the conversion fail
  // and leaves an empty string, not a shortened one.
  if (units > 0 && WideCharToMultiByte(CP_OEMCP, 0, wide, int(units), destination,
                                       int(capacity - 1), nullptr, nullptr) <= 0) {
    destination[0] = '\0';
  }
  destination[capacity - 1] = '\0';
  FreeSplMem(wide);
}

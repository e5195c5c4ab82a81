// Wide (UTF-16) text helpers: lengths, copies, case-insensitive comparison, control characters,
// UTF-8 conversion.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

// Number of UTF-16 units before the terminating null; a null text has length 0.
size_t WideLength(const char16_t* text);

// Copies at most capacity - 1 units and always terminates (capacity > 0).
void CopyWide(char16_t* dest, size_t capacity, std::u16string_view source);

// Copies a fixed field into one of the same size, reading the source no further than its
// size, so that a source that fills its field without a terminator is still cut safely.
template <size_t N>
void CopyWideField(char16_t (&dest)[N], const char16_t (&source)[N]) {
  size_t length = 0;
  while (length < N && source[length]) ++length;
  CopyWide(dest, N, std::u16string_view(source, length));
}

// Folds one UTF-16 unit to lower case the way names are compared: ASCII, Latin-1,
// Latin Extended-A pairs, Greek and Cyrillic capitals, and the full-width Latin letters.
char16_t FoldWideChar(char16_t c);

// Case-insensitive comparison with the folding above; <0, 0 or >0 like lstrcmpiW.
int CompareWideNoCase(std::u16string_view a, std::u16string_view b);
inline bool EqualsWideNoCase(std::u16string_view a, std::u16string_view b) {
  return CompareWideNoCase(a, b) == 0;
}

// The folded form of a whole text, used as the key of case-insensitive indexes.
std::u16string FoldWide(std::u16string_view text);

// No character below U+0020, nor U+007F: nothing that could end a protocol line or a mail
// header early.
bool HasNoControlCharacter(std::u16string_view text);

// UTF-8 <-> UTF-16. Invalid input is replaced by U+FFFD; never fails.
std::u16string WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::u16string_view text);

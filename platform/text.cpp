// Wide (UTF-16) text helpers: lengths, copies, case-insensitive comparison, control characters,
// UTF-8 conversion.
#include "platform/text.h"

#include <algorithm>

size_t WideLength(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

void CopyWide(char16_t* dest, size_t capacity, std::u16string_view source) {
  // Without this return, capacity - 1 would wrap to the largest size_t and the copy would run past
  // dest. With capacity 4 and a source of 10 units, n is 3 and dest[3] takes the null.
  if (capacity == 0) return;
  size_t n = std::min(capacity - 1, source.size());
  std::copy_n(source.data(), n, dest);
  dest[n] = 0;
}

// Maps one unit to one unit, so folding never changes a text's length. Surrogates match no range
// and come back unchanged.
char16_t FoldWideChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // Latin-1 capitals, except the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  // Latin Extended-A: capitals at even code points, small letters at the following odd ones.
  if (c >= 0x100 && c <= 0x137 && (c % 2) == 0) return char16_t(c + 1);
  // The parity turns round here: U+0139 becomes U+013A. U+0138 and U+0149 lie between the ranges
  // and stay as they are.
  if (c >= 0x139 && c <= 0x148 && (c % 2) == 1) return char16_t(c + 1);
  if (c >= 0x14A && c <= 0x177 && (c % 2) == 0) return char16_t(c + 1);
  // Greek capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 32);
  // Cyrillic capitals.
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  // These capitals stand 80 before their small letters, not 32: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  // Full-width Latin capitals.
  if (c >= 0xFF21 && c <= 0xFF3A) return char16_t(c + 32);
  return c;
}

// Orders by folded unit value, not by a language's alphabet. If one text begins with the other,
// the shorter comes first: "ab" against "ABC" gives -1.
int CompareWideNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldWideChar(a[i]);
    char16_t y = FoldWideChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::u16string FoldWide(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = FoldWideChar(c);
  return folded;
}

std::u16string WideFromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: a byte yields at most one unit, and four bytes yield two.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t extra;
    if (lead < 0x80) {
      cp = lead, extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3;
    } else {
      out.push_back(0xFFFD), ++i;
      continue;
    }
    // A sequence cut off by the end of the text fails here, before its missing bytes are read: E2
    // 82 alone has extra 2, and 0 + 2 < 2 is false.
    bool valid = i + extra < text.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Only the lead byte is skipped, so decoding resumes at the very next byte. The overlong C0
      // 80 thus gives two U+FFFD, one for each byte.
      out.push_back(0xFFFD), ++i;
      continue;
    }
    // U+1F600 leaves 0xF600, which splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += extra + 1;
  }
  return out;
}

std::string Utf8FromWide(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts only with a low one right after it, and both are consumed together.
    // A surrogate left alone becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// An empty text passes, and so do U+0080 to U+009F.
bool HasNoControlCharacter(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

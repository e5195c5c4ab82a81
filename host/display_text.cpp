// Stored text shown on one line of the command's output.
#include "host/display_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

// Rewrites UTF-16 text unit by unit into escaped UTF-8, trying the named escapes first and the
// numeric ones for the remaining controls.
struct NamedEscape {
  char16_t c;
  const char16_t* text;
};
// The backslash is here too, so that a stored backslash followed by n shows as \\n and cannot be
// mistaken for a line feed's \n.
constexpr NamedEscape kNamedEscapes[] = {
    {u'\t', u"\\t"}, {u'\n', u"\\n"}, {u'\r', u"\\r"}, {u'\\', u"\\\\"}};

// The C0 and C1 controls and DEL.
bool IsControl(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string EscapeForDisplay(const std::u16string& text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text) {
    const NamedEscape* named = nullptr;
    for (const NamedEscape& escape : kNamedEscapes) {
      if (escape.c == c) named = &escape;
    }
    if (named) {
      shown += named->text;
    } else if (IsControl(c)) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
      for (const char* e = escape; *e; ++e) shown.push_back(char16_t(*e));
    } else {
      shown.push_back(c);
    }
  }
  return Utf8FromWide(shown);
}

// Stored text shown on one line of the command's output.
#include "host/display_text.h"

#include <cstdio>

#include "platform/text.h"

std::string EscapeForDisplay(const std::u16string& text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\t':
        shown += u"\\t";
        break;
      case u'\n':
        shown += u"\\n";
        break;
      case u'\r':
        shown += u"\\r";
        break;
      case u'\\':
        shown += u"\\\\";
        break;
      default:
        // The C0 and C1 controls and DEL.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
          for (const char* e = escape; *e; ++e) shown.push_back(char16_t(*e));
        } else {
          shown.push_back(c);
        }
        break;
    }
  }
  return Utf8FromWide(shown);
}

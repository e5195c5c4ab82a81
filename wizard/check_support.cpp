// What the field checks share: reading a field whole and refusing it with a message.
#include "wizard/check_support.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "uitext/dialog_layout.h"
#include "uitext/ini_text.h"

std::u16string FieldText(HWND page, int id) {
  HWND control = GetDlgItem(page, id);
  // The reported length leaves out the terminator, which GetWindowTextW also writes, hence one
  // unit more. An empty control still gets a buffer of one.
  std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  int copied = GetWindowTextW(control, text.data(), int(text.size()));
  // Cuts the text to what was really copied, dropping the terminator. A failed read gives 0 and so
  // an empty string.
  text.resize(size_t(std::max(copied, 0)));
  return text;
}

BOOL RefuseField(HWND page, const char16_t* key, int control, const char16_t* argument) {
  MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", key, u"TITLE", MB_ICONEXCLAMATION | MB_OK,
                    argument);
  // The focus moves only after the message is answered, since the open box holds the focus itself.
  EditBox_SetFocus(page, control);
  return FALSE;
}

bool ParseTcpPort(const std::u16string& text, WORD* port) {
  // Five digits give at most 99999, so the sum cannot overflow. Leading zeros count towards the
  // five: "00080" is 80, but "000080" is refused.
  if (text.empty() || text.size() > 5) return false;
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + DWORD(c - u'0');
  }
  // Tested before narrowing, because 65536 would become 0 as a WORD.
  if (value == 0 || value > 65535) return false;
  *port = WORD(value);
  return true;
}

bool ToSystemCodePage(std::u16string_view text, std::string* out) {
  out->clear();
  // WideCharToMultiByte reports a zero length as an error, so empty text is answered here.
  if (text.empty()) return true;
  // This first call only measures. With an explicit length no terminator is counted, so bytes is
  // the exact size of the result.
  int bytes =
      WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out->assign(size_t(bytes), '\0');
  BOOL usedDefault = FALSE;
  if (WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out->data(), bytes, nullptr,
                          &usedDefault) != bytes ||
      usedDefault) {
    // A failed conversion may have left part of the text or substitute characters in out, so
    // callers get an empty string instead.
    out->clear();
    return false;
  }
  return true;
}

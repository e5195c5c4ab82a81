// The forbidden-character test of the text fields.
#include <string_view>

#include "uitext/dialog_layout.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"

BOOL ChkForbiddenChar(HWND page, std::u16string_view text, const char16_t* set, int control) {
  // A control character could end a mail header or a protocol line early.
  if (text.find_first_of(set) == std::u16string_view::npos && HasNoControlCharacter(text)) {
    return TRUE;
  }
  EditBox_SetFocus(page, control);
  return FALSE;
}

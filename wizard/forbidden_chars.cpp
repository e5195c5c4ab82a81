// The forbidden-character test of the text fields.
#include <string_view>

#include "core/mail_address.h"
#include "uitext/dialog_layout.h"
#include "wizard/field_checks.h"

BOOL ChkForbiddenChar(HWND page, std::u16string_view text, const char16_t* set, int control) {
  if (IsFreeOfChars(text, set)) return TRUE;
  EditBox_SetFocus(page, control);
  return FALSE;
}

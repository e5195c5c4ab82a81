// What the field checks share: reading a field whole and refusing it with a message.
#pragma once

#include <string>

#include "platform/ui/ui_window.h"

// The whole text of the page's control.
std::u16string FieldText(HWND page, int id);
// Shows the message of the key (title "TITLE", exclamation icon), then puts the focus on the
// control with its text selected. Returns FALSE, the check's answer.
BOOL RefuseField(HWND page, const char16_t* key, int control, const char16_t* argument = nullptr);
// Decimal digits only, 1 to 65535.
bool ParseTcpPort(const std::u16string& text, WORD* port);
// The text in the system code page; false when the code page cannot hold all of it.
bool ToSystemCodePage(std::u16string_view text, std::string* out);

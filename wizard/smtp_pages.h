// The e-mail pages' rules that tests reach without a page: the character code by language,
// the divide size, and the help pop-up.
#pragma once

#include <string_view>

#include "platform/ui/ui_window.h"

// Character codes of SmtpPort::charCode, in the order of gszCharCode.
constexpr WORD US_ASCII_CHAR = 0;
constexpr WORD ISO2022_CHAR = 1;
constexpr WORD ISO8859_CHAR_CODE = 2;
constexpr WORD kJapaneseLangId = 0x0411;
constexpr int kIso8859LanguageCount = 57;
extern const WORD ISO8859_CHAR[kIso8859LanguageCount];

// iso-2022-jp for Japanese, iso-8859-1 for the languages of ISO8859_CHAR, else us-ascii.
WORD CharCodeOfLanguage(WORD langId);

// The divide size a field may hold: decimal digits only, 16 to 99999 kilobytes.
bool ParseDivideSize(std::u16string_view text, DWORD* kilobytes);

// The help pop-up (template 227): modeless, owned by the page; number is 0, 1 or 2.
constexpr int IDD_HELP_POPUP = 227;
HWND ShowHelpPopup(HWND page, int number);
INT_PTR HelpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The pop-up's text height: lines of charsPerLine characters, rounded up, plus the line
// breaks, times the line height.
int HelpTextHeight(int characters, int charsPerLine, int lineBreaks, int lineHeight);

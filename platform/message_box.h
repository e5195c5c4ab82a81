// Message boxes. Until a view shows them, a message box is answered by the installed
// handler; the default handler writes "caption: text" to standard error and answers as
// nobody being present would: IDOK for OK and OK/Cancel, IDYES for Yes/No, and IDCANCEL for
// Retry/Cancel (nobody is there to clear the fault, so retrying would only repeat it).
#pragma once

#include "platform/win_types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler = int (*)(HWND owner, const char16_t* text, const char16_t* caption,
                                  UINT style);
// Installs a handler (null restores the default); returns the previous one (never null).
// Safe to call while other threads show boxes.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT style);
// Writes a message box nobody sees as one line to standard error ("caption: text"), where the
// default handler leaves every box.
void WriteUnseenMessageBox(const char16_t* text, const char16_t* caption);

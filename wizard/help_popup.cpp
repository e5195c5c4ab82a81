// The e-mail pages' help pop-up: a text of the dialog file in a small white window that
// closes when it loses activation or is clicked.
#include <string>

#include "core/resource_dialogs.h"
#include "platform/text.h"
#include "platform/ui/ui_gdi.h"
#include "uitext/ini_text.h"
#include "wizard/smtp_pages.h"
#include "wizard/wizard.h"

namespace {

constexpr int IDC_HELP_TEXT = 265;
constexpr int kTextWidth = 263;
constexpr int kPopupWidth = 299;
constexpr int kPopupMargin = 30;

// How many characters of text fit on a line of kTextWidth pixels in the font.
int CharsPerLine(HDC dc, const std::u16string& text) {
  int fit = 0;
  for (size_t count = 1; count <= text.size(); ++count) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(count), &size);
    if (size.cx > kTextWidth) break;
    fit = int(count);
  }
  return fit > 0 ? fit : 1;
}

void InitHelpDlgProc(HWND dialog, int number) {
  std::u16string key = u"HELP" + WideFromUtf8(std::to_string(number));
  char16_t text[kIniTextLength];
  int lineBreaks = LoadStringIni(kDialogIniFile, u"HELP", key.c_str(), nullptr, text);
  std::u16string body = text;
  HWND label = GetDlgItem(dialog, IDC_HELP_TEXT);
  if (ghDefFont) SendMessageW(label, WM_SETFONT, WPARAM(ghDefFont), FALSE);
  SetWindowTextW(label, text);

  HDC dc = GetDC(label);
  HGDIOBJ old = ghDefFont ? SelectObject(dc, ghDefFont) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int height =
      HelpTextHeight(int(body.size()), CharsPerLine(dc, body), lineBreaks, int(metrics.tmHeight));
  if (old) SelectObject(dc, old);
  ReleaseDC(label, dc);

  RECT at{};
  GetWindowRect(dialog, &at);
  MoveWindow(dialog, at.left, at.top, kPopupWidth, height + kPopupMargin, TRUE);
  RECT place{};
  GetWindowRect(label, &place);
  POINT origin{place.left, place.top};
  ScreenToClient(dialog, &origin);
  MoveWindow(label, origin.x, origin.y, kTextWidth, height, TRUE);
}

}  // namespace

int HelpTextHeight(int characters, int charsPerLine, int lineBreaks, int lineHeight) {
  int lines = charsPerLine > 0 ? (characters + charsPerLine - 1) / charsPerLine : 0;
  return (lines + lineBreaks) * lineHeight;
}

HWND ShowHelpPopup(HWND page, int number) {
  HWND popup = CreateDialogParamW(hInst, IDD_HELP_POPUP, page, HelpDlgProc, number);
  if (popup) ShowWindow(popup, SW_SHOW);
  return popup;
}

INT_PTR HelpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The pop-up takes the focus, so that Escape and Enter reach it.
      InitHelpDlgProc(dialog, int(lParam));
      SetFocus(dialog);
      return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return INT_PTR(GetStockObject(WHITE_BRUSH));
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) PostMessageW(dialog, WM_CLOSE, 0, 0);
      return TRUE;
    case WM_LBUTTONUP:
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      return TRUE;
    case WM_COMMAND:
      // OK, Cancel, or a click on the text (which lies over the whole pop-up).
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDC_HELP_TEXT) {
        DestroyWindow(dialog);
      }
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

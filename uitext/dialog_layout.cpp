// Dialog layout tables and the helpers every dialog uses: ResizeDialog and three small
// control functions.
#include "uitext/dialog_layout.h"

#include <algorithm>
#include <string>

#include "uitext/ini_font.h"
#include "uitext/ini_text.h"

namespace {

// The caption height the tables' window heights are measured with.
constexpr int kTableCaptionHeight = 19;

}  // namespace

// Row 0 is read as the header before the loop starts at row 1, so a table needs at least that one
// row; a null dialog or table, or a count of zero or less, changes nothing.
void ResizeDialog(HWND dialog, HFONT font, const DlgLayoutRow* table, int rows, DWORD mode) {
  if (!dialog || !table || rows <= 0) return;
  const DlgLayoutRow& header = table[0];
  switch (mode & 0xFF) {
    case kLayoutSize: {
      // With a caption of 23 pixels, a header height of 120 becomes 120 + 23 - 19 = 124, so the
      // area below the caption keeps its size.
      int height = header.height + GetSystemMetrics(SM_CYCAPTION) - kTableCaptionHeight;
      // HWND_NOTOPMOST takes the window out of the topmost group; SWP_NOMOVE makes the two zeros
      // for the position count for nothing.
      SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, header.width, height, SWP_NOMOVE);
      break;
    }
    case kLayoutPlace:
      MoveWindow(dialog, header.x, header.y, header.width, header.height, TRUE);
      break;
    default:
      break;
  }

  char16_t text[kIniTextLength];
  if (header.section) {
    LoadStringIni(kDialogIniFile, header.section, header.key, nullptr, text);
    SetWindowTextW(dialog, text);
  }
  for (int i = 1; i < rows; ++i) {
    const DlgLayoutRow& row = table[i];
    HWND control = GetDlgItem(dialog, int(row.id));
    // A row may name a control the dialog doesn't have; the rows after it are still applied.
    if (!control) continue;
    MoveWindow(control, row.x, row.y, row.width, row.height, TRUE);
    // The move above comes first because a row without a section still places its control.
    if (!row.section) continue;
    if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (row.key) {
      LoadStringIni(kDialogIniFile, row.section, row.key, nullptr, text);
      SetWindowTextW(control, text);
    }
  }
}

namespace {

// Returns a zero size when there is no device context, and passes a length of 0 for null text.
SIZE TextExtent(HWND control, HFONT font, const char16_t* text) {
  SIZE size{};
  HDC dc = GetDC(control);
  if (dc) {
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32W(dc, text, text ? int(std::char_traits<char16_t>::length(text)) : 0,
                          &size);
    // The caller owns the font and may delete it later, so the old one goes back in before the
    // context is released.
    if (font) SelectObject(dc, previous);
    ReleaseDC(control, dc);
  }
  return size;
}

}  // namespace

int AdjusteCharactersSize(HWND control, HFONT font, const char16_t* text, int extraWidth,
                          int height) {
  int width = int(TextExtent(control, font, text).cx) + extraWidth;
  SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  return width;
}

int FitMarkedTitle(HWND control, HFONT font, const char16_t* text, int height) {
  SIZE size = TextExtent(control, font, text);
  int width = int(size.cx) + 2 * GetSystemMetrics(SM_CXSMICON);
  SetWindowPos(control, nullptr, 0, 0, width, std::max(height, int(size.cy)),
               SWP_NOMOVE | SWP_NOZORDER);
  return width;
}

void DisableButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return;
  EnableWindow(button, FALSE);
  // Disabling alone would leave a default button its heavy border; TRUE redraws it at once.
  SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

LRESULT EditBox_SetFocus(HWND dialog, int id) {
  HWND edit = GetDlgItem(dialog, id);
  SetFocus(edit);
  // A start of 0 with an end of -1 selects everything.
  return SendMessageW(edit, EM_SETSEL, 0, -1);
}

HFONT CreateDialogFont(HWND dialog) {
  char16_t path[kIniPathLength];
  HFONT font =
      CreateFontIni(dialog, u"DEFAULT", GetIniFilePath(kDialogIniFile, path, kIniPathLength));
  // This takes up the dialog's user data, so the dialog can't keep anything else there.
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(font));
  return font;
}

void ReleaseDialogFont(HWND dialog) {
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (!font) return;
  // Emptying the slot first makes a second call find null and return, so the font is deleted once.
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
  DeleteObject(font);
}

// Dialog layout tables and the helpers every dialog uses: ResizeDialog and three small
// control functions.
#pragma once

#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_window.h"

// The dialog file that holds captions, control texts and fonts.
inline constexpr char16_t kDialogIniFile[] = u"ZULDLG.INI";

// One row of a layout table (a table per dialog, named gDlg plus the dialog's name). The
// first row is the header: id unused, section/key of the caption (section null: no caption),
// the window's x, y, width and height (the height as measured with a 19-pixel caption).
// Every further row places one control: section null keeps the control's text and font,
// key null gives it only the font.
struct DlgLayoutRow {
  DWORD id;
  const char16_t* section;
  const char16_t* key;
  int x;
  int y;
  int width;
  int height;
};

// Layout modes of ResizeDialog (its low byte).
constexpr DWORD kLayoutSize = 0;   // keep the position, size from the header, not topmost
constexpr DWORD kLayoutPlace = 1;  // move and size to the header (pages in their frame)
constexpr DWORD kLayoutKeep = 2;   // any other value: the window stays as it is

// Sizes or places the window by the mode, sets its caption from the header and places,
// sends the font to and sets the text of every control of the table's further rows.
void ResizeDialog(HWND dialog, HFONT font, const DlgLayoutRow* table, int rows, DWORD mode);
// Resizes the control to the width of the text in the font plus extraWidth, and to height,
// keeping its position and z-order; returns the new width.
int AdjusteCharactersSize(HWND control, HFONT font, const char16_t* text, int extraWidth,
                          int height);
// Sizes a check box or radio button that titles a group frame to its text in the font: the
// text's width plus room for the mark and its gap, which a view may draw wider than a small
// icon (about 25 pixels, so twice a small icon's width), and height, or the text's height
// where that is more; returns the new width.
int FitMarkedTitle(HWND control, HFONT font, const char16_t* text, int height);
// Disables the control and gives it the plain push-button style.
void DisableButton(HWND dialog, int id);
// Focuses the control and selects all its text; returns the result of the selection.
LRESULT EditBox_SetFocus(HWND dialog, int id);

// Dialog start-up's font: key "DEFAULT" of the dialog file, kept with the dialog (in its
// GWLP_USERDATA) until ReleaseDialogFont deletes it when the dialog is destroyed. Null when
// the file gives none; the dialog then keeps its own font.
HFONT CreateDialogFont(HWND dialog);
void ReleaseDialogFont(HWND dialog);

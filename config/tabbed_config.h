// What the IPP and e-mail configuration dialogs share: opening with their tabs, OK, Apply and
// Cancel, and the pages' common handling.
#pragma once

#include "config/config_copies.h"
#include "config/config_fields.h"
#include "config/tab_pages.h"
#include "uitext/dialog_layout.h"

struct TabbedConfig {
  DWORD protocol;
  const DlgLayoutRow* table;
  int rows;
  const PropPage* pages;
  const char16_t* const* labels;
  int pageCount;
};

// The dialog procedure of a tabbed configuration dialog of the kind.
INT_PTR TabbedConfigProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                         const TabbedConfig& kind);
// Opening: font and layout, the copies, caption, tabs and page 0; null (the dialog ended
// after saying so) when the port is gone or of another kind.
PortCopies* InitTabbedConfig(HWND dialog, const char16_t* name, const TabbedConfig& kind);
// Writes the copies; FALSE when they were not written (a port that is gone ends the dialog).
BOOL SaveTabbedConfig(HWND dialog, PortCopies* copies);

// The copies of a page or of the dialog (null until the page has shown its values).
PortCopies* WindowCopies(HWND window);
// A page's opening: its font and layout (the tabs place it). The copies are kept when the
// page has shown them (FinishPageInit), so that the changes made meanwhile enable nothing.
void InitPage(HWND page, const DlgLayoutRow* table, int rows);
void FinishPageInit(HWND page, PortCopies* copies);
// A check box resized to its text plus a small icon's width, and the height.
void FitCheckBox(HWND page, int id, int height);
// Runs the check on the page's fields, showing a refusal; the page's answer.
BOOL RunPageCheck(HWND page, FieldRefusal (*check)(const ConfigFields&, PortCopies*));
// The page's focus when it is shown, unless the tabs have it: the control, its text selected.
void FocusPage(HWND page, int id);

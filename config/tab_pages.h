// The tabbed configuration dialogs' machinery: pages made as child dialogs behind the tabs
// of tab control 338, switched only when the page left accepts its fields.
#pragma once

#include <initializer_list>

#include "core/page_messages.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_window.h"

// One page: its template and procedure.
struct PropPage {
  int templateId;
  DLGPROC proc;
};

// Creates each of the n pages as a child dialog with the start parameter, placed at (12, 38)
// and shown, and inserts its tab: the text of its label key in section "TAB" of the dialog
// file, the page window as item data.
void Tab_InsertItem(HWND dialog, const PropPage* pages, const char16_t* const* labels,
                    LPARAM parameter, int n);
// The page window of tab index.
HWND Tab_GetParam(HWND tab, int index);
// The page window of the selected tab.
HWND GetCurDialog(HWND dialog);
// WM_WIZ_SETPAGE to page index, which is then enabled, shown and sent WM_WIZ_SETFOCUS; every
// other page disabled and hidden.
void SwitchPropPage(HWND tab, int index, int n);
// The tab control's notifications: TCN_SELCHANGING asks the current page to check its fields
// and forbids the change (result 1) when it refuses; TCN_SELCHANGE shows the new page.
// Returns what the dialog procedure returns.
INT_PTR Tab_Notify(HWND dialog, const NMHDR* header, int n);

// The page's answer to WM_PAGE_CHECK: the result as the dialog's message result.
INT_PTR AnswerPageCheck(HWND page, BOOL accepted);
// Enables the Apply button of the page's dialog, once the page has shown its values.
void EnableApply(HWND page);
// Asks the page to check its fields; TRUE when it accepts them.
BOOL CheckPage(HWND page);
// Enables or disables the controls.
void EnableItems(HWND page, std::initializer_list<int> ids, BOOL enable);

// The window messages between a dialog frame and its pages, shared by the add-port wizard
// and the tabbed configuration dialogs (1224-1229).
#pragma once

#include "platform/ui/ui_types.h"

// From the frame to a page (and WM_WIZ_CANCEL back from the wizard's printer-URL page).
constexpr UINT WM_WIZ_SETPAGE = WM_USER + 200;   // 1224: copy the shared state into the controls
constexpr UINT WM_WIZ_SETFOCUS = WM_USER + 201;  // 1225: shown: focus the first field
constexpr UINT WM_WIZ_BACK = WM_USER + 202;      // 1226: set giCurPage to the page to go back to
constexpr UINT WM_WIZ_NEXT = WM_USER + 203;  // 1227: check, store, set giCurPage (unchanged: stay)
constexpr UINT WM_WIZ_CANCEL = WM_USER + 204;  // 1228: Cancel on the printer-URL page, its answer
// 1229: check and store the page's fields (nonzero, also as the message result, when all are
// accepted), before a tabbed dialog leaves the page or saves.
constexpr UINT WM_PAGE_CHECK = WM_USER + 205;

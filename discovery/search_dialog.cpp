// The print-server search dialog (template 201): the server list, its sort and column
// widths, the port-name basis, and the search it owns from opening to closing.
#include "discovery/search_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/registry_store.h"
#include "core/resource_dialogs.h"
#include "core/spl_mem.h"
#include "discovery/broadcast_dialog.h"
#include "discovery/discovery_library.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "platform/registry.h"
#include "uitext/ini_text.h"

// Each opening of the dialog runs one search. RunPrintServerSearch hands the caller's record to
// SearchProc, which keeps the pointer with the window before InitSearchProc fills the controls and
// starts the search. Replies come back as window messages and become rows, and a row's state
// change copies its record into the caller's, so closing adds only the name basis. The list
// handle, sort state and column widths are globals, so two of these dialogs cannot be open at once
// without disturbing each other.
const DlgLayoutRow gDlgSearch[kDlgSearchRows] = {
    {0, u"TITLE", u"SEARCH", 0, 0, 409, 320},
    {234, u"LABEL", u"STC_SC_INFO", 12, 11, 379, 72},
    {kServerListId, u"LIST", nullptr, 12, 87, 379, 137},
    {249, u"LABEL", u"STC_BASED", 12, 238, 265, 20},
    {330, u"COMBO", nullptr, 270, 238, 120, 20},
    {280, u"BUTTON", u"BTN_CNF", 12, 265, 88, 21},
    {281, u"BUTTON", u"BTN_AGAIN", 109, 265, 88, 21},
    {IDOK, u"BUTTON", u"OK", 206, 265, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 303, 265, 88, 21},
};

int giWidth[4] = {90, 90, 99, 80};

namespace {

// These ids must agree with the rows of gDlgSearch, where 330 is the combo box and 280 and 281 are
// the buttons beside OK.
constexpr int kBasisList = 330;
constexpr int kSettingsButton = 280;
constexpr int kSearchButton = 281;
constexpr int kBroadcastTemplate = 202;

char16_t gszAppIniFileName[kSearchPathSize];

PrintServerInfo* DialogResult(HWND dialog) {
  return reinterpret_cast<PrintServerInfo*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Writes *value only for an existing REG_DWORD of four bytes, so a caller can put its default
// there first and ignore the result.
bool ReadMonitorDword(const char16_t* name, DWORD* value) {
  DWORD size = sizeof(*value), type = 0;
  DWORD read = 0;
  if (!ReadRegistry(HKEY_LOCAL_MACHINE, gszMonitorKey, name, &read, &size, &type) ||
      type != REG_DWORD || size != sizeof(read)) {
    return false;
  }
  *value = read;
  return true;
}

void WriteMonitorDword(const char16_t* name, DWORD value) {
  WriteRegistry(gszMonitorKey, name, &value, sizeof(value), REG_DWORD);
}

void AddListText(HWND dialog, const char16_t* key) {
  char16_t text[kIniTextLength];
  LoadStringIni(kDialogIniFile, u"LIST", key, nullptr, text);
  SendDlgItemMessageW(dialog, kBasisList, CB_ADDSTRING, 0, LPARAM(text));
}

// The basis list: the IP address, and the second name unless the discovery library knows
// the device.
void FillBasisList(HWND dialog, bool addressOnly) {
  // The order of the items matters: index 0 is the address and index 1 the second name, which
  // CloseSearchProc relies on when it turns the index into a basis.
  SendDlgItemMessageW(dialog, kBasisList, CB_RESETCONTENT, 0, 0);
  AddListText(dialog, u"ITEM0");
  if (!addressOnly) AddListText(dialog, u"ITEM1");
}

// A row changed its state: its record becomes the result; a newly selected one decides the
// bases offered.
void OnRowChanged(HWND dialog, const NMLISTVIEW* change) {
  PrintServerInfo* record = List_GetParam(ghList, change->iItem);
  PrintServerInfo* result = DialogResult(dialog);
  if (!record || !result) return;
  *result = *record;
  // A focus change on a row that was already selected has the bit in both states and stops here,
  // so the basis the user picked is not reset.
  bool selectedNow = (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED);
  if (!selectedNow) return;
  char16_t macText[64];
  // The address is read back from the row's text in column 2; if the row is not found the text is
  // empty and the bytes become zeros.
  GetListItemTextMAC(ghList, record, macText, 64);
  BYTE mac[6];
  MacStringToBin(mac, macText);
  const DiscoveryListFunctions* library = GetDiscoveryList();
  FillBasisList(dialog, library && library->FindFromKeyList(mac));
  // Refilling dropped the combo's selection, so each newly selected row starts from the address
  // basis.
  SendDlgItemMessageW(dialog, kBasisList, CB_SETCURSEL, 0, 0);
}

void OnSocketMessage(HWND dialog, WPARAM socket, LPARAM event) {
  BYTE reply[kReplyBufferSize];
  sockaddr_in from{};
  int kind = nsTovSrchMsgAsync(dialog, SOCKET(socket), event, reply, &from);
  if (kind == kNoReply) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (kind == kStandardReply) TovInsertPrintServers(dialog, reply, &from);
  if (kind == kExtendedReply) TovInsertPrintServersEx(dialog, reply, &from);
  SetCursor(previous);
}

INT_PTR OnNotify(HWND dialog, const NMHDR* header) {
  if (header->idFrom != UINT_PTR(kServerListId)) return FALSE;
  // The fields past the header are read only for the three list-view codes below that carry them;
  // the double-click case uses none.
  auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  switch (header->code) {
    case LVN_COLUMNCLICK:
      SortListView(ghList, change->iSubItem);
      return TRUE;
    case LVN_ITEMCHANGED:
      if (change->uChanged & LVIF_STATE) OnRowChanged(dialog, change);
      return TRUE;
    // Each row owns its record, and this is where it is freed, also when the Search button empties
    // the list.
    case LVN_DELETEITEM:
      FreeSplMem(reinterpret_cast<void*>(change->lParam));
      return TRUE;
    case NM_DBLCLK:
      // A double click on empty space arrives too; without a selected row it must not act as OK.
      if (SendMessageW(ghList, LVM_GETSELECTEDCOUNT, 0, 0) > 0) EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void SearchPrintServers(HWND dialog) {
  // Closing first lets the Search button start over with a new socket; the socket must be open
  // before the request goes out.
  nsTovSrchCloseSock();
  nsTovSrchOpenSock(hInst, dialog, kPrintServerSearchFlags);
  nsTovSrchSendCmd(dialog, kPrintServerSearchFlags);
}

void InitSearchProc(HWND dialog) {
  ghList = GetDlgItem(dialog, kServerListId);
  DisableButton(dialog, IDOK);
  // The sort state outlives the dialog, so it is set back to ascending addresses for each opening.
  giSortItem = 0;
  giSortOrder = kSortAscending;
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgSearch, kDlgSearchRows, kLayoutSize);

  // Columns: widths kept in the registry, titles from the dialog file.
  static const char16_t* const kTitles[] = {u"ITEM0", u"ITEM1", u"ITEM2", u"ITEM3"};
  InsertKeptColumns(ghList, "COLUMN%02d", kTitles, giWidth, 4);

  // The port-name basis of the last time.
  DWORD based = kBasedOnAddress;
  ReadMonitorDword(u"Based", &based);
  FillBasisList(dialog, false);
  // The comparison yields index 0 or 1, so an unexpected registry value selects the address.
  SendDlgItemMessageW(dialog, kBasisList, CB_SETCURSEL, WPARAM(based == kBasedOnSecondName), 0);

  char16_t path[kIniPathLength];
  GetIniFilePath(u"ZULMON.INI", path, kIniPathLength);
  size_t length = std::char_traits<char16_t>::length(path);
  // The count includes the terminator, at two bytes a character; a path that does not fit is not
  // copied.
  if (length < size_t(kSearchPathSize)) std::memcpy(gszAppIniFileName, path, (length + 1) * 2);
  TovSrchAppIniFilename(gszAppIniFileName);
  SearchPrintServers(dialog);
}

void CloseSearchProc(HWND dialog, PrintServerInfo* result) {
  // WM_DESTROY reaches the dialog before its child windows are destroyed, so the combo box and the
  // columns can still be read.
  LRESULT basis = SendDlgItemMessageW(dialog, kBasisList, CB_GETCURSEL, 0, 0);
  // With nothing selected the index is -1, which counts as the address basis.
  DWORD based = basis == 1 ? kBasedOnSecondName : kBasedOnAddress;
  if (result) result->nameBasis = based;
  WriteMonitorDword(u"Based", based);
  nsTovSrchCloseSock();
  KeepColumnWidths(ghList, "COLUMN%02d", 4);
  ReleaseDialogFont(dialog);
}

INT_PTR SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Must precede InitSearchProc, since row notifications look the result up here.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitSearchProc(dialog);
      return TRUE;
    case WM_TOVSRCH_ASYNC:
      OnSocketMessage(dialog, wParam, lParam);
      return TRUE;
    case WM_TOVSRCH_DEVICE:
      nsTovSrchMsgDevice(dialog);
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM:
      if (wParam == WPARAM(kServerListId)) {
        OnDrawListView(dialog, LVIS_SELECTED | LVIS_FOCUSED, kServerListId,
                       reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kSearchButton:
          // No row, no choice: OK waits for the next server found.
          DisableButton(dialog, IDOK);
          SendMessageW(ghList, LVM_DELETEALLITEMS, 0, 0);
          SearchPrintServers(dialog);
          return TRUE;
        case kSettingsButton:
          DialogBoxParamW(hInst, kBroadcastTemplate, dialog, BroadcastProc, 0);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          // The command id is the return value: 1 for OK, 2 for Cancel.
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
    case WM_ENDSESSION:
      CloseSearchProc(dialog, DialogResult(dialog));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RunPrintServerSearch(HWND owner, PrintServerInfo* result) {
  return DialogBoxParamW(hInst, 201, owner, SearchProc, LPARAM(result));
}

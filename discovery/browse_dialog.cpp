// The mail-address browse dialog (template 228): devices found by the extended request, one
// row per mail address, sorted by column, and the selected addresses as the result.
#include "discovery/browse_dialog.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/registry_store.h"
#include "core/resource_dialogs.h"
#include "core/spl_mem.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "discovery/segment_dialog.h"
#include "platform/registry.h"
#include "platform/ui/image.h"
#include "uitext/ini_text.h"

const DlgLayoutRow gDlgBrowse[kDlgBrowseRows] = {
    {0, u"TITLE", u"SEARCH", 0, 0, 409, 247},
    {234, u"LABEL", u"STC_MB_INFO", 12, 11, 379, 30},
    {335, u"LIST", nullptr, 12, 43, 379, 139},
    {280, u"BUTTON", u"BTN_CNF", 12, 192, 88, 21},
    {281, u"BUTTON", u"BTN_AGAIN", 109, 192, 88, 21},
    {IDOK, u"BUTTON", u"OK", 206, 192, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 303, 192, 88, 21},
};

int giAdrWidth[2] = {198, 161};

namespace {

constexpr int kMailList = 335;
constexpr int kSettingsButton = 280;
constexpr int kSearchButton = 281;
constexpr int kRowIcon = 117;
constexpr int kSegmentTemplate = 229;

HWND gMailList = nullptr;
int gMailSortItem = 0;
int gMailSortOrder = kSortAscending;
char16_t gszAppIniFileName[kSearchPathSize];
HIMAGELIST gImages = nullptr;

MailRowInfo* RowRecord(int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(gMailList, LVM_GETITEMW, 0, LPARAM(&item))) return nullptr;
  return reinterpret_cast<MailRowInfo*>(item.lParam);
}

DWORD AddressKey(const char16_t* ip) {
  DWORD octets[4] = {0, 0, 0, 0};
  int part = 0;
  for (const char16_t* c = ip; *c && part < 4; ++c) {
    if (*c == u'.')
      ++part;
    else if (*c >= u'0' && *c <= u'9')
      octets[part] = (octets[part] * 10 + DWORD(*c - u'0')) & 0xFF;
  }
  return (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3];
}

// Column 0 the mail address as text, column 1 the IP address by its octets.
int MailCompare(LPARAM record1, LPARAM record2, LPARAM column) {
  const auto* a = reinterpret_cast<const MailRowInfo*>(record1);
  const auto* b = reinterpret_cast<const MailRowInfo*>(record2);
  if (!a || !b) return 0;
  int result;
  if (column == 1) {
    DWORD keyA = AddressKey(a->ip), keyB = AddressKey(b->ip);
    result = keyA < keyB ? -1 : keyA > keyB ? 1 : 0;
  } else {
    std::wstring wa(a->mail, a->mail + std::char_traits<char16_t>::length(a->mail));
    std::wstring wb(b->mail, b->mail + std::char_traits<char16_t>::length(b->mail));
    result = std::wcscoll(wa.c_str(), wb.c_str());
  }
  return gMailSortOrder == kSortDescending ? -result : result;
}

void Resort() {
  SendMessageW(gMailList, LVM_SORTITEMS, WPARAM(gMailSortItem), LPARAM(MailCompare));
}

void SortMailList(int column) {
  if (column == gMailSortItem) {
    gMailSortOrder = gMailSortOrder == kSortAscending ? kSortDescending : kSortAscending;
  } else {
    gMailSortItem = column;
    gMailSortOrder = kSortAscending;
  }
  Resort();
}

void OnSocketMessage(HWND dialog, WPARAM socket, LPARAM event) {
  BYTE reply[kReplyBufferSize];
  sockaddr_in from{};
  if (nsTovSrchMsgAsync(dialog, SOCKET(socket), event, reply, &from) != kExtendedReply) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  TovInsertMailServersEx(dialog, reply, &from);
  SetCursor(previous);
}

INT_PTR OnNotify(HWND dialog, const NMHDR* header) {
  if (header->idFrom != UINT_PTR(kMailList)) return FALSE;
  auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  switch (header->code) {
    case LVN_COLUMNCLICK:
      SortMailList(change->iSubItem);
      return TRUE;
    case LVN_ITEMCHANGED:
      if (SendMessageW(gMailList, LVM_GETSELECTEDCOUNT, 0, 0) > 0) {
        EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
      }
      return TRUE;
    case LVN_DELETEITEM:
      FreeSplMem(reinterpret_cast<void*>(change->lParam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void SearchMailServers(HWND dialog) {
  nsTovSrchCloseSock();
  nsTovSrchOpenSock(hInst, dialog, kMailBrowseFlags);
  nsTovSrchSendCmd(dialog, kMailBrowseFlags);
}

void InitBrowseProc(HWND dialog) {
  gMailList = GetDlgItem(dialog, kMailList);
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgBrowse, kDlgBrowseRows, kLayoutSize);
  DisableButton(dialog, IDOK);
  gMailSortItem = 0;
  gMailSortOrder = kSortAscending;
  static const char16_t* const kTitles[] = {u"ITEM4", u"ITEM0"};
  InsertKeptColumns(gMailList, "ADDR%02d", kTitles, giAdrWidth, 2);
  gImages = ImageList_Create(16, 16, 0, 1, 1);
  if (const ImageData* icon = FindUiIcon(kRowIcon)) {
    HICON made = CreateIconFromImage(*icon, 16, 16, kRowIcon);
    ImageList_AddIcon(gImages, made);
    DestroyIcon(made);
  }
  SendMessageW(gMailList, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(gImages));

  char16_t path[kIniPathLength];
  GetIniFilePath(u"ZULSEG.INI", path, kIniPathLength);
  size_t length = std::char_traits<char16_t>::length(path);
  if (length < size_t(kSearchPathSize)) std::memcpy(gszAppIniFileName, path, (length + 1) * 2);
  TovSrchAppIniFilename(gszAppIniFileName);
  SearchMailServers(dialog);
}

int TovInsertMailServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from) {
  HWND list = GetDlgItem(dialog, kMailList);
  if (!list) return 0;
  const BYTE* address = reply + kExtAddress;
  if (from && from->sin_family == AF_INET &&
      (address[0] | address[1] | address[2] | address[3]) == 0) {
    return 0;
  }
  int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    MailRowInfo* known = RowRecord(row);
    if (known && std::memcmp(known->mac, reply + kExtMac, 6) == 0) return 0;
  }
  if (count >= kMaxServerRows) return 0;
  bool printsMail = reply[kExtMailPrinting] == 1;
  int valid = -1;
  for (int i = 0; i < 3 && valid < 0; ++i) {
    if (reply[kExtMailValid + i] == 1) valid = i;
  }
  if (!printsMail || valid < 0) return 0;
  char16_t mail[128];
  ReplyTextToField(reply + kExtMailAddress + kExtMailAddressSize * valid, kExtMailAddressSize, mail,
                   128);
  if (!mail[0]) return 0;
  auto* record = static_cast<MailRowInfo*>(AllocSplMem(sizeof(MailRowInfo)));
  if (!record) return 0;
  std::memcpy(record->mac, reply + kExtMac, 6);
  std::memcpy(record->mail, mail, sizeof(mail));
  char text[16];
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  for (int i = 0; i < 16; ++i) record->ip[i] = char16_t(BYTE(text[i]));
  record->kind = kKnownFromExtended;
  if (List_AddItem(list, LPARAM(record), record->mail, record->ip, 0) < 0) {
    FreeSplMem(record);
    return 0;
  }
  Resort();
  return 1;
}

void GetPrinterMailAddress(HWND, char16_t* buffer) {
  std::u16string result;
  for (int row = int(SendMessageW(gMailList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); row >= 0;
       row = int(SendMessageW(gMailList, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) {
    MailRowInfo* record = RowRecord(row);
    if (!record) continue;
    std::u16string next = result + record->mail + u";";
    if (next.size() > size_t(kBrowseResultLength)) break;
    result = next;
  }
  if (!result.empty()) result.pop_back();
  std::memcpy(buffer, result.c_str(), (result.size() + 1) * sizeof(char16_t));
}

void CloseBrowseProc(HWND dialog) {
  nsTovSrchCloseSock();
  KeepColumnWidths(gMailList, "ADDR%02d", 2);
  ReleaseDialogFont(dialog);
}

INT_PTR BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitBrowseProc(dialog);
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
      if (wParam != WPARAM(kMailList)) return FALSE;
      OnDrawListView(dialog, LVIS_SELECTED | LVIS_FOCUSED, kMailList,
                     reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kSearchButton:
          if (GetFocus() == GetDlgItem(dialog, IDOK)) SetFocus(GetDlgItem(dialog, kSearchButton));
          DisableButton(dialog, IDOK);
          SendMessageW(gMailList, LVM_DELETEALLITEMS, 0, 0);
          SearchMailServers(dialog);
          return TRUE;
        case kSettingsButton:
          DialogBoxParamW(hInst, kSegmentTemplate, dialog, SegmentProc, 0);
          return TRUE;
        case IDOK:
          GetPrinterMailAddress(dialog,
                                reinterpret_cast<char16_t*>(GetWindowLongPtrW(dialog, DWLP_USER)));
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
    case WM_ENDSESSION:
      CloseBrowseProc(dialog);
      if (message == WM_DESTROY && gImages) {
        SendMessageW(gMailList, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(gImages);
        gImages = nullptr;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR RunMailAddressBrowse(HWND owner, char16_t* result) {
  return DialogBoxParamW(hInst, 228, owner, BrowseProc, LPARAM(result));
}

// The network segment dialog (template 229): the segment list, its checks, its sort and the
// "UserDefined" list of the browse's search INI.
#include "discovery/segment_dialog.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "core/host_address.h"
#include "core/registry_store.h"
#include "discovery/search_list.h"
#include "discovery/search_protocol.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "uitext/ini_text.h"

const DlgLayoutRow gDlgSegment[kDlgSegmentRows] = {
    {0, u"TITLE", u"SEGMENT", 0, 0, 532, 289},
    {234, u"LABEL", u"STC_SG_INFO", 12, 12, 236, 120},
    {243, u"LABEL", u"STC_IP", 12, 130, 140, 15},
    {313, u"EDIT", nullptr, 12, 146, 140, 21},
    {266, u"LABEL", u"STC_SUBNET", 12, 182, 140, 15},
    {326, u"EDIT", nullptr, 12, 198, 140, 21},
    {282, u"BUTTON", u"BTN_ADD", 160, 146, 88, 21},
    {283, u"BUTTON", u"BTN_DEL", 160, 178, 88, 21},
    {267, u"LABEL", u"STC_SEGMENT", 256, 12, 200, 15},
    {236, u"LIST", nullptr, 256, 30, 258, 189},
    {IDOK, u"BUTTON", u"OK", 326, 235, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 426, 235, 88, 21},
};

int giIpWidth[2] = {135, 105};

namespace {

constexpr int kAddressBox = 313;
constexpr int kMaskBox = 326;
constexpr int kAddButton = 282;
constexpr int kDeleteButton = 283;
constexpr int kSegmentList = 236;
constexpr int kMaxSegments = 16;
constexpr int kMessageStyle = 48;

HWND ghBroad = nullptr;
int giIpSortItem = 0;
int giIpSortOrder = kSortAscending;
LPARAM gNextItemData = 1;  // rows' item data: a running number

void Dotted(DWORD value, char16_t out[16]) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF,
                (value >> 8) & 0xFF, value & 0xFF);
  for (int i = 0; i < 16; ++i) out[i] = char16_t(BYTE(text[i]));
}

DWORD ReadHex(const char16_t* key) {
  char16_t value[32];
  GetPrivateProfileStringW(u"UserDefined", key, u"", value, 32, szAppIniFilename);
  LONG read = Myatol(value, 16);
  return read == -1 ? 0 : DWORD(read);
}

void WriteHex(const char16_t* key, DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", value >> 24, (value >> 16) & 0xFF,
                (value >> 8) & 0xFF, value & 0xFF);
  char16_t wide[16];
  for (int i = 0; i < 16; ++i) wide[i] = char16_t(BYTE(text[i]));
  WritePrivateProfileStringW(u"UserDefined", key, wide, szAppIniFilename);
}

// A dotted text as a number, most significant octet first, as inet_addr reads it.
DWORD HostOrder(const char16_t* text) {
  char narrow[16] = {};
  for (int i = 0; i < 15 && text[i]; ++i) narrow[i] = char(text[i]);
  return ntohl(inet_addr(narrow));
}

std::u16string RowText(HWND list, int row, int column) {
  char16_t text[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
  return text;
}

int RowOf(HWND list, LPARAM data) {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = data;
  return int(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
}

void SelectRow(HWND list, int row) {
  LVITEMW state{};
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&state));
}

void Refuse(HWND dialog, const char16_t* key, int box) {
  MessageBoxFromIni(dialog, u"ZULMSG.INI", u"MESSAGE", key, u"TITLE", kMessageStyle, nullptr);
  EditBox_SetFocus(dialog, box);
}

int RowCount() {
  return int(SendMessageW(ghBroad, LVM_GETITEMCOUNT, 0, 0));
}

void Resort() {
  SendMessageW(ghBroad, LVM_SORTITEMS, WPARAM(giIpSortItem), LPARAM(pfnIpCompare));
}

}  // namespace

int pfnIpCompare(LPARAM item1, LPARAM item2, LPARAM column) {
  std::u16string a = RowText(ghBroad, RowOf(ghBroad, item1), int(column));
  std::u16string b = RowText(ghBroad, RowOf(ghBroad, item2), int(column));
  std::wstring wa(a.begin(), a.end()), wb(b.begin(), b.end());
  int result = std::wcscoll(wa.c_str(), wb.c_str());
  return giIpSortOrder == kSortDescending ? -result : result;
}

void SortIpListView(HWND, int column) {
  if (column == giIpSortItem) {
    giIpSortOrder = giIpSortOrder == kSortAscending ? kSortDescending : kSortAscending;
  } else {
    giIpSortItem = column;
    giIpSortOrder = kSortAscending;
  }
  Resort();
}

void InitSegmentProc(HWND dialog) {
  ghBroad = GetDlgItem(dialog, kSegmentList);
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgSegment, kDlgSegmentRows, kLayoutSize);
  SendDlgItemMessageW(dialog, kAddressBox, EM_LIMITTEXT, 15, 0);
  SendDlgItemMessageW(dialog, kMaskBox, EM_LIMITTEXT, 15, 0);
  giIpSortItem = 0;
  giIpSortOrder = kSortAscending;
  static const char16_t* const kTitles[] = {u"ITEM5", u"ITEM6"};
  InsertKeptColumns(ghBroad, "SEG%02d", kTitles, giIpWidth, 2);
  int count = int(GetPrivateProfileIntW(u"UserDefined", u"UDPCount", 0, szAppIniFilename));
  if (count < 0) count = 0;
  if (count > kMaxSegments) count = kMaxSegments;
  if (count == 0) EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  for (int i = 0; i < count; ++i) {
    char16_t udp[16], snm[16], address[16], mask[16];
    ListValueName("UDP%02d", i, udp);
    ListValueName("SNM%02d", i, snm);
    Dotted(ReadHex(udp), address);
    Dotted(ReadHex(snm), mask);
    List_AddItem(ghBroad, gNextItemData++, address, mask, 0);
  }
  Resort();
  if (count > 0) SelectRow(ghBroad, 0);
}

int AddNetworkSegment(HWND dialog) {
  char16_t address[64], mask[64];
  GetDlgItemTextW(dialog, kAddressBox, address, 64);
  GetDlgItemTextW(dialog, kMaskBox, mask, 64);
  if (my_inet_addr(address) == 0xFFFFFFFF) {
    Refuse(dialog, u"INVALIDIPADDRESS", kAddressBox);
    return 0;
  }
  if (my_inet_addr(mask) == 0xFFFFFFFF) {
    Refuse(dialog, u"INVALIDSUBNETMASK", kMaskBox);
    return 0;
  }
  int count = RowCount();
  if (count >= kMaxSegments) return 0;
  for (int row = 0; row < count; ++row) {
    if (RowText(ghBroad, row, 0) == address && RowText(ghBroad, row, 1) == mask) {
      Refuse(dialog, u"SEGALREADYEXISTS", kAddressBox);
      return 0;
    }
  }
  List_AddItem(ghBroad, gNextItemData++, address, mask, 0);
  Resort();
  SelectRow(ghBroad, 0);
  SetDlgItemTextW(dialog, kAddressBox, u"");
  SetDlgItemTextW(dialog, kMaskBox, u"");
  EnableWindow(GetDlgItem(dialog, kDeleteButton), TRUE);
  return 1;
}

int DelNetworkSegment(HWND dialog) {
  int selected = int(SendMessageW(ghBroad, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (selected < 0) return 0;
  SendMessageW(ghBroad, LVM_DELETEITEM, WPARAM(selected), 0);
  int count = RowCount();
  if (count > 0) {
    SelectRow(ghBroad, selected > 0 ? selected - 1 : 0);
    return 1;
  }
  SetFocus(GetDlgItem(dialog, kAddButton));
  EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  return 1;
}

void SaveNetworkSegment(HWND) {
  int old = int(GetPrivateProfileIntW(u"UserDefined", u"UDPCount", 0, szAppIniFilename));
  int count = RowCount();
  char16_t number[16];
  ListValueName("%d", count, number);
  WritePrivateProfileStringW(u"UserDefined", u"UDPCount", count ? number : nullptr,
                             szAppIniFilename);
  int last = old > count ? old : count;
  for (int i = 0; i < last; ++i) {
    char16_t udp[16], snm[16];
    ListValueName("UDP%02d", i, udp);
    ListValueName("SNM%02d", i, snm);
    if (i >= count) {
      WritePrivateProfileStringW(u"UserDefined", udp, nullptr, szAppIniFilename);
      WritePrivateProfileStringW(u"UserDefined", snm, nullptr, szAppIniFilename);
      continue;
    }
    DWORD mask = HostOrder(RowText(ghBroad, i, 1).c_str());
    DWORD address = HostOrder(RowText(ghBroad, i, 0).c_str());
    WriteHex(snm, mask);
    WriteHex(udp, address | ~mask);
  }
}

void CloseSegmentProc(HWND dialog) {
  KeepColumnWidths(ghBroad, "SEG%02d", 2);
  ReleaseDialogFont(dialog);
}

INT_PTR SegmentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitSegmentProc(dialog);
      return TRUE;
    case WM_NOTIFY: {
      auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (change->hdr.idFrom != UINT_PTR(kSegmentList)) return FALSE;
      if (change->hdr.code == LVN_COLUMNCLICK) SortIpListView(ghBroad, change->iSubItem);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam != WPARAM(kSegmentList)) return FALSE;
      OnDrawListView(dialog, LVIS_SELECTED | LVIS_FOCUSED, kSegmentList,
                     reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAddButton:
          AddNetworkSegment(dialog);
          return TRUE;
        case kDeleteButton:
          DelNetworkSegment(dialog);
          return TRUE;
        case IDOK:
          SaveNetworkSegment(dialog);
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
      CloseSegmentProc(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// The search dialog's server list: rows from replies, merged by MAC, sorted by column; the
// shared list-view routines (row painting, short strings, ampersands, MAC texts).
#include "discovery/search_list.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "discovery/search_protocol.h"
#include "platform/registry.h"
#include "platform/ui/ui_window.h"
#include "uitext/dialog_layout.h"
#include "uitext/ini_text.h"

// Keeps one heap record per print server, identified by MAC address, as the item data of its list
// row. A reply passes the address, duplicate and row-limit checks, fills a new record and goes in
// as a row; the list is then sorted again, its first row selected and OK enabled. Once inserted, a
// record belongs to its row, and the dialog frees it when the row is deleted. An extended reply
// can also complete a record that a standard reply created. Sorting reads the records and the two
// sort globals, while painting reads the texts held by the control.
HWND ghList = nullptr;
// The column reaches the comparison as a parameter, but the direction is read there from
// giSortOrder, so both must be set before ResortListView runs.
int giSortItem = 0;
int giSortOrder = kSortAscending;

namespace {

void FormatIp(const BYTE address[4], char16_t out[16]) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  for (int i = 0; i < 16; ++i) out[i] = char16_t(BYTE(text[i]));
}

bool IsZeroAddress(const BYTE address[4]) {
  return (address[0] | address[1] | address[2] | address[3]) == 0;
}

// The row whose item data is the record, or -1.
int FindRow(HWND list, const PrintServerInfo* record) {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = LPARAM(record);
  // A start of -1 begins the search before the first row, so row 0 is found too.
  return int(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
}

// The record of the row with this MAC address, or null.
PrintServerInfo* FindByMac(HWND list, const BYTE mac[6]) {
  int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    PrintServerInfo* record = List_GetParam(list, row);
    if (record && std::memcmp(record->mac, mac, 6) == 0) return record;
  }
  return nullptr;
}

void SetRowText(HWND list, int row, int column, const char16_t* text) {
  LVITEMW item{};
  item.iSubItem = column;
  // The structure has no const text pointer because it also serves for reading; setting a text
  // only reads it.
  item.pszText = const_cast<char16_t*>(text);
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&item));
}

// The address of a dotted text as one number, most significant octet first: comparing these
// compares the 8-digit hexadecimal texts of the octets.
DWORD AddressKey(const char16_t* ip) {
  DWORD octets[4] = {0, 0, 0, 0};
  int part = 0;
  for (const char16_t* c = ip; *c && part < 4; ++c) {
    if (*c == u'.') {
      ++part;
    } else if (*c >= u'0' && *c <= u'9') {
      octets[part] = (octets[part] * 10 + DWORD(*c - u'0')) & 0xFF;
    }
  }
  return (octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3];
}

// The text of a record's column, as the system's wide characters.
void ColumnText(const PrintServerInfo& record, int column, wchar_t out[20]) {
  char16_t mac[18];
  const char16_t* text = record.ip;
  if (column == 1) text = record.secondName;
  if (column == 3) text = record.serverName;
  if (column == 2) {
    FormatMacText(record.mac, mac);
    text = mac;
  }
  int i = 0;
  // The longest text is a MAC address of 17 characters, so 19 and a terminator leave room.
  for (; i < 19 && text[i]; ++i) out[i] = wchar_t(text[i]);
  out[i] = 0;
}

// Selects and focuses row 0 and enables OK, after a new row.
void SelectFirstRow(HWND dialog, HWND list) {
  LVITEMW state{};
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // The state change notifies the dialog, which copies the record into its result, so that is done
  // before OK is enabled. Row 0 is the first in sort order, not necessarily the new one.
  SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&state));
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

// A new row for the record, sorted in; the list keeps at most kMaxServerRows.
int AddServerRow(HWND dialog, HWND list, PrintServerInfo* record) {
  char16_t mac[18];
  FormatMacText(record->mac, mac);
  // A failed insertion leaves no row whose deletion would free the record, so it is freed here and
  // the caller must not touch it again.
  if (List_AddItem(list, record, record->ip, record->secondName, mac, record->serverName) < 0) {
    FreeSplMem(record);
    return 0;
  }
  // Rows are inserted at the top, so the sort has to come before row 0 is selected.
  ResortListView(list);
  SelectFirstRow(dialog, list);
  return 1;
}

}  // namespace

// Inserts at the top and returns the row's index, or -1 if the control refuses. On success the row
// holds the record pointer as its item data; on failure the caller still owns the record.
int List_AddItem(HWND list, PrintServerInfo* record, const char16_t* text0, const char16_t* text1,
                 const char16_t* text2, const char16_t* text3) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = 0;
  item.pszText = const_cast<char16_t*>(text0);
  item.lParam = LPARAM(record);
  int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
  if (row < 0) return -1;
  SetRowText(list, row, 1, text1);
  SetRowText(list, row, 2, text2);
  SetRowText(list, row, 3, text3);
  return row;
}

// The form for lists with two texts and an image, whose item data can be anything. Such a list
// must not be read with List_GetParam, which takes the data for a PrintServerInfo.
int List_AddItem(HWND list, LPARAM data, const char16_t* text0, const char16_t* text1, int image) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = 0;
  item.pszText = const_cast<char16_t*>(text0);
  item.lParam = data;
  item.iImage = image;
  int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
  if (row >= 0) SetRowText(list, row, 1, text1);
  return row;
}

// Returns null when the row does not exist. The pointer still belongs to the row and is valid only
// until the row is deleted.
PrintServerInfo* List_GetParam(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item))) return nullptr;
  return reinterpret_cast<PrintServerInfo*>(item.lParam);
}

// Called by the control with the item data of two rows. Addresses compare as numbers and the other
// columns as texts; a missing record counts as equal.
int pfnCompare(LPARAM record1, LPARAM record2, LPARAM column) {
  const auto* a = reinterpret_cast<const PrintServerInfo*>(record1);
  const auto* b = reinterpret_cast<const PrintServerInfo*>(record2);
  if (!a || !b) return 0;
  int result;
  if (column == 0) {
    DWORD keyA = AddressKey(a->ip), keyB = AddressKey(b->ip);
    result = keyA < keyB ? -1 : keyA > keyB ? 1 : 0;
  } else {
    // The system's locale-aware, case-sensitive comparison.
    wchar_t textA[20], textB[20];
    ColumnText(*a, int(column), textA);
    ColumnText(*b, int(column), textB);
    result = std::wcscoll(textA, textB);
  }
  // Negating turns the order round and leaves equal rows equal.
  return giSortOrder == kSortDescending ? -result : result;
}

void ResortListView(HWND list) {
  SendMessageW(list, LVM_SORTITEMS, WPARAM(giSortItem), LPARAM(pfnCompare));
}

// A click on the current column reverses it and a click on another starts ascending. As the dialog
// opens on column 0 ascending, a first click there gives descending addresses.
void SortListView(HWND list, int column) {
  if (column == giSortItem) {
    giSortOrder = giSortOrder == kSortAscending ? kSortDescending : kSortAscending;
  } else {
    giSortItem = column;
    giSortOrder = kSortAscending;
  }
  ResortListView(list);
}

// Six pairs and five colons make 17 characters, which with the terminator fill the 18. The digits
// are upper case, the only letters SubStringToBin reads.
void FormatMacText(const BYTE mac[6], char16_t out[18]) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  for (int i = 0; i < 18; ++i) out[i] = char16_t(BYTE(text[i]));
}

// Leaves an empty text when the record has no row, so the caller need not check for failure. The
// text comes from column 2, the MAC address.
void GetListItemTextMAC(HWND list, const PrintServerInfo* record, char16_t* buffer, int length) {
  if (length <= 0) return;
  buffer[0] = 0;
  int row = FindRow(list, record);
  if (row < 0) return;
  LVITEMW item{};
  item.iSubItem = 2;
  item.pszText = buffer;
  item.cchTextMax = length;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
}

// Zero needs no case of its own, as it shares the final return with every character that is not an
// upper-case hexadecimal digit: 'B' gives 11, 'c' gives 0.
int SubStringToBin(char16_t c) {
  if (c >= u'1' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

int MacStringToBin(BYTE out[6], const char16_t* text) {
  size_t length = std::char_traits<char16_t>::length(text);
  // A colon in third place means pairs three characters apart, otherwise two. The third byte of
  // 00:80:9A:0B:FF:10 is thus read at index 6, and that of 0080C0FFEE01 at index 4.
  size_t step = length > 2 && text[2] == u':' ? 3 : 2;
  for (size_t i = 0; i < 6; ++i) {
    size_t at = i * step;
    // Digits past the end of a short text count as 0, so all six bytes are always written.
    char16_t high = at < length ? text[at] : 0;
    char16_t low = at + 1 < length ? text[at + 1] : 0;
    out[i] = BYTE((SubStringToBin(high) << 4) | SubStringToBin(low));
  }
  return 1;
}

// Adds a row for a standard reply and returns 1, or 0 if nothing was added. The fields are read at
// fixed offsets, so the buffer must hold a complete reply.
int TovInsertPrintServers(HWND dialog, const BYTE* reply, const sockaddr_in* from) {
  HWND list = GetDlgItem(dialog, kServerListId);
  if (!list || IsZeroAddress(reply + kStdAddress)) return 0;
  // A MAC already listed is left as it is, whichever kind of reply brought it, so a standard reply
  // never overwrites extended data.
  if (FindByMac(list, reply + kStdMac)) return 0;
  if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= kMaxServerRows) return 0;
  // The second name is not filled in for this kind but is still shown in column 1, so the record
  // depends on the allocated memory starting as zeros.
  auto* record = static_cast<PrintServerInfo*>(AllocSplMem(sizeof(PrintServerInfo)));
  if (!record) return 0;
  ReplyTextToWide(reply + kStdServerName, kStdServerNameSize, record->serverName);
  std::memcpy(record->mac, reply + kStdMac, 6);
  record->port = from ? ntohs(from->sin_port) : 0;
  record->kind = kKnownFromStandard;
  FormatIp(reply + kStdAddress, record->ip);
  return AddServerRow(dialog, list, record);
}

int TovInsertPrintServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from) {
  HWND list = GetDlgItem(dialog, kServerListId);
  if (!list) return 0;
  // A zero address is refused only for a sender known to be IPv4; without a sender, or with
  // another family, the reply goes on.
  if (from && from->sin_family == AF_INET && IsZeroAddress(reply + kExtAddress)) return 0;
  if (PrintServerInfo* known = FindByMac(list, reply + kExtMac)) {
    // Only a record from a standard reply can be completed, so a repeated extended reply changes
    // nothing.
    if (known->kind != kKnownFromStandard) return 0;
    known->kind = kKnownFromExtended;
    ReplyTextToWide(reply + kExtSecondName, kExtSecondNameSize, known->secondName);
    // The control holds its own copy of the text, so changing the record alone would not show.
    SetRowText(list, FindRow(list, known), 1, known->secondName);
    return 1;
  }
  // Checked after the merge, so a full list can still have its known servers completed.
  if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= kMaxServerRows) return 0;
  auto* record = static_cast<PrintServerInfo*>(AllocSplMem(sizeof(PrintServerInfo)));
  if (!record) return 0;
  ReplyTextToWide(reply + kExtServerName, kExtServerNameSize, record->serverName);
  ReplyTextToWide(reply + kExtSecondName, kExtSecondNameSize, record->secondName);
  std::memcpy(record->mac, reply + kExtMac, 6);
  record->port = from ? ntohs(from->sin_port) : 0;
  record->kind = kKnownFromExtended;
  FormatIp(reply + kExtAddress, record->ip);
  return AddServerRow(dialog, list, record);
}

int SendTo_TovInsertPrintServersEx(HWND dialog, const BYTE* reply, const sockaddr_in* from) {
  return TovInsertPrintServersEx(dialog, reply, from);
}

// Doubling can need twice the source's length plus a terminator in the destination. It is meant
// for DrawText, which takes a single ampersand as the mark of an underlined letter.
void AndToAndAnd(char16_t* destination, const char16_t* source, BOOL doubleIt) {
  for (; *source; ++source) {
    *destination++ = *source;
    if (*source != u'&') continue;
    if (doubleIt) {
      *destination++ = u'&';
    } else if (source[1] == u'&') {
      // Skipping one of each pair turns R&&D into R&D; a lone ampersand is kept.
      ++source;  // the doubled one goes again
    }
  }
  *destination = 0;
}

void MakeShortString(HDC dc, char16_t* text, int width, int offset) {
  constexpr int kMaxShort = 259;
  int length = int(std::char_traits<char16_t>::length(text));
  SIZE size{};
  if (length == 0) return;
  GetTextExtentPoint32W(dc, text, length, &size);
  if (size.cx + offset <= width) return;
  SIZE dots{};
  GetTextExtentPoint32W(dc, u"...", 3, &dots);
  // The loop drops at least one character, so at most 255 remain; with the dots and terminator
  // that is 259, within a buffer of 260.
  if (length > kMaxShort - 3) length = kMaxShort - 3;
  while (length > 0) {
    --length;
    GetTextExtentPoint32W(dc, text, length, &size);
    // At 7 pixels a character, ten characters need 70. In a width of 50 the dots take 21, so four
    // characters are kept: 28 + 21 = 49.
    if (size.cx + dots.cx + offset <= width) break;
  }
  // If nothing fits, the dots stand alone, so even a one-character text needs a buffer of four.
  std::memcpy(text + length, u"...", 4 * sizeof(char16_t));
}

void OnDrawListView(HWND dialog, UINT stateMask, int controlId, const DRAWITEMSTRUCT* item) {
  HWND list = GetDlgItem(dialog, controlId);
  if (!list || !item) return;
  HDC dc = item->hDC;
  bool focused = GetFocus() == list;
  bool showAlways = (GetWindowLongPtrW(list, GWL_STYLE) & LVS_SHOWSELALWAYS) != 0;
  UINT state = UINT(SendMessageW(list, LVM_GETITEMSTATE, item->itemID, LPARAM(stateMask)));
  bool selected = (state & (LVIS_SELECTED | LVIS_FOCUSED)) != 0;
  // A list without the focus shows its selection only if its style asks for that.
  if (!focused && !showAlways) selected = false;

  // Background, focus rectangle and image.
  RECT all{};
  // The message takes the wanted part of the row in the left field and then overwrites the
  // rectangle; the icon and label calls below do the same.
  all.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, item->itemID, LPARAM(&all));
  int background = !selected ? COLOR_WINDOW : focused ? COLOR_HIGHLIGHT : COLOR_ACTIVEBORDER;
  FillRect(dc, &all, GetSysColorBrush(background));
  if (focused && (state & LVIS_FOCUSED)) DrawFocusRect(dc, &all);
  HIMAGELIST images =
      reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  RECT icon{};
  icon.left = LVIR_ICON;
  if (images && SendMessageW(list, LVM_GETITEMRECT, item->itemID, LPARAM(&icon))) {
    ImageList_Draw(images, 0, dc, icon.left, icon.top,
                   ILD_TRANSPARENT | (selected ? ILD_FOCUS : ILD_NORMAL));
  }

  // Each column's text in its own box.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, item->itemID, LPARAM(&label));
  // The label is column 0, and its right edge is where the widths of the later columns are added
  // up from.
  int boundary = label.right;
  int left = label.left + 2;
  int right = label.right - 4;
  for (int column = 0;; ++column) {
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH;
    // There is no column count to ask for here; the first index that fails ends the loop.
    if (!SendMessageW(list, LVM_GETCOLUMNW, WPARAM(column), LPARAM(&info))) break;
    if (column > 0) {
      // With the boundary at 90 and a column 90 wide, the text runs from 96 to 174 and the
      // boundary moves to 180.
      left = boundary + 6;
      boundary += info.cx;
      right = boundary - 6;
    }
    char16_t text[260] = {};
    LVITEMW get{};
    get.iSubItem = column;
    get.pszText = text;
    get.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, LPARAM(&get));
    // At most 259 characters were read, so even if all are ampersands the doubled text needs 519.
    char16_t shown[520];
    AndToAndAnd(shown, text, TRUE);
    shown[259] = 0;
    MakeShortString(dc, shown, right - left, 0);
    UINT align = (info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                 : (info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                    : DT_LEFT;
    RECT box{left, all.top, right, all.bottom};
    DrawTextW(dc, shown, -1, &box, align | DT_SINGLELINE | DT_VCENTER);
  }
}

// The format must take exactly one int: "COLUMN%02d" with 3 gives COLUMN03. Names are cut at 15
// characters.
void ListValueName(const char* format, int index, char16_t out[16]) {
  char name[16];
  std::snprintf(name, sizeof(name), format, index);
  for (int i = 0; i < 16; ++i) out[i] = char16_t(BYTE(name[i]));
}

void InsertKeptColumns(HWND list, const char* widthFormat, const char16_t* const* titleKeys,
                       int* widths, int count) {
  for (int column = 0; column < count; ++column) {
    char16_t name[16];
    ListValueName(widthFormat, column, name);
    DWORD width = 0, size = sizeof(width), type = 0;
    if (ReadRegistry(HKEY_LOCAL_MACHINE, gszMonitorKey, name, &width, &size, &type) &&
        type == REG_DWORD && size == sizeof(width)) {
      // A kept width also replaces the caller's default, which stays in place if the registry has
      // no usable value.
      widths[column] = int(width);
    }
    char16_t title[kIniTextLength];
    LoadStringIni(kDialogIniFile, u"LIST", titleKeys[column], nullptr, title);
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_LEFT;
    info.cx = widths[column];
    info.pszText = title;
    info.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&info));
  }
}

// Must get the same format as InsertKeptColumns, or the widths are not found next time, and must
// run while the list window still exists.
void KeepColumnWidths(HWND list, const char* widthFormat, int count) {
  for (int column = 0; column < count; ++column) {
    char16_t name[16];
    ListValueName(widthFormat, column, name);
    DWORD width = DWORD(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
    WriteRegistry(gszMonitorKey, name, &width, sizeof(width), REG_DWORD);
  }
}

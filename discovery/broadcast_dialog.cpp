// The broadcast-address settings dialog (template 202): the address list, its octet boxes
// and their keyboard hook, and the "UserDefined" list of the search INI.
#include "discovery/broadcast_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/registry_store.h"
#include "discovery/search_protocol.h"
#include "platform/profile.h"
#include "platform/ui/image.h"
#include "uitext/ini_text.h"

// Lets the user edit a list of up to kMaxBroadcastAddresses broadcast addresses, kept in the
// search INI as hex and shown as dotted decimals. BroadcastProc drives it: at WM_INITDIALOG the
// controls are laid out from this table, the list is filled and the keyboard hook set. Add and
// Delete change only the list box, and nothing reaches the INI until OK calls SaveBroadcast.
// WM_DESTROY releases the hook, the bitmap and the font. The bitmap, the hook and the hooked
// dialog are kept in variables shared by the whole file, so only one such dialog can be open at a
// time.
const DlgLayoutRow gDlgBroad[kDlgBroadRows] = {
    {0, u"TITLE", u"BROADCAST", 0, 0, 297, 301}, {234, u"LABEL", u"STC_BC_INFO", 12, 8, 268, 38},
    {235, nullptr, nullptr, 12, 51, 172, 26},    {307, u"EDIT", nullptr, 21, 57, 35, 17},
    {308, u"EDIT", nullptr, 61, 57, 35, 17},     {309, u"EDIT", nullptr, 102, 57, 35, 17},
    {310, u"EDIT", nullptr, 142, 57, 35, 17},    {282, u"BUTTON", u"BTN_ADD", 191, 53, 88, 21},
    {334, u"LIST", nullptr, 12, 84, 172, 107},   {283, u"BUTTON", u"BTN_DEL", 191, 84, 88, 21},
    {IDOK, u"BUTTON", u"OK", 93, 246, 88, 21},   {IDCANCEL, u"BUTTON", u"CANCEL", 191, 246, 88, 21},
    {236, nullptr, nullptr, 4, 235, 283, 2},
};

namespace {

constexpr int kFrame = 235;
constexpr int kOctet1 = 307;
constexpr int kOctet4 = 310;
constexpr int kAddButton = 282;
constexpr int kAddressList = 334;
constexpr int kDeleteButton = 283;
constexpr int kFrameBitmap = 102;
constexpr int kMessageStyle = 48;  // exclamation icon, OK

// Owned from WM_INITDIALOG to WM_DESTROY; null when the frame picture isn't found.
HBITMAP hBitmap = nullptr;
HHOOK gHook = nullptr;
// The dialog whose octet boxes the hook serves; while it is null, MessageProc passes every message
// on.
HWND gHookDialog = nullptr;

// Formats an INI key or number and widens it: "UDP%02d" with 3 gives "UDP03". The text can have at
// most 15 characters, the terminator taking the last place.
void KeyName(const char* format, int index, char16_t out[16]) {
  char name[16];
  std::snprintf(name, sizeof(name), format, index);
  for (int i = 0; i < 16; ++i) out[i] = char16_t(BYTE(name[i]));
}

void ShowMessage(HWND dialog, const char16_t* key) {
  MessageBoxFromIni(dialog, u"ZULMSG.INI", u"MESSAGE", key, u"TITLE", kMessageStyle, nullptr);
}

// Add as a plain push button again, after a refusal.
void PlainAddButton(HWND dialog) {
  // The TRUE asks for a redraw, so the button shows the changed style at once.
  SendDlgItemMessageW(dialog, kAddButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

// From 0 to -1 selects the whole text, ready to be typed over; two equal values only place the
// caret.
void FocusOctet(HWND dialog, int id, int selectFrom, int selectTo) {
  SetFocus(GetDlgItem(dialog, id));
  SendDlgItemMessageW(dialog, id, EM_SETSEL, WPARAM(selectFrom), LPARAM(selectTo));
}

// The caret and selection of an octet box.
void Selection(HWND box, int* start, int* end) {
  DWORD from = 0, to = 0;
  SendMessageW(box, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  *start = int(from);
  *end = int(to);
}

int ListCount(HWND dialog) {
  return int(SendDlgItemMessageW(dialog, kAddressList, LB_GETCOUNT, 0, 0));
}

}  // namespace

// The caller takes over the returned bitmap, which may be null, and must delete it.
HBITMAP InitBroadcastProc(HWND dialog) {
  HFONT font = CreateDialogFont(dialog);
  ResizeDialog(dialog, font, gDlgBroad, kDlgBroadRows, kLayoutSize);
  HBITMAP bitmap = nullptr;
  if (const ImageData* image = FindUiBitmap(kFrameBitmap)) {
    bitmap = CreateBitmapFromImage(*image, kFrameBitmap);
    SendDlgItemMessageW(dialog, kFrame, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap));
  }
  // Three digits are enough for 255, and BroadcastProc relies on this limit to know when a box is
  // full.
  for (int id = kOctet1; id <= kOctet4; ++id) SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, 3, 0);

  int count = int(GetPrivateProfileIntW(u"UserDefined", u"UDPCount", 0, szAppIniFilename));
  if (count < 0) count = 0;
  // A count edited by hand can't fill the list beyond the limit that ChkSameItem keeps for Add.
  if (count > kMaxBroadcastAddresses) count = kMaxBroadcastAddresses;
  if (count == 0) EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  for (int i = 0; i < count; ++i) {
    char16_t key[16], value[32];
    KeyName("UDP%02d", i, key);
    GetPrivateProfileStringW(u"UserDefined", key, u"", value, 32, szAppIniFilename);
    LONG read = Myatol(value, 16);
    DWORD address = read == -1 ? 0 : DWORD(read);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    char16_t wide[16];
    for (int c = 0; c < 16; ++c) wide[c] = char16_t(BYTE(text[c]));
    SendDlgItemMessageW(dialog, kAddressList, LB_ADDSTRING, 0, LPARAM(wide));
  }
  // With a row selected from the start, Delete has something to act on; DelBroadcast and
  // AddBroadcast keep it so while the list isn't empty.
  if (count > 0) SendDlgItemMessageW(dialog, kAddressList, LB_SETCURSEL, 0, 0);
  CreateMessageHook(dialog);
  return bitmap;
}

// Returns 1 when the address may be added, or 0 after telling the user why not. A full list is
// reported first, even if the address is also a duplicate.
int ChkSameItem(HWND dialog, int listId, const char16_t* text) {
  if (SendDlgItemMessageW(dialog, listId, LB_GETCOUNT, 0, 0) >= kMaxBroadcastAddresses) {
    ShowMessage(dialog, u"BROADCAST_ERROR");
    return 0;
  }
  // The -1 makes the search cover the whole list, from its first row.
  if (SendDlgItemMessageW(dialog, listId, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)) != LB_ERR) {
    ShowMessage(dialog, u"IPALREADYEXISTS");
    return 0;
  }
  return 1;
}

// Returns 0 only when ChkSameItem refuses the address; an invalid one gives 1, just like an added
// one, so the result doesn't tell whether the list grew.
int AddBroadcast(HWND dialog) {
  unsigned octets[4];
  for (int i = 0; i < 4; ++i) {
    BOOL number = FALSE;
    // An empty box leaves number FALSE and is refused like a value above 255. Going through a
    // number also drops leading zeros: "010" becomes 10, so the duplicate check compares one
    // spelling.
    octets[i] = GetDlgItemInt(dialog, kOctet1 + i, &number, FALSE);
    if (!number || octets[i] > 255) {
      ShowMessage(dialog, u"INVALIDIPADDRESS");
      FocusOctet(dialog, kOctet1 + i, 0, -1);
      PlainAddButton(dialog);
      return 1;
    }
  }
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  char16_t wide[16];
  for (int c = 0; c < 16; ++c) wide[c] = char16_t(BYTE(text[c]));
  if (std::strcmp(text, "255.255.255.255") == 0) {
    ShowMessage(dialog, u"ADD_BROADCASE_ERROR");
    FocusOctet(dialog, kOctet1, 0, -1);
    PlainAddButton(dialog);
    return 1;
  }
  if (!ChkSameItem(dialog, kAddressList, wide)) return 0;
  // Asked before the row is added and selected: no selection means the list was empty and Delete
  // disabled.
  bool noneSelected = SendDlgItemMessageW(dialog, kAddressList, LB_GETCURSEL, 0, 0) == LB_ERR;
  LRESULT index = SendDlgItemMessageW(dialog, kAddressList, LB_ADDSTRING, 0, LPARAM(wide));
  if (noneSelected) EnableWindow(GetDlgItem(dialog, kDeleteButton), TRUE);
  // Uses the index the list box gave back, which need not be the last row if the list sorts.
  SendDlgItemMessageW(dialog, kAddressList, LB_SETCURSEL, WPARAM(index), 0);
  for (int id = kOctet1; id <= kOctet4; ++id) SetDlgItemTextW(dialog, id, u"");
  return 1;
}

void DelBroadcast(HWND dialog) {
  LRESULT selected = SendDlgItemMessageW(dialog, kAddressList, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  SendDlgItemMessageW(dialog, kAddressList, LB_DELETESTRING, WPARAM(selected), 0);
  int count = ListCount(dialog);
  if (count > 0) {
    // Selects the row that moved up into the gap, or the new last one: of three rows, deleting
    // index 0 selects 0 again, deleting index 2 selects 1.
    LRESULT next = selected < count ? selected : count - 1;
    SendDlgItemMessageW(dialog, kAddressList, LB_SETCURSEL, WPARAM(next), 0);
    return;
  }
  EnableWindow(GetDlgItem(dialog, kDeleteButton), FALSE);
  // A disabled button must not keep the focus, or the keyboard would have nowhere to go.
  SetFocus(GetDlgItem(dialog, kOctet1));
}

void SaveBroadcast(HWND dialog) {
  // The old count has to be read before it is overwritten, as it tells how many keys may be left
  // over.
  int old = int(GetPrivateProfileIntW(u"UserDefined", u"UDPCount", 0, szAppIniFilename));
  int count = ListCount(dialog);
  if (count > 0) {
    char16_t number[16];
    KeyName("%d", count, number);
    WritePrivateProfileStringW(u"UserDefined", u"UDPCount", number, szAppIniFilename);
  } else {
    // A null value removes the key; the next start then reads the count as 0.
    WritePrivateProfileStringW(u"UserDefined", u"UDPCount", nullptr, szAppIniFilename);
  }
  // Runs over the longer of the two lists. With 5 stored addresses and 3 now, UDP00 to UDP02 are
  // written, and UDP03 and UDP04 removed.
  int last = old > count ? old : count;
  for (int i = 0; i < last; ++i) {
    char16_t key[16];
    KeyName("UDP%02d", i, key);
    if (i >= count) {
      WritePrivateProfileStringW(u"UserDefined", key, nullptr, szAppIniFilename);
      continue;
    }
    char16_t text[32] = {};
    // LB_GETTEXT checks no buffer size; the rows come from this file's two formatters and have at
    // most 15 characters.
    SendDlgItemMessageW(dialog, kAddressList, LB_GETTEXT, WPARAM(i), LPARAM(text));
    unsigned o[4] = {0, 0, 0, 0};
    int part = 0;
    // Rows hold only digits and dots, so no other character needs handling: "192" grows as 1, 19,
    // 192, and a dot starts the next octet.
    for (const char16_t* c = text; *c && part < 4; ++c) {
      if (*c == u'.')
        ++part;
      else
        o[part] = o[part] * 10 + unsigned(*c - u'0');
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%02x%02x%02x%02x", o[0] & 0xFF, o[1] & 0xFF, o[2] & 0xFF,
                  o[3] & 0xFF);
    char16_t value[16];
    for (int c = 0; c < 16; ++c) value[c] = char16_t(BYTE(hex[c]));
    WritePrivateProfileStringW(u"UserDefined", key, value, szAppIniFilename);
  }
}

void CreateMessageHook(HWND dialog) {
  gHookDialog = dialog;
  gHook = SetWindowsHookExW(WH_MSGFILTER, MessageProc, nullptr, 0);
}

void FreeMessageHook(HWND) {
  // Can be called without a hook in place; clearing both variables makes a second call harmless
  // too.
  if (gHook) UnhookWindowsHookEx(gHook);
  gHook = nullptr;
  gHookDialog = nullptr;
}

// Moves the caret between the octet boxes as if they were one field. It sees the dialog's messages
// before they are dispatched, acts only on key presses in the four boxes, and hands each one on,
// so the box still gets its key.
LRESULT MessageProc(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  if (code != MSGF_DIALOGBOX || !message || message->message != WM_KEYDOWN || !gHookDialog) {
    return CallNextHookEx(gHook, code, wParam, lParam);
  }
  HWND dialog = gHookDialog;
  int id = GetDlgCtrlID(message->hwnd);
  // Also keeps out keys meant for the list and the buttons, whose arrow and Home keys must work as
  // usual.
  if (GetParent(message->hwnd) != dialog || id < kOctet1 || id > kOctet4) {
    return CallNextHookEx(gHook, code, wParam, lParam);
  }
  int start, end;
  Selection(message->hwnd, &start, &end);
  int length = GetWindowTextLengthW(message->hwnd);
  UINT key = UINT(message->wParam);
  bool plain = !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000);
  // Only with the caret at the very start and nothing selected; elsewhere the key works inside the
  // box. Backspace selects the whole previous octet, Left goes to its end.
  if ((key == VK_BACK || key == VK_LEFT) && id > kOctet1 && start == 0 && end == 0) {
    int previous = id - 1;
    int previousLength = GetWindowTextLengthW(GetDlgItem(dialog, previous));
    if (key == VK_BACK)
      FocusOctet(dialog, previous, 0, -1);
    else
      FocusOctet(dialog, previous, previousLength, previousLength);
  } else if (key == VK_RIGHT && id < kOctet4 && start == end && end == length) {
    // Right at the end of an octet goes to the start of the next one, without selecting it.
    FocusOctet(dialog, id + 1, 0, 0);
  } else if (key == VK_HOME) {
    // Home and End treat the four boxes as one line: first box, start, and last box, end.
    FocusOctet(dialog, kOctet1, 0, 0);
  } else if (key == VK_END) {
    int lastLength = GetWindowTextLengthW(GetDlgItem(dialog, kOctet4));
    FocusOctet(dialog, kOctet4, lastLength, lastLength);
  } else if ((key == VK_OEM_PERIOD || key == VK_DECIMAL) && plain && id < kOctet4 && start == end &&
             start != 0) {
    // A dot after "10" moves on before the box is full. The caret must not be at 0, so a second
    // dot in an empty box doesn't skip an octet.
    FocusOctet(dialog, id + 1, 0, -1);
  }
  // The key itself is always processed further.
  return CallNextHookEx(gHook, code, wParam, lParam);
}

INT_PTR BroadcastProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      hBitmap = InitBroadcastProc(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      WORD code = HIWORD(wParam);
      // The last octet is left out because it has no box to hand the caret to. EN_MAXTEXT covers a
      // fourth digit typed into a full box.
      if (id >= kOctet1 && id < kOctet4 && (code == EN_CHANGE || code == EN_MAXTEXT)) {
        // A full box hands the caret on to the next one.
        HWND box = GetDlgItem(dialog, id);
        int start, end;
        Selection(box, &start, &end);
        // The focus is checked because the code changes box texts as well, for instance when Add
        // empties them; only typing may move the caret.
        if (GetFocus() == box && start == 3 && end == 3) FocusOctet(dialog, id + 1, 0, -1);
        return TRUE;
      }
      switch (id) {
        case kAddButton:
          AddBroadcast(dialog);
          return TRUE;
        case kDeleteButton:
          DelBroadcast(dialog);
          return TRUE;
        case IDOK:
          // Saved while the dialog still exists, as the addresses are read back from its list box.
          SaveBroadcast(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_DESTROY:
      FreeMessageHook(dialog);
      // The frame control only displays the bitmap and doesn't own it, so it has to be deleted
      // here.
      if (hBitmap) DeleteObject(hBitmap);
      hBitmap = nullptr;
      ReleaseDialogFont(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

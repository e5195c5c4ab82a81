// Types, message numbers and notification codes of the windowing model.
#pragma once

#include "platform/message_box.h"
#include "platform/ui/styles.h"
#include "platform/win_types.h"

// Handles. Every handle is a pointer to an object of the model; null means none.
struct UiFont;
// Separate incomplete types let the compiler reject one kind of handle where another is expected,
// such as an HPEN for an HBRUSH. Converting to HGDIOBJ gives up that check, and the way back needs
// a cast.
struct UiBitmap;
struct UiIcon;
struct UiCursor;
struct UiBrush;
struct UiPen;
struct UiPalette;
struct UiImageList;
struct UiDeviceContext;
struct UiMenu;
struct UiHook;
using HFONT = UiFont*;
using HBITMAP = UiBitmap*;
using HICON = UiIcon*;
using HCURSOR = UiCursor*;
using HBRUSH = UiBrush*;
using HPEN = UiPen*;
using HPALETTE = UiPalette*;
using HIMAGELIST = UiImageList*;
using HDC = UiDeviceContext*;  // records what is drawn (a display list)
using HMENU = UiMenu*;         // a window's system menu; CreateWindowExW takes a child id in it
using HHOOK = UiHook*;
using HGDIOBJ = void*;  // any of HFONT, HBITMAP, HBRUSH, HPEN, HPALETTE
using HINSTANCE = HMODULE;
using COLORREF = DWORD;
using ULONG_PTR = uintptr_t;
using LPVOID = void*;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortParameter);

// The tab code treats right and bottom as exclusive: a tab's right edge is the left edge of the
// next, and the width is right - left.
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};

struct MSG {
  // Null for a message posted to a thread and not to a window, as PostThreadMessageW does.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// Word and colour helpers.
constexpr WORD LOWORD(uintptr_t value) {
  return WORD(value & 0xFFFF);
}
// Bits above 31 are dropped. A WM_COMMAND wParam of 0x03000065 splits into control id 101 (LOWORD)
// and code 0x0300, EN_CHANGE (HIWORD).
constexpr WORD HIWORD(uintptr_t value) {
  return WORD((value >> 16) & 0xFFFF);
}
// Both words are widened to unsigned DWORD before the shift, so a high word with its top bit set
// does not shift into a sign bit. A negative coordinate must be cast back to a signed 16-bit type
// after unpacking: -5 is stored as 0xFFFB and otherwise reads as 65531.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return LPARAM(DWORD(low) | (DWORD(high) << 16));
}
// Same packing for wParam. MAKEWPARAM(IDOK, BN_CLICKED) equals plain IDOK, since BN_CLICKED is 0.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return WPARAM(DWORD(low) | (DWORD(high) << 16));
}
constexpr LRESULT MAKELRESULT(WORD low, WORD high) {
  return LRESULT(DWORD(low) | (DWORD(high) << 16));
}
// The result is unsigned here, so widening it to a 64-bit LRESULT does not extend the sign of the
// high word.
constexpr DWORD MAKELONG(WORD low, WORD high) {
  return DWORD(low) | (DWORD(high) << 16);
}
// Red sits in the lowest byte, so the hex form reads blue, green, red: RGB(255, 128, 0) is
// 0x000080FF. The top byte stays zero, which keeps every result distinct from CLR_INVALID and
// CLR_DEFAULT.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
// The three getters ignore the top byte. CLR_NONE would split into 255, 255, 255 and look like
// white, so test for the special values first.
constexpr BYTE GetRValue(COLORREF c) {
  return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
  return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
  return BYTE((c >> 16) & 0xFF);
}
// A resource or system-object number in a name argument (cursors, icons).
inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
  // The result is a number in pointer form and must not be dereferenced. Code that takes a name
  // checks IS_INTRESOURCE before reading it as a string.
  return reinterpret_cast<LPCWSTR>(uintptr_t(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
  // Values up to 65535 count as numbers, and null passes too because its upper bits are also zero.
  return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// Numbers from here up belong to the window's class, so one number can mean different things:
// WM_USER + 101 is UDM_SETRANGE to an up-down control only. Know the receiver before sending one.
constexpr UINT WM_USER = 0x0400;
// A program's own messages to a dialog start here and not at WM_USER, where WM_USER + 0 would be
// taken for DM_GETDEFID.
constexpr UINT WM_APP = 0x8000;

// WM_SIZE kinds, WM_ACTIVATE states, WM_SYSCOMMAND commands.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
// These commands leave the low four bits clear. Windows uses those bits of wParam itself, so a
// handler masks with 0xFFF0 before comparing: 0xF062 & 0xFFF0 is SC_CLOSE.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// WM_GETDLGCODE answers: which keys a control keeps from the dialog manager.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// The answers are bits to be combined: a control that wants arrows and characters answers 0x0081.
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so the two cannot be told apart in an answer.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Command ids of message-box and dialog buttons beyond those of platform/message_box.h.
constexpr int IDABORT = 3;
constexpr int IDIGNORE = 5;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Message-box styles beyond those of platform/message_box.h.
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
// The button set is a number in the low four bits and not a set of flags. MB_YESNOCANCEL (3)
// contains the bit of MB_ABORTRETRYIGNORE (2), so mask first and compare for equality.
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
// The icon needs masking too: MB_ICONWARNING (0x30) has the bits of both MB_ICONHAND and
// MB_ICONQUESTION.
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
// Masking and shifting right by 8 gives the zero-based default button: 0x200 becomes 2, the third
// button. MB_DEFBUTTON1 is 0, so a style that names none means the first.
constexpr UINT MB_DEFMASK = 0xF00;
// Zero, so application-modal is what remains when neither of the next two bits is set.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TOPMOST = 0x40000;

// Buttons.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
// The check state fills the two low bits as a number, and this flag and the next are added above
// it: 5 means checked and pushed. Mask with 3 before comparing a check state.
constexpr int BST_PUSHED = 4;
constexpr int BST_FOCUS = 8;
// Zero, so a WM_COMMAND whose wParam holds nothing but an id reads as a click.
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD BN_DBLCLK = 5;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// Edits.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// Another name for the number of EM_LIMITTEXT. A switch may list only one of the two, as duplicate
// case labels do not compile.
constexpr UINT EM_SETLIMITTEXT = 0x00C5;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

// Static controls.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM IMAGE_ICON = 1;
constexpr WPARAM IMAGE_CURSOR = 2;

// Combo boxes.
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0;
// Item data is an arbitrary value, so an item storing -1 reads the same as this error.
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
// Notification codes repeat between control classes: 1 is also LBN_SELCHANGE, and 5 is
// CBN_EDITCHANGE, LBN_KILLFOCUS and BN_DOUBLECLICKED. A WM_COMMAND handler must look at the
// control id before it interprets the code.
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;

// List boxes.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Goes in the high word of a DM_GETDEFID answer when the dialog has a default button, with the id
// in the low word: id 1 gives 0x534B0001. An answer of 0 then means there is none.
constexpr WORD DC_HASDEFID = 0x534B;

// Notification header and the common notifications (codes are negative numbers as UINT).
struct NMHDR {
  // The header has to stay the first member of the larger notification structures. The receiver
  // gets one pointer in lParam, reads code through NMHDR and only then casts to the larger type.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
constexpr UINT NM_FIRST = 0u;
// Unsigned subtraction wraps by definition, so this is 0xFFFFFFFE, or -2 when viewed as an int.
// Compare codes as UINT to avoid mixing signs.
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;

// List views.
constexpr UINT LVM_FIRST = 0x1000;
// List-view and tab messages have bases of their own. The highest list-view offset here, 116,
// gives 0x1074, well below TCM_FIRST at 0x1300.
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

// The notification blocks do not overlap: the NM_ codes run from -2 to -8, these from -100 to
// -155, the tab codes from -550 to -552, and UDN_DELTAPOS is -722. One switch on the code can
// therefore tell them apart.
constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// Mask bits name the fields of LVITEMW that take part in a call. A field whose bit is clear holds
// nothing the receiver may rely on.
constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
// The LVNI_ search flags have the same values as the matching LVIS_ states. LVNI_ALL is 0 and asks
// for no particular state.
constexpr UINT LVNI_FOCUSED = 0x1;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr UINT LVCF_SUBITEM = 0x8;
constexpr int LVCFMT_LEFT = 0x0;
constexpr int LVCFMT_RIGHT = 0x1;
constexpr int LVCFMT_CENTER = 0x2;
// Extracts the alignment, which is a number and not a set of flags, before comparing it with the
// values above.
constexpr int LVCFMT_JUSTIFYMASK = 0x3;
constexpr WPARAM LVSIL_NORMAL = 0;
constexpr WPARAM LVSIL_SMALL = 1;
constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
constexpr UINT LVFI_PARAM = 0x1;
constexpr UINT LVFI_STRING = 0x2;
// On Windows the caller stores one of these in the left field of the RECT passed to
// LVM_GETITEMRECT. The answer overwrites it, so it must be set again before each call.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
// Negative, so that these two requests cannot be mistaken for a width in pixels.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  // Selects which bits of state count. With state LVIS_SELECTED and a mask of LVIS_SELECTED |
  // LVIS_FOCUSED (0x3), an update selects the row and also clears its focus.
  UINT stateMask;
  // The source string when an item is set, but the caller's output buffer when it is read.
  // cchTextMax gives that buffer's size in characters, not bytes.
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
struct LVCOLUMNW {
  // LVCF_ bits belong here and not LVIF_ ones: 0x1 selects the text of an item but the format of a
  // column.
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};
struct LVFINDINFOW {
  // LVFI_ bits that decide whether psz or lParam is the value searched for.
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
// LVN_ITEMCHANGED, LVN_DELETEITEM (lParam: the row's item data), LVN_COLUMNCLICK (iSubItem).
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
// NM_CLICK and NM_DBLCLK of a list view.
struct NMITEMACTIVATE {
  // The fields down to lParam repeat those of NMLISTVIEW in the same order. Keep the two in step,
  // since handlers may share code for that common part.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// Tab controls.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
constexpr UINT TCN_FIRST = 0u - 550u;
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;  // a nonzero answer keeps the current tab
constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCIF_IMAGE = 0x2;
// Not the value of LVIF_PARAM, which is 0x4. In a list-view mask 0x8 is LVIF_STATE, so the two
// sets of flags must not be mixed.
constexpr UINT TCIF_PARAM = 0x8;
// TabProc reads the mask, text, buffer size, image and lParam from this structure. It does not
// look at dwState or dwStateMask.
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  // Used when the text is read. TabProc ignores it on insert and set, where pszText is the source.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

// Up-down controls.
constexpr UINT UDM_SETRANGE = WM_USER + 101;  // lParam: MAKELPARAM(upper, lower)
// The upper end is in the low word and the lower end in the high word: a range of 0 to 100 is
// MAKELONG(100, 0), which is just 100.
constexpr UINT UDM_GETRANGE = WM_USER + 102;  // MAKELONG(upper, lower)
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position occupies 16 bits, so cast the low word to a signed 16-bit type before use: -5
// arrives as 0xFFFB.
constexpr UINT UDM_GETPOS =
    WM_USER + 104;  // MAKELONG(position, nonzero when the buddy's text is no number)
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam lower, lParam upper
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // wParam int* lower, lParam int* upper
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;  // lParam BOOL* error, or null
// The largest signed 16-bit value, which is as far as the word-packed range messages reach. The
// ...32 messages carry full ints instead. UD_MINVAL mirrors it as -32767 and leaves out -32768.
constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;
constexpr UINT UDN_FIRST = 0u - 721u;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;  // a nonzero answer refuses the change
struct NMUPDOWN {
  NMHDR hdr;
  // iPos is the position before the change and iDelta the proposed step: 7 and -1 ask for 6.
  int iPos;
  int iDelta;
};
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_ENDSCROLL = 8;

// Owner-drawn controls.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODT_LISTVIEW = 102;
// ODA_ bits say why a drawing was requested and go in itemAction, while ODS_ bits describe the
// item's state and go in itemState. Their values overlap: 0x4 is ODA_FOCUS in one and ODS_DISABLED
// in the other.
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_GRAYED = 0x2;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;
constexpr UINT ODS_FOCUS = 0x10;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // the row of a list view; 0 for other controls
  UINT itemAction;
  // Several bits may be set at once, such as 0x11 for a selected item with the focus, so test each
  // bit and do not compare the whole.
  UINT itemState;
  HWND hwndItem;
  HDC hDC;  // records into the control's display list, tagged with the row
  RECT rcItem;
  ULONG_PTR itemData;  // the row's item data
};
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;  // preset to the font height + 4; the parent may change it
  ULONG_PTR itemData;
};

// ShowWindow, SetWindowPos, GetWindow, Get/SetWindowLongPtrW.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
// The NO flags switch parts of the call off, so passing no flags changes size, position and
// z-order together. A call meant only to make a window topmost passes SWP_NOMOVE | SWP_NOSIZE, and
// its zero coordinates are then ignored.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// These are markers for the insert-after argument of SetWindowPos and not windows, so they must
// not be dereferenced. HWND_TOP equals a null handle, so a handle left null by mistake asks for
// the top.
inline HWND const HWND_TOP = reinterpret_cast<HWND>(intptr_t{0});
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t{1});
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// The predefined indexes are negative, which keeps them clear of the byte offsets from 0 upward
// that address a window's extra storage, such as the DWLP_ slots below.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;  // the answer of a dialog procedure that returned TRUE
// Each slot begins where the one before it ends. With 8-byte pointers and results the offsets are
// 0, 8 and 16, and with 4-byte ones 0, 4 and 8, so use the names and not fixed numbers.
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + int(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + int(sizeof(DLGPROC));

// System menu.
constexpr UINT MF_BYCOMMAND = 0x0000;
// MF_ENABLED and MF_BYCOMMAND are both 0 and cannot be tested with a bitwise and. An item is
// enabled when neither MF_GRAYED nor MF_DISABLED is set.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BYPOSITION = 0x0400;

// Message-filter hooks.
constexpr int WH_MSGFILTER = -1;
constexpr int HC_ACTION = 0;
// The MSGF_ values arrive as the code argument of a WH_MSGFILTER hook and tell it whose message
// loop is calling.
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;

// PeekMessageW.
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;

// Virtual keys.
constexpr UINT VK_BACK = 0x08;
// Letter and digit keys need no names here, because their key codes are the ASCII values of '0' to
// '9' and 'A' to 'Z'.
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
// Key codes are not characters: 0x25 is the left arrow in WM_KEYDOWN but a percent sign in
// WM_CHAR.
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
// The other keypad digits follow in order, so digit 7 is VK_NUMPAD0 + 7, or 0x67.
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_DECIMAL = 0x6E;
// The function keys are consecutive: F4 is VK_F1 + 3, or 0x73.
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_PACKET = 0xE7;  // a typed character without a key of its own

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
// The fixed-frame names repeat the numbers of the dialog-frame ones above, so each pair always
// reports the same metric.
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;

// System colours.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
// The 3D names share numbers with the button colours, so a table or switch indexed by colour needs
// one entry for each pair.
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// Cursors and system icons (numbers in a name argument).
inline LPCWSTR const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline LPCWSTR const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline LPCWSTR const IDC_CROSS = MAKEINTRESOURCEW(32515);
inline LPCWSTR const IDC_HAND = MAKEINTRESOURCEW(32649);
inline LPCWSTR const IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
// The icon numbers start at the same value as the cursors: 32512 is both IDC_ARROW and
// IDI_APPLICATION. Only the function that receives the name decides which is meant.
inline LPCWSTR const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDI_HAND = MAKEINTRESOURCEW(32513);
inline LPCWSTR const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline LPCWSTR const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline LPCWSTR const IDI_ASTERISK = MAKEINTRESOURCEW(32516);
// The three aliases copy the pointers above, so they must stay below the constants they name.
inline LPCWSTR const IDI_ERROR = IDI_HAND;
inline LPCWSTR const IDI_WARNING = IDI_EXCLAMATION;
inline LPCWSTR const IDI_INFORMATION = IDI_ASTERISK;

// Fonts.
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGEUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DEFAULT_PITCH = 0;
// Pitch uses the low two bits of lfPitchAndFamily and the FF_ family the high four, so the two are
// combined with a bitwise or.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0;
struct LOGFONTW {
  LONG lfHeight;  // negative: character height; positive: cell height; 0: the default 12
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 characters and the terminating null.
  WCHAR lfFaceName[LF_FACESIZE];
};
struct TEXTMETRICW {
  // The sum of tmAscent and tmDescent. tmInternalLeading is part of it, while tmExternalLeading is
  // extra space between lines and must be added separately.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// GetObjectW of a bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // The distance in bytes from one row to the next. Rows may be padded, so step through bmBits by
  // this and not by the width times the pixel size.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

// Drawing.
constexpr UINT DT_TOP = 0x0;
// DT_LEFT and DT_TOP are 0: they hold when no centre, right or bottom flag is given, and cannot be
// tested as bits.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
// Asks for the rectangle to be measured and adjusted to the text instead of drawing it.
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The same value as CLR_INVALID, so "no colour" and "failed" can be told apart only by where the
// value came from.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
constexpr UINT DI_MASK = 0x1;
constexpr UINT DI_IMAGE = 0x2;
// Equal to DI_MASK | DI_IMAGE, which draws both parts of an icon.
constexpr UINT DI_NORMAL = 0x3;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
// Stock brushes, pens and the font share one series of numbers. 0 is a real entry here, the white
// brush, and does not mean "none".
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int DEFAULT_GUI_FONT = 17;
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Palettes (kept for callers that realise one; colours are drawn as 32-bit pixels).
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // The first element of an array that continues past the structure. A palette of n entries needs
  // sizeof(LOGPALETTE) plus n - 1 more entries: 256 colours take 255 * 4 = 1020 extra bytes.
  // palNumEntries must match what was allocated.
  PALETTEENTRY palPalEntry[1];
};

// Image lists.
constexpr UINT ILC_MASK = 0x1;
constexpr UINT ILC_COLOR = 0x0;
// The value is the colour depth in bits, as 0x18 is 24 and 0x20 is 32. ILC_COLOR24 contains the
// bits of ILC_COLOR8 and ILC_COLOR16, so compare the whole depth after removing ILC_MASK.
constexpr UINT ILC_COLOR4 = 0x4;
constexpr UINT ILC_COLOR8 = 0x8;
constexpr UINT ILC_COLOR16 = 0x10;
constexpr UINT ILC_COLOR24 = 0x18;
constexpr UINT ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0x0;
constexpr UINT ILD_TRANSPARENT = 0x1;
constexpr UINT ILD_FOCUS = 0x2;
// Another name for ILD_FOCUS, just as ILD_BLEND50 is for ILD_SELECTED, so a drawing style cannot
// show which name the caller used.
constexpr UINT ILD_BLEND25 = 0x2;
constexpr UINT ILD_SELECTED = 0x4;
constexpr UINT ILD_BLEND50 = 0x4;
constexpr UINT ILD_MASK = 0x10;

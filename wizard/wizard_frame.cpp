// The add-port wizard's frame: start and end, the page table, switching pages and the frame
// buttons Back, Next and Cancel.
#include "wizard/wizard.h"

#include "core/port.h"
#include "core/resource_dialogs.h"
#include "core/spl_mem.h"
#include "discovery/discovery_library.h"
#include "resources/images.h"
#include "uitext/ini_font.h"
#include "uitext/ini_text.h"
#include "wizard/wizard_state.h"

int giCurPage = 0;
int giPrnMode = int(kProtocolRaw);
int giIeProxy = 0;
int giContMode = 1;
HWND ghPage[kWizardPages] = {};
HWND ghParent = nullptr;
HFONT ghDefFont = nullptr;
WizardPicture gdrbm = {};

const WizardPageInfo gwpi[kWizardPages] = {
    {206, ProtocolProc},   {209, PortNameProc},   {207, LprAddressProc},  {210, LprFinishProc},
    {207, RawAddressProc}, {211, RawFinishProc},  {212, IppSelectProc},   {213, ProxyServerProc},
    {214, PrinterUrlProc}, {215, IppFinishProc},  {216, SmtpWelcomeProc}, {217, SmtpAccountProc},
    {218, SmtpToAdrProc},  {219, SmtpOptionProc},
};

namespace {

constexpr int kFrameRows = 6;
const DlgLayoutRow gDlgAddPort[kFrameRows] = {
    {0, u"TITLE", u"ADDPORT", 0, 0, 536, 333},
    {IDC_WIZ_NEXT, u"BUTTON", u"BTN_NEXT", 340, 283, 88, 21},
    {IDC_WIZ_BACK, u"BUTTON", u"BTN_BACK", 250, 283, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 440, 283, 88, 21},
    {IDC_WIZ_PICTURE, nullptr, nullptr, 4, 4, 150, 262},
    {IDC_WIZ_LINE, nullptr, nullptr, 4, 272, 528, 2},
};

// Where the pages sit in the frame's client area.
constexpr int kPageX = 160;
constexpr int kPageY = 4;

template <typename T>
T* AllocRecord() {
  return static_cast<T*>(AllocSplMem(sizeof(T)));
}

void SetNextLabel(HWND frame, const char16_t* key) {
  char16_t text[kIniTextLength];
  LoadStringIni(kDialogIniFile, u"BUTTON", key, nullptr, text);
  SetDlgItemTextW(frame, IDC_WIZ_NEXT, text);
}

// After Back or Next: Next is the default button again, Back and Cancel plain ones; while a
// page has locked Next (the printer-URL check runs) the styles stay as the page set them.
void ResetButtonStyles(HWND frame) {
  if (!IsWindowEnabled(GetDlgItem(frame, IDC_WIZ_NEXT))) return;
  SendDlgItemMessageW(frame, IDC_WIZ_NEXT, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SendDlgItemMessageW(frame, IDC_WIZ_BACK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessageW(frame, IDCANCEL, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendMessageW(frame, DM_SETDEFID, IDC_WIZ_NEXT, 0);
}

void OnBack(HWND frame) {
  int before = giCurPage;
  SendMessageW(ghPage[giCurPage], WM_WIZ_BACK, 0, 0);
  ResetButtonStyles(frame);
  if (giCurPage != before) SwitchWizardPage(frame, giCurPage);
}

void OnNext(HWND frame) {
  // Enter reaches the frame also while a page has locked Next.
  if (!IsWindowEnabled(GetDlgItem(frame, IDC_WIZ_NEXT))) return;
  int before = giCurPage;
  SendMessageW(ghPage[giCurPage], WM_WIZ_NEXT, 0, 0);
  ResetButtonStyles(frame);
  if (giCurPage == WIZ_FINISHED) {
    EndDialog(frame, 1);
  } else if (giCurPage == WIZ_FAILED) {
    EndDialog(frame, 0);
  } else if (giCurPage != before) {
    SwitchWizardPage(frame, giCurPage);
  }
}

void OnCancel(HWND frame) {
  if (giCurPage == kPagePrinterUrl) {
    SendMessageW(ghPage[kPagePrinterUrl], WM_WIZ_CANCEL, 0, 0);
  } else {
    EndDialog(frame, 0);
  }
}

// Nothing of the wizard outlives its frame but the port it added. A printer check still
// running (a frame ended otherwise than by Cancel) ends first: it reads the working record.
void EndWizard() {
  StopCheckThread();
  if (gdrbm.palette) DeleteObject(gdrbm.palette);
  gdrbm = {};
  if (ghDefFont) DeleteObject(ghDefFont);
  ghDefFont = nullptr;
  FreeSplMem(gpLprPort);
  FreeSplMem(gpIppPort);
  FreeSplMem(gpRawPort);
  FreeSplMem(gpSmtpPort);
  gpLprPort = nullptr;
  gpIppPort = nullptr;
  gpRawPort = nullptr;
  gpSmtpPort = nullptr;
  for (HWND& page : ghPage) page = nullptr;
  ghParent = nullptr;
  if (const DiscoveryListFunctions* list = GetDiscoveryList()) list->ReleaseList();
}

void OnPaint(HWND frame) {
  PAINTSTRUCT paint;
  BeginPaint(frame, &paint);
  EndPaint(frame, &paint);
  DrawGraphics(GetDlgItem(frame, IDC_WIZ_PICTURE), &gdrbm);
}

// Realises the picture's palette in the panel; TRUE when that changed colours.
BOOL RealizePicturePalette(HWND frame) {
  if (!gdrbm.palette) return FALSE;
  HWND panel = GetDlgItem(frame, IDC_WIZ_PICTURE);
  HDC dc = GetDC(panel);
  HPALETTE old = SelectPalette(dc, gdrbm.palette, FALSE);
  UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(panel, dc);
  if (changed) InvalidateRect(panel, nullptr, TRUE);
  return changed ? TRUE : FALSE;
}

}  // namespace

void InitWizardProc(HWND frame) {
  gszPortName[0] = u'\0';
  giPrnMode = int(kProtocolRaw);
  giIeProxy = 0;
  giContMode = 1;
  gpLprPort = AllocRecord<LprPort>();
  gpIppPort = AllocRecord<IppPort>();
  gpRawPort = AllocRecord<RawPort>();
  gpSmtpPort = AllocRecord<SmtpPort>();
  ghParent = frame;

  char16_t iniPath[kIniPathLength];
  GetIniFilePath(kDialogIniFile, iniPath, kIniPathLength);
  ghDefFont = CreateFontIni(frame, u"DEFAULT", iniPath);
  ResizeDialog(frame, ghDefFont, gDlgAddPort, kFrameRows, kLayoutSize);

  gdrbm = {};
  gdrbm.resourceId = IDB_WIZARD;
  CreatePaletteFromDIB(&gdrbm);

  CreateWizradPages(frame);
  giCurPage = kPageProtocol;
  SwitchWizardPage(frame, kPageProtocol);
  SetForegroundWindow(frame);

  if (const DiscoveryListFunctions* list = GetDiscoveryList()) list->InitalizeList();
}

void CreateWizradPages(HWND frame) {
  for (int i = 0; i < kWizardPages; ++i) {
    HWND page = CreateDialogParamW(hInst, gwpi[i].templateId, frame, gwpi[i].proc, 0);
    ghPage[i] = page;
    if (page) SetWindowPos(page, nullptr, kPageX, kPageY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

void SwitchWizardPage(HWND frame, int page) {
  SendMessageW(ghPage[page], WM_WIZ_SETPAGE, 0, 0);
  for (int i = 0; i < kWizardPages; ++i) {
    if (i == page) continue;
    EnableWindow(ghPage[i], FALSE);
    ShowWindow(ghPage[i], SW_HIDE);
  }
  EnableWindow(ghPage[page], TRUE);
  ShowWindow(ghPage[page], SW_SHOW);
  SendMessageW(ghPage[page], WM_WIZ_SETFOCUS, 0, 0);

  switch (page) {
    case kPageProtocol:
      EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), FALSE);
      SetFocus(GetDlgItem(frame, IDC_WIZ_NEXT));
      break;
    case kPagePortName:
    case kPageSmtpToAddr:
      SetNextLabel(frame, u"BTN_NEXT");
      break;
    case kPageLprAddress:
    case kPageRawAddress:
    case kPageIppSelect:
    case kPageProxy:
    case kPageSmtpWelcome:
      EnableWindow(GetDlgItem(frame, IDC_WIZ_BACK), TRUE);
      break;
    case kPageLprFinish:
    case kPageRawFinish:
    case kPageIppFinish:
    case kPageSmtpOption:
      SetNextLabel(frame, u"BTN_FINISH");
      SetFocus(GetDlgItem(frame, IDC_WIZ_NEXT));
      break;
    default:  // the printer-URL and e-mail account pages leave the buttons as they are
      break;
  }
}

INT_PTR WizardProc(HWND frame, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitWizardProc(frame);
      return FALSE;  // the first page has put the focus where it belongs
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_WIZ_BACK:
          OnBack(frame);
          return TRUE;
        case IDC_WIZ_NEXT:
        case IDOK:  // Enter anywhere in the frame
          OnNext(frame);
          return TRUE;
        case IDCANCEL:
          OnCancel(frame);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_WIZ_CANCEL:
      EndDialog(frame, 0);
      return TRUE;
    case WM_PAINT:
      OnPaint(frame);
      return TRUE;
    case WM_QUERYNEWPALETTE:
      SetWindowLongPtrW(frame, DWLP_MSGRESULT, RealizePicturePalette(frame));
      return TRUE;
    case WM_PALETTECHANGED:
      if (HWND(wParam) != frame) RealizePicturePalette(frame);
      return TRUE;
    case WM_DESTROY:
      EndWizard();
      return FALSE;
    default:
      return FALSE;
  }
}

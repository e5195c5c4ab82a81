// The IPP printer-URL page: the URL, its check by a printer query on a thread of its own
// while an animation runs, and stopping that check when the wizard is cancelled.
#include <iterator>
#include <string>

#include "core/port.h"
#include "core/port_list.h"
#include "core/spl_mem.h"
#include "ipp/ipp_port.h"
#include "ipp/ipp_request.h"
#include "ipp/ipp_response.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/tls_session.h"
#include "resources/images.h"
#include "uitext/ini_text.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace {

constexpr int IDC_EARTH = 246;
constexpr int IDC_STATE = 247;
constexpr int IDC_PRINTER_MODEL = 319;
constexpr int kUrlLength = 256;

constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kCollectorTimer = 2;
constexpr UINT kAnimationInterval = 500;  // ms
constexpr UINT kCollectorInterval = 100;  // ms
constexpr DWORD kJoinPoll = 100;          // ms
constexpr DWORD kCheckTimeout = 180000;   // ms
constexpr DWORD kErrorAuthNeeded = 1026;
constexpr DWORD kErrorNotAuthorised = 1027;

constexpr int kUrlRows = 6;
const DlgLayoutRow gDlgIppUrl[kUrlRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_IU_INFO", 0, 0, 360, 60},
    {245, u"LABEL", u"STC_URL", 0, 72, 360, 15},
    {IDC_PRINTER_URL, u"EDIT", nullptr, 0, 89, 360, 21},
    {IDC_EARTH, nullptr, nullptr, 0, 130, 32, 32},
    {IDC_STATE, u"LABEL", u"STC_STATE", 40, 138, 320, 15},
};

// The check's own records: a port and its IPP settings, and the thread asking the printer.
IniPort gCheckPort;
IppPort gCheckIpp;
HANDLE ghCheckThread = nullptr;
int giEarthFrame = 0;
// The URL whose printer's certificate the user accepted in this wizard (the fingerprint is in
// gCheckIpp): a check of another URL starts without it.
std::u16string gAcceptedCertificateUrl;

void ClearCheckRecords() {
  gCheckPort = IniPort{};
  gCheckIpp = IppPort{};
  gCheckIpp.statusSocket = INVALID_SOCKET;
  gAcceptedCertificateUrl.clear();
  gCheckPort.protocol = kProtocolIpp;
  gCheckPort.settings = &gCheckIpp;
}

void FreeModelBuffer() {
  FreeSplMem(gCheckIpp.printerDescription);
  gCheckIpp.printerDescription = nullptr;
}

// Shows the next frame of the animation, or with stop hides it and starts again at the first.
void RotationEarth(HWND page, int id, BOOL stop) {
  HWND control = GetDlgItem(page, id);
  HICON old = reinterpret_cast<HICON>(SendMessageW(control, STM_SETICON, 0, 0));
  if (old) DestroyIcon(old);
  if (stop) {
    KillTimer(page, kAnimationTimer);
    ShowWindow(control, SW_HIDE);
    giEarthFrame = 0;
    return;
  }
  int resource = IDI_EARTH_FIRST + giEarthFrame;
  if (const ImageData* image = FindIcon(WORD(resource))) {
    SendMessageW(control, STM_SETICON, WPARAM(CreateIconFromImage(*image, 32, 32, resource)), 0);
  }
  ShowWindow(control, SW_SHOW);
  giEarthFrame = (giEarthFrame + 1) % kEarthFrames;
}

void EnablePrinterUrlItems(HWND page, BOOL enable) {
  EnableWindow(GetDlgItem(ghParent, IDC_WIZ_BACK), enable);
  EnableWindow(GetDlgItem(ghParent, IDC_WIZ_NEXT), enable);
  EnableWindow(GetDlgItem(page, IDC_PRINTER_URL), enable);
  if (!enable) {
    SendDlgItemMessageW(ghParent, IDC_WIZ_NEXT, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(ghParent, IDCANCEL));
  } else {
    SendDlgItemMessageW(ghParent, IDCANCEL, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(ghParent, IDC_WIZ_NEXT));
  }
  ShowWindow(GetDlgItem(page, IDC_STATE), enable ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(page, IDC_EARTH), enable ? SW_HIDE : SW_SHOW);
}

// The check thread: asks the printer for its attributes. An answer that asks for
// authentication is an answer too.
DWORD IsPrinterUrlThread(void* parameter) {
  auto* port = static_cast<IniPort*>(parameter);
  auto* ipp = static_cast<IppPort*>(port->settings);
  {
    SplSemLock lock;
    ipp->useProxy = gpIppPort->useProxy;
    if (ipp->useProxy == 1) {
      CopyWideField(ipp->proxyName, gpIppPort->proxyName);
      ipp->proxyPort = gpIppPort->proxyPort;
    }
    CopyWideField(ipp->language, gpIppPort->language);
    ipp->statusSocket = INVALID_SOCKET;
    ipp->requestCounter = 1;
    port->errorCode = 0;
    port->timeout = kCheckTimeout;
    if (!ipp->printerDescription) {
      ipp->printerDescription =
          static_cast<char16_t*>(AllocSplMem(kIppPrinterDescriptionChars * sizeof(char16_t)));
    }
    char16_t user[257] = {};
    DWORD size = DWORD(std::size(user));
    GetUserNameW(user, &size);
    size_t length = WideLength(user);
    port->userName = static_cast<char16_t*>(AllocSplMem((length + 1) * sizeof(char16_t)));
    if (port->userName) CopyWide(port->userName, length + 1, user);
  }
  BOOL result = IppGetPrinterInfo(port, kIppQueryModel);
  SplSemLock lock;
  if (port->errorCode == kErrorAuthNeeded || port->errorCode == kErrorNotAuthorised) result = TRUE;
  FreeSplMem(port->userName);
  port->userName = nullptr;
  return result ? 1 : 0;
}

// Starts the check thread; the job status of the check port is cleared first, since a
// cancel of an earlier check marks it.
BOOL SearchPrinterUrlCreateThread(IniPort* port) {
  {
    SplSemLock lock;
    port->jobStatus = 0;
  }
  ghCheckThread = CreateLowPriorityThread(IsPrinterUrlThread, port);
  return ghCheckThread ? TRUE : FALSE;
}

// Takes what the ended check leaves: the URL, its port and the printer's model.
void TakeCheckedUrl() {
  std::u16string model;
  bool hasModel = false;
  {
    SplSemLock lock;
    CopyWideField(gpIppPort->url, gCheckIpp.url);
    gpIppPort->serverPort = gCheckIpp.serverPort;
    CopyWideField(gpIppPort->certificateSha256, gCheckIpp.certificateSha256);
    hasModel = gCheckIpp.printerDescription != nullptr;
    if (hasModel) model = gCheckIpp.printerDescription;
  }
  ProposePortName(gpIppPort->url);
  if (hasModel) {
    SetDlgItemTextW(ghPage[kPageIppFinish], IDC_PRINTER_MODEL, model.c_str());
    FreeModelBuffer();
  }
}

BOOL StartPrinterUrlCheck(HWND page);

// What became of a TLS printer's certificate that could not be verified.
enum class OfferedCertificate { kNone, kDeclined, kAccepted };

// The printer's certificate could not be verified: the user sees its fingerprint and may
// accept it for the port, as add-port asks. A certificate already accepted that is still
// refused (one out of its validity period) is not offered again.
OfferedCertificate OfferCertificate(HWND page) {
  std::u16string shown;
  std::string accepted;
  {
    SplSemLock lock;
    if (gCheckPort.errorCode != kIppErrorCertificate) return OfferedCertificate::kNone;
    shown = gCheckIpp.refusedCertificate;
    for (const char16_t* c = gCheckIpp.certificateSha256; *c; ++c) accepted += char(*c & 0x7f);
  }
  std::string refused;
  for (char16_t c : shown) refused += char(c & 0x7f);
  std::string fingerprint = ParseCertificateFingerprint(refused);
  if (fingerprint.empty() || fingerprint == accepted) return OfferedCertificate::kNone;
  if (MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", u"IPP_CERT_ASK", u"TITLE",
                        MB_YESNO | MB_ICONQUESTION, shown.c_str()) != IDYES) {
    return OfferedCertificate::kDeclined;
  }
  SplSemLock lock;
  CopyWide(gCheckIpp.certificateSha256, std::size(gCheckIpp.certificateSha256),
           std::u16string(fingerprint.begin(), fingerprint.end()));
  gAcceptedCertificateUrl = gCheckIpp.url;
  return OfferedCertificate::kAccepted;
}

// Timer 2: once the thread has ended, unlocks the page and goes on, or asks whether to.
void CollectPrinterUrlResult(HWND page) {
  DWORD exitCode = 0;
  if (!GetExitCodeThread(ghCheckThread, &exitCode)) exitCode = 0;
  if (exitCode == STILL_ACTIVE) return;
  CloseHandle(ghCheckThread);
  ghCheckThread = nullptr;
  KillTimer(page, kCollectorTimer);
  EnablePrinterUrlItems(page, TRUE);
  RotationEarth(page, IDC_EARTH, TRUE);
  if (exitCode == 0) {
    switch (OfferCertificate(page)) {
      case OfferedCertificate::kAccepted:
        // Checked again with the certificate accepted, for the printer's model.
        StartPrinterUrlCheck(page);
        return;
      case OfferedCertificate::kDeclined:
        EditBox_SetFocus(page, IDC_PRINTER_URL);
        return;
      case OfferedCertificate::kNone:
        break;
    }
  }
  bool answeredWithoutTls;
  {
    SplSemLock lock;
    answeredWithoutTls = gCheckPort.errorCode == kIppErrorNotTls;
  }
  if (exitCode == 0 && answeredWithoutTls) {
    // No job of a port with this URL would reach the printer: the URL is not offered as is.
    MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", u"IPP_NOT_TLS_URL", u"TITLE",
                      MB_OK | MB_ICONSTOP, nullptr);
    EditBox_SetFocus(page, IDC_PRINTER_URL);
    return;
  }
  if (exitCode == 0 &&
      MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", u"INVALID_CONNECT", u"TITLE",
                        MB_YESNO | MB_ICONEXCLAMATION, nullptr) != IDYES) {
    EditBox_SetFocus(page, IDC_PRINTER_URL);
    return;
  }
  TakeCheckedUrl();
  giCurPage = kPagePortName;
  SwitchWizardPage(ghParent, kPagePortName);
}

// Locks the page and starts the check of the URL in gCheckIpp.
BOOL StartPrinterUrlCheck(HWND page) {
  RotationEarth(page, IDC_EARTH, FALSE);
  SetTimer(page, kAnimationTimer, kAnimationInterval, nullptr);
  EnablePrinterUrlItems(page, FALSE);
  if (!SearchPrinterUrlCreateThread(&gCheckPort)) {
    EnablePrinterUrlItems(page, TRUE);
    RotationEarth(page, IDC_EARTH, TRUE);
    return FALSE;
  }
  SetTimer(page, kCollectorTimer, kCollectorInterval, nullptr);
  return TRUE;
}

void OnPrinterUrlNext(HWND page) {
  if (ghCheckThread || !IsPrinterUrl(page, &gCheckIpp)) return;  // one check at a time
  if (gAcceptedCertificateUrl != gCheckIpp.url) gCheckIpp.certificateSha256[0] = 0;
  StartPrinterUrlCheck(page);
}

}  // namespace

// Stops a running check: its socket waits end once the check port's job is marked as
// being deleted, and the thread closes its own connection.
void StopCheckThread() {
  if (!ghCheckThread) return;
  {
    SplSemLock lock;
    gCheckPort.jobStatus |= JOB_STATUS_DELETING;
  }
  while (WaitForSingleObject(ghCheckThread, kJoinPoll) == WAIT_TIMEOUT) {
  }
  CloseHandle(ghCheckThread);
  ghCheckThread = nullptr;
}

namespace {

void CancelPrinterUrlThread(HWND page) {
  KillTimer(page, kCollectorTimer);
  KillTimer(page, kAnimationTimer);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  StopCheckThread();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  FreeModelBuffer();
  SendMessageW(ghParent, WM_WIZ_CANCEL, 0, 0);
}

void InitPrinterUrlProc(HWND page) {
  LayoutWizardPage(page, gDlgIppUrl, kUrlRows);
  SendDlgItemMessageW(page, IDC_PRINTER_URL, EM_LIMITTEXT, kUrlLength, 0);
  SetDlgItemTextW(page, IDC_PRINTER_URL, u"ipp://");
  ClearCheckRecords();
  ghCheckThread = nullptr;
  giEarthFrame = 0;
}

}  // namespace

INT_PTR PrinterUrlProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPrinterUrlProc(page);
      return FALSE;
    case WM_WIZ_SETFOCUS:
      EditBox_SetFocus(page, IDC_PRINTER_URL);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = giIeProxy ? kPageProxy : giContMode ? kPageIppSelect : kPageProxy;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      OnPrinterUrlNext(page);
      return PageHandled(page);
    case WM_TIMER:
      if (wParam == kAnimationTimer) RotationEarth(page, IDC_EARTH, FALSE);
      if (wParam == kCollectorTimer && ghCheckThread) CollectPrinterUrlResult(page);
      return TRUE;
    case WM_WIZ_CANCEL:
      CancelPrinterUrlThread(page);
      return PageHandled(page);
    case WM_DESTROY:
      // A wizard closed in another way than by Cancel still waits for its check.
      StopCheckThread();
      RotationEarth(page, IDC_EARTH, TRUE);
      FreeModelBuffer();
      return FALSE;
    default:
      return FALSE;
  }
}

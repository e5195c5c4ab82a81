// The LPR and RAW pages of the wizard: the printer's address with its queue or TCP port, and
// the summary that adds the port.
#include <iterator>
#include <string>

#include "core/port.h"
#include "discovery/search_dialog.h"
#include "platform/text.h"
#include "wizard/field_checks.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace {

// Runs the address and summary pages for LPR and RAW ports. Next on an address page checks the
// fields, proposes a port name from the host plus the queue or TCP port, and sends the wizard to
// the port-name page; the summary then shows the result and calls FinishWizard. Each protocol has
// its own port record and search record, while gszPortName and giCurPage are shared, so the name
// proposed last is the one in force.
constexpr int IDC_QUEUE_LABEL = 240;
constexpr int IDC_TCP_PORT_LABEL = 242;
constexpr int IDC_FINISH_QUEUE = 315;
constexpr WORD kLprDefaultPort = 1063;
constexpr WORD kRawDefaultPort = 9100;
// Limits typing in the queue combo box; the names in gszPortList are far shorter.
constexpr int kQueueLength = 32;
// Five digits hold the largest TCP port, 65535, but also 99999, so this limit does not replace the
// check by IsPortNumber.
constexpr int kTcpPortLength = 5;

// InitAddressPage passes this one count for either address table, so both need exactly this many
// rows; a shorter table would end in zeroed rows.
constexpr int kAddressRows = 7;
// Has no rows for the TCP port controls, which InitLprAddressProc hides.
const DlgLayoutRow gDlgLprAdr[kAddressRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_LA_INFO", 0, 0, 360, 60},
    {243, u"LABEL", u"STC_LA_IP", 0, 72, 360, 15},
    {IDC_ADDRESS, u"EDIT", nullptr, 0, 89, 250, 21},
    {IDC_QUEUE_LABEL, u"LABEL", u"STC_QUE", 0, 124, 250, 15},
    {IDC_QUEUE, u"EDIT", nullptr, 0, 141, 160, 21},
    {IDC_SEARCH, u"BUTTON", u"BTN_SEARCH", 262, 89, 88, 21},
};
// The counterpart for RAW: the port takes the place of the queue, and InitRawAddressProc hides the
// queue controls.
const DlgLayoutRow gDlgRawAdr[kAddressRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_LA_INFO", 0, 0, 360, 60},
    {243, u"LABEL", u"STC_LA_IP", 0, 72, 360, 15},
    {IDC_ADDRESS, u"EDIT", nullptr, 0, 89, 250, 21},
    {IDC_SEARCH, u"BUTTON", u"BTN_SEARCH", 262, 89, 88, 21},
    {IDC_TCP_PORT_LABEL, u"LABEL", u"STC_RA_PORT", 0, 124, 250, 15},
    {IDC_TCP_PORT, u"EDIT", nullptr, 0, 141, 80, 21},
};

constexpr int kFinishRows = 8;
const DlgLayoutRow gDlgLprFinish[kFinishRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_FN_INFO", 0, 0, 360, 60},
    {243, u"LABEL", u"STC_FN_IP", 0, 72, 120, 15},
    {IDC_ADDRESS, u"EDIT", nullptr, 124, 69, 236, 21},
    {240, u"LABEL", u"STC_FN_QUE", 0, 102, 120, 15},
    {IDC_FINISH_QUEUE, u"EDIT", nullptr, 124, 99, 236, 21},
    {238, u"LABEL", u"STC_FN_NAME", 0, 132, 120, 15},
    {IDC_PORT_NAME, u"EDIT", nullptr, 124, 129, 236, 21},
};
// Matches gDlgLprFinish except for the fifth and sixth rows, which show the TCP port in place of
// the queue.
const DlgLayoutRow gDlgRawFinish[kFinishRows] = {
    {0, nullptr, nullptr, 160, 4, 370, 262},
    {234, u"LABEL", u"STC_FN_INFO", 0, 0, 360, 60},
    {243, u"LABEL", u"STC_FN_IP", 0, 72, 120, 15},
    {IDC_ADDRESS, u"EDIT", nullptr, 124, 69, 236, 21},
    {242, u"LABEL", u"STC_FN_PORT", 0, 102, 120, 15},
    {IDC_TCP_PORT, u"EDIT", nullptr, 124, 99, 236, 21},
    {238, u"LABEL", u"STC_FN_NAME", 0, 132, 120, 15},
    {IDC_PORT_NAME, u"EDIT", nullptr, 124, 129, 236, 21},
};

// The queue names offered, in this order.
const char16_t* const gszPortList[] = {u"lp",  u"lp1", u"lp2", u"lp3", u"lp4",
                                       u"lp5", u"lp6", u"lp7", u"lp8"};

// Hiding a control does not switch off its keyboard shortcut, so it is disabled as well.
void HideControl(HWND page, int id) {
  HWND control = GetDlgItem(page, id);
  ShowWindow(control, SW_HIDE);
  EnableWindow(control, FALSE);
}

// Each address page's record of the server its search found.
PrintServerInfo gLprServer;
// Static storage outlives the dialog, so a later search from the same page is handed the record as
// the last one left it.
PrintServerInfo gRawServer;

// Does the part both address pages share. The caller then hides the controls that its table does
// not place.
void InitAddressPage(HWND page, const DlgLayoutRow* table) {
  LayoutWizardPage(page, table, kAddressRows);
  SendDlgItemMessageW(page, IDC_ADDRESS, EM_LIMITTEXT, kAddressLength, 0);
}

// Search: the print-server search dialog with the page's record. After OK the host name is
// the chosen server's second name when the user named ports after it (and it has one), else
// its IP address; the LPR page also takes the server's port. Cancel changes nothing.
void OnAddressSearch(HWND page, PrintServerInfo* server, char16_t* hostName, size_t hostSize,
                     WORD* portNumber) {
  if (RunPrintServerSearch(page, server) != 1) return;
  const char16_t* host = server->nameBasis != kBasedOnAddress && server->secondName[0]
                             ? server->secondName
                             : server->ip;
  CopyWide(hostName, hostSize, host);
  // The RAW page passes null, since its port comes from its own edit field at Next.
  if (portNumber) *portNumber = server->port;
  // The field must show the new host too, because Next checks the address through the page.
  SetDlgItemTextW(page, IDC_ADDRESS, hostName);
}

void OnAddressFocus(HWND page) {
  EditBox_SetFocus(page, IDC_ADDRESS);
  // Takes the default-button look off Search, which it can keep after having had the focus; TRUE
  // redraws it at once.
  SendDlgItemMessageW(page, IDC_SEARCH, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void InitLprAddressProc(HWND page) {
  InitAddressPage(page, gDlgLprAdr);
  // A CB_ message, unlike the EM_ one for the address, because the queue control is a combo box.
  SendDlgItemMessageW(page, IDC_QUEUE, CB_LIMITTEXT, kQueueLength, 0);
  HideControl(page, IDC_TCP_PORT_LABEL);
  HideControl(page, IDC_TCP_PORT);
  ComboBox_InitItems(page);
  // The LPR page shows no port field, so this number stands unless a search stores the port of the
  // chosen server.
  gpLprPort->portNumber = kLprDefaultPort;
}

void InitRawAddressProc(HWND page) {
  InitAddressPage(page, gDlgRawAdr);
  SendDlgItemMessageW(page, IDC_TCP_PORT, EM_LIMITTEXT, kTcpPortLength, 0);
  // The record and the field start with the same number, so they agree before the user edits
  // anything.
  gpRawPort->portNumber = kRawDefaultPort;
  SetDlgItemInt(page, IDC_TCP_PORT, kRawDefaultPort, FALSE);
  HideControl(page, IDC_QUEUE_LABEL);
  HideControl(page, IDC_QUEUE);
}

void OnLprAddressNext(HWND page) {
  if (!IsServerAddress(page, gpLprPort->hostName) || !IsQueueName(page)) return;
  ProposePortName(std::u16string(gpLprPort->hostName) + u"_" + gpLprPort->queueName);
  giCurPage = kPagePortName;
}

void OnRawAddressNext(HWND page) {
  if (!IsServerAddress(page, gpRawPort->hostName) || !IsPortNumber(page, &gpRawPort->portNumber)) {
    return;
  }
  ProposePortName(std::u16string(gpRawPort->hostName) + u"_" +
                  WideFromUtf8(std::to_string(gpRawPort->portNumber)));
  giCurPage = kPagePortName;
}

}  // namespace

// Emptying the list first lets this run again without doubling the entries. The last message
// selects index 0, so the queue starts as lp.
void ComboBox_InitItems(HWND page) {
  SendDlgItemMessageW(page, IDC_QUEUE, CB_RESETCONTENT, 0, 0);
  for (const char16_t* name : gszPortList) {
    SendDlgItemMessageW(page, IDC_QUEUE, CB_ADDSTRING, 0, LPARAM(name));
  }
  SendDlgItemMessageW(page, IDC_QUEUE, CB_SETCURSEL, 0, 0);
}

// Replaces the shared gszPortName that the summary pages show. A name longer than
// kWizardPortNameLength loses its end, and a shorter or empty one is taken whole, as substr stops
// at the end of the text.
void ProposePortName(std::u16string_view name) {
  CopyWide(gszPortName, std::size(gszPortName), name.substr(0, kWizardPortNameLength));
}

INT_PTR LprAddressProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitLprAddressProc(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_SEARCH) return FALSE;
      OnAddressSearch(page, &gLprServer, gpLprPort->hostName, std::size(gpLprPort->hostName),
                      &gpLprPort->portNumber);
      return TRUE;
    case WM_WIZ_SETFOCUS:
      OnAddressFocus(page);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPageProtocol;
      SetDlgItemTextW(page, IDC_ADDRESS, u"");
      // A search may have stored the port of a server whose address was just cleared from the
      // field, so the default has to come back with it.
      gpLprPort->portNumber = kLprDefaultPort;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      OnLprAddressNext(page);
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR RawAddressProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitRawAddressProc(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_SEARCH) return FALSE;
      OnAddressSearch(page, &gRawServer, gpRawPort->hostName, std::size(gpRawPort->hostName),
                      nullptr);
      return TRUE;
    case WM_WIZ_SETFOCUS:
      OnAddressFocus(page);
      return PageHandled(page);
    case WM_WIZ_BACK:
      // Unlike the LPR page, this keeps the address and port fields; both are checked again at
      // Next.
      giCurPage = kPageProtocol;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      OnRawAddressNext(page);
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR LprFinishProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      LayoutWizardPage(page, gDlgLprFinish, kFinishRows);
      return FALSE;
    case WM_WIZ_SETPAGE:
      // Refilled at each showing, since Back leads to pages where the name, host and queue can
      // change.
      SetDlgItemTextW(page, IDC_PORT_NAME, gszPortName);
      SetDlgItemTextW(page, IDC_ADDRESS, gpLprPort->hostName);
      SetDlgItemTextW(page, IDC_FINISH_QUEUE, gpLprPort->queueName);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPagePortName;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      // The protocol constant must name the same kind of port as the record passed beside it.
      FinishWizard(page, gpLprPort, kProtocolLpr);
      return PageHandled(page);
    default:
      return FALSE;
  }
}

INT_PTR RawFinishProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      LayoutWizardPage(page, gDlgRawFinish, kFinishRows);
      return FALSE;
    case WM_WIZ_SETPAGE:
      // Shows the number held in the record, which IsPortNumber was given to fill at Next on the
      // address page.
      SetDlgItemInt(page, IDC_TCP_PORT, gpRawPort->portNumber, FALSE);
      SetDlgItemTextW(page, IDC_PORT_NAME, gszPortName);
      SetDlgItemTextW(page, IDC_ADDRESS, gpRawPort->hostName);
      return PageHandled(page);
    case WM_WIZ_BACK:
      giCurPage = kPagePortName;
      return PageHandled(page);
    case WM_WIZ_NEXT:
      FinishWizard(page, gpRawPort, kProtocolRaw);
      return PageHandled(page);
    default:
      return FALSE;
  }
}

// The checks of the printer-address pages: host address, queue, TCP port, proxy and URL.
#include <iterator>
#include <string>

#include "ipp/ipp_port.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/ui/ui_types.h"
#include "uitext/ini_text.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_state.h"

namespace {

constexpr size_t kQueueLength = 32;

}  // namespace

// The text is judged in a local copy, and out is written only after the last test, so a refused
// address leaves the caller's buffer as it was.
BOOL IsServerAddress(HWND page, char16_t* out) {
  std::u16string address = FieldText(page, IDC_ADDRESS);
  if (address.empty()) return RefuseField(page, u"INVALIDSERVERNAME", IDC_ADDRESS);
  // The resolver may take a while.
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // The length is tested first, so over-long text never reaches the resolver and the copy below
  // fits: 64 characters plus the terminator fill the 65 units.
  BOOL known = address.size() <= size_t(kAddressLength) && IsHostName(address.c_str());
  // The arrow comes back before the result is looked at, so a refusal's message box does not open
  // under the wait cursor.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (!known) return RefuseField(page, u"INVALIDPORTNAME_S", IDC_ADDRESS);
  CopyWide(out, kAddressLength + 1, address);
  return TRUE;
}

BOOL IsQueueName(HWND page) {
  std::u16string queue = FieldText(page, IDC_QUEUE);
  // A control character would end the queue's line of the LPR exchange early.
  if (queue.empty() || queue.size() > kQueueLength || !HasNoControlCharacter(queue)) {
    MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", u"INVALIDQUEUENAME", u"TITLE",
                      MB_ICONEXCLAMATION | MB_OK, nullptr);
    SetFocus(GetDlgItem(page, IDC_QUEUE));
    // A combo box selects its edit text through CB_SETEDITSEL, which is why RefuseField is not
    // used here. The high word 0xFFFF is an end of -1, meaning up to the last character.
    SendDlgItemMessageW(page, IDC_QUEUE, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    return FALSE;
  }
  CopyWide(gpLprPort->queueName, std::size(gpLprPort->queueName), queue);
  return TRUE;
}

BOOL IsPortNumber(HWND page, WORD* out) {
  WORD port = 0;
  // Parsing goes into the local, so out keeps its old value when the field is refused.
  if (!ParseTcpPort(FieldText(page, IDC_TCP_PORT), &port)) {
    return RefuseField(page, u"INVALID_NUMBER", IDC_TCP_PORT);
  }
  *out = port;
  return TRUE;
}

BOOL IsProxyServer(HWND page) {
  std::u16string proxy = FieldText(page, IDC_PROXY);
  if (!IsIppProxyName(proxy)) return RefuseField(page, u"INVALID_PROXYNAME", IDC_PROXY);
  WORD port = 0;
  if (!ParseTcpPort(FieldText(page, IDC_TCP_PORT), &port)) {
    return RefuseField(page, u"INVALID_PROXYNUMBER", IDC_TCP_PORT);
  }
  // Both fields have passed by now. Storing the name any earlier would pair a new proxy with the
  // old port whenever the port is refused.
  CopyWide(gpIppPort->proxyName, std::size(gpIppPort->proxyName), proxy);
  gpIppPort->proxyPort = port;
  return TRUE;
}

BOOL IsPrinterUrl(HWND page, IppPort* port) {
  // The record can change even on a refusal, because the URL is kept as typed. Callers therefore
  // pass a scratch record, not the working one.
  if (!SetIppPrinterUrl(port, FieldText(page, IDC_PRINTER_URL))) {
    return RefuseField(page, u"INVALID_URI", IDC_PRINTER_URL);
  }
  return TRUE;
}

// The checks of the e-mail pages: sender, SMTP server (with its reachability test) and the
// printer's e-mail addresses.
#include <iterator>
#include <string>

#include "core/mail_address.h"
#include "discovery/ping.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/ui/ui_types.h"
#include "uitext/ini_text.h"
#include "wizard/check_support.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_state.h"

namespace {

// The server field as the account check and the Test button take it.
bool ReadServer(HWND page, std::u16string* server) {
  *server = FieldText(page, IDC_SMTP_SERVER);
  return IsServerNameText(*server);
}

}  // namespace

BOOL IsAccountInfo(HWND page) {
  std::u16string name = FieldText(page, IDC_SENDER_NAME);
  if (!IsSenderNameText(name)) return RefuseField(page, u"INVALID_USERNAME", IDC_SENDER_NAME);
  std::u16string address = FieldText(page, IDC_SENDER_ADDR);
  if (!IsSenderAddressText(address)) {
    return RefuseField(page, u"INVALID_FROMADDR", IDC_SENDER_ADDR);
  }
  std::u16string server;
  if (!ReadServer(page, &server)) return RefuseField(page, u"INVALID_SERVNAME", IDC_SMTP_SERVER);
  CopyWide(gpSmtpPort->senderName, std::size(gpSmtpPort->senderName), name);
  CopyWide(gpSmtpPort->senderAddr, std::size(gpSmtpPort->senderAddr), address);
  CopyWide(gpSmtpPort->serverName, std::size(gpSmtpPort->serverName), server);
  return TRUE;
}

BOOL IsSMTPServer(HWND page) {
  std::u16string server;
  if (!ReadServer(page, &server)) return RefuseField(page, u"INVALID_SERVNAME", IDC_SMTP_SERVER);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  std::string host;
  BOOL answered = ToSystemCodePage(server, &host) && SendPing(host.c_str()) ? TRUE : FALSE;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  MessageBoxFromIni(page, u"ZULMSG.INI", u"MESSAGE", answered ? u"PING_SUCCESS" : u"PING_FAILED",
                    u"TITLE_NM", MB_OK | (answered ? MB_ICONINFORMATION : MB_ICONEXCLAMATION),
                    server.c_str());
  return answered;
}

BOOL IsPrinterAddr(HWND page) {
  std::u16string list = FieldText(page, IDC_PRINTER_ADDR);
  if (!IsPrinterAddressList(list)) return RefuseField(page, u"INVALIDTOADDR", IDC_PRINTER_ADDR);
  CopyWide(gpSmtpPort->destAddr, std::size(gpSmtpPort->destAddr), list);
  return TRUE;
}

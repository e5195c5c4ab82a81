// The checks of the wizard's fields: what each accepts, the message it shows when it refuses
// (from section "MESSAGE" of the message file, title "TITLE", exclamation icon, unless said
// otherwise) and where it stores what it accepted. Each returns TRUE when accepted; a refusal
// stores nothing and leaves the focus on the refused field with its text selected. Each runs
// on the thread of the page (its messages are modal to it).
// REQUIRES: the working record a check stores into (wizard_state.h) exists.
#pragma once

#include <string_view>

#include "core/host_address.h"
#include "core/mail_address.h"
#include "platform/socket_calls.h"
#include "platform/ui/ui_window.h"

struct IppPort;

// The fields' control ids.
constexpr int IDC_ADDRESS = 313;    // host name or IP address of an LPR or RAW printer
constexpr int IDC_PORT_NAME = 314;  // port name; the sender name on the e-mail account page
constexpr int IDC_SENDER_NAME = 314;
constexpr int IDC_TCP_PORT = 316;  // TCP port of a RAW printer, or of the proxy
constexpr int IDC_PROXY = 317;
constexpr int IDC_PRINTER_URL = 318;
constexpr int IDC_SENDER_ADDR = 320;
constexpr int IDC_SMTP_SERVER = 321;
constexpr int IDC_PRINTER_ADDR = 322;
constexpr int IDC_QUEUE = 329;

// Longest texts the address fields take.
constexpr int kAddressLength = 64;

// TRUE when no character of the set (and no control character) occurs in text (IsFreeOfChars,
// core/mail_address.h); otherwise the control gets the focus with all its text selected, and
// FALSE. An empty text passes.
BOOL ChkForbiddenChar(HWND page, std::u16string_view text, const char16_t* set, int control);
// TRUE for a dotted address that a printer can have (JudgeDottedAddress, core/host_address.h,
// which also has my_inet_addr), or a name that the system's resolver turns into an IPv4
// address (the address family of the ports). The text goes to the resolver in the system
// code page; a dotted address never does.
BOOL IsHostName(const char16_t* text);

// The address field (313): a host name or address IsHostName accepts, at most 64 characters;
// "INVALIDSERVERNAME" when empty, "INVALIDPORTNAME_S" otherwise. Stores it into out (65
// units). The wait cursor shows while the resolver runs.
BOOL IsServerAddress(HWND page, char16_t* out);
// The queue combo box (329): non-empty, at most 32 characters, no control character;
// "INVALIDQUEUENAME". Stores the queue name of the working LprPort.
BOOL IsQueueName(HWND page);
// The TCP port field (316): decimal digits only, 1 to 65535; "INVALID_NUMBER". Stores it
// into out.
BOOL IsPortNumber(HWND page, WORD* out);
// The proxy fields: address (317) non-empty and at most 256 characters, else
// "INVALID_PROXYNAME"; port (316) decimal digits only, 1 to 65535, else "INVALID_PROXYNUMBER".
// Stores proxy name and port of the working IppPort.
BOOL IsProxyServer(HWND page);
// The printer URL (318), read into the URL of port (the printer check's own record): a URL
// that IppUrlToServerInfo understands (which also fills server, port and path); "INVALID_URI".
BOOL IsPrinterUrl(HWND page, IppPort* port);
// The e-mail account fields in this order: sender name (314, may be empty, at most 255),
// sender address (320, non-empty, at most 64) and SMTP server (321, non-empty, at most 32),
// each free of its set; "INVALID_USERNAME", "INVALID_FROMADDR" or "INVALID_SERVNAME" for the
// first refused. Stores SenderName, SenderAddr and ServerName of the working SmtpPort.
BOOL IsAccountInfo(HWND page);
// The Test button: the SMTP server field (321) as IsAccountInfo checks it, then SendPing under
// the wait cursor; "PING_SUCCESS" (information icon) or "PING_FAILED" (exclamation icon), both
// with title "TITLE_NM" and the server name. Stores nothing; TRUE when the server answered.
BOOL IsSMTPServer(HWND page);
// The printer's e-mail address field (322): at most 200 characters, free of its set, and at
// least one address between the semicolons; "INVALIDTOADDR". Stores DestAddr of the working
// SmtpPort.
BOOL IsPrinterAddr(HWND page);
// The port-name field (314): a name of 1 to 38 characters that can be stored (no backslash,
// no control character), else "NULL_PORT_ERROR"; a name the spooler already knows (any
// monitor's port, ours among them) gives "PORTALREADYEXISTS_S" with the name. Stores it into
// gszPortName.
BOOL IsPortName(HWND page);

// Error recovery: the decision for each error code left by the engines, and the busy-printer
// check of IPP ports.
#include "core/retry.h"

#include <cstdio>

#include "core/job_status_text.h"
#include "core/port_list.h"
#include "core/unattended_policy.h"
#include "ipp/ipp_port.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "uitext/ini_text.h"

const MsgIdKey gMsgIDTable[] = {
    {IDS_LPR_QUEUE_ERR, u"LPR_QUEUE_ERR"},
    {IDS_LPR_RETRY, u"LPR_RETRY"},
    {IDS_IPP_RETRY, u"IPP_RETRY"},
    {IDS_IPP_TIMEOUT, u"IPP_TIMEOUT"},
    {0, nullptr},
};

namespace {

constexpr char16_t kMessageFile[] = u"ZULMSG.INI";

// Message-box styles of the messages.
constexpr UINT kStyleExclamation = MB_ICONEXCLAMATION | MB_OK;     // 48
constexpr UINT kStyleStop = MB_ICONSTOP | MB_OK;                   // 16
constexpr UINT kStyleRetry = MB_ICONEXCLAMATION | MB_RETRYCANCEL;  // 53

// IPP status codes of the error classes 0x0400-0x0508, as the engines store them.
constexpr DWORD kIppStatusFirst = 1024;
constexpr DWORD kIppStatusLast = 1288;

// Severity bit "error" of the IPP settings' state reasons, and the offline bit of the
// printer state word.
constexpr BYTE kSeverityError = 0x08;
constexpr DWORD kPrinterStatusOffline = 0x80;

// Clock time before another attempt for the codes that go on without asking.
constexpr DWORD kQuietRetryPause = 1000;

int ShowMessage(const char16_t* key, UINT style, const char16_t* argument = nullptr) {
  InstallUnattendedPolicy();
  return MessageBoxFromIni(nullptr, kMessageFile, u"MESSAGE", key, u"TITLE", style, argument);
}

// The codes whose answer is the retry prompt: keep the message for the prompt. The first
// failure waits for the user's choice (at most until the prompt goes to the background); a
// further failure while the prompt is on the screen waits its turn as well, so that a printer
// that refuses at once is not asked again in a tight loop.
BOOL AskRetryPrompt(IniPort* port, DWORD messageId) {
  bool open;
  {
    SplSemLock lock;
    port->retryMessage = messageId;
    open = port->retryOpen != 0;
    if (!open) {
      port->retryOpen = 1;
      port->retryAnswer = kRetryAnswerCancel;
    }
  }
  if (open) return WaitRetryTurn(port) != kRetryAnswerCancel ? TRUE : FALSE;
  if (!RetryDlgCreateThread(port)) return FALSE;
  return GetRetryInfo(port) != kRetryAnswerCancel ? TRUE : FALSE;
}

// Codes the user can only answer by restarting the job from its first byte, or, for IPP
// status codes, by reading which one it was.
BOOL AskRestartJob(IniPort* port, DWORD code) {
  RetryDlgExit(port);
  {
    SplSemLock lock;
    port->bytesDelivered = 0;
  }
  if (code >= kIppStatusFirst && code <= kIppStatusLast) {
    ShowIppStatusCode(code);
    return FALSE;
  }
  // The job waits for the answer: the queue says why.
  char16_t text[kIniTextLength];
  LoadStringIni(kMessageFile, u"MESSAGE", u"LPR_RETRY_TOP", nullptr, text);
  SetJobStatusText(port, text);
  const int answer = ShowMessage(u"LPR_RETRY_TOP", kStyleRetry);
  SetJobStatusText(port, nullptr);
  return answer == IDRETRY ? TRUE : FALSE;
}

}  // namespace

void ShowIppStatusCode(DWORD code) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%04x", unsigned(code));
  char16_t argument[16] = {};
  for (int i = 0; digits[i] && i < 15; ++i) argument[i] = char16_t(digits[i]);
  ShowMessage(u"IPP_SEND_ERR_CODE", kStyleStop, argument);
}

const char16_t* FindRetryMessageKey(DWORD id) {
  for (const MsgIdKey* row = gMsgIDTable; row->id != 0; ++row) {
    if (row->id == id) return row->key;
  }
  return nullptr;
}

BOOL ChkRetryFromError(IniPort* port) {
  DWORD code;
  {
    SplSemLock lock;
    code = port->errorCode;
  }
  switch (code) {
    case 1:
      ShowMessage(u"WINSOCK_ERROR", kStyleExclamation);
      return FALSE;
    case 2:
    case 102:
      RetryDlgExit(port);
      ShowMessage(u"IPP_SEND_ERROR", kStyleStop);
      return FALSE;
    case 3:
      return AskRetryPrompt(port, IDS_LPR_RETRY);
    case 101:
    case 105:
      return AskRetryPrompt(port, IDS_IPP_TIMEOUT);
    case 103:
      if (ChkPrnStatProcessing(port)) return TRUE;
      return AskRetryPrompt(port, IDS_IPP_RETRY);
    case 104:
      return AskRetryPrompt(port, IDS_IPP_RETRY);
    case 201:
      return AskRetryPrompt(port, IDS_LPR_QUEUE_ERR);
    case 204:
      ShowMessage(u"TOV95_ERROR", kStyleExclamation);
      return FALSE;
    case 1025:
      RetryDlgExit(port);
      ShowMessage(u"IPP_FORBIDDEN", kStyleStop);
      return FALSE;
    case 1026:
    case 1027:
      RetryDlgExit(port);
      if (ShowPassWordPrompt(port) == 1) return TRUE;
      ShowMessage(u"IPP_NOT_AUTHORIZED", kStyleStop);
      return FALSE;
    case 107:
    case 108: {
      // A certificate refused is never retried: the same one would be presented again.
      RetryDlgExit(port);
      const auto* ipp = static_cast<const IppPort*>(port->settings);
      ShowMessage(code == 107 ? u"IPP_CERT_UNTRUSTED" : u"IPP_CERT_CHANGED", kStyleStop,
                  ipp ? ipp->refusedCertificate : u"");
      return FALSE;
    }
    case 109:
      // A printer that does not speak TLS at the port's URL never will: the URL is wrong.
      RetryDlgExit(port);
      ShowMessage(u"IPP_NOT_TLS", kStyleStop);
      return FALSE;
    case 100:
    case 106:
    case 202:
      // The next attempt follows without asking, after a pause: a server that can't be found
      // or refuses at once is retried calmly, not in a tight loop.
      Sleep(kQuietRetryPause);
      return TRUE;
    default:
      return AskRestartJob(port, code);
  }
}

BOOL ChkPrnStatProcessing(IniPort* port) {
  {
    SplSemLock lock;
    const auto* ipp =
        port->protocol == kProtocolIpp ? static_cast<const IppPort*>(port->settings) : nullptr;
    if (ipp && (ipp->reasonSeverity & kSeverityError)) return FALSE;
    if (port->printerState & kPrinterStatusOffline) return FALSE;
  }
  RetryDlgExit(port);
  return TRUE;
}

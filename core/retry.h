// Error recovery: what to do after a failed transfer, and the prompts shown while printing.
#pragma once

#include <string>
#include <string_view>

#include "core/port.h"
#include "uitext/dialog_layout.h"

struct IppPort;

// Retry answers of the retry prompt.
constexpr WORD kRetryAnswerCancel = 0;
constexpr WORD kRetryAnswerRetry = 1;
constexpr WORD kRetryAnswerBackground = 2;

// Retry message ids, stored in IniPort::retryMessage while a prompt shows them.
constexpr DWORD IDS_LPR_RETRY = 408;
constexpr DWORD IDS_LPR_QUEUE_ERR = 411;
constexpr DWORD IDS_IPP_RETRY = 412;
constexpr DWORD IDS_IPP_TIMEOUT = 415;

// Dialog templates of the prompts.
constexpr int IDD_PASSWORD = 203;
constexpr int IDD_RETRY = 204;
constexpr int IDD_BIDI = 205;
constexpr int IDD_COVERPAGE = 233;

// Retry message id -> key of its text in section "MESSAGE" of the message file; the row of
// id 0 ends the table.
struct MsgIdKey {
  DWORD id;
  const char16_t* key;
};
extern const MsgIdKey gMsgIDTable[];
// The key of a retry message id, or null.
const char16_t* FindRetryMessageKey(DWORD id);

// Layout tables of the prompts and their row counts.
constexpr int kDlgRetryRows = 5;
constexpr int kDlgPassWordRows = 9;
constexpr int kDlgBidiRows = 7;
constexpr int kDlgCoverRows = 13;
extern const DlgLayoutRow gDlgRetry[kDlgRetryRows];
extern const DlgLayoutRow gDlgPassWord[kDlgPassWordRows];
extern const DlgLayoutRow gDlgBidi[kDlgBidiRows];
extern const DlgLayoutRow gDlgCover[kDlgCoverRows];

// Decides from the port's error code whether to try again (1) or give up (0), asking the
// user where the code calls for it. Never called with SpoolerSection held.
BOOL ChkRetryFromError(IniPort* port);
// Shows "IPP_SEND_ERR_CODE" with an IPP status code as four hexadecimal digits ("%04x").
void ShowIppStatusCode(DWORD code);
// 1 when an IPP printer reporting "processing" is simply busy (and closes any retry prompt);
// 0 when its state reasons have the error severity or the printer is offline.
BOOL ChkPrnStatProcessing(IniPort* port);

// The retry prompt. It runs on a thread of its own; the engine's thread and the prompt's
// thread meet in the port's retry answer and retry open fields, under SpoolerSection.
// Starts RetryThread (16384-byte stack, lowest priority) and keeps its handle in the port.
BOOL RetryDlgCreateThread(IniPort* port);
// The prompt thread: shows template 204 modally, then stores the result as the answer.
DWORD RetryThread(void* port);
INT_PTR RetryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Waits in 100 ms steps (at most 300) for the prompt: its answer when it closed, 1 when it
// went to the background (answer 2) or the steps ran out.
WORD GetRetryInfo(IniPort* port);
// A further failure while the prompt is open: waits in 100 ms steps for the retry pause
// (10 s). Cancel (0) when the prompt closes with it or the job is being deleted; else 1.
WORD WaitRetryTurn(IniPort* port);
// Closes the retry prompt if one is open; engines call it after every successful transfer.
// Never called with SpoolerSection held.
BOOL RetryDlgExit(IniPort* port);
// Asks the prompt to close (answer 1), waits for its thread and closes the handle; 1 when
// the prompt ended with answer 0.
BOOL RetryExitThread(IniPort* port);

// The user-name and password prompt of an IPP port (template 203): 1 when credentials were
// entered, 0 when cancelled.
INT_PTR ShowPassWordPrompt(IniPort* port);
INT_PTR PassWordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// What OK of the password prompt does: Basic authentication on, user name and password
// (each cut to 64 characters) copied into the settings in memory only.
void ApplyPassWord(IppPort* settings, const char16_t* userName, const char16_t* password);
// The IPP settings a shown password prompt works on, or null.
IppPort* GetPassWordPromptSettings(HWND dialog);

// The bidirectional-support warning for a port (template 205): 1 go on, 0 cancel the job.
INT_PTR ShowBidiWarning(const char16_t* portName);
INT_PTR BidiErrProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes "ChkBIDIError" (REG_DWORD) into the port's key; false when the key is missing.
BOOL SaveBidiChoice(const char16_t* portName, DWORD dontShowAgain);

// The cover page of an e-mail port's job (template 233): 1 send, 0 cancel.
INT_PTR ShowCoverPage(IniPort* port);
INT_PTR CoverPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// OK of the cover page: checks the fields, stores them in the settings and, when the save
// box is checked, writes the addresses into the port's key. False (after a message and with
// the focus on the field) when an address is refused.
BOOL SaveConfigration(HWND dialog);

// The values of the cover page's fields.
struct CoverPageValues {
  std::u16string senderAddr;
  std::u16string destAddr;
  std::u16string subject;
  std::u16string body;
  bool save = false;
};
// Which field the cover page refuses.
enum class CoverPageRefusal { kNone, kSender, kDestination };
// The sender's address and the printer's addresses as a port keeps them (core/mail_address.h).
CoverPageRefusal CheckCoverPageValues(const CoverPageValues& values);
// Stores checked values in the port's e-mail settings (cut to the fields' sizes) and, when
// values.save is set, writes "SenderAddr" and "DestAddr" into the port's existing key.
BOOL StoreCoverPageValues(IniPort* port, const CoverPageValues& values);

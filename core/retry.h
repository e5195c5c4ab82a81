// Error recovery: what to do after a failed transfer, and the prompts shown while printing.
#pragma once

#include "core/port.h"

// Retry answers of the retry prompt.
constexpr WORD RETRY_ANSWER_CANCEL = 0;
constexpr WORD RETRY_ANSWER_RETRY = 1;
constexpr WORD RETRY_ANSWER_BACKGROUND = 2;

// Decides from the port's error code whether to try again (1) or give up (0), asking the
// user where the code calls for it. Never called with SpoolerSection held.
BOOL ChkRetryFromError(IniPort* port);
// 1 when an IPP printer reporting "processing" is simply busy.
BOOL ChkPrnStatProcessing(IniPort* port);
BOOL RetryDlgCreateThread(IniPort* port);
WORD GetRetryInfo(IniPort* port);
// Closes the retry prompt if one is open; engines call it after every successful transfer.
BOOL RetryDlgExit(IniPort* port);
BOOL RetryExitThread(IniPort* port);
// The bidirectional-support warning for a port: 1 go on, 0 cancel the job.
INT_PTR ShowBidiWarning(const char16_t* portName);
// The cover page of an e-mail port's job.
INT_PTR ShowCoverPage(IniPort* port);

// The retry prompt: its thread, its dialog procedure with the background and flashing timers,
// and the engine's side (waiting for the answer, closing the prompt after a success).
#include "core/job_pipeline.h"
#include "core/job_status_text.h"
#include "core/port_list.h"
#include "core/resource_dialogs.h"
#include "core/retry.h"
#include "core/unattended_policy.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/thread.h"
#include "uitext/ini_text.h"

const DlgLayoutRow gDlgRetry[kDlgRetryRows] = {
    {0, u"TITLE", u"ERROR", 0, 0, 599, 120},
    {284, u"BUTTON", u"BTN_RETRY", 207, 63, 88, 21},
    {IDCANCEL, u"BUTTON", u"CANCEL", 306, 63, 88, 21},
    {234, u"LABEL", nullptr, 65, 15, 508, 46},
    {240, nullptr, nullptr, 12, 11, 32, 32},
};

namespace {

constexpr int kRetryButton = 284;
constexpr int kMessageLabel = 234;

// Timer 1 sends the prompt to the background after 10 s; timer 2 then flashes it every
// second and closes it once the engine has asked for that.
constexpr UINT_PTR kBackgroundTimer = 1;
constexpr UINT_PTR kFlashTimer = 2;
constexpr UINT kBackgroundDelay = 10000;  // ms
constexpr UINT kFlashInterval = 1000;     // ms

// GetRetryInfo's steps and RetryExitThread's check interval.
constexpr DWORD kRetryInfoStep = 100;  // ms
constexpr int kRetryInfoSteps = 300;
constexpr DWORD kExitCheckInterval = 1000;  // ms

IniPort* DialogPort(HWND dialog) {
  return reinterpret_cast<IniPort*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

WORD ReadAnswer(IniPort* port) {
  SplSemLock lock;
  return port->retryAnswer;
}

// Waits for a prompt thread that has ended or is ending and closes its handle.
void JoinRetryThread(HANDLE thread) {
  if (!thread) return;
  while (WaitForSingleObject(thread, kExitCheckInterval) == WAIT_TIMEOUT) {
  }
  CloseHandle(thread);
}

HANDLE TakeRetryThread(IniPort* port) {
  SplSemLock lock;
  HANDLE thread = port->retryThread;
  port->retryThread = nullptr;
  return thread;
}

void InitRetryProc(HWND dialog, IniPort* port) {
  RemoveMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(port));

  HFONT font = CreateDialogFont(dialog);

  DWORD messageId;
  {
    SplSemLock lock;
    messageId = port->retryMessage;
  }
  if (const char16_t* key = FindRetryMessageKey(messageId)) {
    char16_t text[kIniTextLength];
    LoadStringIni(u"ZULMSG.INI", u"MESSAGE", key, nullptr, text);
    SetDlgItemTextW(dialog, kMessageLabel, text);
    SetJobStatusText(port, text);
  }
  ResizeDialog(dialog, font, gDlgRetry, kDlgRetryRows, kLayoutSize);

  SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(dialog);
  SetTimer(dialog, kBackgroundTimer, kBackgroundDelay, nullptr);
}

void OnRetryTimer(HWND dialog, IniPort* port, UINT_PTR id) {
  if (id == kBackgroundTimer) {
    KillTimer(dialog, kBackgroundTimer);
    bool closeAsked;
    {
      SplSemLock lock;
      closeAsked = port->retryAnswer == kRetryAnswerRetry;
      if (!closeAsked) port->retryAnswer = kRetryAnswerBackground;
    }
    if (closeAsked) {
      EndDialog(dialog, kRetryAnswerRetry);
      return;
    }
    SetTimer(dialog, kFlashTimer, kFlashInterval, nullptr);
  } else if (id == kFlashTimer) {
    if (ReadAnswer(port) == kRetryAnswerRetry) {
      EndDialog(dialog, kRetryAnswerCancel);
      return;
    }
    FlashWindow(dialog, TRUE);
  }
}

// Cancel while the engine retries in the background: nobody else will stop the job, so the
// prompt cancels it in the spooler itself.
void OnRetryCancel(HWND dialog, IniPort* port) {
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  bool background;
  {
    SplSemLock lock;
    background = port->retryAnswer == kRetryAnswerBackground;
    printer = port->printer;
    jobId = port->jobId;
  }
  if (background) SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
  EndDialog(dialog, kRetryAnswerCancel);
}

}  // namespace

BOOL RetryDlgCreateThread(IniPort* port) {
  // A prompt the user closed earlier has left its thread's handle behind.
  JoinRetryThread(TakeRetryThread(port));
  InstallUnattendedPolicy();
  HANDLE thread = CreateLowPriorityThread(RetryThread, port);
  SplSemLock lock;
  port->retryThread = thread;
  if (!thread) {
    port->retryOpen = 0;
    port->retryAnswer = kRetryAnswerCancel;
    return FALSE;
  }
  return TRUE;
}

DWORD RetryThread(void* parameter) {
  auto* port = static_cast<IniPort*>(parameter);
  INT_PTR result = DialogBoxParamW(hInst, IDD_RETRY, nullptr, RetryProc, LPARAM(port));
  // Whatever ended the prompt, the job no longer waits for what it said.
  SetJobStatusText(port, nullptr);
  SplSemLock lock;
  port->retryOpen = 0;
  port->retryAnswer = result == kRetryAnswerRetry ? kRetryAnswerRetry : kRetryAnswerCancel;
  return 0;
}

INT_PTR RetryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitRetryProc(dialog, reinterpret_cast<IniPort*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (IniPort* port = DialogPort(dialog)) OnRetryTimer(dialog, port, wParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kRetryButton) {
        EndDialog(dialog, kRetryAnswerRetry);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        if (IniPort* port = DialogPort(dialog)) OnRetryCancel(dialog, port);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(dialog, kFlashTimer);
      ReleaseDialogFont(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

WORD GetRetryInfo(IniPort* port) {
  for (int step = 0; step < kRetryInfoSteps; ++step) {
    {
      SplSemLock lock;
      if (port->retryAnswer == kRetryAnswerBackground) return kRetryAnswerRetry;
      if (!port->retryOpen) return port->retryAnswer;
    }
    Sleep(kRetryInfoStep);
  }
  return kRetryAnswerRetry;
}

WORD WaitRetryTurn(IniPort* port) {
  for (DWORD waited = 0; waited < kBackgroundDelay; waited += kRetryInfoStep) {
    if (ChkJobStop(port)) return kRetryAnswerCancel;
    {
      SplSemLock lock;
      if (!port->retryOpen) return port->retryAnswer;
    }
    Sleep(kRetryInfoStep);
  }
  return kRetryAnswerRetry;
}

BOOL RetryDlgExit(IniPort* port) {
  bool open;
  {
    SplSemLock lock;
    open = port->retryOpen != 0;
  }
  if (open) {
    RetryExitThread(port);
    SplSemLock lock;
    port->retryOpen = 0;
  } else {
    JoinRetryThread(TakeRetryThread(port));
  }
  return TRUE;
}

BOOL RetryExitThread(IniPort* port) {
  {
    SplSemLock lock;
    port->retryAnswer = kRetryAnswerRetry;
  }
  JoinRetryThread(TakeRetryThread(port));
  return ReadAnswer(port) == kRetryAnswerCancel ? TRUE : FALSE;
}

// The answers given to the monitor's dialogs and message boxes when nobody is at the screen:
// no view attached and no test driving them. Each answer can be changed by a registry value
// under the monitor key (see README, "When nobody is at the screen").
#include "core/unattended_policy.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "core/registry_store.h"
#include "core/retry.h"
#include "ipp/ipp_port.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/ui/ui_window.h"

namespace {

std::atomic<bool> gbPolicyEnabled{true};
std::once_flag gPolicyInstalled;
// The handler that was there before the policy; called first.
std::atomic<UiDialogShownHandler> gpPreviousHandler{nullptr};

// The timers on a message box and on the retry prompt that answer Retry after the pause (the
// prompt's own timers are 1 and 2).
constexpr UINT_PTR kRetryAnswerTimer = 0x4842;
constexpr UINT_PTR kRetryPromptTimer = 0x4843;

// The monitor's dialog templates.
constexpr WORD kFirstTemplate = 200;
constexpr WORD kLastTemplate = 233;

// Controls of the prompts the policy answers.
constexpr int kRetryPromptRetry = 284;
constexpr int kUserNameField = 311;
constexpr int kPassWordField = 312;
constexpr int kCoverSender = 320;
constexpr int kCoverDest = 322;
constexpr int kCoverSave = 306;

bool PolicyActs() {
  return gbPolicyEnabled.load() && !IsUiViewAttached();
}

DWORD ReadPolicyValue(const char16_t* name, DWORD fallback) {
  RegKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return fallback;
  }
  DWORD value = fallback;
  RegGetDWORD(key.get(), name, &value);
  return value;
}

// A click on the button as a person would give it; the dialog's loop carries it out.
bool Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  UiInput click;
  click.kind = UiInputKind::kClick;
  return button && PostUiInput(button, click);
}

std::u16string FieldText(HWND dialog, int id) {
  char16_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// The timers that choose Retry after the pause: on a message box, and on the retry prompt.
void AnswerRetryLater(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (PolicyActs()) Press(window, id == kRetryPromptTimer ? kRetryPromptRetry : IDRETRY);
}

// The pause before Retry is chosen, in clock milliseconds.
DWORD RetryPause() {
  return std::max(kUnattendedRetryDelayMin,
                  ReadPolicyValue(kUnattendedRetryDelay, kUnattendedRetryDelayMin));
}

// A box with Retry is answered Retry only after a pause, so that a printer that is gone is
// retried calmly; any other box gets its positive answer.
void AnswerMessageBox(HWND box) {
  // Nobody reads the box: what it says goes where an unseen box's text goes.
  char16_t text[1024] = {};
  char16_t caption[256] = {};
  GetDlgItemTextW(box, kMessageBoxTextId, text, int(std::size(text)));
  GetWindowTextW(box, caption, int(std::size(caption)));
  WriteUnseenMessageBox(text, caption);
  if (GetDlgItem(box, IDRETRY)) {
    if (ReadPolicyValue(kUnattendedRetryMessage, 1) == 0) {
      Press(box, IDCANCEL);
      return;
    }
    SetTimer(box, kRetryAnswerTimer, UINT(RetryPause()), AnswerRetryLater);
    return;
  }
  for (int answer : {IDOK, IDYES}) {
    if (Press(box, answer)) return;
  }
}

void AnswerRetryPrompt(HWND dialog) {
  switch (ReadPolicyValue(kUnattendedRetryPrompt, kUnattendedPromptStay)) {
    case kUnattendedPromptRetry:
      // After the pause, as a box with Retry is answered: the job is retried calmly.
      SetTimer(dialog, kRetryPromptTimer, UINT(RetryPause()), AnswerRetryLater);
      break;
    case kUnattendedPromptCancel:
      Press(dialog, IDCANCEL);
      break;
    default:
      // The prompt's own timers send it to the background; the job keeps retrying.
      break;
  }
}

void AnswerPassWordPrompt(HWND dialog) {
  const IppPort* settings = GetPassWordPromptSettings(dialog);
  if (ReadPolicyValue(kUnattendedPassword, 0) == 1 && settings && settings->userName[0]) {
    SetDlgItemTextW(dialog, kUserNameField, settings->userName);
    SetDlgItemTextW(dialog, kPassWordField, settings->password);
    Press(dialog, IDOK);
    return;
  }
  Press(dialog, IDCANCEL);
}

// OK with the values the page was filled with, without saving them again; Cancel when they
// would be refused (nobody could correct them).
void AnswerCoverPage(HWND dialog) {
  CoverPageValues values;
  values.senderAddr = FieldText(dialog, kCoverSender);
  values.destAddr = FieldText(dialog, kCoverDest);
  if (ReadPolicyValue(kUnattendedCoverPage, 1) == 1 &&
      CheckCoverPageValues(values) == CoverPageRefusal::kNone) {
    CheckDlgButton(dialog, kCoverSave, BST_UNCHECKED);
    Press(dialog, IDOK);
    return;
  }
  Press(dialog, IDCANCEL);
}

}  // namespace

void AnswerUnattended(WORD templateId, HWND dialog) {
  if (UiDialogShownHandler previous = gpPreviousHandler.load()) previous(templateId, dialog);
  if (!PolicyActs()) return;
  switch (templateId) {
    case kMessageBoxTemplateId:
      AnswerMessageBox(dialog);
      break;
    case IDD_RETRY:
      AnswerRetryPrompt(dialog);
      break;
    case IDD_PASSWORD:
      AnswerPassWordPrompt(dialog);
      break;
    case IDD_BIDI:
      Press(dialog, ReadPolicyValue(kUnattendedBidi, 1) == 1 ? IDYES : IDNO);
      break;
    case IDD_COVERPAGE:
      AnswerCoverPage(dialog);
      break;
    default:
      // Any other dialog of the monitor (the wizard, a configuration dialog) needs a person:
      // cancel it.
      if (templateId >= kFirstTemplate && templateId <= kLastTemplate) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      break;
  }
}

void InstallUnattendedPolicy() {
  std::call_once(gPolicyInstalled,
                 [] { gpPreviousHandler = SetDialogShownHandler(AnswerUnattended); });
}

void SetUnattendedPolicyEnabled(bool enabled) {
  gbPolicyEnabled = enabled;
}

bool IsUnattendedPolicyEnabled() {
  return gbPolicyEnabled.load();
}

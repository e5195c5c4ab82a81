// The answers given to the monitor's dialogs and message boxes when nobody is at the screen.
#pragma once

#include "platform/ui/ui_view.h"

// Registry values under the monitor key that change the answers (REG_DWORD).
inline constexpr char16_t kUnattendedRetryPrompt[] = u"UnattendedRetryPrompt";
inline constexpr char16_t kUnattendedRetryMessage[] = u"UnattendedRetryMessage";
inline constexpr char16_t kUnattendedRetryDelay[] = u"UnattendedRetryDelay";
inline constexpr char16_t kUnattendedPassword[] = u"UnattendedPassword";
inline constexpr char16_t kUnattendedBidi[] = u"UnattendedBidi";
inline constexpr char16_t kUnattendedCoverPage[] = u"UnattendedCoverPage";

// UnattendedRetryPrompt: what the retry prompt gets.
constexpr DWORD kUnattendedPromptStay = 0;    // stays open, the job retries in the background
constexpr DWORD kUnattendedPromptRetry = 1;   // Retry
constexpr DWORD kUnattendedPromptCancel = 2;  // Cancel
// The pause before a message box with a Retry button is answered Retry, in clock
// milliseconds; UnattendedRetryDelay may only make it longer.
constexpr DWORD kUnattendedRetryDelayMin = 10000;

// Installs the policy as the windowing model's dialog-shown handler, once per process (a
// handler that was there before is still called first). The monitor does it at start and
// before its first dialog.
void InstallUnattendedPolicy();
// The policy answers only while it is enabled and no view is attached. A test that answers
// dialogs with the robot turns it off. Enabled by default.
void SetUnattendedPolicyEnabled(bool enabled);
bool IsUnattendedPolicyEnabled();
// The handler itself: answers a dialog or message box that was just shown, on its thread.
void AnswerUnattended(WORD templateId, HWND dialog);

// Test support for the wizard: a spooler that knows two local ports beside ours, and name
// look-ups that never leave the machine.
#pragma once

#include <netdb.h>

#include <functional>
#include <string>
#include <vector>

#include "core/port_list.h"
#include "platform/spooler.h"

// The spooler of these tests knows two local ports and every port of ours.
inline BOOL EnumLocalAndOurPorts(char16_t*, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                                 DWORD* returned) {
  static std::vector<std::u16string> names;
  names = {u"LPT1:", u"FILE:"};
  {
    SplSemLock lock;
    for (IniPort* port = pIniFirstPort; port; port = port->next) names.push_back(port->name);
  }
  *returned = 0;
  *needed = DWORD(names.size() * sizeof(PORT_INFO_2W));
  if (level != 2 || !buffer || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* records = reinterpret_cast<PORT_INFO_2W*>(buffer);
  for (size_t i = 0; i < names.size(); ++i) records[i] = {names[i].data(), nullptr, nullptr, 1, 0};
  *returned = DWORD(names.size());
  return TRUE;
}

// Name look-ups of these tests never leave the machine: localhost and numeric texts go to the
// system's resolver (numeric texts as numbers only), every other name is not found, as a name
// unknown to DNS would be. The names asked are kept.
inline std::vector<std::string> gLookedUp;
inline int GuardedGetaddrinfo(const char* node, const char* service, const addrinfo* hints,
                              addrinfo** result) {
  gLookedUp.push_back(node ? node : "");
  std::string name = node ? node : "";
  bool numeric = !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
  if (name != "localhost" && !numeric) return EAI_NONAME;
  addrinfo numericHints = hints ? *hints : addrinfo{};
  if (numeric) numericHints.ai_flags |= AI_NUMERICHOST;
  return ::getaddrinfo(node, service, &numericHints, result);
}

#include <memory>
#include <utility>

#include "core/dialog_test_support.h"
#include "core/port_dialogs.h"
#include "platform/socket_calls.h"
#include "testing/run_program.h"
#include "wizard/wizard.h"

// The wizard opened through AddPortW on a thread of its own and walked by the robot, with
// the spooler and name look-ups above. The port it adds can be compared with the one the
// harbrane command stores for the same settings.
class WizardTest : public DialogTest {
 protected:
  using Outcome = std::pair<BOOL, DWORD>;  // AddPortW's result and last-error

  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    spooler_ = *RecordingSpooler::Functions();
    spooler_.enumPorts = EnumLocalAndOurPorts;
    SetSpooler(&spooler_);
    calls_ = GetSystemSocketCalls();
    calls_.getaddrinfo = GuardedGetaddrinfo;
    SetSocketCalls(&calls_);
  }
  void TearDown() override {
    call_.reset();
    SetSocketCalls(nullptr);
    DialogTest::TearDown();
  }

  // Opens the wizard; false (with the test failed) when its frame does not show.
  // prepare, when given, runs first on the wizard's thread; false there ends the call.
  bool Open(std::function<bool()> prepare = nullptr) {
    call_ = std::make_unique<AsyncCall<Outcome>>([prepare] {
      if (prepare && !prepare()) return Outcome(FALSE, ERROR_NOT_SUPPORTED);
      char16_t monitor[] = u"Harbrane Port";
      SetLastError(ERROR_SUCCESS);
      BOOL result = AddPortW(nullptr, nullptr, monitor);
      return Outcome(result, GetLastError());
    });
    frame_ = robot_.WaitForDialog(IDD_ADDPORT);
    EXPECT_NE(frame_, nullptr);
    return frame_ != nullptr;
  }
  // How the wizard ended.
  Outcome Result() { return call_ ? call_->Get() : Outcome(-1, 0); }

  // The page shown, or -1.
  static int Shown() {
    for (int i = 0; i < kWizardPages; ++i) {
      if (ghPage[i] && IsWindowVisible(ghPage[i])) return i;
    }
    return -1;
  }
  // Selects the whole text of the field (an edit or the edit of a combo box) and types over
  // it; an empty text is typed as a backspace.
  bool Fill(int id, std::u16string_view text) {
    HWND control = robot_.Control(frame_, id);
    if (!control || !robot_.SetFocus(frame_, id)) return false;
    char16_t name[32] = {};
    GetClassNameW(control, name, 32);
    if (std::u16string_view(name) == u"COMBOBOX") {
      SendMessageW(control, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    } else {
      SendMessageW(control, EM_SETSEL, 0, -1);
    }
    return robot_.Type(frame_, id, text.empty() ? u"\b" : text);
  }
  bool Next() { return robot_.Click(frame_, IDC_WIZ_NEXT); }
  bool Back() { return robot_.Click(frame_, IDC_WIZ_BACK); }
  bool Cancel() { return robot_.Click(frame_, IDCANCEL); }
  // Answers the message box of the key (with its argument) and returns true when it came.
  bool AnswerMessage(const char16_t* key, int answer = IDOK, const char16_t* argument = nullptr) {
    HWND box = robot_.WaitForMessageBox(Message(key, argument));
    if (!box) return false;
    return robot_.Answer(box, answer);
  }
  std::u16string Label(const char16_t* key) { return IniText(kDialogIniFile, u"BUTTON", key); }

  // harbrane on a registry: its output (status 0 expected).
  static std::string Harbrane(const std::string& registry, std::vector<std::string> arguments,
                              const std::string& input = "") {
    arguments.insert(arguments.begin(), {"--registry", registry});
    ProgramResult result =
        RunProgram(GetBuildBinFolder() + "/harbrane", arguments, {"HARBRANE_VIEW=none"}, input);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
  // What harbrane show prints of the port the wizard stored, and of the port that harbrane
  // add-port stores from the arguments into a registry of its own.
  std::string ShownByWizard(const std::string& name) {
    return Harbrane(registryPath_, {"show", name});
  }
  std::string ShownByCommand(const std::string& name, std::vector<std::string> addArguments,
                             const std::string& input = "") {
    std::string registry = dir_.file("command.db");
    addArguments.insert(addArguments.begin(), "add-port");
    Harbrane(registry, addArguments, input);
    return Harbrane(registry, {"show", name});
  }

  SpoolerFunctions spooler_{};
  SocketCalls calls_{};
  std::unique_ptr<AsyncCall<Outcome>> call_;
  HWND frame_ = nullptr;
};

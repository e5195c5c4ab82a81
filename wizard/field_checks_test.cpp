// Tests of the wizard's field checks on their real pages: what each accepts and stores, the
// message it shows and where it leaves the focus when it refuses.
#include "wizard/field_checks.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/dialog_test_support.h"
#include "core/monitor.h"
#include "core/port_dialogs.h"
#include "core/port_list.h"
#include "core/resource_dialogs.h"
#include "platform/spooler.h"
#include "wizard/wizard_state.h"
#include "wizard/wizard_test_support.h"

namespace {

constexpr int kNoMessage = 0;

// What a check did on its page.
struct CheckRun {
  // Neither TRUE nor FALSE, so a page that could not be created fails the comparison with either
  // expected answer.
  BOOL result = -1;
  int focus = -1;  // id of the focused control afterwards
  int selectionStart = -1;
  int selectionEnd = -1;
};

// Stands in for the real page procedures. It handles nothing but the initial message, so whatever
// changes on the page comes from the test or from the check.
INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Makes the page of the template inside a wizard frame on the calling thread, fills the
// fields, runs the check and reads where the focus and selection are; then ends the windows.
CheckRun RunOnPage(int templateId, const std::vector<std::pair<int, std::u16string>>& fields,
                   const std::function<BOOL(HWND)>& check) {
  CheckRun run;
  HWND frame = CreateDialogParamW(hInst, IDD_ADDPORT, nullptr, QuietProc, 0);
  HWND page = frame ? CreateDialogParamW(hInst, templateId, frame, QuietProc, 0) : nullptr;
  if (!page) return run;
  ShowWindow(frame, SW_SHOW);
  ShowWindow(page, SW_SHOW);
  for (const auto& [id, text] : fields) SetDlgItemTextW(page, id, text.c_str());
  // This control lies in the frame, outside the page. An accepted check must leave the focus here,
  // and a refusal must visibly move it, which is why the accepted cases expect 279.
  SetFocus(GetDlgItem(frame, 279));  // Next, as after a click on it
  run.result = check(page);
  HWND focus = GetFocus();
  run.focus = focus ? GetDlgCtrlID(focus) : -1;
  DWORD start = 0, end = 0;
  char16_t className[16] = {};
  GetClassNameW(focus, className, 16);
  // Combo boxes and edit fields report their selection through different messages, though both
  // write start and end through the two pointers. The queue field is the combo box among the
  // fields tested here.
  UINT getSelection = std::u16string(className) == u"COMBOBOX" ? CB_GETEDITSEL : EM_GETSEL;
  SendMessageW(focus, getSelection, WPARAM(&start), LPARAM(&end));
  run.selectionStart = int(start);
  run.selectionEnd = int(end);
  // Destroying the frame takes the page with it, so focus and selection have to be read before
  // this.
  DestroyWindow(frame);
  return run;
}

// Runs each check against replaced spooler and resolver calls and zeroed working records. The
// checks store through the global record pointers, so a test can read the result straight from
// lpr_, ipp_ and smtp_. Check carries one case: it starts RunOnPage on a second thread, answers
// the expected message from this one and returns what was observed.
class FieldChecks : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A skip in the base SetUp returns only from the base, so it has to be noticed here before
    // anything is installed. TearDown still runs after a skip.
    if (IsSkipped()) return;
    // A copy of the recording table, so that the port enumeration can be swapped without changing
    // the shared one. IsPortName needs a list that holds local ports as well as ours.
    spooler_ = *RecordingSpooler::Functions();
    spooler_.enumPorts = EnumLocalAndOurPorts;
    SetSpooler(&spooler_);
    // Starts from the system's calls and replaces the name lookup alone, so the other socket calls
    // stay real.
    calls_ = GetSystemSocketCalls();
    calls_.getaddrinfo = GuardedGetaddrinfo;
    SetSocketCalls(&calls_);
    // The list is global and would otherwise still hold the names looked up by an earlier test.
    gLookedUp.clear();
    lpr_ = {};
    ipp_ = {};
    smtp_ = {};
    // The pointers lead into the fixture, which satisfies the rule that a check's working record
    // exists before it runs. The records are cleared first, so an empty field later means nothing
    // was stored.
    gpLprPort = &lpr_;
    gpIppPort = &ipp_;
    gpSmtpPort = &smtp_;
    gszPortName[0] = 0;
  }
  void TearDown() override {
    // calls_ is a member, so the installed table must not outlive the fixture. The same goes for
    // the three record pointers below.
    SetSocketCalls(nullptr);
    gpLprPort = nullptr;
    gpIppPort = nullptr;
    gpSmtpPort = nullptr;
    DialogTest::TearDown();
  }

  // Runs the check on its page on a thread of its own; when a message key is given, waits for
  // that message, checks its caption and icon, and answers it.
  CheckRun Check(int templateId, std::vector<std::pair<int, std::u16string>> fields,
                 std::function<BOOL(HWND)> check, const char16_t* key,
                 const char16_t* argument = nullptr, const char16_t* captionKey = u"TITLE",
                 int iconId = 32515) {
    // The check blocks inside its modal message box, so it needs a thread other than the one that
    // answers. The lambda copies its captures, which keeps fields and check valid for that thread.
    AsyncCall<CheckRun> call([=] { return RunOnPage(templateId, fields, check); });
    // With a null key nobody looks for a box or answers one, so an accepted case also relies on
    // the check showing no message.
    if (key != nullptr) {
      HWND box = robot_.WaitForMessageBox(Message(key, argument));
      // EXPECT is used because ASSERT needs a function that returns void. The test below guards
      // the steps that need a box.
      EXPECT_NE(box, nullptr) << "no message " << Utf8FromWide(key);
      if (box) {
        EXPECT_EQ(robot_.Caption(box), Message(captionKey));
        // The default 32515 is the exclamation icon of a refusal. The ping test passes 32516, the
        // information icon, for success.
        EXPECT_EQ(robot_.ImageResourceId(box, kMessageBoxIconId), iconId);
        robot_.Answer(box, IDOK);
      }
    }
    // Waits for the thread, so it has to follow the answer. Before it, the check would still be
    // sitting in its box.
    return call.Get();
  }

  SpoolerFunctions spooler_{};
  SocketCalls calls_{};
  LprPort lpr_{};
  IppPort ipp_{};
  SmtpPort smtp_{};
};

// Covers both ends of the port range, 1 and 65535, and the first value beyond each, 0 and 65536.
// The port 32769 would turn negative if it passed through a signed 16-bit value.
TEST_F(FieldChecks, ServerAddressAndTcpPort) {
  struct Case {
    const char16_t* address;
    const char16_t* port;
    const char16_t* key;  // null: accepted
    int focus;
    WORD stored;
  } cases[] = {
      {u"10.0.0.5", u"9100", nullptr, 279, 9100},
      {u"localhost", u"1", nullptr, 279, 1},
      {u"127.0.0.1", u"65535", nullptr, 279, 65535},
      {u"10.0.0.5", u"32769", nullptr, 279, 32769},
      {u"", u"9100", u"INVALIDSERVERNAME", IDC_ADDRESS, 0},
      {u"printer.invalid", u"9100", u"INVALIDPORTNAME_S", IDC_ADDRESS, 0},
      {u"255.255.255.255", u"9100", u"INVALIDPORTNAME_S", IDC_ADDRESS, 0},
      {u"1.2.3.256", u"9100", u"INVALIDPORTNAME_S", IDC_ADDRESS, 0},
      {u"10.0.0.5", u"0", u"INVALID_NUMBER", IDC_TCP_PORT, 0},
      {u"10.0.0.5", u"65536", u"INVALID_NUMBER", IDC_TCP_PORT, 0},
      {u"10.0.0.5", u"", u"INVALID_NUMBER", IDC_TCP_PORT, 0},
      {u"10.0.0.5", u"91a", u"INVALID_NUMBER", IDC_TCP_PORT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.address) + " port " + Utf8FromWide(c.port));
    // Static, so that the lambda can use host and port without capturing them. They keep their
    // values between cases and are therefore cleared on every round.
    static char16_t host[kAddressLength + 1];
    static WORD port;
    std::memset(host, 0, sizeof(host));
    port = 0;
    // The && runs the port check only once the address has passed, so each case meets one refusal
    // at most and one message is enough to answer.
    CheckRun run = Check(
        207, {{IDC_ADDRESS, c.address}, {IDC_TCP_PORT, c.port}},
        [](HWND page) { return IsServerAddress(page, host) && IsPortNumber(page, &port); }, c.key);
    EXPECT_EQ(run.result, c.key ? FALSE : TRUE);
    EXPECT_EQ(run.focus, c.focus);
    EXPECT_EQ(port, c.stored);
    if (c.key) {
      EXPECT_EQ(run.selectionStart, 0);
      // An end equal to the length of the typed text proves that all of it is selected:
      // "printer.invalid" must give 0 to 15.
      EXPECT_EQ(run.selectionEnd,
                int(std::u16string(c.focus == IDC_ADDRESS ? c.address : c.port).size()));
    }
    bool hostAccepted = !c.key || c.focus == IDC_TCP_PORT;
    EXPECT_EQ(std::u16string(host), hostAccepted ? c.address : u"");
  }
  EXPECT_EQ(GetCursorId(GetCursor()), 32512);  // the arrow again after the resolver
}

// "1.2.3" has only three parts, so it counts as a name and is looked up. The other two are dotted
// addresses, one accepted and one refused, and neither may reach the resolver.
TEST_F(FieldChecks, AnAddressThatIsNoDottedAddressGoesToTheResolver) {
  static char16_t host[kAddressLength + 1];
  for (const char16_t* address : {u"1.2.3", u"10.0.0.5", u"255.255.255.255"}) {
    // Cleared for each address, so the comparison below sees this run's lookups alone.
    gLookedUp.clear();
    Check(
        207, {{IDC_ADDRESS, address}}, [](HWND page) { return IsServerAddress(page, host); },
        std::u16string(address) == u"255.255.255.255" ? u"INVALIDPORTNAME_S" : nullptr);
    bool dotted = std::u16string(address) != u"1.2.3";
    // Comparing the whole list also catches a second lookup of the same name. For a dotted address
    // the list must be empty, even when the address is refused.
    EXPECT_EQ(gLookedUp,
              dotted ? std::vector<std::string>{} : std::vector<std::string>{Utf8FromWide(address)})
        << Utf8FromWide(address);
  }
}

// The long queue name has 33 characters, one over the limit, and the tab stands for the control
// characters. Spaces inside a name are allowed.
TEST_F(FieldChecks, QueueName) {
  struct Case {
    const char16_t* queue;
    bool accepted;
  } cases[] = {
      {u"lp1", true},
      {u"my own queue", true},
      {u"", false},
      {u"q\tq", false},
      {u"123456789012345678901234567890123", false},  // 33 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.queue));
    // Cleared so that a name accepted in the previous case cannot pass for one stored by a refused
    // case.
    lpr_ = {};
    CheckRun run =
        Check(207, {{IDC_QUEUE, c.queue}}, IsQueueName, c.accepted ? nullptr : u"INVALIDQUEUENAME");
    EXPECT_EQ(run.result, c.accepted ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(lpr_.queueName), c.accepted ? c.queue : u"");
    if (!c.accepted) {
      EXPECT_EQ(run.focus, IDC_QUEUE);
    }
  }
}

// The name is checked before the port, so the port cases need a good name to get as far as their
// own message.
TEST_F(FieldChecks, ProxyServer) {
  struct Case {
    const char16_t* proxy;
    const char16_t* port;
    const char16_t* key;
    int focus;
  } cases[] = {
      {u"proxy.example.test", u"8080", nullptr, 279},
      {u"proxy.example.test", u"65535", nullptr, 279},
      {u"", u"8080", u"INVALID_PROXYNAME", IDC_PROXY},
      // The host goes into the request's lines: a line break would add one of its own.
      {u"proxy.example.test\r\nX-Forwarded-For: 10.0.0.1", u"8080", u"INVALID_PROXYNAME",
       IDC_PROXY},
      {u"proxy.example.test", u"0", u"INVALID_PROXYNUMBER", IDC_TCP_PORT},
      {u"proxy.example.test", u"65536", u"INVALID_PROXYNUMBER", IDC_TCP_PORT},
      {u"proxy.example.test", u"", u"INVALID_PROXYNUMBER", IDC_TCP_PORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.proxy) + ":" + Utf8FromWide(c.port));
    ipp_ = {};
    CheckRun run = Check(213, {{IDC_PROXY, c.proxy}, {IDC_TCP_PORT, c.port}}, IsProxyServer, c.key);
    EXPECT_EQ(run.result, c.key ? FALSE : TRUE);
    EXPECT_EQ(run.focus, c.focus);
    // The cases with a bad port matter most here: their proxy name is valid, yet it must not be
    // stored without its port.
    EXPECT_EQ(std::u16string(ipp_.proxyName), c.key ? u"" : c.proxy);
    // The number is converted only for accepted cases. std::stoul would throw on the empty port
    // text of a refused one.
    EXPECT_EQ(ipp_.proxyPort, c.key ? 0u : DWORD(std::stoul(Utf8FromWide(c.port))));
  }
}

// The first URL names no port and must get 631, the default of the ipp scheme, while an explicit
// 8000 is kept. Refused are a missing host, a foreign scheme and port 0.
TEST_F(FieldChecks, PrinterUrl) {
  struct Case {
    const char16_t* url;
    bool accepted;
    const char16_t* host;
    DWORD port;
  } cases[] = {
      {u"ipp://printer.example.test/ipp", true, u"printer.example.test", 631},
      {u"http://10.0.0.5:8000/ipp/print", true, u"10.0.0.5", 8000},
      {u"ipp://", false, u"", 0},
      {u"ftp://printer/ipp", false, u"", 0},
      {u"ipp://printer:0/ipp", false, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.url));
    static IppPort check;
    // The record is static for the lambda's sake, so the host and port of the previous URL have to
    // be wiped.
    check = {};
    CheckRun run = Check(
        214, {{IDC_PRINTER_URL, c.url}}, [](HWND page) { return IsPrinterUrl(page, &check); },
        c.accepted ? nullptr : u"INVALID_URI");
    EXPECT_EQ(run.result, c.accepted ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(check.url), c.url);  // the check's own record takes it as typed
    EXPECT_EQ(std::u16string(check.serverHost), c.host);
    if (c.accepted) {
      EXPECT_EQ(check.serverPort, c.port);
    } else {
      EXPECT_EQ(run.focus, IDC_PRINTER_URL);
    }
    EXPECT_EQ(std::u16string(ipp_.url), u"");  // the working record is left alone
  }
}

// The empty sender name is accepted, unlike an empty sender address or server. In most refused
// cases just one field is bad, which ties each message to its field.
TEST_F(FieldChecks, AccountInfoRefusesTheFirstBadFieldAndPointsAtIt) {
  struct Case {
    const char16_t* name;
    const char16_t* sender;
    const char16_t* server;
    const char16_t* key;
    int focus;
  } cases[] = {
      {u"Office printer", u"office@example.test", u"mail.example.test", nullptr, 279},
      {u"", u"office@example.test", u"mail.example.test", nullptr, 279},
      {u"*;?", u"office@example.test", u"mail.example.test", u"INVALID_USERNAME", IDC_SENDER_NAME},
      {u"Office", u"a;b@example.test", u"mail.example.test", u"INVALID_FROMADDR", IDC_SENDER_ADDR},
      {u"Office", u"office example.test", u"mail.example.test", u"INVALID_FROMADDR",
       IDC_SENDER_ADDR},
      {u"Office", u"", u"mail.example.test", u"INVALID_FROMADDR", IDC_SENDER_ADDR},
      {u"Office", u"office@example.test", u"mail example.test", u"INVALID_SERVNAME",
       IDC_SMTP_SERVER},
      {u"Office", u"office@example.test", u"", u"INVALID_SERVNAME", IDC_SMTP_SERVER},
      {u"Office", u"office@example.test", u"mail.example.test:25", u"INVALID_SERVNAME",
       IDC_SMTP_SERVER},
      {u"A\nB", u"office@example.test", u"mail.example.test", u"INVALID_USERNAME", IDC_SENDER_NAME},
      // Three bad fields: only the first is named.
      {u"<x>", u"(y)", u"#z", u"INVALID_USERNAME", IDC_SENDER_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.name) + " / " + Utf8FromWide(c.sender) + " / " +
                 Utf8FromWide(c.server));
    smtp_ = {};
    CheckRun run = Check(
        217, {{IDC_SENDER_NAME, c.name}, {IDC_SENDER_ADDR, c.sender}, {IDC_SMTP_SERVER, c.server}},
        IsAccountInfo, c.key);
    EXPECT_EQ(run.result, c.key ? FALSE : TRUE);
    EXPECT_EQ(run.focus, c.focus);
    if (c.key) {
      // The expected focus tells which of the three texts was refused, and its length is the
      // selection end to expect.
      const char16_t* refused = c.focus == IDC_SENDER_NAME   ? c.name
                                : c.focus == IDC_SENDER_ADDR ? c.sender
                                                             : c.server;
      EXPECT_EQ(run.selectionStart, 0);
      EXPECT_EQ(run.selectionEnd, int(std::u16string(refused).size()));
    }
    // Storing is all or nothing: a bad server, the last field checked, must also keep the valid
    // name and sender out of the record.
    EXPECT_EQ(std::u16string(smtp_.senderName), c.key ? u"" : c.name);
    EXPECT_EQ(std::u16string(smtp_.senderAddr), c.key ? u"" : c.sender);
    EXPECT_EQ(std::u16string(smtp_.serverName), c.key ? u"" : c.server);
  }
}

// Tries the sets one character at a time, so a character dropped from a set's handling is reported
// by itself. ChkForbiddenChar shows no message, so no box has to be answered and one page serves a
// whole set.
TEST_F(FieldChecks, EveryCharacterOfASetRefusesTheTextAndSelectsIt) {
  struct Set {
    const char16_t* characters;
    size_t count;
    int page;
    int control;
  } sets[] = {
      {kSenderNameChars, 11, 217, IDC_SENDER_NAME},
      {kSenderAddrChars, 12, 217, IDC_SENDER_ADDR},
      {kServerChars, 15, 217, IDC_SMTP_SERVER},
      {kPrinterAddrChars, 11, 218, IDC_PRINTER_ADDR},
  };
  for (const Set& set : sets) {
    // Pins the size of each set. The loop below reads its characters from the set itself, so
    // without this a removed character would go unnoticed.
    EXPECT_EQ(std::u16string(set.characters).size(), set.count);
    AsyncCall<std::string> call([set] {
      // Failures are gathered as text on the page's thread and compared on the test's thread, so
      // one run lists all the characters that were let through.
      std::string failures;
      RunOnPage(set.page, {}, [&](HWND page) {
        // Tab and DEL belong to the control characters, which are refused whatever the set
        // contains.
        std::u16string tried = std::u16string(set.characters) + u"\t\x7F";
        for (char16_t c : tried) {
          // The character sits in the middle, so a test of the first or last character alone would
          // miss it. The text is five long, hence the expected selection 0 to 5.
          std::u16string text = std::u16string(u"ab") + c + u"cd";
          SetDlgItemTextW(page, set.control, text.c_str());
          // Takes the focus away again, otherwise the control would still have it from the
          // previous character and the focus test would prove nothing.
          SetFocus(nullptr);
          // Nine lies beyond the five characters, so values that were never filled in cannot look
          // like a full selection.
          DWORD start = 9, end = 9;
          HWND control = GetDlgItem(page, set.control);
          bool refused = !ChkForbiddenChar(page, text, set.characters, set.control);
          SendMessageW(control, EM_GETSEL, WPARAM(&start), LPARAM(&end));
          if (!refused || GetFocus() != control || start != 0 || end != 5) {
            failures += Utf8FromWide(std::u16string(1, c)) + " ";
          }
        }
        // The other direction: empty text and an ordinary address, with dot, plus and at sign,
        // must pass all four sets.
        if (!ChkForbiddenChar(page, u"", set.characters, set.control) ||
            !ChkForbiddenChar(page, u"first.last+tag@example.test", set.characters, set.control)) {
          failures += "plain text refused";
        }
        // RunOnPage wants an answer from its check, but this test reads failures and ignores the
        // run.
        return TRUE;
      });
      return failures;
    });
    EXPECT_EQ(call.Get(), "") << Utf8FromWide(set.characters);
  }
  // Only the printer's addresses take the semicolon that separates them.
  EXPECT_EQ(std::u16string(kPrinterAddrChars).find(u';'), std::u16string::npos);
  EXPECT_NE(std::u16string(kSenderAddrChars).find(u';'), std::u16string::npos);
}

// A trailing semicolon is accepted because one address remains, while ";;" holds none and is
// refused. A space after the semicolon is refused too, so a list has to be typed without gaps.
TEST_F(FieldChecks, PrinterAddressTakesSemicolonsBetweenAddresses) {
  struct Case {
    const char16_t* address;
    bool accepted;
  } cases[] = {
      {u"printer@example.test", true},
      {u"a@example.test;b@example.test", true},
      {u"a@example.test;", true},
      {u"", false},
      {u";;", false},
      {u"a@example.test; b@example.test", false},
      {u"<a@example.test>", false},
      {u"a@example.test,b@example.test", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.address));
    smtp_ = {};
    CheckRun run = Check(218, {{IDC_PRINTER_ADDR, c.address}}, IsPrinterAddr,
                         c.accepted ? nullptr : u"INVALIDTOADDR");
    EXPECT_EQ(run.result, c.accepted ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(smtp_.destAddr), c.accepted ? c.address : u"");
    if (!c.accepted) {
      EXPECT_EQ(run.focus, IDC_PRINTER_ADDR);
      // For the empty address the expected end is 0.
      EXPECT_EQ(run.selectionEnd, int(std::u16string(c.address).size()));
    }
  }
}

TEST_F(FieldChecks, PortName) {
  {
    // The lock covers only the creation of the entry. The inner block ends before the loop, so
    // this thread no longer holds it while a check runs on another.
    SplSemLock lock;
    RawPort raw{};
    CopyWide(raw.hostName, std::size(raw.hostName), u"10.0.0.9");
    raw.portNumber = 9100;
    ASSERT_NE(CreatePortEntry(&raw, u"10.0.0.9_9100", kProtocolRaw), nullptr);
  }
  // The longest name allowed. One more "n" gives the first length refused, so the limit is tested
  // from both sides and follows the constant.
  std::u16string longest(kWizardPortNameLength, u'n');
  struct Case {
    std::u16string name;
    const char16_t* key;
  } cases[] = {
      {u"printsrv_lp1", nullptr},
      {longest, nullptr},
      {u"", u"NULL_PORT_ERROR"},
      {longest + u"n", u"NULL_PORT_ERROR"},
      {u"back\\slash", u"NULL_PORT_ERROR"},
      {u"lpt1:", u"PORTALREADYEXISTS_S"},          // a local port of the spooler
      {u"10.0.0.9_9100", u"PORTALREADYEXISTS_S"},  // one of ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.name));
    // A filled value rather than an empty one, so the test can tell a name left alone from a name
    // that was cleared.
    CopyWide(gszPortName, std::size(gszPortName), u"before");
    // Only the message about an existing port contains the name. The pointer leads into the case
    // itself, which outlives the call.
    const char16_t* argument =
        c.key && std::u16string(c.key) == u"PORTALREADYEXISTS_S" ? c.name.c_str() : nullptr;
    CheckRun run = Check(209, {{IDC_PORT_NAME, c.name}}, IsPortName, c.key, argument);
    EXPECT_EQ(run.result, c.key ? FALSE : TRUE);
    EXPECT_EQ(std::u16string(gszPortName), c.key ? u"before" : c.name);
    EXPECT_EQ(run.focus, c.key ? IDC_PORT_NAME : 279);
  }
}

// Separates two kinds of FALSE: a server text that is refused before any ping, with the usual
// title, and a ping that got no answer, with the ping title.
TEST_F(FieldChecks, SmtpServerTestPingsTheServer) {
  struct Case {
    const char16_t* server;
    const char16_t* key;
    const char16_t* captionKey;
    int iconId;
  } cases[] = {
      {u"127.0.0.1", u"PING_SUCCESS", u"TITLE_NM", 32516},
      {u"localhost", u"PING_SUCCESS", u"TITLE_NM", 32516},
      {u"mail.invalid", u"PING_FAILED", u"TITLE_NM", 32515},
      {u"mail server", u"INVALID_SERVNAME", u"TITLE", 32515},
      {u"", u"INVALID_SERVNAME", u"TITLE", 32515},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.server));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "PING". Those messages contain the server name, the refusals do not.
    bool pinged = std::u16string(c.key).rfind(u"PING", 0) == 0;
    CheckRun run = Check(217, {{IDC_SMTP_SERVER, c.server}}, IsSMTPServer, c.key,
                         pinged ? c.server : nullptr, c.captionKey, c.iconId);
    EXPECT_EQ(run.result, std::u16string(c.key) == u"PING_SUCCESS" ? TRUE : FALSE);
    // Only a refused text has to bring the focus back to the field. After a ping the focus is not
    // checked, whatever the outcome.
    if (!pinged) {
      EXPECT_EQ(run.focus, IDC_SMTP_SERVER);
    }
    // Holds for all the cases, so the wait cursor must be gone after a failed ping as well as
    // after a good one.
    EXPECT_EQ(GetCursorId(GetCursor()), 32512);
  }
  EXPECT_EQ(std::u16string(smtp_.serverName), u"");  // the test stores nothing
}

}  // namespace

// Tests of the wizard's e-mail pages through AddPortW: the defaults, the port name that
// follows the address, the options and their checks, and the help pop-ups.
#include "wizard/smtp_pages.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "discovery/search_test_support.h"
#include "email/smtp_port.h"
#include "testing/print_server_responder.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "wizard/field_checks.h"
#include "wizard/wizard_state.h"
#include "wizard/wizard_test_support.h"

namespace {

// The robot finds controls by number through the frame, and wizard_pages.cpp keeps ids such as
// IDC_RAD_SMTP = 293 to itself. They are therefore repeated here, and a change of an id must be
// made in both places.
constexpr int IDC_RAD_SMTP = 293;
constexpr int IDC_HELP_BUTTON = 286;
constexpr int IDC_CHK_POPUP = 299;
constexpr int IDC_CHK_CHECK = 300;
constexpr int IDC_CHK_AUTH = 301;
constexpr int IDC_CHK_DIVIDE = 302;
constexpr int IDC_USER = 311;
constexpr int IDC_PASSWORD = 312;
constexpr int IDC_DIVIDE_SIZE = 323;
constexpr int IDC_HELP_TEXT = 265;

// The walk starts on page 0. A failed ASSERT in the helper returns from the helper alone, so the
// calling test goes on to its next line.
class SmtpWizard : public WizardTest {
 protected:
  // From page 0 to the printer-address page with an accepted account.
  void ToAddressPage() {
    // The click stores the protocol in giPrnMode, which the first Next reads to reach the welcome
    // page. The second Next reaches the account page.
    ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_SMTP));
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Fill(IDC_SENDER_NAME, u"Print room"));
    ASSERT_TRUE(Fill(IDC_SENDER_ADDR, u"office@example.test"));
    ASSERT_TRUE(Fill(IDC_SMTP_SERVER, u"localhost"));
    ASSERT_TRUE(Next());
    // A refused account would leave the wizard where it was, so this also proves that the three
    // fields passed their check.
    ASSERT_EQ(Shown(), kPageSmtpToAddr);
  }
};

// Search on the printer-address page: the mail addresses picked in the browse of printers
// that take jobs by mail become the printer's address, joined by ";". The wizard runs in a
// network namespace of its own, where the browse's requests reach a peer on its loopback.
TEST_F(SmtpWizard, BrowseFillsThePrinterAddressWithTheChosenMailAddresses) {
  // The folder takes copies of the two text files beside a segment list written for the test.
  // HARBRANE_BIN must be set, because getenv returns null for a missing variable and a std::string
  // can't be built from null.
  TempDir folder;
  const std::string from = std::string(std::getenv("HARBRANE_BIN")) + "/share/harbrane/en/";
  for (const char* file : {"ZULDLG.INI", "ZULMSG.INI"}) {
    std::filesystem::copy_file(from + file, folder.file(file));
  }
  std::ofstream(folder.file("ZULSEG.INI")) << searchtest::kLoopbackBroadcastList;
  // This has to come before Open, so that the wizard starts with the folder as its install path.
  SetMonitorValue(u"InstallPath", WideFromUtf8(folder.path()));
  // The lambda handed to Open fills this and the test body reads it later. It is atomic so that
  // the two may run on different threads, and -1 stands for no socket.
  std::atomic<int> peer{-1};
  ASSERT_TRUE(Open([&peer] {
    // The namespace is entered before the peer is made, because a socket stays in the network
    // namespace it was created in.
    if (!searchtest::EnterThreadNetwork()) return false;
    peer = searchtest::LoopbackSearchPeer();
    return peer >= 0;
  }));
  ToAddressPage();
  ASSERT_TRUE(robot_.Click(frame_, IDC_SEARCH));
  HWND browse = robot_.WaitForDialog(228);
  ASSERT_NE(browse, nullptr);
  sockaddr_in dialog{};
  // The request's sender address lands in dialog, and both replies below go to it.
  ASSERT_TRUE(searchtest::WaitForSearchRequest(peer, &dialog, 30000));
  for (const char* mail : {"a@example.test", "b@example.test"}) {
    ResponderIdentity device;
    // The last MAC byte is the first letter of the address, 97 for "a" and 98 for "b". With the
    // two IP addresses this makes the replies come from different devices.
    device.mac[5] = BYTE(mail[0]);
    inet_pton(AF_INET, mail[0] == 'a' ? "10.0.0.1" : "10.0.0.2", device.address);
    device.mailPrinting = true;
    device.mailValid[0] = true;
    device.mail[0] = mail;
    std::vector<BYTE> reply = ExtendedReplyOf(device);
    ASSERT_EQ(sendto(peer, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&dialog),
                     sizeof(dialog)),
              ssize_t(reply.size()));
  }
  constexpr int kMailList = 335;
  // Replies arrive on their own time, so both rows must be there before rows 0 and 1 can be
  // selected.
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.Items(browse, kMailList).size() == 2; }));
  ASSERT_TRUE(robot_.Sync(browse));
  ASSERT_TRUE(robot_.Select(browse, kMailList, 0));
  // With Ctrl held, the click adds the second row to the selection instead of replacing the first.
  ASSERT_TRUE(robot_.Select(browse, kMailList, 1, MK_CONTROL));
  ASSERT_TRUE(robot_.Click(browse, IDOK));
  ASSERT_TRUE(robot_.WaitForClosed(browse));
  EXPECT_EQ(robot_.Text(frame_, IDC_PRINTER_ADDR), u"a@example.test;b@example.test");
  ASSERT_TRUE(Cancel());
  close(peer);
}

// Goes forwards and backwards through the e-mail pages, with refused entries on the account and
// option pages. The port stored at the end must read the same as one the command stores from equal
// values.
TEST_F(SmtpWizard, EveryPageBackAndNextEndsInThePortTheCommandStores) {
  // The character code is preset from the system language. English is fixed here because the
  // command at the end asks for us-ascii.
  ScopedEnv language("LC_ALL", "en_US.UTF-8");
  ASSERT_TRUE(Open());
  ASSERT_TRUE(robot_.Click(frame_, IDC_RAD_SMTP));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageSmtpWelcome);
  EXPECT_EQ(robot_.Focus(frame_), IDC_WIZ_NEXT);
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageProtocol);
  // The protocol chosen earlier is still in giPrnMode, so no new click is needed.
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageSmtpAccount);
  EXPECT_EQ(robot_.Focus(frame_), IDC_SENDER_NAME);
  // The account is checked before the page is left.
  ASSERT_TRUE(Next());
  // Nothing has been typed yet; the refusal names the sender address and the page stays.
  EXPECT_TRUE(AnswerMessage(u"INVALID_FROMADDR"));
  EXPECT_EQ(Shown(), kPageSmtpAccount);
  // Back works without a valid account, although Next has just been refused.
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageSmtpWelcome);
  ASSERT_TRUE(Back());
  ToAddressPage();
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_CHK_POPUP));
  EXPECT_TRUE(robot_.IsChecked(frame_, IDC_CHK_CHECK));
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_SEARCH));
  EXPECT_EQ(robot_.Focus(frame_), IDC_PRINTER_ADDR);
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageSmtpAccount);
  EXPECT_EQ(robot_.Text(frame_, IDC_SENDER_NAME), u"Print room");
  // The fields kept their text over Back, so the account passes again without being refilled.
  ASSERT_TRUE(Next());

  // The port name follows the address, cut to 38 characters, until a key is pressed in it.
  std::u16string to = u"printer@example.test;copy-to-the-archive@example.test";
  // The text has 53 characters: 20 for the first address, one for ";" and 32 for the second. The
  // first 38 end in "copy-to-the-archi".
  ASSERT_TRUE(robot_.Type(frame_, IDC_PRINTER_ADDR, to));
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), to.substr(0, 38));
  // Writing into the name field cuts its link to the address, so the new address below leaves
  // "Mail room" alone.
  ASSERT_TRUE(Fill(IDC_PORT_NAME, u"Mail room"));
  ASSERT_TRUE(Fill(IDC_PRINTER_ADDR, u"printer@example.test"));
  EXPECT_EQ(robot_.Text(frame_, IDC_PORT_NAME), u"Mail room");
  // Two clicks leave the cover page as it was; one turns the confirmation off.
  ASSERT_TRUE(robot_.Click(frame_, IDC_CHK_POPUP));
  ASSERT_TRUE(robot_.Click(frame_, IDC_CHK_POPUP));
  // The command at the end accordingly gives --cover-page and has no option for the confirmation.
  ASSERT_TRUE(robot_.Click(frame_, IDC_CHK_CHECK));
  ASSERT_TRUE(Next());
  EXPECT_EQ(Shown(), kPageSmtpOption);
  EXPECT_EQ(robot_.Text(frame_, IDC_WIZ_NEXT), Label(u"BTN_FINISH"));
  EXPECT_EQ(robot_.Focus(frame_), IDC_WIZ_NEXT);  // after the page's own focus, as on summaries
  // Sign-in and dividing are still unchecked, so their fields are locked. The size field
  // nevertheless shows its preset of 50.
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_USER));
  EXPECT_FALSE(robot_.IsEnabled(frame_, IDC_DIVIDE_SIZE));
  EXPECT_EQ(robot_.Text(frame_, IDC_DIVIDE_SIZE), u"50");
  ASSERT_TRUE(Back());
  EXPECT_EQ(Shown(), kPageSmtpToAddr);
  // SwitchWizardPage writes the Next label again on this page, since it is the one reached by Back
  // from Finish.
  EXPECT_EQ(robot_.Text(frame_, IDC_WIZ_NEXT), Label(u"BTN_NEXT"));
  ASSERT_TRUE(Next());

  ASSERT_TRUE(robot_.Click(frame_, IDC_CHK_AUTH));
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_PASSWORD));
  ASSERT_TRUE(Fill(IDC_USER, u"office"));
  ASSERT_TRUE(Fill(IDC_PASSWORD, u"s3cret"));
  ASSERT_TRUE(robot_.Click(frame_, IDC_CHK_DIVIDE));
  EXPECT_TRUE(robot_.IsEnabled(frame_, IDC_DIVIDE_SIZE));
  // 15 lies one below the smallest size taken, and an empty field holds no number. Each must bring
  // the message, keep the page and put the focus in the field.
  for (const char16_t* size : {u"15", u""}) {
    ASSERT_TRUE(Fill(IDC_DIVIDE_SIZE, size));
    ASSERT_TRUE(Next());
    EXPECT_TRUE(AnswerMessage(u"INVALIDDIVIDESIZE")) << Utf8FromWide(size);
    EXPECT_EQ(Shown(), kPageSmtpOption);
    EXPECT_EQ(robot_.Focus(frame_), IDC_DIVIDE_SIZE);
  }
  ASSERT_TRUE(Fill(IDC_DIVIDE_SIZE, u"16"));
  ASSERT_TRUE(Next());
  // The box holds up the end of the wizard, so it is answered before the result is read.
  HWND box = robot_.WaitForMessageBox(Message(u"ADD_PORT_FINISH", u"Mail room"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(robot_.Caption(box), Message(u"TITLE_NM"));
  ASSERT_TRUE(robot_.Answer(box, IDOK));
  EXPECT_TRUE(Result().first);
  // Both sides get the same values, down to the size of 16. The password goes to the command as a
  // line on its standard input instead of as an argument.
  EXPECT_EQ(ShownByWizard("Mail room"),
            ShownByCommand("Mail room",
                           {"email", "--name", "Mail room", "--server", "localhost", "--from",
                            "office@example.test", "--to", "printer@example.test", "--sender-name",
                            "Print room", "--auth-id", "office", "--password-stdin", "--cover-page",
                            "--divide-size", "16", "--charset", "us-ascii"},
                           "s3cret\n"));
}

// Opens one wizard per locale and reads the presets out of its working record, then checks the
// language table directly without a window.
TEST_F(SmtpWizard, CharacterCodeFollowsTheSystemLanguage) {
  struct Case {
    const char* locale;
    WORD code;
  } cases[] = {{"ja_JP.UTF-8", ISO2022_CHAR},
               {"de_DE.UTF-8", ISO8859_CHAR_CODE},
               {"en_US.UTF-8", US_ASCII_CHAR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before Open because the presets are made while the wizard starts. The old value returns
    // at the end of each round.
    ScopedEnv language("LC_ALL", c.locale);
    ASSERT_TRUE(Open());
    // The record exists only while the wizard runs, so these checks stand between Open and Cancel.
    ASSERT_NE(gpSmtpPort, nullptr);
    EXPECT_EQ(gpSmtpPort->charCode, c.code);
    // The record is allocated zero-filled, so these nonzero values show that the presets were
    // written.
    EXPECT_EQ(gpSmtpPort->coverPage, 1u);
    EXPECT_EQ(gpSmtpPort->recvConf, 1u);
    EXPECT_EQ(gpSmtpPort->divideSize, 50u);
    // One wizard runs at a time, so this one must end before the next round opens another.
    ASSERT_TRUE(Cancel());
    EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
  }
  // US English is not among the iso-8859-1 languages; every one of them is told apart.
  EXPECT_EQ(std::count(std::begin(ISO8859_CHAR), std::end(ISO8859_CHAR), WORD(0x0409)), 0);
  for (WORD id : ISO8859_CHAR) EXPECT_EQ(CharCodeOfLanguage(id), ISO8859_CHAR_CODE) << id;
  // 0x0411 is Japanese. 0x0419, Russian, belongs to neither group and falls back to US ASCII.
  EXPECT_EQ(CharCodeOfLanguage(0x0411), ISO2022_CHAR);
  EXPECT_EQ(CharCodeOfLanguage(0x0419), US_ASCII_CHAR);
}

TEST_F(SmtpWizard, HelpPopUpsShowTheirTextAndCloseAgain) {
  ASSERT_TRUE(Open());
  // Going one page too far and back leaves a filled, valid account, so Next in the loop can pass
  // it.
  ToAddressPage();
  ASSERT_TRUE(Back());
  struct Case {
    int page;
    const char16_t* key;
  } cases[] = {
      {kPageSmtpAccount, u"HELP0"}, {kPageSmtpToAddr, u"HELP1"}, {kPageSmtpOption, u"HELP2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // In the third round the address page is still shown, and it needs an address before Next will
    // leave it.
    if (Shown() == kPageSmtpToAddr) {
      ASSERT_TRUE(Fill(IDC_PRINTER_ADDR, u"printer@example.test"));
    }
    if (Shown() != c.page) {
      ASSERT_TRUE(Next());
    }
    ASSERT_EQ(Shown(), c.page);
    ASSERT_TRUE(robot_.Click(frame_, IDC_HELP_BUTTON));
    HWND popup = robot_.WaitForDialog(IDD_HELP_POPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(robot_.Text(popup, IDC_HELP_TEXT), IniText(kDialogIniFile, u"HELP", c.key));
    RECT rect = robot_.WindowRect(popup);
    // The width is fixed, while the height follows the length of the text and so gets just a lower
    // bound.
    EXPECT_EQ(rect.right - rect.left, 299);
    EXPECT_GT(rect.bottom - rect.top, 30);
    // Escape closes it, and so does a click on it.
    if (c.page == kPageSmtpToAddr) {
      ASSERT_TRUE(robot_.Click(popup, IDC_HELP_TEXT));
    } else {
      ASSERT_TRUE(robot_.PressKey(popup, 0, VK_ESCAPE));
    }
    EXPECT_TRUE(robot_.WaitForClosed(popup));
    // Closing the pop-up, by Escape too, must not cancel the wizard beneath it.
    EXPECT_TRUE(IsWindowVisible(frame_));
  }
  ASSERT_TRUE(Cancel());
  EXPECT_EQ(Result(), Outcome(FALSE, ERROR_CANCELLED));
}

// Checks two helpers without a window. Sizes from 16 to 99999 pass, leading zeros do no harm, and
// a letter after the digits refuses the whole text.
TEST(SmtpOptions, DivideSizeAndHelpHeight) {
  struct Case {
    const char16_t* text;
    bool accepted;
  } sizes[] = {{u"15", false}, {u"16", true},  {u"99999", true}, {u"100000", false},
               {u"", false},   {u"1a", false}, {u"0016", true}};
  for (const Case& c : sizes) {
    DWORD kilobytes = 0;
    EXPECT_EQ(ParseDivideSize(c.text, &kilobytes), c.accepted) << Utf8FromWide(c.text);
  }
  // 100 characters of 40 a line are three lines, and two line breaks two more.
  EXPECT_EQ(HelpTextHeight(100, 40, 2, 13), 5 * 13);
  // An exact multiple adds no further line: 80 / 40 is 2, which gives 26.
  EXPECT_EQ(HelpTextHeight(80, 40, 0, 13), 2 * 13);
  EXPECT_EQ(HelpTextHeight(0, 40, 1, 13), 13);  // an empty text gives only its line breaks
}

}  // namespace

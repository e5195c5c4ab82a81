// Tests of the IPP and e-mail configuration dialogs: tabs, Apply, every field, the Advanced
// dialog and the passwords, driven by the robot.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "config/config_cases.h"
#include "config/config_fields.h"
#include "config/config_test_support.h"
#include "config/port_config_change.h"
#include "testing/ippeve_printer.h"
#include "testing/run_program.h"
#include "testing/test_data.h"

namespace {

class TabbedConfig : public ConfigDialogTest {
 protected:
  // The page of the dialog shown now.
  HWND ShownPage(WORD page) { return robot_.WaitForDialog(page); }
  // Switches to the tab and waits for its page.
  HWND ToTab(HWND dialog, int index, WORD page) {
    EXPECT_TRUE(robot_.Select(dialog, IDC_TABS, index));
    return ShownPage(page);
  }
  std::string Binary(const char16_t* port, const char16_t* valueName) {
    RegKey key;
    BYTE data[300];
    DWORD size = sizeof(data);
    DWORD type = 0;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(port).c_str(), KEY_READ, key.put()) !=
            ERROR_SUCCESS ||
        QueryRegValue(key.get(), valueName, &type, data, &size) != ERROR_SUCCESS ||
        type != REG_BINARY) {
      return "<none>";
    }
    return std::string(reinterpret_cast<char*>(data), size);
  }
};

TEST_F(TabbedConfig, IppEveryFieldOnBothPagesAndTheAdvancedDialogIsWrittenOnOk) {
  AddPort(u"IPP", kProtocolIpp);
  auto call = Configure(u"IPP");
  HWND dialog = robot_.WaitForDialog(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(robot_.Caption(dialog), IniText(u"ZULDLG.INI", u"TITLE", u"CONFIG") + u" - IPP");
  EXPECT_EQ(robot_.Items(dialog, IDC_TABS),
            (std::vector<std::u16string>{IniText(u"ZULDLG.INI", u"TAB", u"IPP1"),
                                         IniText(u"ZULDLG.INI", u"TAB", u"IPP2")}));
  HWND page1 = ShownPage(IDD_IPP_PAGE1);
  ASSERT_NE(page1, nullptr);
  EXPECT_EQ(robot_.Text(page1, 318), u"ipp://127.0.0.1:631/ipp/print");
  EXPECT_EQ(robot_.Focus(page1), 318);
  EXPECT_FALSE(robot_.IsEnabled(dialog, IDC_APPLY));
  EXPECT_FALSE(robot_.IsEnabled(page1, 317));  // no proxy yet

  ASSERT_TRUE(robot_.Replace(page1, 318, u"http://127.0.0.1:8631/ipp/print"));
  EXPECT_TRUE(robot_.IsEnabled(dialog, IDC_APPLY));  // the first change enables Apply
  ASSERT_TRUE(robot_.Replace(page1, 324, u"300"));
  ASSERT_TRUE(robot_.Click(page1, 303));
  EXPECT_TRUE(robot_.IsEnabled(page1, 317));
  ASSERT_TRUE(robot_.Replace(page1, 317, u"proxy.example"));
  ASSERT_TRUE(robot_.Replace(page1, 316, u"3128"));

  ASSERT_TRUE(robot_.Click(page1, IDC_ADVANCED_BUTTON));
  HWND advanced = robot_.WaitForDialog(IDD_ADVANCED);
  ASSERT_NE(advanced, nullptr);
  EXPECT_EQ(robot_.Items(advanced, 331).size(), 5u);
  EXPECT_FALSE(robot_.IsEnabled(advanced, 325));
  ASSERT_TRUE(robot_.Click(advanced, 305));
  ASSERT_TRUE(robot_.Replace(advanced, 325, u"4096"));
  ASSERT_TRUE(robot_.Select(advanced, 331, 4));
  ASSERT_TRUE(robot_.Click(advanced, IDOK));
  EXPECT_TRUE(robot_.WaitForClosed(advanced));

  HWND page2 = ToTab(dialog, 1, IDD_IPP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_FALSE(robot_.IsVisible(page1, 318));
  ASSERT_TRUE(robot_.Click(page2, 304));
  ASSERT_TRUE(robot_.Replace(page2, 311, u"alice"));
  ASSERT_TRUE(robot_.Replace(page2, 312, u"wonder"));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());

  EXPECT_EQ(Text(u"IPP", u"URL"), u"http://127.0.0.1:8631/ipp/print");
  EXPECT_EQ(Dword(u"IPP", u"Timeout"), 300000u);
  EXPECT_EQ(Dword(u"IPP", u"UseProxy"), 1u);
  EXPECT_EQ(Text(u"IPP", u"ProxyName"), u"proxy.example");
  EXPECT_EQ(Dword(u"IPP", u"ProxyNum"), 3128u);
  EXPECT_EQ(Dword(u"IPP", u"Base64"), 1u);
  EXPECT_EQ(Text(u"IPP", u"UserName"), u"alice");
  BYTE expected[2 + 64];
  DWORD size = EncodePassWord(expected, u"wonder");
  EXPECT_EQ(Binary(u"IPP", u"PassWord"), std::string(reinterpret_cast<char*>(expected), size));
  EXPECT_EQ(Text(u"IPP", u"Language"), u"ja-jp");
  EXPECT_EQ(Dword(u"IPP", u"Chunked"), 1u);
  EXPECT_EQ(Dword(u"IPP", u"MaxChunk"), 4096u);
}

TEST_F(TabbedConfig, ApplyWritesAndDisablesItselfAndCancelThenKeepsWhatApplyWrote) {
  AddPort(u"IPP", kProtocolIpp);
  auto call = Configure(u"IPP");
  HWND dialog = robot_.WaitForDialog(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page1 = ShownPage(IDD_IPP_PAGE1);
  ASSERT_NE(page1, nullptr);
  ASSERT_TRUE(robot_.Replace(page1, 324, u"120"));
  ASSERT_TRUE(robot_.Click(dialog, IDC_APPLY));
  EXPECT_TRUE(robot_.WaitUntil([&] { return !robot_.IsEnabled(dialog, IDC_APPLY); }));
  EXPECT_EQ(robot_.Focus(dialog), IDOK);
  EXPECT_EQ(Dword(u"IPP", u"Timeout"), 120000u);
  std::string applied = DumpRegistry();
  ASSERT_TRUE(robot_.Replace(page1, 324, u"240"));
  EXPECT_TRUE(robot_.IsEnabled(dialog, IDC_APPLY));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(DumpRegistry(), applied);
}

// With Basic authentication on, the credentials page says that the password travels
// unencrypted while the URL on the first page has no TLS, and says nothing for an ipps://
// URL.
TEST_F(TabbedConfig, ThePasswordPageSaysWhenThePasswordTravelsUnencrypted) {
  AddPort(u"IPP", kProtocolIpp);  // ipp://
  auto call = Configure(u"IPP");
  HWND dialog = robot_.WaitForDialog(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page1 = ShownPage(IDD_IPP_PAGE1);
  ASSERT_NE(page1, nullptr);
  ASSERT_TRUE(robot_.Select(dialog, IDC_TABS, 1));
  HWND page2 = ShownPage(IDD_IPP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_FALSE(robot_.IsVisible(page2, IDC_CFG_PLAIN_NOTE));  // Basic authentication off
  ASSERT_TRUE(robot_.Click(page2, IDC_CFG_BASIC));
  EXPECT_TRUE(robot_.IsVisible(page2, IDC_CFG_PLAIN_NOTE));
  EXPECT_EQ(robot_.Text(page2, IDC_CFG_PLAIN_NOTE), Message(u"IPP_PLAIN_PASSWORD"));
  // The same printer over TLS.
  ASSERT_TRUE(robot_.Select(dialog, IDC_TABS, 0));
  ASSERT_TRUE(robot_.Replace(page1, 318, u"ipps://127.0.0.1:631/ipp/print"));
  ASSERT_TRUE(robot_.Select(dialog, IDC_TABS, 1));
  ASSERT_TRUE(robot_.WaitUntil([&] { return robot_.SelectedIndex(dialog, IDC_TABS) == 1; }));
  EXPECT_FALSE(robot_.IsVisible(page2, IDC_CFG_PLAIN_NOTE));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  call->Get();
}

TEST_F(TabbedConfig, APageWithARefusedFieldCannotBeLeftAndTheKeyboardSwitchesTabs) {
  AddPort(u"IPP", kProtocolIpp);
  std::string before = DumpRegistry();
  auto call = Configure(u"IPP");
  HWND dialog = robot_.WaitForDialog(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page1 = ShownPage(IDD_IPP_PAGE1);
  ASSERT_NE(page1, nullptr);
  ASSERT_TRUE(Enter(page1, 318, u""));
  ASSERT_TRUE(robot_.Select(dialog, IDC_TABS, 1));
  HWND box = robot_.WaitForMessageBox(Message(u"INVALID_URI"));
  ASSERT_NE(box, nullptr);
  robot_.Answer(box, IDOK);
  ASSERT_TRUE(robot_.WaitForClosed(box));
  EXPECT_EQ(robot_.SelectedIndex(dialog, IDC_TABS), 0);
  EXPECT_TRUE(robot_.IsVisible(page1, 318));
  EXPECT_EQ(robot_.Focus(page1), 318);
  EXPECT_EQ(DumpRegistry(), before);

  ASSERT_TRUE(robot_.Replace(page1, 318, u"ipp://127.0.0.1/ipp"));
  ASSERT_TRUE(robot_.PressKey(dialog, IDC_TABS, VK_RIGHT));
  HWND page2 = ShownPage(IDD_IPP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_EQ(robot_.SelectedIndex(dialog, IDC_TABS), 1);
  EXPECT_TRUE(robot_.IsVisible(page2, 304));
  ASSERT_TRUE(robot_.PressKey(dialog, IDC_TABS, VK_LEFT));
  EXPECT_TRUE(robot_.WaitUntil([&] { return robot_.IsVisible(page1, 318); }));
  ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(TabbedConfig, EveryCaseOfTheIppAndMailFieldsIsTakenOrRefusedAsStated) {
  int added = 0;
  for (const FieldCase& c : kFieldCases) {
    if (c.protocol != kProtocolIpp && c.protocol != kProtocolSmtp) continue;
    SCOPED_TRACE(Utf8FromWide(c.text) + " in " + std::to_string(c.control));
    std::u16string name = u"T" + WideFromUtf8(std::to_string(++added));
    AddPort(name.c_str(), c.protocol);
    std::string before = DumpRegistry();
    auto call = Configure(name.c_str());
    HWND dialog = robot_.WaitForDialog(WORD(TemplateOf(c.protocol)));
    ASSERT_NE(dialog, nullptr);
    bool ipp = c.protocol == kProtocolIpp;
    HWND page = ShownPage(ipp ? IDD_IPP_PAGE1 : IDD_SMTP_PAGE1);
    ASSERT_NE(page, nullptr);
    HWND target = page;  // where the field is; OK is pressed there
    if (c.control == 325) {
      ASSERT_TRUE(robot_.Click(page, IDC_ADVANCED_BUTTON));
      target = robot_.WaitForDialog(IDD_ADVANCED);
      ASSERT_NE(target, nullptr);
    } else if (c.control == 323) {
      page = ToTab(dialog, 1, IDD_SMTP_PAGE2);
      ASSERT_NE(page, nullptr);
      target = page;
    }
    if (c.enableBox && !robot_.IsChecked(target, c.enableBox)) {
      ASSERT_TRUE(robot_.Click(target, c.enableBox));
    }
    ASSERT_TRUE(Enter(target, c.control, c.text));
    HWND okOf = target == page ? dialog : target;
    std::u16string shown = robot_.Text(target, c.control);
    if (shown != c.text) {
      // Longer than the field takes: the field itself keeps the rest out.
      EXPECT_EQ(shown, std::u16string(c.text).substr(0, 5));
      if (okOf != dialog) {
        ASSERT_TRUE(robot_.Click(okOf, IDCANCEL));
      }
      ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
      EXPECT_TRUE(call->Get());
      EXPECT_EQ(DumpRegistry(), before);
      continue;
    }
    ASSERT_TRUE(robot_.Click(okOf, IDOK));
    if (c.refusal) {
      HWND box = robot_.WaitForMessageBox(Message(c.refusal));
      ASSERT_NE(box, nullptr);
      robot_.Answer(box, IDOK);
      ASSERT_TRUE(robot_.WaitForClosed(box));
      EXPECT_TRUE(IsWindowVisible(okOf));
      EXPECT_EQ(robot_.Focus(target), c.control);
      EXPECT_EQ(DumpRegistry(), before);
      if (okOf != dialog) {
        ASSERT_TRUE(robot_.Click(okOf, IDCANCEL));
      }
      ASSERT_TRUE(robot_.Click(dialog, IDCANCEL));
      EXPECT_TRUE(call->Get());
      EXPECT_EQ(DumpRegistry(), before);
    } else {
      if (okOf != dialog) {
        EXPECT_TRUE(robot_.WaitForClosed(okOf));
        ASSERT_TRUE(robot_.Click(dialog, IDOK));
      }
      EXPECT_TRUE(call->Get());
      if (c.textValue) {
        EXPECT_EQ(Text(name.c_str(), c.valueName), c.text);
      } else {
        EXPECT_EQ(Dword(name.c_str(), c.valueName), c.stored);
      }
    }
    EXPECT_TRUE(robot_.WaitForClosed(dialog));
  }
  EXPECT_EQ(added, 24);
}

TEST_F(TabbedConfig, TheMailPasswordShowsDecodedAndIsEncodedAgainOnSave) {
  AddPort(u"MAIL", kProtocolSmtp);
  PortConfigChange changes[] = {{301, u"1"}, {311, u"bob"}, {312, u"pa55word"}};
  ASSERT_EQ(ChangePortConfig(u"MAIL", changes, 3, nullptr, 0, nullptr), kPortConfigStored);
  std::string stored = Binary(u"MAIL", u"AuthPass");
  ASSERT_NE(stored, "pa55word");
  std::string before = DumpRegistry();

  auto call = Configure(u"MAIL");
  HWND dialog = robot_.WaitForDialog(IDD_SMTP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page2 = ToTab(dialog, 1, IDD_SMTP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_EQ(robot_.Text(page2, 312), u"pa55word");
  EXPECT_TRUE(robot_.Style(page2, 312) & ES_PASSWORD);
  EXPECT_EQ(robot_.Text(page2, 311), u"bob");
  EXPECT_EQ(robot_.Items(page2, 332),
            (std::vector<std::u16string>{u"us-ascii", u"iso-2022-jp", u"iso-8859-1"}));
  // OK without changes writes the same values, the password encoded as before.
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(DumpRegistry(), before);

  // Authentication off: the credentials stay stored as they were.
  auto again = Configure(u"MAIL");
  dialog = robot_.WaitForDialog(IDD_SMTP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  page2 = ToTab(dialog, 1, IDD_SMTP_PAGE2);
  ASSERT_NE(page2, nullptr);
  ASSERT_TRUE(robot_.Click(page2, 301));
  EXPECT_FALSE(robot_.IsEnabled(page2, 312));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(again->Get());
  EXPECT_EQ(Dword(u"MAIL", u"AuthType"), 0u);
  EXPECT_EQ(Binary(u"MAIL", u"AuthPass"), stored);
  EXPECT_EQ(Text(u"MAIL", u"AuthID"), u"bob");
}

TEST_F(TabbedConfig, MailEveryFieldOnBothPagesIsWrittenInItsOrderAndType) {
  AddPort(u"MAIL", kProtocolSmtp);
  auto call = Configure(u"MAIL");
  HWND dialog = robot_.WaitForDialog(IDD_SMTP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page1 = ShownPage(IDD_SMTP_PAGE1);
  ASSERT_NE(page1, nullptr);
  EXPECT_EQ(robot_.Text(page1, 322), u"printer@example.com");
  ASSERT_TRUE(robot_.Click(page1, 299));
  EXPECT_TRUE(robot_.IsEnabled(dialog, IDC_APPLY));
  ASSERT_TRUE(robot_.Click(page1, 300));
  ASSERT_TRUE(robot_.Replace(page1, 322, u"p1@example.com;p2@example.com"));
  ASSERT_TRUE(robot_.Replace(page1, 320, u"sender@example.com"));
  ASSERT_TRUE(robot_.Replace(page1, 321, u"mail.example.com"));
  HWND page2 = ToTab(dialog, 1, IDD_SMTP_PAGE2);
  ASSERT_NE(page2, nullptr);
  EXPECT_EQ(robot_.Focus(page2), 301);
  ASSERT_TRUE(robot_.Click(page2, 301));
  ASSERT_TRUE(robot_.Replace(page2, 311, u"carol"));
  ASSERT_TRUE(robot_.Replace(page2, 312, u"s3cret"));
  ASSERT_TRUE(robot_.Click(page2, 302));
  ASSERT_TRUE(robot_.Replace(page2, 323, u"2048"));
  ASSERT_TRUE(robot_.Select(page2, 332, 2));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());
  EXPECT_EQ(Text(u"MAIL", u"DestAddr"), u"p1@example.com;p2@example.com");
  EXPECT_EQ(Text(u"MAIL", u"SenderAddr"), u"sender@example.com");
  EXPECT_EQ(Text(u"MAIL", u"ServerName"), u"mail.example.com");
  EXPECT_EQ(Dword(u"MAIL", u"CoverPage"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"RecvConf"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"AuthType"), 1u);
  EXPECT_EQ(Text(u"MAIL", u"AuthID"), u"carol");
  char encoded[16] = "s3cret";
  DWORD length = SmtpEncodePassword(encoded);
  EXPECT_EQ(Binary(u"MAIL", u"AuthPass"), std::string(encoded, length));
  EXPECT_EQ(Dword(u"MAIL", u"DivideFile"), 1u);
  EXPECT_EQ(Dword(u"MAIL", u"DivideSize"), 2048u);
  EXPECT_EQ(Dword(u"MAIL", u"CharCode"), 2u);
}

TEST_F(TabbedConfig, TheNextJobGoesToTheChangedPrinterUrl) {
  IppEvePrinter printer("Harbrane", "Configured");
  ASSERT_TRUE(printer.ok()) << printer.Log();
  AddPort(u"IPP", kProtocolIpp);
  auto call = Configure(u"IPP");
  HWND dialog = robot_.WaitForDialog(IDD_IPP_CONFIG);
  ASSERT_NE(dialog, nullptr);
  HWND page1 = ShownPage(IDD_IPP_PAGE1);
  ASSERT_NE(page1, nullptr);
  ASSERT_TRUE(robot_.Replace(page1, 318, WideFromUtf8(printer.uri())));
  ASSERT_TRUE(robot_.Click(dialog, IDOK));
  EXPECT_TRUE(call->Get());

  std::string document = dir_.file("doc.ps");
  const std::string data = "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n%%EOF\n";
  std::ofstream(document) << data;
  ProgramResult printed = RunProgram(
      GetBuildBinFolder() + "/harbrane",
      {"--registry", registryPath_, "print", "--port", "IPP", "--datatype", "RAW", document});
  EXPECT_EQ(printed.status, 0) << printed.err << printer.Log();
  bool found = false;
  for (const std::string& path : printer.KeptDocuments())
    found = found || ReadWholeFile(path) == data;
  EXPECT_TRUE(found) << printer.Log();
}

}  // namespace

// Tests of the Mailhand program itself against aiosmtpd on loopback: the cover page's
// subject and text in each character set, dot-stuffed lines, and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "email/smtp_out.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testing/run_program.h"
#include "testing/smtp_server.h"
#include "testing/temp_dir.h"
#include "uitext/ini_text.h"

namespace {

// Runs the built Mailhand program as a separate process against a local SMTP server and judges it
// by exit status, stored messages and files left behind. SetUp starts the server first, because
// the ini file in the install folder needs its port and certificate, and then enters that folder
// in the test registry. A test builds an SmtpPort with Settings and passes it to Mail, which
// writes the spool file and its settings file and starts the program. The message is then read
// back through server_, and a test that replaces the server must write the ini file again.
class MailhandProgram : public RegistryTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing Python module shows
    // up as this one message and not as a row of failed mails.
    ProgramResult aiosmtpd = RunProgram(kSystemPython, {"-c", "import aiosmtpd"});
    ASSERT_EQ(aiosmtpd.status, 0) << "python3-aiosmtpd is not installed: run scripts/setup.sh";
    server_ = std::make_unique<SmtpServer>(dir_.file("smtp"), SmtpServerOptions{});
    ASSERT_TRUE(server_->ok()) << server_->log();
    // The install folder names the server's port and certificate.
    install_ = dir_.file("install");
    ASSERT_EQ(mkdir(install_.c_str(), 0700), 0);
    WriteProgramSettings("starttls");
    ASSERT_EQ(SetInstallPath(WideFromUtf8(install_)), ERROR_SUCCESS);
  }

  // Writes the job and its settings file as the e-mail port does, and runs Mailhand on them.
  ProgramResult Mail(const SmtpPort& settings, const std::string& job, const std::string& spool) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program is started. The settings file below relies on the same thing.
    std::ofstream(spool, std::ios::binary) << job;
    SmtpPort smtp = settings;
    SmtpPrepareDestinations(&smtp);
    std::vector<BYTE> file = BuildSmtpSettingsFile(smtp);
    std::ofstream(SettingsFilePath(spool), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // The child process gets the fixture's registry through its environment, so it looks up the
    // install folder that SetUp entered there.
    return RunProgram(GetBuildBinFolder() + "/Mailhand", {"/A" + spool},
                      {"HARBRANE_REGISTRY=" + registryPath_});
  }
  void WriteProgramSettings(const std::string& tls) {
    // With an empty folder name the path below would become /Mailhand.ini in the root folder. The
    // assertion leaves only this helper, not the test that called it.
    ASSERT_FALSE(install_.empty());
    // Opening the stream truncates the file, so a second call replaces the earlier settings. Port
    // and certificate are read from server_ at this moment, so the server must already be running.
    std::ofstream(install_ + "/Mailhand.ini")
        << "[SMTP]\nPort=" << server_->port() << "\nTLS=" << tls
        << "\nCAFile=" << server_->certificate() << "\n";
  }
  static std::string SettingsFilePath(const std::string& spool) {
    // Swaps a four-character ending: ~ZUL001.PRN becomes ~ZUL001.bin. The path must therefore end
    // in a dot and three characters.
    return spool.substr(0, spool.size() - 4) + ".bin";
  }

  std::string install_;
  std::unique_ptr<SmtpServer> server_;
};

SmtpPort Settings(uint16_t charCode, const std::u16string& subject, const std::u16string& body) {
  // Value initialisation zeroes the fields that are not set below.
  SmtpPort smtp{};
  CopyWide(smtp.serverName, std::size(smtp.serverName), u"127.0.0.1");
  CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"printer@example.test");
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), u"office@example.test");
  CopyWide(smtp.subject, std::size(smtp.subject), subject);
  CopyWide(smtp.body, std::size(smtp.body), body);
  // The job name is what arrives as the subject when the subject is empty; the second test depends
  // on this text.
  CopyWide(smtp.jobName, std::size(smtp.jobName), u"SMTP005");
  smtp.charCode = charCode;
  return smtp;
}

TEST_F(MailhandProgram, CoverPageTextsArriveInTheirCharacterSet) {
  struct Case {
    uint16_t charCode;
    std::u16string subject;
    std::u16string body;
    const char* charset;
  } cases[] = {
      {0, u"Monthly report", u"Two lines\r\n.and a dot\r\n..two dots", "us-ascii"},
      {1, u"\u65E5\u672C\u8A9E\u306E\u4EF6\u540D", u"\u672C\u6587\u3067\u3059\r\n.\u70B9",
       "iso-2022-jp"},
      {2, u"Gr\u00FC\u00DFe aus dem B\u00FCro", u"Sch\u00F6ne Gr\u00FC\u00DFe", "iso-8859-1"},
  };
  // One server serves all three cases and keeps its messages, so the expected count grows to 1, 2
  // and 3, and the newest message has the number equal to the count.
  size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    std::string spool = dir_.file("~ZUL00" + std::to_string(c.charCode) + ".PRN");
    ProgramResult mailed = Mail(Settings(c.charCode, c.subject, c.body), "%!PS\n", spool);
    ASSERT_EQ(mailed.status, 0) << mailed.err;
    ASSERT_EQ(server_->Count(), ++stored);
    DecodedMail mail;
    ASSERT_TRUE(server_->Decode(stored, &mail));
    EXPECT_EQ(mail.fields["Subject"], Utf8FromWide(c.subject));
    // Expecting the exact set also shows that the text was not sent in the utf-8 fallback.
    EXPECT_EQ(mail.fields["text-charset"], c.charset);
    // Line ends as the parser gives them: LF for 7bit text, CR LF inside base64.
    auto lines = [](std::string text) {
      // Each replacement removes one CR, so the loop ends. The parameter is a copy, which leaves
      // the decoded mail unchanged.
      for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
      while (text.ends_with("\n")) text.pop_back();
      return text;
    };
    // The first body has lines that begin with one and with two dots. They match only if the dots
    // doubled for SMTP transfer are reduced again and none is lost.
    EXPECT_EQ(lines(mail.text), lines(Utf8FromWide(c.body)));
    EXPECT_EQ(mail.attachment, "%!PS\n");
    // Both files are gone after the message went out.
    struct stat info;
    EXPECT_NE(stat(spool.c_str(), &info), 0);
    EXPECT_NE(stat(SettingsFilePath(spool).c_str(), &info), 0);
  }
}

// Servers of other kinds: TLS from the first byte, and one that knows only HELO (so it
// offers no STARTTLS either).
TEST_F(MailhandProgram, ImplicitTlsAndServersWithoutEhlo) {
  struct Case {
    const char* what;
    bool implicitTls;
    bool noEhlo;
    const char* tls;
    int exitCode;
  } cases[] = {
      {"implicit TLS", true, false, "implicit", 0},
      {"HELO only, TLS when offered", false, true, "auto", 0},
      {"HELO only, STARTTLS required", false, true, "starttls", 11},
      {"STARTTLS server, TLS never", false, false, "none", 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpServerOptions options;
    options.implicitTls = c.implicitTls;
    options.noEhlo = c.noEhlo;
    // The old server is destroyed before its successor is built; assigning alone would keep both
    // alive for a while. The fresh one starts with no messages, so each case can expect a count of
    // 0 or 1.
    server_.reset();
    server_ = std::make_unique<SmtpServer>(dir_.file("smtp" + std::to_string(++index)), options);
    ASSERT_TRUE(server_->ok()) << server_->log();
    // Must follow the new server's start, since the ini file takes its port and certificate from
    // it.
    WriteProgramSettings(c.tls);
    std::string spool = dir_.file("~ZUL10" + std::to_string(index) + ".PRN");
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x1B escape.
    ProgramResult mailed = Mail(Settings(0, u"", u""),
                                "\x1B"
                                "E job",
                                spool);
    EXPECT_EQ(mailed.status, c.exitCode) << mailed.err;
    ASSERT_EQ(server_->Count(), c.exitCode == 0 ? 1u : 0u);
    if (c.exitCode == 0) {
      DecodedMail mail;
      ASSERT_TRUE(server_->Decode(1, &mail));
      EXPECT_EQ(mail.attachment,
                "\x1B"
                "E job");
      // GuessContentKind spells this type with PCL in capitals; the decoded field is expected in
      // lower case.
      EXPECT_EQ(mail.fields["attachment-type"], "application/vnd.hp-pcl");
      EXPECT_EQ(mail.fields["Subject"], "SMTP005");
    }
  }
}

TEST_F(MailhandProgram, BadCommandLinesAndSettingsAreRefusedBeforeAnythingIsSent) {
  std::string mailhand = GetBuildBinFolder() + "/Mailhand";
  // No argument, an option without a path, a wrong option and one argument too many all end in the
  // usage check. It comes before any file or registry access, so no registry is passed here.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"/A"}, {"/B/tmp/x.PRN"}, {"/A/tmp/a.PRN", "extra"}}) {
    EXPECT_EQ(RunProgram(mailhand, arguments).status, 1);
  }
  std::string spool = dir_.file("~ZUL009.PRN");
  // The spool file does not exist yet either, but the settings file is read first and decides the
  // status.
  EXPECT_EQ(RunProgram(mailhand, {"/A" + spool}, {"HARBRANE_REGISTRY=" + registryPath_}).status, 2)
      << "no settings file";

  // A subject that would start a header of its own.
  SmtpPort smtp = Settings(0, u"Hello\r\nBcc: someone@example.test", u"");
  ProgramResult refused = Mail(smtp, "data", spool);
  // Status 3 comes from the check of the parsed job, which runs before the ini file is read and
  // before any sending, so the server's count stays 0.
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_EQ(server_->Count(), 0u);
  struct stat info;
  EXPECT_EQ(stat(spool.c_str(), &info), 0) << "the files stay after a failure";
  EXPECT_EQ(stat(SettingsFilePath(spool).c_str(), &info), 0);

  // A settings file of the wrong size.
  std::ofstream(SettingsFilePath(spool), std::ios::binary) << std::string(5711, '\0');
  // A missing settings file and one that cannot be parsed share status 2, so the number alone does
  // not tell this case from the earlier one.
  EXPECT_EQ(RunProgram(mailhand, {"/A" + spool}, {"HARBRANE_REGISTRY=" + registryPath_}).status, 2);
}

}  // namespace

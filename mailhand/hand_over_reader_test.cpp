// Tests of the mail program's reading of the settings file: every field as the monitor
// wrote it, the password byte for byte, and the checks before anything is sent.
#include "mailhand/hand_over_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "email/smtp_out.h"
#include "platform/text.h"

namespace {

TEST(HandOverReader, EveryFieldTheMonitorWroteComesBack) {
  SmtpPort smtp{};
  CopyWide(smtp.serverName, std::size(smtp.serverName), u"mail.example.test");
  CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), u"printer@example.test");
  CopyWide(smtp.senderName, std::size(smtp.senderName), u"Drucker Stock 3 \u00C4");
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), u" a@example.test ;;b@example.test");
  CopyWide(smtp.subject, std::size(smtp.subject), u"\u65E5\u672C");
  CopyWide(smtp.body, std::size(smtp.body), u"Line 1\r\n.Line 2");
  CopyWide(smtp.authId, std::size(smtp.authId), u"printer");
  // Bytes that encode to zero with the default key, at their positions.
  const char plain[] = "\xC0\xF5\xC1\xFB\xFFz";
  std::memcpy(smtp.authPass, plain, sizeof(plain));
  smtp.authPassLength = SmtpEncodePassword(smtp.authPass);
  ASSERT_EQ(std::string(smtp.authPass, 5), std::string(5, '\0'));
  smtp.authType = 1;
  smtp.charCode = 1;
  smtp.divideSize = 50;
  smtp.divideFile = 1;
  smtp.recvConf = 1;
  CopyWide(smtp.jobName, std::size(smtp.jobName), u"SMTP042");
  SmtpPrepareDestinations(&smtp);
  std::vector<BYTE> file = BuildSmtpSettingsFile(smtp);

  MailJob job;
  std::string problem;
  ASSERT_TRUE(
      ParseHandOverFile(std::string(file.begin(), file.end()), ReadAuthPassKey(), &job, &problem))
      << problem;
  EXPECT_EQ(job.serverName, "mail.example.test");
  EXPECT_EQ(job.senderAddr, "printer@example.test");
  EXPECT_EQ(job.senderName, "Drucker Stock 3 \xC3\x84");
  EXPECT_EQ(job.destinations, (std::vector<std::string>{"a@example.test", "b@example.test"}));
  EXPECT_EQ(job.subject, "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(job.body, "Line 1\r\n.Line 2");
  EXPECT_EQ(job.authId, "printer");
  EXPECT_EQ(job.authPass, std::string(plain, 6));
  EXPECT_EQ(job.authType, 1u);
  EXPECT_EQ(job.charCode, 1u);
  EXPECT_EQ(job.divideSize, 50u);
  EXPECT_EQ(job.divideFile, 1u);
  EXPECT_EQ(job.recvConf, 1u);
  EXPECT_EQ(job.jobName, "SMTP042");
  EXPECT_TRUE(CheckMailJob(job, &problem)) << problem;

  // Only a file of the exact size is taken.
  EXPECT_FALSE(ParseHandOverFile(std::string(file.begin(), file.end() - 1), ReadAuthPassKey(), &job,
                                 &problem));
  EXPECT_EQ(SettingsFilePathFor("/s/~ZUL042.PRN"), "/s/~ZUL042.bin");
}

TEST(HandOverReader, TextsThatCouldAddCommandsOrHeadersAreRefused) {
  MailJob good;
  good.serverName = "mail.example.test";
  good.senderAddr = "printer@example.test";
  good.destinations = {"a@example.test"};
  std::string problem;
  ASSERT_TRUE(CheckMailJob(good, &problem)) << problem;

  struct Case {
    const char* what;
    void (*spoil)(MailJob*);
  } cases[] = {
      {"subject with CR LF", [](MailJob* j) { j->subject = "Hi\r\nBcc: x@example.test"; }},
      {"sender name with LF", [](MailJob* j) { j->senderName = "A\nB"; }},
      {"AUTH id with CR", [](MailJob* j) { j->authId = "a\rb"; }},
      {"no server", [](MailJob* j) { j->serverName.clear(); }},
      {"no destination", [](MailJob* j) { j->destinations.clear(); }},
      {"recipient with a command", [](MailJob* j) { j->destinations = {"a@b>\r\nDATA"}; }},
      {"recipient with a parameter", [](MailJob* j) { j->destinations = {"a@b> NOTIFY=x"}; }},
      {"sender with a bracket", [](MailJob* j) { j->senderAddr = "p@example.test>"; }},
      {"no at sign", [](MailJob* j) { j->destinations = {"example.test"}; }},
      {"two at signs", [](MailJob* j) { j->destinations = {"a@b@example.test"}; }},
      {"non-ASCII address", [](MailJob* j) { j->destinations = {"\xC3\xA4@example.test"}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailJob job = good;
    c.spoil(&job);
    EXPECT_FALSE(CheckMailJob(job, &problem));
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace

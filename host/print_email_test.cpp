// Tests of e-mail ports end to end: harbrane print hands the job to Mailhand, which mails it
// through a real SMTP server on loopback (aiosmtpd with STARTTLS and AUTH); each stored
// message is decoded with Python's MIME parser and its attachment compared with the job.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "email/smtp_hand_over.h"
#include "host/print_fixture.h"
#include "platform/registry.h"
#include "platform/spool_folder.h"
#include "platform/text.h"
#include "testing/fault_peer.h"
#include "testing/loopback_port.h"
#include "testing/run_program.h"
#include "testing/smtp_server.h"
#include "testing/test_data.h"

namespace {

// Latin-1 as the system code page: "\xC0" in a password is one byte, which the default key
// encodes to zero.
const std::string kLatin1 = "HARBRANE_CODEPAGE=ISO-8859-1";

// Servers with STARTTLS: a plain one, one that wants a login, one that refuses a recipient.
SmtpServerOptions Plain() {
  return SmtpServerOptions{};
}
// The user name is the one the tests give as --auth-id, so in a login test the outcome hangs on
// the password and on TLS, not on the name.
SmtpServerOptions WithLogin(const std::string& password) {
  SmtpServerOptions options;
  options.user = "printer";
  options.password = password;
  return options;
}
SmtpServerOptions Refusing(const std::string& address) {
  SmtpServerOptions options;
  options.refuse = {address};
  return options;
}

bool CanRun(const char* path) {
  return access(path, X_OK) == 0;
}

// Each test works in three steps: Mailhand.ini says how to reach the server, AddMailPort registers
// a port in the test's registry, and a print to that port runs Mailhand from install_. SetUp
// prepares the folder and the registry value that leads to it; the server and Mailhand.ini are
// left to the test, because port, TLS mode and certificate differ from case to case.
class PrintEmail : public Print {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CanRun(kSystemPython) && CanRun("/usr/bin/openssl"))
        << "python3 and openssl are needed: run scripts/setup.sh";
    // Tried before anything is set up, so that a missing module is reported by name and not as a
    // mail server that fails to start.
    ProgramResult aiosmtpd = RunProgram(kSystemPython, {"-c", "import aiosmtpd"});
    ASSERT_EQ(aiosmtpd.status, 0) << "python3-aiosmtpd is not installed: run scripts/setup.sh";
    // An install folder of the test's own: Mailhand, the INI texts, Mailhand.ini.
    install_ = dir_.file("install");
    ASSERT_EQ(mkdir(install_.c_str(), 0700), 0);
    // Copies let a test write its own Mailhand.ini beside the program and leave the build folder
    // untouched. The option -p keeps the permission bits, so the copied Mailhand stays executable.
    for (const char* name : {"Mailhand", "ZULMSG.INI", "ZULDLG.INI"}) {
      ProgramResult copied =
          RunProgram("/bin/cp", {"-p", GetBuildBinFolder() + "/" + name, install_ + "/" + name});
      ASSERT_EQ(copied.status, 0) << copied.err;
    }
    std::u16string folder = WideFromUtf8(install_);
    HKEY monitor = nullptr;
    ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, smtp_hand_over::kMonitorKey, KEY_ALL_ACCESS,
                           &monitor, nullptr),
              ERROR_SUCCESS);
    // The length is in bytes, two for each UTF-16 unit, and does not count the terminating zero: a
    // path of 20 units is stored as 40 bytes.
    ASSERT_EQ(SetRegValue(monitor, u"InstallPath", REG_SZ, folder.data(), DWORD(folder.size() * 2)),
              ERROR_SUCCESS);
    CloseRegKey(monitor);
  }

  // The settings can be written only after the server is up, since both the port number and the
  // certificate path are asked from it.
  void StartServer(const SmtpServerOptions& options) {
    server_ = std::make_unique<SmtpServer>(dir_.file("smtp"), options);
    ASSERT_TRUE(server_->ok()) << "the SMTP peer did not start:\n" << server_->log();
    SetMailSettings(server_->port(), "starttls");
  }
  // Opening the stream truncates the file, so nothing of an earlier case survives, and the
  // temporary stream closes it at the end of the statement, before a print can read it. With an
  // empty caFile the certificate comes from server_, which must then exist.
  void SetMailSettings(WORD port, const std::string& tls, const std::string& caFile = "") {
    std::ofstream(install_ + "/Mailhand.ini")
        << "[SMTP]\nPort=" << port << "\nTLS=" << tls
        << "\nCAFile=" << (caFile.empty() ? server_->certificate() : caFile) << "\nTimeout=60\n";
  }
  // The options in extra follow the fixed ones. The password goes to the process as standard
  // input, not as an argument, so a caller that gives one also passes --password-stdin in extra
  // and ends the password with a newline.
  void AddMailPort(const std::string& name, const std::string& to,
                   const std::vector<std::string>& extra = {}, const std::string& password = "") {
    std::vector<std::string> arguments = {"add-port", "email",     "--name", name,
                                          "--server", "127.0.0.1", "--from", "printer@example.test",
                                          "--to",     to};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ProgramResult added = Harbrane(arguments, {kLatin1}, password);
    ASSERT_EQ(added.status, 0) << added.err;
  }
  // Runs to the end of the print before it returns, so the caller can count messages and spool
  // files at once. Unlike StartBlockedPrint it does not set kFastClock.
  ProgramResult PrintFile(const std::string& port, const std::string& path) {
    return Harbrane({"print", "--port", port, path}, {kLatin1});
  }
  // The names in the spool folder of this registry's spooler.
  std::vector<std::string> SpoolFiles() {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same result as a folder without
    // spool files.
    if (DIR* folder = opendir(GetSpoolFolderPath().c_str())) {
      while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.starts_with("~ZUL")) names.push_back(name);
      }
      closedir(folder);
    }
    // The order of readdir is unspecified. In byte order a capital P comes before a small b, so of
    // two names with the same stem the .PRN file precedes the .bin file, as the failure test
    // expects.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string install_;
  // Declared in the derived class, so it is destroyed before dir_ of the base, which holds the
  // server's folder.
  std::unique_ptr<SmtpServer> server_;
};

TEST_F(PrintEmail, JobsOfEverySizeArriveWholeAfterALoginOverStartTls) {
  // The password has a byte that encodes to zero: it must still reach the server whole.
  StartServer(
      WithLogin("\xC0"
                "b\xF5"
                "cd"));
  // The same password in UTF-8: under the Latin-1 code page C3 80 becomes C0 and C3 B5 becomes F5,
  // the bytes the server was given. The literals are cut after the escapes because b and c are hex
  // digits, which a hex escape would otherwise swallow.
  AddMailPort("MAIL", "office@example.test",
              {"--sender-name", "Floor 3", "--auth-id", "printer", "--password-stdin"},
              "\xC3\x80"
              "b\xC3\xB5"
              "cd\n");
  struct Case {
    size_t size;
    std::string prefix;
    std::string type;
    std::string ending;
  } cases[] = {
      {0, "", "application/octet-stream", ".prn"},
      {1, "", "application/octet-stream", ".prn"},
      // 20 MiB and a remainder of 2 bytes, which base64 ends with one "=".
      {20 * 1024 * 1024 + 6, "%PDF-1.4\n", "application/pdf", ".pdf"},
      {100000, "%!PS-Adobe-3.0\n", "application/postscript", ".ps"},
  };
  size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The prefix counts towards the size: 100000 bytes with the 15-byte PostScript line leave
    // 99985 patterned ones. Taking the smaller of the two lengths keeps the unsigned subtraction
    // from wrapping below zero.
    std::string job = c.prefix + PatternedBytes(c.size - std::min(c.size, c.prefix.size()), 7);
    std::string document = WriteDocument("job" + std::to_string(c.size), job);
    ProgramResult printed = PrintFile("MAIL", document);
    ASSERT_EQ(printed.status, 0) << printed.err;
    // Exactly one more message than before; the raised counter is then also the number of the new
    // message, as messages count from 1.
    ASSERT_EQ(server_->Count(), ++stored) << server_->log();
    DecodedMail mail;
    ASSERT_TRUE(server_->Decode(stored, &mail));
    EXPECT_EQ(mail.attachment.size(), job.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, up to
    // 20 MiB each.
    EXPECT_TRUE(mail.attachment == job) << "the attachment differs from the job";
    EXPECT_EQ(mail.fields["attachment-type"], c.type);
    EXPECT_TRUE(mail.fields["attachment-name"].ends_with(c.ending));
    EXPECT_EQ(mail.fields["From"], "Floor 3 <printer@example.test>");
    EXPECT_EQ(mail.fields["To"], "office@example.test");
    // Without a cover page the job name stands for subject and text.
    EXPECT_TRUE(mail.fields["Subject"].starts_with("SMTP")) << mail.fields["Subject"];
    // Line breaks at the end of the mail text are no part of the job name, so they go before the
    // comparison with the subject.
    std::string text = mail.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text, mail.fields["Subject"]);
    EXPECT_FALSE(mail.fields["Message-ID"].empty());
    EXPECT_FALSE(mail.fields["Date"].empty());
    EXPECT_EQ(mail.fields["defects"], "0");
    EXPECT_EQ(server_->Recipients(stored), "office@example.test\n");
    EXPECT_TRUE(SpoolFiles().empty()) << "a sent job leaves no files";
  }
}

TEST_F(PrintEmail, EveryDestinationGetsAMessageOfItsOwn) {
  StartServer(Plain());
  AddMailPort("MAIL2", "a@example.test;b@example.test");
  std::string job = "%!PS\n" + PatternedBytes(70000, 3);
  ProgramResult printed = PrintFile("MAIL2", WriteDocument("doc.ps", job));
  ASSERT_EQ(printed.status, 0) << printed.err;
  ASSERT_EQ(server_->Count(), 2u) << server_->log();
  const char* expected[] = {"a@example.test", "b@example.test"};
  for (size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    DecodedMail mail;
    ASSERT_TRUE(server_->Decode(n, &mail));
    // Message 1 must be for the first address of the list and message 2 for the second, so the
    // order is checked too.
    EXPECT_EQ(mail.fields["To"], expected[n - 1]);
    EXPECT_EQ(server_->Recipients(n), std::string(expected[n - 1]) + "\n");
    EXPECT_TRUE(mail.attachment == job);
  }
}

// A job larger than the split size goes as message/partial parts of at most that size,
// headers included, which join to the whole message.
TEST_F(PrintEmail, LargeJobsAreSplitIntoPartsThatJoinToTheWholeMessage) {
  StartServer(Plain());
  struct Case {
    const char* kilobytes;
    size_t jobSize;
    // A lower bound from base64, which makes 4 characters of 3 bytes: 1048576 bytes become
    // 1398104, and divided by 51200 that is 27.3, rounded down to 27. Line breaks and headers only
    // add to it.
    size_t fewestParts;
  } cases[] = {{"50", 1024 * 1024, 27}, {"1024", 3 * 1024 * 1024 + 1, 4}};
  size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    std::string port = std::string("SPLIT") + c.kilobytes;
    AddMailPort(port, "office@example.test", {"--divide-size", c.kilobytes, "--receipt"});
    // The PDF line is 9 bytes long, so the job has exactly jobSize bytes.
    std::string job = "%PDF-1.5\n" + PatternedBytes(c.jobSize - 9, 11);
    ProgramResult printed = PrintFile(port, WriteDocument(port, job));
    ASSERT_EQ(printed.status, 0) << printed.err;
    size_t parts = server_->Count() - stored;
    EXPECT_GE(parts, c.fewestParts);
    const size_t limit = std::stoul(c.kilobytes) * 1024;
    // Numbers run on over both cases, so the parts of this one are stored + 1 to stored + parts.
    for (size_t n = stored + 1; n <= stored + parts; ++n) {
      struct stat info;
      ASSERT_EQ(stat(server_->MessagePath(n).c_str(), &info), 0);
      EXPECT_LE(size_t(info.st_size), limit) << "part " << n - stored;
    }
    DecodedMail mail;
    ASSERT_TRUE(server_->DecodeJoined(stored + 1, parts, &mail)) << mail.fields["error"];
    EXPECT_EQ(mail.fields["parts"], std::to_string(parts));
    EXPECT_EQ(mail.attachment.size(), job.size());
    EXPECT_TRUE(mail.attachment == job) << "the joined attachment differs from the job";
    EXPECT_EQ(mail.fields["attachment-type"], "application/pdf");
    EXPECT_EQ(mail.fields["outer-From"], "printer@example.test");
    EXPECT_EQ(mail.fields["outer-To"], "office@example.test");
    // The effect of --receipt: the notification is asked for at the --from address.
    EXPECT_EQ(mail.fields["outer-Disposition-Notification-To"], "printer@example.test");
    EXPECT_TRUE(mail.fields["Subject"].starts_with("SMTP"));
    EXPECT_EQ(mail.fields["defects"], "0");
    EXPECT_TRUE(SpoolFiles().empty());
    stored += parts;
  }

  // A job that fits is sent whole.
  AddMailPort("FITS", "office@example.test", {"--divide-size", "50"});
  ProgramResult printed = PrintFile("FITS", WriteDocument("fits", "small"));
  ASSERT_EQ(printed.status, 0) << printed.err;
  // One message only, and the plain Decode must be able to read it without joining.
  ASSERT_EQ(server_->Count(), stored + 1);
  DecodedMail mail;
  ASSERT_TRUE(server_->Decode(stored + 1, &mail));
  EXPECT_EQ(mail.attachment, "small");
}

TEST_F(PrintEmail, SenderNamesAreEncodedInTheChosenCharacterSet) {
  StartServer(Plain());
  struct Case {
    const char* charset;
    std::string name;  // UTF-8 on the command line
  } cases[] = {
      {"iso-8859-1",
       "Gr\xC3\xBC\xC3\x9F"
       "e aus B\xC3\xBC"
       "ro 3"},
      {"iso-2022-jp", "\xE5\x8D\xB0\xE5\x88\xB7"},
  };
  size_t stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    std::string port = std::string("MAIL_") + c.charset;
    // A code page that holds the name: UTF-8 for the Japanese one.
    std::vector<std::string> environment = {
        std::string(c.charset) == "iso-8859-1" ? kLatin1 : "HARBRANE_CODEPAGE=UTF-8"};
    // AddMailPort and PrintFile are not used here because they fix the code page to Latin-1, which
    // cannot hold the Japanese name.
    ProgramResult added = Harbrane({"add-port", "email", "--name", port, "--server", "127.0.0.1",
                                    "--from", "printer@example.test", "--to", "x@example.test",
                                    "--sender-name", c.name, "--charset", c.charset},
                                   environment);
    ASSERT_EQ(added.status, 0) << added.err;
    ProgramResult printed =
        Harbrane({"print", "--port", port, WriteDocument("doc", "data")}, environment);
    ASSERT_EQ(printed.status, 0) << printed.err;
    ASSERT_EQ(server_->Count(), ++stored);
    DecodedMail mail;
    ASSERT_TRUE(server_->Decode(stored, &mail));
    // The name is compared after decoding, in UTF-8, whichever character set carried it.
    EXPECT_EQ(mail.fields["From"], c.name + " <printer@example.test>");
    EXPECT_EQ(mail.attachment, "data");
  }
}

// Each failure fails the job with the exit code that names it, and both files stay for
// another try.
TEST_F(PrintEmail, FailuresFailTheJobWithTheirCodeAndKeepTheFiles) {
  // A certificate that did not sign the server's.
  std::string stranger = dir_.file("stranger.pem");
  ProgramResult made = RunProgram(
      "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                           dir_.file("stranger.key"), "-out", stranger, "-days", "2", "-subj",
                           "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    const char* what;
    SmtpServerOptions server;
    bool unreachable;
    std::string tls;
    std::string caFile;  // empty: the server's own certificate
    std::string to;
    // The code named in the error text, not the exit status of harbrane itself.
    int code;
  } cases[] = {
      {"wrong password", WithLogin("right"), false, "starttls", "", "office@example.test", 12},
      {"unreachable server", Plain(), true, "starttls", "", "office@example.test", 10},
      {"refused recipient", Refusing("gone@example.test"), false, "starttls", "",
       "gone@example.test", 15},
      {"untrusted certificate", Plain(), false, "starttls", stranger, "office@example.test", 11},
      {"login without TLS", WithLogin("wrong"), false, "none", "", "office@example.test", 13},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stops the old server first; the assignment alone would start the new one while the old one
    // still runs.
    server_.reset();
    server_ = std::make_unique<SmtpServer>(dir_.file("smtp" + std::to_string(index)), c.server);
    ASSERT_TRUE(server_->ok()) << server_->log();
    WORD port = server_->port();
    if (c.unreachable) {
      // The server keeps running, but the settings point to a free port where nothing listens.
      port = FreeLoopbackPort();
      ASSERT_NE(port, 0);
    }
    SetMailSettings(port, c.tls, c.caFile);
    std::string name = "FAIL" + std::to_string(++index);
    if (c.server.user.empty()) {
      AddMailPort(name, c.to);
    } else {
      // The port's password misses the server's "right" in the first case and matches in the last,
      // where the login must fail for lack of TLS alone. The same word is searched for in the
      // error output below, so no message of these cases may contain it.
      AddMailPort(name, c.to, {"--auth-id", "printer", "--password-stdin"}, "wrong\n");
    }
    // Files of earlier cases are still there: the third case starts with four and must end with
    // six. Only the difference belongs to this job.
    std::vector<std::string> before = SpoolFiles();
    ProgramResult printed = PrintFile(name, WriteDocument(name, "a job that stays"));
    EXPECT_NE(printed.status, 0);
    // The closing bracket is part of the search, so a longer number that begins with the same
    // digits does not match.
    EXPECT_NE(printed.err.find("(exit code " + std::to_string(c.code) + ")"), std::string::npos)
        << printed.err;
    EXPECT_EQ(printed.err.find("wrong"), std::string::npos) << "no password in messages";
    EXPECT_EQ(server_->Count(), 0u);
    std::vector<std::string> after = SpoolFiles();
    ASSERT_EQ(after.size(), before.size() + 2) << "the spool file and the settings file stay";
    std::vector<std::string> added;
    for (const std::string& file : after) {
      if (std::find(before.begin(), before.end(), file) == before.end()) added.push_back(file);
    }
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[0].ends_with(".PRN"));
    EXPECT_TRUE(added[1].ends_with(".bin"));
    std::ifstream spool(GetSpoolFolderPath() + "/" + added[0], std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(spool)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data, "a job that stays");
  }
}

// A job cancelled while the mail program waits on a server that never answers ends the
// mail program too: the print does not wait for its time limit.
TEST_F(PrintEmail, ACancelledJobEndsTheMailProgram) {
  FaultPeer silent(NeverReadingPeer());
  ASSERT_TRUE(silent.ok());
  // Written directly because SetMailSettings fixes the timeout at 60 and would ask server_ for a
  // certificate, and this test has no such server.
  std::ofstream(install_ + "/Mailhand.ini")
      << "[SMTP]\nPort=" << silent.port() << "\nTLS=none\nTimeout=3600\n";
  AddMailPort("MAILC", "office@example.test");
  std::unique_ptr<Background> print;
  DWORD id = StartBlockedPrint(&print, "MAILC", WriteDocument("doc", "a job"));
  ASSERT_NE(id, 0u) << print->err();
  // The signal must come when the mail program is already connected; a job in the queue alone does
  // not show that.
  ASSERT_TRUE(silent.WaitForConnections(1)) << "the mail program reached the server";

  print->Signal(SIGTERM);
  // Status 143 for SIGTERM, which is signal 15.
  EXPECT_EQ(print->Wait(120000), 128 + SIGTERM) << print->err();
  EXPECT_NE(print->err().find("job " + std::to_string(id) + " was cancelled"), std::string::npos)
      << print->err();
  // The peer has to read before it can notice the end of the connection. A normal close and a
  // reset both count.
  silent.StartReading();
  EXPECT_NE(silent.WaitForEnd(0).end, PeerEnd::kOpen) << "the connection is gone";
}

}  // namespace

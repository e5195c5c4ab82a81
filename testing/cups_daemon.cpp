// A real CUPS scheduler for tests: a private cupsd on loopback with a raw queue.
#include "testing/cups_daemon.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "testing/listening_daemon.h"
#include "testing/loopback_port.h"
#include "testing/run_program.h"

namespace {

// Runs a cupsd of the test's own out of a temporary folder. Both constructors lead to Run, which
// writes the file settings, has Start launch the scheduler on a free port and then adds the queues
// with lpadmin. The constructor with a password first writes the PAM service and the check script
// that Start mounts into place. port_ carries the result, 0 meaning failure, while pid_ tells the
// destructor whether there is a process to stop.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr auto kStartWait = std::chrono::seconds(60);

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out);
}

// A text as one word of a shell command.
std::string ShellQuoted(const std::string& text) {
  // Inside single quotes the shell takes everything literally except the quote itself. So it's
  // becomes 'it'\''s': the quoting closes, an escaped quote follows, and the quoting opens again.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

CupsDaemon::CupsDaemon() {
  Run();
}

CupsDaemon::CupsDaemon(const std::string& user, const std::string& password) : secure_(true) {
  // Mounting over the PAM service takes root. For other users nothing is started and ok() stays
  // false.
  if (geteuid() == 0 && WriteAuthentication(user, password)) Run();
}

bool CupsDaemon::WriteAuthentication(const std::string& user, const std::string& password) {
  // pam_exec hands the password to the check on its standard input.
  const std::string check = dir_.file("check-password");
  // The script's exit status is the verdict: 0 only if both the user and the password match. tr
  // drops null bytes, so that plain text is compared. pam_exec runs the file directly, hence the
  // execute permission, and 0700 keeps the password in it from other users.
  if (!WriteText(check,
                 "#!/bin/sh\npassword=$(tr -d '\\000')\n[ \"$PAM_USER\" = " + ShellQuoted(user) +
                     " ] && [ \"$password\" = " + ShellQuoted(password) + " ]\n") ||
      chmod(check.c_str(), 0700) != 0) {
    return false;
  }
  // Account and session are permitted without a check, which leaves the script's answer to decide.
  return WriteText(dir_.file("pam"), "auth required pam_exec.so quiet expose_authtok " + check +
                                         "\naccount required pam_permit.so\n"
                                         "session required pam_permit.so\n");
}

void CupsDaemon::Run() {
  // unshare is needed for the secure variant alone, so a plain scheduler starts without it.
  if (access(kCupsd, X_OK) != 0 || (secure_ && access(kUnshare, X_OK) != 0)) return;
  for (const char* folder : {"spool", "tmp", "cache", "state", "log", "ssl"}) {
    mkdir(dir_.file(folder).c_str(), 0700);
  }
  const std::string root = dir_.path();
  // Every folder of the scheduler is ours; its file device is only /dev/null.
  bool written =
      WriteText(dir_.file("cups-files.conf"),
                "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                    "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " +
                    root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                    "/log/page_log\nServerKeychain " + root + "/ssl\nFileDevice Yes\n");
  if (!written) return;
  // The port is part of cupsd.conf, so each call of Start writes that file again for the port it
  // is given.
  port_ = StartOnFreeLoopbackPort([this](WORD port) { return Start(port); });
  std::vector<std::string> queues = {"raw"};
  if (secure_) queues.push_back("secure");
  for (const std::string& queue : queues) {
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // -p it would ask for encryption. ok() is tested first, so once one queue fails the next is
    // skipped. pid_ stays set, and the destructor still stops the scheduler.
    if (ok() && !Admin("/usr/sbin/lpadmin", {"-p", queue, "-v", "file:///dev/null", "-E"})) {
      port_ = 0;
    }
  }
}

CupsDaemon::~CupsDaemon() {
  if (pid_ <= 0) return;
  // SIGTERM lets cupsd shut down in order, and the wait keeps the temporary folder in place until
  // it has.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool CupsDaemon::Start(WORD port) {
  // Anyone on loopback may do anything without a password, except print to "secure".
  const std::string secureQueue =
      secure_ ? "<Location /printers/secure>\n  AuthType Basic\n  Require valid-user\n"
                "  Order allow,deny\n  Allow all\n</Location>\n"
              : "";
  bool written = WriteText(
      dir_.file("cupsd.conf"),
      "Listen 127.0.0.1:" + std::to_string(port) +
          "\nLogLevel info\nAccessLogLevel all\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
          "WebInterface No\nBrowsing Off\nDefaultAuthType None\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" +
          secureQueue +
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  if (!written) return false;
  // This list begins with argv[0], unlike the arguments that Admin gives to RunProgram.
  std::vector<std::string> arguments = {
      "cupsd", "-f", "-c", dir_.file("cupsd.conf"), "-s", dir_.file("cups-files.conf")};
  const char* program = kCupsd;
  if (secure_) {
    // cupsd's PAM service is ours in a mount namespace of its own; the system's stays as it is.
    program = kUnshare;
    // sh -c takes the first word after its script as $0, here the PAM file, and the rest as $@,
    // here the command line of cupsd. unshare and sh are each replaced through exec, so the
    // process ends up being cupsd itself, with no wrapper left to receive the signals.
    arguments = {"unshare",
                 "--mount",
                 "--propagation",
                 "private",
                 "/bin/sh",
                 "-c",
                 "mount --bind \"$0\" /etc/pam.d/cups && exec \"$@\"",
                 dir_.file("pam"),
                 kCupsd,
                 "-f",
                 "-c",
                 dir_.file("cupsd.conf"),
                 "-s",
                 dir_.file("cups-files.conf")};
  }
  pid_ = StartListeningDaemon(program, arguments, dir_.file("out"), port, kStartWait);
  return pid_ > 0;
}

std::string CupsDaemon::uri(const std::string& queue) const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + "/printers/" + queue;
}

std::string CupsDaemon::secureUri(const std::string& queue) const {
  return "ipps://127.0.0.1:" + std::to_string(port_) + "/printers/" + queue;
}

bool CupsDaemon::Admin(const std::string& program, const std::vector<std::string>& arguments) {
  // Put before the other arguments, so that the command addresses this scheduler and not the
  // system's default one.
  std::vector<std::string> withHost = {"-h", "127.0.0.1:" + std::to_string(port_)};
  withHost.insert(withHost.end(), arguments.begin(), arguments.end());
  return RunProgram(program, withHost).status == 0;
}

std::vector<std::string> CupsDaemon::DocumentPaths() const {
  std::vector<std::string> paths;
  DIR* folder = opendir(dir_.file("spool").c_str());
  if (!folder) return paths;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    // d<job id>-<document number>
    if (name.size() > 1 && name[0] == 'd') paths.push_back(dir_.file("spool/" + name));
  }
  closedir(folder);
  // readdir promises no order. The numbers in the names are padded with zeros, so d00002-001 sorts
  // before d00010-001 and the order of the texts is that of the jobs.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string CupsDaemon::AccessLog() const {
  return ReadText(dir_.file("log/access_log"));
}

std::string CupsDaemon::Log() const {
  return ReadText(dir_.file("out")) + ReadText(dir_.file("log/error_log"));
}

// Mailhand: mails a spooled print job that the e-mail port handed over.
//
//   Mailhand /A<spool file path>
//
// Reads the settings file beside the spool file, sends the job to every destination and
// removes both files after success; keeps them after a failure. The exit code tells how it
// ended (exit_codes.h, README.md). Messages go to standard error and never hold a secret.
#include <cstdio>
#include <string>

#include "email/smtp_hand_over.h"
#include "mailhand/exit_codes.h"
#include "mailhand/hand_over_reader.h"
#include "mailhand/mail_sender.h"
#include "mailhand/program_settings.h"
#include "platform/checked_file.h"
#include "platform/tcp_client.h"

namespace {

int Report(int code, const std::string& text) {
  std::fprintf(stderr, "Mailhand: %s (exit code %d)\n", text.c_str(), code);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = smtp_hand_over::kSpoolOption;
  if (argc != 2 || std::string(argv[1]).rfind(option, 0) != 0 ||
      std::string(argv[1]).size() == option.size()) {
    return Report(kMailUsage, "usage: Mailhand /A<spool file path>");
  }
  IgnoreBrokenPipeSignal();
  const std::string spoolPath = std::string(argv[1]).substr(option.size());
  const std::string settingsPath = SettingsFilePathFor(spoolPath);

  std::string bytes;
  std::string problem;
  if (!ReadRegularFile(settingsPath, smtp_hand_over::kFileSize + 1, &bytes)) {
    return Report(kMailSettingsFile, "cannot read the settings file " + settingsPath);
  }
  MailJob job;
  if (!ParseHandOverFile(bytes, ReadAuthPassKey(), &job, &problem)) {
    return Report(kMailSettingsFile,
                  "the settings file " + settingsPath + " is not one: " + problem);
  }
  if (!CheckMailJob(job, &problem)) return Report(kMailBadSettings, problem);

  ProgramSettings settings;
  std::string folder = GetMailInstallFolder();
  if (!ReadProgramSettings(folder, &settings, &problem)) {
    return Report(kMailProgramSettings, folder + "/Mailhand.ini: " + problem);
  }

  MailExit sent = SendMailJob(job, settings, spoolPath, &problem);
  if (sent != kMailSent) return Report(sent, problem);

  // The job is delivered: the files are ours to remove.
  bool removed = RemoveOwnFile(spoolPath);
  removed = RemoveOwnFile(settingsPath) && removed;
  if (!removed) std::fprintf(stderr, "Mailhand: the job was sent, but its files stay\n");
  return kMailSent;
}

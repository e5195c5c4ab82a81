// The e-mail port's Out and EndData operations: the settings file beside the spool file,
// the cover page, and the mail program started and awaited.
#include "email/smtp_out.h"

#include <algorithm>
#include <cstring>

#include "core/job_pipeline.h"
#include "core/retry.h"
#include "platform/checked_file.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spool_folder.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "uitext/ini_text.h"

namespace hand = smtp_hand_over;

namespace {

constexpr size_t kWorkBufferSize = 4096;
constexpr DWORD kErrorCannotStart = 25;
constexpr DWORD kExitPollMs = 1000;

// Converts text to 8-bit text of the code page in a zero-filled work buffer and copies the
// field's width of it (cut there, no terminator when full).
void PutText(std::vector<BYTE>& file, size_t offset, size_t width, const char16_t* text,
             UINT codePage) {
  char work[kWorkBufferSize] = {};
  WideCharToMultiByte(codePage, 0, text, -1, work, int(sizeof(work) - 1), nullptr, nullptr);
  std::memcpy(file.data() + offset, work, width);
}

void PutBytes(std::vector<BYTE>& file, size_t offset, const void* data, size_t size) {
  std::memcpy(file.data() + offset, data, size);
}

void PutLittleEndian(std::vector<BYTE>& file, size_t offset, DWORD value, size_t width) {
  for (size_t i = 0; i < width; ++i) file[offset + i] = BYTE(value >> (8 * i));
}

}  // namespace

std::u16string SmtpSettingsFilePath(std::u16string_view spoolFilePath) {
  std::u16string path(
      spoolFilePath.substr(0, spoolFilePath.size() >= 4 ? spoolFilePath.size() - 4 : 0));
  for (const char* c = hand::kSettingsEnding; *c; ++c) path.push_back(char16_t(*c));
  return path;
}

void SmtpPrepareDestinations(SmtpPort* smtp) {
  size_t length = std::char_traits<char16_t>::length(smtp->destAddr);
  if (length + 1 < std::size(smtp->destAddr)) {
    smtp->destAddr[length] = u';';
    smtp->destAddr[length + 1] = 0;
  }
  size_t count = 0;
  for (const char16_t* c = smtp->destAddr; *c; ++c) {
    if (*c == u';' && count + 1 < std::size(smtp->separators)) smtp->separators[count++] = u';';
  }
  smtp->separators[count] = 0;
}

std::vector<BYTE> BuildSmtpSettingsFile(const SmtpPort& smtp) {
  std::vector<BYTE> file(hand::kFileSize, 0);
  PutText(file, hand::kServerName, hand::kServerNameWidth, smtp.serverName, CP_ACP);
  PutText(file, hand::kSenderAddr, hand::kSenderAddrWidth, smtp.senderAddr, CP_ACP);
  PutText(file, hand::kSenderName, hand::kSenderNameWidth, smtp.senderName, CP_ACP);
  PutText(file, hand::kDestAddr, hand::kDestAddrWidth, smtp.destAddr, CP_ACP);
  PutText(file, hand::kSeparators, hand::kSeparatorsWidth, smtp.separators, CP_ACP);
  PutText(file, hand::kSubject, hand::kSubjectWidth, smtp.subject, CP_ACP);
  PutText(file, hand::kBody, hand::kBodyWidth, smtp.body, GetOEMCP());
  PutText(file, hand::kExtraText, hand::kExtraTextWidth, smtp.extraText, CP_ACP);
  PutText(file, hand::kAuthId, hand::kAuthIdWidth, smtp.authId, CP_ACP);
  // The encoded password as stored, with its length: it may hold zero bytes.
  DWORD passLength = std::min<DWORD>(smtp.authPassLength, hand::kAuthPassWidth - 1);
  PutBytes(file, hand::kAuthPass, smtp.authPass, passLength);
  PutLittleEndian(file, hand::kAuthPassLength, passLength, 4);
  PutLittleEndian(file, hand::kAuthType, smtp.authType, 4);
  PutLittleEndian(file, hand::kCharCode, smtp.charCode, 2);
  PutLittleEndian(file, hand::kDivideSize, smtp.divideSize, 4);
  PutLittleEndian(file, hand::kDivideFile, smtp.divideFile, 4);
  PutLittleEndian(file, hand::kRecvConf, smtp.recvConf, 4);
  PutText(file, hand::kJobName, hand::kJobNameWidth, smtp.jobName, CP_ACP);
  return file;
}

std::string SmtpMailProgramPath() {
  char16_t path[kIniPathLength];
  std::u16string name;
  for (const char* c = hand::kProgramName; *c; ++c) name.push_back(char16_t(*c));
  GetIniFilePath(name.c_str(), path, kIniPathLength);
  return NativePathFromWide(path);
}

std::vector<std::string> SmtpMailArguments(const std::string& spoolFilePath) {
  return {hand::kProgramName, std::string(hand::kSpoolOption) + spoolFilePath};
}

BOOL SmtpOut(IniPort* port, const BYTE* /*data*/, DWORD length, DWORD* written) {
  if (written) *written = length;
  auto* smtp = static_cast<SmtpPort*>(port->settings);
  if (!smtp) return FALSE;

  // The cover page may change this job's sender, destinations, subject and body.
  if (smtp->coverPage) ShowCoverPage(port);
  SmtpPrepareDestinations(smtp);
  std::vector<BYTE> settings = BuildSmtpSettingsFile(*smtp);
  std::u16string settingsPath = SmtpSettingsFilePath(smtp->spoolFilePath);
  std::string problem;
  if (!WriteNewPrivateFile(NativePathFromWide(settingsPath.c_str()), settings.data(),
                           settings.size(), &problem)) {
    return FALSE;
  }

  // The spool file stays on disk for the mail program; only the handle goes.
  if (port->spoolFile != INVALID_HANDLE_VALUE && port->spoolFile != nullptr) {
    CloseHandle(port->spoolFile);
  }
  port->spoolFile = INVALID_HANDLE_VALUE;

  // The mail program reads the password key from this spooler's registry.
  std::string spoolPath = NativePathFromWide(smtp->spoolFilePath);
  UniqueHandle process(StartProcess(SmtpMailProgramPath(), SmtpMailArguments(spoolPath),
                                    {"HARBRANE_REGISTRY=" + GetRegistryPath()}));
  if (!process) {
    port->errorCode = kErrorCannotStart;
    return FALSE;
  }
  // A job deleted in the spooler meanwhile ends the mail program: nothing more goes out.
  DWORD exitCode = STILL_ACTIVE;
  bool stopped = false;
  while (exitCode == STILL_ACTIVE) {
    WaitForSingleObject(process.get(), kExitPollMs);
    if (!GetExitCodeProcess(process.get(), &exitCode)) exitCode = kErrorCannotStart;
    if (exitCode == STILL_ACTIVE && !stopped && ChkJobStopEx(port)) {
      TerminateProcess(process.get());
      stopped = true;
    }
  }
  port->errorCode = exitCode;
  return exitCode == 0 ? TRUE : FALSE;
}

BOOL SmtpEndData(IniPort* /*port*/) {
  return TRUE;
}

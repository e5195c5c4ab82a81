// The mail program's own settings file and the install folder it lives in.
#include "mailhand/program_settings.h"

#include "email/smtp_hand_over.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/text.h"

namespace {

constexpr char16_t kSection[] = u"SMTP";

std::string ReadText(const char16_t* key, const std::u16string& file) {
  char16_t buffer[1024];
  GetPrivateProfileStringW(kSection, key, u"", buffer, DWORD(std::size(buffer)), file.c_str());
  return Utf8FromWide(buffer);
}

bool ReadNumber(const char16_t* key, const std::u16string& file, unsigned long lowest,
                unsigned long highest, unsigned long* value, std::string* problem) {
  std::string text = ReadText(key, file);
  if (text.empty()) return true;
  unsigned long number = 0;
  bool digits = text.size() <= 9;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    number = number * 10 + unsigned(c - '0');
  }
  if (!digits || number < lowest || number > highest) {
    *problem = Utf8FromWide(key) + "=" + text + " is not a number from " + std::to_string(lowest) +
               " to " + std::to_string(highest);
    return false;
  }
  *value = number;
  return true;
}

}  // namespace

std::string GetMailInstallFolder() {
  HKEY monitor = nullptr;
  std::string folder;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, smtp_hand_over::kMonitorKey, KEY_QUERY_VALUE, &monitor) ==
      ERROR_SUCCESS) {
    char16_t path[520] = {};
    DWORD size = sizeof(path) - sizeof(char16_t);
    DWORD type = REG_NONE;
    if (QueryRegValue(monitor, u"InstallPath", &type, path, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      path[size / sizeof(char16_t)] = 0;
      folder = Utf8FromWide(path);
    }
    CloseRegKey(monitor);
  }
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  return folder.empty() ? GetProgramFolder() : folder;
}

bool ReadProgramSettings(const std::string& folder, ProgramSettings* settings,
                         std::string* problem) {
  *settings = {};
  std::u16string file = WideFromUtf8(folder + "/Mailhand.ini");
  unsigned long port = 25, verify = 1, plainAuth = 0, timeout = 60;
  if (!ReadNumber(u"Port", file, 1, 65535, &port, problem) ||
      !ReadNumber(u"Verify", file, 0, 1, &verify, problem) ||
      !ReadNumber(u"PlainAuth", file, 0, 1, &plainAuth, problem) ||
      !ReadNumber(u"Timeout", file, 1, 3600, &timeout, problem)) {
    return false;
  }
  settings->port = WORD(port);
  settings->verify = verify == 1;
  settings->plainAuth = plainAuth == 1;
  settings->timeoutSeconds = DWORD(timeout);
  settings->caFile = ReadText(u"CAFile", file);

  std::string tls = ReadText(u"TLS", file);
  if (tls.empty()) {
    settings->tls = port == 465 ? TlsMode::kImplicit : TlsMode::kAuto;
  } else if (tls == "auto") {
    settings->tls = TlsMode::kAuto;
  } else if (tls == "starttls") {
    settings->tls = TlsMode::kStartTls;
  } else if (tls == "implicit") {
    settings->tls = TlsMode::kImplicit;
  } else if (tls == "none") {
    settings->tls = TlsMode::kNone;
  } else {
    *problem = "TLS=" + tls + " is not auto, starttls, implicit or none";
    return false;
  }
  return true;
}

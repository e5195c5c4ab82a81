// Facts about the system and the user: language id, user name, proxy settings.
#include "platform/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace {

struct LanguageEntry {
  const char* locale;  // "ll_CC", or "ll" for the language's usual country
  WORD langId;
};

constexpr LanguageEntry kLanguages[] = {
    {"ja", 0x0411},    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},    {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},    {"en_GB", 0x0809}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en", 0x0409},    {"ko", 0x0412},    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"zh", 0x0804},    {"it", 0x0410},    {"es", 0x0C0A},    {"nl", 0x0413},    {"pt_BR", 0x0416},
    {"pt", 0x0816},    {"ru", 0x0419},
};

constexpr WORD kEnglishUs = 0x0409;

// The locale that names the language of messages.
std::string_view MessageLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

std::string LoginName() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? size_t(hint) : 1024);
  for (int attempt = 0; attempt < 8; ++attempt) {
    passwd entry{};
    passwd* found = nullptr;
    int error = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found);
    if (error == ERANGE) {
      scratch.resize(scratch.size() * 2);
      continue;
    }
    if (error == 0 && found && found->pw_name && *found->pw_name) return found->pw_name;
    break;
  }
  // No entry in the password database (a container's bare uid): the environment's name,
  // else the number.
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return std::to_string(geteuid());
}

// "scheme://user:password@host:port/path" -> "host:port".
std::string_view ProxyServer(std::string_view url) {
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.remove_prefix(1);
  while (!url.empty() &&
         (url.back() == ' ' || url.back() == '\t' || url.back() == '\n' || url.back() == '\r'))
    url.remove_suffix(1);
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos)
    url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return url;
}

}  // namespace

WORD GetSystemDefaultLangID() {
  std::string_view locale = MessageLocale();
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = locale.substr(0, locale.find('_'));
  if (language.empty()) return kEnglishUs;
  for (const LanguageEntry& entry : kLanguages)
    if (locale == entry.locale) return entry.langId;
  for (const LanguageEntry& entry : kLanguages)
    if (language == entry.locale) return entry.langId;
  return kEnglishUs;
}

BOOL GetUserNameW(char16_t* buffer, DWORD* size) {
  if (!size || (!buffer && *size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = WideFromUtf8(LoginName());
  DWORD needed = DWORD(name.size() + 1);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyWide(buffer, needed, name);
  *size = needed;
  return TRUE;
}

bool GetUserProxySettings(DWORD* enable, std::u16string* server) {
  if (!enable || !server) return false;
  const char* value = std::getenv("http_proxy");
  if (!value || !*value) value = std::getenv("HTTP_PROXY");
  std::string_view host = value ? ProxyServer(value) : std::string_view();
  *server = WideFromUtf8(host);
  *enable = host.empty() ? 0 : 1;
  return true;
}

std::string GetProgramPath() {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  return length > 0 ? std::string(self, size_t(length)) : std::string();
}

std::string GetProgramFolder() {
  std::string path = GetProgramPath();
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string GetPathBesideProgram(const std::string& name) {
  std::string path = GetProgramPath();
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// The harbrane commands that list, add, show and delete ports.
#include "host/port_commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "core/port_name.h"
#include "core/registry_store.h"
#include "host/display_text.h"
#include "host/local_ports.h"
#include "host/password_input.h"
#include "host/port_settings_builder.h"
#include "host/printer_certificate.h"
#include "host/usage.h"
#include "ipp/ipp_port.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

// The ports the spooler knows at level 2, or false.
bool ReadSpoolerPorts(const LoadedMonitor& monitor, std::unique_ptr<BYTE[]>* buffer, DWORD* count) {
  DWORD needed = 0;
  if (EnumSpoolerPorts(monitor.table, 2, nullptr, 0, &needed, count)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer->reset(new BYTE[needed]);
  return EnumSpoolerPorts(monitor.table, 2, buffer->get(), needed, &needed, count);
}

bool IsKnownPort(const LoadedMonitor& monitor, const std::u16string& name) {
  std::unique_ptr<BYTE[]> buffer;
  DWORD count = 0;
  if (!ReadSpoolerPorts(monitor, &buffer, &count)) return false;
  auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.get());
  for (DWORD i = 0; i < count; ++i) {
    if (EqualsWideNoCase(ports[i].pPortName, name)) return true;
  }
  return false;
}

// What the monitor said in a message box while a command ran, shown only when the
// command has nothing clearer to say.
std::u16string gszLastMonitorMessage;

int RememberMessage(HWND, const char16_t* text, const char16_t*, UINT) {
  gszLastMonitorMessage = text ? text : u"";
  return IDOK;
}

std::string DescribeValue(const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
  if (EqualsWideNoCase(name, u"PassWord") || EqualsWideNoCase(name, u"AuthPass")) {
    bool empty = true;
    for (DWORD i = 0; i < size; ++i) empty = empty && data[i] == 0;
    return empty ? "" : "********";
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD value;
    std::memcpy(&value, data, sizeof(value));
    return std::to_string(value);
  }
  if (type == REG_SZ) {
    std::u16string text(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
    while (!text.empty() && text.back() == 0) text.pop_back();
    return EscapeForDisplay(text);
  }
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (DWORD i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

// Puts an option that the configuration dialog keeps, beside what a new port stores.
bool WritePortFlag(const std::u16string& name, const char16_t* valueName, DWORD value) {
  RegKey key;
  return OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_ALL_ACCESS, key.put()) ==
             ERROR_SUCCESS &&
         SetRegValue(key.get(), valueName, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

// Credentials for Basic authentication (RFC 7617): a user name of at most 64 characters
// without a colon or control character, and a password of at most 64 characters up to
// U+00FF (what the stored form keeps). The password comes from the terminal or standard
// input, never from the command line.
bool ReadCredentials(const std::string& userOption, std::u16string* user, std::u16string* password,
                     std::string* error) {
  *user = WideFromUtf8(userOption);
  bool plain = !user->empty() && user->size() <= 64;
  for (char16_t c : *user) plain = plain && c >= 0x20 && c != 0x7F && c != u':';
  if (!plain) {
    *error =
        "bad user name \"" + userOption + "\" (1 to 64 characters, no colon or control character)";
    return false;
  }
  std::string typed;
  bool read = ReadPassword("Password for " + userOption + ": ", &typed);
  *password = WideFromUtf8(typed);
  explicit_bzero(typed.data(), typed.size());
  if (!read) {
    *error = "no password given (it is read from standard input, or asked for on a terminal)";
    return false;
  }
  bool kept = password->size() <= 64;
  for (char16_t c : *password) kept = kept && c <= 0xFF;
  if (!kept) {
    *error = "the password must be at most 64 characters, each up to U+00FF";
    return false;
  }
  return true;
}

// Stores the credentials of an added IPP port and turns Basic authentication on.
bool WriteCredentials(const std::u16string& name, const std::u16string& user,
                      const std::u16string& password) {
  RegKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_ALL_ACCESS, key.put()) !=
      ERROR_SUCCESS) {
    return false;
  }
  BYTE stored[2 + 64];
  DWORD size = EncodePassWord(stored, password.c_str());
  bool written = SetRegValue(key.get(), u"UserName", REG_SZ, user.data(), DWORD(user.size() * 2)) ==
                     ERROR_SUCCESS &&
                 SetRegValue(key.get(), u"PassWord", REG_BINARY, stored, size) == ERROR_SUCCESS;
  explicit_bzero(stored, sizeof(stored));
  return written && WritePortFlag(name, u"Base64", 1);
}

// An IPP port with Basic authentication whose URL is not one of TLS.
bool SendsPasswordInClear(HKEY key) {
  IppPort ipp{};
  DWORD base64 = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof(base64);
  if (QueryRegValue(key, u"Base64", &type, &base64, &size) != ERROR_SUCCESS || type != REG_DWORD ||
      base64 == 0) {
    return false;
  }
  // The terminator stays: the field is read one unit short of its size.
  size = sizeof(ipp.url) - sizeof(char16_t);
  if (QueryRegValue(key, u"URL", &type, ipp.url, &size) != ERROR_SUCCESS || type != REG_SZ) {
    return false;
  }
  // A URL that is not understood fails at every job, and sends nothing.
  return IppUrlToServerInfo(&ipp) && !ipp.secure;
}

// Asks on the terminal whether to accept the certificate; false when there is none.
bool ConfirmOnTerminal(const std::string& fingerprint) {
  if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
  std::fprintf(stderr, "Accept the certificate with SHA-256 fingerprint %s? [y/N] ",
               fingerprint.c_str());
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

// A TLS printer's certificate must be verified, or accepted by the user: by its fingerprint
// after --accept-certificate, or on the terminal. The accepted fingerprint goes into the
// settings, to be stored with the port. 0 to go on, else the exit status.
int SettleCertificate(const CommandLine& line, IppPort* ipp) {
  std::optional<std::string> given = GetOption(line, "accept-certificate");
  std::string wanted;
  if (given) {
    wanted = ParseCertificateFingerprint(*given);
    if (wanted.empty()) {
      return ReportError("bad fingerprint \"" + *given +
                             "\" (a SHA-256 fingerprint: 64 hex digits, with or without \":\")",
                         2);
    }
  }
  if (!ipp->secure) {
    return given ? ReportError("--accept-certificate is for ipps:// and https:// URLs", 2) : 0;
  }
  TlsPeerCertificate peer;
  std::string problem;
  const CertificateFetch fetched = FetchPrinterCertificate(*ipp, &peer, &problem);
  // A printer that answers without TLS is not added with a fingerprint either: no job of the
  // port would reach it.
  if (fetched == CertificateFetch::kNotTls) return ReportError(problem);
  if (fetched == CertificateFetch::kFailed) {
    if (!given) {
      return ReportError("cannot check the printer's certificate: " + problem +
                         " (--accept-certificate FINGERPRINT adds the port without the check)");
    }
    // The fingerprint given is checked at the first job instead.
    CopyWide(ipp->certificateSha256, std::size(ipp->certificateSha256), WideFromUtf8(wanted));
    return 0;
  }
  const std::string presented = ParseCertificateFingerprint(peer.fingerprint);
  if (peer.verdict == TlsPeerVerdict::kExpired) {
    return ReportError("the printer's certificate is refused: " + peer.problem +
                       "\n  SHA-256 fingerprint: " + peer.fingerprint);
  }
  if (given && wanted != presented) {
    return ReportError(
        "the printer presents another certificate than the one given\n"
        "  SHA-256 fingerprint: " +
        peer.fingerprint);
  }
  if (!given && peer.verdict == TlsPeerVerdict::kTrusted) return 0;
  if (!given) {
    std::fprintf(stderr,
                 "harbrane: the printer's certificate is not trusted: %s\n"
                 "  SHA-256 fingerprint: %s\n",
                 peer.problem.c_str(), peer.fingerprint.c_str());
    if (!ConfirmOnTerminal(peer.fingerprint)) {
      return ReportError(
          "port not added: compare the fingerprint with the one the printer "
          "shows, then add the port with --accept-certificate " +
          peer.fingerprint);
    }
  }
  CopyWide(ipp->certificateSha256, std::size(ipp->certificateSha256), WideFromUtf8(presented));
  return 0;
}

}  // namespace

int ReportError(const std::string& message, int status) {
  std::fprintf(stderr, "harbrane: %s\n", message.c_str());
  return status;
}

int RunPortsCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  DWORD level = 1;
  if (auto text = GetOption(line, "level")) {
    if (*text != "1" && *text != "2") return ReportError("--level must be 1 or 2", 2);
    level = DWORD(std::stoul(*text));
  }
  DWORD needed = 0;
  DWORD count = 0;
  std::unique_ptr<BYTE[]> buffer;
  if (!EnumSpoolerPorts(monitor.table, level, nullptr, 0, &needed, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return ReportError("cannot list the ports");
    buffer.reset(new BYTE[needed]);
    if (!EnumSpoolerPorts(monitor.table, level, buffer.get(), needed, &needed, &count)) {
      return ReportError("cannot list the ports");
    }
  }
  std::string out;
  for (DWORD i = 0; i < count; ++i) {
    if (level == 1) {
      out += Utf8FromWide(reinterpret_cast<const PORT_INFO_1W*>(buffer.get())[i].pName);
    } else {
      const PORT_INFO_2W& info = reinterpret_cast<const PORT_INFO_2W*>(buffer.get())[i];
      out += Utf8FromWide(info.pPortName) + "\t" + Utf8FromWide(info.pMonitorName) + "\t" +
             Utf8FromWide(info.pDescription);
    }
    out += "\n";
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

int RunAddPortCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 2) {
    return ReportUsage("add-port");
  }
  const std::string& kind = line.words[1];
  std::optional<std::string> nameOption = GetOption(line, "name");
  if (!nameOption || nameOption->empty()) return ReportError("--name is required", 2);
  std::u16string name = WideFromUtf8(*nameOption);
  if (!IsStorablePortName(name.c_str())) {
    return ReportError("port name \"" + *nameOption +
                       "\" is not allowed: it must not hold a backslash or a control character "
                       "or be longer than " +
                       std::to_string(kMaxRegKeyNameLength) + " characters");
  }

  RawPort raw;
  LprPort lpr;
  IppPort ipp;
  SmtpPort smtp;
  const void* settings = nullptr;
  DWORD protocol = 0;
  std::string error;
  bool built = false;
  if (kind == "raw") {
    built = BuildRawSettings(line, &raw, &error), settings = &raw, protocol = kProtocolRaw;
  } else if (kind == "lpr") {
    built = BuildLprSettings(line, &lpr, &error), settings = &lpr, protocol = kProtocolLpr;
  } else if (kind == "ipp") {
    built = BuildIppSettings(line, &ipp, &error), settings = &ipp, protocol = kProtocolIpp;
  } else if (kind == "email") {
    // The password is read from standard input: the first line, without its line end.
    std::optional<std::string> password;
    if (HasFlag(line, "password-stdin")) {
      password.emplace();
      for (int c; (c = std::getchar()) != EOF && c != '\n';) password->push_back(char(c));
      if (!password->empty() && password->back() == '\r') password->pop_back();
    }
    built = BuildSmtpSettings(line, password ? &*password : nullptr, &smtp, &error),
    settings = &smtp, protocol = kProtocolSmtp;
  } else {
    return ReportError("unknown port kind \"" + kind + "\" (raw, lpr, ipp or email)", 2);
  }
  if (!built) return ReportError(error);
  if (protocol != kProtocolIpp && GetOption(line, "accept-certificate")) {
    return ReportError("--accept-certificate is for ipp ports", 2);
  }
  // Only a kind that chooses between spooling and sending at once has use for it.
  if (HasFlag(line, "non-spool") && protocol != kProtocolLpr && protocol != kProtocolIpp) {
    return ReportError(
        "--non-spool is for lpr and ipp ports (a raw port always sends while the job is "
        "written, an e-mail port always spools)",
        2);
  }
  std::u16string user;
  std::u16string password;
  std::optional<std::string> userOption = GetOption(line, "user");
  if (userOption && protocol != kProtocolIpp) {
    return ReportError("--user is for ipp ports (Basic authentication)", 2);
  }
  if (userOption && !ReadCredentials(*userOption, &user, &password, &error)) {
    return ReportError(error, 2);
  }
  std::string exists = "a port named \"" + *nameOption + "\" already exists";
  if (IsKnownPort(monitor, name)) return ReportError(exists);
  if (protocol == kProtocolIpp) {
    if (int status = SettleCertificate(line, &ipp)) return status;
  }

  MessageBoxHandler previous = SetMessageBoxHandler(RememberMessage);
  gszLastMonitorMessage.clear();
  BOOL added = monitor.addPrinterPort(nullptr, settings, name.c_str(), protocol);
  DWORD addError = GetLastError();
  SetMessageBoxHandler(previous);
  // Another process added the name since the list above was read.
  if (!added && addError == ERROR_ALREADY_EXISTS) return ReportError(exists);
  if (!added) {
    return ReportError("cannot add port \"" + *nameOption + "\"" +
                       (gszLastMonitorMessage.empty()
                            ? std::string()
                            : ": " + Utf8FromWide(gszLastMonitorMessage)));
  }
  if (HasFlag(line, "non-spool") && !WritePortFlag(name, u"NonSpool", 1)) {
    return ReportError("port \"" + *nameOption +
                       "\" was added but its non-spool setting was not stored");
  }
  if (userOption) {
    bool stored = WriteCredentials(name, user, password);
    explicit_bzero(password.data(), password.size() * sizeof(char16_t));
    if (!stored) {
      return ReportError("port \"" + *nameOption +
                         "\" was added but its credentials were not stored");
    }
  }
  if (protocol == kProtocolLpr &&
      ((lpr.nonRfcPorts && !WritePortFlag(name, u"NonRFCPorts", 1)) ||
       (lpr.nonByteCount && !WritePortFlag(name, u"NonByteCount", 1)))) {
    return ReportError("port \"" + *nameOption +
                       "\" was added but its LPR options were not stored");
  }
  return 0;
}

int RunShowCommand(const CommandLine& line) {
  if (line.words.size() != 2) return ReportUsage("show");
  std::u16string name = WideFromUtf8(line.words[1]);
  RegKey key;
  if (!IsStorablePortName(name.c_str()) || OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(),
                                                      KEY_READ, key.put()) != ERROR_SUCCESS) {
    return ReportError("unknown port \"" + line.words[1] + "\"");
  }
  std::string out;
  for (DWORD index = 0;; ++index) {
    char16_t valueName[kMaxRegKeyNameLength + 1];
    DWORD nameLength = DWORD(std::size(valueName));
    DWORD type = 0;
    DWORD size = 0;
    if (EnumRegValue(key.get(), index, valueName, &nameLength, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::unique_ptr<BYTE[]> data(new BYTE[size + 1]);
    nameLength = DWORD(std::size(valueName));
    if (EnumRegValue(key.get(), index, valueName, &nameLength, &type, data.get(), &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::u16string valueText(valueName, nameLength);
    out += EscapeForDisplay(valueText) + "\t" + DescribeValue(valueText, type, data.get(), size) +
           "\n";
  }
  if (SendsPasswordInClear(key.get())) {
    out +=
        "Warning: Basic authentication over plain HTTP: the password travels unencrypted "
        "(an ipps:// or https:// URL would protect it)\n";
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

int RunDeletePortCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 2) return ReportUsage("delete-port");
  std::u16string name = WideFromUtf8(line.words[1]);
  if (!monitor.table->pfnDeletePort(nullptr, nullptr, name.data())) {
    if (GetLastError() == ERROR_UNKNOWN_PORT) {
      return ReportError("unknown port \"" + line.words[1] + "\"");
    }
    return ReportError("cannot delete port \"" + line.words[1] + "\"");
  }
  return 0;
}

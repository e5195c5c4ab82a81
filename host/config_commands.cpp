// The harbrane commands that change an existing port: configure (the dialog) and set (the
// dialog's fields from options).
#include "host/config_commands.h"

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "config/port_config_change.h"
#include "core/port.h"
#include "core/port_name.h"
#include "core/registry_store.h"
#include "host/password_input.h"
#include "host/port_commands.h"
#include "host/usage.h"
#include "ipp/ipp_port.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Control ids of the dialogs' fields that the options change.
constexpr DWORD kCoverPageBox = 299;
constexpr DWORD kReceiptBox = 300;
constexpr DWORD kSmtpAuthBox = 301;
constexpr DWORD kDivideBox = 302;
constexpr DWORD kProxyBox = 303;
constexpr DWORD kBasicBox = 304;
constexpr DWORD kChunkedBox = 305;
constexpr DWORD kUserField = 311;
constexpr DWORD kPasswordField = 312;
// Shared by two kinds: raw ports fill it from --port-num, IPP ports from the part of --proxy after
// the colon.
constexpr DWORD kTcpPortField = 316;
constexpr DWORD kProxyField = 317;
constexpr DWORD kUrlField = 318;
constexpr DWORD kSenderField = 320;
constexpr DWORD kServerField = 321;
constexpr DWORD kDestField = 322;
constexpr DWORD kDivideSizeField = 323;
constexpr DWORD kTimeoutField = 324;
constexpr DWORD kChunkSizeField = 325;
constexpr DWORD kLanguageCombo = 331;
constexpr DWORD kCharCodeCombo = 332;

// The character codes of an e-mail port, in the order of its dialog's list.
constexpr const char* kCharCodes[] = {"us-ascii", "iso-2022-jp", "iso-8859-1"};

// The changes in order, their texts kept here (the password wiped at the end).
class Changes {
 public:
  ~Changes() {
    // explicit_bzero counts bytes and a char16_t has two, hence the factor: a text of 8 units
    // clears 16 bytes. Unlike a plain memset, it is not dropped as a dead store before the strings
    // are freed.
    for (std::u16string& text : texts_) explicit_bzero(text.data(), text.size() * 2);
  }
  void Add(DWORD control, std::u16string text) {
    controls_.push_back(control);
    texts_.push_back(std::move(text));
  }
  void Add(DWORD control, const std::string& text) { Add(control, WideFromUtf8(text)); }
  void Check(DWORD control, bool on) { Add(control, std::u16string(on ? u"1" : u"0")); }
  // The entries borrow the characters of texts_, so this object must outlive the list. A later Add
  // may move the strings, and short ones keep their characters inside the string object, so the
  // old pointers would dangle.
  std::vector<PortConfigChange> List() const {
    std::vector<PortConfigChange> list;
    for (size_t i = 0; i < texts_.size(); ++i) list.push_back({controls_[i], texts_[i].c_str()});
    return list;
  }

 private:
  std::vector<DWORD> controls_;
  std::vector<std::u16string> texts_;  // List() points into them: take it after the last Add
};

// The kind of the stored port, or kProtocolCount when there is none.
DWORD StoredKind(const std::u16string& name) {
  RegKey key;
  DWORD kind = kProtocolCount;
  DWORD type = REG_NONE;
  DWORD size = sizeof(kind);
  // The name is checked before it becomes part of a key path. Type and size are checked too, so
  // that a value of another type or length is not read as a kind.
  if (!IsStorablePortName(name.c_str()) ||
      OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_READ, key.put()) !=
          ERROR_SUCCESS ||
      QueryRegValue(key.get(), u"PrintMode", &type, &kind, &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(kind)) {
    return kProtocolCount;
  }
  // The number is returned as stored, even one above kProtocolCount, so callers must test with >=
  // and not with ==.
  return kind;
}

// An on/off pair of flags: nothing, on, off; both is a usage error.
bool Pair(const CommandLine& line, const char* on, const char* off, std::optional<bool>* value,
          std::string* error) {
  bool yes = HasFlag(line, on);
  bool no = HasFlag(line, off);
  if (yes && no) {
    *error = std::string("--") + on + " and --" + off + " exclude each other";
    return false;
  }
  // With neither flag, *value stays empty, which callers read as "leave the setting alone"; false
  // inside the optional means "switch it off".
  if (yes || no) *value = yes;
  return true;
}

const char* KindName(DWORD kind) {
  // Indexed by the stored PrintMode number, so the order must follow the protocol constants: 2
  // gives "raw".
  static const char* const kNames[] = {"lpr", "ipp", "raw", "email"};
  return kind < kProtocolCount ? kNames[kind] : "unknown";
}

// The changes the options ask for, for a port of the kind; false with *error (a usage error)
// for an option the kind has no field for or a bad combination.
bool BuildChanges(const CommandLine& line, DWORD kind, Changes* changes, std::string* error) {
  // Always returns false, so that a caller can set the error and leave in one statement.
  auto refuse = [&](const std::string& option) {
    *error = "--" + option + " is not a setting of " + KindName(kind) + " ports";
    return false;
  };
  // An option that was not given succeeds without a change, whatever the kind. For a raw port,
  // --url x fails with "--url is not a setting of raw ports", while leaving --url out passes.
  auto text = [&](const char* option, DWORD control, bool allowed) {
    std::optional<std::string> value = GetOption(line, option);
    if (!value) return true;
    if (!allowed) return refuse(option);
    changes->Add(control, *value);
    return true;
  };
  bool ipp = kind == kProtocolIpp;
  bool smtp = kind == kProtocolSmtp;
  // The chain stops at the first refusal, so *error names that option. Changes added before it
  // stay in *changes, which the caller must not apply after a false.
  if (!text("timeout", kTimeoutField, !smtp) ||
      !text("port-num", kTcpPortField, kind == kProtocolRaw) || !text("url", kUrlField, ipp) ||
      !text("to", kDestField, smtp) || !text("from", kSenderField, smtp) ||
      !text("server", kServerField, smtp)) {
    return false;
  }
  if (auto proxy = GetOption(line, "proxy")) {
    if (!ipp) return refuse("proxy");
    // The last colon splits, so that a host with colons of its own stays whole: [::1]:8080 gives
    // [::1] and 8080. The port part goes on as text, without a check that it is a number.
    size_t colon = proxy->rfind(':');
    if (colon == std::string::npos || HasFlag(line, "no-proxy")) {
      *error = "--proxy takes HOST:PORT (and excludes --no-proxy)";
      return false;
    }
    // The box is ticked ahead of its fields, as for --divide-size and the credentials below; the
    // list keeps this order.
    changes->Check(kProxyBox, true);
    changes->Add(kProxyField, proxy->substr(0, colon));
    changes->Add(kTcpPortField, proxy->substr(colon + 1));
  } else if (HasFlag(line, "no-proxy")) {
    if (!ipp) return refuse("no-proxy");
    changes->Check(kProxyBox, false);
  }
  std::optional<bool> chunked;
  // The clash of the two flags is tested before the kind, so a raw port given both gets the
  // "exclude each other" message.
  if (!Pair(line, "chunked", "no-chunked", &chunked, error)) return false;
  // This asks whether either flag was given, not whether it is on: --no-chunked enters here too,
  // with *chunked false.
  if (chunked) {
    if (!ipp) return refuse(*chunked ? "chunked" : "no-chunked");
    changes->Check(kChunkedBox, *chunked);
  }
  if (!text("chunk-size", kChunkSizeField, ipp)) return false;
  if (auto language = GetOption(line, "language")) {
    if (!ipp) return refuse("language");
    int index = -1;
    for (size_t i = 0; i < kIppNaturalLangCount; ++i) {
      // The match is exact, including case. The combo box gets the position in gszNaturalLang as
      // decimal text, not the language's name.
      if (WideFromUtf8(*language) == gszNaturalLang[i]) index = int(i);
    }
    if (index < 0) {
      *error = "unknown language \"" + *language + "\" (en, en-us, fr, de or ja-jp)";
      return false;
    }
    changes->Add(kLanguageCombo, std::to_string(index));
  }
  std::optional<bool> cover;
  std::optional<bool> receipt;
  if (!Pair(line, "cover-page", "no-cover-page", &cover, error) ||
      !Pair(line, "receipt", "no-receipt", &receipt, error)) {
    return false;
  }
  if ((cover || receipt) && !smtp) return refuse(cover ? "cover-page" : "receipt");
  if (cover) changes->Check(kCoverPageBox, *cover);
  if (receipt) changes->Check(kReceiptBox, *receipt);
  if (auto size = GetOption(line, "divide-size")) {
    if (!smtp) return refuse("divide-size");
    if (HasFlag(line, "no-divide")) {
      *error = "--divide-size and --no-divide exclude each other";
      return false;
    }
    // A size switches dividing on by itself, so no separate flag is needed; that is why
    // --no-divide contradicts it.
    changes->Check(kDivideBox, true);
    changes->Add(kDivideSizeField, *size);
  } else if (HasFlag(line, "no-divide")) {
    if (!smtp) return refuse("no-divide");
    changes->Check(kDivideBox, false);
  }
  if (auto charset = GetOption(line, "charset")) {
    if (!smtp) return refuse("charset");
    int index = -1;
    for (size_t i = 0; i < std::size(kCharCodes); ++i) {
      // As for the language, the position is sent: iso-2022-jp becomes "1". Reordering kCharCodes
      // would therefore select another entry of the dialog's list.
      if (*charset == kCharCodes[i]) index = int(i);
    }
    if (index < 0) {
      *error = "unknown charset \"" + *charset + "\" (us-ascii, iso-2022-jp or iso-8859-1)";
      return false;
    }
    changes->Add(kCharCodeCombo, std::to_string(index));
  }
  // Credentials: Basic authentication of IPP ports, SMTP authentication of e-mail ports.
  std::optional<std::string> user = GetOption(line, "user");
  bool password = HasFlag(line, "password-stdin");
  bool noAuth = HasFlag(line, "no-auth");
  // Only the first option present, in the order user, password-stdin, no-auth, is named in the
  // refusal.
  if ((user || password || noAuth) && !ipp && !smtp) {
    return refuse(user ? "user" : password ? "password-stdin" : "no-auth");
  }
  if (noAuth && (user || password)) {
    *error = "--no-auth excludes --user and --password-stdin";
    return false;
  }
  // For LPR and raw ports this picks the SMTP box, but it goes unused: the refusal above has
  // returned if any credential option was given.
  DWORD authBox = ipp ? kBasicBox : kSmtpAuthBox;
  if (noAuth) changes->Check(authBox, false);
  // Either option alone ticks the box, so a new user name or password can be set without giving
  // the other again.
  if (user || password) changes->Check(authBox, true);
  if (user) changes->Add(kUserField, *user);
  // The password comes last, so that nobody is asked for one when another option has already made
  // the command fail.
  if (password) {
    std::string typed;
    bool read = ReadPassword("Password: ", &typed);
    std::u16string wide = WideFromUtf8(typed);
    // The UTF-8 copy is wiped before the result of the read is looked at, so a failed read clears
    // it as well.
    explicit_bzero(typed.data(), typed.size());
    if (!read) {
      *error = "no password given (it is read from standard input)";
      return false;
    }
    changes->Add(kPasswordField, std::move(wide));
  }
  return true;
}

}  // namespace

int RunConfigureCommand(const CommandLine& line, const LoadedMonitor& monitor, bool viewShown) {
  // words[0] is the command itself, so two words mean exactly one port name.
  if (line.words.size() != 2) return ReportUsage("configure");
  if (!viewShown) {
    return ReportError(
        "configure opens a dialog, and no view shows it here (a display and the Qt view are "
        "needed); use harbrane set instead");
  }
  std::u16string name = WideFromUtf8(line.words[1]);
  if (!monitor.table->pfnConfigurePort(nullptr, nullptr, name.data())) {
    return ReportError("unknown port \"" + line.words[1] + "\"");
  }
  return 0;
}

int RunSetCommand(const CommandLine& line, const LoadedMonitor& monitor) {
  if (line.words.size() != 2) return ReportUsage("set");
  std::u16string name = WideFromUtf8(line.words[1]);
  // The kind must be known first, because it decides which options BuildChanges accepts and which
  // authentication box it uses.
  DWORD kind = StoredKind(name);
  if (kind >= kProtocolCount) return ReportError("unknown port \"" + line.words[1] + "\"");
  Changes changes;
  std::string error;
  // Status 2 marks a usage error; nothing has been sent to the monitor at this point.
  if (!BuildChanges(line, kind, &changes, &error)) return ReportError(error, 2);
  // Taken once BuildChanges has added its last text; changes stays in scope until the call below
  // is over.
  std::vector<PortConfigChange> list = changes.List();
  char16_t message[1024];
  DWORD control = 0;
  DWORD result = monitor.changePortConfig(name.c_str(), list.data(), DWORD(list.size()), message,
                                          DWORD(std::size(message)), &control);
  switch (result) {
    case kPortConfigStored:
      return 0;
    case kPortConfigUnknown:
      // Reached when the monitor does not know the port although StoredKind found its key, for
      // instance if it was deleted in between.
      return ReportError("unknown port \"" + line.words[1] + "\"");
    case kPortConfigNoField:
      return ReportError("the port has no field " + std::to_string(control), 2);
    default: {
      // The dialog's message, on one line.
      std::string text;
      // Dropping \r and turning \n into a space makes "a\r\nb" into "a b". Going byte by byte is
      // sound, since no multi-byte UTF-8 character contains either byte.
      for (char c : Utf8FromWide(message)) {
        if (c == '\r') continue;
        text += c == '\n' ? ' ' : c;
      }
      return ReportError(text.empty() ? "the settings were not stored" : text);
    }
  }
}

// The fields of the configuration dialogs, named by their control ids, and the checks and
// stores that the dialogs and the command line share: a check reads the fields it needs,
// stores what it accepts into the copies and names the first field it refuses with its
// message key (section "MESSAGE" of the message file).
#pragma once

#include <map>
#include <string>

#include "config/config_copies.h"

// Field and control ids of the configuration dialogs and pages.
constexpr int IDC_CFG_TCP_PORT = 316;  // RAW port number; the proxy port on the IPP page
constexpr int IDC_CFG_PROXY = 317;
constexpr int IDC_CFG_URL = 318;
constexpr int IDC_CFG_SENDER_ADDR = 320;
constexpr int IDC_CFG_SERVER = 321;
constexpr int IDC_CFG_DEST_ADDR = 322;
constexpr int IDC_CFG_DIVIDE_SIZE = 323;
constexpr int IDC_CFG_TIMEOUT = 324;
constexpr int IDC_CFG_CHUNK_SIZE = 325;
constexpr int IDC_CFG_USER = 311;
constexpr int IDC_CFG_PASSWORD = 312;
constexpr int IDC_CFG_LANGUAGE = 331;   // combo box: index into gszNaturalLang
constexpr int IDC_CFG_CHAR_CODE = 332;  // combo box: index into gszCharCode
constexpr int IDC_CFG_SPIN = 337;
constexpr int IDC_CFG_COVER_PAGE = 299;  // check boxes
constexpr int IDC_CFG_RECV_CONF = 300;
constexpr int IDC_CFG_AUTH = 301;
constexpr int IDC_CFG_DIVIDE = 302;
constexpr int IDC_CFG_USE_PROXY = 303;
constexpr int IDC_CFG_BASIC = 304;
// The note that a Basic password over a URL without TLS travels unencrypted.
constexpr int IDC_CFG_PLAIN_NOTE = 268;
constexpr int IDC_CFG_CHUNKED = 305;

// Time-outs the dialogs take, in seconds (stored in milliseconds).
constexpr DWORD kConfigTimeoutMin = 60;
constexpr DWORD kConfigTimeoutMax = 3600;
constexpr DWORD kChunkSizeMin = 1024;
constexpr DWORD kChunkSizeMax = 16384;
constexpr DWORD kDivideSizeMin = 16;
constexpr DWORD kDivideSizeMax = 99999;

// The character codes of the e-mail port, in CharCode order.
constexpr int kCharCodeCount = 3;
extern const char16_t* const gszCharCode[kCharCodeCount];

// Where the checks read: a field's text, a check box's state, a combo box's selection.
class ConfigFields {
 public:
  virtual ~ConfigFields() = default;
  virtual std::u16string Text(int id) const = 0;
  virtual bool Checked(int id) const = 0;
  virtual int Selection(int id) const = 0;
};

// Fields held in memory: what the dialog would show for the copies, then changed one by one.
class FieldValues : public ConfigFields {
 public:
  std::u16string Text(int id) const override;
  bool Checked(int id) const override;
  int Selection(int id) const override;
  void SetText(int id, std::u16string text) { texts_[id] = std::move(text); }
  void SetChecked(int id, bool checked) { checks_[id] = checked; }
  void SetSelection(int id, int index) { selections_[id] = index; }
  // Wipes the texts (the password among them).
  ~FieldValues() override;
  const std::map<int, std::u16string>& Texts() const { return texts_; }
  const std::map<int, bool>& Checks() const { return checks_; }
  const std::map<int, int>& Selections() const { return selections_; }

 private:
  std::map<int, std::u16string> texts_;
  std::map<int, bool> checks_;
  std::map<int, int> selections_;
};

// The fields of every dialog and page of the port's kind as they open for the copies.
void FieldsFromCopies(const PortCopies& copies, FieldValues* fields);

// The first refused field, or none (key null).
struct FieldRefusal {
  const char16_t* key = nullptr;
  int control = 0;
  explicit operator bool() const { return key != nullptr; }
};

// The checks of each dialog or page, in the order their fields are checked.
// Time-out (324), a decimal number 60 to 3600: "INVALID_TIMEOUT"; stored as milliseconds.
FieldRefusal CheckTimeoutField(const ConfigFields& fields, IniPort* port);
// The time-out, then the port number (316, 1 to 65535): "INVALID_NUMBER".
FieldRefusal CheckRawFields(const ConfigFields& fields, PortCopies* copies);
// URL (318): "INVALID_URI"; time-out; with a proxy (303): address (317, not empty, at most
// 256): "INVALID_PROXYNAME", port (316, 1 to 65535): "INVALID_PROXYNUMBER". Fields read before
// a refusal stay in the copies.
FieldRefusal CheckIppConnectionFields(const ConfigFields& fields, PortCopies* copies);
// With Basic authentication (304): user name (311, at most 64 characters) and password (312,
// at most 64 characters up to U+00FF, what its stored form keeps): "INVALID_PASSWORD".
FieldRefusal CheckIppAuthFields(const ConfigFields& fields, PortCopies* copies);
// Chunked (305): chunk size (325) 1024 to 16384, "INVALID_CHUNKSIZE"; the language (331).
FieldRefusal CheckAdvancedFields(const ConfigFields& fields, PortCopies* copies);
// Printer address (322) "INVALIDTOADDR", sender address (320) "INVALID_FROMADDR", server
// (321) "INVALID_SERVNAME", each non-empty and free of its set; the cover page (299) and
// confirmation (300) boxes.
FieldRefusal CheckSmtpAddressFields(const ConfigFields& fields, PortCopies* copies);
// With authentication (301): user (311) and password (312, kept plain in the system code
// page, which must hold it, at most 256 bytes): "INVALID_PASSWORD"; with division (302): size (323)
// 16 to 99999, "INVALIDDIVIDESIZE"; the code (332).
FieldRefusal CheckSmtpOptionFields(const ConfigFields& fields, PortCopies* copies);

// Every check of the port's kind, in the dialogs' order (pages first to last, then the IPP
// Advanced dialog).
FieldRefusal CheckAllFields(const ConfigFields& fields, PortCopies* copies);

// The checks and stores of the configuration dialogs' fields, shared by the dialogs and by
// changes from the command line.
#include "config/config_fields.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/mail_address.h"
#include "platform/codepage.h"
#include "platform/text.h"
#include "wizard/check_support.h"

// Carries a port's settings between its copies and a set of fields keyed by control id, in both
// directions. FieldsFromCopies turns the copies into texts, box states and selections; the checks
// read fields back through the ConfigFields interface, so one check serves a live dialog and
// values held in memory alike. CheckAllFields picks the checks by protocol and stops at the first
// refusal. Accepted values go into the copies and nowhere else, and several checks store one field
// before they look at the next, so after a refusal the copies can be partly changed.
const char16_t* const gszCharCode[kCharCodeCount] = {u"us-ascii", u"iso-2022-jp", u"iso-8859-1"};

namespace {

// The credential limits work in two ways: a longer password is refused, a longer user name is cut
// to the limit.
constexpr size_t kIppCredentialLength = 64;
constexpr size_t kSmtpCredentialLength = 256;

// A decimal number of at most `digits` digits from low to high inclusive.
bool ParseDecimal(const std::u16string& text, size_t digits, DWORD low, DWORD high, DWORD* value) {
  // The digit limit also keeps the sum below from overflowing: five digits reach 99999 at most.
  // Leading zeros count as digits, so with a limit of 4 "0060" gives 60 and "00060" is refused.
  if (text.empty() || text.size() > digits) return false;
  DWORD number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    number = number * 10 + DWORD(c - u'0');
  }
  // The output is written on success alone; a caller's variable keeps its value when the text is
  // refused.
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

FieldRefusal Refuse(const char16_t* key, int control) {
  return {key, control};
}

std::u16string Decimal(DWORD value) {
  return WideFromUtf8(std::to_string(value));
}

// The match is exact, and a tag outside the table falls back to entry 0, so the combo box has a
// selection in either case.
int LanguageIndex(const char16_t* tag) {
  for (int i = 0; i < int(kIppNaturalLangCount); ++i) {
    if (std::u16string_view(gszNaturalLang[i]) == tag) return i;
  }
  return 0;
}

}  // namespace

// An id that was never set reads as empty text, which ParseDecimal refuses like a field left
// blank.
std::u16string FieldValues::Text(int id) const {
  auto found = texts_.find(id);
  return found == texts_.end() ? std::u16string() : found->second;
}

bool FieldValues::Checked(int id) const {
  auto found = checks_.find(id);
  return found != checks_.end() && found->second;
}

// -1 stands for no selection; the checks that read a combo box turn it into entry 0.
int FieldValues::Selection(int id) const {
  auto found = selections_.find(id);
  return found == selections_.end() ? -1 : found->second;
}

FieldValues::~FieldValues() {
  // explicit_bzero, because a plain memset of memory about to be freed may be dropped by the
  // optimizer.
  for (auto& [id, text] : texts_) explicit_bzero(text.data(), text.size() * sizeof(char16_t));
}

void FieldsFromCopies(const PortCopies& copies, FieldValues* fields) {
  const IniPort& port = copies.port;
  // E-mail ports have no time-out field. The division drops any part of a second: 90500 ms shows
  // as 90, and storing that field again gives 90000.
  if (port.protocol != kProtocolSmtp) {
    fields->SetText(IDC_CFG_TIMEOUT, Decimal(port.timeout / 1000));
  }
  switch (port.protocol) {
    case kProtocolRaw:
      fields->SetText(IDC_CFG_TCP_PORT, Decimal(copies.raw.portNumber));
      break;
    case kProtocolIpp: {
      const IppPort& ipp = copies.ipp;
      fields->SetText(IDC_CFG_URL, ipp.url);
      fields->SetChecked(IDC_CFG_USE_PROXY, ipp.useProxy == 1);
      fields->SetText(IDC_CFG_PROXY, ipp.proxyName);
      // Port 0 means none has been set, so the field opens blank instead of showing "0".
      fields->SetText(IDC_CFG_TCP_PORT, ipp.proxyPort ? Decimal(ipp.proxyPort) : u"");
      fields->SetChecked(IDC_CFG_BASIC, ipp.base64 != 0);
      fields->SetText(IDC_CFG_USER, ipp.userName);
      fields->SetText(IDC_CFG_PASSWORD, ipp.password);
      fields->SetChecked(IDC_CFG_CHUNKED, ipp.chunked != 0);
      // No size yet: the spin control's lowest shows.
      if (ipp.maxChunk) fields->SetText(IDC_CFG_CHUNK_SIZE, Decimal(ipp.maxChunk));
      fields->SetSelection(IDC_CFG_LANGUAGE, LanguageIndex(ipp.language));
      break;
    }
    case kProtocolSmtp: {
      const SmtpPort& smtp = copies.smtp;
      fields->SetText(IDC_CFG_DEST_ADDR, smtp.destAddr);
      fields->SetText(IDC_CFG_SENDER_ADDR, smtp.senderAddr);
      fields->SetText(IDC_CFG_SERVER, smtp.serverName);
      fields->SetChecked(IDC_CFG_COVER_PAGE, smtp.coverPage != 0);
      fields->SetChecked(IDC_CFG_RECV_CONF, smtp.recvConf != 0);
      fields->SetChecked(IDC_CFG_AUTH, smtp.authType != 0);
      fields->SetText(IDC_CFG_USER, smtp.authId);
      // The password shows as it is typed: text of the system code page.
      std::u16string password(size_t(MultiByteToWideChar(CP_ACP, 0, smtp.authPass, -1, nullptr, 0)),
                              u'\0');
      // With length -1 the count includes the terminator, so an empty password gives 1 and a
      // failed conversion gives 0. After the second call the terminator is dropped, otherwise it
      // would become part of the field's text.
      if (!password.empty()) {
        MultiByteToWideChar(CP_ACP, 0, smtp.authPass, -1, password.data(), int(password.size()));
        password.pop_back();
      }
      fields->SetText(IDC_CFG_PASSWORD, password);
      // SetText took a copy of its own, which the destructor of FieldValues wipes; this one has to
      // be wiped here.
      explicit_bzero(password.data(), password.size() * sizeof(char16_t));
      fields->SetChecked(IDC_CFG_DIVIDE, smtp.divideFile != 0);
      fields->SetText(IDC_CFG_DIVIDE_SIZE, Decimal(smtp.divideSize));
      // A stored code outside the table selects entry 0 instead of an index the combo box lacks.
      fields->SetSelection(IDC_CFG_CHAR_CODE, smtp.charCode < kCharCodeCount ? smtp.charCode : 0);
      break;
    }
    default:
      break;
  }
}

FieldRefusal CheckTimeoutField(const ConfigFields& fields, IniPort* port) {
  DWORD seconds = 0;
  if (!ParseDecimal(fields.Text(IDC_CFG_TIMEOUT), 4, kConfigTimeoutMin, kConfigTimeoutMax,
                    &seconds)) {
    return Refuse(u"INVALID_TIMEOUT", IDC_CFG_TIMEOUT);
  }
  // The largest value, 3600 seconds, becomes 3600000, well within a DWORD. On a refusal the port
  // is left untouched.
  port->timeout = seconds * 1000;
  return {};
}

FieldRefusal CheckRawFields(const ConfigFields& fields, PortCopies* copies) {
  // Both are checked before either is stored: a bad port number keeps the time-out too.
  IniPort checked = copies->port;
  if (FieldRefusal refusal = CheckTimeoutField(fields, &checked)) return refusal;
  WORD portNumber = 0;
  if (!ParseTcpPort(fields.Text(IDC_CFG_TCP_PORT), &portNumber)) {
    return Refuse(u"INVALID_NUMBER", IDC_CFG_TCP_PORT);
  }
  // The time-out is the one member CheckTimeoutField changes in the scratch port, so it is all
  // that needs copying back.
  copies->port.timeout = checked.timeout;
  copies->raw.portNumber = portNumber;
  return {};
}

FieldRefusal CheckIppConnectionFields(const ConfigFields& fields, PortCopies* copies) {
  IppPort& ipp = copies->ipp;
  if (!SetIppPrinterUrl(&ipp, fields.Text(IDC_CFG_URL))) return Refuse(u"INVALID_URI", IDC_CFG_URL);
  if (FieldRefusal refusal = CheckTimeoutField(fields, &copies->port)) return refusal;
  ipp.useProxy = fields.Checked(IDC_CFG_USE_PROXY) ? 1 : 0;
  // Without a proxy its two fields are not read: the name and port stored earlier stay in the
  // copies and show again when the dialog is next opened.
  if (ipp.useProxy) {
    std::u16string proxy = fields.Text(IDC_CFG_PROXY);
    if (!IsIppProxyName(proxy)) return Refuse(u"INVALID_PROXYNAME", IDC_CFG_PROXY);
    CopyWide(ipp.proxyName, std::size(ipp.proxyName), proxy);
    WORD proxyPort = 0;
    if (!ParseTcpPort(fields.Text(IDC_CFG_TCP_PORT), &proxyPort)) {
      return Refuse(u"INVALID_PROXYNUMBER", IDC_CFG_TCP_PORT);
    }
    ipp.proxyPort = proxyPort;
  }
  return {};
}

FieldRefusal CheckIppAuthFields(const ConfigFields& fields, PortCopies* copies) {
  IppPort& ipp = copies->ipp;
  ipp.base64 = fields.Checked(IDC_CFG_BASIC) ? 1 : 0;
  // With the box cleared the stored user name and password are kept, not erased.
  if (ipp.base64) {
    std::u16string password = fields.Text(IDC_CFG_PASSWORD);
    // The stored form keeps one byte per character: a longer code would come back as another.
    bool kept = password.size() <= kIppCredentialLength &&
                std::all_of(password.begin(), password.end(), [](char16_t c) { return c <= 0xFF; });
    // The order matters: store, wipe the local text, then refuse, so that the password is wiped on
    // both paths.
    if (kept) CopyWide(ipp.password, std::size(ipp.password), password);
    explicit_bzero(password.data(), password.size() * sizeof(char16_t));
    if (!kept) return Refuse(u"INVALID_PASSWORD", IDC_CFG_PASSWORD);
    std::u16string user = fields.Text(IDC_CFG_USER);
    // A user name of 70 characters is stored as its first 64, without a message.
    CopyWide(ipp.userName, std::size(ipp.userName),
             user.substr(0, std::min(user.size(), kIppCredentialLength)));
  }
  return {};
}

FieldRefusal CheckAdvancedFields(const ConfigFields& fields, PortCopies* copies) {
  IppPort& ipp = copies->ipp;
  if (fields.Checked(IDC_CFG_CHUNKED)) {
    DWORD size = 0;
    // The size is parsed before anything is stored, so a refusal here leaves the chunk settings
    // and the language as they were.
    if (!ParseDecimal(fields.Text(IDC_CFG_CHUNK_SIZE), 5, kChunkSizeMin, kChunkSizeMax, &size)) {
      return Refuse(u"INVALID_CHUNKSIZE", IDC_CFG_CHUNK_SIZE);
    }
    ipp.chunked = 1;
    ipp.maxChunk = size;
  } else {
    // maxChunk is kept, so the last size is offered again when chunking is switched back on.
    ipp.chunked = 0;
  }
  int language = fields.Selection(IDC_CFG_LANGUAGE);
  if (language < 0 || language >= int(kIppNaturalLangCount)) language = 0;
  CopyWide(ipp.language, std::size(ipp.language), gszNaturalLang[language]);
  return {};
}

FieldRefusal CheckSmtpAddressFields(const ConfigFields& fields, PortCopies* copies) {
  SmtpPort& smtp = copies->smtp;
  std::u16string dest = fields.Text(IDC_CFG_DEST_ADDR);
  if (!IsPrinterAddressList(dest)) return Refuse(u"INVALIDTOADDR", IDC_CFG_DEST_ADDR);
  // Each address is stored as soon as it passes: when the sender is refused, the new destination
  // is already in the copies.
  CopyWide(smtp.destAddr, std::size(smtp.destAddr), dest);
  std::u16string sender = fields.Text(IDC_CFG_SENDER_ADDR);
  if (!IsSenderAddressText(sender)) return Refuse(u"INVALID_FROMADDR", IDC_CFG_SENDER_ADDR);
  CopyWide(smtp.senderAddr, std::size(smtp.senderAddr), sender);
  std::u16string server = fields.Text(IDC_CFG_SERVER);
  if (!IsServerNameText(server)) return Refuse(u"INVALID_SERVNAME", IDC_CFG_SERVER);
  CopyWide(smtp.serverName, std::size(smtp.serverName), server);
  smtp.coverPage = fields.Checked(IDC_CFG_COVER_PAGE) ? 1 : 0;
  smtp.recvConf = fields.Checked(IDC_CFG_RECV_CONF) ? 1 : 0;
  return {};
}

FieldRefusal CheckSmtpOptionFields(const ConfigFields& fields, PortCopies* copies) {
  SmtpPort& smtp = copies->smtp;
  smtp.authType = fields.Checked(IDC_CFG_AUTH) ? 1 : 0;
  if (smtp.authType) {
    std::u16string password = fields.Text(IDC_CFG_PASSWORD);
    // The character limit alone is not enough, since a code page may need several bytes for one
    // character. The byte count must also stay below the buffer size, which leaves room for a
    // terminating zero.
    std::string plain;
    // A password the system code page cannot hold would be stored as something else.
    bool kept = password.size() <= kSmtpCredentialLength && ToSystemCodePage(password, &plain) &&
                plain.size() < sizeof(smtp.authPass);
    explicit_bzero(password.data(), password.size() * sizeof(char16_t));
    if (!kept) {
      explicit_bzero(plain.data(), plain.size());
      return Refuse(u"INVALID_PASSWORD", IDC_CFG_PASSWORD);
    }
    // Clearing the whole buffer first removes the tail of a longer old password and leaves a zero
    // after the new one. FieldsFromCopies depends on that zero, because it converts up to the
    // terminator.
    explicit_bzero(smtp.authPass, sizeof(smtp.authPass));
    std::memcpy(smtp.authPass, plain.data(), plain.size());
    smtp.authPassLength = DWORD(plain.size());
    explicit_bzero(plain.data(), plain.size());
    std::u16string user = fields.Text(IDC_CFG_USER);
    CopyWide(smtp.authId, std::size(smtp.authId),
             user.substr(0, std::min(user.size(), kSmtpCredentialLength)));
  }
  // As with chunking, clearing the box keeps the stored size.
  smtp.divideFile = fields.Checked(IDC_CFG_DIVIDE) ? 1 : 0;
  if (smtp.divideFile) {
    DWORD size = 0;
    if (!ParseDecimal(fields.Text(IDC_CFG_DIVIDE_SIZE), 5, kDivideSizeMin, kDivideSizeMax, &size)) {
      return Refuse(u"INVALIDDIVIDESIZE", IDC_CFG_DIVIDE_SIZE);
    }
    smtp.divideSize = size;
  }
  int code = fields.Selection(IDC_CFG_CHAR_CODE);
  smtp.charCode = WORD(code >= 0 && code < kCharCodeCount ? code : 0);
  return {};
}

// LPR ports have the time-out as their one field here. A refusal on a later IPP or e-mail page
// does not undo what the earlier checks stored, and an unknown protocol is accepted with nothing
// read.
FieldRefusal CheckAllFields(const ConfigFields& fields, PortCopies* copies) {
  switch (copies->port.protocol) {
    case kProtocolLpr:
      return CheckTimeoutField(fields, &copies->port);
    case kProtocolRaw:
      return CheckRawFields(fields, copies);
    case kProtocolIpp:
      if (FieldRefusal refusal = CheckIppConnectionFields(fields, copies)) return refusal;
      if (FieldRefusal refusal = CheckIppAuthFields(fields, copies)) return refusal;
      return CheckAdvancedFields(fields, copies);
    case kProtocolSmtp:
      if (FieldRefusal refusal = CheckSmtpAddressFields(fields, copies)) return refusal;
      return CheckSmtpOptionFields(fields, copies);
    default:
      return {};
  }
}

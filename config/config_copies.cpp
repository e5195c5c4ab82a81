// Reading the copies a configuration dialog edits, and writing them back under the port's key.
#include "config/config_copies.h"

#include <cstring>
#include <functional>

#include "core/registry_store.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Returns a pointer into copies itself, so it is valid only as long as they are; null means a kind
// without a settings record here.
void* KindRecord(PortCopies* copies, DWORD protocol) {
  switch (protocol) {
    case kProtocolLpr:
      return &copies->lpr;
    case kProtocolIpp:
      return &copies->ipp;
    case kProtocolRaw:
      return &copies->raw;
    case kProtocolSmtp:
      return &copies->smtp;
    default:
      return nullptr;
  }
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  return SetRegValue(key, name, REG_DWORD, &value, sizeof(value));
}

LONG SetText(HKEY key, const char16_t* name, const char16_t* text) {
  // The size is in bytes, two for each UTF-16 unit that WideLength counts: a count of 5 gives 10.
  return SetRegValue(key, name, REG_SZ, text, DWORD(WideLength(text) * sizeof(char16_t)));
}

// Runs the writes one after the other, stopping at the first that fails.
LONG WriteAll(std::initializer_list<std::function<LONG()>> writes) {
  for (const auto& write : writes) {
    if (LONG error = write(); error != ERROR_SUCCESS) return error;
  }
  return ERROR_SUCCESS;
}

LONG WriteIpp(HKEY key, const IniPort& port, const IppPort& ipp) {
  LONG error = WriteAll({
      [&] { return SetText(key, u"URL", ipp.url); },
      [&] { return SetDword(key, u"Timeout", port.timeout); },
      [&] { return SetDword(key, u"UseProxy", ipp.useProxy); },
  });
  // The proxy values are written only for exactly 1, while base64 and chunked below count as on
  // for any nonzero value. Values of an option that is off are not touched, so earlier ones stay
  // under the key.
  if (error == ERROR_SUCCESS && ipp.useProxy == 1) {
    error = WriteAll({[&] { return SetDword(key, u"ProxyNum", ipp.proxyPort); },
                      [&] { return SetText(key, u"ProxyName", ipp.proxyName); }});
  }
  if (error == ERROR_SUCCESS) error = SetDword(key, u"Base64", ipp.base64);
  if (error == ERROR_SUCCESS && ipp.base64) {
    BYTE stored[2 + 64];
    // Only the bytes that the encoding reports are stored, not the whole buffer.
    DWORD size = EncodePassWord(stored, ipp.password);
    error = WriteAll({[&] { return SetText(key, u"UserName", ipp.userName); },
                      [&] { return SetRegValue(key, u"PassWord", REG_BINARY, stored, size); }});
    // Runs after a failed write too, so the encoded password does not stay on the stack.
    explicit_bzero(stored, sizeof(stored));
  }
  if (error == ERROR_SUCCESS) error = SetText(key, u"Language", ipp.language);
  if (error == ERROR_SUCCESS) error = SetDword(key, u"Chunked", ipp.chunked);
  if (error == ERROR_SUCCESS && ipp.chunked) error = SetDword(key, u"MaxChunk", ipp.maxChunk);
  return error;
}

LONG WriteSmtp(HKEY key, const SmtpPort& smtp) {
  LONG error = WriteAll({
      [&] { return SetText(key, u"DestAddr", smtp.destAddr); },
      [&] { return SetText(key, u"SenderAddr", smtp.senderAddr); },
      [&] { return SetText(key, u"ServerName", smtp.serverName); },
      [&] { return SetDword(key, u"CoverPage", smtp.coverPage); },
      [&] { return SetDword(key, u"RecvConf", smtp.recvConf); },
      [&] { return SetDword(key, u"AuthType", smtp.authType); },
  });
  if (error == ERROR_SUCCESS && smtp.authType) {
    // The copy keeps the plain password; what is stored is an encoded copy of it. The encoded
    // bytes may hold a zero, so their length is the one the encoding gives.
    char encoded[sizeof(smtp.authPass)];
    std::memcpy(encoded, smtp.authPass, sizeof(encoded));
    // Ends the text within the array even if the copied password fills it, before the encoding
    // changes it in place.
    encoded[sizeof(encoded) - 1] = 0;
    DWORD length = SmtpEncodePassword(encoded);
    error = WriteAll({[&] { return SetRegValue(key, u"AuthPass", REG_BINARY, encoded, length); },
                      [&] { return SetText(key, u"AuthID", smtp.authId); }});
    explicit_bzero(encoded, sizeof(encoded));
  }
  if (error == ERROR_SUCCESS) error = SetDword(key, u"DivideFile", smtp.divideFile);
  // As with the password above, a size left from an earlier setting stays stored when dividing is
  // off.
  if (error == ERROR_SUCCESS && smtp.divideFile) {
    error = SetDword(key, u"DivideSize", smtp.divideSize);
  }
  if (error == ERROR_SUCCESS) error = SetDword(key, u"CharCode", smtp.charCode);
  return error;
}

}  // namespace

PortCopies::~PortCopies() {
  // explicit_bzero is used because a compiler may drop a plain memset on an object about to be
  // destroyed. The IPP password is wiped here as well.
  explicit_bzero(smtp.authPass, sizeof(smtp.authPass));
  explicit_bzero(ipp.password, sizeof(ipp.password));
}

// Works in two steps: "PrintMode" is read first to learn the kind, then GetRegPortInfo gets a
// record of that kind to fill. The name must not be null. Each early return destroys the copies,
// which wipes any password already read.
std::unique_ptr<PortCopies> LoadPortCopies(const char16_t* name) {
  auto copies = std::make_unique<PortCopies>();
  copies->name = name;
  // The kind decides which record the stored values go into.
  DWORD protocol = kProtocolCount;
  {
    RegKey key;
    if (OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(name).c_str(), KEY_READ, key.put()) !=
            ERROR_SUCCESS ||
        !RegGetDWORD(key.get(), u"PrintMode", &protocol)) {
      return nullptr;
    }
  }
  void* record = KindRecord(copies.get(), protocol);
  if (!record) return nullptr;
  copies->port.protocol = protocol;
  // settings and name point into the same PortCopies, which is why that type cannot be copied.
  // Assigning a new value to copies->name later could leave port.name dangling.
  copies->port.settings = record;
  copies->port.name = copies->name.data();
  if (!GetRegPortInfo(&copies->port, name)) return nullptr;
  if (protocol == kProtocolSmtp) {
    SmtpPort& smtp = copies->smtp;
    SmtpDecodePassword(smtp.authPass, smtp.authPassLength);
    // Puts the end after the decoded text: a length of 5 sets byte 5. A length equal to the
    // array's size or greater sets the last byte instead of writing past the array.
    smtp.authPass[std::min<DWORD>(smtp.authPassLength, sizeof(smtp.authPass) - 1)] = 0;
  }
  return copies;
}

StoreResult StorePortConfig(const PortCopies& copies) {
  const IniPort& port = copies.port;
  // Carries the reason out of the transaction, whose result is just an error code. It is set only
  // when opening the key fails with ERROR_FILE_NOT_FOUND, so the same code from a later write
  // still counts as kFailed.
  bool gone = false;
  LONG error = RunRegTransaction([&]() -> LONG {
    RegKey key;
    LONG opened =
        OpenRegKey(HKEY_LOCAL_MACHINE, PortKeyPath(copies.name).c_str(), KEY_ALL_ACCESS, key.put());
    if (opened != ERROR_SUCCESS) {
      gone = opened == ERROR_FILE_NOT_FOUND;
      return opened;
    }
    // The kind in port.protocol selects the record directly; port.settings is not used. An unknown
    // kind writes nothing and ends as kFailed.
    switch (port.protocol) {
      case kProtocolLpr:
        return SetDword(key.get(), u"Timeout", port.timeout);
      case kProtocolRaw:
        return WriteAll({[&] { return SetDword(key.get(), u"Timeout", port.timeout); },
                         [&] { return SetDword(key.get(), u"PortNum", copies.raw.portNumber); }});
      case kProtocolIpp:
        return WriteIpp(key.get(), port, copies.ipp);
      case kProtocolSmtp:
        return WriteSmtp(key.get(), copies.smtp);
      default:
        return ERROR_INVALID_PARAMETER;
    }
  });
  if (error == ERROR_SUCCESS) return StoreResult::kStored;
  return gone ? StoreResult::kPortGone : StoreResult::kFailed;
}

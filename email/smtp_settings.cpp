// The e-mail port kind's settings: record creation and its registry values.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/port_list.h"
#include "core/registry_store.h"
#include "core/spl_mem.h"
#include "email/smtp_port.h"
#include "platform/text.h"

// Holds the settings side of an e-mail port record: filling a record's settings block and moving
// it to and from registry values. SmtpCreatePortEntry copies the caller's fields into a new
// AllocSplMem block and hands that block to the record, while SmtpCreateRegPortEntry starts a
// named record from zeroed defaults. SmtpCreateRegPort writes the fields out, and SmtpGetRegPort
// reads them back into a block the record must already have. The password stays in its encoded
// form with its length on every one of these paths.
BOOL SmtpCreatePortEntry(IniPort* port, const void* settings) {
  const auto* source = static_cast<const SmtpPort*>(settings);
  if (!port || !source) return FALSE;
  SplSemLock lock;
  // The new block is filled before the old one is released, so settings may even be the record's
  // own current block. If the allocation fails, the record keeps what it had.
  auto* smtp = static_cast<SmtpPort*>(AllocSplMem(sizeof(SmtpPort)));
  if (!smtp) return FALSE;
  CopyWideField(smtp->serverName, source->serverName);
  CopyWideField(smtp->senderAddr, source->senderAddr);
  CopyWideField(smtp->senderName, source->senderName);
  CopyWideField(smtp->destAddr, source->destAddr);
  CopyWideField(smtp->authId, source->authId);
  std::memcpy(smtp->authPass, source->authPass, sizeof(smtp->authPass));
  // A length that reaches the field's size is cut to one less, which keeps the terminator written
  // next inside the field.
  smtp->authPassLength = std::min<DWORD>(source->authPassLength, sizeof(smtp->authPass) - 1);
  smtp->authPass[smtp->authPassLength] = 0;
  smtp->authType = source->authType;
  smtp->charCode = source->charCode;
  smtp->divideSize = source->divideSize;
  smtp->divideFile = source->divideFile;
  smtp->recvConf = source->recvConf;
  smtp->coverPage = source->coverPage;
  // The record owns its settings; a record given new settings releases the old block.
  FreeSplMem(port->settings);
  port->settings = smtp;
  return TRUE;
}

BOOL SmtpCreateRegPortEntry(const char16_t* name) {
  static const SmtpPort kDefaults{};
  SplSemLock lock;
  // The result is FALSE when no record was made, for example because the name is already in the
  // list.
  return CreatePortEntry(&kDefaults, name, kProtocolSmtp) != nullptr;
}

BOOL SmtpCreateRegPort(HKEY key, const void* settings) {
  const auto* smtp = static_cast<const SmtpPort*>(settings);
  // The password is kept as it is held: encoded, with its length (it may hold zero bytes).
  DWORD passLength = std::min<DWORD>(smtp->authPassLength, sizeof(smtp->authPass) - 1);
  // The chain stops at the first write that fails; values written before it stay in the key.
  return RegSetString(key, u"ServerName", smtp->serverName) &&
         RegSetString(key, u"SenderAddr", smtp->senderAddr) &&
         RegSetString(key, u"SenderName", smtp->senderName) &&
         RegSetString(key, u"DestAddr", smtp->destAddr) &&
         RegSetString(key, u"AuthID", smtp->authId) &&
         SetRegValue(key, u"AuthPass", REG_BINARY, smtp->authPass, passLength) == ERROR_SUCCESS &&
         RegSetDWORD(key, u"AuthType", smtp->authType) &&
         RegSetDWORD(key, u"CharCode", smtp->charCode) &&
         RegSetDWORD(key, u"DivideSize", smtp->divideSize) &&
         RegSetDWORD(key, u"DivideFile", smtp->divideFile) &&
         RegSetDWORD(key, u"RecvConf", smtp->recvConf) &&
         RegSetDWORD(key, u"CoverPage", smtp->coverPage);
}

BOOL SmtpGetRegPort(IniPort* port, HKEY key) {
  auto* smtp = static_cast<SmtpPort*>(port->settings);
  if (!smtp) return FALSE;
  RegGetString(key, u"ServerName", smtp->serverName, sizeof(smtp->serverName));
  RegGetString(key, u"SenderAddr", smtp->senderAddr, sizeof(smtp->senderAddr));
  RegGetString(key, u"SenderName", smtp->senderName, sizeof(smtp->senderName));
  RegGetString(key, u"DestAddr", smtp->destAddr, sizeof(smtp->destAddr));
  RegGetString(key, u"AuthID", smtp->authId, sizeof(smtp->authId));
  // These three texts have no registry value, so they are cleared here lest a reread record keep
  // old ones.
  smtp->subject[0] = 0;
  smtp->body[0] = 0;
  smtp->extraText[0] = 0;
  // At most one byte less than the field, so that it stays terminated.
  char stored[sizeof(smtp->authPass) - 1];
  DWORD size = sizeof(stored);
  DWORD type = REG_NONE;
  if (QueryRegValue(key, u"AuthPass", &type, stored, &size) == ERROR_SUCCESS &&
      type == REG_BINARY) {
    // After a successful read size is at most sizeof(stored), so the terminator fits. On failure
    // or another type, both password and length stay as they were.
    std::memcpy(smtp->authPass, stored, size);
    smtp->authPass[size] = 0;
    smtp->authPassLength = size;
  }
  RegGetDWORD(key, u"AuthType", &smtp->authType);
  RegGetDWORD(key, u"DivideSize", &smtp->divideSize);
  RegGetDWORD(key, u"DivideFile", &smtp->divideFile);
  RegGetDWORD(key, u"RecvConf", &smtp->recvConf);
  RegGetDWORD(key, u"CoverPage", &smtp->coverPage);
  // The field is narrower than a DWORD, so the value is read into a local and then cut: 0x1FDE9
  // becomes 0xFDE9.
  DWORD charCode = smtp->charCode;
  if (RegGetDWORD(key, u"CharCode", &charCode)) smtp->charCode = WORD(charCode & 0xFFFF);
  return TRUE;
}

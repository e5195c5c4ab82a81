// Changing a port's stored settings without a dialog, through the dialogs' checks and saving.
#include "config/port_config_change.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "config/config_fields.h"
#include "core/port_list.h"
#include "core/registry_store.h"
#include "platform/handle.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "uitext/ini_text.h"

namespace {

// Applies a list of field changes to a port's stored settings without opening a window. The
// settings are loaded and laid out as the dialog's field values, the changes are put over them,
// and the whole set is checked and then stored in one go. The changes live in memory until that
// last step, so an early return leaves the registry as it was. A named mutex is held from before
// the load until the return, which keeps another configuration from coming between reading and
// writing.
bool IsCheckBox(DWORD control) {
  // A range test, so the ids between these two have to stay check boxes. Another kind of control
  // numbered within the range would have its text read as on or off.
  return control >= DWORD(IDC_CFG_COVER_PAGE) && control <= DWORD(IDC_CFG_CHUNKED);
}

bool IsComboBox(DWORD control) {
  return control == DWORD(IDC_CFG_LANGUAGE) || control == DWORD(IDC_CFG_CHAR_CODE);
}

// The fields of each kind's dialog (and, for IPP, of its Advanced dialog).
bool KindHasField(DWORD protocol, DWORD control) {
  static const int kLpr[] = {IDC_CFG_TIMEOUT};
  static const int kRaw[] = {IDC_CFG_TIMEOUT, IDC_CFG_TCP_PORT};
  // For IPP the TCP port control holds the proxy's port number.
  static const int kIpp[] = {IDC_CFG_URL,        IDC_CFG_TIMEOUT,  IDC_CFG_USE_PROXY,
                             IDC_CFG_PROXY,      IDC_CFG_TCP_PORT, IDC_CFG_BASIC,
                             IDC_CFG_USER,       IDC_CFG_PASSWORD, IDC_CFG_CHUNKED,
                             IDC_CFG_CHUNK_SIZE, IDC_CFG_LANGUAGE};
  static const int kSmtp[] = {IDC_CFG_DEST_ADDR,   IDC_CFG_SENDER_ADDR, IDC_CFG_SERVER,
                              IDC_CFG_COVER_PAGE,  IDC_CFG_RECV_CONF,   IDC_CFG_AUTH,
                              IDC_CFG_USER,        IDC_CFG_PASSWORD,    IDC_CFG_DIVIDE,
                              IDC_CFG_DIVIDE_SIZE, IDC_CFG_CHAR_CODE};
  auto has = [control](const auto& fields) {
    return std::find(std::begin(fields), std::end(fields), int(control)) != std::end(fields);
  };
  switch (protocol) {
    case kProtocolLpr:
      return has(kLpr);
    case kProtocolRaw:
      return has(kRaw);
    case kProtocolIpp:
      return has(kIpp);
    case kProtocolSmtp:
      return has(kSmtp);
    default:
      return false;
  }
}

// A null key gives an empty text, which is how the caller clears its buffer. A missing buffer or
// one of length 0 is left alone.
void SetMessage(char16_t* message, DWORD length, const char16_t* key, const char16_t* argument) {
  if (!message || length == 0) return;
  char16_t text[kIniTextLength] = u"";
  if (key) LoadStringIni(u"ZULMSG.INI", u"MESSAGE", key, argument, text);
  CopyWide(message, length, text);
}

}  // namespace

// With count 0 the changes may be null; the stored values are then checked and written back
// unchanged.
DWORD ChangePortConfig(const char16_t* name, const PortConfigChange* changes, DWORD count,
                       char16_t* message, DWORD messageLength, DWORD* control) {
  // Clears both outputs first, so the returns below that set nothing leave an empty message and
  // control 0.
  SetMessage(message, messageLength, nullptr, nullptr);
  if (control) *control = 0;
  if (!name || (count && !changes)) return kPortConfigUnknown;
  // The same guard as the dialogs: a dialog open elsewhere would write over these values.
  SetLastError(ERROR_SUCCESS);
  std::u16string mutexName = FormatIniText(u"Configure %s", gszMonitorName);
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, mutexName.c_str()));
  // Creating a mutex that exists still gives a handle, so the error code and not the handle shows
  // that another configuration is running. The call doesn't wait for it to finish.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    SetMessage(message, messageLength, u"CONF_PORT_LIMIT", nullptr);
    return kPortConfigBusy;
  }
  std::unique_ptr<PortCopies> copies = LoadPortCopies(name);
  if (!copies) return kPortConfigUnknown;
  FieldValues fields;
  FieldsFromCopies(*copies, &fields);
  for (DWORD i = 0; i < count; ++i) {
    DWORD id = changes[i].control;
    std::u16string text = changes[i].text ? changes[i].text : u"";
    // Earlier changes in the list are dropped as well. For an LPR port, 324 with "60" followed by
    // 316 with "9100" ends here and stores neither.
    if (!KindHasField(copies->port.protocol, id)) {
      if (control) *control = id;
      return kPortConfigNoField;
    }
    if (IsCheckBox(id)) {
      // Text other than "1", including a null one, clears the box.
      fields.SetChecked(int(id), text == u"1");
    } else if (IsComboBox(id)) {
      LONG index = Myatol(text.c_str(), 10);
      fields.SetSelection(int(id), int(index));
    } else {
      fields.SetText(int(id), text);
    }
    // The text may be a password, so this copy is overwritten before its memory is given back.
    // Unlike memset, explicit_bzero isn't optimized away.
    explicit_bzero(text.data(), text.size() * sizeof(char16_t));
  }
  // Checks the stored values along with the changed ones, so the refused control may be one the
  // caller didn't name.
  FieldRefusal refusal = CheckAllFields(fields, copies.get());
  if (refusal) {
    SetMessage(message, messageLength, refusal.key, nullptr);
    if (control) *control = DWORD(refusal.control);
    return kPortConfigRefused;
  }
  switch (StorePortConfig(*copies)) {
    case StoreResult::kStored:
      return kPortConfigStored;
    case StoreResult::kPortGone:
      SetMessage(message, messageLength, u"CONF_PORT_GONE", name);
      return kPortConfigNotStored;
    default:
      SetMessage(message, messageLength, u"CONF_PORT_ERROR", name);
      return kPortConfigNotStored;
  }
}

// Which sender names, sender addresses, SMTP servers and printer addresses an e-mail port
// can keep.
#include "core/mail_address.h"

#include "platform/text.h"

namespace {

bool IsKeptText(std::u16string_view text, const char16_t* set, size_t length, bool required) {
  return (!required || !text.empty()) && text.size() <= length && IsFreeOfChars(text, set);
}

}  // namespace

bool IsFreeOfChars(std::u16string_view text, const char16_t* set) {
  return text.find_first_of(set) == std::u16string_view::npos && HasNoControlCharacter(text);
}

bool IsSenderNameText(std::u16string_view name) {
  return IsKeptText(name, kSenderNameChars, kSenderNameLength, false);
}

bool IsSenderAddressText(std::u16string_view address) {
  return IsKeptText(address, kSenderAddrChars, kSenderAddrLength, true);
}

bool IsServerNameText(std::u16string_view server) {
  return IsKeptText(server, kServerChars, kServerNameLength, true);
}

bool IsPrinterAddressList(std::u16string_view list) {
  // A list of nothing but semicolons names no one to send to.
  return list.find_first_not_of(u';') != std::u16string_view::npos &&
         IsKeptText(list, kPrinterAddrChars, kPrinterAddrLength, true);
}

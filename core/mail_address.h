// Which sender names, sender addresses, SMTP servers and printer addresses an e-mail port
// can keep: the rules that the wizard, the configuration dialogs and the cover page share.
#pragma once

#include <cstddef>
#include <string_view>

// Characters that refuse a text (any one of them); control characters refuse every one.
// Only the printer's addresses take the semicolon, which separates them.
inline constexpr char16_t kSenderNameChars[] = u"\"*,/:;<>?\\|";
inline constexpr char16_t kSenderAddrChars[] = u"\" (),:;<>?\\|";
inline constexpr char16_t kServerChars[] = u"\" #&'*,/:;<>?\\|";
inline constexpr char16_t kPrinterAddrChars[] = u"\" (),:<>?\\|";

// The longest texts, in UTF-16 units (the fields of the settings record).
constexpr size_t kSenderNameLength = 255;
constexpr size_t kSenderAddrLength = 64;
constexpr size_t kServerNameLength = 32;
constexpr size_t kPrinterAddrLength = 200;

// No character of the set and no control character; an empty text passes.
bool IsFreeOfChars(std::u16string_view text, const char16_t* set);
// May be empty: the mail then names its sender by the address alone.
bool IsSenderNameText(std::u16string_view name);
bool IsSenderAddressText(std::u16string_view address);
bool IsServerNameText(std::u16string_view server);
// Addresses separated by semicolons, at least one of them.
bool IsPrinterAddressList(std::u16string_view list);

// Tests of which e-mail texts a port keeps: each within its length, free of its characters
// and of control characters, the printer's addresses with at least one between semicolons.
#include "core/mail_address.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

// One table drives the four checks of mail texts, each row naming the check, its input and the
// expected verdict. The lengths are tried at the limit and one past it: 57 letters plus the 7 of
// "@x.test" make the 64 a sender address may have, and 58 make 65. The semicolon shows how the
// rules differ: refused in a sender address, it separates printer addresses, yet ";;" fails for
// want of an address.
TEST(MailAddress, EachTextIsKeptWithinItsLengthAndWithoutItsCharacters) {
  struct Case {
    bool (*check)(std::u16string_view);
    // Owns its characters because some rows are built at run time; the check gets a view of them
    // that lasts for the call.
    std::u16string text;
    bool kept;
  } cases[] = {
      {IsSenderNameText, u"", true},
      {IsSenderNameText, u"Office printer @ 3rd floor", true},
      {IsSenderNameText, std::u16string(255, u'n'), true},
      {IsSenderNameText, std::u16string(256, u'n'), false},
      {IsSenderNameText, u"Office; floor 3", false},
      {IsSenderNameText, u"A\tB", false},
      {IsSenderAddressText, u"first.last+tag@example.test", true},
      {IsSenderAddressText, std::u16string(57, u'a') + u"@x.test", true},
      {IsSenderAddressText, std::u16string(58, u'a') + u"@x.test", false},
      {IsSenderAddressText, u"", false},
      {IsSenderAddressText, u"a;b@x.test", false},
      {IsSenderAddressText, u"me@x.test\r\nall@x.test", false},
      {IsServerNameText, u"mail.example.test", true},
      {IsServerNameText, std::u16string(32, u'm'), true},
      {IsServerNameText, std::u16string(33, u'm'), false},
      {IsServerNameText, u"", false},
      {IsServerNameText, u"mail.example.test:25", false},
      {IsServerNameText, u"mail\x7F", false},
      {IsPrinterAddressList, u"a@x.test;b@x.test", true},
      {IsPrinterAddressList, u"a@x.test;", true},
      {IsPrinterAddressList, std::u16string(200, u'p'), true},
      {IsPrinterAddressList, std::u16string(201, u'p'), false},
      {IsPrinterAddressList, u"", false},
      {IsPrinterAddressList, u";;", false},
      {IsPrinterAddressList, u"a@x.test, b@x.test", false},
      {IsPrinterAddressList, u"a@x.test\nall@x.test", false},
  };
  for (const Case& c : cases) {
    // All rows share this line, so the text is printed to tell which one failed.
    EXPECT_EQ(c.check(c.text), c.kept) << Utf8FromWide(c.text);
  }
}

}  // namespace

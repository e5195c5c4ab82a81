// The natural-language tag an IPP port offers by default, from the system's language.
#include "ipp/ipp_port.h"
#include "platform/system_info.h"

const NaturalLanguage natural_language[] = {
    // English of the United Kingdom; Japanese.
    {0x0809, u"en"},
    {0x0411, u"ja-jp"},
    // French of France, Belgium, Canada, Switzerland, Luxembourg and Monaco.
    {0x040C, u"fr"},
    {0x080C, u"fr"},
    {0x0C0C, u"fr"},
    {0x100C, u"fr"},
    {0x140C, u"fr"},
    {0x180C, u"fr"},
    // German of Germany, Switzerland, Austria, Luxembourg and Liechtenstein.
    {0x0407, u"de"},
    {0x0807, u"de"},
    {0x0C07, u"de"},
    {0x1007, u"de"},
    {0x1407, u"de"},
    // Every other language.
    {0xFFFF, u"en-us"},
};

const char16_t* const gszNaturalLang[kIppNaturalLangCount] = {u"en", u"en-us", u"fr", u"de",
                                                              u"ja-jp"};

const char16_t* GetDefaultNaturalLanguage() {
  WORD langId = GetSystemDefaultLangID();
  const NaturalLanguage* row = natural_language;
  while (row->langId != 0xFFFF && row->langId != langId) ++row;
  return row->tag;
}

// Fonts described in the dialog file: the character-set and weight names and CreateFontIni.
#include "uitext/ini_font.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/registry_store.h"
#include "platform/profile.h"

// Turns a one-line font description from the dialog file into a GDI font. CreateFontIni reads the
// line, SplitAtCommas cuts it into fields, and LookUpFontName translates the character-set and
// weight names through the two tables. The lookup stops at the row with the null name, so new rows
// must go before it.
const FontName FontCharset[] = {
    {u"DEFAULT", 1},   {u"ANSI", 0},         {u"SYMBOL", 2},        {u"SHIFTJIS", 128},
    {u"HANGEUL", 129}, {u"GB2312", 134},     {u"CHINESEBIG5", 136}, {u"OEM", 255},
    {u"JOHAB", 130},   {u"HEBREW", 177},     {u"ARABIC", 178},      {u"GREEK", 161},
    {u"TURKISH", 162}, {u"VIETNAMESE", 163}, {u"THAI", 222},        {u"EASTEUROPE", 238},
    {u"RUSSIAN", 204}, {u"MAC", 77},         {u"BALTIC", 186},      {nullptr, 0},
};

// Names may share a value, such as SEMIBOLD and DEMIBOLD with 600, as the lookup goes from name to
// number only.
const FontName FontWeight[] = {
    {u"DONTCARE", 0},    {u"THIN", 100},     {u"EXTRALIGHT", 200}, {u"ULTRALIGHT", 200},
    {u"LIGHT", 300},     {u"NORMAL", 400},   {u"REGULAR", 400},    {u"MEDIUM", 500},
    {u"SEMIBOLD", 600},  {u"DEMIBOLD", 600}, {u"BOLD", 700},       {u"EXTRABOLD", 800},
    {u"ULTRABOLD", 800}, {u"HEAVY", 900},    {u"BLACK", 900},      {nullptr, 0},
};

namespace {

constexpr DWORD kFontDescriptionLength = 256;
constexpr LONG kDefaultCharset = 1;

// The value of a name in a table, or the fallback when the table lacks it.
LONG LookUpFontName(const FontName* table, std::u16string_view name, LONG fallback) {
  for (const FontName* row = table; row->name; ++row) {
    if (name == row->name) return row->value;
  }
  return fallback;
}

// Keeps empty fields, so positions stay fixed: "Face,,ANSI" gives three fields with an empty one
// in the middle, and an empty text gives one empty field. Blanks are not trimmed.
std::vector<std::u16string> SplitAtCommas(std::u16string_view text) {
  std::vector<std::u16string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(u',', start);
    // Without a further comma the count is huge, and substr limits it to the rest of the text.
    fields.emplace_back(text.substr(start, comma - start));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

HFONT CreateFontIni(HWND, const char16_t* key, const char16_t* iniPath) {
  char16_t description[kFontDescriptionLength + 1] = {};
  DWORD length =
      GetPrivateProfileStringW(u"FONT", key, u"", description, kFontDescriptionLength + 1, iniPath);
  if (length == 0) return nullptr;

  // Face, height and character set are required; the weight is optional.
  std::vector<std::u16string> fields = SplitAtCommas(std::u16string_view(description, length));
  if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) {
    return nullptr;
  }
  LONG height = Myatol(fields[1].c_str(), 10);
  LONG charset = LookUpFontName(FontCharset, fields[2], kDefaultCharset);
  // "Face,12,ANSI,BOLD" gives 700; with three fields there is no fields[3] to read.
  LONG weight =
      fields.size() > 3 ? LookUpFontName(FontWeight, fields[3], FW_DONTCARE) : FW_DONTCARE;
  // A negative height asks for the character height instead of the cell height, so 12 in the file
  // is passed as -12.
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DWORD(charset),
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                     fields[0].c_str());
}

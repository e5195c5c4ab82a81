// Code-page conversion through iconv, and the system code page taken from the locale.
#include "platform/codepage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

struct CharsetEntry {
  const char* name;  // upper case, without "-" and "_"
  UINT codePage;
};

constexpr CharsetEntry kCharsets[] = {
    {"UTF8", 65001},         {"EUCJP", 20932}, {"SHIFTJIS", 932},     {"SJIS", 932},
    {"WINDOWS31J", 932},     {"MSKANJI", 932}, {"ISO88591", 28591},   {"LATIN1", 28591},
    {"ANSIX3.41968", 20127}, {"ASCII", 20127}, {"USASCII", 20127},    {"ISO885915", 28605},
    {"KOI8R", 20866},        {"GB2312", 936},  {"GBK", 936},          {"EUCCN", 936},
    {"EUCKR", 949},          {"BIG5", 950},    {"WINDOWS1252", 1252}, {"ISO2022JP", 50220},
};

std::string NormaliseCharset(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out.push_back((c >= 'a' && c <= 'z') ? char(c - 32) : c);
  }
  return out;
}

UINT ParseNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return 0;
  UINT n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + UINT(c - '0');
  }
  return n;
}

// The iconv name of a code page.
std::string IconvName(UINT codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 28605:
      return "ISO-8859-15";
    case 50220:
      return "ISO-2022-JP";
    case 20866:
      return "KOI8-R";
    default:
      break;
  }
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

// The code page of a locale's character set. The C and POSIX locales report ASCII; they are
// taken as UTF-8, as current runtimes take them, and so is a set that is not known.
UINT CodePageOfLocaleCharset(const char* charset) {
  UINT codePage = CodePageFromCharset(charset);
  return codePage && codePage != 20127 ? codePage : CP_UTF8;
}

// The character set of the locale the environment names, without changing the program's own
// locale: the current one when the program has set one, else the one setlocale(LC_CTYPE, "")
// would choose, else the charset part of the variable itself.
UINT LocaleCodePage() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  if (current && std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0) {
    return CodePageOfLocaleCharset(nl_langinfo(CODESET));
  }
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
    UINT codePage = CodePageOfLocaleCharset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return codePage;
  }
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name && *name) break;
  }
  if (!name || !*name) return CP_UTF8;
  std::string_view locale(name);
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return CP_UTF8;
  std::string charset(locale.substr(dot + 1, locale.find('@') - dot - 1));
  return CodePageOfLocaleCharset(charset.c_str());
}

UINT ResolveCodePage(UINT codePage) {
  return (codePage == CP_ACP || codePage == CP_OEMCP) ? GetACP() : codePage;
}

iconv_t OpenDescriptor(UINT codePage, bool toBytes) {
  std::string name = IconvName(codePage);
  const char* wide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  return toBytes ? iconv_open(name.c_str(), wide) : iconv_open(wide, name.c_str());
}

// Opens a descriptor for a thread. The first opening of each conversion also opens one that
// stays open until the process exits, under a lock: iconv loads its conversion modules on demand
// and unloads them with the last descriptor, and keeping one open means threads that end never
// unload a module that another thread is loading.
struct PinnedDescriptors {
  ~PinnedDescriptors() {
    for (auto& [key, cd] : descriptors)
      if (cd != iconv_t(-1)) iconv_close(cd);
  }
  std::mutex lock;
  std::map<uint64_t, iconv_t> descriptors;
};

iconv_t OpenThreadDescriptor(UINT codePage, bool toBytes) {
  static PinnedDescriptors gPinned;
  std::lock_guard<std::mutex> lock(gPinned.lock);
  auto key = (uint64_t(codePage) << 1) | (toBytes ? 1 : 0);
  if (!gPinned.descriptors.count(key)) {
    gPinned.descriptors.emplace(key, OpenDescriptor(codePage, toBytes));
  }
  return OpenDescriptor(codePage, toBytes);
}

// iconv descriptors of the calling thread, one per code page and direction, closed when the
// thread ends. A descriptor holds conversion state, so threads do not share them.
class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : descriptors_)
      if (cd != iconv_t(-1)) iconv_close(cd);
  }
  // Reset to the initial shift state; (iconv_t)-1 when iconv lacks the code page.
  iconv_t get(UINT codePage, bool toBytes) {
    auto key = (uint64_t(codePage) << 1) | (toBytes ? 1 : 0);
    auto found = descriptors_.find(key);
    if (found == descriptors_.end()) {
      found = descriptors_.emplace(key, OpenThreadDescriptor(codePage, toBytes)).first;
    }
    if (found->second != iconv_t(-1)) iconv(found->second, nullptr, nullptr, nullptr, nullptr);
    return found->second;
  }

 private:
  std::map<uint64_t, iconv_t> descriptors_;
};

thread_local IconvCache tIconv;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Runs iconv over all input, calling onBad at each unconvertible or invalid input position;
// onBad (given the position, the bytes left and errno) appends a substitute and returns how
// many input bytes to skip. False when iconv fails otherwise.
template <typename OnBad>
bool RunIconv(iconv_t cd, const char* input, size_t length, std::string* output, OnBad onBad) {
  char* in = const_cast<char*>(input);
  size_t inLeft = length;
  char chunk[1024];
  for (;;) {
    char* out = chunk;
    size_t outLeft = sizeof chunk;
    bool flushing = inLeft == 0;
    size_t result = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft)
                             : iconv(cd, &in, &inLeft, &out, &outLeft);
    int error = errno;
    output->append(chunk, size_t(out - chunk));
    if (result != size_t(-1)) {
      if (flushing) return true;
      continue;
    }
    if (error == E2BIG) continue;
    if (flushing || (error != EILSEQ && error != EINVAL)) return false;
    size_t skip = std::min(inLeft, onBad(in, inLeft, error, output));
    in += skip;
    inLeft -= skip;
  }
}

bool InvalidCount(const void* text, int count, const void* out, int outSize) {
  return !text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out);
}

}  // namespace

UINT CodePageFromCharset(const char* name) {
  if (!name) return 0;
  std::string normal = NormaliseCharset(name);
  if (UINT n = ParseNumber(normal)) return n;
  for (const CharsetEntry& entry : kCharsets)
    if (normal == entry.name) return entry.codePage;
  for (std::string_view prefix : {"WINDOWS", "CP"}) {
    if (normal.starts_with(prefix))
      if (UINT n = ParseNumber(std::string_view(normal).substr(prefix.size()))) return n;
  }
  if (normal.starts_with("ISO8859") && normal.size() == 8 && normal[7] >= '2' && normal[7] <= '9')
    return 28590 + UINT(normal[7] - '0');
  return 0;
}

namespace {

bool IsUsableCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case 2:     // the Macintosh code page of the thread: no code page of its own
    case 3:     // the thread's code page: likewise
    case 42:    // symbols
    case 1200:  // UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE, UTF-7: not 8-bit text
    case 1201:
    case 12000:
    case 12001:
    case 65000:
      return false;
    case CP_UTF8:
      return true;
    default:
      break;
  }
  for (bool toBytes : {true, false}) {
    iconv_t cd = OpenDescriptor(codePage, toBytes);
    if (cd == iconv_t(-1)) return false;
    iconv_close(cd);
  }
  return true;
}

// The code page $HARBRANE_CODEPAGE names, 0 when it is unset, empty or names none that
// works. Judged again only when the variable changes.
UINT ForcedCodePage() {
  thread_local std::string tLastText;
  thread_local UINT tLastCodePage = 0;
  const char* forced = std::getenv("HARBRANE_CODEPAGE");
  std::string_view text = forced ? forced : "";
  if (text != tLastText) {
    tLastText = text;
    UINT codePage = CodePageFromCharset(forced);
    tLastCodePage = IsUsableCodePage(codePage) ? codePage : 0;
  }
  return tLastCodePage;
}

}  // namespace

bool CheckCodePageSetting(std::string* reason) {
  const char* forced = std::getenv("HARBRANE_CODEPAGE");
  if (!forced || !*forced || ForcedCodePage()) return true;
  *reason = std::string("HARBRANE_CODEPAGE=") + forced +
            " names no code page that text can be converted to (give one such as 932, CP1252 "
            "or UTF-8)";
  return false;
}

UINT GetACP() {
  if (UINT codePage = ForcedCodePage()) return codePage;
  static std::once_flag once;
  static UINT localeCodePage = CP_UTF8;
  std::call_once(once, [] { localeCodePage = LocaleCodePage(); });
  return localeCodePage;
}

UINT GetOEMCP() {
  return GetACP();
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const char16_t* text, int count, char* out,
                        int outSize, const char* defaultChar, BOOL* usedDefault) {
  if (InvalidCount(text, count, out, outSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view source(text, count == -1 ? WideLength(text) + 1 : size_t(count));
  codePage = ResolveCodePage(codePage);
  std::string bytes;
  bool defaulted = false;
  if (codePage == CP_UTF8) {
    bytes = Utf8FromWide(source);
  } else {
    iconv_t cd = tIconv.get(codePage, true);
    if (cd == iconv_t(-1)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::string_view substitute = defaultChar && *defaultChar ? defaultChar : "?";
    bool converted =
        RunIconv(cd, reinterpret_cast<const char*>(source.data()), source.size() * 2, &bytes,
                 [&](const char* at, size_t left, int, std::string* output) {
                   output->append(substitute);
                   defaulted = true;
                   char16_t units[2] = {};
                   std::memcpy(units, at, std::min<size_t>(left, 4));
                   // A whole pair stands for one character the code page lacks.
                   bool pair = left >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
                   return size_t(pair ? 4 : 2);
                 });
    if (!converted) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
  if (outSize == 0) return int(bytes.size());
  if (bytes.size() > size_t(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return int(bytes.size());
}

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* text, int count, char16_t* out,
                        int outSize) {
  if (InvalidCount(text, count, out, outSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view source(text, count == -1 ? std::strlen(text) + 1 : size_t(count));
  codePage = ResolveCodePage(codePage);
  std::u16string wide;
  if (codePage == CP_UTF8) {
    wide = WideFromUtf8(source);
  } else {
    iconv_t cd = tIconv.get(codePage, false);
    if (cd == iconv_t(-1)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    static constexpr char16_t kReplacement = 0xFFFD;
    std::string units;
    bool converted = RunIconv(cd, source.data(), source.size(), &units,
                              [](const char*, size_t left, int error, std::string* output) {
                                output->append(reinterpret_cast<const char*>(&kReplacement), 2);
                                // An invalid byte is replaced alone; a sequence cut off at
                                // the end is replaced as a whole.
                                return error == EINVAL ? left : size_t(1);
                              });
    if (!converted) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    wide.resize(units.size() / 2);
    std::memcpy(wide.data(), units.data(), wide.size() * 2);
  }
  if (outSize == 0) return int(wide.size());
  if (wide.size() > size_t(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, wide.data(), wide.size() * 2);
  return int(wide.size());
}

// Header texts, base64, content kinds and dates of the messages the mail program sends.
#include "mailhand/mime.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/text.h"

namespace {

// Turns texts, bytes and times into the pieces of a mail message. Texts pass through CharsetOf,
// which picks the character set, and ToCodePage, which converts or reports a missing character;
// the callers then fall back to utf-8. EncodeHeaderText builds encoded words from the result, and
// FormatMailbox uses it for display names that cannot be quoted. Base64 and Base64Lines share
// AppendBase64, but Base64Lines keeps an unfinished line between calls, so its Add calls must be
// followed by one Finish.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3, so a full line needs no padding and the lines joined together are still one
// valid base64 text.
constexpr size_t kLineBytes = 57;          // 76 characters of base64
constexpr size_t kEncodedWordLength = 75;  // RFC 2047 2

struct CharsetEntry {
  const char* name;
  UINT codePage;
};
// The position in this table is the CharCode, so the order of the rows must not change.
constexpr CharsetEntry kCharsets[] = {
    {"us-ascii", 20127}, {"iso-2022-jp", 50220}, {"iso-8859-1", 28591}};

const CharsetEntry& CharsetOf(uint16_t charCode) {
  // A code beyond the table selects the first row: 2 gives iso-8859-1, 3 gives us-ascii.
  return kCharsets[charCode < std::size(kCharsets) ? charCode : 0];
}

// Converts to the code page; false when a character is missing there.
bool ToCodePage(std::u16string_view text, UINT codePage, std::string* out) {
  out->clear();
  // Empty text needs its own exit, because a size of 0 counts as a failure below.
  if (text.empty()) return true;
  BOOL defaulted = FALSE;
  // The first call only measures the result and notes whether a character had to be replaced; the
  // second one writes the bytes.
  int size = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                 &defaulted);
  if (size <= 0 || defaulted) return false;
  out->resize(size_t(size));
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out->data(), size, nullptr,
                      &defaulted);
  return !defaulted;
}

bool IsPlainPrintable(const std::string& text) {
  // Printable text containing this mark could be decoded by the receiver as an encoded word, so it
  // has to be encoded itself.
  if (text.find("=?") != std::string::npos) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // CR, LF, tab and DEL fail here as well, so a text with a line break is encoded and never put
    // into a header raw. Empty text passes.
    return u >= 0x20 && u < 0x7F;
  });
}

// Takes 1 to 3 bytes and writes 4 characters, with = for those that carry no data. For "ab" the
// group is 0x616200, which splits into 24, 22 and 8, giving "YWI=".
void EncodeGroup(const unsigned char* in, size_t size, std::string* out) {
  uint32_t group = uint32_t(in[0]) << 16;
  if (size > 1) group |= uint32_t(in[1]) << 8;
  if (size > 2) group |= in[2];
  out->push_back(kBase64Alphabet[(group >> 18) & 63]);
  out->push_back(kBase64Alphabet[(group >> 12) & 63]);
  out->push_back(size > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=');
  out->push_back(size > 2 ? kBase64Alphabet[group & 63] : '=');
}

void AppendBase64(const unsigned char* data, size_t size, std::string* out) {
  // Only the last group can be short, so padding appears at the end alone.
  for (size_t i = 0; i < size; i += 3) EncodeGroup(data + i, std::min<size_t>(3, size - i), out);
}

}  // namespace

const char* CharsetName(uint16_t charCode) {
  return CharsetOf(charCode).name;
}

std::string ConvertText(const std::string& utf8, uint16_t charCode, std::string* charset) {
  const CharsetEntry& entry = CharsetOf(charCode);
  std::string converted;
  if (ToCodePage(WideFromUtf8(utf8), entry.codePage, &converted)) {
    *charset = entry.name;
    return converted;
  }
  *charset = "utf-8";
  return utf8;
}

std::string EncodeHeaderText(const std::string& utf8, uint16_t charCode) {
  if (IsPlainPrintable(utf8)) return utf8;
  std::u16string wide = WideFromUtf8(utf8);
  const CharsetEntry& entry = CharsetOf(charCode);
  std::string whole;
  // The set is chosen once for the whole text, so one unsupported character moves every word of
  // the header to utf-8.
  UINT codePage = ToCodePage(wide, entry.codePage, &whole) ? entry.codePage : CP_UTF8;
  // The length of the name limits each word. For iso-2022-jp it is 11, which leaves 75 - 11 - 7 =
  // 57 characters, or 14 groups of 4, and so room for 42 raw bytes.
  std::string charsetName = codePage == CP_UTF8 ? "utf-8" : entry.name;
  // Raw bytes per word: what fits in base64 beside "=?charset?B?" and "?=".
  size_t room = (kEncodedWordLength - charsetName.size() - 7) / 4 * 3;

  std::string result;
  size_t start = 0;
  while (start < wide.size()) {
    // The longest run of whole characters whose bytes fit (one character at least).
    std::string chunk, longer;
    size_t end = start;
    while (end < wide.size()) {
      size_t next = end + 1;
      // Keeps a surrogate pair together, as half a pair cannot be converted: D83D DE00 moves next
      // by two units.
      if (next < wide.size() && wide[end] >= 0xD800 && wide[end] < 0xDC00) ++next;
      // The run is converted from its start each time, because in iso-2022-jp the escape sequences
      // belong to the length and sizes of single characters do not add up.
      ToCodePage(std::u16string_view(wide).substr(start, next - start), codePage, &longer);
      // The second condition accepts the first character even if it is too long; without it the
      // outer loop would never advance.
      if (longer.size() > room && end > start) break;
      chunk = longer;
      end = next;
    }
    // Decoders drop white space between neighbouring encoded words, so this fold adds nothing to
    // the text.
    if (!result.empty()) result += "\r\n ";
    result += "=?" + charsetName + "?B?" + Base64(chunk) + "?=";
    start = end;
  }
  return result;
}

std::string FormatMailbox(const std::string& displayName, const std::string& address,
                          uint16_t charCode) {
  if (displayName.empty()) return address;
  if (!IsPlainPrintable(displayName)) {
    return EncodeHeaderText(displayName, charCode) + " <" + address + ">";
  }
  std::string quoted = "\"";
  for (char c : displayName) {
    // Inside a quoted string these two characters need a backslash: Floor "3" becomes "Floor
    // \"3\"".
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\" <" + address + ">";
}

std::string Base64(std::string_view data) {
  std::string out;
  AppendBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &out);
  return out;
}

void Base64Lines::Add(const char* data, size_t size, std::string* out) {
  // First complete the line that waits, then whole lines straight from the data.
  if (!pending_.empty()) {
    // With 50 bytes waiting and 20 arriving, 7 complete the line and the other 13 wait for the
    // next call.
    size_t take = std::min(size, kLineBytes - pending_.size());
    pending_.append(data, take);
    data += take;
    size -= take;
    // All the data is in pending_ by now; going on would let the final assign overwrite it with
    // nothing.
    if (pending_.size() < kLineBytes) return;
    AppendBase64(reinterpret_cast<const unsigned char*>(pending_.data()), kLineBytes, out);
    out->append("\r\n");
    pending_.clear();
  }
  while (size >= kLineBytes) {
    AppendBase64(reinterpret_cast<const unsigned char*>(data), kLineBytes, out);
    out->append("\r\n");
    data += kLineBytes;
    size -= kLineBytes;
  }
  pending_.assign(data, size);
}

void Base64Lines::Finish(std::string* out) {
  // Data that ended exactly on a line boundary, or no data at all, gets no extra empty line.
  if (pending_.empty()) return;
  AppendBase64(reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size(), out);
  out->append("\r\n");
  pending_.clear();
}

ContentKind GuessContentKind(std::string_view head) {
  if (head.starts_with("%PDF-")) return {"application/pdf", ".pdf"};
  if (head.starts_with("%!")) return {"application/postscript", ".ps"};
  // PJL begins with the universal exit; PCL with a printer reset.
  if (head.starts_with("\x1B%-12345X") || head.starts_with("@PJL") ||
      head.starts_with("\x1B"
                       "E")) {
    return {"application/vnd.hp-PCL", ".pcl"};
  }
  // Data shorter than a mark cannot match it, so "%PD" and empty data end up here.
  return {"application/octet-stream", ".prn"};
}

std::string MailDate(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  // Names of the message format, whatever the locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0. The fixed +0000 is right because gmtime_r gives
  // UTC.
  std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d +0000",
                kDays[parts.tm_wday % 7], parts.tm_mday, kMonths[parts.tm_mon % 12],
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      // Skips the LF of a CR LF pair, which would otherwise produce a second line end.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out.push_back(text[i]);
    }
  }
  // Empty text becomes a single line end, while text that already ends in one gains nothing.
  if (!out.ends_with("\r\n")) out += "\r\n";
  return out;
}

// Private profile (INI) files: reading values and lists, rewriting files atomically.
#include "platform/profile.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_file.h"
#include "platform/text.h"

namespace {

// The largest INI file read; the monitor's own are a few kilobytes.
constexpr size_t kMaxProfileBytes = 4 << 20;

// Found from the byte order mark on reading and used again on writing, so that a rewrite keeps the
// file's encoding.
enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le };

// EncodeProfile writes only the text; name and value serve the lookups. A changed line therefore
// has to go through ParseLine again, so that all three agree.
struct ProfileLine {
  enum Kind { kOther, kSection, kKey } kind = kOther;  // kOther: blank, comment, stray text
  std::u16string text;                                 // the line as it stands in the file
  std::u16string name;                                 // section or key name, trimmed
  std::optional<std::u16string> value;                 // a key's value, when it has "="
};

// The initial values are what a file gets when a write creates it: UTF-8 without mark, LF line
// ends and mode 0644. ReadProfile replaces them with those of an existing file.
struct ProfileFile {
  Encoding encoding = Encoding::kUtf8;
  bool crlf = false;
  mode_t mode = 0644;
  std::vector<ProfileLine> lines;
};

// Rewrites of this process are serialised, so that two writers do not lose each other's key.
std::mutex gWriteLock;

// The line feed is not among them because lines are split there before they are trimmed.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The result is a view into the caller's text and must not outlive it.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Turns a Windows-style name into a path: "conf\ports.ini" becomes "conf/ports.ini". The callers
// check for null first.
std::string PathFromWide(const char16_t* fileName) {
  std::string path = Utf8FromWide(fileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

DWORD ErrorFromErrno(int error) {
  if (error == ENOENT) return ERROR_PATH_NOT_FOUND;  // the folder of the file is missing
  return SystemErrorFromErrno(error, ERROR_WRITE_FAULT);
}

// Classifies one line without its line end. "[Ports] x" is the section "Ports", and a heading
// without "]" takes the rest of the line as its name. Text before the first heading is no key,
// hence inSection. "a = b" gives key "a" with value "b"; "a" alone is a key without value, while
// "a=" has an empty one.
ProfileLine ParseLine(std::u16string line, bool inSection) {
  ProfileLine parsed;
  std::u16string_view t = Trim(line);
  if (!t.empty() && t.front() == u'[') {
    t.remove_prefix(1);
    size_t close = t.find(u']');
    parsed.kind = ProfileLine::kSection;
    parsed.name = Trim(t.substr(0, close));
  } else if (inSection && !t.empty() && t.front() != u';') {
    size_t equals = t.find(u'=');
    parsed.kind = ProfileLine::kKey;
    parsed.name = Trim(t.substr(0, equals));
    if (equals != std::u16string_view::npos)
      parsed.value = std::u16string(Trim(t.substr(equals + 1)));
  }
  // Moved last because t is a view into line, and name and value are copied from it above.
  parsed.text = std::move(line);
  return parsed;
}

// Without a mark the bytes are taken as UTF-8. The mark itself is dropped here and put back by
// EncodeProfile.
std::u16string DecodeBytes(const std::string& bytes, Encoding* encoding) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    *encoding = Encoding::kUtf16Le;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Low byte first: 0x41 0x00 gives U+0041. An odd byte at the end is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return text;
  }
  if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    *encoding = Encoding::kUtf8Bom;
    return WideFromUtf8(std::string_view(bytes).substr(3));
  }
  *encoding = Encoding::kUtf8;
  return WideFromUtf8(bytes);
}

// Reads and parses the file. False with errno set when it cannot be read (ENOENT: missing;
// a link, a device, a FIFO or a file over kMaxProfileBytes is not read at all).
bool ReadProfile(const std::string& path, ProfileFile* file) {
  std::string bytes;
  if (!ReadRegularFile(path, kMaxProfileBytes, &bytes, &file->mode)) return false;

  std::u16string text = DecodeBytes(bytes, &file->encoding);
  size_t firstEnd = text.find(u'\n');
  // The first line end decides for the whole file, so a rewrite turns mixed line ends into that
  // one kind. The check firstEnd > 0 keeps the index in range when the file begins with a line
  // feed.
  file->crlf = firstEnd != std::u16string::npos && firstEnd > 0 && text[firstEnd - 1] == u'\r';
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    file->lines.push_back(ParseLine(std::move(line), inSection));
    if (file->lines.back().kind == ProfileLine::kSection) inSection = true;
    // A final line feed adds no empty line: after "a\n" start is 2, the size of the text, and the
    // loop ends.
    start = end + 1;
  }
  return true;
}

// Puts a line end after each line, so a last line that had none gains one in the rewrite.
std::string EncodeProfile(const ProfileFile& file) {
  std::u16string text;
  const std::u16string_view end = file.crlf ? u"\r\n" : u"\n";
  for (const ProfileLine& line : file.lines) {
    text += line.text;
    text += end;
  }
  if (file.encoding != Encoding::kUtf16Le) {
    std::string bytes = file.encoding == Encoding::kUtf8Bom ? "\xEF\xBB\xBF" : "";
    return bytes + Utf8FromWide(text);
  }
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

// A write may take only part of the bytes, so it goes on from where the last one stopped and
// repeats one that a signal interrupted. On failure errno is left for ReplaceFile.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += size_t(put);
  }
  return true;
}

// Writes the file under a temporary name in the same folder, flushes it to disk and renames
// it over the old one, so that readers see either the old or the new file, never a part.
bool ReplaceFile(const std::string& path, const ProfileFile& file) {
  const std::string& target = path;  // never a link: reading it refused one
  std::string temp = target + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp creates the file for the owner alone, so the mode is set anew. The chain stops at the
  // first failing step, whose errno is saved before close can change it.
  bool written = fchmod(fd, file.mode) == 0 && WriteAll(fd, EncodeProfile(file)) && fsync(fd) == 0;
  int error = errno;
  // A failing close also counts as a failed write, but it does not hide the error of an earlier
  // step.
  if (close(fd) != 0 && written) written = false, error = errno;
  if (!written || rename(temp.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    unlink(temp.c_str());
    // unlink may change errno, and the caller derives the last-error from it.
    errno = error;
    return false;
  }
  size_t slash = target.rfind('/');
  // "a.ini" gives ".", "/a.ini" gives "/" and "/etc/a.ini" gives "/etc".
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : target.substr(0, slash);
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so trouble with the folder does not turn the result
  // into a failure.
  if (dirFd >= 0) {
    fsync(dirFd);  // makes the rename itself durable
    close(dirFd);
  }
  return true;
}

// Index of the first line heading the section, or npos.
size_t FindSection(const ProfileFile& file, std::u16string_view section) {
  section = Trim(section);
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const ProfileLine& line = file.lines[i];
    if (line.kind == ProfileLine::kSection && EqualsWideNoCase(line.name, section)) return i;
  }
  return std::u16string::npos;
}

// One past the last line of the section headed at index.
size_t SectionEnd(const ProfileFile& file, size_t index) {
  size_t end = index + 1;
  while (end < file.lines.size() && file.lines[end].kind != ProfileLine::kSection) ++end;
  return end;
}

// sectionIndex must be the index of a heading, not npos. Of keys with the same name the first one
// counts, for reading, replacing and deleting alike.
size_t FindKey(const ProfileFile& file, size_t sectionIndex, std::u16string_view key) {
  key = Trim(key);
  size_t end = SectionEnd(file, sectionIndex);
  for (size_t i = sectionIndex + 1; i < end; ++i) {
    const ProfileLine& line = file.lines[i];
    if (line.kind == ProfileLine::kKey && EqualsWideNoCase(line.name, key)) return i;
  }
  return std::u16string::npos;
}

// The value as read: trimmed already, and without enclosing double quotes.
std::u16string_view Unquote(std::u16string_view value) {
  // Quotes keep blanks at the ends of a value, which Trim would take otherwise. The size check
  // leaves a single quote character as it is.
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
    return value.substr(1, value.size() - 2);
  return value;
}

// Gives no value when the file, the section or the key is missing, and also for a key without "=".
// An empty value after "=" does count, so the caller's default is not used for it.
std::optional<std::u16string> LookUpValue(const char16_t* section, const char16_t* key,
                                          const char16_t* fileName) {
  ProfileFile file;
  if (!fileName || !ReadProfile(PathFromWide(fileName), &file)) return std::nullopt;
  size_t s = FindSection(file, section);
  if (s == std::u16string::npos) return std::nullopt;
  size_t k = FindKey(file, s, key);
  if (k == std::u16string::npos || !file.lines[k].value) return std::nullopt;
  return std::u16string(Unquote(*file.lines[k].value));
}

// Section names, or the key names of one section, each followed by a null.
std::u16string ListNames(const char16_t* section, const char16_t* fileName) {
  std::u16string list;
  ProfileFile file;
  if (!fileName || !ReadProfile(PathFromWide(fileName), &file)) return list;
  std::vector<std::u16string> seen;
  // Names that differ only in case are listed once, in the spelling that comes first.
  auto add = [&](const std::u16string& name) {
    std::u16string folded = FoldWide(name);
    for (const std::u16string& s : seen)
      if (s == folded) return;
    seen.push_back(std::move(folded));
    list += name;
    list.push_back(0);
  };
  if (!section) {
    for (const ProfileLine& line : file.lines)
      if (line.kind == ProfileLine::kSection) add(line.name);
    return list;
  }
  size_t s = FindSection(file, section);
  if (s == std::u16string::npos) return list;
  size_t end = SectionEnd(file, s);
  for (size_t i = s + 1; i < end; ++i)
    if (file.lines[i].kind == ProfileLine::kKey) add(file.lines[i].name);
  return list;
}

// The list ends with one more null after that of its last name; the count returned leaves this one
// out. The names "a" and "bc" make 5 characters: a size of 6 takes them all and returns 5, while a
// size of 5 keeps "a", null, "b", then two nulls, and returns 3. The size must be at least 1.
DWORD CopyList(const std::u16string& list, char16_t* buffer, DWORD size) {
  if (list.size() + 1 <= size) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = 0;
    // An empty list still ends in two nulls where there is room, so that a reader stepping from
    // name to name stops at once.
    if (list.empty() && size > 1) buffer[1] = 0;
    return DWORD(list.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::copy_n(list.begin(), size - 2, buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

}  // namespace

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                               const char16_t* defaultValue, char16_t* buffer, DWORD size,
                               const char16_t* fileName) {
  if (!buffer || size == 0) return 0;
  // A null section lists the sections, whatever the key; a null key lists the keys of the section.
  if (!section || !key) return CopyList(ListNames(section, fileName), buffer, size);
  std::optional<std::u16string> value = LookUpValue(section, key, fileName);
  std::u16string_view text =
      value ? std::u16string_view(*value) : std::u16string_view(defaultValue ? defaultValue : u"");
  // Only a default loses trailing blanks here; a value from the file was trimmed when parsed, and
  // blanks inside its quotes are to stay.
  if (!value)
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  CopyWide(buffer, size, text);
  // The length without the closing null; size - 1 tells the caller that the text filled the buffer
  // and may have been cut.
  return DWORD(std::min<size_t>(text.size(), size - 1));
}

UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                           const char16_t* fileName) {
  if (!section || !key) return UINT(defaultValue);
  std::optional<std::u16string> value = LookUpValue(section, key, fileName);
  if (!value) return UINT(defaultValue);
  std::u16string_view text = Trim(*value);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  // The default stands for text that does not begin with a number, whereas digits followed by
  // other text count up to there: "12abc" gives 12 and "0x10" gives 0.
  if (text.empty() || text.front() < u'0' || text.front() > u'9') return UINT(defaultValue);
  UINT number = 0;  // wraps like the classic 32-bit conversion
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    number = number * 10 + UINT(c - u'0');
  }
  // A negative number comes back as its 32-bit pattern: "-12" gives 4294967284, which is -12 again
  // as an int.
  return negative ? UINT(0u - number) : number;
}

BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName) {
  if (!section) {
    if (!key && !value) return TRUE;  // asks for a flush; writes go to disk at once anyway
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = PathFromWide(fileName);
  // Held from the read to the rename, since the whole file is written back from what was read.
  std::lock_guard<std::mutex> lock(gWriteLock);
  ProfileFile file;
  // A missing file is no error: the lines stay empty, and ReplaceFile creates it if there is
  // something to add.
  if (!ReadProfile(path, &file) && errno != ENOENT) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }

  size_t s = FindSection(file, section);
  const size_t npos = std::u16string::npos;
  if (!key) {
    // Deleting what is not there succeeds without touching the file; the same holds for a key
    // below.
    if (s == npos) return TRUE;
    // Takes the heading and all lines up to the next one, comments and blank lines included.
    file.lines.erase(file.lines.begin() + s, file.lines.begin() + SectionEnd(file, s));
  } else if (!value) {
    size_t k = s == npos ? npos : FindKey(file, s, key);
    if (k == npos) return TRUE;
    file.lines.erase(file.lines.begin() + k);
  } else {
    std::u16string keyName(Trim(key));
    std::u16string_view valueText(value);
    if (s == npos) {
      file.lines.push_back(ParseLine(u"[" + std::u16string(Trim(section)) + u"]", false));
      file.lines.push_back(ParseLine(keyName + u"=" + std::u16string(valueText), true));
    } else if (size_t k = FindKey(file, s, key); k != npos) {
      ProfileLine& line = file.lines[k];
      // The key keeps the spelling it has in the file. Blanks around "=" are dropped, so "Key = 1"
      // set to "1" differs from "Key=1" and is rewritten.
      std::u16string text = line.name + u"=" + std::u16string(valueText);
      // An unchanged line spares the rewrite and the flush to disk.
      if (text == line.text) return TRUE;
      line = ParseLine(std::move(text), true);
    } else {
      // After the section's last non-blank line, so that blank lines before the next
      // section stay where they are.
      size_t at = s + 1;
      for (size_t i = s + 1; i < SectionEnd(file, s); ++i)
        if (!Trim(file.lines[i].text).empty()) at = i + 1;
      file.lines.insert(file.lines.begin() + at,
                        ParseLine(keyName + u"=" + std::u16string(valueText), true));
    }
  }

  // errno is still that of the failed step here, and an ENOENT now means the folder, since a
  // missing file was accepted above.
  if (!ReplaceFile(path, file)) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

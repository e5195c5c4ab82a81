// Texts of the INI files in the install folder: paths, escapes, formatted texts, messages.
#include "uitext/ini_text.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "core/registry_store.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// Finds the INI files, reads texts from them and makes them ready to show. GetIniFilePath picks
// the stored install folder or else the folder of this library, and ReadProfileText reads through
// that path, which is worked out anew at each call. LoadStringIni and MessageBoxFromIni keep the
// same order: expand the escapes, and only then put the argument in. The other way round, an
// argument such as "C:\new" would get a line break in it.
constexpr char16_t kDefaultCaption[] = u"Harbrane エラーメッセージ";
constexpr size_t kRawTextLength = 4096;
constexpr size_t kCaptionLength = 512;

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// The folder this library was loaded from.
std::u16string LibraryFolder() {
  Dl_info info{};
  // dladdr names the file that holds this very function: the shared library, or the program when
  // the code is linked into it.
  if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname) return u".";
  std::u16string path = WideFromUtf8(info.dli_fname);
  size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? u"." : path.substr(0, slash);
}

std::u16string ReadProfileText(const char16_t* fileName, const char16_t* section,
                               const char16_t* key, const char16_t* defaultValue, size_t length) {
  char16_t path[kIniPathLength];
  GetIniFilePath(fileName, path, kIniPathLength);
  std::vector<char16_t> buffer(length + 1);
  DWORD read = GetPrivateProfileStringW(section, key, defaultValue, buffer.data(),
                                        DWORD(buffer.size()), path);
  return std::u16string(buffer.data(), read);
}

// Expands the escapes through the system code page, as the texts are 8-bit at heart;
// characters that code page lacks do not survive.
std::u16string ExpandEscapes(const std::u16string& text, int* lineBreaks) {
  int bytes =
      WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(bytes), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), bytes, nullptr,
                        nullptr);
  }
  narrow.push_back('\0');
  *lineBreaks = SetControlcode(narrow.data(), int(narrow.size() - 1));
  // Each tab made the text one byte shorter while the string kept its size, so it is cut at the
  // terminator that SetControlcode moved up.
  narrow.resize(std::char_traits<char>::length(narrow.c_str()));
  int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), nullptr, 0);
  std::u16string wide(size_t(units), u'\0');
  if (units > 0) {
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), wide.data(), units);
  }
  return wide;
}

}  // namespace

LONG GetInstallPath(char16_t* buffer, DWORD size) {
  RegKey key;
  LONG result = OpenRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_READ, key.put());
  if (result != ERROR_SUCCESS) return result;
  if (size < sizeof(char16_t)) return LONG(ERROR_MORE_DATA);
  DWORD type = 0;
  // Room for a terminator is held back, as SetInstallPath stores the value without one:
  // "/opt/harbrane" takes 26 bytes, and the null goes to index 13.
  DWORD bytes = size - sizeof(char16_t);
  result = QueryRegValue(key.get(), u"InstallPath", &type, buffer, &bytes);
  if (result != ERROR_SUCCESS) return result;
  buffer[bytes / sizeof(char16_t)] = 0;
  return ERROR_SUCCESS;
}

LONG SetInstallPath(const std::u16string& folder) {
  RegKey key;
  LONG result = CreateRegKey(HKEY_LOCAL_MACHINE, gszMonitorKey, KEY_ALL_ACCESS, key.put(), nullptr);
  if (result != ERROR_SUCCESS) return result;
  return SetRegValue(key.get(), u"InstallPath", REG_SZ, folder.data(),
                     DWORD(folder.size() * sizeof(char16_t)));
}

char16_t* GetIniFilePath(const char16_t* fileName, char16_t* path, DWORD size) {
  char16_t folder[kIniPathLength];
  std::u16string result;
  // The size here is in bytes, while GetIniFilePath's own size counts characters. A failed read or
  // an empty value leads to the library's folder.
  if (GetInstallPath(folder, sizeof(folder)) == ERROR_SUCCESS && folder[0]) {
    result = folder;
  } else {
    result = LibraryFolder();
  }
  if (!result.empty() && !IsSeparator(result.back())) result.push_back(u'\\');
  result += fileName;
  CopyWide(path, size, result);
  return path;
}

// There is no escape for the backslash itself, so a text cannot show one directly before n or t. A
// backslash before another character, or at the end, stays.
int SetControlcode(char* text, int length) {
  int lineBreaks = 0;
  for (int i = 0; i + 1 < length; ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'n') {
      text[i] = '\r';
      text[i + 1] = '\n';
      ++lineBreaks;
      ++i;
    } else if (text[i + 1] == 't') {
      // Closes the gap of one character: in "a\tb" the "t" and the "b" move left, the tab
      // overwrites the "t", and the length falls from 4 to 3.
      for (int k = i + 1; k < length; ++k) text[k - 1] = text[k];
      text[i] = '\t';
      text[--length] = '\0';
    }
  }
  return lineBreaks;
}

std::u16string FormatIniText(std::u16string_view format, const char16_t* argument) {
  std::u16string out;
  bool argumentUsed = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      // The argument is appended without being scanned, so a "%s" inside it stays as text. Later
      // "%s" places fall through and are copied.
      if (format[i + 1] == u's' && !argumentUsed) {
        out += argument ? argument : u"";
        argumentUsed = true;
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

int LoadStringIni(const char16_t* fileName, const char16_t* section, const char16_t* key,
                  const char16_t* argument, char16_t* text) {
  std::u16string raw = ReadProfileText(fileName, section, key, u"", kRawTextLength);
  int lineBreaks = 0;
  std::u16string expanded = ExpandEscapes(raw, &lineBreaks);
  // With a null argument "%%" stays doubled, as only FormatIniText turns it into one.
  if (argument) expanded = FormatIniText(expanded, argument);
  CopyWide(text, kIniTextLength, expanded);
  return lineBreaks;
}

int MessageBoxFromIni(HWND owner, const char16_t* fileName, const char16_t* section,
                      const char16_t* textKey, const char16_t* captionKey, UINT style,
                      const char16_t* argument) {
  // The caption is shown as read, with no escapes expanded and no argument filled in. The defaults
  // give the box a caption and a text even when the file lacks them.
  std::u16string caption =
      ReadProfileText(fileName, section, captionKey, kDefaultCaption, kCaptionLength);
  std::u16string raw = ReadProfileText(fileName, section, textKey, u"ERROR", kRawTextLength);
  int lineBreaks = 0;
  std::u16string text = ExpandEscapes(raw, &lineBreaks);
  if (argument) text = FormatIniText(text, argument);
  return MessageBoxW(owner, text.c_str(), caption.c_str(), style | MB_SETFOREGROUND);
}

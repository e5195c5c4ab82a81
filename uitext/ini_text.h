// Texts of the INI files in the install folder: paths, escapes, formatted texts, messages.
#pragma once

#include <string>

#include "platform/win_types.h"

// Longest text LoadStringIni gives, terminator included.
constexpr size_t kIniTextLength = 1024;
// Paths are held in buffers of this many characters.
constexpr size_t kIniPathLength = 520;

// Reads "InstallPath" of the monitor key into buffer (size in bytes). 0 on success, else the
// registry error.
LONG GetInstallPath(char16_t* buffer, DWORD size);
// Stores folder as "InstallPath" of the monitor key, creating the key when missing. 0 on
// success, else the registry error.
LONG SetInstallPath(const std::u16string& folder);
// The install folder, a separator when it lacks a trailing one, then fileName. When the
// install folder is not stored, the folder of the monitor library is used.
char16_t* GetIniFilePath(const char16_t* fileName, char16_t* path, DWORD size);
// Expands the escapes backslash-n (carriage return and line feed) and backslash-t (a tab,
// the text one character shorter) in place; returns the line breaks made.
int SetControlcode(char* text, int length);
// Reads section/key of the INI file (empty when missing), expands escapes and, when
// argument is non-null, puts it in place of the text's "%s". text holds kIniTextLength.
int LoadStringIni(const char16_t* fileName, const char16_t* section, const char16_t* key,
                  const char16_t* argument, char16_t* text);
// Shows a message box whose text and caption come from the INI file; returns the button.
int MessageBoxFromIni(HWND owner, const char16_t* fileName, const char16_t* section,
                      const char16_t* textKey, const char16_t* captionKey, UINT style,
                      const char16_t* argument);

// Puts argument in place of the first "%s" of format and turns "%%" into "%"; any other
// "%" sequence stays as it is, so a text from a file can never act as a format of its own.
std::u16string FormatIniText(std::u16string_view format, const char16_t* argument);

// Code-page conversion between UTF-16 and 8-bit text through iconv.
//
// The system (ANSI) code page is the locale's character set (nl_langinfo(CODESET)), UTF-8 for
// the C and POSIX locales, unless $HARBRANE_CODEPAGE names one (a number such as 932 or a
// name such as CP932) that text can be converted to; a value that names none (2, 42, UTF-16's
// 1200...) is not used. The OEM code page is the same as the ANSI one on this platform.
#pragma once

#include <string>

#include "platform/win_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

UINT GetACP();
UINT GetOEMCP();

// False, with *reason in one line, when $HARBRANE_CODEPAGE is set but names no code page
// that text can be converted to (programs refuse to start on it).
bool CheckCodePageSetting(std::string* reason);

// The code page of a character-set name as the locale or iconv spells it ("UTF-8", "eucJP",
// "SHIFT_JIS", "CP932", "ANSI_X3.4-1968", ...), compared without case, "-" and "_"; a
// number ("932") is taken as is. 0 when the name is unknown.
UINT CodePageFromCharset(const char* name);

// Converts count units (-1: up to and including the terminating null) of UTF-16 text into
// the code page. With outSize 0 returns the bytes needed; otherwise the bytes written, or 0
// with ERROR_INSUFFICIENT_BUFFER. Characters the code page lacks become defaultChar (null:
// "?") and set *usedDefault. Flags are ignored. Bad arguments or a code page iconv does not
// know fail with ERROR_INVALID_PARAMETER.
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* text, int count, char* out,
                        int outSize, const char* defaultChar, BOOL* usedDefault);
// Converts count bytes (-1: up to and including the terminating null) into UTF-16; sizes in
// units, otherwise as above. Invalid bytes become U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int count, char16_t* out,
                        int outSize);

// Facts about the system and the user: language id, user name, proxy settings, host name.
#pragma once

#include <string>

#include "platform/win_types.h"

// The language id of the POSIX locale (LC_ALL, LC_MESSAGES, LANG): ja_JP -> 0x0411,
// de_DE -> 0x0407, fr_FR -> 0x040C, en_GB -> 0x0809, anything else (C, POSIX, en_US) -> 0x0409.
WORD GetSystemDefaultLangID();

// The login name of the calling process's user, from the password database. size is in
// characters on entry and the length with the terminator on return.
BOOL GetUserNameW(char16_t* buffer, DWORD* size);

// The current user's proxy setting, taken from $http_proxy (else $HTTP_PROXY): enable is 1
// and server is "host:port" when one is set (a scheme, credentials and a path are dropped),
// else enable is 0 and server empty. Returns false only when nothing could be read at all.
bool GetUserProxySettings(DWORD* enable, std::u16string* server);

// The running program's file (from /proc/self/exe), empty when unknown.
std::string GetProgramPath();
// The folder of the running program's file, "." when unknown.
std::string GetProgramFolder();
// The file of that name beside the running program's file; the bare name, for the dynamic
// loader's own search, when the program's file is unknown.
std::string GetPathBesideProgram(const std::string& name);

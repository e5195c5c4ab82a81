// Private profile (INI) files with the classic semantics: sections and keys compared
// case-insensitively, a default when a file, section or key is missing, key and section
// removal. Files are read as UTF-8 or as UTF-16LE with a byte-order mark; a rewrite keeps
// the file's encoding (new files are UTF-8) and replaces the file atomically.
//
// File names are UTF-16 paths; a backslash in them is taken as the folder separator "/",
// since callers join folder and file name with "\". A relative name is relative to the
// current folder. Lines whose first non-blank character is ';' are comments. Values are read
// trimmed of surrounding blanks, and a value enclosed in double quotes loses the quotes.
// Line ends may be CR LF or LF; a rewritten file keeps CR LF if it used it, else LF.
#pragma once

#include "platform/win_types.h"

// Copies the value of key in section (or the default) into buffer, cut to size - 1
// characters and terminated; returns the characters copied. A null key lists the keys of
// the section, a null section the section names, each terminated, the list ended by an
// extra null; a list that does not fit is cut and ended by two nulls, and size - 2 is
// returned. Lists of a missing file or section are empty (the default is not used).
DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                               const char16_t* defaultValue, char16_t* buffer, DWORD size,
                               const char16_t* fileName);
// The value read as a decimal number (leading digits, optional sign), else the default
// (also when the value does not start with a number).
UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue,
                           const char16_t* fileName);
// Writes key = value into section, creating file and section as needed. A null value
// removes the key; a null key removes the whole section. Returns TRUE on success; with
// section, key and value all null there is nothing to write and TRUE is returned.
BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* fileName);

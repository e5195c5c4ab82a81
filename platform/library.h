// Libraries loaded by name. Besides shared objects found by dlopen, a library may be
// provided in-process under a fixed name: the spooler registers "SPOOLSS.DLL", whose
// "EnumPortsW" export is the spooler's own port enumeration.
#pragma once

#include <string>

#include "platform/win_types.h"

using FARPROC = void (*)();

// Registers (or, with resolve null, removes) an in-process library: resolve maps an export
// name to its address or null.
void RegisterBuiltinLibrary(const char16_t* name, FARPROC (*resolve)(const char* exportName));

// Loads a library: a built-in one by case-insensitive name, else a shared object (the name
// converted to UTF-8, passed to dlopen). Null with last-error ERROR_MOD_NOT_FOUND on failure.
HMODULE LoadLibraryW(const char16_t* name);
// Null with last-error ERROR_PROC_NOT_FOUND when the export is missing (also when a built-in
// library has been removed since it was loaded), ERROR_INVALID_HANDLE for a module that is
// not loaded.
FARPROC GetProcAddress(HMODULE module, const char* exportName);
// Releases the module (a shared object is dlclose'd). FALSE with ERROR_INVALID_HANDLE for a
// module that is not loaded.
BOOL FreeLibrary(HMODULE module);

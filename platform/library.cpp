// Libraries loaded by name: in-process built-in libraries first, else shared objects.
#include "platform/library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/text.h"

// A loaded library: a built-in one is looked up by its folded name at each GetProcAddress,
// so that a library registered again is reached through modules loaded before.
struct LoadedModule {
  std::u16string builtinName;
  void* shared = nullptr;
};

namespace {

using Resolver = FARPROC (*)(const char* exportName);

std::mutex gLibraryLock;
std::map<std::u16string, Resolver> gBuiltinByName;  // by folded name
std::set<LoadedModule*> gLoadedModules;             // for telling a live handle from a stale one

}  // namespace

void RegisterBuiltinLibrary(const char16_t* name, FARPROC (*resolve)(const char* exportName)) {
  if (!name) return;
  std::lock_guard<std::mutex> lock(gLibraryLock);
  if (resolve)
    gBuiltinByName[FoldWide(name)] = resolve;
  else
    gBuiltinByName.erase(FoldWide(name));
}

HMODULE LoadLibraryW(const char16_t* name) {
  if (!name || !*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::u16string folded = FoldWide(name);
  {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (gBuiltinByName.count(folded)) {
      auto* module = new LoadedModule{folded, nullptr};
      gLoadedModules.insert(module);
      return module;
    }
  }
  void* shared = dlopen(Utf8FromWide(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!shared) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto* module = new LoadedModule{{}, shared};
  std::lock_guard<std::mutex> lock(gLibraryLock);
  gLoadedModules.insert(module);
  return module;
}

FARPROC GetProcAddress(HMODULE module, const char* exportName) {
  if (!exportName) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  Resolver resolve = nullptr;
  void* shared = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (!module || !gLoadedModules.count(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    shared = module->shared;
    if (!shared) {
      auto found = gBuiltinByName.find(module->builtinName);
      if (found != gBuiltinByName.end()) resolve = found->second;
    }
  }
  FARPROC proc = nullptr;
  if (shared)
    proc = reinterpret_cast<FARPROC>(dlsym(shared, exportName));
  else if (resolve)
    proc = resolve(exportName);
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    if (!module || !gLoadedModules.erase(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (module->shared) dlclose(module->shared);
  delete module;
  return TRUE;
}

// Loading the discovery list library by name from the install folder.
#include "discovery/discovery_library.h"

#include <mutex>

#include "platform/library.h"
#include "platform/spool_folder.h"
#include "platform/text.h"
#include "uitext/ini_text.h"

namespace {

// Resolves one operation into its slot of the table; false when the library lacks it.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(GetProcAddress(module, name));
  return *slot != nullptr;
}

bool ResolveAll(HMODULE module, DiscoveryListFunctions* table) {
  return Resolve(module, "InitalizeList", &table->InitalizeList) &&
         Resolve(module, "ReleaseList", &table->ReleaseList) &&
         Resolve(module, "SetASyncEventMFP", &table->SetASyncEventMFP) &&
         Resolve(module, "OpenSockMFP", &table->OpenSockMFP) &&
         Resolve(module, "SendDiscoverMFP", &table->SendDiscoverMFP) &&
         Resolve(module, "CloseSockMFP", &table->CloseSockMFP) &&
         Resolve(module, "NewList", &table->NewList) &&
         Resolve(module, "FindFromKeyList", &table->FindFromKeyList);
}

std::mutex gProcessLibraryLock;
// Never unloaded: entries that callers hold and the library's own work outlive any caller.
DiscoveryLibrary* gProcessLibrary = nullptr;  // GUARDED_BY gProcessLibraryLock

}  // namespace

std::string DiscoveryLibraryPath() {
  char16_t path[kIniPathLength];
  GetIniFilePath(kDiscoveryLibraryName, path, kIniPathLength);
  return NativePathFromWide(path);
}

DiscoveryLibrary::~DiscoveryLibrary() {
  if (module_) FreeLibrary(module_);
}

BOOL DiscoveryLibrary::Load(const std::string& path) {
  if (module_) return TRUE;
  HMODULE module = LoadLibraryW(WideFromUtf8(path).c_str());
  if (!module) return FALSE;
  DiscoveryListFunctions table;
  if (!ResolveAll(module, &table)) {
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  module_ = module;
  functions_ = table;
  return TRUE;
}

const DiscoveryListFunctions* GetDiscoveryList() {
  std::lock_guard<std::mutex> lock(gProcessLibraryLock);
  if (!gProcessLibrary) {
    auto* library = new DiscoveryLibrary;
    if (!library->Load(DiscoveryLibraryPath())) {
      delete library;
      return nullptr;
    }
    gProcessLibrary = library;
  }
  return &gProcessLibrary->functions();
}

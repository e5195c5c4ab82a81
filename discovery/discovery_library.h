// Loading the discovery list library by name and reaching its operations through a table;
// the monitor never links the library itself.
#pragma once

#include <string>

#include "oxbow/oxbow_types.h"

// The library's operations, under the names it exports them by.
struct DiscoveryListFunctions {
  InitalizeListFunction InitalizeList = nullptr;
  ReleaseListFunction ReleaseList = nullptr;
  SetASyncEventMFPFunction SetASyncEventMFP = nullptr;
  OpenSockMFPFunction OpenSockMFP = nullptr;
  SendDiscoverMFPFunction SendDiscoverMFP = nullptr;
  CloseSockMFPFunction CloseSockMFP = nullptr;
  NewListFunction NewList = nullptr;
  FindFromKeyListFunction FindFromKeyList = nullptr;
};

// The library file: kDiscoveryLibraryName in the install folder, found as the mail program
// is (the stored install folder, else the monitor's own folder). Always a path with a folder,
// so the dynamic loader never searches its own paths for it; no variable of the environment
// names it.
std::string DiscoveryLibraryPath();

// A discovery library loaded from a file; unloaded at destruction.
class DiscoveryLibrary {
 public:
  DiscoveryLibrary() = default;
  ~DiscoveryLibrary();
  DiscoveryLibrary(const DiscoveryLibrary&) = delete;
  DiscoveryLibrary& operator=(const DiscoveryLibrary&) = delete;

  // Loads the file and resolves every operation. FALSE with nothing loaded and the last-error
  // set when the file is no loadable library (ERROR_MOD_NOT_FOUND) or lacks an operation
  // (ERROR_PROC_NOT_FOUND). A loaded library is kept.
  [[nodiscard]] BOOL Load(const std::string& path);
  bool IsLoaded() const { return module_ != nullptr; }
  // All null until loaded.
  const DiscoveryListFunctions& functions() const { return functions_; }

 private:
  HMODULE module_ = nullptr;
  DiscoveryListFunctions functions_;
};

// The process's discovery library, loaded from DiscoveryLibraryPath() on the first call
// that finds it and kept for the life of the process, since its list lives there. Null
// (last-error as DiscoveryLibrary::Load sets it) while it cannot be loaded; the next call
// tries again. Safe to call from any thread.
const DiscoveryListFunctions* GetDiscoveryList();

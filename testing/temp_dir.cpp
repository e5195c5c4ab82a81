// Temporary folders and registries for tests.
#include "testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

// Gives a test its own mkdtemp folder and points the registry at a file inside it; the fixture's
// destructor body changes that path before its member dir_ is destroyed and the folder removed.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/harbrane-test-XXXXXX";
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
  EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

RegistryTest::RegistryTest() : registryPath_(dir_.file("registry.db")) {
  SetRegistryPath(registryPath_);
}

RegistryTest::~RegistryTest() {
  SetRegistryPath("");
}

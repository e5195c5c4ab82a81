// Test support for the monitor's dialogs in the Qt view: the dialogs' fixture (real INI files,
// the robot, a recording spooler) with the view over it, the monitor's images installed as at
// its start, and the folder the screenshots of the tests go to.
#pragma once

#include <cstdlib>
#include <string>

#include "core/dialog_test_support.h"
#include "resources/images.h"
#include "view/qt/view_test_support.h"

// The INI texts are read as a UTF-8 system reads them, whatever locale the tests run in.
inline const int giUtf8CodePage = setenv("HARBRANE_CODEPAGE", "UTF-8", 0);

// The folder of the screenshots: $HARBRANE_SCREENSHOTS, else screenshots/ of the build tree.
inline std::string ScreenshotFolder() {
  if (const char* folder = std::getenv("HARBRANE_SCREENSHOTS"); folder && *folder) return folder;
  const char* bin = std::getenv("HARBRANE_BIN");
  return std::string(bin ? bin : ".") + "/../screenshots";
}

class QtDialogViewTest : public QtViewFixture<DialogTest> {
 protected:
  void SetUp() override {
    // The view paints the images the monitor installs at its start.
    InstallUiImages();
    QtViewFixture<DialogTest>::SetUp();
  }
};

// Checking the settings harbrane takes from its environment.
#include "host/environment_settings.h"

#include "host/port_settings_builder.h"
#include "platform/codepage.h"
#include "platform/environment.h"

// Checks the code page first and then the LPD port, stopping at the first bad value so that *error
// describes one setting; an empty HARBRANE_LPD_PORT passes.
bool CheckEnvironmentSettings(std::string* error) {
  if (!CheckCodePageSetting(error)) return false;
  std::string lpdPort = GetEnvironmentText("HARBRANE_LPD_PORT");
  DWORD number = 0;
  if (!lpdPort.empty() && !ParsePortNumber(lpdPort, &number)) {
    *error = "HARBRANE_LPD_PORT=" + lpdPort + " is no port number (1 to 65535)";
    return false;
  }
  return true;
}

// The settings harbrane takes from its environment, checked before any command runs.
#pragma once

#include <string>

// False, with *error in one line, when a variable holds a value that can never work:
// $HARBRANE_CODEPAGE naming no usable code page, $HARBRANE_LPD_PORT that is no port number.
bool CheckEnvironmentSettings(std::string* error);

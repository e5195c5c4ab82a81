// Which port names can be stored.
#pragma once

// A port name is stored as a registry key name: it must not be empty, hold a backslash or
// a control character, or be longer than a key name may be.
bool IsStorablePortName(const char16_t* name);

// A text picture of a whole registry, for tests that check what changed.
#pragma once

#include <string>

// Every key under both roots with its values (name, type, bytes in hex), one line each,
// in a stable order.
std::string DumpRegistry();

// Loopback ports for the test peers that are started as programs.
#pragma once

#include "platform/win_types.h"

// A loopback port that was free a moment ago (0 when none could be had). Another program may
// take it before the peer binds it: callers try again with another one.
WORD PickFreePort();

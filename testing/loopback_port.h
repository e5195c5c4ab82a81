// Loopback TCP ports for test servers: a free one, and whether one is listened on.
#pragma once

#include "platform/win_types.h"

// A loopback port that was free a moment ago (bound once and let go), or 0.
WORD FreeLoopbackPort();
// True when something listens on 127.0.0.1:port (from /proc/net/tcp, without connecting).
bool IsListening(WORD port);

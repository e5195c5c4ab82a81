// Loopback TCP ports for test servers: a free one, and whether one is listened on.
#pragma once

#include <functional>

#include "platform/win_types.h"

// A loopback port that was free a moment ago (bound once and let go), or 0.
WORD FreeLoopbackPort();
// Calls start with free loopback ports until it takes one, a few times at most: a port free
// a moment ago may be taken by another test before the peer binds it. The port start took,
// or 0.
WORD StartOnFreeLoopbackPort(const std::function<bool(WORD port)>& start);
// True when something listens on 127.0.0.1:port (from /proc/net/tcp, without connecting).
bool IsListening(WORD port);

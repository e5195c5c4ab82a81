// Zero-filled memory blocks of the monitor, released by their owner.
#pragma once

#include "platform/win_types.h"

// A zero-filled block of size bytes, or null.
void* AllocSplMem(size_t size);
// Releases a block of AllocSplMem; null is ignored.
void FreeSplMem(void* block);

// Zero-filled memory blocks of the monitor, released by their owner.
#include "core/spl_mem.h"

#include <cstdlib>

void* AllocSplMem(size_t size) {
  return std::calloc(1, size ? size : 1);
}

void FreeSplMem(void* block) {
  std::free(block);
}

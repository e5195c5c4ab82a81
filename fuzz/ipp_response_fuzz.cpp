// Fuzz target: an IPP response given to the decoder as the body of a reply.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/spl_mem.h"
#include "fuzz/fuzz_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPort fuzz;
  // A block of exactly the input's size, so that any read past it is caught.
  auto* response = static_cast<BYTE*>(AllocSplMem(size ? size : 1));
  if (size) std::memcpy(response, data, size);
  DecodeIppPacket(&fuzz.port, response, DWORD(size));
  FreeSplMem(response);
  return 0;
}

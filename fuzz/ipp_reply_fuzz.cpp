// Fuzz target: an HTTP reply to an IPP request, fed to the reply reader in pieces.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/spl_mem.h"
#include "fuzz/fuzz_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPort fuzz;

  // The pieces are 1 to 13 bytes long, by the input's length, so that a reply is also seen
  // split inside its lines, chunk sizes and attributes.
  IppReception reception{};
  reception.buffer = static_cast<BYTE*>(AllocSplMem(kIppReceiveSize));
  size_t piece = size % 13 + 1;
  int result = 0;
  for (size_t at = 0; result == 0 && at < size && reception.size < kIppReceiveSize;) {
    size_t take = size - at < piece ? size - at : piece;
    size_t room = kIppReceiveSize - reception.size;
    if (take > room) take = room;
    std::memcpy(reception.buffer + reception.size, data + at, take);
    reception.size += DWORD(take);
    at += take;
    result = IppFeedReply(&fuzz.port, &reception);
  }
  FreeSplMem(reception.body);
  FreeSplMem(reception.buffer);
  return 0;
}

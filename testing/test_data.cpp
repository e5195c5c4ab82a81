// Job data for tests.
#include "testing/test_data.h"

#include <cstdint>

std::string PatternedBytes(size_t size, unsigned seed) {
  std::string data(size, '\0');
  uint32_t state = 2463534242u ^ seed;
  for (char& c : data) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = char(state);
  }
  return data;
}

// Job data for tests, and files read whole.
#include "testing/test_data.h"

#include <cstdint>
#include <fstream>
#include <sstream>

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

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

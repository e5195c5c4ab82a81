// SHA-256 of test data, streams and files, as lower-case hexadecimal digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Incremental SHA-256 (FIPS 180-4). Copyable, so that a running digest can be read early.
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t length);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // The digest of everything added so far; the object can't be updated afterwards.
  std::string Finish();

 private:
  void Compress(const uint8_t* block);

  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t total_ = 0;
};

std::string Sha256Hex(std::string_view data);
// The digest of a file's contents, or "" when it can't be read.
std::string Sha256OfFile(const std::string& path);

// The little-endian fields of a PE image, read and written in place. Callers check the range
// first: these only assemble and spread the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace refontis::tools {

inline uint32_t ReadLittle(std::span<const uint8_t> b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

inline void WriteLittle(std::vector<uint8_t>& b, size_t at, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace refontis::tools

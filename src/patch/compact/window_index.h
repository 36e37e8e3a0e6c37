// Where the 8-byte windows of an old table occur: a hash of the windows at every `stride`-th
// position, so that any common run of at least 8 + stride - 1 bytes is found.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace refontis::compact {

inline constexpr int64_t kWindowBytes = 8;

class WindowIndex {
 public:
  WindowIndex(std::span<const uint8_t> old, int64_t stride);

  // Calls visit(oldPosition) for at most `limit` indexed positions whose window hashes like the
  // 8 bytes at `window`, most recent first; a position may be a hash collision.
  template <class Visit>
  void ForEach(const uint8_t* window, int limit, Visit&& visit) const {
    if (head_.empty()) return;
    int32_t slot = head_[Bucket(window)];
    for (int k = 0; k < limit && slot >= 0; ++k) {
      visit(static_cast<int64_t>(slot) * stride_);
      slot = next_[static_cast<size_t>(slot)];
    }
  }

 private:
  size_t Bucket(const uint8_t* window) const {
    uint64_t w = 0;
    std::memcpy(&w, window, 8);
    return static_cast<size_t>((w * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  int64_t stride_;
  int shift_ = 64;
  std::vector<int32_t> head_;  // bucket -> last indexed slot (position / stride), -1 none
  std::vector<int32_t> next_;  // slot -> the previous slot in the same bucket, -1 none
};

}  // namespace refontis::compact

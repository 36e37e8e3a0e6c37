// The hash of old-table windows.
#include "patch/compact/window_index.h"

namespace refontis::compact {

WindowIndex::WindowIndex(std::span<const uint8_t> old, int64_t stride) : stride_(stride) {
  const int64_t length = static_cast<int64_t>(old.size());
  if (length < kWindowBytes) return;
  // Only windows that fit whole are indexed. For example, length 20 with stride 4 gives (20 - 8) /
  // 4 + 1 = 4 slots, at positions 0, 4, 8 and 12.
  const int64_t slots = (length - kWindowBytes) / stride_ + 1;
  int bits = 4;
  while ((int64_t{1} << bits) < slots && bits < 30) ++bits;
  shift_ = 64 - bits;
  head_.assign(size_t{1} << bits, -1);
  next_.assign(static_cast<size_t>(slots), -1);
  // Each slot becomes its bucket's head, so chains run from the highest position down.
  for (int64_t s = 0; s < slots; ++s) {
    int32_t& first = head_[Bucket(old.data() + s * stride_)];
    next_[static_cast<size_t>(s)] = first;
    first = static_cast<int32_t>(s);
  }
}

}  // namespace refontis::compact

// The blocks a compact analysis chose for one table, as offsets into the old and new tables.
#pragma once

#include <cstdint>
#include <vector>

namespace refontis::compact {

struct PlannedCopy {
  int64_t oldOffset;
  int64_t length;
  int64_t newOffset;
};

// New-table bytes [newOffset, newOffset + length) carried in the patch. Written after every
// copy, so a literal may lie over a copied range and mend the bytes that differ there.
struct PlannedLiteral {
  int64_t newOffset;
  int64_t length;
};

struct BlockPlan {
  std::vector<PlannedCopy> copies;       // ascending, disjoint new ranges
  std::vector<PlannedLiteral> literals;  // ascending, disjoint new ranges
};

// Bytes of the difference area that holds the plan (copy 12, literal 8 + bytes, area 8).
inline uint64_t AreaSize(const BlockPlan& plan) {
  uint64_t size = 8 + 12 * uint64_t{plan.copies.size()};
  for (const auto& l : plan.literals) size += 8 + static_cast<uint64_t>(l.length);
  return size;
}

}  // namespace refontis::compact

// Chooses copy and literal blocks that rebuild a new table from an old one at a small encoded
// size, for the apply rules of the patch format: copies first, then literals over them, and
// bytes no block covers are zero.
#pragma once

#include <cstdint>
#include <span>

#include "patch/compact/block_plan.h"

namespace refontis::compact {

struct PlannerSettings {
  int64_t indexStride = 4;  // old windows indexed at every stride-th position
  int candidateLimit = 32;  // hash candidates measured per new position
  // Shortest copy worth a block right after another copy (saves its 12 bytes of block), and in
  // the middle of literal bytes (where it also splits the literal: 12 + 8).
  int64_t shortestCopyAfterCopy = 13;
  int64_t shortestCopyInLiteral = 21;
  // A copy goes on past differing bytes when its shift matches again within `resumeGap` bytes
  // for at least `resumeRun` bytes; the differing bytes become a literal laid over the copy.
  int64_t resumeGap = 64;
  int64_t resumeRun = 8;
  bool overlay = true;
  // Runs at the shifts of the last two copies are measured at every position, hash or not.
  bool recentShifts = true;
  // Zero runs of the new table longer than a literal block's header stay uncovered.
  bool skipZeroRuns = true;
  // Before taking a match, look this many positions further for a longer one.
  int64_t lookahead = 8;
};

// Reports how many new bytes have been planned; may be null.
using PlannerTick = void (*)(void* context, int64_t done, int64_t total);

BlockPlan PlanBlocks(std::span<const uint8_t> oldTable, std::span<const uint8_t> newTable,
                     const PlannerSettings& settings = {}, PlannerTick tick = nullptr,
                     void* tickContext = nullptr);

}  // namespace refontis::compact

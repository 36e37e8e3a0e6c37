// The difference analyses: copy blocks found by longest match or by a windowed scan, literal
// blocks for the gaps, and the encoded difference area.
#include <algorithm>
#include <cmath>
#include <string>

#include "otf/byte_reader.h"
#include "patch/candidate_index.h"
#include "patch/match_length.h"
#include "patch/sabun_data.h"

namespace refontis {
namespace {

// The window scan compares old position i only with new positions within kWindow bytes on either
// side of i.
constexpr int64_t kWindow = 10000;
constexpr int64_t kShortestWindowRun = 31;  // the scan copies runs longer than 30 bytes
constexpr int64_t kShortestLongestMatch = 10;

// The part of a phase's progress that the table's position gives.
int TableBase(const AnalysisProgress& p) { return p.tablePosition * 100 / p.tableCount; }
// This is where this table's share of the percentage ends; for example, position 1 of 4 tables
// gives 50.
int TableEnd(const AnalysisProgress& p) { return (p.tablePosition + 1) * 100 / p.tableCount; }

// The length comes from the table record, not from the span, so reads past the span rely on
// MatchLength's remaining counts.
struct TableView {
  std::span<const uint8_t> file;  // from the table's first byte to the end of its file
  int64_t length;
};

struct PhaseResult {
  int64_t best = 0, oldPos = 0, newPos = 0;
};

// One phase of the longest match: the best run between old positions oldBase + i and new
// positions newBase + j for i, j below `limit`, jumping over every measured run, stopping once
// a run reaches `stopAt`.
PhaseResult LongestMatchPhase(const TableView& o, const TableView& n, int64_t oldBase,
                              int64_t newBase, int64_t limit, int64_t oldRemaining,
                              int64_t newRemaining, MatchLimit choice, int64_t stopAt,
                              const AnalysisProgress& progress, const char* tag, int current) {
  PhaseResult r;
  // The search uses the new positions [newBase, newBase + limit); hits are turned back into
  // offsets relative to newBase.
  if (limit <= 0) return r;
  const CandidateIndex index(n.file, newBase, newBase + limit,
                             CandidateIndex::BucketBitsFor(limit));
  for (int64_t i = 0; i < limit;) {
    int64_t j = 0;
    while (j < limit) {
      const auto key = ThreeByteKey(o.file, oldBase + i);
      if (!key) break;
      const int64_t hit = index.Next(*key, newBase + j, newBase + limit - 1);
      if (hit < 0) break;
      j = hit - newBase;
      const int64_t L = MatchLength(Tail(o.file, oldBase + i), oldRemaining - i,
                                    Tail(n.file, newBase + j), newRemaining - j, choice);
      if (L > r.best) {
        r = {L, i, j};
        // A run reaching stopAt, which callers set to half the limit, is taken at once without
        // searching further.
        if (r.best >= stopAt) return r;
      }
      // Both sides jump past the measured run, and the new side moves one byte more, so no run is
      // measured twice. Progress is only reported when i lands on a multiple of 100.
      i += L;
      j += L;
      j += 1;
    }
    if (i % 100 == 0) ReportAnalysisProgress(progress, tag, current);
    i += 1;
  }
  return r;
}

}  // namespace

void CSabunTagObject::SetFromNewTable(const CTagObject& newTable) {
  SetTag(newTable.tag);
  directoryIndex = static_cast<uint8_t>(newTable.directoryIndex);
  physicalOrder = static_cast<uint8_t>(newTable.offsetIndex);
  length = newTable.length;
  offset = newTable.offset;
  differenceOffset = 0;
  hasDifference = true;
  copyBlocks.clear();
  literalBlocks.clear();
  encodedDifference.clear();
}

bool CSabunTagObject::AnalyseByLongestMatch(const CTagObject& oldTable, const CTagObject& newTable,
                                            const AnalysisProgress& progress) {
  SetFromNewTable(newTable);
  const TableView o{oldTable.data, oldTable.length};
  const TableView n{newTable.data, newTable.length};
  const int64_t m = std::min(o.length, n.length);
  const int base = TableBase(progress);
  const int tables = progress.tableCount;

  // The first phase searches the common length m with the smaller-length limit and stops early at
  // m / 2.
  const PhaseResult whole =
      LongestMatchPhase(o, n, 0, 0, m, o.length, n.length, MatchLimit::kSmaller, m / 2, progress,
                        tagText, base + static_cast<int>(30.0 / tables));
  if (whole.best >= kShortestLongestMatch) {
    const int64_t bo = whole.oldPos, bn = whole.newPos, best = whole.best;
    AddCopyBlock(bo, best, bn);
    // The phase before the best run needs 10 bytes on both sides. For example, bo 100 and bn 120
    // give limit 119 with remaining counts 99 and 119. Its kLarger result can reach into the first
    // block; TrimCopyBlocks cuts it back.
    if (bo >= 10 && bn >= 10) {
      const int64_t limit = std::max(bo, bn) - 1;
      const PhaseResult before =
          LongestMatchPhase(o, n, 0, 0, limit, bo - 1, bn - 1, MatchLimit::kLarger, limit / 2,
                            progress, tagText, base + static_cast<int>(60.0 / tables));
      if (before.best >= kShortestLongestMatch) {
        AddCopyBlock(before.oldPos, before.best, before.newPos);
      }
    }
    // The phase after the run reports positions relative to the run's end, hence bo + best and bn
    // + best are added back.
    const int64_t ro = o.length - (bo + best), rn = n.length - (bn + best);
    if (ro >= 10 && rn >= 10) {
      const int64_t limit = std::max(ro, rn);
      const PhaseResult after =
          LongestMatchPhase(o, n, bo + best, bn + best, limit, ro, rn, MatchLimit::kLarger,
                            limit / 2, progress, tagText, TableEnd(progress));
      if (after.best >= kShortestLongestMatch) {
        AddCopyBlock(bo + best + after.oldPos, after.best, bn + best + after.newPos);
      }
    }
    // TrimCopyBlocks and MakeLiteralBlocks both rely on ascending new offsets.
    std::stable_sort(copyBlocks.begin(), copyBlocks.end(),
                     [](const auto& a, const auto& b) { return a->newOffset < b->newOffset; });
  }
  TrimCopyBlocks();
  MakeLiteralBlocks(newTable);
  EncodeDifference();
  return true;
}

bool CSabunTagObject::AnalyseByWindowScan(const CTagObject& oldTable, const CTagObject& newTable,
                                          const AnalysisProgress& progress) {
  SetFromNewTable(newTable);
  const TableView o{oldTable.data, oldTable.length};
  const TableView n{newTable.data, newTable.length};
  const int64_t m = std::min(o.length, n.length);
  const int base = TableBase(progress);
  SlidingCandidateIndex index(n.file, m);
  int64_t lastEnd = 0;
  for (int64_t i = 0; i < m;) {
    // For example, i = 15000 searches new positions 5000 to 25000, clamped to m - 1.
    int64_t j = i >= kWindow ? i - kWindow : 0;
    index.Forget(j);
    while (j < m && j <= i + kWindow) {
      const auto key = ThreeByteKey(o.file, i);
      if (!key) break;
      const int64_t hit = index.Next(*key, j, std::min(m - 1, i + kWindow));
      if (hit < 0) break;
      j = hit;
      const int64_t L = MatchLength(Tail(o.file, i), o.length - i, Tail(n.file, j), n.length - j,
                                    MatchLimit::kSmaller);
      // A run is kept only if it starts past the end of the last kept block. Kept blocks therefore
      // stay ascending and disjoint in the new table, even though i and j both advance by L either
      // way.
      if (L >= kShortestWindowRun && lastEnd < j) {
        AddCopyBlock(i, L, j);
        lastEnd = j + L;
      }
      i += L;
      j += L;
      j += 1;
    }
    if (i % 1000 == 0) {
      ReportAnalysisProgress(progress, tagText,
                             base + static_cast<int>(static_cast<double>(i) * 100.0 /
                                                     static_cast<double>(m) / progress.tableCount));
    }
    i += 1;
  }
  TrimCopyBlocks();
  MakeLiteralBlocks(newTable);
  EncodeDifference();
  ReportAnalysisProgress(progress, tagText, TableEnd(progress));
  return true;
}

// Values are narrowed to int32, so callers keep offsets and lengths within that range.
void CSabunTagObject::AddCopyBlock(int64_t oldOffset, int64_t blockLength, int64_t newOffset) {
  copyBlocks.push_back(std::make_unique<COldTagObject>(static_cast<int32_t>(oldOffset),
                                                       static_cast<int32_t>(blockLength),
                                                       static_cast<int32_t>(newOffset)));
}

// For example, blocks at new [0, 50) and [40, 70) leave the second as new [50, 70), with its old
// offset moved up by 10. A block that extends past the table's length is shortened to end there.
void CSabunTagObject::TrimCopyBlocks() {
  // Blocks are in ascending new offset. Longer-limit phases can run past the table or into the
  // previous block; cut them so the blocks cover disjoint parts of [0, length).
  std::vector<std::unique_ptr<COldTagObject>> kept;
  int64_t previousEnd = 0;
  for (auto& block : copyBlocks) {
    int64_t oldOffset = block->oldOffset, newOffset = block->newOffset, n = block->length;
    n = std::min<int64_t>(n, int64_t{length} - newOffset);
    if (!kept.empty() && newOffset < previousEnd) {
      const int64_t cut = previousEnd - newOffset;
      oldOffset += cut;
      newOffset += cut;
      n -= cut;
    }
    if (n <= 0) continue;
    block->oldOffset = static_cast<int32_t>(oldOffset);
    block->newOffset = static_cast<int32_t>(newOffset);
    block->length = static_cast<int32_t>(n);
    previousEnd = newOffset + n;
    kept.push_back(std::move(block));
  }
  copyBlocks = std::move(kept);
}

// Each gap before a copy block becomes a literal, and so does the tail. For example, length 100
// with copies [0, 30) and [50, 80) gives literals [30, 50) and [80, 100); the first block at 0
// only sets g to 30.
void CSabunTagObject::MakeLiteralBlocks(const CTagObject& newTable) {
  literalBlocks.clear();
  const int64_t ln = newTable.length;
  auto literal = [&](int64_t at, int64_t n) {
    const auto bytes = Tail(newTable.data, at).first(static_cast<size_t>(n));
    literalBlocks.push_back(std::make_unique<CNewTagObject>(static_cast<int32_t>(at), bytes));
  };
  // With no copy at all, the whole new table becomes a single literal.
  if (copyBlocks.empty()) {
    literal(0, ln);
    return;
  }
  int64_t g = 0;
  for (size_t k = 0; k < copyBlocks.size(); ++k) {
    const COldTagObject& block = *copyBlocks[k];
    if (block.newOffset != 0) {
      literal(g, block.newOffset - g);
      g = int64_t{block.newOffset} + block.length;
    } else if (k == 0) {
      g = block.length;
    }
  }
  if (g < ln) literal(g, ln - g);
}

// The area holds a copy count, then old offset, length and new offset for each copy, then a
// literal count, then each literal's new offset, length and bytes, all as 32-bit fields. For
// example, one copy and one 5-byte literal take 4 + 12 + 4 + 8 + 5 = 33 bytes, and the buffer is
// sized by DifferenceSize.
void CSabunTagObject::EncodeDifference() {
  encodedDifference.assign(static_cast<size_t>(DifferenceSize()), 0);
  const std::span<uint8_t> out(encodedDifference);
  size_t at = 0;
  auto put = [&](int32_t v) {
    (void)WriteU32At(out, at, static_cast<uint32_t>(v));
    at += 4;
  };
  put(static_cast<int32_t>(copyBlocks.size()));
  for (const auto& b : copyBlocks) {
    put(b->oldOffset);
    put(b->length);
    put(b->newOffset);
  }
  put(static_cast<int32_t>(literalBlocks.size()));
  for (const auto& b : literalBlocks) {
    put(b->newOffset);
    put(b->length);
    std::copy(b->bytes.begin(), b->bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += b->bytes.size();
  }
}

}  // namespace refontis

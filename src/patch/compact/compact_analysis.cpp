// Turning a block plan into a table record's blocks and encoded difference area.
#include "patch/compact/compact_analysis.h"

#include <algorithm>
#include <limits>

namespace refontis::compact {
namespace {

// Carries the progress state and the record's tag through the void* context of PlanBlocks, because
// PlannerTick is a plain function pointer and cannot capture them.
struct TickContext {
  const AnalysisProgress* progress;
  const char* tag;
};

// Maps planned bytes to an overall percentage: this table's base share plus its own fraction of
// one table's share. For example, tablePosition 2 of tableCount 4 with 512 KiB of 1 MiB planned
// gives 50 + 50 / 4 = 62. The planner only ticks after at least 1 MiB, so total is not zero here.
void Tick(void* context, int64_t done, int64_t total) {
  const auto* c = static_cast<const TickContext*>(context);
  const AnalysisProgress& p = *c->progress;
  const int base = p.tablePosition * 100 / p.tableCount;
  ReportAnalysisProgress(p, c->tag,
                         base + static_cast<int>(static_cast<double>(done) * 100.0 /
                                                 static_cast<double>(total) / p.tableCount));
}

// The table's own bytes, as far as the file holds them.
std::span<const uint8_t> TableBytes(const CTagObject& table) {
  // A table's stated length can exceed the bytes the file holds, so it is clamped to the data.
  return table.data.first(std::min<size_t>(table.length, table.data.size()));
}

}  // namespace

bool AnalyseCompact(CSabunTagObject& record, const CTagObject& oldTable, const CTagObject& newTable,
                    const AnalysisProgress& progress) {
  return AnalyseCompactWith(record, oldTable, newTable, progress, PlannerSettings{});
}

bool AnalyseCompactWith(CSabunTagObject& record, const CTagObject& oldTable,
                        const CTagObject& newTable, const AnalysisProgress& progress,
                        const PlannerSettings& settings) {
  const auto oldBytes = TableBytes(oldTable);
  const auto newBytes = TableBytes(newTable);
  // Block fields are signed 32-bit values.
  constexpr size_t kLargest = std::numeric_limits<int32_t>::max();
  // Block offsets and lengths are narrowed to int32 when they are added. A larger table fails here
  // instead of being encoded with wrapped values.
  if (oldBytes.size() > kLargest || newBytes.size() > kLargest) return false;
  // This clears any earlier blocks and area, so the record can be analysed again.
  record.SetFromNewTable(newTable);
  TickContext context{&progress, record.tagText};
  const BlockPlan plan = PlanBlocks(oldBytes, newBytes, settings, Tick, &context);
  for (const PlannedCopy& c : plan.copies) record.AddCopyBlock(c.oldOffset, c.length, c.newOffset);
  for (const PlannedLiteral& l : plan.literals) {
    record.literalBlocks.push_back(std::make_unique<CNewTagObject>(
        static_cast<int32_t>(l.newOffset),
        newBytes.subspan(static_cast<size_t>(l.newOffset), static_cast<size_t>(l.length))));
  }
  // This must follow the last block, since the area is serialised from the block lists.
  record.EncodeDifference();
  ReportAnalysisProgress(progress, record.tagText,
                         (progress.tablePosition + 1) * 100 / progress.tableCount);
  return true;
}

}  // namespace refontis::compact

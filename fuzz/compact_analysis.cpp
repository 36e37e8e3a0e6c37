// Fuzzes the compact analysis: two arbitrary tables give a difference area that, decoded as a
// loaded patch decodes it and applied by the updater's apply, rebuilds the new table exactly.
//
// Input: one settings byte, a big-endian 16-bit old-table length, the old table, then the new
// table. Settings: bit 0 no overlay literals, bit 1 zero runs covered, bit 2 no recent shifts,
// bits 3-4 index stride 1, 3, 8 or 16, bit 5 lookahead 4, bits 6-7 resume gap 32, 1, 4 or 64.
#include "patch/compact/compact_analysis.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "otf/tag_object.h"
#include "patch/sabun_data.h"

namespace {

std::unique_ptr<refontis::CTagObject> TableIn(const std::vector<uint8_t>& file, size_t length) {
  auto t = std::make_unique<refontis::CTagObject>();
  std::memcpy(t->tag.data(), "GSUB", 4);
  std::memcpy(t->tagText, "GSUB", 4);
  t->length = static_cast<uint32_t>(length);
  t->data = std::span<const uint8_t>(file);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace refontis;
  if (size < 3) return 0;
  const uint8_t options = data[0];
  size_t oldLength = (size_t{data[1]} << 8) | data[2];
  data += 3;
  size -= 3;
  if (oldLength > size) oldLength = size;
  // Each table is followed by foreign bytes, as in a font file.
  std::vector<uint8_t> oldFile(data, data + oldLength), newFile(data + oldLength, data + size);
  const size_t newLength = newFile.size();
  oldFile.insert(oldFile.end(), 5, 0xA5);
  newFile.insert(newFile.end(), 5, 0x5A);

  compact::PlannerSettings settings;
  settings.overlay = (options & 1) == 0;
  settings.skipZeroRuns = (options & 2) == 0;
  settings.recentShifts = (options & 4) == 0;
  // The shipped settings (stride 4, lookahead 8, gap 64) are among the choices.
  constexpr int64_t kStrides[] = {1, 3, 4, 16};
  settings.indexStride = kStrides[(options >> 3) & 3];
  settings.lookahead = (options & 0x20) ? 8 : 0;
  constexpr int64_t kGaps[] = {32, 1, 4, 64};
  settings.resumeGap = kGaps[(options >> 6) & 3];

  const auto oldTable = TableIn(oldFile, oldLength);
  const auto newTable = TableIn(newFile, newLength);
  CSabunTagObject built;
  if (!compact::AnalyseCompactWith(built, *oldTable, *newTable, AnalysisProgress{}, settings)) {
    abort();
  }
  if (built.encodedDifference.size() > 16 + newLength) abort();  // worse than one literal

  CSabunTagObject decoded;
  if (!decoded.ReadDifference(built.encodedDifference, 0)) abort();
  decoded.length = static_cast<uint32_t>(newLength);
  const auto target = TableIn(oldFile, oldLength);
  if (!target->ApplySabun(decoded)) abort();
  if (std::memcmp(target->newData.data(), newFile.data(), newLength) != 0) abort();
  for (size_t k = newLength; k < target->paddedLength; ++k) {
    if (target->newData[k] != 0) abort();
  }
  return 0;
}

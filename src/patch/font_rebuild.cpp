// Assembling the revised font image from a loaded old font and a patch, and writing it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <string>

#include "otf/format_text.h"
#include "otf/byte_reader.h"
#include "otf/checksum.h"
#include "otf/open_type_manager.h"
#include "otf/path_parts.h"
#include "patch/result_codes.h"
#include "patch/sabun_data.h"

namespace refontis {
namespace {

// Short local names for the shared result codes. kTableMismatch is kUpdateFontUnusable: every
// failure to fit the patch to the loaded font returns it, and so does running out of memory during
// a rebuild.
constexpr int kOk = kUpdateOk;
constexpr int kTableMismatch = kUpdateFontUnusable;
constexpr int kStopped = kUpdateStopped;
constexpr int kPatchUnreadable = kUpdatePatchUnreadable;
constexpr int kNoName = kUpdateNoName;
constexpr int kNoHead = kUpdateNoHead;
constexpr int kCannotCreate = kUpdateCannotCreateTemp;

// The progress lines and percentages of one rebuild.
class RebuildReporter {
 public:
  // The first progress line names the whole old path and is built once. Each report fills the
  // pattern's %s with the path's stem, split by the platform's path style. index and total go into
  // the overall percentage of every step.
  RebuildReporter(const std::string& oldPath, platform::PathStyle style,
                  UpdateProgressCallback progress, OwnerWindow owner, int total, int index)
      : line1_(FormatText("%sの改訂をしています。", oldPath)),
        stem_(SplitPath(oldPath, style).stem),
        progress_(progress),
        owner_(owner),
        total_(total),
        index_(index) {}

  // True when the user asked to stop.
  bool Report(int step, const char* pattern) const {
    // Step 90 takes its overall figure from OverallPercentFloat; every other step takes it from
    // OverallPercent.
    const int overall =
        step == 90 ? OverallPercentFloat(index_, total_, step) : OverallPercent(index_, total_, step);
    const std::string line2 = FormatText(pattern, stem_);
    return ReportProgress(progress_, owner_, overall, step, line1_.c_str(), line2.c_str());
  }

 private:
  std::string line1_;
  std::string stem_;
  UpdateProgressCallback progress_;
  OwnerWindow owner_;
  int total_;
  int index_;
};

// Checks what the patch promises against the old font before anything is assembled: one record
// per directory index, distinct tags, each matched to an old table, and every table inside an
// image that holds the directory.
int CheckPatchAgainstFont(const CMakeSabunData& patch, const COpenTypeManager& font) {
  const size_t n = patch.tableCount;
  // The patch header's count, the old font's directory count, its loaded tables and the patch's
  // records must all agree. tableCount is one byte, so n is at most 255.
  if (n != font.header.numTables || n != font.tables.size() || patch.records.size() != n) {
    return kTableMismatch;
  }
  const uint64_t imageSize = patch.newFileSize;
  // The new image must fit a signed 32-bit size and hold at least the 12-byte offset table plus
  // one 16-byte directory entry per table: for n = 10 that is 172 bytes.
  if (imageSize > uint64_t(std::numeric_limits<int32_t>::max()) || imageSize < 12 + 16 * n) {
    return kTableMismatch;
  }
  std::set<std::string> tags;
  for (size_t i = 0; i < n; ++i) {
    const CSabunTagObject* record = patch.FindRecordByIndex(static_cast<int>(i));
    // A null record means a directory index with no record, and a failed insert means a tag seen
    // before.
    if (record == nullptr || !tags.insert(record->tagText).second) return kTableMismatch;
    const CTagObject* table = font.FindTable(record->tagText);
    if (table == nullptr) return kTableMismatch;
    // A record with a difference is checked at its own length and one without at the old table's
    // length. In both cases the record's own length must still lie within the image.
    const uint64_t placed = record->hasDifference ? record->length : table->length;
    if (record->length > imageSize || !RangeInside(record->offset, placed, imageSize)) {
      return kTableMismatch;
    }
  }
  return kOk;
}

}  // namespace

// kind says which field is read: resourceId for kResource, path for kFile, loaded for kLoaded.
// loaded is mutable so that RebuildImage, which gets the source by const reference, can move the
// patch out of it.
struct COpenTypeManager::PatchSource {
  enum class Kind { kResource, kFile, kLoaded } kind;
  int resourceId = 0;
  std::string path;
  mutable std::unique_ptr<CMakeSabunData> loaded;
};

// In this file patchData is only ever set to CMakeSabunData objects, which the unchecked
// static_cast relies on.
CMakeSabunData* COpenTypeManager::PatchData() const {
  return static_cast<CMakeSabunData*>(patchData.get());
}

// The patch comes from the program's resource of that id, and the revised font is written to
// outPath.
int COpenTypeManager::BuildNewFont(const std::string& oldPath, int resourceId,
                                   const std::string& outPath, UpdateProgressCallback progress,
                                   OwnerWindow ownerWindow, int total, int index) {
  PatchSource source{PatchSource::Kind::kResource, resourceId, {}, nullptr};
  return Rebuild(oldPath, source, RebuildOutput::kFile, outPath, progress, ownerWindow, total,
                 index);
}

// The same resource patch, with the revised font left in newFont instead of being written to a
// file.
int COpenTypeManager::BuildNewFont(const std::string& oldPath, int resourceId,
                                   UpdateProgressCallback progress, OwnerWindow ownerWindow,
                                   int total, int index) {
  PatchSource source{PatchSource::Kind::kResource, resourceId, {}, nullptr};
  return Rebuild(oldPath, source, RebuildOutput::kMemory, {}, progress, ownerWindow, total, index);
}

// The patch is read from patchPath, and the revised font is written to outPath.
int COpenTypeManager::BuildNewFontFromFile(const std::string& oldPath, const std::string& patchPath,
                                           const std::string& outPath,
                                           UpdateProgressCallback progress,
                                           OwnerWindow ownerWindow, int total, int index) {
  PatchSource source{PatchSource::Kind::kFile, 0, patchPath, nullptr};
  return Rebuild(oldPath, source, RebuildOutput::kFile, outPath, progress, ownerWindow, total,
                 index);
}

// Takes over a patch that is already loaded and leaves the revised font in newFont; a null patch
// ends in kPatchUnreadable.
int COpenTypeManager::BuildNewFontInMemory(const std::string& oldPath,
                                           std::unique_ptr<CMakeSabunData> patch,
                                           UpdateProgressCallback progress,
                                           OwnerWindow ownerWindow, int total, int index) {
  PatchSource source{PatchSource::Kind::kLoaded, 0, {}, std::move(patch)};
  return Rebuild(oldPath, source, RebuildOutput::kMemory, {}, progress, ownerWindow, total, index);
}

int COpenTypeManager::Rebuild(const std::string& oldPath, const PatchSource& source,
                              RebuildOutput output, const std::string& outPath,
                              UpdateProgressCallback progress, OwnerWindow ownerWindow, int total,
                              int index) {
  // An allocation failure anywhere in the rebuild frees the new image and every table's new data,
  // then reports the patch as not fitting the font.
  try {
    return RebuildImage(oldPath, source, output, outPath, progress, ownerWindow, total, index);
  } catch (const std::bad_alloc&) {
    // A patch that asks for more memory than the machine has cannot be applied here.
    newFont = platform::ByteBuffer();
    for (auto& table : tables) table->newData = platform::ByteBuffer();
    return kTableMismatch;
  }
}

int COpenTypeManager::RebuildImage(const std::string& oldPath, const PatchSource& source,
                                   RebuildOutput output, const std::string& outPath,
                                   UpdateProgressCallback progress, OwnerWindow ownerWindow,
                                   int total, int index) {
  const RebuildReporter reporter(oldPath, platform_.GetPathStyle(), progress, ownerWindow, total,
                                 index);
  // Each progress report can end the rebuild. Before step 90, a stop returns kStopped at once and
  // no file is written.
  if (reporter.Report(40, "%sのファイルをオープンしています。")) return kStopped;

  bool loaded = false;
  switch (source.kind) {
    case PatchSource::Kind::kResource:
      // Resource and file patches load into a fresh CMakeSabunData, which replaces any patch held
      // before.
      patchData = std::make_unique<CMakeSabunData>(platform_);
      loaded = PatchData()->LoadFromResource(source.resourceId);
      break;
    case PatchSource::Kind::kFile:
      patchData = std::make_unique<CMakeSabunData>(platform_);
      loaded = PatchData()->LoadFromFile(source.path);
      break;
    case PatchSource::Kind::kLoaded:
      // loaded is read before the move, because source.loaded is null afterwards.
      loaded = source.loaded != nullptr;
      patchData = std::move(source.loaded);
      break;
  }
  if (!loaded) return kPatchUnreadable;

  if (reporter.Report(55, "%sのファイルを読み込んでいます。")) return kStopped;

  const CMakeSabunData& patch = *PatchData();
  // The whole patch is checked against the font before any buffer is sized from newFileSize. That
  // check is why the loops below can take each record and each table as present.
  if (const int code = CheckPatchAgainstFont(patch, *this); code != kOk) return code;

  // Sized with room for the padded reads of a last table that ends unaligned.
  newFontLength = patch.newFileSize;
  // The buffer is zero-filled and rounded up to whole 4-byte words, plus one byte. A newFileSize
  // of 1001 gives 1005 bytes, and bytes 1001 onward stay zero.
  newFont = platform::ZeroedBuffer(size_t{RoundUp4(newFontLength)} + 1);
  // The 12-byte offset table is copied from the old font's header, whose numTables has been
  // checked to equal the patch's table count.
  const std::span<uint8_t> image(newFont);
  (void)WriteU32At(image, 0, header.sfntVersion);
  (void)WriteU16At(image, 4, header.numTables);
  (void)WriteU16At(image, 6, header.searchRange);
  (void)WriteU16At(image, 8, header.entrySelector);
  (void)WriteU16At(image, 10, header.rangeShift);

  const size_t n = patch.tableCount;
  // Records are applied in directory index order, each to the old table with its tag;
  // CheckPatchAgainstFont has ensured both lookups succeed.
  for (size_t i = 0; i < n; ++i) {
    const CSabunTagObject* record = patch.FindRecordByIndex(static_cast<int>(i));
    CTagObject* table = FindTable(record->tagText);
    if (!table->ApplySabun(*record)) return kTableMismatch;
  }

  // Tables are placed in load order, and each entry's place comes from its directory index. For
  // example, index 3 writes its tag, checksum, offset and length at bytes 60 to 75.
  for (size_t j = 0; j < n; ++j) {
    const CTagObject& table = *tables[j];
    // A table whose new range runs past newFontLength stops the rebuild before any of its bytes
    // are copied.
    if (!RangeInside(table.newOffset, table.newLength, newFontLength)) return kTableMismatch;
    const size_t entry = 12 + 16 * static_cast<size_t>(table.directoryIndex);
    std::copy(table.newTag.begin(), table.newTag.end(), image.begin() + entry);
    (void)WriteU32At(image, entry + 4, table.newCheckSum);
    (void)WriteU32At(image, entry + 8, table.newOffset);
    (void)WriteU32At(image, entry + 12, table.newLength);
    std::copy_n(table.newData.begin(), table.newLength, image.begin() + table.newOffset);
  }

  // The name-ID-13 texts are written before the checksum pass, so the head adjustment covers the
  // final name bytes and the name table's recomputed checksum.
  if (const int code = WriteNameId13Texts(oldPath, progress, ownerWindow, total, index);
      code != kOk) {
    return code;
  }
  if (const int code = RecalcCheckSum(oldPath, progress, ownerWindow, total, index); code != kOk) {
    return code;
  }

  int result = kOk;
  // A stop at step 90 does not abandon the rebuild: the image is still written and summed, and
  // only the result says kStopped.
  if (reporter.Report(90, "%sのファイルを作成しています。")) result = kStopped;

  // Only newFontLength bytes leave the buffer; the rounding bytes and the extra byte are never
  // written.
  const std::span<const uint8_t> written(newFont.data(), newFontLength);
  if (output == RebuildOutput::kFile) {
    if (!platform::WriteWholeFile(platform_, outPath, written,
                                  platform::CreateMode::kCreateAlways)) {
      // A failed write returns before expectedFileSum grows.
      return kCannotCreate;
    }
  }
  // WordSum covers only whole 4-byte groups, so for 1001 bytes it covers the first 1000. The
  // result is added to expectedFileSum, not assigned.
  expectedFileSum += WordSum(written, newFontLength / 4 * 4);
  // When the image has been written to a file it is released; when kept in memory, newFont is the
  // result.
  if (output == RebuildOutput::kFile) newFont = platform::ByteBuffer();
  return result;
}

int COpenTypeManager::WriteNameId13Texts(const std::string& oldPath,
                                         UpdateProgressCallback progress, OwnerWindow ownerWindow,
                                         int total, int index) {
  // Reads are bounded by newFontLength rather than by the larger buffer, so a name table that
  // reaches into the padding fails to read.
  const std::span<uint8_t> image(newFont.data(), std::min<size_t>(newFont.size(), newFontLength));
  const auto entry = FindDirectoryRecord(image, header.numTables, "name");
  // A missing name entry gives kNoName, while unreadable entry fields or name header fields give
  // kTableMismatch.
  if (!entry) return kNoName;
  uint32_t tableOffset = 0, tableLength = 0;
  uint16_t format = 0, count = 0, stringOffset = 0;
  if (!ReadU32At(image, *entry + 8, &tableOffset) || !ReadU32At(image, *entry + 12, &tableLength) ||
      !ReadU16At(image, size_t{tableOffset}, &format) ||
      !ReadU16At(image, size_t{tableOffset} + 2, &count) ||
      !ReadU16At(image, size_t{tableOffset} + 4, &stringOffset)) {
    return kTableMismatch;
  }

  const RebuildReporter reporter(oldPath, platform_.GetPathStyle(), progress, ownerWindow, total,
                                 index);
  // The report comes after the name header is read, so a malformed name table fails even when the
  // user would have stopped.
  if (reporter.Report(65, "%sのファイルにライセンス情報を書き込んでいます。")) return kStopped;

  for (size_t r = 0; r < count; ++r) {
    // Name records are 12 bytes each, after the 6-byte table header. Record 2 starts at
    // tableOffset + 30, with nameID at +6, length at +8 and offset at +10.
    const size_t at = size_t{tableOffset} + 6 + 12 * r;
    uint16_t platformID = 0, nameID = 0, length = 0, offset = 0;
    if (!ReadU16At(image, at, &platformID) || !ReadU16At(image, at + 6, &nameID) ||
        !ReadU16At(image, at + 8, &length) || !ReadU16At(image, at + 10, &offset)) {
      return kTableMismatch;
    }
    if (nameID != 13) continue;
    // The sum is taken in 64 bits, so its three parts cannot wrap before the range check.
    const uint64_t start = uint64_t{tableOffset} + stringOffset + offset;
    if (!RangeInside(start, length, image.size())) return kTableMismatch;
    // The string keeps the length the patch gave it; a shorter saved text ends in zeros.
    const Name13Text& text = platformID == 1 ? macName13 : winName13;
    auto dst = image.begin() + static_cast<std::ptrdiff_t>(start);
    std::fill_n(dst, length, 0);
    // With a length of 20 and a 12-byte text, all 20 bytes are zeroed and then 12 are copied; a
    // longer text is cut at the length.
    std::copy_n(text.begin(), std::min<size_t>(length, text.size()), dst);
  }

  // The start is clamped to the image, so an offset past its end gives an empty span instead of an
  // out-of-range subspan. The name table's checksum is then rewritten into its directory entry.
  const auto tableBytes = std::span<const uint8_t>(image).subspan(
      std::min<size_t>(tableOffset, image.size()));
  (void)WriteU32At(image, *entry + 4, TableChecksum(tableBytes, tableLength));
  return kOk;
}

int COpenTypeManager::RecalcCheckSum(const std::string& oldPath, UpdateProgressCallback progress,
                                     OwnerWindow ownerWindow, int total, int index) {
  const std::span<uint8_t> image(newFont);
  // The head lookup is limited to newFontLength, while the adjustment is prepared over the whole
  // buffer with newFontLength passed in.
  const bool hasHead = FindDirectoryRecord(image.first(std::min<size_t>(image.size(),
                                                                        newFontLength)),
                                           header.numTables, "head")
                           .has_value();
  std::optional<ChecksumAdjustment> adjustment;
  if (hasHead) {
    // The adjustment is prepared before the progress report, so a malformed head returns
    // kTableMismatch even if the user stops.
    adjustment = PrepareChecksumAdjustment(image, newFontLength, header.numTables);
    if (!adjustment) return kTableMismatch;  // a head table too short or outside the image
  }

  const RebuildReporter reporter(oldPath, platform_.GetPathStyle(), progress, ownerWindow, total,
                                 index);
  if (reporter.Report(75, "%sのファイルにチェックサムを再計算しています。")) return kStopped;
  // When there is no head, a stop at step 75 still takes precedence and returns kStopped rather
  // than kNoHead.
  if (!hasHead) return kNoHead;
  WriteChecksumAdjustment(image, *adjustment);
  return kOk;
}

}  // namespace refontis

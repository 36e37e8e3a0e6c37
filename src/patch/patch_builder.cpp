// Building a patch file from an old font and its revised version.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "otf/byte_reader.h"
#include "otf/format_text.h"
#include "patch/header_font_name.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"

namespace refontis {
namespace {

// The name table has a 6-byte header and 12-byte records, so record index 4 starts at 6 + 48 = 54.
// Its length is at 62 and its string offset at 64.
constexpr size_t kFifthRecord = 6 + 4 * 12;  // offset of name record index 4

// enoughRecords is false only when a name table exists but has fewer than 10 records, or when its
// header or fifth record cannot be read.
struct FifthName {
  bool enoughRecords = true;  // false: fewer than 10 name records
  uint16_t length = 0;
  std::vector<uint8_t> bytes;  // the string's bytes that lie inside the file
};

// The fifth name record's string of the font's first name table; no name table gives an empty
// string with enoughRecords set.
FifthName ReadFifthName(const COpenTypeManager& font) {
  FifthName name;
  const CTagObject* table = font.FindTable("name");
  if (table == nullptr) return name;
  uint16_t count = 0, stringOffset = 0, offset = 0;
  // Ten records are required even though only the fifth is read.
  if (!ReadU16At(table->data, 2, &count) || !ReadU16At(table->data, 4, &stringOffset) ||
      count < 10 || !ReadU16At(table->data, kFifthRecord + 8, &name.length) ||
      !ReadU16At(table->data, kFifthRecord + 10, &offset)) {
    name.enoughRecords = false;
    return name;
  }
  // The string is clipped to the table. With 100 bytes of data, start 90 and length 20, only 10
  // bytes are kept. A start at or past the end keeps none, while length stays as the record gives
  // it.
  const size_t start = size_t{stringOffset} + offset;
  if (start < table->data.size()) {
    const size_t n = std::min<size_t>(name.length, table->data.size() - start);
    name.bytes.assign(table->data.begin() + static_cast<std::ptrdiff_t>(start),
                      table->data.begin() + static_cast<std::ptrdiff_t>(start + n));
  }
  return name;
}

// The name as a text of at most 259 characters, as a zero-filled 260-byte buffer holds it.
std::string AsText(const FifthName& name) {
  std::string text(name.bytes.begin(), name.bytes.end());
  // The text ends at the first zero byte or at 259 bytes, whichever comes first. When find returns
  // npos, the 259 cap applies.
  text = text.substr(0, std::min<size_t>(text.find('\0'), 259));
  return text;
}

bool TablesEqual(const CTagObject& a, const CTagObject& b) {
  // Checksums and lengths are compared first, so the byte comparison runs only when lengths are
  // equal, taking that many bytes from each table's data.
  return a.checkSum == b.checkSum && a.length == b.length &&
         std::equal(a.data.begin(), a.data.begin() + a.length, b.data.begin());
}

}  // namespace

bool CMakeSabunData::LoadFonts(const std::string& oldPath, const std::string& newPath,
                               UpdateProgressCallback progress, OwnerWindow ownerWindow) {
  // Both managers are replaced before either font is loaded, so even a failed call leaves fresh
  // managers in place of any held before.
  oldFont = std::make_unique<COpenTypeManager>(platform_);
  newFont = std::make_unique<COpenTypeManager>(platform_);
  if (oldFont->LoadFont(oldPath, progress, ownerWindow, 1, 0) != 0) {
    platform_.ShowMessage(FormatText("旧フォントを読み込めません（%s）", oldPath));
    return false;
  }
  if (newFont->LoadFont(newPath, progress, ownerWindow, 1, 0) != 0) {
    platform_.ShowMessage(FormatText("新フォントを読み込めません（%s）", newPath));
    return false;
  }
  const FifthName oldName = ReadFifthName(*oldFont);
  if (!oldName.enoughRecords) {
    platform_.ShowMessage("旧フォントのフォント名取得に失敗しました");
    return false;
  }
  const FifthName newName = ReadFifthName(*newFont);
  if (!newName.enoughRecords) {
    platform_.ShowMessage("新フォントのフォント名取得に失敗しました");
    return false;
  }
  // The two fonts must give the same fifth-name text as AsText reads it.
  if (AsText(oldName) != AsText(newName)) {
    platform_.ShowMessage("旧フォントと新フォントの名前が一致しません");
    return false;
  }
  return true;
}

bool CMakeSabunData::MakeSabun(const std::string& outPath, BuilderProgressCallback progress,
                               OwnerWindow ownerWindow, int total, int index) {
  if (!oldFont || !newFont) return false;
  const CUpdateInfoCtrl& settings = CUpdateInfoCtrl::Instance();
  // Records follow the old font's table order. Each old tag must exist in the new font and have an
  // entry in the update settings, and a missing entry fails without a message.
  const size_t n = oldFont->tables.size();
  const std::string& fontNameText = oldFont->fileName;
  for (size_t t = 0; t < n; ++t) {
    const CTagObject& oldTable = *oldFont->tables[t];
    const CTagObject* newTable = newFont->FindTable(oldTable.tagText);
    if (newTable == nullptr) {
      platform_.ShowMessage("新しいタグデータと一致しません");
      return false;
    }
    const CUpdateInfoCtrl::Entry* entry = settings.Find(newTable->tagText);
    if (entry == nullptr) return false;

    auto record = std::make_unique<CSabunTagObject>();
    const bool unchanged = TablesEqual(oldTable, *newTable);
    // An unchanged table or a flag of 0 gives a record with no difference; every other table is
    // analysed.
    if (unchanged || entry->flag == 0) {
      // An unchanged table is placed as the new font has it; a changed one kept by flag 0
      // takes the old table's length and offset.
      const CTagObject& placed = unchanged ? *newTable : oldTable;
      record->SetFromNewTable(*newTable);
      record->hasDifference = false;
      record->length = placed.length;
      record->offset = placed.offset;
    } else {
      AnalysisProgress context{fontNameText, progress, ownerWindow, total, index,
                               static_cast<int>(n), static_cast<int>(t)};
      // The caller's analysis is tried first. When it is absent or returns false, CFF tables use
      // the window scan and all others use the longest match. The results of the default analyses
      // are not checked.
      if (tableAnalysis != nullptr && tableAnalysis(*record, oldTable, *newTable, context)) {
        // the caller's analysis described the table
      } else if (std::strcmp(newTable->tagText, "CFF ") == 0) {
        record->AnalyseByWindowScan(oldTable, *newTable, context);
      } else {
        record->AnalyseByLongestMatch(oldTable, *newTable, context);
      }
    }
    records.push_back(std::move(record));

    if (ownerWindow != nullptr && progress != nullptr) {
      // current is the share of tables done: table 3 of 8 gives 37. overall adds this font's
      // start, so index 1 of 3 gives 33 + 12 = 45. Reports are made only when both owner and
      // callback are present.
      const int current = static_cast<int>((t + 1) * 100 / n);
      progress(index * 100 / total + current / total, current,
               FormatText("%sのフォントの%sのタグを解析中です", fontNameText, newTable->tagText).c_str(),
               ownerWindow);
    }
  }
  if (!WritePatchFile(outPath)) {
    platform_.ShowMessage(FormatText("差分データ作成に失敗（%s）", outPath));
    return false;
  }
  if (ownerWindow != nullptr && progress != nullptr) {
    // Computed in floating point and then truncated: index 1 of 3 gives 33.3 + 33.3, which is
    // reported as 66.
    const int overall = static_cast<int>(index * 100.0 / total + 100.0 / total);
    progress(overall, 100, FormatText("%sのフォントのパッチファイルを作成しました。", fontNameText).c_str(),
             ownerWindow);
  }
  return true;
}

bool CMakeSabunData::WritePatchFile(const std::string& path) {
  if (!oldFont || !newFont) return false;
  const CTagObject* head = oldFont->FindTable("head");
  uint32_t revision = 0;
  // The revision is the old font's head field at byte 4; without it, no patch is written.
  if (head == nullptr || !ReadU32At(head->data, 4, &revision)) {
    platform_.ShowMessage("バージョン情報取得に失敗");
    return false;
  }
  PatchFontName name{};
  // With no name table, the header's name field stays all zeros.
  if (oldFont->FindTable("name") != nullptr) {
    const FifthName fifth = ReadFifthName(*oldFont);
    if (!fifth.enoughRecords) {
      platform_.ShowMessage("フォント名取得に失敗");
      return false;
    }
    // A longer name keeps its first 32 bytes: the search matches it by them, its stem and its
    // revision.
    name = HeaderFontNameField(fifth.bytes);
  }
  const size_t k = newFont->tables.size();
  // The table count is stored in a single header byte.
  if (k > 255) return false;

  // Sized from the areas this loop really writes: a tag repeated in the new font writes its
  // area once per table.
  uint64_t size = kPatchHeaderSize + kPatchRecordSize * k;
  for (size_t i = 0; i < k; ++i) {
    const CSabunTagObject* record = FindRecordByTag(newFont->tables[i]->tagText);
    if (record != nullptr && !record->encodedDifference.empty()) {
      size += record->encodedDifference.size();
    }
  }
  // Difference offsets are 32-bit, so a patch of 4 GiB or more is refused. With 12 tables, the
  // header and records alone take 53 + 216 = 269 bytes.
  if (size > uint64_t{0xFFFFFFFF}) return false;

  std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
  const std::span<uint8_t> out(bytes);
  // Header layout: magic at 0, name field at 4 to 35, revision at 36, new file size at 40, table
  // count at 44, and the eight date bytes at 45, ending at 53.
  std::copy_n(kPatchMagic, 4, bytes.begin());
  std::copy(name.begin(), name.end(), bytes.begin() + 4);
  const uint64_t date = CUpdateInfoCtrl::Instance().revisionDate;
  const auto newSize = static_cast<uint32_t>(newFont->fileLength);
  (void)WriteU32At(out, 36, revision);
  (void)WriteU32At(out, 40, newSize);
  bytes[44] = static_cast<uint8_t>(k);
  (void)WriteU64At(out, 45, date);
  // The object's own header fields are set to match what was written.
  std::copy_n(kPatchMagic, 4, magic.begin());
  fontName = name;
  fontRevision = revision;
  newFileSize = newSize;
  tableCount = static_cast<uint8_t>(k);
  std::copy_n(bytes.begin() + 45, 8, revisionDate.begin());

  size_t r = kPatchHeaderSize + kPatchRecordSize * k;
  // Records are written in the new font's table order, 18 bytes each: tag, index, offsetIndex,
  // difference offset at +6, length at +10 and offset at +14. The length and offset are taken from
  // the new table.
  for (size_t i = 0; i < k; ++i) {
    const CTagObject& table = *newFont->tables[i];
    const size_t at = kPatchHeaderSize + kPatchRecordSize * i;
    std::copy(table.tag.begin(), table.tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes[at + 4] = static_cast<uint8_t>(i);
    bytes[at + 5] = static_cast<uint8_t>(table.offsetIndex);
    uint32_t differenceOffset = 0;
    CSabunTagObject* record = FindRecordByTag(table.tagText);
    // Difference areas always follow the records, so a difference offset of 0 can only mean a
    // table without one.
    if (record != nullptr && !record->encodedDifference.empty()) {
      std::copy(record->encodedDifference.begin(), record->encodedDifference.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(r));
      differenceOffset = static_cast<uint32_t>(r);
      record->differenceOffset = differenceOffset;
      r += record->encodedDifference.size();
    }
    (void)WriteU32At(out, at + 6, differenceOffset);
    (void)WriteU32At(out, at + 10, table.length);
    (void)WriteU32At(out, at + 14, table.offset);
  }
  // patchSize is set even if writing the file fails.
  patchSize = bytes.size();
  return platform::WriteWholeFile(platform_, path, bytes, platform::CreateMode::kCreateAlways);
}

}  // namespace refontis

// The per-font update job: rebuild an installed font through a temporary file, swap it in
// through a staging file beside it and verify it; the installed font is never left corrupt.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "otf/checksum.h"
#include "otf/format_text.h"
#include "otf/open_type_manager.h"
#include "otf/path_parts.h"
#include "patch/result_codes.h"
#include "platform/text_encoding.h"
#include "search/folder_check_ctrl.h"
#include "update/safe_replace.h"

namespace refontis {
namespace {

// The progress page's second line for a font in use, whose swap waits for the next start.
constexpr char kReplacedAtRestartLine[] =
    "使用中のため、Windowsの再起動時にファイルを置き換えます。";

// The sum of the file's big-endian words over its first length / 4 words; nothing when it
// cannot be read back whole. Read in pieces: a second copy of a large font in memory would
// cost more than the reading.
std::optional<uint32_t> ReadBackSum(platform::Platform& platform, const std::string& path) {
  auto file = platform.OpenForRead(path, platform::ShareMode::kShared);
  if (!file) return std::nullopt;
  const int64_t length = file->Length();
  if (length <= 0) return std::nullopt;
  std::vector<uint8_t> piece(size_t{1} << 20);  // a multiple of 4: words never straddle pieces
  uint32_t sum = 0;
  int64_t done = 0;
  while (done < length) {
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(length - done, int64_t(piece.size())));
    const int64_t got = file->Read(std::span<uint8_t>(piece.data(), want));
    if (got != static_cast<int64_t>(want)) return std::nullopt;
    sum += WordSum(piece, want / 4 * 4);
    done += got;
  }
  return sum;
}

// Puts the original font back by the same kind of swap, from the bytes still in memory: never
// by writing over the installed file.
void RestoreOriginal(platform::Platform& platform, platform::InstalledFile& installed,
                     const std::string& fontFileName, std::span<const uint8_t> original) {
  constexpr int kAttempts = 3;
  const uint32_t sum = WordSum(original, original.size() / 4 * 4);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (SwapInBytes(platform, installed, fontFileName, original, sum, /*allowRestart=*/false) ==
        SwapOutcome::kReplaced) {
      return;
    }
  }
}

// Whether the loaded font identifies (fifth name and head revision) as another font than the
// one the patch was made for.
bool HoldsAnotherFont(COpenTypeManager& font, const PatchEntry& entry) {
  std::string name;
  uint32_t revision = 0;
  bool haveName = false, haveRevision = false;
  for (size_t i = 0; i < font.header.numTables && !haveName; ++i) {
    haveName = font.ReadFontName(font.DirectoryRecord(i), &name);
  }
  for (size_t i = 0; i < font.header.numTables && !haveRevision; ++i) {
    haveRevision = font.ReadFontRevision(font.DirectoryRecord(i), &revision);
  }
  // Unidentified fonts take the usual way, to the code that says what is wrong with them.
  return haveName && haveRevision && (revision != entry.version || name != entry.headerFontName);
}

// Step 6 to 8: the revised font from the temporary file goes in the installed file's place in
// one step, is reported and verified; on a failed verification the original goes back.
int SwapInRevisedFont(platform::Platform& platform, platform::InstalledFile& installed,
                      const std::string& path, const std::string& systemPath,
                      const std::string& fileName, const std::string& tempPath,
                      std::span<const uint8_t> original, uint32_t expectedFileSum,
                      UpdateProgressCallback progress, OwnerWindow ownerWindow, int count,
                      int index, bool* scheduled) {
  // What the temporary file holds must be what the rebuild wrote before it goes anywhere.
  const auto revised = platform::ReadWholeFile(platform, tempPath, platform::ShareMode::kShared, 0);
  if (!revised || WordSum(*revised, revised->size() / 4 * 4) != expectedFileSum) {
    return kUpdateCannotCreateTemp;
  }
  const SwapOutcome swap =
      SwapInBytes(platform, installed, fileName, *revised, expectedFileSum, /*allowRestart=*/true);
  if (swap == SwapOutcome::kCannotStage) return kUpdateCannotCreateTemp;
  if (swap == SwapOutcome::kSwapFailed) return kUpdateCopyFailed;

  const std::string line1 = FormatText("%sの改訂をしています。", path);
  (void)ReportProgress(progress, ownerWindow, (index + 1) * 100 / count, 100, line1.c_str(),
                       swap == SwapOutcome::kScheduled
                           ? kReplacedAtRestartLine
                           : "テンポラリフォルダからファイルをコピーしています。");
  // A font in use keeps its old file until the system starts again; its staging file was
  // verified before the swap was left to the system.
  if (swap == SwapOutcome::kScheduled) {
    *scheduled = true;
    return kUpdateOk;
  }

  const auto sum = ReadBackSum(platform, systemPath);
  const int result =
      !sum ? kUpdateReadBackFailed : (*sum == expectedFileSum ? kUpdateOk : kUpdateSumMismatch);
  if (result != kUpdateOk) RestoreOriginal(platform, installed, fileName, original);
  return result;
}

// The file name of a path in the system's form. Its separator byte is never part of a character
// there (no code page 932 trail byte), so the last one ends the folder.
std::string SystemFileName(const std::string& systemPath, char separator) {
  const size_t cut = systemPath.rfind(separator);
  return cut == std::string::npos ? systemPath : systemPath.substr(cut + 1);
}

}  // namespace

int COpenTypeManager::UpdateFont(const std::string& path, uint32_t versionKey,
                                 UpdateProgressCallback progress, OwnerWindow ownerWindow,
                                 int count, int index) {
  const auto systemPath = platform::SystemFormOfGivenPath(path);
  if (!systemPath) return kUpdateFontUnusable;  // no file has this name
  return UpdateFont(path, *systemPath, versionKey, progress, ownerWindow, count, index);
}

int COpenTypeManager::UpdateFont(const std::string& path, const std::string& systemPath,
                                 uint32_t versionKey, UpdateProgressCallback progress,
                                 OwnerWindow ownerWindow, int count, int index) {
  swapScheduled = false;
  // Opened once, without following a link: the swap later acts on this very file and folder.
  const auto installed = platform_.OpenInstalledFile(systemPath);
  if (!installed) return kUpdateFontUnusable;
  swapRefusedOn = installed->NonAtomicFileSystem();
  if (const int loaded = LoadInstalledFont(path, *installed, progress, ownerWindow, count, index);
      loaded != 0) {
    return loaded;
  }

  macName13 = EmptyName13Text();
  winName13 = EmptyName13Text();
  bool haveName13 = false;
  for (size_t i = 0; i < header.numTables && !haveName13; ++i) {
    haveName13 = ReadName13(DirectoryRecord(i), &macName13, &winName13);
  }
  if (!haveName13) return kUpdateFontUnusable;

  const PatchEntry* entry = CFolderCheckCtrl::Instance(platform_).FindPatchEntry(path, versionKey);
  if (entry == nullptr) {
    Release();
    return kUpdatePatchUnreadable;  // no patch for this font: nothing can rebuild it
  }

  // What a killed run left beside the font goes, whether or not the font needs revising now.
  // Staging files are named after the installed file as the system names it.
  const std::string systemFileName = SystemFileName(systemPath, platform_.Separator());
  RemoveStaleStagingFiles(*installed, systemFileName);

  // A font reached through a second path (a folder link) was revised by an earlier job of this
  // run; the patch applied to it again would copy bytes out of the revised tables and corrupt
  // it. A font that tells another name or revision than the patch's is left as it is.
  if (HoldsAnotherFont(*this, *entry)) {
    Release();
    return kUpdateOk;
  }

  // The original bytes stay loaded (the rebuild only reads them) until the replaced file has
  // been verified.
  const std::span<const uint8_t> original = FileContent();

  // Reserved exclusively: the rebuild then writes into our own new file, never through a link
  // planted in the shared temporary folder.
  const auto tempPath = platform::CreateTempFile(platform_, "", {});
  if (!tempPath) {
    Release();
    return kUpdateCannotCreateTemp;
  }

  int result = BuildNewFont(path, static_cast<int>(entry->resourceId), *tempPath, progress,
                            ownerWindow, count, index);
  if (result == kUpdateOk)
    result = SwapInRevisedFont(platform_, *installed, path, systemPath, systemFileName, *tempPath,
                               original, expectedFileSum, progress, ownerWindow, count, index,
                               &swapScheduled);
  platform_.DeleteFile(*tempPath);
  Release();
  return result;
}

}  // namespace refontis

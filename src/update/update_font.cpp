// The per-font update job: rebuild an installed font in memory, swap it in through a staging
// file beside it and verify it; the installed font is never left corrupt.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/patch_entry.h"
#include "otf/checksum.h"
#include "otf/format_text.h"
#include "otf/open_type_manager.h"
#include "otf/path_parts.h"
#include "patch/header_font_name.h"
#include "patch/result_codes.h"
#include "platform/text_encoding.h"
#include "update/safe_replace.h"

namespace refontis {
namespace {

// The progress page's second line for a font in use, whose swap waits for the next start.
constexpr char kReplacedAtRestartLine[] =
    "使用中のため、Windowsの再起動時にファイルを置き換えます。";

// Puts the original font back by the same kind of swap, from the bytes still in memory: never
// by writing over the installed file.
void RestoreOriginal(platform::Platform& platform, platform::InstalledFile& installed,
                     std::span<const uint8_t> original) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Checked as the revised font was: the original counts as back when the disk gives it back.
    if (SwapInBytes(platform, installed, original, /*allowRestart=*/false) ==
            SwapOutcome::kReplaced &&
        ReadBackAndCompare(installed, original) == ReadBackOutcome::kSame) {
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
  return haveName && haveRevision &&
         (revision != entry.version || !FontNameMatchesHeader(name, entry.headerFontName));
}

// Step 6 to 8: the revised font, from memory, goes in the installed file's place in one step,
// is reported and verified; on a failed verification the original goes back.
int SwapInRevisedFont(platform::Platform& platform, platform::InstalledFile& installed,
                      const std::string& path, std::span<const uint8_t> revised,
                      std::span<const uint8_t> original, UpdateProgressCallback progress,
                      OwnerWindow ownerWindow, int count, int index, bool* scheduled) {
  const SwapOutcome swap = SwapInBytes(platform, installed, revised, /*allowRestart=*/true);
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

  // Read back through the held folder and compared with the revised font still in memory: a
  // word sum would pass any valid font, the old one included.
  const ReadBackOutcome readBack = ReadBackAndCompare(installed, revised);
  const int result = readBack == ReadBackOutcome::kSame         ? kUpdateOk
                     : readBack == ReadBackOutcome::kUnreadable ? kUpdateReadBackFailed
                                                                : kUpdateSumMismatch;
  if (result != kUpdateOk) RestoreOriginal(platform, installed, original);
  return result;
}

}  // namespace

int COpenTypeManager::UpdateFont(const std::string& path, const PatchEntry& entry,
                                 UpdateProgressCallback progress, OwnerWindow ownerWindow,
                                 int count, int index) {
  const auto systemPath = platform::SystemFormOfGivenPath(path);
  if (!systemPath) return kUpdateFontUnusable;  // no file has this name
  return UpdateFont(path, *systemPath, entry, progress, ownerWindow, count, index);
}

int COpenTypeManager::UpdateFont(const std::string& path, const std::string& systemPath,
                                 const PatchEntry& entry, UpdateProgressCallback progress,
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

  // What a killed run left beside the font goes, whether or not the font needs revising now.
  // Staging files are named after the installed file as its held folder names it.
  RemoveStaleStagingFiles(*installed);

  // A font reached through a second path (a folder link) was revised by an earlier job of this
  // run; the patch applied to it again would copy bytes out of the revised tables and corrupt
  // it. A font that tells another name or revision than the patch's is left as it is.
  if (HoldsAnotherFont(*this, entry)) {
    Release();
    return kUpdateOk;
  }

  // The original bytes stay loaded (the rebuild only reads them) until the replaced file has
  // been verified.
  const std::span<const uint8_t> original = FileContent();

  // Rebuilt in memory: the revised font leaves the process only into the staging file beside
  // the installed one, through that file's handle, never through the shared temporary folder,
  // where another process could read, swap or link the file by its predictable name.
  int result =
      BuildNewFont(path, static_cast<int>(entry.resourceId), progress, ownerWindow, count, index);
  if (result == kUpdateOk)
    result = SwapInRevisedFont(platform_, *installed, path, NewFontImage(), original, progress,
                               ownerWindow, count, index, &swapScheduled);
  Release();
  return result;
}

}  // namespace refontis

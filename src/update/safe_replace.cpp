// Replacing an installed font through a staging file in its own folder.
#include "update/safe_replace.h"

#include <algorithm>

namespace refontis {
namespace {

bool SameContent(const platform::ByteBuffer& read, std::span<const uint8_t> bytes) {
  return std::equal(read.begin(), read.end(), bytes.begin(), bytes.end());
}

// What follows the stem at most: the dot, the time (a signed 64-bit number) and the random
// part (0 to 254), and the suffix.
constexpr size_t kStagingTailBytes = 1 + 20 + 3 + (sizeof kStagingSuffix - 1);

// Makes a complete, durable staging file of `bytes`; its name, or empty when none could be
// made. A name already taken (a leftover, or something planted) is never opened: another
// random part is drawn, a bounded number of times.
std::string MakeStagingFile(platform::Platform& platform, platform::InstalledFile& installed,
                            std::span<const uint8_t> bytes) {
  constexpr int kAttempts = 16;
  const std::string stem = StagingStemOf(installed.Leaf());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = stem + "." + std::to_string(platform.Time()) +
                             std::to_string(platform.Rand() % 255) + kStagingSuffix;
    auto file = installed.CreateStaging(name);
    if (!file) continue;
    const bool complete = file->Write(bytes) && file->Sync();
    const bool closed = file->Close();
    if (complete && closed) return name;
    installed.RemoveStaging(name);
    return {};
  }
  return {};
}

}  // namespace

std::string StagingStemOf(const std::string& fontFileName) {
  constexpr size_t kMaxStem = kMaxEntryNameBytes - kStagingTailBytes;
  if (fontFileName.size() <= kMaxStem) return fontFileName;
  // Cut before a whole character: never inside a UTF-8 sequence of the system form.
  size_t cut = kMaxStem;
  while (cut > 0 && (static_cast<unsigned char>(fontFileName[cut]) & 0xC0) == 0x80) --cut;
  return fontFileName.substr(0, cut);
}

bool IsStagingNameOf(const std::string& name, const std::string& fontFileName) {
  const std::string stem = StagingStemOf(fontFileName);
  const std::string suffix = kStagingSuffix;
  const size_t prefix = stem.size() + 1;
  if (name.size() <= prefix + suffix.size()) return false;
  if (name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.') return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const auto digits = std::string_view(name).substr(prefix, name.size() - prefix - suffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveStaleStagingFiles(platform::InstalledFile& installed) {
  const auto names = installed.FolderNames();
  if (!names) return;
  const std::string fontFileName = installed.Leaf();
  for (const std::string& name : *names) {
    // A staging file the system is to put in the font's place at its next start keeps the
    // promise of an earlier run: it is no leftover.
    if (IsStagingNameOf(name, fontFileName) && !installed.AwaitsRestart(name)) {
      installed.RemoveStaging(name);
    }
  }
}

SwapOutcome SwapInBytes(platform::Platform& platform, platform::InstalledFile& installed,
                        std::span<const uint8_t> bytes, bool allowRestart) {
  if (!installed.FolderHeld() || !installed.NonAtomicFileSystem().empty()) {
    return SwapOutcome::kSwapFailed;
  }
  const std::string staging = MakeStagingFile(platform, installed, bytes);
  if (staging.empty()) return SwapOutcome::kCannotStage;
  // What goes in the font's place is what the disk gives back, not what was handed to it; the
  // swap at the next start cannot be verified afterwards either.
  const auto staged = installed.ReadStaging(staging);
  if (!staged || !SameContent(*staged, bytes)) {
    installed.RemoveStaging(staging);
    return SwapOutcome::kCannotStage;
  }

  const platform::ReplaceResult swapped = installed.ReplaceWith(staging);
  if (swapped == platform::ReplaceResult::kReplaced) return SwapOutcome::kReplaced;
  if (swapped == platform::ReplaceResult::kInUse && allowRestart &&
      installed.ReplaceAtRestart(staging)) {
    return SwapOutcome::kScheduled;
  }
  installed.RemoveStaging(staging);
  return SwapOutcome::kSwapFailed;
}

ReadBackOutcome ReadBackAndCompare(platform::InstalledFile& installed,
                                   std::span<const uint8_t> bytes) {
  const auto read = installed.ReadBack();
  if (!read) return ReadBackOutcome::kUnreadable;
  return SameContent(*read, bytes) ? ReadBackOutcome::kSame : ReadBackOutcome::kDiffers;
}

}  // namespace refontis

// Replacing an installed font through a staging file in its own folder.
#include "update/safe_replace.h"

#include <algorithm>

#include "otf/checksum.h"

namespace refontis {
namespace {

uint32_t SumOfWholeWords(std::span<const uint8_t> bytes) {
  return WordSum(bytes, bytes.size() / 4 * 4);
}

// Makes a complete, durable staging file of `bytes`; its name, or empty when none could be
// made. A name already taken (a leftover, or something planted) is never opened: another
// random part is drawn, a bounded number of times.
std::string MakeStagingFile(platform::Platform& platform, platform::InstalledFile& installed,
                            const std::string& fontFileName, std::span<const uint8_t> bytes) {
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = fontFileName + "." + std::to_string(platform.Time()) +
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

bool IsStagingNameOf(const std::string& name, const std::string& fontFileName) {
  const std::string suffix = kStagingSuffix;
  const size_t prefix = fontFileName.size() + 1;
  if (name.size() <= prefix + suffix.size()) return false;
  if (name.compare(0, fontFileName.size(), fontFileName) != 0 || name[fontFileName.size()] != '.')
    return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const auto digits = std::string_view(name).substr(prefix, name.size() - prefix - suffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveStaleStagingFiles(platform::InstalledFile& installed, const std::string& fontFileName) {
  const auto names = installed.FolderNames();
  if (!names) return;
  for (const std::string& name : *names) {
    if (IsStagingNameOf(name, fontFileName)) installed.RemoveStaging(name);
  }
}

SwapOutcome SwapInBytes(platform::Platform& platform, platform::InstalledFile& installed,
                        const std::string& fontFileName, std::span<const uint8_t> bytes,
                        uint32_t expectedSum, bool allowRestart) {
  if (!installed.FolderHeld() || !installed.NonAtomicFileSystem().empty()) {
    return SwapOutcome::kSwapFailed;
  }
  const std::string staging = MakeStagingFile(platform, installed, fontFileName, bytes);
  if (staging.empty()) return SwapOutcome::kCannotStage;

  const platform::ReplaceResult swapped = installed.ReplaceWith(staging);
  if (swapped == platform::ReplaceResult::kReplaced) return SwapOutcome::kReplaced;
  if (swapped == platform::ReplaceResult::kInUse && allowRestart) {
    // The swap at the next start cannot be verified afterwards: the staging file is, now.
    const auto staged = installed.ReadStaging(staging);
    if (staged && SumOfWholeWords(*staged) == expectedSum && installed.ReplaceAtRestart(staging)) {
      return SwapOutcome::kScheduled;
    }
  }
  installed.RemoveStaging(staging);
  return SwapOutcome::kSwapFailed;
}

}  // namespace refontis

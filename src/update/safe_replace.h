// Replacing an installed font in one step: the new bytes become a complete, durable staging
// file beside the installed one, which then takes its place. At every instant the installed
// name holds either the whole old or the whole new file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"

namespace refontis {

// How a staging file's name ends: never ".otf", so neither the search nor a font loader takes
// it for a font.
inline constexpr char kStagingSuffix[] = ".rfxstage";

// Whether `name` is one of our staging files for the font file `fontFileName`:
// "<font file name>.<digits>.rfxstage".
bool IsStagingNameOf(const std::string& name, const std::string& fontFileName);

// Removes what an ended run left beside the font: its staging files, and nothing else.
void RemoveStaleStagingFiles(platform::InstalledFile& installed, const std::string& fontFileName);

enum class SwapOutcome {
  kReplaced,     // the installed name holds the new bytes
  kScheduled,    // the installed file is in use; the system puts the new bytes in place at its
                 // next start (the staging file was verified and stays)
  kCannotStage,  // no complete staging file could be made: nothing changed
  kSwapFailed,   // the swap failed, the installed file is no longer the one loaded, or its
                 // file system cannot replace it in one step
};

// Puts `bytes` in the installed file's place through a staging file. When the installed file
// is in use and `allowRestart` is set, the staging file's word sum is checked against
// `expectedSum` and the swap is left to the next start of the system.
SwapOutcome SwapInBytes(platform::Platform& platform, platform::InstalledFile& installed,
                        const std::string& fontFileName, std::span<const uint8_t> bytes,
                        uint32_t expectedSum, bool allowRestart);

}  // namespace refontis

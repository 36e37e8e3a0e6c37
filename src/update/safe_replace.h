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

// The longest name a folder entry may have: 255 UTF-16 units on Windows, 255 bytes on POSIX. A
// name in the system form (the UTF-8 of its UTF-16 units on Windows) that fits this many bytes
// fits both.
inline constexpr size_t kMaxEntryNameBytes = 255;

// What a staging name of the font file `fontFileName` starts with: the name itself, or, when
// the whole staging name could be longer than a folder takes, the name's first characters.
std::string StagingStemOf(const std::string& fontFileName);

// Whether `name` is one of our staging files for the font file `fontFileName`:
// "<staging stem>.<digits>.rfxstage".
bool IsStagingNameOf(const std::string& name, const std::string& fontFileName);

// Removes what an ended run left beside the installed font: its staging files, and nothing
// else; a staging file that the system is to rename at its next start stays.
void RemoveStaleStagingFiles(platform::InstalledFile& installed);

enum class SwapOutcome {
  kReplaced,     // the installed name holds the new bytes
  kScheduled,    // the installed file is in use; the system puts the new bytes in place at its
                 // next start (the staging file was verified and stays)
  kCannotStage,  // no complete staging file could be made: nothing changed
  kSwapFailed,   // the swap failed, the installed file is no longer the one loaded, or its
                 // file system cannot replace it in one step
};

// Puts `bytes` in the installed file's place through a staging file named after the name the
// held folder knows, which is read back and compared with `bytes` before it is renamed or
// scheduled. When the installed file is in use and `allowRestart` is set, the swap is left to
// the next start of the system.
SwapOutcome SwapInBytes(platform::Platform& platform, platform::InstalledFile& installed,
                        std::span<const uint8_t> bytes, bool allowRestart);

enum class ReadBackOutcome {
  kSame,        // the file under the installed name holds exactly `bytes`
  kUnreadable,  // it cannot be read back, or is no longer the file that was put there
  kDiffers,     // it holds other content
};

// Reads the installed file back through its folder and compares it byte for byte with `bytes`.
ReadBackOutcome ReadBackAndCompare(platform::InstalledFile& installed,
                                   std::span<const uint8_t> bytes);

}  // namespace refontis

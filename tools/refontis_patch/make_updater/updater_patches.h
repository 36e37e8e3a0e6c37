// Building one maker patch and proving it before it is kept.
#pragma once

#include <cstdint>
#include <string>

#include "make_updater/maker_checks.h"
#include "make_updater/maker_folder.h"
#include "platform/platform.h"

namespace refontis::tools {

enum class PatchAnalysis { kDefault, kCompact };

// The analysis every patch of an updater is built with; the one place that chooses it.
inline constexpr PatchAnalysis kUpdaterPatchAnalysis = PatchAnalysis::kCompact;

// Builds the patch from the pair's old to its new font into `patchPath` (every changed table
// described by its difference), rebuilds the old font with it in memory and compares every
// table with the new font's, and checks that its header names the font as the search will
// identify it. Empty on success, else the one-line problem. `loaded`: the pair's fonts as
// CheckFontPair loaded them (names already compared), or nothing to load them here.
std::string BuildProvenPatch(platform::Platform& platform, const FontPair& pair,
                             const FontIdentity& identity, uint64_t revisionDate,
                             const std::string& patchPath, LoadedPair loaded = {});

}  // namespace refontis::tools

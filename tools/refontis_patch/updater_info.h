// refontis-patch info on an updater: the data it carries, the patches inside its compressed
// payload among them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace refontis::tools {

// Whether the file is an updater program (a Windows program, or a Linux one with data appended)
// rather than a patch.
bool LooksLikeUpdater(std::span<const uint8_t> file);

// Prints what the updater carries; 1 with the reason when its data cannot be read.
int UpdaterInfo(const std::string& path, std::span<const uint8_t> file, bool json);

}  // namespace refontis::tools

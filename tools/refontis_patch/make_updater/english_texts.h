// The maker's English start-page lines (heading.en=, titleN.en=): checked as the Japanese ones
// are, and refused for a title that does not exist.
#pragma once

#include <string>
#include <vector>

#include "make_updater/maker_checks.h"
#include "make_updater/maker_folder.h"

namespace refontis::tools {

// Fills `texts`' English heading and lines (one per title, empty where none is given).
void CheckEnglishTexts(const MakerFolder& folder, UpdaterTexts* texts,
                       std::vector<std::string>* problems);

}  // namespace refontis::tools

// What make-updater tells the maker once the updater is made: every font with its stem and the
// name and revision the updater's search will match it by.
#pragma once

#include <vector>

#include "make_updater/maker_checks.h"
#include "make_updater/maker_folder.h"

namespace refontis::tools {

// One line per pair, in file-name order, on stdout. A name longer than a patch header holds is
// shown as the first 32 bytes the search matches, marked "(cut)".
void PrintMatchSummary(const MakerFolder& folder, const std::vector<FontIdentity>& identities);

}  // namespace refontis::tools

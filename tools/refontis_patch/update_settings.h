// The builder's update settings as the maker's commands start them.
#pragma once

#include "otf/open_type_manager.h"

namespace refontis::tools {

// Starts the update settings afresh with every table of `newFont` at flag 1: each table is
// described by its difference when it changed. The revision date is left to the caller.
void SelectEveryTableOf(const COpenTypeManager& newFont);

}  // namespace refontis::tools

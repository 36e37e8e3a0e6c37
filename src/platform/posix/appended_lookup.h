// The POSIX program's own resources: those a maker appended to a copy of it.
#pragma once

#include <string>

#include "platform/resource_table.h"

namespace refontis::platform {

// Adds the resources appended to the program file at `path` to `table`. False, with the table
// unchanged, when the file carries none or their bytes do not hold together.
bool LoadAppendedResources(const std::string& path, ResourceTable& table);

}  // namespace refontis::platform

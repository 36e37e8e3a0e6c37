// The renames the system carries out at its next start, as the Session Manager keeps them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/file_calls.h"

namespace refontis::platform {

// The paths a pending-renames value names, sources and targets alike, each without its
// "\??\" and "!" marks (REG_MULTI_SZ, with the empty target of a deletion inside it).
std::vector<std::wstring> PathsOfPendingRenames(std::wstring_view value);

// Whether the renames pending for the next start (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT)
// name `path` (a full path, "\\?\" form allowed); also true when they cannot be read, so that
// nothing they might name is taken for a leftover.
bool NamedByPendingRenames(const FileCalls& calls, const std::wstring& path);

}  // namespace refontis::platform

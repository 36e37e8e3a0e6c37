// Which of the entries a system listed a walk may see: the rules shared by every back-end, apart
// from the system calls that gather the facts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace refontis::platform {

// The Windows attribute of a link, junction or mount point (any entry the system redirects).
inline constexpr uint32_t kAttributeReparsePoint = 0x400;

// One entry as the system listed it. `name` is nothing when code page 932 cannot hold it.
struct ListedEntry {
  std::optional<std::string> name;
  uint32_t attributes = 0;
};

// Where a redirected folder leads, seen from the folder that lists it.
enum class LinkTarget { kSameVolume, kOtherVolume, kUnknown };

// The entries a walk may see, in listing order: names code page 932 cannot hold are left out
// (a replacement character would name another file, or none), and so is every redirected folder
// that does not lead to the listed folder's own volume, as the walk stays on its drive; a
// target that cannot be told counts as another volume. `whereLinkLeads` is asked only for
// redirected folders, by name.
std::vector<FolderEntry> WalkableEntries(
    const std::vector<ListedEntry>& listed,
    const std::function<LinkTarget(const std::string&)>& whereLinkLeads);

}  // namespace refontis::platform

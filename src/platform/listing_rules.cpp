// Which listed entries a walk may see.
#include "platform/listing_rules.h"

namespace refontis::platform {

std::vector<FolderEntry> WalkableEntries(
    const std::vector<ListedEntry>& listed,
    const std::function<LinkTarget(const std::string&)>& whereLinkLeads) {
  std::vector<FolderEntry> entries;
  entries.reserve(listed.size());
  for (const ListedEntry& entry : listed) {
    // '?' cannot be part of a Windows file name: where it appears, a character was lost.
    if (!entry.name || entry.name->empty() || entry.name->find('?') != std::string::npos) {
      continue;
    }
    if (IsRemoteOnlyEntry(entry.attributes)) continue;
    const bool folder = (entry.attributes & kAttributeDirectory) != 0;
    const bool redirected = IsLinkEntry(entry.attributes, entry.reparseTag);
    if (folder && redirected && *entry.name != "." && *entry.name != ".." &&
        whereLinkLeads(*entry.name) != LinkTarget::kSameVolume) {
      continue;
    }
    entries.push_back({*entry.name, entry.attributes});
  }
  return entries;
}

}  // namespace refontis::platform

// Which listed entries a walk may see.
#include "platform/listing_rules.h"

namespace refontis::platform {

std::vector<FolderEntry> WalkableEntries(
    const std::vector<ListedEntry>& listed,
    const std::function<LinkTarget(const std::string&)>& whereLinkLeads) {
  std::vector<FolderEntry> entries;
  entries.reserve(listed.size());
  for (const ListedEntry& entry : listed) {
    FolderEntry walkable;
    if (entry.system) {
      // An entry whose system name is empty cannot be reached, so it is skipped.
      if (entry.system->empty()) continue;
      walkable.exact = entry.name.has_value();
      walkable.name = entry.name ? *entry.name : entry.shown;
      // The system name is kept only when it differs from the name, and SystemName() then returns
      // it for the link check below.
      if (walkable.name != *entry.system) walkable.systemName = entry.system;
    } else {
      // '?' cannot be part of a Windows file name: where it appears, a character was lost.
      if (!entry.name || entry.name->empty() || entry.name->find('?') != std::string::npos) {
        continue;
      }
      walkable.name = *entry.name;
    }
    walkable.attributes = entry.attributes;
    // Cloud placeholders are dropped before any link question is asked, so reading their
    // attributes never fetches anything.
    if (IsRemoteOnlyEntry(entry.attributes)) continue;
    const bool folder = (entry.attributes & kAttributeDirectory) != 0;
    const bool redirected = IsLinkEntry(entry.attributes, entry.reparseTag);
    const std::string& system = walkable.SystemName();
    // "." and ".." are never passed to whereLinkLeads; both kOtherVolume and kUnknown drop the
    // folder.
    if (folder && redirected && system != "." && system != ".." &&
        whereLinkLeads(system) != LinkTarget::kSameVolume) {
      continue;
    }
    entries.push_back(std::move(walkable));
  }
  return entries;
}

}  // namespace refontis::platform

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

// The Windows attribute of a reparse point: a link, junction or mount point, but also a cloud
// file, a deduplicated or a compressed file, which are ordinary files.
inline constexpr uint32_t kAttributeReparsePoint = 0x400;
// Attributes of a cloud placeholder whose data is not on the disk (the SDK of the build may
// predate them): reading such a file, or listing such a folder, fetches it from the network.
inline constexpr uint32_t kAttributeOffline = 0x1000;
inline constexpr uint32_t kAttributeRecallOnOpen = 0x00040000;
inline constexpr uint32_t kAttributeRecallOnDataAccess = 0x00400000;
// The reparse tags of a symbolic link and of a junction or mount point; a tag with this bit set
// names another place (a name surrogate), any other tag an ordinary file or folder.
inline constexpr uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr uint32_t kReparseTagMountPoint = 0xA0000003;
inline constexpr uint32_t kReparseTagNameSurrogateBit = 0x20000000;

// Whether an entry leads elsewhere: only a name surrogate does. No reparse point carries the
// tag 0; a listing that gives it has not told the tag (Wine's), and the entry may be a link.
constexpr bool IsLinkEntry(uint32_t attributes, uint32_t reparseTag) {
  return (attributes & kAttributeReparsePoint) != 0 &&
         (reparseTag == 0 || (reparseTag & kReparseTagNameSurrogateBit) != 0);
}
// Whether an entry's data is in the cloud only.
constexpr bool IsRemoteOnlyEntry(uint32_t attributes) {
  return (attributes &
          (kAttributeOffline | kAttributeRecallOnOpen | kAttributeRecallOnDataAccess)) != 0;
}

// One entry as the system listed it. `name` is its exact code page 932 text, nothing when code
// page 932 cannot hold it; `system`, when given, is its system name and `shown` the text with
// stand-ins. An entry without a system name is reached through `name` only.
struct ListedEntry {
  std::optional<std::string> name;
  uint32_t attributes = 0;
  uint32_t reparseTag = 0;  // meaningful with kAttributeReparsePoint
  std::optional<std::string> system = std::nullopt;
  std::string shown = {};
};

// Where a redirected folder leads, seen from the folder that lists it.
enum class LinkTarget { kSameVolume, kOtherVolume, kUnknown };

// The entries a walk may see, in listing order: names that nothing can reach are left out (no
// system name and no exact code page 932 text, or a '?' the system put for a lost character:
// such a text would name another file, or none), so are cloud placeholders whose
// data is not on the disk (a walk must not download them), and so is every redirected folder
// that does not lead to the listed folder's own volume, as the walk stays on its drive; a
// target that cannot be told counts as another volume. `whereLinkLeads` is asked only for
// redirected folders, by system name.
std::vector<FolderEntry> WalkableEntries(
    const std::vector<ListedEntry>& listed,
    const std::function<LinkTarget(const std::string&)>& whereLinkLeads);

}  // namespace refontis::platform

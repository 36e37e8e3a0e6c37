// Files a walk saw and the program removes after the run (the download folders' product-code
// files). Such a folder belongs to a standard user, who may turn it into a junction, or plant
// links in it, between the walk and the removal: the removal therefore holds the folder (no
// shared deletion, opened as itself), checks that it is the folder the walk saw, opens the file
// relative to it as itself, checks that it is the file the walk saw, and deletes it through
// that handle. No path is looked up below the folder.
#include <cstring>

#include "platform/win32/file_calls.h"
#include "platform/win32/handle_ops.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace refontis::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr ULONG kFileOpen = 0x00000001;

FileKey KeyOf(const FileIdentity& identity) {
  FileKey key{identity.volume, 0, 0};
  static_assert(sizeof identity.id == sizeof key.high + sizeof key.low);
  std::memcpy(&key.high, identity.id, sizeof key.high);
  std::memcpy(&key.low, identity.id + sizeof key.high, sizeof key.low);
  return key;
}

struct Split {
  std::wstring folder;  // with its trailing backslash
  std::wstring leaf;
};

std::optional<Split> SplitPath(const std::string& path) {
  const auto wide = WidePathForCalls(path);
  if (!wide) return std::nullopt;
  const size_t slash = wide->rfind(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= wide->size()) return std::nullopt;
  return Split{wide->substr(0, slash + 1), wide->substr(slash + 1)};
}

// The folder itself (a junction in its place is opened as the junction), when it is a folder.
std::optional<EntryFacts> OpenFolder(const FileCalls& calls, const std::wstring& path, ULONG share,
                                     CallsHandle* folder) {
  *folder = CallsHandle(calls, calls.createFileW(path.c_str(), kFolderAccess, share, nullptr,
                                                 OPEN_EXISTING, kAsItself, nullptr));
  if (!folder->valid()) return std::nullopt;
  const auto facts = FactsOf(calls, folder->get());
  if (!facts || !facts->IsDirectory() || facts->IsLink()) return std::nullopt;
  return facts;
}

}  // namespace

std::optional<SeenFile> SeeFileWith(const FileCalls& calls, const std::string& path) {
  const auto split = SplitPath(path);
  if (!split) return std::nullopt;
  CallsHandle folder;
  const auto folderFacts = OpenFolder(calls, split->folder, kShareAll, &folder);
  if (!folderFacts) return std::nullopt;
  Opened file =
      OpenInFolder(calls, folder.get(), split->leaf, FILE_READ_ATTRIBUTES, kShareAll, kFileOpen);
  if (!file.handle.valid()) return std::nullopt;
  const auto facts = FactsOf(calls, file.handle.get());
  if (!facts || facts->IsLink() || facts->IsDirectory()) return std::nullopt;
  return SeenFile{path, KeyOf(folderFacts->identity), KeyOf(facts->identity)};
}

bool DeleteSeenFileWith(const FileCalls& calls, const SeenFile& seen) {
  const auto split = SplitPath(seen.path);
  if (!split) return false;
  // Without shared deletion nobody renames the folder away, or puts a junction in its place,
  // while the file is removed.
  CallsHandle folder;
  const auto folderFacts =
      OpenFolder(calls, split->folder, FILE_SHARE_READ | FILE_SHARE_WRITE, &folder);
  if (!folderFacts || KeyOf(folderFacts->identity) != seen.folder) return false;
  Opened file = OpenInFolder(calls, folder.get(), split->leaf, DELETE | FILE_READ_ATTRIBUTES,
                             kShareAll, kFileOpen);
  if (!file.handle.valid()) return false;
  const auto facts = FactsOf(calls, file.handle.get());
  if (!facts || facts->IsLink() || facts->IsDirectory() || KeyOf(facts->identity) != seen.file) {
    return false;
  }
  return MarkForDeletion(calls, file.handle.get()) == ERROR_SUCCESS;
}

std::optional<SeenFile> Win32Platform::SeeFile(const std::string& path) {
  return SeeFileWith(SystemFileCalls(), path);
}

bool Win32Platform::DeleteSeenFile(const SeenFile& seen) {
  return DeleteSeenFileWith(SystemFileCalls(), seen);
}

}  // namespace refontis::platform

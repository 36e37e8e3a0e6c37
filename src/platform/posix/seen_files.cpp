// Files a walk saw and the program removes after the run. Their folder may belong to another
// user, who can swap it for a link, or plant one in it, after the walk: the removal opens the
// folder itself (never through a link in its last component), checks that it is the folder the
// walk saw, and removes the entry relative to it when it is still the file the walk saw.
// unlinkat never follows a link; an entry swapped in between the look and the removal can only
// be one of the folder's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

FileKey KeyOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), 0, static_cast<uint64_t>(st.st_ino)};
}

class Folder {
 public:
  explicit Folder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct Split {
  std::string folder;
  std::string leaf;
};

std::optional<Split> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return std::nullopt;
  return Split{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Who the folder and its entry are; nothing when either is missing or the entry is no plain file.
std::optional<std::pair<FileKey, FileKey>> Keys(const Folder& folder, const std::string& leaf) {
  struct stat folderStat {};
  struct stat fileStat {};
  if (folder.fd() < 0 || ::fstat(folder.fd(), &folderStat) != 0 ||
      ::fstatat(folder.fd(), leaf.c_str(), &fileStat, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(fileStat.st_mode)) {
    return std::nullopt;
  }
  return std::make_pair(KeyOf(folderStat), KeyOf(fileStat));
}

}  // namespace

std::optional<SeenFile> PosixPlatform::SeeFile(const std::string& path) {
  const auto split = SplitPath(path);
  if (!split) return std::nullopt;
  const Folder folder(split->folder);
  const auto keys = Keys(folder, split->leaf);
  if (!keys) return std::nullopt;
  return SeenFile{path, keys->first, keys->second};
}

bool PosixPlatform::DeleteSeenFile(const SeenFile& seen) {
  const auto split = SplitPath(seen.path);
  if (!split) return false;
  const Folder folder(split->folder);
  const auto keys = Keys(folder, split->leaf);
  if (!keys || keys->first != seen.folder || keys->second != seen.file) return false;
  return ::unlinkat(folder.fd(), split->leaf.c_str(), 0) == 0;
}

}  // namespace refontis::platform

// Safe replacement of an installed file on POSIX: everything relative to the folder opened
// once, the file checked by device and inode before rename(2) puts the new one in its place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>

#include "platform/posix/posix_platform.h"
#include "platform/posix/volume_rules.h"

namespace refontis::platform {
namespace {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::optional<ByteBuffer> ReadFd(int fd, size_t slack) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size <= 0 || st.st_size > std::numeric_limits<int32_t>::max()) return std::nullopt;
  const size_t length = static_cast<size_t>(st.st_size);
  ByteBuffer bytes;
  try {
    bytes = ZeroedBuffer(length + slack);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

class StagingFile : public WritableFile {
 public:
  // `finish` gives the file the installed file's mode and owner before it is closed.
  StagingFile(int fd, const struct stat& installed) : fd_(fd), installed_(installed) {}
  ~StagingFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Write(std::span<const uint8_t> bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool Sync() override {
    if (fd_ < 0) return false;
    // A non-root caller cannot give a file away; the file then stays the caller's, which owns
    // the folder's files it may revise anyway.
    struct stat own {};
    if (::fstat(fd_, &own) == 0 &&
        (own.st_uid != installed_.st_uid || own.st_gid != installed_.st_gid)) {
      (void)::fchown(fd_, installed_.st_uid, installed_.st_gid);
    }
    if (::fchmod(fd_, installed_.st_mode & 0777) != 0) return false;
    return ::fsync(fd_) == 0;
  }
  bool Close() override {
    if (fd_ < 0) return false;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
  struct stat installed_;
};

class PosixInstalledFile : public InstalledFile {
 public:
  PosixInstalledFile(std::string givenPath, std::string folderPath, std::string name, int folderFd,
                     int fileFd, const struct stat& folderStat, const struct stat& fileStat)
      : givenPath_(std::move(givenPath)),
        folderPath_(std::move(folderPath)),
        name_(std::move(name)),
        folderFd_(folderFd),
        fileFd_(fileFd),
        folder_(IdentityOf(folderStat)),
        file_(IdentityOf(fileStat)),
        fileStat_(fileStat) {}
  ~PosixInstalledFile() override {
    if (fileFd_ >= 0) ::close(fileFd_);
    ::close(folderFd_);
  }

  std::string Leaf() const override { return name_; }

  // Told from the held folder, not from a path.
  std::string NonAtomicFileSystem() const override { return NonAtomicFileSystemOf(folderFd_); }

  std::optional<ByteBuffer> Content(size_t slack) override {
    if (fileFd_ < 0) return std::nullopt;
    return ReadFd(fileFd_, slack);
  }

  std::unique_ptr<WritableFile> CreateStaging(const std::string& name) override {
    // Readable by the owner alone until it is complete; the installed mode comes at Sync.
    const int fd = ::openat(folderFd_, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
      ::close(fd);
      (void)::unlinkat(folderFd_, name.c_str(), 0);
      return nullptr;
    }
    staged_[name] = IdentityOf(made);
    return std::make_unique<StagingFile>(fd, fileStat_);
  }

  std::optional<ByteBuffer> ReadStaging(const std::string& name) override {
    const auto known = staged_.find(name);
    return ReadEntry(name, known == staged_.end() ? std::nullopt : std::optional(known->second));
  }

  bool RemoveStaging(const std::string& name) override {
    staged_.erase(name);
    return ::unlinkat(folderFd_, name.c_str(), 0) == 0;
  }

  std::optional<std::vector<std::string>> FolderNames() override {
    const int fd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      return std::nullopt;
    }
    std::vector<std::string> names;
    while (const struct dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
  }

  ReplaceResult ReplaceWith(const std::string& stagingName) override {
    if (!StillInPlace()) return ReplaceResult::kChanged;
    // The staging name must still lead to the file this job wrote.
    const auto made = staged_.find(stagingName);
    struct stat staged {};
    if (made == staged_.end() ||
        ::fstatat(folderFd_, stagingName.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(staged.st_mode) || IdentityOf(staged) != made->second) {
      return ReplaceResult::kFailed;
    }
    if (::renameat(folderFd_, stagingName.c_str(), folderFd_, name_.c_str()) != 0) {
      return ReplaceResult::kFailed;
    }
    // The rename is durable only once the folder is; a failure here cannot be undone and the
    // read-back that follows tells whether the new file is in place.
    (void)::fsync(folderFd_);
    if (fileFd_ >= 0) ::close(fileFd_);
    fileFd_ = -1;
    file_ = made->second;
    staged_.erase(made);
    return ReplaceResult::kReplaced;
  }

  // POSIX has no lock that would stop a rename: a program that maps the old font keeps it.
  bool ReplaceAtRestart(const std::string&) override { return false; }

  // Through the folder opened at the start, never by the path: a name that another file took
  // meanwhile gives nothing.
  std::optional<ByteBuffer> ReadBack() override { return ReadEntry(name_, file_); }

 private:
  // The real folder path still leads to the folder opened, the name in it to the file read,
  // and the path the job was given to that same file: no link, folder or file swapped in.
  bool StillInPlace() const {
    struct stat now {};
    if (::fstatat(folderFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(now.st_mode) || IdentityOf(now) != file_) {
      return false;
    }
    struct stat given {};
    if (::stat(givenPath_.c_str(), &given) != 0 || IdentityOf(given) != file_) return false;
    const int again = ::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (again < 0) return false;
    struct stat folderNow {};
    const bool same = ::fstat(again, &folderNow) == 0 && IdentityOf(folderNow) == folder_;
    ::close(again);
    return same;
  }

  // The entry `name` of the folder, read whole without following a link; nothing when it is
  // not the file `identity` names (when one is given).
  std::optional<ByteBuffer> ReadEntry(const std::string& name,
                                      const std::optional<FileIdentity>& identity) const {
    const int fd = ::openat(folderFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<ByteBuffer> bytes;
    if (::fstat(fd, &st) == 0 && (!identity || IdentityOf(st) == *identity)) {
      bytes = ReadFd(fd, 0);
    }
    ::close(fd);
    return bytes;
  }

  std::string givenPath_;   // as the search found it
  std::string folderPath_;  // the real folder, links resolved when the job opened the file
  std::string name_;
  int folderFd_;
  int fileFd_;
  FileIdentity folder_;
  FileIdentity file_;
  struct stat fileStat_;
  std::map<std::string, FileIdentity> staged_;  // the staging files this job made
};

}  // namespace

std::unique_ptr<InstalledFile> PosixPlatform::OpenInstalledFile(const std::string& path) {
  // Links already in place when the job starts (a folder reached a second way, a font file
  // linked into a font folder) are resolved once, here; from then on nothing is followed.
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return nullptr;
  const std::string real = resolved;
  const size_t slash = real.rfind('/');
  if (slash == std::string::npos || slash + 1 == real.size()) return nullptr;
  const std::string folder = slash == 0 ? "/" : real.substr(0, slash);
  const std::string name = real.substr(slash + 1);

  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return nullptr;
  const int fileFd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat folderStat {
  }, fileStat{}, given{};
  // Exclusive reading is advisory here, as for every exclusive open of this platform.
  if (fileFd < 0 || ::fstat(folderFd, &folderStat) != 0 || ::fstat(fileFd, &fileStat) != 0 ||
      !S_ISREG(fileStat.st_mode) || ::stat(path.c_str(), &given) != 0 ||
      IdentityOf(given) != IdentityOf(fileStat) || ::flock(fileFd, LOCK_EX | LOCK_NB) != 0) {
    if (fileFd >= 0) ::close(fileFd);
    ::close(folderFd);
    return nullptr;
  }
  return std::make_unique<PosixInstalledFile>(path, folder, name, folderFd, fileFd, folderStat,
                                              fileStat);
}

}  // namespace refontis::platform

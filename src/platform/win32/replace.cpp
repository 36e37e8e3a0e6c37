// Safe replacement of an installed file on Windows: the folder held open (so that it cannot be
// renamed or replaced by a junction meanwhile), no reparse point followed, the file checked by
// volume serial number and file index right before ReplaceFileA swaps the staging file in.
#include <limits>
#include <new>

#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// The identity of an opened file; nothing when it is a reparse point or not of the kind asked.
std::optional<FileIdentity> IdentityOf(HANDLE h, bool directory) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::nullopt;
  if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Opens a name itself, never what a reparse point (junction, symbolic link) leads to.
HANDLE OpenNoFollow(const std::string& path, DWORD access, DWORD share, bool directory) {
  const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (directory ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  return CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

std::optional<ByteBuffer> ReadHandle(HANDLE h, size_t slack) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return std::nullopt;
  if (size.QuadPart <= 0 || size.QuadPart > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  const size_t length = static_cast<size_t>(size.QuadPart);
  ByteBuffer bytes;
  try {
    bytes = ZeroedBuffer(length + slack);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  size_t done = 0;
  while (done < length) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
    if (!ReadFile(h, bytes.data() + done, want, &got, nullptr) || got == 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

// The path under which the system opens `path`, junctions and symbolic links resolved.
std::optional<std::string> FinalPath(const std::string& path) {
  Handle h(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return std::nullopt;
  char buffer[MAX_PATH + 16] = {};
  const DWORD n = GetFinalPathNameByHandleA(h.get(), buffer, sizeof buffer,
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= sizeof buffer) return std::nullopt;
  std::string final(buffer, n);
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final.substr(8);
  if (final.rfind("\\\\?\\", 0) == 0) return final.substr(4);
  return final;
}

// The identity of the file a path leads to now, links followed.
std::optional<FileIdentity> IdentityBehind(const std::string& path) {
  Handle h(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr));
  if (!h.valid()) return std::nullopt;
  return IdentityOf(h.get(), false);
}

// A failure that means another process holds the file open.
bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// The name under which ReplaceFileA keeps the installed file while it swaps: the staging name
// with one more digit, so it stays within the job's own naming and a later run removes it as a
// leftover ("f.otf.123.rfxstage" -> "f.otf.1230.rfxstage").
std::string BackupNameOf(const std::string& stagingName) {
  const size_t suffix = stagingName.rfind('.');
  if (suffix == std::string::npos) return stagingName + "0";
  return stagingName.substr(0, suffix) + "0" + stagingName.substr(suffix);
}

class StagingFile : public WritableFile {
 public:
  explicit StagingFile(HANDLE h) : h_(h) {}
  bool Write(std::span<const uint8_t> bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      DWORD wrote = 0;
      if (!WriteFile(h_.get(), bytes.data() + done, want, &wrote, nullptr) || wrote == 0) {
        return false;
      }
      done += wrote;
    }
    return true;
  }
  bool Sync() override { return h_.valid() && FlushFileBuffers(h_.get()) != 0; }
  bool Close() override {
    if (!h_.valid()) return false;
    return CloseHandle(h_.Release()) != 0;
  }

 private:
  Handle h_;
};

class Win32InstalledFile : public InstalledFile {
 public:
  Win32InstalledFile(std::string given, std::string folder, std::string path, HANDLE folderHandle,
                     FileIdentity folderId, FileIdentity fileId, std::optional<ByteBuffer> content)
      : given_(std::move(given)),
        folder_(std::move(folder)),
        path_(std::move(path)),
        folderHandle_(folderHandle),
        folderId_(folderId),
        fileId_(fileId),
        content_(std::move(content)) {}

  std::optional<ByteBuffer> Content(size_t slack) override {
    if (!content_) return std::nullopt;
    ByteBuffer bytes = std::move(*content_);
    content_.reset();
    bytes.resize(bytes.size() + slack);
    return bytes;
  }

  std::unique_ptr<WritableFile> CreateStaging(const std::string& name) override {
    // CREATE_NEW fails on any existing name, a reparse point included.
    HANDLE h = CreateFileA((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<StagingFile>(h);
  }

  std::optional<ByteBuffer> ReadStaging(const std::string& name) override {
    Handle h(OpenNoFollow(folder_ + name, GENERIC_READ, FILE_SHARE_READ, false));
    if (!h.valid() || !IdentityOf(h.get(), false)) return std::nullopt;
    return ReadHandle(h.get(), 0);
  }

  bool RemoveStaging(const std::string& name) override {
    return DeleteFileA((folder_ + name).c_str()) != 0;
  }

  std::optional<std::vector<std::string>> FolderNames() override {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA((folder_ + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> names;
    do {
      names.emplace_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
  }

  ReplaceResult ReplaceWith(const std::string& stagingName) override {
    if (!StillInPlace()) return ReplaceResult::kChanged;
    const std::string staging = folder_ + stagingName;
    Handle check(OpenNoFollow(staging, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false));
    const auto stagedId = check.valid() ? IdentityOf(check.get(), false) : std::nullopt;
    check.Reset();
    if (!stagedId) return ReplaceResult::kFailed;

    // Asked first: a ReplaceFileA that fails on a held file may leave a file of its own behind
    // (Wine leaves an empty "rf*.tmp" beside it).
    const DWORD refusal = DeleteAccessRefusal();
    if (IsInUse(refusal)) return ReplaceResult::kInUse;
    // ReplaceFileA keeps the installed file's attributes and security descriptor. Given a
    // backup name, it never leaves the installed name empty: a failure either keeps both files
    // under their names or leaves the installed file under the backup name, to be put back.
    const std::string backup = folder_ + BackupNameOf(stagingName);
    if (ReplaceFileA(path_.c_str(), staging.c_str(), backup.c_str(), REPLACEFILE_WRITE_THROUGH,
                     nullptr, nullptr)) {
      // A backup that cannot go now (held open by a scanner) bears our staging naming: the
      // next run removes it beside the font.
      DeleteFileA(backup.c_str());
      fileId_ = *stagedId;
      return ReplaceResult::kReplaced;
    }
    const DWORD replaceError = GetLastError();
    if (IsInUse(replaceError)) return ReplaceResult::kInUse;
    if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The installed file stands under the backup name; the new one has not taken its place.
      if (MoveFileExA(staging.c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(backup.c_str());
        fileId_ = *stagedId;
        return ReplaceResult::kReplaced;
      }
      MoveFileExA(backup.c_str(), path_.c_str(), MOVEFILE_WRITE_THROUGH);
      return ReplaceResult::kFailed;
    }
    // Where ReplaceFileA cannot be used (a volume without the streams or descriptors it copies;
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT, which with a backup name leaves both files in place),
    // a plain replacing rename does the swap.
    if (MoveFileExA(staging.c_str(), path_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fileId_ = *stagedId;
      return ReplaceResult::kReplaced;
    }
    const DWORD error = GetLastError();
    // Refused although the file could be opened for deletion: something holds it (a mapped
    // view of a loaded font). A read-only file is refused so too, and for good: a swap at the
    // restart would fail the same way.
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    const bool readOnly =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (IsInUse(error) || (error == ERROR_ACCESS_DENIED && refusal == ERROR_SUCCESS && !readOnly)) {
      return ReplaceResult::kInUse;
    }
    return ReplaceResult::kFailed;
  }

  bool ReplaceAtRestart(const std::string& stagingName) override {
    return MoveFileExA((folder_ + stagingName).c_str(), path_.c_str(),
                       MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
  }

 private:
  // The folder path still names the folder held open, and the installed name the file read:
  // neither replaced by another file, a junction or a symbolic link.
  bool StillInPlace() const {
    Handle folder(OpenNoFollow(folder_, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true));
    if (!folder.valid() || IdentityOf(folder.get(), true) != folderId_) return false;
    Handle file(OpenNoFollow(path_, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false));
    return file.valid() && IdentityOf(file.get(), false) == fileId_ &&
           IdentityBehind(given_) == fileId_;
  }

  // Why the installed file cannot be opened for deletion (ERROR_SUCCESS when it can): a
  // sharing violation when another process holds it without sharing deletion.
  DWORD DeleteAccessRefusal() const {
    HANDLE h =
        OpenNoFollow(path_, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
  }

  std::string given_;   // as the search found it
  std::string folder_;  // the real folder, with its trailing backslash
  std::string path_;
  Handle folderHandle_;
  FileIdentity folderId_;
  FileIdentity fileId_;
  std::optional<ByteBuffer> content_;
};

}  // namespace

std::unique_ptr<InstalledFile> Win32Platform::OpenInstalledFile(const std::string& given) {
  // Junctions and links already in place when the job starts (a folder reached a second way)
  // are resolved once, here; from then on no reparse point is followed.
  const auto real = FinalPath(given);
  if (!real) return nullptr;
  const std::string& path = *real;
  const char* name = PathFindFileNameA(path.c_str());
  if (name == path.c_str() || *name == '\0') return nullptr;
  const std::string folder = path.substr(0, static_cast<size_t>(name - path.c_str()));

  // Held without sharing deletion for the whole job: the folder cannot be renamed, removed or
  // replaced by a junction while it is open. Another process's delete access makes that
  // impossible; the folder is then only checked again right before the swap.
  HANDLE folderHandle =
      OpenNoFollow(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
  if (folderHandle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    folderHandle = OpenNoFollow(folder, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true);
  }
  if (folderHandle == INVALID_HANDLE_VALUE) return nullptr;
  Handle heldFolder(folderHandle);
  const auto folderId = IdentityOf(folderHandle, true);
  if (!folderId) return nullptr;

  // Read exclusively; a font the system has loaded is held open for reading, and is then read
  // while others only read it too.
  Handle file(OpenNoFollow(path, GENERIC_READ, 0, false));
  if (!file.valid() && GetLastError() == ERROR_SHARING_VIOLATION) {
    file.Reset(OpenNoFollow(path, GENERIC_READ, FILE_SHARE_READ, false));
  }
  if (!file.valid()) return nullptr;
  const auto fileId = IdentityOf(file.get(), false);
  if (!fileId || IdentityBehind(given) != fileId) return nullptr;
  auto content = ReadHandle(file.get(), 0);
  // Closed before the swap: our own handle would make the swap fail as "in use".
  file.Reset();
  return std::make_unique<Win32InstalledFile>(given, folder, path, heldFolder.Release(), *folderId,
                                              *fileId, std::move(content));
}

}  // namespace refontis::platform

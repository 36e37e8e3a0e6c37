// The thin layer over the operating system that the font, patch and update code call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_buffer.h"

namespace refontis::platform {

enum class ShareMode { kExclusive, kShared };

// How a file for writing is opened: replace whatever is there, or only create a file that does
// not exist yet (never opening an existing file or a planted link).
enum class CreateMode { kCreateAlways, kCreateNew };

// The language of the program's own texts: the user's interface language where it is Japanese,
// English for everyone else.
enum class UiLanguage { kJapanese, kEnglish };

// How the platform's paths are written: which bytes separate folders, and whether a byte can lead
// a two-byte character (code page 932 trail bytes include the backslash).
enum class PathStyle { kPosix, kWindowsCp932 };

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // The file's length in bytes, or -1 when it cannot be told.
  virtual int64_t Length() = 0;
  // Reads up to dst.size() bytes from the current position; the count read, or -1 on an error.
  virtual int64_t Read(std::span<uint8_t> dst) = 0;
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  [[nodiscard]] virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // Makes what was written durable on the disk.
  [[nodiscard]] virtual bool Sync() = 0;
  // Closes; false when any written byte may not have reached the file.
  [[nodiscard]] virtual bool Close() = 0;
};

// File attributes of a folder listing, with the values of the Windows attribute bits.
inline constexpr uint32_t kAttributeReadOnly = 0x01;
inline constexpr uint32_t kAttributeDirectory = 0x10;

// A listed name in its two forms: `name` is the code page 932 text that is shown and matched,
// `systemName` (when it differs) what the system calls the entry, which every path to it uses.
struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;
  std::optional<std::string> systemName = std::nullopt;
  // False when code page 932 has no form for some character of the name, which `name` then
  // shows as kStandIn (platform/system_names.h): such a name fits no stem.
  bool exact = true;

  const std::string& SystemName() const { return systemName ? *systemName : name; }
};

// Drive types, with the values GetDriveTypeA gives.
enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// What the system says of its version (GetVersionExA's fields), or that it is no Windows.
struct OsVersionInfo {
  uint32_t platformId = 0;
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  std::string servicePack;  // szCSDVersion
  bool notWindows = false;  // a POSIX system: the program treats it as supported
};

// What a replacement of an installed file came to.
enum class ReplaceResult {
  kReplaced,  // the installed name now names the new file, durably
  kInUse,     // the installed file is held open by the system: nothing changed
  kChanged,   // the installed file or its folder is no longer the one loaded: nothing changed
  kFailed,    // the swap failed: the installed file is untouched
};

// Who a file or folder is, as its system tells them apart (a volume and a number on it), however
// it is reached.
struct FileKey {
  uint64_t volume = 0;
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator==(const FileKey&) const = default;
};

// A file a walk saw and may remove later: the path it was listed by (system form) and who the
// file and its folder were then. Its removal acts only on these two, whatever the path leads to
// by then.
struct SeenFile {
  std::string path;
  FileKey folder;
  FileKey file;
};

// An installed file and its folder, opened once without following a link in their last path
// components. Every later step acts on the folder so opened and checks, right before it
// replaces the file, that the name still leads to the very file that was read.
class InstalledFile {
 public:
  virtual ~InstalledFile() = default;
  // Whether the folder is held for the job so that nobody can rename or replace it meanwhile;
  // when it could not be, nothing is written beside the file.
  virtual bool FolderHeld() const { return true; }
  // The name of the folder's file system when a rename over the installed name is not one
  // crash-safe step there (FAT, exFAT: the old file is deleted first, and nothing is logged);
  // empty where it is. The font is then left as it is.
  virtual std::string NonAtomicFileSystem() const { return {}; }
  // The installed file's name as its held folder knows it (links in place at the start
  // resolved), in the system's form: what its staging files are named after.
  virtual std::string Leaf() const = 0;
  // The content as read when the file was opened, with `slack` zero bytes after it; nothing
  // when it could not be read whole, is empty or is 2 GiB or more.
  virtual std::optional<ByteBuffer> Content(size_t slack) = 0;
  // A new file `name` in the same folder, created exclusively (never an existing name or
  // link), that takes the installed file's permissions and owner where the system has them.
  virtual std::unique_ptr<WritableFile> CreateStaging(const std::string& name) = 0;
  // Reads a staging file of this folder whole (nothing when it cannot be read).
  virtual std::optional<ByteBuffer> ReadStaging(const std::string& name) = 0;
  virtual bool RemoveStaging(const std::string& name) = 0;
  // The names of the folder's entries (nothing when it cannot be listed).
  virtual std::optional<std::vector<std::string>> FolderNames() = 0;
  // Puts the finished staging file in the installed file's place in one step, durably; on
  // success the staging file becomes the installed file that later calls check against.
  virtual ReplaceResult ReplaceWith(const std::string& stagingName) = 0;
  // Has the system put the staging file in the installed file's place at its next start.
  virtual bool ReplaceAtRestart(const std::string& stagingName) = 0;
  // Whether the renames the system carries out at its next start name the entry `name` of this
  // folder (a staging file left for the restart, which no later run may take for a leftover);
  // also true when they cannot be read.
  virtual bool AwaitsRestart(const std::string& name) {
    (void)name;
    return false;
  }
  // Reads the file under the installed name again, through the folder and without following a
  // link, when it is the very file the last replacement put there (or, before one, the file
  // read at the start); nothing otherwise, or when it cannot be read whole.
  virtual std::optional<ByteBuffer> ReadBack() = 0;
};

// Paths that the platform takes and gives are in the system's form: the file system's bytes on
// POSIX, and on Windows the system form of the UTF-16 names (platform/system_names.h), which
// equals the code page 932 text wherever that text is plain ASCII. Texts that are no paths
// (messages, profile sections, keys and values) are code page 932.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual std::unique_ptr<ReadableFile> OpenForRead(const std::string& path, ShareMode mode) = 0;
  virtual std::unique_ptr<WritableFile> CreateForWrite(const std::string& path,
                                                       CreateMode mode) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Takes note, during a walk, of a listed file to remove later; nothing when the file or its
  // folder is a link, or when they cannot be opened.
  virtual std::optional<SeenFile> SeeFile(const std::string& path) = 0;
  // Removes the file the walk saw, and nothing else: through its folder, held meanwhile, without
  // following a link; false when the folder or the file is no longer the one seen.
  virtual bool DeleteSeenFile(const SeenFile& seen) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Copies a file over another, flushed to disk before it reports success.
  virtual bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
  // The folder for temporary files, ending in a separator; empty when the system names none.
  virtual std::string TempFolder() = 0;
  // Opens an installed file for a safe replacement; nothing when it cannot be opened or
  // read, or when it or its folder is a link.
  virtual std::unique_ptr<InstalledFile> OpenInstalledFile(const std::string& path) = 0;

  // The entries of a folder (its path ends in a separator), in the order the system gives
  // them; nothing when it cannot be listed. A folder on another device than the listed one is
  // left out: a walk stays on its drive. Each entry has its system name and its code page 932
  // text.
  virtual std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) = 0;
  // The roots of the logical drives, each ending in a separator, in the system's order;
  // nothing when the list cannot be obtained.
  virtual std::optional<std::vector<std::string>> LogicalDriveRoots() = 0;
  virtual int GetDriveType(const std::string& root) = 0;

  // Seconds since 1970-01-01 UTC, and the C library's pseudo-random numbers.
  virtual int64_t Time() = 0;
  virtual int Rand() = 0;

  // A resource of the program's own module, by type name and integer id: its bytes as the
  // module holds them, or nothing when there is no such resource.
  virtual std::optional<std::span<const uint8_t>> FindResource(std::string_view type, int id) = 0;
  // Why the configuration and the patches cannot be served though the program carries them
  // (a damaged compressed payload); empty when they can, or when the program carries none.
  virtual std::string ResourceProblem() { return {}; }

  // --- System services of the run flow ---
  // Nothing when the version cannot be read.
  virtual std::optional<OsVersionInfo> GetVersion() = 0;
  virtual bool IsAdministrator() = 0;
  // Asks the system to restart, letting every program close itself first (none is closed by
  // force); false when the restart could not be started.
  virtual bool RestartSystem() = 0;
  // Tells the system that these font files changed (WM_FONTCHANGE on Windows).
  virtual void NotifyFontChange(const std::vector<std::string>& fontPaths) = 0;
  // The folder of the system's font cache file, ending in a separator; empty when the
  // platform names none.
  virtual std::string SystemFolder() = 0;
  // File-system redirection of a 32-bit program on 64-bit Windows; elsewhere they do nothing.
  virtual bool DisableFsRedirection(void** saved) = 0;
  virtual void RevertFsRedirection(void* saved) = 0;
  // Marks this copy as the running one under `name`; false when another copy holds it. A copy
  // may hold several names at once. The marks disappear with the process, however it ends.
  virtual bool AcquireSingleInstance(const std::string& name) = 0;
  // The executable's file name without folder and extension.
  virtual std::string ExecutableStem() = 0;

  virtual PathStyle GetPathStyle() const = 0;
  char Separator() const { return GetPathStyle() == PathStyle::kPosix ? '/' : '\\'; }

  // Shows a message to the user and waits until it was acknowledged (a message box with an OK
  // button on Windows; a line on stderr for the command-line tools).
  virtual void ShowMessage(const std::string& text) = 0;

  // The user's interface language (GetUserDefaultUILanguage on Windows, the locale of messages
  // on POSIX), asked once per run.
  virtual UiLanguage UserLanguage() = 0;

  // --- Deployment ---
  // Appends `bytes` to the file at `path`, creating it when there is none (never through a
  // link in its last component); false when any byte may not have reached it, and when the
  // file is not this program's side's own (another owner) or has another name (a hard link).
  virtual bool AppendToFile(const std::string& path, std::span<const uint8_t> bytes) = 0;
  // The folder of the default log, ending in a separator: one no standard user can write, or
  // (where the system offers none) the temporary folder; empty when there is none.
  virtual std::string LogFolder() = 0;
  // Whether anyone can see and answer a window: false in a service's session or window
  // station on Windows, without a terminal on POSIX.
  virtual bool HasInteractiveDesktop() = 0;
};

// The platform the program runs on; it lives as long as the process.
Platform& NativePlatform();

// Reads a whole file. `slack` zero bytes are appended after the content (readers of padded
// tables rely on them). Nothing when the file cannot be opened, is empty, or is 2 GiB or more.
std::optional<ByteBuffer> ReadWholeFile(Platform& platform, const std::string& path, ShareMode mode,
                                        size_t slack);

// Creates `path` and writes `bytes` into it, on the disk before it returns when `durable`;
// false when any step fails.
bool WriteWholeFile(Platform& platform, const std::string& path, std::span<const uint8_t> bytes,
                    CreateMode mode, bool durable = false);

}  // namespace refontis::platform

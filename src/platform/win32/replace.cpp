// Safe replacement of an installed file on Windows. The font's folder is held, with access that
// makes sharing apply and without sharing deletion, so that it can be neither renamed nor
// replaced by a junction while the job runs; every entry of it is then reached relative to that
// handle, never by a path, and the revised file takes the font's name by one rename of its own
// handle (on NTFS one logged metadata operation: after a power cut the name holds the whole old
// or the whole revised font). Staging names, like every path, are in the system form.
#include <cstddef>
#include <map>

#include "platform/win32/file_calls.h"
#include "platform/win32/handle_ops.h"
#include "platform/win32/pending_renames.h"
#include "platform/win32/read_back.h"
#include "platform/win32/privilege.h"
#include "platform/win32/volume_rules.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace refontis::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Listing and traversal are data access: sharing applies to them, so the missing
// FILE_SHARE_DELETE keeps every other process from opening the folder to rename or remove it.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kStagingAccess =
    GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
constexpr ULONG kFileOpen = 0x00000001;
constexpr ULONG kFileCreate = 0x00000002;
// A scanner or an indexer holds a fresh file for a moment: asked again before the file counts
// as held for good.
constexpr int kHeldAttempts = 5;
// A folder's entries are read in pieces of this size, up to a bound no font folder reaches.
constexpr size_t kListingBufferBytes = 64 * 1024;
constexpr int kMaxListingCalls = 4096;
constexpr DWORD kHeldPauseMs = 200;

// The path the system opened for `h`, links resolved, in its "\\?\" form.
std::optional<std::wstring> FinalPathOf(const FileCalls& calls, HANDLE h) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n =
        calls.getFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    if (n > 0x8000) return std::nullopt;
    buffer.assign(n + 1, L'\0');
  }
  return std::nullopt;
}

// Writes into a staging file whose handle the installed file keeps: the same handle later
// becomes the font by its rename, or removes the file.
class HeldStagingWriter : public WritableFile {
 public:
  HeldStagingWriter(const FileCalls& calls, HANDLE h) : calls_(calls), h_(h) {}
  bool Write(std::span<const uint8_t> bytes) override { return WriteAll(calls_, h_, bytes); }
  bool Sync() override { return calls_.flushFileBuffers(h_) != 0; }
  bool Close() override { return true; }  // every write was synchronous

 private:
  const FileCalls& calls_;
  HANDLE h_;
};

struct StagedFile {
  CallsHandle handle;
  FileIdentity identity;
};

class Win32InstalledFile : public InstalledFile {
 public:
  Win32InstalledFile(const FileCalls& calls, std::wstring folderPath, std::wstring leaf,
                     CallsHandle folder, bool held, FileIdentity fileId,
                     std::optional<ByteBuffer> content)
      : calls_(calls),
        folderPath_(std::move(folderPath)),
        leaf_(std::move(leaf)),
        folder_(std::move(folder)),
        held_(held),
        fileId_(fileId),
        content_(std::move(content)) {}

  bool FolderHeld() const override { return held_; }
  std::string NonAtomicFileSystem() const override { return nonAtomicFileSystem_; }
  // Told from the held folder's own handle, not from a path that could lead elsewhere now.
  void JudgeVolume() { nonAtomicFileSystem_ = NonAtomicFileSystemOf(calls_, folder_.get()); }

  std::string Leaf() const override { return WideToSystemForm(leaf_); }

  std::optional<ByteBuffer> Content(size_t slack) override {
    if (!content_) return std::nullopt;
    ByteBuffer bytes = std::move(*content_);
    content_.reset();
    bytes.resize(bytes.size() + slack);
    return bytes;
  }

  std::unique_ptr<WritableFile> CreateStaging(const std::string& name) override {
    const auto leaf = SystemFormToWide(name);
    if (!held_ || !leaf || staged_.count(name) != 0) return nullptr;
    // FILE_CREATE never opens an existing entry, a planted link included. Read is shared for
    // scanners; deletion is not, so nobody but us renames or removes the file meanwhile.
    Opened opened =
        OpenInFolder(calls_, folder_.get(), *leaf, kStagingAccess, FILE_SHARE_READ, kFileCreate);
    if (!opened.handle.valid()) return nullptr;
    const auto facts = FactsOf(calls_, opened.handle.get());
    if (!facts) {
      (void)MarkForDeletion(calls_, opened.handle.get());
      return nullptr;
    }
    const HANDLE h = opened.handle.get();
    staged_.emplace(name, StagedFile{std::move(opened.handle), facts->identity});
    return std::make_unique<HeldStagingWriter>(calls_, h);
  }

  std::optional<ByteBuffer> ReadStaging(const std::string& name) override {
    if (const auto it = staged_.find(name); it != staged_.end()) {
      return ReadWhole(calls_, it->second.handle.get(), 0);
    }
    Opened opened = OpenEntry(name, GENERIC_READ | FILE_READ_ATTRIBUTES);
    if (!opened.handle.valid()) return std::nullopt;
    const auto facts = FactsOf(calls_, opened.handle.get());
    if (!facts || facts->IsLink() || facts->IsRemoteOnly()) return std::nullopt;
    return ReadWhole(calls_, opened.handle.get(), 0);
  }

  bool RemoveStaging(const std::string& name) override {
    if (const auto it = staged_.find(name); it != staged_.end()) {
      const DWORD error = MarkForDeletion(calls_, it->second.handle.get());
      staged_.erase(it);  // the last handle: the file goes with it
      return error == ERROR_SUCCESS;
    }
    // A leftover of an ended run; a link of that name goes itself, never what it leads to.
    Opened opened = OpenEntry(name, DELETE | FILE_READ_ATTRIBUTES);
    if (!opened.handle.valid()) return false;
    return MarkForDeletion(calls_, opened.handle.get()) == ERROR_SUCCESS;
  }

  std::optional<std::vector<std::string>> FolderNames() override {
    // Listed through the held handle, not by the folder's path: the names are then opened
    // relative to the same handle.
    std::vector<uint64_t> buffer(kListingBufferBytes / sizeof(uint64_t));
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(uint64_t));
    const auto* base = reinterpret_cast<const uint8_t*>(buffer.data());
    std::vector<std::string> names;
    FILE_INFO_BY_HANDLE_CLASS next = FileIdBothDirectoryRestartInfo;
    for (int call = 0; call < kMaxListingCalls; ++call) {
      if (!calls_.getFileInformationByHandleEx(folder_.get(), next, buffer.data(), bytes)) {
        if (GetLastError() == ERROR_NO_MORE_FILES) return names;
        return std::nullopt;
      }
      next = FileIdBothDirectoryInfo;
      constexpr size_t kNameAt = offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
      for (size_t at = 0;;) {
        if (at > bytes - kNameAt) return std::nullopt;
        const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(base + at);
        const size_t nameBytes = entry->FileNameLength;
        if (nameBytes % sizeof(wchar_t) != 0 || nameBytes > bytes - at - kNameAt) {
          return std::nullopt;
        }
        const std::wstring name(entry->FileName, nameBytes / sizeof(wchar_t));
        names.push_back(WideToSystemForm(name));
        if (entry->NextEntryOffset == 0) break;
        if (entry->NextEntryOffset > bytes - at) return std::nullopt;
        at += entry->NextEntryOffset;
      }
    }
    return std::nullopt;  // more entries than any font folder holds: not listed
  }

  ReplaceResult ReplaceWith(const std::string& stagingName) override {
    const auto staged = staged_.find(stagingName);
    if (!held_ || staged == staged_.end()) return ReplaceResult::kFailed;

    // The installed name, opened again through the held folder: delete access tells whether
    // another process holds the font (a loaded font is shared for reading only).
    Opened target = OpenRetried(leaf_, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL);
    const bool heldByAnother = IsHeldByAnother(target.error);
    if (heldByAnother) target = OpenEntryWide(leaf_, FILE_READ_ATTRIBUTES | READ_CONTROL);
    if (!target.handle.valid()) {
      return target.error == ERROR_ACCESS_DENIED ? ReplaceResult::kFailed : ReplaceResult::kChanged;
    }
    const auto facts = FactsOf(calls_, target.handle.get());
    if (!facts || facts->IsLink() || facts->IsDirectory() || facts->identity != fileId_) {
      return ReplaceResult::kChanged;
    }
    // Refused for good, here and at the next start alike.
    if (facts->IsReadOnly()) return ReplaceResult::kFailed;
    // Before a swap now and before one left to the next start alike: the system's rename then
    // carries over nothing of the installed file either.
    if (!CarryOver(target.handle.get(), staged->second.handle.get(), facts->attributes)) {
      return ReplaceResult::kFailed;
    }
    if (heldByAnother) return ReplaceResult::kInUse;
    // Our own handle on the font would refuse the rename like anybody else's.
    target.handle.Reset();

    for (int attempt = 0; attempt < kHeldAttempts; ++attempt) {
      if (attempt > 0) calls_.sleep(kHeldPauseMs);
      const DWORD error =
          RenameIntoFolder(calls_, staged->second.handle.get(), folder_.get(), leaf_);
      if (error == ERROR_SUCCESS) {
        fileId_ = staged->second.identity;
        staged_.erase(staged);
        return ReplaceResult::kReplaced;
      }
      // A target that another process has open refuses the rename with access denied.
      if (error != ERROR_ACCESS_DENIED && !IsHeldByAnother(error)) return ReplaceResult::kFailed;
    }
    return ReplaceResult::kInUse;
  }

  bool ReplaceAtRestart(const std::string& stagingName) override {
    const auto staged = staged_.find(stagingName);
    const auto stagingLeaf = SystemFormToWide(stagingName);
    if (!held_ || staged == staged_.end() || !stagingLeaf) return false;
    // The system's list of renames at the next start holds paths: the one step that names
    // the folder again, taken by the system before any user can log on.
    if (!calls_.moveFileExW((folderPath_ + *stagingLeaf).c_str(), (folderPath_ + leaf_).c_str(),
                            MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
      return false;
    }
    staged_.erase(staged);  // closed, not deleted: the staging file waits for the restart
    return true;
  }

  bool AwaitsRestart(const std::string& name) override {
    const auto leaf = SystemFormToWide(name);
    return !leaf || NamedByPendingRenames(calls_, folderPath_ + *leaf);
  }

  std::optional<ByteBuffer> ReadBack() override {
    if (!held_) return std::nullopt;
    return ReadBackInFolder(calls_, folder_.get(), leaf_, fileId_);
  }

 private:
  Opened OpenEntryWide(const std::wstring& leaf, ACCESS_MASK access) {
    return OpenInFolder(calls_, folder_.get(), leaf, access, kShareAll, kFileOpen);
  }

  Opened OpenEntry(const std::string& name, ACCESS_MASK access) {
    const auto leaf = SystemFormToWide(name);
    if (!leaf) return Opened{CallsHandle(), ERROR_INVALID_NAME};
    return OpenRetried(*leaf, access);
  }

  Opened OpenRetried(const std::wstring& leaf, ACCESS_MASK access) {
    Opened opened = OpenEntryWide(leaf, access);
    for (int attempt = 1; attempt < kHeldAttempts && IsHeldByAnother(opened.error); ++attempt) {
      calls_.sleep(kHeldPauseMs);
      opened = OpenEntryWide(leaf, access);
    }
    return opened;
  }

  // What a replaced file kept of the installed one before: its security descriptor (who may
  // read and change the font) and its attributes.
  bool CarryOver(HANDLE from, HANDLE to, DWORD attributes) {
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr SECURITY_INFORMATION kAll =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (calls_.getSecurityInfo(from, SE_FILE_OBJECT, kAll, &owner, &group, &dacl, nullptr,
                               &descriptor) != ERROR_SUCCESS) {
      return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = descriptor != nullptr &&
                             GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                             (control & SE_DACL_PROTECTED) != 0;
    const SECURITY_INFORMATION inheritance =
        isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    DWORD set = ERROR_PRIVILEGE_NOT_HELD;
    {
      // Only the restore privilege lets a process give a file an owner outside its own token
      // (TrustedInstaller, a user who installed the font); dropped again at once.
      const EnabledPrivilege restore(calls_, L"SeRestorePrivilege");
      set = calls_.setSecurityInfo(to, SE_FILE_OBJECT, kAll | inheritance, owner, group, dacl,
                                   nullptr);
    }
    // Without the privilege the font still keeps who may use it, and the owner is ours.
    if (set != ERROR_SUCCESS) {
      set = calls_.setSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance,
                                   nullptr, nullptr, dacl, nullptr);
    }
    if (descriptor != nullptr) calls_.localFree(descriptor);
    if (set != ERROR_SUCCESS) return false;

    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes =
        attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return calls_.setFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic) != 0;
  }

  const FileCalls& calls_;
  std::wstring folderPath_;  // "\\?\" form, with its trailing backslash
  std::wstring leaf_;        // the installed file's name in the folder
  CallsHandle folder_;
  bool held_;  // opened without sharing deletion; otherwise only read
  FileIdentity fileId_;
  std::optional<ByteBuffer> content_;
  std::map<std::string, StagedFile> staged_;
  std::string nonAtomicFileSystem_;
};

}  // namespace

std::unique_ptr<InstalledFile> OpenInstalledFileWith(const FileCalls& calls,
                                                     const std::string& given) {
  const auto wideGiven = WidePathForCalls(given);
  if (!wideGiven) return nullptr;
  // Junctions and links already in place when the job starts (a folder reached a second way)
  // are resolved once, here; from then on no path is looked up below the held folder.
  CallsHandle probe(calls,
                    calls.createFileW(wideGiven->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!probe.valid()) return nullptr;
  const auto behind = FactsOf(calls, probe.get());
  // A placeholder whose data is in the cloud is never read: reading would download it.
  if (!behind || behind->IsDirectory() || behind->IsRemoteOnly()) return nullptr;
  auto final = FinalPathOf(calls, probe.get());
  probe.Reset();
  // Some systems (Wine) tell no final path longer than MAX_PATH. A path given in the "\\?\"
  // form is one already: the folder is then opened by it, and the identity check below still
  // makes sure that the file found in the held folder is the one probed.
  if (!final && wideGiven->rfind(L"\\\\?\\", 0) == 0) final = *wideGiven;
  if (!final) return nullptr;
  const size_t slash = final->rfind(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= final->size()) return nullptr;
  const std::wstring folderPath = final->substr(0, slash + 1);
  const std::wstring leaf = final->substr(slash + 1);

  const DWORD folderFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  bool held = true;
  CallsHandle folder(calls, calls.createFileW(folderPath.c_str(), kFolderAccess,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, folderFlags, nullptr));
  if (!folder.valid()) {
    // Another process has the folder open to rename or remove it: the font is read, and left
    // as it is.
    if (GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
    held = false;
    folder = CallsHandle(calls, calls.createFileW(folderPath.c_str(), kFolderAccess, kShareAll,
                                                  nullptr, OPEN_EXISTING, folderFlags, nullptr));
    if (!folder.valid()) return nullptr;
  }
  const auto folderFacts = FactsOf(calls, folder.get());
  if (!folderFacts || !folderFacts->IsDirectory() || folderFacts->IsLink()) return nullptr;

  Opened file = OpenInFolder(calls, folder.get(), leaf, GENERIC_READ | FILE_READ_ATTRIBUTES,
                             kShareAll, kFileOpen);
  if (!file.handle.valid()) return nullptr;
  const auto facts = FactsOf(calls, file.handle.get());
  // The file in the held folder must be the one the given path led to a moment ago.
  if (!facts || facts->IsLink() || facts->IsDirectory() || facts->IsRemoteOnly() ||
      facts->identity != behind->identity) {
    return nullptr;
  }
  auto content = ReadWhole(calls, file.handle.get(), 0);
  // Closed before the swap: our own handle would make the rename fail as "in use".
  file.handle.Reset();
  auto installed = std::make_unique<Win32InstalledFile>(calls, folderPath, leaf, std::move(folder),
                                                        held, facts->identity, std::move(content));
  installed->JudgeVolume();
  return installed;
}

std::unique_ptr<InstalledFile> Win32Platform::OpenInstalledFile(const std::string& path) {
  return OpenInstalledFileWith(SystemFileCalls(), path);
}

}  // namespace refontis::platform

// An in-memory platform for tests: files in a map, resources in a table, injected failures.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "payload/payload_resources.h"
#include "platform/platform.h"
#include "platform/resource_table.h"

namespace refontis::test {

class FakePlatform : public platform::Platform {
 public:
  std::unique_ptr<platform::ReadableFile> OpenForRead(const std::string& path,
                                                      platform::ShareMode mode) override;
  std::unique_ptr<platform::WritableFile> CreateForWrite(const std::string& path,
                                                         platform::CreateMode mode) override;
  bool DeleteFile(const std::string& path) override;
  std::optional<platform::SeenFile> SeeFile(const std::string& path) override;
  bool DeleteSeenFile(const platform::SeenFile& seen) override;
  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  std::string TempFolder() override { return tempFolder; }
  std::unique_ptr<platform::InstalledFile> OpenInstalledFile(const std::string& path) override;
  std::optional<std::vector<platform::FolderEntry>> ListFolder(const std::string& folder) override;
  std::optional<std::vector<std::string>> LogicalDriveRoots() override;
  int GetDriveType(const std::string& root) override;
  int64_t Time() override {
    Called();
    return now;
  }
  int Rand() override {
    Called();
    return randomValues.empty() ? 0 : randomValues[randomCalls++ % randomValues.size()];
  }
  std::optional<std::span<const uint8_t>> FindResource(std::string_view type, int id) override;
  std::string ResourceProblem() override;
  std::optional<platform::OsVersionInfo> GetVersion() override { return version; }
  bool IsAdministrator() override { return administrator; }
  bool RestartSystem() override {
    ++restarts;
    return restartSucceeds;
  }
  void NotifyFontChange(const std::vector<std::string>& fontPaths) override {
    fontChanges.push_back(fontPaths);
  }
  std::string SystemFolder() override { return systemFolder; }
  bool DisableFsRedirection(void** saved) override {
    *saved = this;
    redirectionOff = true;
    return true;
  }
  void RevertFsRedirection(void*) override { redirectionOff = false; }
  bool AcquireSingleInstance(const std::string& name) override {
    instanceNames.push_back(name);
    return !otherInstanceRunning && namesHeldElsewhere.count(name) == 0;
  }
  std::string ExecutableStem() override { return executableStem; }
  platform::PathStyle GetPathStyle() const override { return style; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  platform::UiLanguage UserLanguage() override { return language; }
  bool AppendToFile(const std::string& path, std::span<const uint8_t> bytes) override {
    if (failingAppends.count(path) != 0) return false;
    auto& file = files[path];
    file.insert(file.end(), bytes.begin(), bytes.end());
    return true;
  }
  std::string LogFolder() override { return logFolder ? *logFolder : tempFolder; }
  bool HasInteractiveDesktop() override { return interactiveDesktop; }

  // Files by full path; a folder exists where some file or `folders` entry lies below it.
  std::map<std::string, std::vector<uint8_t>> files;
  std::set<std::string> folders;   // extra (empty) folders, paths ending in a separator
  std::set<std::string> readOnly;  // files listed with the read-only attribute
  std::vector<std::pair<std::string, int>> drives;  // root (with separator) and drive type
  bool driveListFails = false;
  std::string tempFolder = "/tmp/";
  std::optional<std::string> logFolder;  // the temporary folder when not set
  int64_t now = 1600000000;
  std::vector<int> randomValues;
  size_t randomCalls = 0;
  platform::ResourceTable resources;
  platform::PathStyle style = platform::PathStyle::kPosix;

  // Injected failures.
  std::set<std::string> unopenable;           // OpenForRead fails
  std::map<std::string, size_t> shortRead;    // Read stops after this many bytes
  std::set<std::string> uncreatable;          // CreateForWrite fails
  std::set<std::string> failingWrites;        // Write fails after half the bytes
  std::set<std::string> failingCopies;        // CopyFile to this path writes half, then fails
  std::set<std::string> corruptingCopies;     // CopyFile to this path flips the last byte
  std::map<std::string, int> failOpenNumber;  // the k-th OpenForRead of a path fails (from 1)
  std::set<std::string> unlistable;           // ListFolder of these folders fails
  std::map<std::string, int> openCount;
  std::vector<std::string> opened;   // every path opened for reading, in order
  std::vector<std::string> created;  // every path created, in order
  // Every file deleted, in order, with the content it had then.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> deletions;
  std::vector<std::string> messages;  // every message shown, in order

  // Links (a symbolic link, or a junction on Windows): a path, file or folder (no trailing
  // separator), that leads to another. The plain file calls follow them, as the system does.
  std::map<std::string, std::string> links;
  // The path a plain file call reaches through `links`.
  std::string Resolve(const std::string& path) const;
  // A file's identity (inode, file index): kept while it is written over, new when another
  // file takes its name.
  std::map<std::string, uint64_t> identities;
  uint64_t nextIdentity = 1;
  uint64_t IdentityOf(const std::string& path);
  // Another file takes `path`'s place (another process replaced it).
  void ReplaceBehind(const std::string& path, std::vector<uint8_t> bytes);

  // The safe replacement and its injected failures, by installed path.
  std::set<std::string> failingSyncs;      // Sync of a file created at this path fails
  std::set<std::string> corruptingWrites;  // a file created at this path gets its last byte flipped
  std::set<std::string> failingSwaps;      // ReplaceWith fails; nothing changes
  std::set<std::string> corruptingSwaps;   // the next ReplaceWith flips the new file's last byte
  std::set<std::string> inUse;             // ReplaceWith finds the installed file in use
  // The installed file's folder is on this file system, whose rename is not one crash-safe step.
  std::map<std::string, std::string> nonAtomicVolumes;
  std::set<std::string> failingSchedules;      // ReplaceAtRestart fails
  std::map<std::string, int> failCreatesFrom;  // the k-th and later CreateForWrite of a path fail
  std::map<std::string, int> failSwapsFrom;    // the k-th and later ReplaceWith of a path fail
  std::set<std::string> failingCloses;         // Close of a file created at this path fails
  std::set<std::string> undeletable;           // DeleteFile (RemoveStaging) of this path fails
  // The k-th ReplaceWith of an installed path (from 1) leaves these bytes (another whole, valid
  // font) under its name; a file created at a path of `substitutingWrites` holds its bytes once
  // written.
  struct Substitute {
    int swapNumber = 1;
    std::vector<uint8_t> bytes;
  };
  std::map<std::string, Substitute> substitutingSwaps;
  std::map<std::string, int> replaceCount;
  std::map<std::string, std::vector<uint8_t>> substitutingWrites;
  std::map<std::string, int> createCount;
  std::map<std::string, int> swapCount;
  int swaps = 0;  // replacements made
  // Replacements left to the next start: (staging path, installed path), in order.
  std::vector<std::pair<std::string, std::string>> pendingRenames;
  // The system starts again: the pending replacements are carried out.
  void Restart();

  // The power cut. What is on disk apart from what the running program sees: a file's data
  // becomes durable when it is synced (or copied, which flushes), a folder entry when the folder
  // is synced, which the safe replacement does after its rename. Every call of the platform and
  // of its files counts; after the `cutAfterCall`-th, the files as a cut would leave them are
  // kept in `afterCut`, and the program runs on as if nothing happened: nothing it does later
  // reaches that picture.
  std::map<uint64_t, std::vector<uint8_t>> durableData;  // by file identity
  std::map<std::string, uint64_t> durableEntries;        // path -> file identity
  int calls = 0;
  int cutAfterCall = -1;
  // Each durable entry with its file's durable data; nothing for a file never synced, whose
  // content after a cut nobody can tell (empty, a part, or blocks of other files).
  using CutPicture = std::map<std::string, std::optional<std::vector<uint8_t>>>;
  std::optional<CutPicture> afterCut;
  // The files as they are now become durable (a test's starting files were on disk long ago).
  void MakeAllDurable();
  CutPicture AfterPowerCut() const;
  void Called();
  void SyncedData(const std::string& path);
  // A file written to (or cut short) holds, on disk, anything between its last synced data and
  // the new bytes until it is synced again.
  void UnsyncedData(const std::string& path);
  void SyncedEntry(const std::string& path, uint64_t identity);

  // System services.
  std::optional<platform::OsVersionInfo> version = platform::OsVersionInfo{2, 10, 0, "", false};
  bool administrator = true;
  int restarts = 0;
  bool restartSucceeds = true;  // false: the system refused the restart
  platform::UiLanguage language = platform::UiLanguage::kJapanese;
  std::vector<std::vector<std::string>> fontChanges;
  std::string systemFolder;
  bool redirectionOff = false;
  std::vector<std::string> deletedWhileRedirectionOff;
  bool otherInstanceRunning = false;
  std::vector<std::string> instanceNames;
  std::set<std::string> namesHeldElsewhere;  // single-instance names another copy holds
  std::string executableStem = "refontis";

  // Deployment.
  std::set<std::string> failingAppends;  // AppendToFile of this path fails
  bool interactiveDesktop = true;

  // `resources` as the program sees them: a PAYLOAD resource among them is decoded as the
  // native platforms decode theirs. The decoded size is bounded as given here.
  explicit FakePlatform(uint32_t maxPayload = payload::kMaxDecodedSize) : payload_(maxPayload) {}

 private:
  payload::PayloadResources payload_;
};

}  // namespace refontis::test

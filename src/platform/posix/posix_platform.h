// The POSIX back-end of the platform layer.
#pragma once

#include <map>
#include <string>

#include "payload/payload_resources.h"
#include "platform/platform.h"
#include "platform/resource_table.h"

namespace refontis::platform {

class PosixPlatform : public Platform {
 public:
  std::unique_ptr<ReadableFile> OpenForRead(const std::string& path, ShareMode mode) override;
  std::unique_ptr<WritableFile> CreateForWrite(const std::string& path, CreateMode mode) override;
  bool DeleteFile(const std::string& path) override;
  std::optional<SeenFile> SeeFile(const std::string& path) override;
  bool DeleteSeenFile(const SeenFile& seen) override;
  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  std::string TempFolder() override;
  std::unique_ptr<InstalledFile> OpenInstalledFile(const std::string& path) override;
  std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) override;
  std::optional<std::vector<std::string>> LogicalDriveRoots() override;
  int GetDriveType(const std::string& root) override;
  int64_t Time() override;
  int Rand() override;
  std::optional<std::span<const uint8_t>> FindResource(std::string_view type, int id) override;
  std::string ResourceProblem() override;
  std::optional<OsVersionInfo> GetVersion() override;
  bool IsAdministrator() override;
  bool RestartSystem() override;
  void NotifyFontChange(const std::vector<std::string>& fontPaths) override;
  std::string SystemFolder() override { return {}; }  // no font cache file to delete here
  bool DisableFsRedirection(void**) override { return false; }
  void RevertFsRedirection(void*) override {}
  bool AcquireSingleInstance(const std::string& name) override;
  std::string ExecutableStem() override;
  PathStyle GetPathStyle() const override { return PathStyle::kPosix; }
  void ShowMessage(const std::string& text) override;
  UiLanguage UserLanguage() override;
  bool AppendToFile(const std::string& path, std::span<const uint8_t> bytes) override;
  // The temporary folder: the log itself refuses what is not this user's own.
  std::string LogFolder() override { return TempFolder(); }
  bool HasInteractiveDesktop() override;

  // The resources this process serves; the build fills it with the embedded ones.
  ResourceTable& Resources() { return resources_; }

  // The mount table the drives are read from (tests point it at a file of their own).
  void SetMountTable(std::string path) { mountTable_ = std::move(path); }
  // The folder of the single-instance locks, ending in a separator: one only root can make for
  // root, this user's own in the temporary folder otherwise (tests give one of their own).
  std::string InstanceLockFolder();
  void SetInstanceLockFolder(std::string path) { lockFolder_ = std::move(path); }

 private:
  std::string mountTable_ = "/proc/self/mounts";
  std::string lockFolder_;
  std::map<std::string, int> instanceLocks_;  // the single-instance locks held, by name
  ResourceTable resources_;
  payload::PayloadResources payload_;
};

}  // namespace refontis::platform

// The Win32 back-end of the platform layer: the ANSI calls, as the program's texts are CP932.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "payload/payload_resources.h"
#include "platform/platform.h"
#include "platform/win32/single_instance.h"

namespace refontis::platform {

// Implements the Platform interface for Windows, taking and returning paths as code page 932 text;
// the style reported by GetPathStyle tells shared code such as the font search how to split and
// search those multibyte paths.
class Win32Platform : public Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;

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
  // Hands ModuleResource to the payload resources as the way to read the module's own resource
  // section; it is static, so it can be handed over without this object.
  std::string ResourceProblem() override { return payload_.Problem(ModuleResource); }
  std::optional<OsVersionInfo> GetVersion() override;
  bool IsAdministrator() override;
  bool RestartSystem() override;
  void NotifyFontChange(const std::vector<std::string>& fontPaths) override;
  std::string SystemFolder() override;
  // The state stored through saved is the value RevertFsRedirection takes back to undo the change.
  bool DisableFsRedirection(void** saved) override;
  void RevertFsRedirection(void* saved) override;
  bool AcquireSingleInstance(const std::string& name) override;
  std::string ExecutableStem() override;
  // Fixed at compile time: no system query, so it can stay const.
  PathStyle GetPathStyle() const override { return PathStyle::kWindowsCp932; }
  void ShowMessage(const std::string& text) override;
  UiLanguage UserLanguage() override;
  bool AppendToFile(const std::string& path, std::span<const uint8_t> bytes) override;
  std::string LogFolder() override;
  bool HasInteractiveDesktop() override;

 private:
  // The single-instance marks, open until the process ends.
  SingleInstanceMarks instanceMarks_{SystemInstanceCalls()};
  // Declared after instanceMarks_, so it is constructed after the marks are taken and destroyed
  // before they are released.
  payload::PayloadResources payload_;
  // A resource of the module's own resource section.
  static std::optional<std::span<const uint8_t>> ModuleResource(std::string_view type, int id);
};

}  // namespace refontis::platform

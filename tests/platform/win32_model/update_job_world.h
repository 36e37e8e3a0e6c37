// The whole update job on the model: UpdateFont (load, rebuild in memory, stage, swap, read
// back, restore) with the back-end's real code behind every file call, and every file call the
// job could make by path (the temporary folder's included) going through the model as well, so
// that the attacker acts before each and the judge sees each.
#pragma once

#include <functional>

#include "support/fake_platform.h"
#include "win32_model/job_world.h"

namespace refontis::test::win32_model {

// The model machine's temporary folder, where any user may create files.
inline const std::wstring kTempFolderPath = L"C:\\Users\\u\\AppData\\Local\\Temp";

// The fake platform's resources, time and random numbers, with the model's files: paths and
// the installed font alike go through the bound model's stand-ins while `onModel` is set.
class ModelPlatform : public FakePlatform {
 public:
  ModelPlatform();
  std::unique_ptr<platform::ReadableFile> OpenForRead(const std::string& path,
                                                      platform::ShareMode mode) override;
  std::unique_ptr<platform::WritableFile> CreateForWrite(const std::string& path,
                                                         platform::CreateMode mode) override;
  bool DeleteFile(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  std::string TempFolder() override;
  std::unique_ptr<platform::InstalledFile> OpenInstalledFile(const std::string& path) override;

  bool onModel = false;
};

// The bytes of the job's installed font and patch: the old font the model's machine holds, and
// the revision the job must write (OldFont() and RevisedFont() of the job world).
struct WholeJob {
  int code = -1;
  bool scheduled = false;
};

// Runs UpdateFont on the machine's font, once, with the patch of OldFont() to RevisedFont()
// embedded; `atReport` runs at each progress report and may ask for a stop (non-zero).
WholeJob RunWholeJob(World& w, const std::function<int(int current)>& atReport = {});

// The whole job's result in the terms of the swap's judge.
JobResult AsJobResult(const WholeJob& job);

}  // namespace refontis::test::win32_model

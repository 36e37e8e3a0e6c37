// The font search: walks the fixed drives for installed fonts that a patch applies to, and
// lists the download-folder files named by a product code. One instance for the program run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/patch_entry.h"
#include "otf/progress.h"
#include "platform/platform.h"

namespace refontis {

// (one message line, owner window); non-zero means stop.
using FolderSearchCallback = int (*)(const char* message, OwnerWindow owner);

struct FoundFontRecord {
  std::string path;         // folder (ending in a separator) and file name, code page 932 text
  uint32_t versionKey = 0;  // the version of the patch entry the file matched
  std::string systemPath;   // the same path in the system's form, which opens the file
  // The entry the file matched, owned by the search controller's patch list. The job revises
  // the file with this very patch: a file whose name fits several stems (S-BoldIt.otf fits
  // S-Bold too) is told apart only by the font inside, which the search has read.
  const PatchEntry* patch = nullptr;
};

class CFolderCheckCtrl {
 public:
  // The single instance, created (and the patch list built) on first use.
  static CFolderCheckCtrl& Instance(platform::Platform& platform);
  static void DeleteInstance();
  static bool HasInstance();

  virtual ~CFolderCheckCtrl() = default;

  // True when every fixed drive was searched; false when stopped or without a drive list.
  bool SearchFonts(FolderSearchCallback callback, OwnerWindow window);
  bool CollectFixedDrives(FolderSearchCallback callback, OwnerWindow window);
  // The folder is given as code page 932 text (shown in messages and in the paths recorded)
  // and in the system's form (listed); a caller with one path gives the text.
  bool SearchFolder(const std::string& folder, FolderSearchCallback callback, OwnerWindow window,
                    int depth);
  bool SearchFolder(const std::string& folder, const std::string& systemFolder,
                    FolderSearchCallback callback, OwnerWindow window, int depth);
  // The patch entry whose stem fits the file name (code page 932) and whose font the file
  // (opened by its system path) holds, or none.
  const PatchEntry* MatchPatchEntry(const std::string& fullPath, const std::string& fileName);
  const PatchEntry* MatchPatchEntry(const std::string& fullPath, const std::string& systemPath,
                                    const std::string& fileName);
  void BuildPatchList();
  // The product codes this program carries, read once from its PRODCODE resource; none when
  // it is missing or damaged, so that nothing is deleted.
  void LoadProductCodes();
  const std::vector<std::string>& ProductCodes() const { return productCodes_; }

  size_t FoundCount() const { return found_.size(); }
  const FoundFontRecord& Found(size_t i) const { return *found_[i]; }
  size_t DownloadCount() const { return downloads_.size(); }
  const std::string& Download(size_t i) const { return downloads_[i]; }
  // The same file's path in the system's form, which deletes it.
  const std::string& DownloadSystemPath(size_t i) const { return downloadSystemPaths_[i]; }
  size_t PatchCount() const { return patches_.size(); }
  const PatchEntry& Patch(size_t i) const { return *patches_[i]; }
  const std::vector<std::pair<std::string, int>>& DriveSet() const { return drives_; }
  uint32_t DirectoryCounter() const { return directoryCounter_; }

 private:
  explicit CFolderCheckCtrl(platform::Platform& platform);
  // Entries whose stem fits the file name (extension ".otf", stem + 0, 2 or 3 bytes).
  std::vector<const PatchEntry*> Candidates(const std::string& fileName) const;
  void CheckDownloadFile(const std::string& fullPath, const std::string& systemPath,
                         const std::string& name);
  // The whole name is one of the product codes (no extension, case-sensitive).
  bool IsProductCode(const std::string& name) const;

  platform::Platform& platform_;
  std::vector<std::pair<std::string, int>> drives_;  // root and type, in the system's order
  std::vector<std::unique_ptr<FoundFontRecord>> found_;
  std::vector<std::unique_ptr<PatchEntry>> patches_;
  std::vector<std::string> downloads_;
  std::vector<std::string> productCodes_;  // files of these names in the download folders go
  std::vector<std::string> downloadSystemPaths_;  // beside downloads_, index for index
  uint32_t downloadCheck_ = 1;
  uint32_t directoryCounter_ = 0;  // sub-folders met, across all drives
};

}  // namespace refontis

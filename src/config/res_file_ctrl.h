// The embedded configuration, read for the patch file list and the start page's texts. It is read
// where it lies, in the program's memory: a copy in a temporary folder could be changed or
// redirected by another process of the same user before an elevated run reads or deletes it.
// One instance for the program run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/patch_entry.h"
#include "platform/platform.h"
#include "platform/private_profile.h"

namespace refontis {

inline constexpr char kConfigurationResourceType[] = "INIFILE";
inline constexpr int kConfigurationResourceId = 2000;
// The English start-page texts beside the Japanese ones in [UPDATE_STARTDLG_STRING]: the heading,
// and the prefix of title i's key (followed by i, as FONT_TEXTTITLE is).
inline constexpr char kEnglishHeadingKey[] = "MAIN_TEXTTITLE_EN";
inline constexpr char kEnglishTitleKeyPrefix[] = "FONT_TEXTTITLE_EN";

class CResFileCtrl {
 public:
  // The single instance, created (and the configuration loaded) on first use.
  static CResFileCtrl& Instance(platform::Platform& platform);
  // Deletes the instance (program exit, tests).
  static void DeleteInstance();
  static bool HasInstance();

  virtual ~CResFileCtrl() = default;

  void LoadConfiguration();
  // The start page's text (heading, blank line, title lines); refreshes TitleList().
  std::string GetStartPageText();

  int ConfiguredCount() const { return configuredCount_; }
  int EntryCount() const { return entryCount_; }
  const PatchFileEntry& Entry(int index) const { return *patchFiles_[static_cast<size_t>(index)]; }
  const std::vector<std::string>& TitleList() const { return titles_; }
  // The start page's heading (MAIN_TEXTTITLE) as last read by GetStartPageText; empty when
  // that gave no text.
  const std::string& StartPageHeading() const { return heading_; }
  // The English heading and the English line of each title of TitleList() (empty where the
  // configuration gives none), as last read by GetStartPageText.
  const std::string& EnglishStartPageHeading() const { return englishHeading_; }
  const std::vector<std::string>& EnglishTitleList() const { return englishTitles_; }

 private:
  explicit CResFileCtrl(platform::Platform& platform);
  std::string Read(const char* section, const std::string& key, size_t bufferSize);

  platform::Platform& platform_;
  std::vector<std::unique_ptr<PatchFileEntry>> patchFiles_;
  platform::PrivateProfile profile_;
  int configuredCount_ = 0;
  int entryCount_ = 0;
  std::vector<std::string> titles_;
  std::string heading_;
  std::vector<std::string> englishTitles_;
  std::string englishHeading_;
};

}  // namespace refontis

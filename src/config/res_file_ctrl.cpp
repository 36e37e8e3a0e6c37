// The embedded configuration.
#include "config/res_file_ctrl.h"

#include "otf/path_parts.h"
#include "patch/sabun_data.h"

namespace refontis {
namespace {

// The instance is owned by this function-local static; Instance fills it and DeleteInstance
// empties it.
std::unique_ptr<CResFileCtrl>& Slot() {
  static std::unique_ptr<CResFileCtrl> instance;
  return instance;
}

constexpr char kUpdateFont[] = "UPDATE_FONT";
constexpr char kStartPage[] = "UPDATE_STARTDLG_STRING";

}  // namespace

// The configuration is loaded only when the instance is created, so the platform passed to later
// calls is not used. After DeleteInstance, the next call builds and loads a new instance.
CResFileCtrl& CResFileCtrl::Instance(platform::Platform& platform) {
  auto& slot = Slot();
  if (!slot) {
    slot.reset(new CResFileCtrl(platform));
    slot->LoadConfiguration();
  }
  return *slot;
}

void CResFileCtrl::DeleteInstance() { Slot().reset(); }

bool CResFileCtrl::HasInstance() { return Slot() != nullptr; }

CResFileCtrl::CResFileCtrl(platform::Platform& platform) : platform_(platform) {}

std::string CResFileCtrl::Read(const char* section, const std::string& key, size_t bufferSize) {
  return profile_.GetString(section, key, "", bufferSize);
}

// The list stops at its first gap: a missing FONT_PAFILEn, a FONT_RESNUMn of 0, or a missing or
// empty patch resource. EntryCount can therefore be less than ConfiguredCount.
void CResFileCtrl::LoadConfiguration() {
  entryCount_ = 0;
  const auto resource =
      platform_.FindResource(kConfigurationResourceType, kConfigurationResourceId);
  if (!resource) return;
  profile_ = platform::PrivateProfile::Parse(*resource);

  const std::string count = Read(kUpdateFont, "MAXNUM", 255);
  if (count.empty()) return;
  configuredCount_ = platform::LeadingDecimal(count);
  if (configuredCount_ <= 0) return;

  for (int n = 1; n <= configuredCount_; ++n) {
    const std::string patchFile = Read(kUpdateFont, "FONT_PAFILE" + std::to_string(n), 255);
    if (patchFile.empty()) return;
    // The configuration is a code-page-932 text written for Windows, whatever runs it.
    const PathParts parts = SplitPath(patchFile, platform::PathStyle::kWindowsCp932);
    const int id = profile_.GetInt(kUpdateFont, "FONT_RESNUM" + std::to_string(n), -1);
    if (id == 0) return;
    // A missing FONT_RESNUMn gives -1, which passes the test above and becomes 0xFFFF here; 70000
    // becomes 4464.
    const uint32_t resourceId = static_cast<uint32_t>(id) & 0xFFFF;
    const auto patch = platform_.FindResource(kPatchResourceType, static_cast<int>(resourceId));
    if (!patch || patch->empty()) return;
    auto entry = std::make_unique<PatchFileEntry>();
    // The configured extension is replaced, so "ABC.pa" expects "ABC.otf".
    entry->fontFileName = parts.stem + ".otf";
    entry->resourceId = resourceId;
    entry->patchFileName = patchFile;
    patchFiles_.push_back(std::move(entry));
    ++entryCount_;
  }
}

// The members are cleared first, so an early return leaves them all empty. With MAXNUM 3 and an
// empty second title, the text is "H\n\nT1\n\nT3\n", and TitleList holds T1 and T3, each with its
// English line at the same index.
std::string CResFileCtrl::GetStartPageText() {
  titles_.clear();
  heading_.clear();
  englishTitles_.clear();
  englishHeading_.clear();
  std::string text;
  const std::string heading = Read(kStartPage, "MAIN_TEXTTITLE", 1024);
  if (heading.empty()) return text;
  text += heading + "\n\n";
  const std::string count = Read(kStartPage, "MAXNUM", 255);
  if (count.empty()) return {};
  // The heading is kept only once MAXNUM exists, so StartPageHeading stays empty whenever the
  // returned text is.
  heading_ = heading;
  englishHeading_ = Read(kStartPage, kEnglishHeadingKey, 1024);
  const int lines = platform::LeadingDecimal(count);
  for (int i = 1; i <= lines; ++i) {
    const std::string title = Read(kStartPage, "FONT_TEXTTITLE" + std::to_string(i), 255);
    if (title.empty()) {
      text += "\n";
    } else {
      text += title + "\n";
      titles_.push_back(title);
      englishTitles_.push_back(Read(kStartPage, kEnglishTitleKeyPrefix + std::to_string(i), 255));
    }
  }
  return text;
}

}  // namespace refontis

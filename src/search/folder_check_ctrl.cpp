// The font search.
#include "search/folder_check_ctrl.h"

#include <algorithm>
#include <cstdio>

#include "config/res_file_ctrl.h"
#include "otf/format_text.h"
#include "otf/open_type_manager.h"
#include "otf/path_parts.h"
#include "patch/header_font_name.h"
#include "patch/sabun_data.h"
#include "platform/text_encoding.h"
#include "search/multibyte_text.h"
#include "search/product_codes.h"

namespace refontis {
namespace {

// A function-local static holds the one controller: Instance fills it, DeleteInstance empties it,
// and HasInstance tests it.
std::unique_ptr<CFolderCheckCtrl>& Slot() {
  static std::unique_ptr<CFolderCheckCtrl> instance;
  return instance;
}

// Depth 0 is a drive root, so folders at depths 0 to 7 are listed and a folder at depth 8 returns
// at once.
constexpr int kMaxListedDepth = 7;  // folders deeper below a drive root are not listed
// The directory counter is checked after it is incremented, so the 20th, 40th, 60th sub-folder and
// so on produce a progress message.
constexpr uint32_t kFolderMessageEvery = 20;

// A null callback never stops the search; otherwise any non-zero answer asks the caller to stop.
bool Report(FolderSearchCallback callback, OwnerWindow window, const std::string& message) {
  return callback != nullptr && callback(message.c_str(), window) != 0;
}

// The download folders whose product-code files a revision makes obsolete, written with the
// platform's separator.
std::vector<std::string> DownloadFolderPatterns(char separator) {
  std::vector<std::string> patterns;
  // Each maker's pattern is written with backslashes and then rewritten, so with '/' as separator
  // it becomes "/<maker>/Fonts/Download/add/".
  for (const char* maker : {"Quillane", "Talmoure"}) {
    std::string p = std::string("\\") + maker + "\\Fonts\\Download\\add\\";
    for (char& c : p) {
      if (c == '\\') c = separator;
    }
    patterns.push_back(p);
  }
  return patterns;
}

}  // namespace

// The patch list and product codes are built only when the slot is empty; on later calls the
// platform argument is ignored and the existing controller is returned.
CFolderCheckCtrl& CFolderCheckCtrl::Instance(platform::Platform& platform) {
  auto& slot = Slot();
  if (!slot) {
    slot.reset(new CFolderCheckCtrl(platform));
    slot->BuildPatchList();
    slot->LoadProductCodes();
  }
  return *slot;
}

// The next Instance call builds a new controller, reading the configuration and the PRODCODE
// resource again.
void CFolderCheckCtrl::DeleteInstance() { Slot().reset(); }

bool CFolderCheckCtrl::HasInstance() { return Slot() != nullptr; }

CFolderCheckCtrl::CFolderCheckCtrl(platform::Platform& platform) : platform_(platform) {}

void CFolderCheckCtrl::BuildPatchList() {
  CResFileCtrl& config = CResFileCtrl::Instance(platform_);
  CMakeSabunData patch(platform_);
  // An entry whose patch header cannot be read from its resource is skipped without notice, so
  // PatchCount can be smaller than the configuration's entry count.
  for (int i = 0; i < config.EntryCount(); ++i) {
    const PatchFileEntry& file = config.Entry(i);
    PatchFontName name{};
    uint32_t version = 0;
    if (!patch.ReadHeaderFromResource(static_cast<int>(file.resourceId), &name, &version)) {
      continue;
    }
    auto entry = std::make_unique<PatchEntry>();
    entry->patchFileName = file.patchFileName;
    entry->fontFileName = file.fontFileName;
    entry->headerFontName = HeaderFontNameText(name);
    entry->stem = SplitPath(file.fontFileName, platform::PathStyle::kWindowsCp932).stem;
    entry->version = version;
    entry->resourceId = file.resourceId;
    patches_.push_back(std::move(entry));
  }
}

void CFolderCheckCtrl::LoadProductCodes() {
  const auto resource = platform_.FindResource(kProductCodesResourceType, kProductCodesResourceId);
  // A missing resource leaves the list empty, so IsProductCode fails for every name and no
  // download file is recorded.
  productCodes_ = resource ? ParseProductCodes(*resource) : std::vector<std::string>{};
}

bool CFolderCheckCtrl::IsProductCode(const std::string& name) const {
  return std::find(productCodes_.begin(), productCodes_.end(), name) != productCodes_.end();
}

bool CFolderCheckCtrl::SearchFonts(FolderSearchCallback callback, OwnerWindow window) {
  if (!CollectFixedDrives(callback, window)) return false;
  for (const auto& [root, type] : drives_) {
    // Each drive starts at depth 0, with its code page 932 text for messages and its system form
    // for listing.
    if (!SearchFolder(platform::SystemToCp932(root).text, root, callback, window, 0)) return false;
  }
  return true;
}

bool CFolderCheckCtrl::CollectFixedDrives(FolderSearchCallback callback, OwnerWindow window) {
  const auto roots = platform_.LogicalDriveRoots();
  if (!roots) return false;
  for (const std::string& root : *roots) {
    // A set of drives: a second search must not walk a drive twice.
    const bool known = std::any_of(drives_.begin(), drives_.end(),
                                   [&](const auto& drive) { return drive.first == root; });
    // Only roots not yet in drives_ that report as fixed are added, so drives_ grows across calls
    // and keeps the system's order.
    if (!known && platform_.GetDriveType(root) == platform::kDriveFixed) {
      drives_.emplace_back(root, platform::kDriveFixed);
    }
    // The message is sent for every root, including non-fixed and already known ones, and a stop
    // request ends the collection at once.
    if (Report(callback, window,
               FormatText("%sドライブを検索しました。", platform::SystemToCp932(root).text))) {
      return false;
    }
  }
  return true;
}

bool CFolderCheckCtrl::SearchFolder(const std::string& folder, FolderSearchCallback callback,
                                    OwnerWindow window, int depth) {
  const auto systemFolder = platform::SystemFormOfGivenPath(folder);
  if (!systemFolder) return true;  // no folder has this name: nothing to list
  return SearchFolder(folder, *systemFolder, callback, window, depth);
}

bool CFolderCheckCtrl::SearchFolder(const std::string& folder, const std::string& systemFolder,
                                    FolderSearchCallback callback, OwnerWindow window, int depth) {
  if (depth + 1 > kMaxListedDepth + 1) return true;
  const auto entries = platform_.ListFolder(systemFolder);
  // A folder that cannot be listed does not stop the search; its siblings are still walked.
  if (!entries) return true;  // a folder that cannot be listed counts as empty
  const char separator = platform_.Separator();
  for (const platform::FolderEntry& entry : *entries) {
    const std::string& systemName = entry.SystemName();
    if ((entry.attributes & platform::kAttributeDirectory) != 0) {
      // Skipping these entries keeps the walk from re-entering the same folder or climbing to its
      // parent forever.
      if (systemName == "." || systemName == "..") continue;
      // Entered whatever its name: a folder without a code page 932 form is shown with
      // stand-ins and walked by its system name.
      const std::string sub = folder + entry.name + separator;
      ++directoryCounter_;
      if (directoryCounter_ % kFolderMessageEvery == 0 &&
          Report(callback, window, FormatText("%sを検索しています。", sub))) {
        return false;
      }
      // A false from any depth passes straight up, so one stop request ends the whole search.
      if (!SearchFolder(sub, systemFolder + systemName + separator, callback, window, depth + 1)) {
        return false;
      }
      continue;
    }
    // Read-only files are neither matched against patches nor recorded as download files.
    if ((entry.attributes & platform::kAttributeReadOnly) != 0) continue;
    // A name shown with stand-ins fits no stem and no product code. Most files are neither:
    // their full path is never formed.
    const bool fontName = entry.exact && entry.name.find(".otf") != std::string::npos;
    const bool codeName = entry.exact && downloadCheck_ == 1 && IsProductCode(entry.name);
    if (!fontName && !codeName) continue;
    // Both paths are built only for the few files that passed the filters.
    const std::string fullPath = folder + entry.name;
    const std::string systemPath = systemFolder + systemName;
    if (fontName) {
      if (const PatchEntry* patch = MatchPatchEntry(fullPath, systemPath, entry.name)) {
        found_.push_back(std::make_unique<FoundFontRecord>(
            FoundFontRecord{fullPath, patch->version, systemPath, patch}));
      }
    }
    // CheckDownloadFile checks the product code again, so it can also be called without the tests
    // above.
    if (codeName) CheckDownloadFile(fullPath, systemPath, entry.name);
  }
  return true;
}

void CFolderCheckCtrl::CheckDownloadFile(const std::string& fullPath, const std::string& systemPath,
                                         const std::string& name) {
  if (!IsProductCode(name)) return;
  // A pattern found before byte 6 does not count; in "C:\Quillane\..." it starts at byte 2 and is
  // rejected.
  constexpr size_t kEarliest = 6;  // past a drive root and a few bytes of the user folder
  for (const std::string& pattern : DownloadFolderPatterns(platform_.Separator())) {
    // The pattern is looked up with FindMultibyte under the platform's path style rather than by a
    // plain byte search.
    const size_t at = FindMultibyte(fullPath, pattern, platform_.GetPathStyle());
    if (at != std::string::npos && at >= kEarliest) {
      downloads_.push_back(fullPath);
      downloadSystemPaths_.push_back(systemPath);
      // The return after the first matching pattern keeps a file from being recorded twice; the
      // two lists grow together, so an index names the same file in both.
      return;
    }
  }
}

std::vector<const PatchEntry*> CFolderCheckCtrl::Candidates(const std::string& fileName) const {
  std::vector<const PatchEntry*> candidates;
  const PathParts parts = SplitPath(fileName, platform_.GetPathStyle());
  if (parts.extension != ".otf") return candidates;
  for (const auto& entry : patches_) {
    if (!StartsWithMultibyte(parts.stem, entry->stem, platform_.GetPathStyle())) continue;
    // The prefix test guarantees the stem is at least as long as the entry's stem, so this
    // subtraction cannot wrap. "S-BoldIt" against "S-Bold" gives 2 and is kept; a difference of 1
    // or of 4 or more is rejected.
    const size_t extra = parts.stem.size() - entry->stem.size();
    if (extra == 0 || extra == 2 || extra == 3) candidates.push_back(entry.get());
  }
  return candidates;
}

const PatchEntry* CFolderCheckCtrl::MatchPatchEntry(const std::string& fullPath,
                                                    const std::string& fileName) {
  const auto systemPath = platform::SystemFormOfGivenPath(fullPath);
  // Without a system form there is no file to open, so no entry matches.
  return systemPath ? MatchPatchEntry(fullPath, *systemPath, fileName) : nullptr;
}

// The code page 932 path is not used here; only the system path is opened.
const PatchEntry* CFolderCheckCtrl::MatchPatchEntry(const std::string&,
                                                    const std::string& systemPath,
                                                    const std::string& fileName) {
  // Candidates are tried in patch-list order, and the first whose revision and header name both
  // match the font inside the file wins.
  for (const PatchEntry* entry : Candidates(fileName)) {
    // A new manager is made for each candidate, so no state from an earlier identification carries
    // over.
    COpenTypeManager font(platform_);
    uint32_t revision = 0;
    std::string nameText;
    if (font.IdentifyFont(systemPath, &revision, &nameText) && revision == entry->version &&
        FontNameMatchesHeader(nameText, entry->headerFontName)) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace refontis

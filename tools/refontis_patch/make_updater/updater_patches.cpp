// One maker patch, built and proven by the rebuild.
#include "make_updater/updater_patches.h"

#include <cstring>
#include <memory>

#include "patch/compact/compact_analysis.h"
#include "patch/header_font_name.h"
#include "patch/result_codes.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"
#include "table_compare.h"
#include "update_settings.h"

namespace refontis::tools {
namespace {

// Every table of the new font is described by its difference when it changed.
void DescribeEveryChangedTable(const COpenTypeManager& newFont, uint64_t revisionDate) {
  SelectEveryTableOf(newFont);
  // The date goes into the shared CUpdateInfoCtrl instance, so it stays set for any later build in
  // the same process.
  CUpdateInfoCtrl::Instance().revisionDate = revisionDate;
}

// The one place that sets the builder up for kUpdaterPatchAnalysis: the patch is what every
// user downloads, so the smaller compact analysis is worth its slower build.
void SelectAnalysis(CMakeSabunData& builder, PatchAnalysis analysis) {
  // kDefault leaves tableAnalysis null.
  builder.tableAnalysis = analysis == PatchAnalysis::kCompact ? compact::AnalyseCompact : nullptr;
}

// A message callback that ignores its arguments and answers 0.
int Silent(int, int, const char*, OwnerWindow) { return 0; }

}  // namespace

std::string BuildProvenPatch(platform::Platform& platform, const FontPair& pair,
                             const FontIdentity& identity, uint64_t revisionDate,
                             const std::string& patchPath, LoadedPair loaded) {
  CMakeSabunData builder(platform);
  // Fonts CheckFontPair already loaded are moved in and not read again; unless both are there,
  // both are loaded from the pair's paths.
  if (loaded.oldFont && loaded.newFont) {
    builder.oldFont = std::move(loaded.oldFont);
    builder.newFont = std::move(loaded.newFont);
  } else if (!builder.LoadFonts(pair.oldPath, pair.newPath, nullptr, nullptr)) {
    return pair.oldPath +
           ": the patch builder refuses the pair (its message above): correct the fonts";
  }
  DescribeEveryChangedTable(*builder.newFont, revisionDate);
  SelectAnalysis(builder, kUpdaterPatchAnalysis);
  if (!builder.MakeSabun(patchPath, Silent, nullptr, 1, 0)) {
    return pair.oldPath + ": the patch could not be built (the builder's message above)";
  }

  PatchFontName headerName{};
  uint32_t headerRevision = 0;
  // The patch is read back from disk: its header through a separate temporary builder, the whole
  // patch into `patch`, which the rebuild below takes.
  auto patch = std::make_unique<CMakeSabunData>(platform);
  if (!CMakeSabunData(platform).ReadHeaderFromFile(patchPath, &headerName, &headerRevision) ||
      !patch->LoadFromFile(patchPath)) {
    return patchPath + ": the patch just built cannot be read back";
  }
  const std::string name = HeaderFontNameText(headerName);
  // Both the header's name and its revision must match what the search identifies.
  if (!FontNameMatchesHeader(identity.name, name) || headerRevision != identity.revision) {
    return pair.oldPath + ": its patch names \"" + name +
           "\" but the search identifies the font as \"" + identity.name +
           "\": make the fifth name record a plain text without zero bytes";
  }

  // The rebuild runs on the builder's old font, while builder.newFont stays as the reference.
  COpenTypeManager& rebuilt = *builder.oldFont;
  // Any text from ReadName13ForRebuild refuses the pair.
  if (!ReadName13ForRebuild(rebuilt).empty())
    return pair.oldPath + ": lacks a name-ID-13 record: add both";
  const int code =
      rebuilt.BuildNewFontInMemory(pair.oldPath, std::move(patch), nullptr, nullptr, 1, 0);
  if (code != 0) {
    return pair.oldPath + ": its patch does not rebuild it (" + UpdateResultMeaning(code) +
           "): report this with the two fonts";
  }
  // Every compared table must be present and equal; the first that is not ends the check.
  for (const auto& v : CompareWithNewFont(rebuilt.NewFontImage(), *builder.newFont)) {
    if (!v.present || !v.equal) {
      return pair.oldPath + ": its patch rebuilds table '" + v.tag + "' unlike " + pair.newPath +
             ": report this with the two fonts";
    }
  }
  // Empty text means the patch is proven.
  return {};
}

}  // namespace refontis::tools

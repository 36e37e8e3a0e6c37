// refontis-patch make-updater: from a maker's folder of fonts to ready updaters, made from
// prebuilt programs without a compiler, every problem that would only show on a user's machine
// refused first.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "make_updater/english_texts.h"
#include "make_updater/maker_checks.h"
#include "make_updater/maker_folder.h"
#include "make_updater/signing.h"
#include "make_updater/updater_output.h"
#include "make_updater/updater_patches.h"
#include "make_updater/updater_programs.h"
#include "make_updater/updater_summary.h"

namespace refontis::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: refontis-patch make-updater [--program PROGRAM]... [--sign PFX] [--store] MAKER_DIR\n"
    "                                   OUT_DIR\n"
    "\n"
    "MAKER_DIR holds updater.ini (UTF-8; section [updater] with heading=, title1= ... titleN=,\n"
    "products= five-digit codes separated by commas, optional date=YYYY-MM-DD) and the fonts\n"
    "old/<stem>.otf and new/<stem>.otf, each old font and its revised version under one name.\n"
    "Checks everything the updater relies on, builds one patch per pair (patches/<stem>.pa, in\n"
    "file-name order), proves each by rebuilding the new font from the old one, and only then\n"
    "writes OUT_DIR: the updaters refontis.exe (Windows) and refontis (Linux), copies of the\n"
    "prebuilt programs carrying this data, and the data itself: refontis.ini (code page 932,\n"
    "CRLF), product_codes.txt (one a line), prodcode.txt (the updaters' copy), resources.list\n"
    "and patches/. Nothing is compiled.\n"
    "\n"
    "  --program PROGRAM  a prebuilt refontis.exe or refontis to make an updater from (once for\n"
    "                     each); without it, those beside this tool\n"
    "  --sign PFX         sign refontis.exe with this PKCS#12 certificate once the data is in\n"
    "                     (osslsigncode; signtool on Windows) and verify the signature; its\n"
    "                     password comes from REFONTIS_SIGN_PASSWORD, an optional RFC 3161\n"
    "                     time-stamp URL from REFONTIS_SIGN_TIMESTAMP\n"
    "  --store            put the configuration and each patch into the updaters as a resource\n"
    "                     of its own (INIFILE, FONT_PA), not in one compressed payload\n"
    "                     (PAYLOAD 1, one solid LZMA stream: the default)\n"
    "\n"
    "Each problem is one line on stderr naming the file and what to change.\n"
    "Exit status: 0 OUT_DIR written; 1 nothing written (problems listed, or wrong arguments).\n";

// Whether `inner` is `outer` or lies somewhere below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  // Both paths are made canonical first, so "..", "." and symbolic links in existing parts cannot
  // hide that one folder lies inside the other; if either cannot be resolved, the answer is "not
  // within".
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(outer, error);
  if (error) return false;
  // The four-iterator mismatch stops at the end of either path. For b=/x/maker and a=/x/maker/old,
  // b runs out first and the result is true. For a=/x, a runs out while "maker" is still
  // unmatched, so the result is false.
  auto [end, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end == b.end();
}

// OUT_DIR may be new, empty, or an earlier output of this command (which it replaces), but
// never the maker's folder or one that holds it: replacing it would remove the fonts.
void CheckOutputFolder(const fs::path& out, const fs::path& maker,
                       std::vector<std::string>* problems) {
  std::error_code error;
  // The arguments are turned around on purpose: OUT_DIR is refused when the maker's folder lies
  // within it, which includes OUT_DIR being the maker's folder itself.
  if (IsWithin(maker, out)) {
    problems->push_back(out.string() +
                        ": is the maker's folder or holds it: name a folder outside " +
                        maker.string());
    return;
  }
  if (!fs::exists(out, error)) return;
  if (!fs::is_directory(out, error)) {
    problems->push_back(out.string() + ": exists and is not a folder: name a new or empty folder");
  } else if (!fs::is_empty(out, error) && !fs::exists(out / "resources.list", error)) {
    problems->push_back(out.string() +
                        ": holds files this command did not write: name a new or empty folder");
  }
}

// A fresh folder beside OUT_DIR, so that the final move is a rename on one file system; empty
// when none can be made.
fs::path MakeStagingFolder(const fs::path& out) {
  std::error_code error;
  const fs::path absolute = fs::absolute(out, error);
  // A path such as the root has no name and no parent to stage beside, so no working folder is
  // made.
  if (error || absolute.filename().empty()) return {};
  const fs::path parent = absolute.parent_path();
  fs::create_directories(parent, error);
  // For OUT_DIR /a/dist this tries /a/.dist.making-1, then -2, and so on up to -999.
  // create_directory fails on a name that already exists, so a leftover folder from an earlier run
  // is skipped, not reused.
  for (int n = 1; n < 1000; ++n) {
    const fs::path staging =
        parent / ("." + absolute.filename().string() + ".making-" + std::to_string(n));
    if (fs::create_directory(staging, error)) return staging;
  }
  return {};
}

// Swaps the staged output into OUT_DIR's place. The old output is first renamed aside, beside the
// staging folder, so that the new one can take its name. It is deleted only after the swap
// succeeds, and it is put back when the second rename fails.
bool ReplaceOutput(const fs::path& staging, const fs::path& out, std::string* problem) {
  std::error_code error;
  const fs::path previous = staging.string() + ".previous";
  // When there is no earlier output, nothing is moved aside and previous never exists.
  if (fs::exists(out, error)) fs::rename(out, previous, error);
  if (!error) {
    fs::rename(staging, out, error);
    std::error_code restoring;
    // The earlier output goes back under its name: OUT_DIR is left as it was.
    if (error && fs::exists(previous, restoring)) fs::rename(previous, out, restoring);
  }
  if (error) {
    *problem =
        out.string() + ": cannot be replaced (" + error.message() + "): check the folder's rights";
    return false;
  }
  // Any error here is ignored, because the new output is already in place; a previous folder that
  // was never made is simply not there to remove.
  fs::remove_all(previous, error);
  return true;
}

// Prints every collected problem, then a count line such as "3 problems; out not written". It
// returns the exit status 1 that the usage text promises when nothing is written.
int Refuse(const std::vector<std::string>& problems, const std::string& out) {
  for (const auto& line : problems) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "refontis-patch make-updater: %zu problem%s; %s not written\n",
               problems.size(), problems.size() == 1 ? "" : "s", out.c_str());
  return 1;
}

}  // namespace

// Every argv entry from index 0 is read as one of this command's arguments. Exactly two of them
// must be folders that are not options.
int MakeUpdaterCommand(int argc, char** argv) {
  if (HasFlag(argc, argv, "--help") || HasFlag(argc, argv, "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> programPaths, folders;
  std::string pfx;
  bool signing = false;
  bool store = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--store") {
      store = true;
    } else if ((arg == "--program" || arg == "--sign") && i + 1 < argc && argv[i + 1][0] != '\0') {
      if (arg == "--program") {
        programPaths.push_back(argv[++i]);
      } else {
        pfx = argv[++i];
        signing = true;
      }
    } else if (arg.starts_with("--") || arg.empty()) {
      std::fprintf(stderr, "refontis-patch make-updater: '%s' is not an option here\n\n%s",
                   arg.c_str(), kUsage);
      return 1;
    } else {
      folders.push_back(arg);
    }
  }
  if (folders.size() != 2) {
    std::fprintf(stderr, "refontis-patch make-updater: two folders are needed\n\n%s", kUsage);
    return 1;
  }
  const std::string makerDir = folders[0];
  fs::path outPath = fs::path(folders[1]).lexically_normal();
  // lexically_normal turns "out/" into a path with an empty file name. Taking its parent gives
  // "out", which the staging name and the output folder checks need.
  if (outPath.filename().empty()) outPath = outPath.parent_path();  // a trailing separator
  const std::string outDir = outPath.string();
  std::vector<std::string> problems;
  // Checks run one after another into one problem list, so a wrong output folder, a missing
  // program, a signing problem and font problems are all reported in a single run.
  CheckOutputFolder(outDir, makerDir, &problems);
  const std::vector<PrebuiltProgram> programs = FindPrograms(programPaths, &problems);
  std::string signingProblem;
  const SigningPlan signingPlan = signing ? PlanSigning(pfx, &signingProblem) : SigningPlan{};
  if (!signingProblem.empty()) problems.push_back(signingProblem);
  // Signing is planned for refontis.exe alone, so --sign is refused when none of the programs
  // found is a Windows one.
  if (signing && std::none_of(programs.begin(), programs.end(),
                              [](const PrebuiltProgram& p) { return p.windows; })) {
    problems.push_back(pfx + ": --sign signs refontis.exe, and no Windows program is named");
  }
  const MakerFolder folder = ReadMakerFolder(makerDir, &problems);
  UpdaterTexts texts = CheckTexts(folder, &problems);
  CheckEnglishTexts(folder, &texts, &problems);
  platform::Platform& platform = platform::NativePlatform();
  // Each pair is built as soon as it passes its checks, with the fonts the checks loaded (large
  // fonts are read and parsed once); after the first problem the remaining pairs are only
  // checked, so that every problem is listed, and nothing is written.
  std::vector<FontIdentity> identities(folder.pairs.size());
  std::vector<std::string> stems, sizes;
  fs::path staging;
  std::error_code error;
  bool fontsChecked = true;
  for (size_t i = 0; i < folder.pairs.size(); ++i) {
    const FontPair& pair = folder.pairs[i];
    LoadedPair loaded;
    const bool building = problems.empty();
    // CheckFontPair stands before the && so that it runs for every pair even after an earlier pair
    // has failed; written the other way round, short-circuiting would skip the checks of later
    // pairs.
    fontsChecked =
        CheckFontPair(platform, pair, &identities[i], &problems, building ? &loaded : nullptr) &&
        fontsChecked;
    // A pair is built only when no problem existed before its check and its own check added none.
    // From then on, once any problem is found, later pairs are only checked.
    if (!building || !problems.empty()) continue;
    // The working folder is made only when the first pair is ready to build, so a run refused
    // during the checks creates nothing on disk.
    if (staging.empty()) {
      staging = MakeStagingFolder(outDir);
      if (staging.empty() || !fs::create_directory(staging / "patches", error)) {
        if (!staging.empty()) fs::remove_all(staging, error);
        return Refuse(
            {outDir + ": no working folder can be made beside it: check the folder's rights"},
            outDir);
      }
    }
    const fs::path patch = staging / PatchFileInOutput(pair.stem);
    const std::string problem =
        BuildProvenPatch(platform, pair, identities[i], folder.settings.revisionDate,
                         patch.string(), std::move(loaded));
    if (!problem.empty()) problems.push_back(problem);
    stems.push_back(pair.stem);
    sizes.push_back(PatchFileInOutput(pair.stem) + ": " +
                    std::to_string(fs::file_size(patch, error)) + " bytes");
  }
  // Identities are compared only when every pair's checks succeeded, so none of the compared
  // entries is left as default.
  if (fontsChecked) CheckDistinctIdentities(folder, identities, &problems);
  if (!problems.empty()) {
    if (!staging.empty()) fs::remove_all(staging, error);
    return Refuse(problems, outDir);
  }
  if (staging.empty()) {  // a folder without fonts is refused above; this keeps the rest sound
    return Refuse({outDir + ": no working folder can be made beside it: check the folder's rights"},
                  outDir);
  }
  for (const auto& line : sizes) std::printf("%s\n", line.c_str());
  std::string problem;
  // Each remaining step runs only if all earlier steps succeeded, and the order matters. The data
  // files, resources.list among them, must exist before WritePrograms puts that data into the
  // programs. Signing must come after the data is in. Only the finished staging folder replaces
  // OUT_DIR.
  if (problems.empty() &&
      !WriteUpdaterFiles(staging.string(), texts, stems, folder.settings.products, &problem)) {
    problems.push_back(problem);
  }
  PayloadSummary payload;
  if (problems.empty() && !WritePrograms(programs, staging.string(), store, &payload, &problem))
    problems.push_back(problem);
  if (problems.empty() && signing &&
      !SignAndVerify(signingPlan, (staging / "refontis.exe").string(), staging.string(),
                     &problem)) {
    problems.push_back(problem);
  }
  if (problems.empty() && !ReplaceOutput(staging, outDir, &problem)) problems.push_back(problem);
  // Any failure after staging began removes the whole working folder, so OUT_DIR keeps its earlier
  // contents.
  if (!problems.empty()) {
    fs::remove_all(staging, error);
    return Refuse(problems, outDir);
  }
  std::printf("%s: %zu patches, %zu title lines, %zu product codes\n", outDir.c_str(), stems.size(),
              texts.titles.size(), folder.settings.products.size());
  std::printf("%s\n", PayloadSummaryText(payload).c_str());
  for (const auto& program : programs) {
    // Paths are printed under OUT_DIR's name because the staging folder has been renamed to it by
    // now.
    std::printf("%s: from %s\n", (outPath / program.OutputName()).string().c_str(),
                program.path.c_str());
  }
  PrintMatchSummary(folder, identities);
  return 0;
}

}  // namespace refontis::tools

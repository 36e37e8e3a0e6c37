// refontis-patch build and verify: make a patch from an old and a new font, and check one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "font_name.h"
#include "otf/checksum.h"
#include "patch/compact/compact_analysis.h"
#include "patch/result_codes.h"
#include "patch/sabun_data.h"
#include "patch/update_info_ctrl.h"
#include "platform/text_encoding.h"
#include "table_compare.h"
#include "update_settings.h"

namespace refontis::tools {
namespace {

constexpr const char* kBuildUsage =
    "usage: refontis-patch build [--update TAG=FLAG]... [--date YYYY-MM-DD | --date-seconds N]\n"
    "                            [--compact] [--quiet] OLD.otf NEW.otf OUT.pa\n"
    "\n"
    "Writes OUT.pa, the patch that turns OLD.otf into NEW.otf. Every table of NEW gets flag 1\n"
    "(a changed table is described by its difference); --update TAG=0 keeps the old version of\n"
    "a changed table instead (TAG as in the font, e.g. 'CFF ' or CFF). The revision date is\n"
    "--date (UTC midnight) or --date-seconds (seconds since 1904-01-01), 0 without either.\n"
    "--compact chooses the blocks of each changed table with the compact analysis: the same\n"
    "format and rules, a much smaller patch, a slower build (without it the default analyses).\n"
    "Afterwards the patch is applied to OLD in memory and every changed, selected table is\n"
    "compared with NEW's (name-ID-13 strings aside).\n"
    "The progress bar is drawn on stderr only when it is a terminal and --quiet is not given.\n"
    "A font name (fifth name record) longer than 32 bytes is kept as its first 32, which the\n"
    "updater's search matches together with the file name and the revision.\n"
    "Exit status: 0 written and verified; 1 not written (wrong arguments, or the builder's\n"
    "message on stderr); 2 written, but it does not rebuild NEW from OLD (reported table by\n"
    "table).\n";

constexpr const char* kVerifyUsage =
    "usage: refontis-patch verify [--update TAG=FLAG]... OLD.otf NEW.otf PATCH.pa\n"
    "\n"
    "Rebuilds OLD.otf with PATCH.pa in memory and reports, table by table, whether the result\n"
    "equals NEW.otf's table (name-ID-13 strings aside). Tables given --update TAG=0 are not\n"
    "selected and only reported. Exit status 0 only when every selected table matches.\n";

// <chrono> cannot be used: its "µs" suffix does not exist in the code page texts compile to.
double MonotonicSeconds() {
  // CLOCK_MONOTONIC does not jump when the wall clock is set, so the difference of two readings in
  // BuildCommand is the build's elapsed time. Seconds and nanoseconds are joined into one double.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Parsed arguments shared by build and verify. Parsing goes on after a problem, so a later message
// replaces an earlier one in error. A non-empty error makes the caller print the usage and return
// 1. paths keeps the positional arguments in order: OLD, NEW, then OUT or PATCH.
struct Options {
  // Pairs of a tag with at most one trailing space removed and an atoi flag. A flag that is not a
  // number, or is left empty as in "CFF=", becomes 0.
  std::vector<std::pair<std::string, int>> updates;
  // Seconds since 1904-01-01. When --date and --date-seconds both appear, the last one wins.
  uint64_t date = 0;
  bool quiet = false;
  bool compact = false;
  std::vector<std::string> paths;
  std::string error;
};

// argv starts at the first argument after the subcommand name. The value lambda consumes the next
// argument by advancing i. When there is none, it records "needs a value" and returns an empty
// string. The option's own check may then replace that message: "--update" alone ends with
// "--update takes TAG=FLAG", while "--date-seconds" alone keeps it and sets date to 0.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        o.error = a + " needs a value";
        return {};
      }
      return argv[++i];
    };
    if (a == "--update") {
      const std::string v = value();
      const size_t eq = v.find('=');
      // The tag must have one to four characters before '='. "CFF =1" gives eq 4 and passes, while
      // "=1" gives eq 0 and "GSUBX=1" gives eq 5, and both are refused.
      if (eq == std::string::npos || eq == 0 || eq > 4) {
        o.error = "--update takes TAG=FLAG";
      } else {
        std::string tag = v.substr(0, eq);
        // Dropping one trailing space makes 'CFF ' and CFF the same settings entry, as the usage
        // text promises.
        if (tag.size() == 4 && tag[3] == ' ') tag.pop_back();
        o.updates.emplace_back(tag, std::atoi(v.c_str() + eq + 1));
      }
    } else if (a == "--date") {
      if (!ParseRevisionDate(value(), &o.date)) o.error = "--date takes YYYY-MM-DD";
    } else if (a == "--date-seconds") {
      // strtoull gives 0 for text that is not a number and reports no error.
      o.date = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--compact") {
      o.compact = true;
    } else if (a.rfind("--", 0) == 0) {
      o.error = "unknown option " + a;
    } else {
      o.paths.push_back(a);
    }
  }
  // The count is checked only when no other error was found, so the more specific message is the
  // one shown.
  if (o.error.empty() && o.paths.size() != 3) o.error = "three paths are needed";
  return o;
}

// Every tag of the new font with flag 1, then the --update overrides.
void FillSettings(const COpenTypeManager& newFont, const Options& o) {
  // The settings live in the CUpdateInfoCtrl singleton, which the builder and the in-memory
  // rebuild both read. SetFlag returns false for a tag with no entry yet, so an override for a tag
  // missing from the new font is added as a new entry. The revision date is stored in the same
  // object.
  SelectEveryTableOf(newFont);
  CUpdateInfoCtrl& settings = CUpdateInfoCtrl::Instance();
  for (const auto& [tag, flag] : o.updates) {
    if (!settings.SetFlag(tag, flag)) settings.AddEntry(tag, flag);
  }
  settings.revisionDate = o.date;
}

// Handed to the builder as the opaque owner pointer and cast back in DrawProgress. The -1 starting
// values make the first call draw.
struct ProgressBar {
  bool quiet;
  int lastOverall = -1, lastCurrent = -1;
};

// Progress callback; it returns 0 on every path. A call whose two percentages equal the previous
// call's draws nothing. The bar is 30 cells: overall 50 gives 50*30/100 = 15 '#' and 15 '.', and
// values outside 0..100 are clamped. '\r' redraws over the same line and ESC[K clears what an
// earlier, longer message left. The message arrives in CP932 and is converted to UTF-8 for the
// terminal.
int DrawProgress(int overall, int current, const char* message, OwnerWindow owner) {
  auto* bar = static_cast<ProgressBar*>(owner);
  if (bar->quiet || (overall == bar->lastOverall && current == bar->lastCurrent)) return 0;
  bar->lastOverall = overall;
  bar->lastCurrent = current;
  const int width = 30;
  const int filled = std::max(0, std::min(width, overall * width / 100));
  std::fprintf(stderr, "\r[%s%s] %3d%%  table %3d%%  %s\x1b[K", std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), overall, current,
               platform::Cp932ToUtf8(message).c_str());
  std::fflush(stderr);
  return 0;
}

// A table counts as changed when either font lacks it or its old and new lengths or bytes differ.
// std::equal reads the new table's bytes only after the lengths are found equal. With onlyChanged,
// unchanged tables are not printed. Only selected tables that are missing or different add to
// *bad; unselected ones are reported but never counted.
void PrintVerdicts(const std::vector<TableVerdict>& verdicts, bool onlyChanged,
                   const COpenTypeManager& oldFont, const COpenTypeManager& newFont, int* bad) {
  for (const auto& v : verdicts) {
    const CTagObject* oldTable = oldFont.FindTable(v.tag.c_str());
    const CTagObject* newTable = newFont.FindTable(v.tag.c_str());
    const bool changed =
        oldTable == nullptr || newTable == nullptr || oldTable->length != newTable->length ||
        !std::equal(oldTable->data.begin(), oldTable->data.begin() + oldTable->length,
                    newTable->data.begin());
    if (onlyChanged && !changed) continue;
    const char* verdict = !v.selected  ? "not selected (old table kept)"
                          : !v.present ? "MISSING from the rebuilt font"
                          : v.equal    ? "equal"
                                       : "DIFFERENT";
    if (v.selected && !(v.present && v.equal)) ++*bad;
    std::printf("  %-4s  %s%s\n", v.tag.c_str(), verdict, changed ? "" : " (unchanged)");
  }
}

// Rebuilds OLD with the patch at `patchPath` in memory; the rebuild's code.
int RebuildInMemory(COpenTypeManager& oldFont, const std::string& oldPath,
                    const std::string& patchPath) {
  // The patch is read back from disk, so the rebuild tests the file actually written. Ownership of
  // the patch moves into the rebuild. Callers treat 0 as success and any other code as failure.
  auto patch = std::make_unique<CMakeSabunData>(oldFont.GetPlatform());
  if (!patch->LoadFromFile(patchPath)) return kUpdatePatchUnreadable;
  return oldFont.BuildNewFontInMemory(oldPath, std::move(patch), nullptr, nullptr, 1, 0);
}

// Why a patch cannot rebuild its own old font, before trying: tables only the new font has,
// changed unselected tables that would not fit the new table's place.
int ReportUnapplicable(const COpenTypeManager& oldFont, const COpenTypeManager& newFont) {
  // Only tables with an entry whose flag is 0 can be reported as too long; tables without an
  // entry, or selected ones, are never flagged. Lengths are compared after rounding up to four
  // bytes: an old length of 10 and a new one of 9 both round to 12 and fit, while an old 13 rounds
  // to 16 and does not. The offset sum is done in 64 bits so it cannot wrap before the comparison
  // with the new file length.
  int problems = 0;
  for (const auto& table : newFont.tables) {
    const CTagObject* old = oldFont.FindTable(table->tagText);
    if (old == nullptr) {
      std::printf("  %-4s  only in the new font: the patch cannot be applied\n", table->tagText);
      ++problems;
      continue;
    }
    const auto* entry = CUpdateInfoCtrl::Instance().Find(table->tagText);
    // The old table goes into a buffer sized from the new length, at the new table's place.
    const bool tooLong =
        RoundUp4(old->length) > RoundUp4(table->length) ||
        uint64_t{table->offset} + old->length > static_cast<uint64_t>(newFont.fileLength);
    if (entry != nullptr && entry->flag == 0 && tooLong) {
      std::printf("  %-4s  kept old (flag 0) but longer than the new table: cannot be applied\n",
                  table->tagText);
      ++problems;
    }
  }
  return problems;
}

}  // namespace

// Returns 0 when the patch is written and verified, 1 when it is not written, and 2 when it is
// written but the check fails. --help is tested before parsing, so it works together with any
// other arguments.
int BuildCommand(int argc, char** argv) {
  if (HasFlag(argc, argv, "--help") || HasFlag(argc, argv, "-h")) {
    std::fputs(kBuildUsage, stdout);
    return 0;
  }
  const Options o = Parse(argc, argv);
  if (!o.error.empty()) {
    std::fprintf(stderr, "refontis-patch build: %s\n\n%s", o.error.c_str(), kBuildUsage);
    return 1;
  }
  const double started = MonotonicSeconds();
  platform::Platform& platform = platform::NativePlatform();
  CMakeSabunData builder(platform);
  if (!builder.LoadFonts(o.paths[0], o.paths[1], nullptr, nullptr)) return 1;
  const FifthNameRecord name = ReadFifthNameRecord(*builder.oldFont);
  FillSettings(*builder.newFont, o);
  // Only the function that picks each changed table's blocks changes; the patch format stays the
  // same.
  if (o.compact) builder.tableAnalysis = compact::AnalyseCompact;
  // The bar stays silent with --quiet or when stderr is not a terminal, so redirected logs get no
  // '\r' or escape codes.
  ProgressBar bar{o.quiet || isatty(fileno(stderr)) == 0};
  const bool made = builder.MakeSabun(o.paths[2], DrawProgress, &bar, 1, 0);
  // Ends the line that '\r' kept redrawing.
  if (!bar.quiet) std::fputs("\n", stderr);
  if (!made) {
    // When building fails, records holds one entry for each old table handled so far. If the next
    // old table also exists in the new font, the failure is reported as a missing update setting
    // for it: with 3 records, old table 3 is the one named.
    if (builder.records.size() < builder.oldFont->tables.size() &&
        builder.newFont->FindTable(builder.oldFont->tables[builder.records.size()]->tagText)) {
      std::fprintf(stderr, "refontis-patch build: no update setting for table '%s'\n",
                   builder.oldFont->tables[builder.records.size()]->tagText);
    }
    return 1;
  }
  const double seconds = MonotonicSeconds() - started;
  int analysed = 0;
  // Records with a difference were analysed; every other record was carried over.
  for (const auto& r : builder.records) analysed += r->hasDifference ? 1 : 0;
  std::printf("%s: %zu bytes, %zu tables (%d analysed, %zu carried over), %.2f s\n",
              o.paths[2].c_str(), builder.patchSize, builder.records.size(), analysed,
              builder.records.size() - static_cast<size_t>(analysed), seconds);
  // Only a warning; the patch is already written and the header keeps the first kPatchFontNameSize
  // bytes.
  if (name.bytes.size() > kPatchFontNameSize) {
    std::printf(
        "  font name \"%s\" is %zu bytes: the header keeps its first %zu (cut), which the "
        "search matches with the file name and the revision\n",
        NameForMessage(name.bytes).c_str(), name.bytes.size(), kPatchFontNameSize);
  }

  // Check our own work: the patch must rebuild the new font from the old one. The builder's old
  // font is rebuilt in place (its file bytes stay as loaded), so no third font is held.
  int problems = ReportUnapplicable(*builder.oldFont, *builder.newFont);
  COpenTypeManager& rebuilt = *builder.oldFont;
  // A non-empty refusal means the old font cannot be rebuilt at all. The result is 2 because the
  // patch file already exists.
  const std::string refusal = ReadName13ForRebuild(rebuilt);
  if (!refusal.empty()) {
    std::printf("  %s: the patch cannot be applied to it\n", refusal.c_str());
    return 2;
  }
  const int code = RebuildInMemory(rebuilt, o.paths[0], o.paths[2]);
  if (code != 0) {
    std::printf("  rebuilding the old font gives %d (%s)\n", code, UpdateResultMeaning(code));
    return 2;
  }
  // onlyChanged is true here, so only tables that differ between OLD and NEW are listed.
  // Mismatches add to the count ReportUnapplicable started, and any problem makes the result 2.
  PrintVerdicts(CompareWithNewFont(rebuilt.NewFontImage(), *builder.newFont), true,
                *builder.oldFont, *builder.newFont, &problems);
  return problems == 0 ? 0 : 2;
}

// Unlike build, every failure, including a mismatch, returns 1. The shared parser also accepts the
// build options: --date still sets the revision date in the settings, while --quiet and --compact
// are not read here.
int VerifyCommand(int argc, char** argv) {
  if (HasFlag(argc, argv, "--help") || HasFlag(argc, argv, "-h")) {
    std::fputs(kVerifyUsage, stdout);
    return 0;
  }
  const Options o = Parse(argc, argv);
  if (!o.error.empty()) {
    std::fprintf(stderr, "refontis-patch verify: %s\n\n%s", o.error.c_str(), kVerifyUsage);
    return 1;
  }
  platform::Platform& platform = platform::NativePlatform();
  COpenTypeManager oldFont(platform), newFont(platform);
  if (newFont.LoadFont(o.paths[1], nullptr, nullptr, 1, 0) != 0) {
    std::fprintf(stderr, "refontis-patch verify: a font cannot be loaded\n");
    return 1;
  }
  // The settings are filled from the new font before the old one is loaded and rebuilt, because
  // the rebuild reads them.
  FillSettings(newFont, o);
  const std::string refusal = LoadOldFontForRebuild(oldFont, o.paths[0]);
  if (!refusal.empty()) {
    std::fprintf(stderr, "refontis-patch verify: %s\n", refusal.c_str());
    return 1;
  }
  const int code = RebuildInMemory(oldFont, o.paths[0], o.paths[2]);
  if (code != 0) {
    std::printf("rebuild result %d: %s\n", code, UpdateResultMeaning(code));
    return 1;
  }
  int bad = 0;
  // The rebuild leaves the old font's loaded bytes as they were: they still tell what changed.
  PrintVerdicts(CompareWithNewFont(oldFont.NewFontImage(), newFont), false, oldFont, newFont, &bad);
  // The word sum covers the whole rebuilt image, so the printed value can be compared with the
  // same sum taken over NEW.otf by another tool.
  const uint32_t sum = WordSum(oldFont.NewFontImage(), oldFont.NewFontImage().size());
  std::printf("rebuilt font: %zu bytes, word sum %s\n", oldFont.NewFontImage().size(),
              Hex32(sum).c_str());
  std::printf("%s\n", bad == 0 ? "all selected tables match" : "MISMATCH");
  return bad == 0 ? 0 : 1;
}

}  // namespace refontis::tools

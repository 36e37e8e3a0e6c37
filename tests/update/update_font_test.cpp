// The per-font update job over a fake platform: every result code, with the installed font
// intact or restored, and nothing of the job outside the font's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "search/product_patches.h"
#include "support/patch_builder.h"

namespace refontis {
namespace {

using test::Bytes;

const std::string kStem = "RefontisFixtureSans-W3";
const std::string kFullName = "Refontis Fixture Sans W3";
constexpr uint32_t kRevision = 0x00010000;
const std::string kOldLicence = "Licence of the old font A";
const std::string kNewLicence = "Licence of the new font B";  // as long as the old one

// The big-endian 32-bit words of a file, summed over its whole words.
uint32_t SumOfWords(const Bytes& bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    sum += uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 |
           uint32_t{bytes[i + 3]};
  }
  return sum;
}

struct Report {
  int overall;
  int current;
  std::string line1;
  std::string line2;
};

struct ProgressRecorder {
  std::vector<Report> reports;
  int stopAt = -1;                            // the current percentage at which to ask for a stop
  std::function<void(int current)> atReport;  // runs at every report (another process acting)
  std::vector<int> Steps() const {
    std::vector<int> steps;
    for (const Report& r : reports) steps.push_back(r.current);
    return steps;
  }
};

int RecordProgress(int overall, int current, const char* line1, const char* line2,
                   OwnerWindow owner) {
  auto* recorder = static_cast<ProgressRecorder*>(owner);
  recorder->reports.push_back({overall, current, line1, line2});
  if (recorder->atReport) recorder->atReport(current);
  return current == recorder->stopAt ? 1 : 0;
}

class UpdateFontTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetSingletons(); }
  void TearDown() override { test::ResetSingletons(); }

  // A fresh machine for the next case of a table: no controllers, a new platform, no reports.
  void StartOver() {
    test::ResetSingletons();
    platform = test::FakePlatform();
    progress = ProgressRecorder{};
  }

  // Embeds `patch` as the only configured patch, creates the search controller (and with it the
  // configuration copy) and installs the old font.
  void Prepare(const Bytes& patch) {
    test::EmbedPatches(platform.resources, {{kStem + ".pa", patch}});
    ASSERT_EQ(CFolderCheckCtrl::Instance(platform).PatchCount(), 1u);
    platform.files[path] = installed;
    tempBefore = TempFiles();
    platform.randomValues = {42};
    platform.randomCalls = 0;
    platform.created.clear();
    platform.opened.clear();
    platform.deletions.clear();
  }
  void Prepare() { Prepare(test::BuildProductPatch(oldFont, newFont)); }

  int Run(int count = 1, int index = 0, const PatchEntry* entry = nullptr) {
    return RunOn(path, count, index, entry);
  }
  // With the configured patch's entry, as the search hands it on, unless another is given.
  int RunOn(const std::string& fontPath, int count = 1, int index = 0,
            const PatchEntry* entry = nullptr) {
    COpenTypeManager font(platform);
    return font.UpdateFont(
        fontPath, entry != nullptr ? *entry : CFolderCheckCtrl::Instance(platform).Patch(0),
        &RecordProgress, &progress, count, index);
  }

  // The files of the temporary folder.
  std::set<std::string> TempFiles() {
    std::set<std::string> names;
    for (const auto& [p, bytes] : platform.files) {
      if (!platform.tempFolder.empty() && p.rfind(platform.tempFolder, 0) == 0) {
        names.insert(p);
      }
    }
    return names;
  }
  std::string TempPath(int random) const {
    return "/tmp/" + std::to_string(platform.now) + std::to_string(random % 255);
  }
  bool Created(const std::string& p) const {
    return std::count(platform.created.begin(), platform.created.end(), p) > 0;
  }

  // The original went back as the revised font came: a second swap through a staging file,
  // never a write over the installed path, which a kill half-way would leave mixed.
  void ExpectRestoredBySwap() {
    EXPECT_EQ(platform.swaps, 2);
    EXPECT_EQ(std::count(platform.created.begin(), platform.created.end(), path), 0)
        << "the installed path was written over";
  }
  // The job reached no file but the font and its staging files: the revised font never passed
  // through the shared temporary folder, where another process could swap or link it.
  void ExpectNothingOutsideTheFontsFolder(const std::string& folder) const {
    auto inFolder = [&](const std::string& p) { return p.rfind(folder, 0) == 0; };
    for (const auto& p : platform.created) EXPECT_TRUE(inFolder(p)) << "created " << p;
    for (const auto& p : platform.opened) EXPECT_TRUE(inFolder(p)) << "opened " << p;
    for (const auto& [p, bytes] : platform.deletions) EXPECT_TRUE(inFolder(p)) << "deleted " << p;
  }
  void ExpectNothingOutsideTheFontsFolder() const {
    ExpectNothingOutsideTheFontsFolder("/usr/share/fonts/fixture/");
  }
  void ExpectInstalledIntactAndNoTempLeft() {
    ASSERT_EQ(platform.files.count(path), 1u);
    EXPECT_EQ(platform.files[path], installed) << "the installed font was changed";
    EXPECT_EQ(TempFiles(), tempBefore) << "a temporary file was left";
  }

  test::FakePlatform platform;
  ProgressRecorder progress;
  const std::string path = "/usr/share/fonts/fixture/" + kStem + ".otf";
  const Bytes oldFont = test::FixtureFont(kFullName, kRevision, 0, kOldLicence);
  const Bytes newFont = test::FixtureFont(kFullName, kRevision + 1, 3, kNewLicence);
  // The revision as the job must write it: the new font carrying the old licence texts.
  const Bytes revised = test::FixtureFont(kFullName, kRevision + 1, 3, kOldLicence);
  Bytes installed = oldFont;
  std::set<std::string> tempBefore;
};

// --- 0 ---

TEST_F(UpdateFontTest, ASuccessfulJobRevisesTheFontInPlaceWithItsProgressTable) {
  Prepare();
  struct ProgressCase {
    int count;
    int index;
    std::vector<int> overall;  // at 10, 20, 30, 40, 55, 65, 75, 90, 100
  };
  const std::vector<ProgressCase> cases = {
      {1, 0, {10, 20, 30, 40, 55, 65, 75, 90, 100}},
      {3, 1, {36, 39, 43, 46, 51, 54, 58, 63, 66}},
      // 90 in floating point: 14.29 + 12.86 gives 27, where integer steps would give 26.
      {7, 1, {15, 16, 18, 19, 21, 23, 24, 27, 28}},
  };
  const std::string line1 = path + "の改訂をしています。";
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " index " + std::to_string(c.index));
    platform.files[path] = oldFont;
    progress = ProgressRecorder{};
    platform.created.clear();
    platform.opened.clear();
    platform.deletions.clear();

    EXPECT_EQ(Run(c.count, c.index), 0);
    EXPECT_EQ(platform.files[path], revised);
    EXPECT_EQ(TempFiles(), tempBefore);
    ASSERT_EQ(progress.Steps(), (std::vector<int>{10, 20, 30, 40, 55, 65, 75, 90, 100}));
    for (size_t k = 0; k < progress.reports.size(); ++k) {
      EXPECT_EQ(progress.reports[k].overall, c.overall[k]) << "at " << progress.reports[k].current;
      EXPECT_EQ(progress.reports[k].line1, line1);
    }
    EXPECT_EQ(progress.reports[0].line2, kStem + "のファイルをオープンしています。");
    EXPECT_EQ(progress.reports[1].line2, kStem + "のファイルを読み込んでいます。");
    EXPECT_EQ(progress.reports[2].line2, "タグデータを読み込みました。");
    EXPECT_EQ(progress.reports[8].line2, "テンポラリフォルダからファイルをコピーしています。");
    ExpectNothingOutsideTheFontsFolder();
  }
}

TEST_F(UpdateFontTest, AFileWhoseLengthIsNoMultipleOfFourIsVerifiedOnItsWholeWords) {
  // The last table ends the file three bytes into a word, and those bytes are not zero.
  auto unpadded = [](int variant, const std::string& licence) {
    Bytes cff(517);
    for (size_t k = 0; k < cff.size(); ++k) cff[k] = static_cast<uint8_t>(k * 5 + variant);
    test::FontOptions options;
    options.padLastTable = false;
    return test::BuildFont(
        {{"CFF ", cff},
         {"head", test::BuildHeadTable(kRevision + variant)},
         {"name", test::BuildNameTable(test::TypicalNameRecords(kFullName, licence, licence))},
         {"post", Bytes(35, 0xA7)}},
        options);
  };
  installed = unpadded(0, kOldLicence);
  const Bytes expected = unpadded(1, kOldLicence);
  ASSERT_NE(expected.size() % 4, 0u);
  Prepare(test::BuildProductPatch(installed, unpadded(1, kNewLicence)));

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], expected);
  EXPECT_EQ(TempFiles(), tempBefore);
}

TEST_F(UpdateFontTest, TheLastReportOfEachJobGivesTheShareOfFontsDone) {
  Prepare();
  for (const auto& [index, overall] :
       std::vector<std::pair<int, int>>{{0, 33}, {1, 66}, {2, 100}}) {
    platform.files[path] = oldFont;
    progress = ProgressRecorder{};
    EXPECT_EQ(Run(3, index), 0);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().current, 100);
    EXPECT_EQ(progress.reports.back().overall, overall);
  }
}

TEST_F(UpdateFontTest, TwoJobsInTheSameSecondWithTheSameRandomNumberBothWork) {
  const std::string second = "/home/a/.fonts/" + kStem + ".otf";
  Prepare();
  platform.files[second] = oldFont;
  platform.randomValues = {42};

  EXPECT_EQ(RunOn(path), 0);
  EXPECT_EQ(RunOn(second, 2, 1), 0);
  EXPECT_EQ(platform.files[path], revised);
  EXPECT_EQ(platform.files[second], revised);
  EXPECT_EQ(TempFiles(), tempBefore);
}

// Files planted under every name the temporary folder could be asked for (another user's valid
// font among them) are neither opened nor changed, and the installed font is the revision.
TEST_F(UpdateFontTest, FilesPlantedInTheTemporaryFolderPlayNoPartInTheJob) {
  Prepare();
  const Bytes planted = test::FixtureFont(kFullName, kRevision + 1, 9, "planted");
  for (int r = 0; r < 255; ++r) platform.files[TempPath(r)] = planted;
  tempBefore = TempFiles();
  platform.randomValues.clear();
  for (int r = 0; r < 1000; ++r) platform.randomValues.push_back(r);

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], revised);
  for (int r = 0; r < 255; ++r) EXPECT_EQ(platform.files[TempPath(r)], planted);
  EXPECT_EQ(TempFiles(), tempBefore);
  ExpectNothingOutsideTheFontsFolder();
}

// A second path to a font this run already revised (a folder link) must not be revised again.
TEST_F(UpdateFontTest, AFontAlreadyRevisedThroughAnotherPathIsLeftAsItIs) {
  Prepare();
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(platform.files[path], revised);
  installed = revised;
  tempBefore = TempFiles();

  EXPECT_EQ(Run(), 0);
  ExpectInstalledIntactAndNoTempLeft();
}

// --- 1 ---

TEST_F(UpdateFontTest, AFontThatCannotBeLoadedOrLacksANameId13RecordEndsWithOne) {
  auto withNames = [](std::vector<test::NameRecordSpec> records) {
    return test::BuildFont({{"CFF ", Bytes(64, 7)},
                            {"cmap", Bytes(22, 0)},
                            {"head", test::BuildHeadTable(kRevision)},
                            {"name", test::BuildNameTable(records)}});
  };
  auto without = [](int platformId) {
    auto records = test::TypicalNameRecords(kFullName, kOldLicence, kOldLicence);
    std::erase_if(records,
                  [&](const auto& r) { return r.nameID == 13 && r.platformID == platformId; });
    return records;
  };
  test::FontOptions trueType;
  trueType.sfntVersion = 0x00010000;
  Bytes withDsig = test::BuildFont({{"CFF ", Bytes(64, 7)},
                                    {"DSIG", Bytes(8, 0)},
                                    {"head", test::BuildHeadTable(kRevision)},
                                    {"name", test::BuildNameTable(test::TypicalNameRecords(
                                                 kFullName, kOldLicence, kOldLicence))}});
  struct LoadCase {
    const char* name;
    std::optional<Bytes> file;  // none: no file at all
    bool reportsBeforeFailing;
  };
  const std::vector<LoadCase> cases = {
      {"missing file", std::nullopt, false},
      {"empty file", Bytes{}, false},
      {"TrueType outlines", test::BuildFont({{"head", test::BuildHeadTable(kRevision)}}, trueType),
       true},
      {"a table the model does not know", withDsig, true},
      {"Windows name-ID-13 only", withNames(without(1)), true},
      {"Macintosh name-ID-13 only", withNames(without(3)), true},
      {"no name table",
       test::BuildFont({{"CFF ", Bytes(64, 7)}, {"head", test::BuildHeadTable(kRevision)}}), true},
  };
  Prepare();
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    progress = ProgressRecorder{};
    platform.created.clear();
    if (c.file) {
      platform.files[path] = *c.file;
      installed = *c.file;
    } else {
      platform.files.erase(path);
    }

    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(progress.reports.empty(), !c.reportsBeforeFailing);
    EXPECT_FALSE(Created(TempPath(42))) << "no temporary file before the font is usable";
    if (c.file) {
      ExpectInstalledIntactAndNoTempLeft();
    } else {
      EXPECT_EQ(platform.files.count(path), 0u);
      EXPECT_EQ(TempFiles(), tempBefore);
    }
  }
}

TEST_F(UpdateFontTest, APatchTableThatTheInstalledFontLacksEndsWithOne) {
  // The patch was made for fonts with a post table where the installed one has cmap.
  auto withPost = [](uint32_t revision, int variant) {
    Bytes cff(517);
    for (size_t k = 0; k < cff.size(); ++k) cff[k] = static_cast<uint8_t>(k * 3 + variant);
    return test::BuildFont({{"CFF ", cff},
                            {"head", test::BuildHeadTable(revision)},
                            {"name", test::BuildNameTable(test::TypicalNameRecords(
                                         kFullName, kOldLicence, kOldLicence))},
                            {"post", Bytes(32, 0)}});
  };
  Prepare(test::BuildProductPatch(withPost(kRevision, 0), withPost(kRevision + 1, 1)));

  EXPECT_EQ(Run(), 1);
  ExpectInstalledIntactAndNoTempLeft();
}

// --- 6 ---

TEST_F(UpdateFontTest, AStopAtAnyReportEndsWithSixAndLeavesTheFontUntouched) {
  Prepare();
  for (int step : {10, 20, 30, 40, 55, 65, 75, 90}) {
    SCOPED_TRACE("stop at " + std::to_string(step));
    progress = ProgressRecorder{};
    progress.stopAt = step;
    platform.created.clear();
    platform.deletions.clear();

    EXPECT_EQ(Run(), 6);
    ExpectInstalledIntactAndNoTempLeft();
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().current, step) << "the job went on after the stop";
    // A stop before the swap writes nothing, anywhere.
    EXPECT_TRUE(platform.created.empty());
    EXPECT_TRUE(platform.deletions.empty());
  }
}

// --- 7 ---

TEST_F(UpdateFontTest, APatchThatIsMissingOrUndecodableEndsWithSeven) {
  const Bytes patch = test::BuildProductPatch(oldFont, newFont);
  ASSERT_GT(patch.size(), 60u);

  {
    SCOPED_TRACE("an entry whose resource holds no patch");
    Prepare(patch);
    PatchEntry elsewhere = CFolderCheckCtrl::Instance(platform).Patch(0);
    elsewhere.resourceId += 7;
    EXPECT_EQ(Run(1, 0, &elsewhere), 7);
    ExpectInstalledIntactAndNoTempLeft();
  }
  {
    SCOPED_TRACE("the resource is gone after the patch list was built");
    platform.resources = platform::ResourceTable();
    EXPECT_EQ(Run(), 7);
    ExpectInstalledIntactAndNoTempLeft();
  }
  {
    SCOPED_TRACE("a readable header over cut-off records");
    test::ResetSingletons();
    platform = test::FakePlatform();
    Prepare(Bytes(patch.begin(), patch.begin() + 60));
    EXPECT_EQ(Run(), 7);
    ExpectInstalledIntactAndNoTempLeft();
  }
}

// --- 9 (8 cannot happen: the old font must have a name table, and every patch record keeps
// the tag of the old table it revises) ---

TEST_F(UpdateFontTest, ARevisedFontWithoutHeadEndsWithNine) {
  auto headless = [](int variant) {
    Bytes cff(300);
    for (size_t k = 0; k < cff.size(); ++k) cff[k] = static_cast<uint8_t>(k + variant);
    return test::BuildFont({{"CFF ", cff},
                            {"cmap", Bytes(22, 0)},
                            {"name", test::BuildNameTable(test::TypicalNameRecords(
                                         kFullName, kOldLicence, kOldLicence))}});
  };
  installed = headless(0);
  test::PatchSpec plan = test::WholeLiteralPatch(headless(1));
  plan.fontName = test::Text(kFullName);
  plan.fontRevision = kRevision;
  Prepare(test::BuildPatch(plan));

  EXPECT_EQ(Run(), 9);
  ExpectInstalledIntactAndNoTempLeft();
}

// --- 10 to 13: the swap fails and leaves the font, or the font was replaced and is put back ---

TEST_F(UpdateFontTest, AFailedSwapLeavesTheOriginalAndEndsWithTen) {
  Prepare();
  platform.failingSwaps.insert(path);

  EXPECT_EQ(Run(), 10);
  ExpectInstalledIntactAndNoTempLeft();
  EXPECT_NE(progress.Steps().back(), 100) << "no swap, so no report of one";
}

// The job needs no temporary folder: the revised font is built in memory.
TEST_F(UpdateFontTest, ATemporaryFolderThatTakesNoFileDoesNotStopTheJob) {
  struct TempCase {
    const char* name;
    std::function<void(test::FakePlatform&, const std::string&)> inject;
  };
  const std::vector<TempCase> cases = {
      {"uncreatable", [](auto& p, const std::string& t) { p.uncreatable.insert(t); }},
      {"no temporary folder", [](auto& p, const std::string&) { p.tempFolder.clear(); }},
      {"disk full", [](auto& p, const std::string& t) { p.failingWrites.insert(t); }},
  };
  for (const TempCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetSingletons();
    platform = test::FakePlatform();
    Prepare();
    c.inject(platform, TempPath(42));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(platform.files[path], revised);
    platform.tempFolder = "/tmp/";
    EXPECT_EQ(TempFiles(), tempBefore);
    ExpectNothingOutsideTheFontsFolder();
  }
}

TEST_F(UpdateFontTest, AReplacedFileThatCannotBeReadBackIsRestoredAndEndsWithTwelve) {
  Prepare();
  platform.failOpenNumber[path] = 2;  // the load is the first open, the read-back the second

  EXPECT_EQ(Run(), 12);
  ExpectInstalledIntactAndNoTempLeft();
  ExpectRestoredBySwap();
  EXPECT_EQ(progress.Steps().back(), 100);
}

TEST_F(UpdateFontTest, AReplacedFileThatDoesNotMatchIsRestoredAndEndsWithThirteen) {
  Prepare();
  platform.corruptingSwaps.insert(path);

  EXPECT_EQ(Run(), 13);
  ExpectInstalledIntactAndNoTempLeft();
  ExpectRestoredBySwap();
}

// --- The swap through a staging file: a fault at every step leaves the font old or revised ---

constexpr char kRestartLine[] = "使用中のため、Windowsの再起動時にファイルを置き換えます。";

class SafeReplaceTest : public UpdateFontTest {
 protected:
  // The staging file the job makes first: beside the font, never ending in ".otf".
  std::string StagingPath(int random = 42) const {
    return "/usr/share/fonts/fixture/" + kStem + ".otf." + std::to_string(platform.now) +
           std::to_string(random % 255) + ".rfxstage";
  }
  std::set<std::string> FilesBesideTheFont() const {
    std::set<std::string> names;
    for (const auto& [p, bytes] : platform.files) {
      if (p.rfind("/usr/share/fonts/fixture/", 0) == 0) names.insert(p);
    }
    return names;
  }
};

// What the installed font holds after a job.
enum class Afterwards {
  kOld,
  kRevised,
  // The revised font as a faulty swap left it (its last byte other): the job saw it was wrong,
  // and a second fault kept the original from going back. Nothing on disk holds the original
  // any more but the job's memory; the font stays as the medium gave it back.
  kAsTheFaultySwapLeftIt,
};

TEST_F(SafeReplaceTest, AFaultAtAnyStepLeavesTheOldOrTheRevisedFontAndNoStagingFile) {
  struct FaultCase {
    const char* name;
    std::function<void(test::FakePlatform&, const std::string& font, const std::string& staging)>
        inject;
    int code;
    Afterwards afterwards;
    std::optional<int> lastStep;  // the job's last report
    int stagingFilesLeft = 0;     // staging files that could not be removed, left beside the font
  };
  const std::vector<FaultCase> cases = {
      {"staging file cannot be made", [](auto& p, auto&, auto& s) { p.uncreatable.insert(s); }, 11,
       Afterwards::kOld, 90},
      {"a write fails half-way", [](auto& p, auto&, auto& s) { p.failingWrites.insert(s); }, 11,
       Afterwards::kOld, 90},
      {"the sync fails", [](auto& p, auto&, auto& s) { p.failingSyncs.insert(s); }, 11,
       Afterwards::kOld, 90},
      {"the staging file's close fails, and nothing else",
       [](auto& p, auto&, auto& s) { p.failingCloses.insert(s); }, 11, Afterwards::kOld, 90},
      {"the swap fails", [](auto& p, auto& f, auto&) { p.failingSwaps.insert(f); }, 10,
       Afterwards::kOld, 90},
      // A staging file the job cannot remove stays; the next run removes it (checked below).
      {"the swap fails, and the staging file cannot be removed",
       [](auto& p, auto& f, auto& s) {
         p.failingSwaps.insert(f);
         p.undeletable.insert(s);
       },
       10, Afterwards::kOld, 90, 1},
      {"the staging file's sync fails, and it cannot be removed",
       [](auto& p, auto&, auto& s) {
         p.failingSyncs.insert(s);
         p.undeletable.insert(s);
       },
       11, Afterwards::kOld, 90, 1},
      {"the read-back fails", [](auto& p, auto& f, auto&) { p.failOpenNumber[f] = 2; }, 12,
       Afterwards::kOld, 100},
      {"the read-back sum differs", [](auto& p, auto& f, auto&) { p.corruptingSwaps.insert(f); },
       13, Afterwards::kOld, 100},
      // The restore after 12 or 13 meets a fault of its own. After 12 the file in place is the
      // revised font, which only the read-back failed to see.
      {"the read-back fails, and the restore's staging file cannot be made",
       [](auto& p, auto& f, auto& s) {
         p.failOpenNumber[f] = 2;
         p.failCreatesFrom[s] = 2;
       },
       12, Afterwards::kRevised, 100},
      {"the read-back fails, and every swap of the restore fails",
       [](auto& p, auto& f, auto&) {
         p.failOpenNumber[f] = 2;
         p.failSwapsFrom[f] = 2;
       },
       12, Afterwards::kRevised, 100},
      {"the read-back sum differs, and every swap of the restore fails",
       [](auto& p, auto& f, auto&) {
         p.corruptingSwaps.insert(f);
         p.failSwapsFrom[f] = 2;
       },
       13, Afterwards::kAsTheFaultySwapLeftIt, 100},
      {"the read-back sum differs, and the restore's staging files cannot be made",
       [](auto& p, auto& f, auto& s) {
         p.corruptingSwaps.insert(f);
         p.failCreatesFrom[s] = 2;
       },
       13, Afterwards::kAsTheFaultySwapLeftIt, 100},
      {"the read-back sum differs, and the restore's staging file cannot be removed",
       [](auto& p, auto& f, auto& s) {
         p.corruptingSwaps.insert(f);
         p.failSwapsFrom[f] = 2;
         p.undeletable.insert(s);
       },
       13, Afterwards::kAsTheFaultySwapLeftIt, 100, 1},
      {"the staging file reads back wrong",
       [](auto& p, auto&, auto& s) { p.corruptingWrites.insert(s); }, 11, Afterwards::kOld, 90},
      {"in use, and the staging file reads back wrong",
       [](auto& p, auto& f, auto& s) {
         p.inUse.insert(f);
         p.corruptingWrites.insert(s);
       },
       11, Afterwards::kOld, 90},
      {"in use, and the system refuses the swap at restart",
       [](auto& p, auto& f, auto&) {
         p.inUse.insert(f);
         p.failingSchedules.insert(f);
       },
       10, Afterwards::kOld, 90},
      {"no fault", [](auto&, auto&, auto&) {}, 0, Afterwards::kRevised, 100},
  };
  Bytes leftBySwap = revised;
  leftBySwap.back() ^= 0xFF;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    Prepare();
    const auto before = FilesBesideTheFont();
    c.inject(platform, path, StagingPath());

    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(platform.files[path], c.afterwards == Afterwards::kOld       ? installed
                                    : c.afterwards == Afterwards::kRevised ? revised
                                                                           : leftBySwap);
    std::set<std::string> left;
    for (const std::string& p : FilesBesideTheFont()) {
      if (before.count(p) == 0) left.insert(p);
    }
    EXPECT_EQ(left.size(), size_t(c.stagingFilesLeft)) << "a staging file was left";
    for (const std::string& p : left) EXPECT_EQ(p, StagingPath());
    EXPECT_EQ(TempFiles(), tempBefore) << "a temporary file was left";
    EXPECT_TRUE(platform.pendingRenames.empty());
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back().current, *c.lastStep);

    if (c.stagingFilesLeft > 0) {
      // The next run, without the faults, removes what was left and revises the font.
      platform.failingSwaps.clear();
      platform.failingSyncs.clear();
      platform.failSwapsFrom.clear();
      platform.corruptingSwaps.clear();
      platform.undeletable.clear();
      platform.files[path] = installed;
      EXPECT_EQ(Run(), 0);
      EXPECT_EQ(platform.files[path], revised);
      EXPECT_EQ(FilesBesideTheFont(), before);
    }
  }
}

// Every valid font sums to the same word sum: the checks compare content, so a font other than
// the one written passes none of them, before the swap, after it, or after the restore.
TEST_F(SafeReplaceTest, AnotherValidFontPassesNoCheck) {
  const Bytes other = test::FixtureFont(kFullName, kRevision + 1, 9, "another font");
  struct ContentCase {
    const char* name;
    std::function<void(test::FakePlatform&, const std::string& font, const std::string& staging)>
        inject;
    int code;
    const Bytes* afterwards;
    int swaps;
  };
  const std::vector<ContentCase> cases = {
      {"the swap leaves the old font in place",
       [&](auto& p, auto& f, auto&) {
         p.substitutingSwaps[f] = {1, oldFont};
       },
       13, &oldFont, 2},
      {"the swap leaves another valid font in place",
       [&](auto& p, auto& f, auto&) {
         p.substitutingSwaps[f] = {1, other};
       },
       13, &oldFont, 2},
      {"the staging file holds another valid font",
       [&](auto& p, auto&, auto& s) { p.substitutingWrites[s] = other; }, 11, &oldFont, 0},
      {"in use, and the staging file holds another valid font",
       [&](auto& p, auto& f, auto& s) {
         p.inUse.insert(f);
         p.substitutingWrites[s] = other;
       },
       11, &oldFont, 0},
      // The restore's first swap leaves another font: the restore goes on until the original is
      // back.
      {"the restore's first swap leaves another valid font in place",
       [&](auto& p, auto& f, auto&) {
         p.corruptingSwaps.insert(f);
         p.substitutingSwaps[f] = {2, other};
       },
       13, &oldFont, 3},
  };
  ASSERT_EQ(SumOfWords(other), SumOfWords(revised)) << "the premise: equal word sums";
  ASSERT_EQ(SumOfWords(oldFont), SumOfWords(revised));
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    Prepare();
    c.inject(platform, path, StagingPath());

    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(platform.files[path], *c.afterwards);
    EXPECT_EQ(platform.swaps, c.swaps);
    EXPECT_TRUE(platform.pendingRenames.empty());
  }
}

// A stale staging file that cannot be removed does not stop the job.
TEST_F(SafeReplaceTest, AStaleStagingFileThatCannotBeRemovedStaysAndTheFontIsRevised) {
  const std::string stale = "/usr/share/fonts/fixture/" + kStem + ".otf.1599999999117.rfxstage";
  const Bytes leftover = test::Text("half a font");
  Prepare();
  platform.files[stale] = leftover;
  platform.undeletable.insert(stale);

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], revised);
  EXPECT_EQ(platform.files[stale], leftover);
  EXPECT_EQ(FilesBesideTheFont(), (std::set<std::string>{path, stale}));
  EXPECT_EQ(TempFiles(), tempBefore);
}

// The power cut: the job is cut after each platform call in turn, the restore's calls too, and
// the disk is looked at as the cut left it (synced data under synced folder entries).
TEST_F(SafeReplaceTest, APowerCutAfterAnyCallLeavesTheOldOrTheRevisedFont) {
  struct CutCase {
    const char* name;
    std::function<void(test::FakePlatform&, const std::string& font, const std::string& staging)>
        inject;
    int code;
    // What the font is after the cuts, in their order (each state once however many cuts
    // find it): "old", "revised" or "left": the revised font as a faulty swap left it, which
    // is allowed between that swap and the restore's, and for good when the restore fails too.
    std::vector<std::string> states;
  };
  const std::vector<CutCase> cases = {
      {"no fault", [](auto&, auto&, auto&) {}, 0, {"old", "revised"}},
      {"the read-back fails: the restore runs",
       [](auto& p, auto& f, auto&) { p.failOpenNumber[f] = 2; },
       12,
       {"old", "revised", "old"}},
      {"the read-back sum differs: the restore runs",
       [](auto& p, auto& f, auto&) { p.corruptingSwaps.insert(f); },
       13,
       {"old", "left", "old"}},
      {"the read-back fails, and every swap of the restore fails",
       [](auto& p, auto& f, auto&) {
         p.failOpenNumber[f] = 2;
         p.failSwapsFrom[f] = 2;
       },
       12,
       {"old", "revised"}},
      {"the read-back sum differs, and every swap of the restore fails",
       [](auto& p, auto& f, auto&) {
         p.corruptingSwaps.insert(f);
         p.failSwapsFrom[f] = 2;
       },
       13,
       {"old", "left"}},
      {"the swap fails", [](auto& p, auto& f, auto&) { p.failingSwaps.insert(f); }, 10, {"old"}},
  };
  Bytes leftBySwap = revised;
  leftBySwap.back() ^= 0xFF;
  for (const CutCase& c : cases) {
    // A run without a cut counts the calls.
    int callsOfARun = 0;
    std::vector<std::string> states;
    for (int cut = 0;; ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after call " + std::to_string(cut));
      StartOver();
      Prepare();
      c.inject(platform, path, StagingPath());
      platform.MakeAllDurable();
      platform.calls = 0;
      platform.cutAfterCall = cut;

      ASSERT_EQ(Run(), c.code);
      if (cut == 0) callsOfARun = platform.calls;
      // The cut after the last call is the disk as the job left it.
      const auto picture = cut < callsOfARun ? platform.afterCut : platform.AfterPowerCut();
      ASSERT_TRUE(picture.has_value());
      const auto font = picture->find(path);
      ASSERT_NE(font, picture->end()) << "no font at its path after the cut";
      ASSERT_TRUE(font->second.has_value()) << "the font's data was never synced";
      const Bytes& now = *font->second;
      const std::string state = now == installed    ? "old"
                                : now == revised    ? "revised"
                                : now == leftBySwap ? "left"
                                                    : "other";
      EXPECT_NE(state, "other") << "neither the old nor the revised font (" << now.size()
                                << " bytes)";
      if (states.empty() || states.back() != state) states.push_back(state);
      if (cut >= callsOfARun) break;
    }
    EXPECT_GT(callsOfARun, 12) << c.name << ": the job made too few calls to cut between";
    // The cuts fell on every side of every swap, the restore's too.
    EXPECT_EQ(states, c.states) << c.name;
  }
}

TEST_F(SafeReplaceTest, AFontInUseIsSwappedAtTheNextStartAndCountsAsRevised) {
  Prepare();
  platform.inUse.insert(path);

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], oldFont) << "in use: the old font stays until the restart";
  ASSERT_EQ(platform.pendingRenames.size(), 1u);
  EXPECT_EQ(platform.pendingRenames[0], std::make_pair(StagingPath(), path));
  EXPECT_EQ(platform.files[StagingPath()], revised) << "the staging file waits, complete";
  EXPECT_EQ(TempFiles(), tempBefore);
  ASSERT_FALSE(progress.reports.empty());
  EXPECT_EQ(progress.reports.back().current, 100);
  EXPECT_EQ(progress.reports.back().line2, kRestartLine);

  platform.Restart();
  EXPECT_EQ(platform.files[path], revised);
  EXPECT_EQ(platform.files.count(StagingPath()), 0u);
}

// Until the next start a second run does not take the staging file waiting for the restart for
// a leftover, whether it stops before its own swap or leaves a swap to the restart as well; a
// run after the restart finds the font revised and nothing beside it.
TEST_F(SafeReplaceTest, AScheduledSwapOutlivesASecondRunBeforeTheRestart) {
  struct SecondRun {
    const char* name;
    int stopAt;
    int code;
    size_t pending;  // renames waiting for the restart after the second run
  };
  const std::vector<SecondRun> cases = {
      {"a second run that stops before its swap", 40, 6, 1},
      {"a second run that leaves its swap to the restart too", -1, 0, 2},
  };
  for (const SecondRun& c : cases) {
    SCOPED_TRACE(c.name);
    StartOver();
    Prepare();
    const auto before = FilesBesideTheFont();
    platform.inUse.insert(path);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(platform.pendingRenames.size(), 1u);
    const std::string waiting = platform.pendingRenames[0].first;

    progress = ProgressRecorder{};
    progress.stopAt = c.stopAt;
    platform.randomValues = {43};
    EXPECT_EQ(Run(), c.code);
    ASSERT_EQ(platform.files.count(waiting), 1u) << "the file waiting for the restart was removed";
    EXPECT_EQ(platform.files[waiting], revised);
    EXPECT_EQ(platform.pendingRenames.size(), c.pending);
    EXPECT_EQ(platform.files[path], installed);

    platform.inUse.clear();
    platform.Restart();
    EXPECT_EQ(platform.files[path], revised);
    progress = ProgressRecorder{};
    progress.stopAt = -1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(platform.files[path], revised);
    EXPECT_EQ(platform.swaps, 0) << "a run after the restart had something left to do";
    EXPECT_TRUE(platform.pendingRenames.empty());
    EXPECT_EQ(FilesBesideTheFont(), before);
  }
}

TEST_F(SafeReplaceTest, StaleStagingFilesOfTheFontAreRemovedAndNothingElse) {
  const std::string folder = "/usr/share/fonts/fixture/";
  const Bytes leftover = test::Text("half a font");
  const std::vector<std::string> stale = {kStem + ".otf.1599999999117.rfxstage",
                                          kStem + ".otf.7.rfxstage"};
  const std::vector<std::string> kept = {kStem + ".otf.rfxstage",  // no digits: not a name of ours
                                         kStem + ".otf.12x.rfxstage",            // not only digits
                                         "Other-W3.otf.1599999999117.rfxstage",  // another font's
                                         kStem + ".otf.1599999999117.rfxstage.bak", "notes.txt"};
  Prepare();
  for (const auto& name : stale) platform.files[folder + name] = leftover;
  for (const auto& name : kept) platform.files[folder + name] = leftover;

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], revised);
  for (const auto& name : stale) EXPECT_EQ(platform.files.count(folder + name), 0u) << name;
  for (const auto& name : kept) EXPECT_EQ(platform.files[folder + name], leftover) << name;

  // Beside a font that needs no revising any more, too.
  for (const auto& name : stale) platform.files[folder + name] = leftover;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], revised);
  for (const auto& name : stale) EXPECT_EQ(platform.files.count(folder + name), 0u) << name;
  for (const auto& name : kept) EXPECT_EQ(platform.files[folder + name], leftover) << name;
}

// Staging files are named after the name the held folder knows, not after the name the search
// gave (a link of another name may lead to the font), and a name that leaves no room for the
// staging suffix within 255 bytes gets a shorter staging name, which a later run still knows.
TEST_F(SafeReplaceTest, StagingFilesAreNamedAfterTheNameTheFolderKnows) {
  const std::string folder = "/usr/share/fonts/fixture/";
  std::string japanese;
  for (int k = 0; k < 80; ++k) japanese += "\xE5\xAD\x97";  // 80 characters of three bytes
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a font reached through a link of another name", "Real-Name.otf"},
      {"a name of 251 bytes", std::string(247, 'n') + ".otf"},
      {"a name of 80 three-byte characters", japanese + ".otf"},
  };
  for (const auto& [what, leaf] : cases) {
    SCOPED_TRACE(what);
    StartOver();
    Prepare();
    const std::string real = folder + leaf;
    platform.files.erase(path);
    platform.files[real] = oldFont;
    const std::string given = "/home/a/fonts/" + kStem + ".otf";
    platform.links[given] = real;
    // A leftover named after the name the search gave belongs to another font of the folder.
    const std::string othersLeftover = folder + kStem + ".otf.1599999999117.rfxstage";
    platform.files[othersLeftover] = test::Text("another font's");

    // Held open: the staging file stays for the restart, and its name can be looked at.
    platform.inUse.insert(real);
    ASSERT_EQ(RunOn(given), 0);
    ASSERT_EQ(platform.pendingRenames.size(), 1u);
    const std::string staging = platform.pendingRenames[0].first;
    ASSERT_EQ(staging.rfind(folder, 0), 0u) << staging;
    const std::string name = staging.substr(folder.size());
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(name.rfind(leaf.substr(0, 100), 0), 0u) << "not named after " << leaf;
    EXPECT_EQ(name.substr(name.size() - 9), ".rfxstage");
    EXPECT_TRUE(platform.files[staging] == revised);

    // The system forgot the rename: the next run takes the file for a leftover of its own.
    platform.pendingRenames.clear();
    platform.inUse.clear();
    EXPECT_EQ(RunOn(given), 0);
    EXPECT_EQ(platform.files[real], revised);
    EXPECT_EQ(platform.files.count(staging), 0u) << "a later run did not know " << name;
    EXPECT_EQ(platform.files.count(othersLeftover), 1u);
  }
}

TEST_F(SafeReplaceTest, APlantedFileUnderTheStagingNameIsNeverOpened) {
  Prepare();
  const Bytes planted = test::Text("planted");
  // A link planted under the first staging name is never written through.
  platform.links[StagingPath(42)] = "/etc/shadow";
  platform.files["/etc/shadow"] = planted;
  platform.randomValues = {42, 43};

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform.files[path], revised);
  EXPECT_EQ(platform.files["/etc/shadow"], planted);
}

// A junction in place before the job (a folder the search reached a second way) is resolved
// once: the real font is revised in its real folder, and the junction stays what it was.
TEST_F(SafeReplaceTest, AJunctionInPlaceBeforeTheJobLeadsToTheRealFont) {
  platform.style = platform::PathStyle::kWindowsCp932;
  Prepare();
  const std::string real = "C:\\Users\\a\\Fonts\\" + kStem + ".otf";
  platform.files[real] = oldFont;
  platform.links["C:\\Fonts"] = "C:\\Users\\a\\Fonts";

  EXPECT_EQ(RunOn("C:\\Fonts\\" + kStem + ".otf"), 0);
  EXPECT_EQ(platform.files[real], revised);
  EXPECT_EQ(platform.files.count("C:\\Fonts\\" + kStem + ".otf"), 0u) << "no file at the link";
  EXPECT_EQ(platform.links["C:\\Fonts"], "C:\\Users\\a\\Fonts");
}

// Another process swaps a link in right after the job read the font: on Windows paths, where a
// junction or symbolic link is what an unprivileged user can make.
TEST_F(SafeReplaceTest, ALinkSwappedInAfterTheLoadIsNeverWrittenThrough) {
  const std::string font = "C:\\Users\\a\\Fonts\\" + kStem + ".otf";
  const std::string victim = "C:\\Windows\\System32\\config\\SAM";
  const std::string otherFolderFont = "C:\\Windows\\Fonts\\" + kStem + ".otf";
  const Bytes victimBytes = test::Text("a file of the system's");
  struct LinkCase {
    const char* name;
    std::function<void(test::FakePlatform&)> swapIn;
  };
  const std::vector<LinkCase> cases = {
      {"the font becomes a link to another file", [&](auto& p) { p.links[font] = victim; }},
      {"the folder becomes a junction to another folder",
       [&](auto& p) { p.links["C:\\Users\\a\\Fonts"] = "C:\\Windows\\Fonts"; }},
      {"another file takes the font's name", [&](auto& p) { p.ReplaceBehind(font, oldFont); }},
  };
  for (const LinkCase& c : cases) {
    for (int step : {30, 90}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(step));
      StartOver();
      platform.style = platform::PathStyle::kWindowsCp932;
      Prepare();
      platform.files[font] = oldFont;
      platform.files[victim] = victimBytes;
      platform.files[otherFolderFont] = oldFont;
      progress.atReport = [&](int current) {
        if (current == step) c.swapIn(platform);
      };

      EXPECT_EQ(RunOn(font), 10);
      EXPECT_EQ(platform.files[victim], victimBytes);
      EXPECT_EQ(platform.files[otherFolderFont], oldFont);
      EXPECT_EQ(platform.files[font], oldFont);
      EXPECT_EQ(platform.swaps, 0);
      for (const auto& [p, bytes] : platform.files) {
        EXPECT_EQ(p.find(".rfxstage"), std::string::npos) << "left: " << p;
      }
    }
  }
}

}  // namespace
}  // namespace refontis

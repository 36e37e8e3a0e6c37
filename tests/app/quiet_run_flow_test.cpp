// The program started from its command line over a fake machine: the quiet run answers every
// dialog itself, shows nothing, writes its log and ends with a deployment's exit code; the
// check changes nothing; the dialogs' run without arguments stays as it was and writes no log.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/deploy/deployment.h"
#include "app/dialog_resources.h"
#include "config/res_file_ctrl.h"
#include "patch/sabun_data.h"
#include "run_flow_fixture.h"
#include "search/folder_check_ctrl.h"
#include "support/utf8_text.h"

namespace refontis {
namespace {

using app::deploy::SwitchStyle;
using test::Utf8;

// Runs RunProgram end to end over a FakePlatform and a ScriptedUi, with three old fonts, a system
// folder and a font cache file installed. The fixture's Run also checks that neither controller
// instance survives a run. Log and LogHas read a log file, while ExpectNothingShown, ExpectFonts
// and ExpectNothingChanged check what the run left on the fake machine. Parameterized subclasses
// reuse the fixture for restarts, environment refusals, failing jobs and refused arguments. The
// log goes to this path unless /log: names another file.
constexpr char kLog[] = "/tmp/refontis.log";
// A revision must delete this file, while a check or a refusal must leave it in place.
constexpr char kFontCache[] = "/windows/system32/fntcache.dat";

const std::vector<test::FakeFont>& Fonts() {
  // Built on first use and shared by every test here, so all of them compare against the same
  // bytes.
  static const std::vector<test::FakeFont> fonts = test::MakeFakeFonts(3);
  return fonts;
}

class QuietRunTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetControllers();
    platform.drives = {{"/", platform::kDriveFixed}};
    platform.systemFolder = "/windows/system32/";
    // One byte is enough: the tests only ask whether the file still exists.
    platform.files[kFontCache] = {1};
    test::InstallProgram(platform, Fonts());
    for (size_t i = 0; i < Fonts().size(); ++i) platform.files[FontPath(i)] = Fonts()[i].oldFont;
  }
  void TearDown() override { test::ResetControllers(); }

  static std::string FontPath(size_t i) { return "/fonts/" + Fonts()[i].stem + ".otf"; }

  int Run(std::vector<std::string> arguments, SwitchStyle style = SwitchStyle::kWindows) {
    const int code = app::deploy::RunProgram(arguments, style, ui, platform);
    // Checked after every run, refusals included, so no way out of RunProgram may leave either
    // controller instance behind.
    EXPECT_FALSE(CResFileCtrl::HasInstance());
    EXPECT_FALSE(CFolderCheckCtrl::HasInstance());
    return code;
  }
  std::string Log(const std::string& path = kLog) {
    // Looks the path up rather than indexing it, and gives an empty string for a log that was
    // never written.
    const auto it = platform.files.find(path);
    return it == platform.files.end() ? std::string()
                                      : std::string(it->second.begin(), it->second.end());
  }
  bool LogHas(const std::string& text, const std::string& path = kLog) {
    return Log(path).find(text) != std::string::npos;
  }
  // Nothing was shown: no dialog through the dialogs' back-end, no message box.
  void ExpectNothingShown() {
    // The transcript records everything that went through the dialogs' back-end, so it must stay
    // empty in quiet mode.
    EXPECT_TRUE(ui.transcript.empty()) << ui.transcript.size() << " events shown";
    EXPECT_TRUE(platform.messages.empty());
  }
  void ExpectFonts(size_t revisedCount) {
    for (size_t i = 0; i < Fonts().size(); ++i) {
      // The first revisedCount fonts, in FontPath order, must hold the new bytes and the rest the
      // old: 3 means all revised, 0 means none.
      EXPECT_EQ(platform.files[FontPath(i)],
                i < revisedCount ? Fonts()[i].newFont : Fonts()[i].oldFont)
          << FontPath(i);
    }
  }
  // The fonts are as they were: no job ran, nothing deleted but the run's own temporary files.
  void ExpectNothingChanged() {
    ExpectFonts(0);
    EXPECT_EQ(platform.swaps, 0);
    // Deletions are allowed only under /tmp/, where the run keeps its temporary files.
    for (const auto& [path, bytes] : platform.deletions) {
      EXPECT_EQ(path.substr(0, 5), "/tmp/") << "deleted: " << path;
    }
    EXPECT_EQ(platform.files.count(kFontCache), 1u);
  }

  test::FakePlatform platform;
  test::ScriptedUi ui;
};

TEST_F(QuietRunTest, RevisesEveryFontShowsNothingAndLogsEachStep) {
  EXPECT_EQ(Run({"/quiet"}), 0);
  ExpectNothingShown();
  ExpectFonts(3);
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_EQ(platform.files.count(kFontCache), 0u) << "the font cache is cleared as in the dialogs";
  // The log opens with the program and its arguments, then the system and the rights as the
  // environment check found them.
  EXPECT_TRUE(LogHas("program: refontis, arguments: /quiet"));
  EXPECT_TRUE(LogHas("system: Windows 10 (OS code 11), administrator: yes"));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(LogHas("found: " + FontPath(i) + " (revision 1.000)")) << i;
    EXPECT_TRUE(LogHas("revised: " + FontPath(i))) << i;
  }
  EXPECT_TRUE(LogHas("deleted: " + std::string(kFontCache)));
  // The closing message, in UTF-8, on one line.
  EXPECT_TRUE(LogHas(
      Utf8(u8"message 105: 改訂が正常に終了しました。 /  / 改訂したフォントを有効にする為に")));
  EXPECT_TRUE(LogHas("restart: not started"));
  EXPECT_TRUE(LogHas("exit code 0\n"));
  // Every line starts with its time.
  const std::string log = Log();
  // Steps from one line start to the next, one byte past each newline, and compares the first 21
  // bytes with the fake clock's fixed stamp.
  for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
    EXPECT_EQ(log.substr(at, 21), "2020-09-13 12:26:40Z ") << log.substr(at, 60);
  }
}

TEST_F(QuietRunTest, AppendsToTheLogItIsGivenAndLeavesTheDefaultOneAlone) {
  // The old content must stay at the front: the run appends to a log it is given and never
  // truncates it.
  platform.files["/var/log/fonts.log"] = {'o', 'l', 'd', '\n'};
  // A real run also takes the switches in any case and with either prefix.
  EXPECT_EQ(Run({"-QUIET", "/Log:/var/log/fonts.log"}), 0);
  EXPECT_EQ(Log("/var/log/fonts.log").substr(0, 4), "old\n");
  EXPECT_TRUE(LogHas("exit code 0", "/var/log/fonts.log"));
  EXPECT_EQ(platform.files.count(kLog), 0u);
}

TEST_F(QuietRunTest, AFontHeldOpenEndsWith3010AndItsRenamePending) {
  // A font the platform reports in use cannot be swapped now, so its rename is queued for the next
  // start instead.
  platform.inUse.insert(FontPath(1));
  EXPECT_EQ(Run({"/quiet"}), 3010);
  ExpectNothingShown();
  EXPECT_EQ(platform.restarts, 0) << "no restart without /restart";
  ASSERT_EQ(platform.pendingRenames.size(), 1u);
  EXPECT_EQ(platform.pendingRenames[0].second, FontPath(1));
  EXPECT_TRUE(LogHas("revised, held open: the swap waits for the next start: " + FontPath(1)));
  EXPECT_TRUE(LogHas("1 of them at the next start"));
  EXPECT_TRUE(LogHas("exit code 3010"));
  // Restart applies the queued rename on the fake machine, after which all three fonts are new.
  platform.Restart();
  ExpectFonts(3);
}

struct RestartRow {
  const char* name;
  // Holding the first font open is the only thing here that leaves a swap waiting.
  bool held;
  bool restartSucceeds;
  // Restarts the platform records. A refused restart still counts its one attempt.
  int restarts;
  int exitCode;
  std::string logged;
};
void PrintTo(const RestartRow& row, std::ostream* os) { *os << row.name; }

class QuietRestartTest : public QuietRunTest, public testing::WithParamInterface<RestartRow> {};

// /restart acts only when a swap waits. NothingWaits ends with 0 and no restart, FontWaits gets
// 1641, and a refused restart logs message 125 and keeps 3010.
TEST_P(QuietRestartTest, RestartsOnlyWhenFontsWaitForIt) {
  const RestartRow& row = GetParam();
  if (row.held) platform.inUse.insert(FontPath(0));
  platform.restartSucceeds = row.restartSucceeds;
  EXPECT_EQ(Run({"/quiet", "/restart"}), row.exitCode);
  ExpectNothingShown();
  EXPECT_EQ(platform.restarts, row.restarts);
  EXPECT_TRUE(LogHas(row.logged)) << Log();
  EXPECT_TRUE(LogHas("exit code " + std::to_string(row.exitCode)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuietRestartTest,
    testing::Values(RestartRow{"NothingWaits", false, true, 0, 0, "restart: not started"},
                    RestartRow{"FontWaits", true, true, 1, 1641, "restart: started"},
                    RestartRow{"SystemRefuses", true, false, 1, 3010,
                               Utf8(u8"message 125: Windowsの再起動を開始できませんでした。")}),
    [](const testing::TestParamInfo<RestartRow>& info) { return info.param.name; });

TEST_F(QuietRunTest, CheckFindsTheOldFontsAndChangesNothing) {
  // The check returns 1 when installed fonts still need the revision, yet it must swap, delete and
  // restart nothing.
  EXPECT_EQ(Run({"/check"}), 1);
  ExpectNothingShown();
  ExpectNothingChanged();
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(LogHas("found: " + FontPath(i) + " (revision 1.000)"));
  EXPECT_TRUE(LogHas("3 font(s) found, none changed"));
  EXPECT_TRUE(LogHas("exit code 1"));
}

TEST_F(QuietRunTest, CheckAfterTheRevisionFindsNothing) {
  for (size_t i = 0; i < 3; ++i) platform.files[FontPath(i)] = Fonts()[i].newFont;
  // With every font already new, the check finds nothing to do and returns 0.
  EXPECT_EQ(Run({"/check"}), 0);
  ExpectNothingShown();
  EXPECT_EQ(platform.swaps, 0);
  EXPECT_TRUE(LogHas("no installed font needs this revision"));
  EXPECT_TRUE(LogHas("exit code 0"));
}

TEST_F(QuietRunTest, ASecondCopyEndsWith1618BeforeAnything) {
  platform.otherInstanceRunning = true;
  EXPECT_EQ(Run({"/quiet"}), 1618);
  ExpectNothingShown();
  ExpectNothingChanged();
  // The second copy is stopped before the search opens any file.
  EXPECT_TRUE(platform.opened.empty()) << "nothing searched";
  EXPECT_TRUE(LogHas("another copy of the program is running"));
  EXPECT_TRUE(LogHas("exit code 1618"));
}

constexpr platform::UiLanguage kJa = platform::UiLanguage::kJapanese;
constexpr platform::UiLanguage kEn = platform::UiLanguage::kEnglish;

struct RefusalRow {
  const char* name;
  std::optional<platform::OsVersionInfo> version;
  bool administrator;
  // The log records the refused message in this language.
  platform::UiLanguage language;
  int exitCode;
  std::string logged;
};
void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class QuietRefusalTest : public QuietRunTest, public testing::WithParamInterface<RefusalRow> {};

TEST_P(QuietRefusalTest, TheEnvironmentsRefusalGoesToTheLogWithItsCode) {
  const RefusalRow& row = GetParam();
  platform.version = row.version;
  platform.administrator = row.administrator;
  platform.language = row.language;
  EXPECT_EQ(Run({"/quiet"}), row.exitCode);
  ExpectNothingShown();
  ExpectNothingChanged();
  EXPECT_TRUE(LogHas(row.logged)) << Log();
  EXPECT_TRUE(LogHas("exit code " + std::to_string(row.exitCode)));
}

// Vista passes CheckEnvironment with code 7 and no dialog, yet the quiet run still ends with 1633
// and logs only the OS code, because no message was shown. An unreadable version gives 1603 with
// message 109.
INSTANTIATE_TEST_SUITE_P(
    Rows, QuietRefusalTest,
    testing::Values(
        RefusalRow{"NoAdministrator", platform::OsVersionInfo{2, 10, 0, "", false}, false, kJa, 5,
                   Utf8(u8"message 111: 現在、ログオンしているユーザの権限では、改訂できません。")},
        RefusalRow{"NoAdministratorEnglish", platform::OsVersionInfo{2, 10, 0, "", false}, false,
                   kEn, 5, "message 111: The user signed in now has no right to revise the fonts."},
        RefusalRow{"Windows8", platform::OsVersionInfo{2, 6, 2, "", false}, true, kJa, 1633,
                   Utf8(u8"message 110: このOSはサポートしていません。")},
        RefusalRow{"Windows8English", platform::OsVersionInfo{2, 6, 2, "", false}, true, kEn, 1633,
                   "message 110: This version of Windows is not supported."},
        RefusalRow{"Vista", platform::OsVersionInfo{2, 6, 0, "", false}, true, kJa, 1633,
                   "refused by the environment check (OS code 7)"},
        RefusalRow{"VersionUnreadable", std::nullopt, true, kJa, 1603,
                   Utf8(u8"message 109: セットアップの初期化でエラーが発生しました。")}),
    [](const testing::TestParamInfo<RefusalRow>& info) { return info.param.name; });

// Each fault breaks the second font, FontPath(1), at a different step of its job.
enum class Fault {
  kFontUnreadable,
  kPatchUndecodable,
  kSwapFails,
  kReadBackFails,
  kSwapCorrupts,
  kOnFat
};

struct FailureRow {
  const char* name;
  Fault fault;
  // The job result the log must show: 1 for an unreadable font, 7 for an undecodable patch, 10 for
  // a failed or non-atomic swap, 12 for a failed read-back and 13 for a corrupting swap.
  int result;
  std::string message;  // the start of the message the dialogs would show
};
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class QuietFailureTest : public QuietRunTest, public testing::WithParamInterface<FailureRow> {};

TEST_P(QuietFailureTest, AFailingJobEndsWith1603AndItsResultInTheLog) {
  const FailureRow& row = GetParam();
  const std::string failing = FontPath(1);
  switch (row.fault) {
    case Fault::kFontUnreadable:
      // The value picks which open of the path fails: the second here, the third for the
      // read-back.
      platform.failOpenNumber[failing] = 2;
      break;
    case Fault::kReadBackFails:
      platform.failOpenNumber[failing] = 3;
      break;
    case Fault::kPatchUndecodable: {
      const test::Bytes& patch = Fonts()[1].patch;
      // Installs a FONT_PA 2002 resource holding only the header bytes of the second font's patch,
      // so that patch cannot be decoded.
      platform.resources.AddCopy("FONT_PA", 2002,
                                 test::Bytes(patch.begin(), patch.begin() + kPatchHeaderSize));
      break;
    }
    case Fault::kSwapFails:
      platform.failingSwaps.insert(failing);
      break;
    case Fault::kSwapCorrupts:
      platform.corruptingSwaps.insert(failing);
      break;
    case Fault::kOnFat:
      // Marks the font's volume as FAT32, where a rename is not one crash-safe step, so the job
      // leaves the font and reports result 10, as a failed swap does.
      platform.nonAtomicVolumes[failing] = "FAT32";
      break;
  }
  EXPECT_EQ(Run({"/quiet"}), 1603);
  ExpectNothingShown();
  ExpectFonts(1);  // the one before is revised, the failing one and the one after are old
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_TRUE(LogHas("failed with result " + std::to_string(row.result) + ": " + failing)) << Log();
  EXPECT_TRUE(LogHas("end: jobs ended with result " + std::to_string(row.result)));
  // The message is logged after "closing message" with its number, as the dialogs would have shown
  // it.
  EXPECT_TRUE(LogHas("closing message " + row.message)) << Log();
  EXPECT_TRUE(LogHas("exit code 1603"));
  // The log names the file system that a font was left on, and only then.
  EXPECT_EQ(LogHas("left as it is: on FAT32 a rename does not replace a file in one crash-safe "
                   "step: " +
                   failing),
            row.fault == Fault::kOnFat)
      << Log();
}

// OnFat shares SwapFails's result and message. Only the FAT32 line in the log tells the two apart.
INSTANTIATE_TEST_SUITE_P(
    Rows, QuietFailureTest,
    testing::Values(
        FailureRow{"FontUnreadable", Fault::kFontUnreadable, 1,
                   Utf8(u8"114: 改訂元ファイル(/fonts/")},
        FailureRow{"PatchUndecodable", Fault::kPatchUndecodable, 7,
                   Utf8(u8"113: 改訂ファイル(FakeDemoFont")},
        FailureRow{"SwapFails", Fault::kSwapFails, 10,
                   Utf8(u8"121: テンポラリフォルダからフォント(")},
        FailureRow{"OnFat", Fault::kOnFat, 10, Utf8(u8"121: テンポラリフォルダからフォント(")},
        FailureRow{
            "ReadBackFails", Fault::kReadBackFails, 12,
            Utf8(u8"123: 改訂後のフォントファイル(/fonts/FakeDemoFont-Style11.otf)の読み込み")},
        FailureRow{
            "SwapCorrupts", Fault::kSwapCorrupts, 13,
            Utf8(u8"124: 改訂後のフォントファイル(/fonts/FakeDemoFont-Style11.otf)のベリファイ")}),
    [](const testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

TEST_F(QuietRunTest, ABrokenConfigurationEndsWith1603) {
  // A single byte 'x' as the INIFILE 2000 resource is a configuration that the check refuses with
  // message 119.
  platform.resources.AddCopy("INIFILE", 2000, test::Bytes{'x'});
  EXPECT_EQ(Run({"/quiet"}), 1603);
  ExpectNothingShown();
  ExpectNothingChanged();
  EXPECT_TRUE(
      LogHas(Utf8(u8"message 119: 改訂プログラムの差分ファイルの読み込みに失敗しました。")));
  EXPECT_TRUE(LogHas("refused: the embedded configuration (message 119)"));
}

TEST_F(QuietRunTest, NoFontFoundEndsWith0) {
  // With every font removed the search finds nothing, and message 107 still ends the run with 0.
  for (size_t i = 0; i < 3; ++i) platform.files.erase(FontPath(i));
  EXPECT_EQ(Run({"/quiet"}), 0);
  ExpectNothingShown();
  EXPECT_TRUE(LogHas(Utf8(u8"message 107: 該当するフォントがありませんでした。")));
  EXPECT_TRUE(LogHas("exit code 0"));
}

struct ArgumentRefusalRow {
  const char* name;
  std::vector<std::string> arguments;
  // Whether the platform has an interactive desktop, which decides whether a message box is shown
  // as well as the log line.
  bool desktop;
};
void PrintTo(const ArgumentRefusalRow& row, std::ostream* os) { *os << row.name; }

class ArgumentRefusalTest : public QuietRunTest,
                            public testing::WithParamInterface<ArgumentRefusalRow> {};

TEST_P(ArgumentRefusalTest, AnUnknownArgumentEndsWith87BeforeAnything) {
  const ArgumentRefusalRow& row = GetParam();
  platform.interactiveDesktop = row.desktop;
  EXPECT_EQ(Run(row.arguments), 87);
  EXPECT_TRUE(ui.transcript.empty());
  ExpectNothingChanged();
  EXPECT_TRUE(platform.opened.empty()) << "nothing searched";
  // Arguments are refused before the single-instance mark is even taken.
  EXPECT_TRUE(platform.instanceNames.empty()) << "not even the single-instance mark";
  // The refusal names only the unknown switch, not the valid /quiet before it, and ends with the
  // Windows usage hint.
  const std::string line = "unknown argument \"/sllent\"; accepted: /quiet [/restart]";
  EXPECT_TRUE(LogHas("refused: " + line)) << Log();
  EXPECT_TRUE(LogHas("exit code 87"));
  // A message box only where someone can close it.
  ASSERT_EQ(platform.messages.size(), row.desktop ? 1u : 0u);
  if (row.desktop) {
    EXPECT_NE(platform.messages[0].find(line), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArgumentRefusalTest,
    testing::Values(ArgumentRefusalRow{"WithDesktop", {"/quiet", "/sllent"}, true},
                    ArgumentRefusalRow{"WithoutDesktop", {"/sllent"}, false}),
    [](const testing::TestParamInfo<ArgumentRefusalRow>& info) { return info.param.name; });

TEST_F(QuietRunTest, ARefusedLineIsLoggedWithinBounds) {
  // Nine arguments of 1005 bytes each, 9045 bytes in all. Each is under the 1024-byte limit, so
  // only their count refuses them.
  const std::vector<std::string> arguments(9, "/log:" + std::string(1000, 'p'));
  EXPECT_EQ(Run(arguments), 87);
  EXPECT_TRUE(LogHas("too many arguments (9)"));
  const std::string log = Log();
  size_t longest = 0;
  // Also measures a last line that has no newline, and keeps the longest length found.
  for (size_t at = 0, end = 0; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    longest = std::max(longest, end - at);
  }
  // The longest line must fall between 2048 and 2200 bytes, so the arguments are logged but cut to
  // a bound rather than left out or written whole.
  EXPECT_LT(longest, 2200u) << "a log line grew with the arguments";
  EXPECT_GT(longest, 2048u) << "the arguments were not logged";
}

TEST_F(QuietRunTest, TheDialogsRunWithoutArgumentsIsUnchangedAndWritesNoLog) {
  // The start, main and normal-end dialogs each get one answer, and the run must use exactly those
  // three, in that order.
  ui.Answer(app::kStartDialog, app::kIdOk);
  ui.Answer(app::kMainDialog, app::kIdOk);
  ui.Answer(app::kNormalEndDialog, app::kIdCancel);
  platform.inUse.insert(FontPath(0));  // the deployment would say 3010
  EXPECT_EQ(Run({}), 0);
  EXPECT_FALSE(ui.AnswersLeft());
  EXPECT_EQ(ui.ModalTemplates(),
            (std::vector<int>{app::kStartDialog, app::kMainDialog, app::kNormalEndDialog}));
  // No file ending in .log may exist afterwards, because the run with dialogs and no arguments
  // writes no log.
  for (const auto& [path, bytes] : platform.files) {
    EXPECT_NE(path.substr(path.size() - 4), ".log") << path;
  }
}

TEST_F(QuietRunTest, TheDialogsRunWithoutADesktopEndsAtOnceWith1459AndSaysWhy) {
  // Without a desktop no one could answer a dialog, so the run stops at once with 1459 and logs
  // that /quiet is needed.
  platform.interactiveDesktop = false;
  EXPECT_EQ(Run({}), 1459);
  EXPECT_TRUE(ui.transcript.empty()) << "no dialog waits for a click that cannot come";
  ExpectNothingChanged();
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(LogHas("refused: no interactive desktop")) << Log();
  EXPECT_TRUE(LogHas("start the program with /quiet"));
  EXPECT_TRUE(LogHas("exit code 1459"));
}

TEST_F(QuietRunTest, TheDialogsRunWithALogWritesItAndEndsWithTheDeploymentsCode) {
  ui.Answer(app::kStartDialog, app::kIdOk);
  ui.Answer(app::kMainDialog, app::kIdOk);
  ui.Answer(app::kNormalEndDialog, app::kIdCancel);
  platform.inUse.insert(FontPath(2));
  // A /log: switch alone keeps the dialogs but makes the run log and return the deployment's code:
  // the held third font gives 3010.
  EXPECT_EQ(Run({"/log:/logs/r.log"}), 3010);
  EXPECT_FALSE(ui.AnswersLeft());
  // The first two fonts are swapped now, and the third waits for the next start.
  ExpectFonts(2);
  EXPECT_TRUE(LogHas("revised: " + FontPath(0), "/logs/r.log"));
  EXPECT_TRUE(LogHas(Utf8(u8"closing message 105: 改訂が正常に終了しました。"), "/logs/r.log"));
  EXPECT_TRUE(LogHas("exit code 3010", "/logs/r.log"));
  EXPECT_EQ(platform.files.count(kLog), 0u);
}

TEST_F(QuietRunTest, PosixSwitchesRunTheSameWay) {
  EXPECT_EQ(Run({"--quiet", "--log=/logs/p.log"}, SwitchStyle::kPosix), 0);
  ExpectFonts(3);
  EXPECT_TRUE(LogHas("exit code 0\n", "/logs/p.log"));
  // In POSIX style the Windows form is refused with 87, so the style alone decides how the
  // switches are read.
  EXPECT_EQ(Run({"/quiet"}, SwitchStyle::kPosix), 87);
}

}  // namespace
}  // namespace refontis

// The run flow end to end over a fake machine: every stage of the main dialog, its messages,
// the progress of the update jobs, and what the machine holds after each ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dialog_resources.h"
#include "app/refontis_app.h"
#include "config/res_file_ctrl.h"
#include "patch/sabun_data.h"
#include "run_flow_fixture.h"
#include "search/folder_check_ctrl.h"
#include "search/product_codes.h"

namespace refontis {
namespace {

using app::kIdCancel;
using app::kIdOk;
using platform::OsVersionInfo;
using test::Bytes;
using test::UiEvent;

// The messages of the run as the user must read them.
const std::map<int, std::string>& Messages() {
  // Built once, on the first call. The tests compare dialog texts with these, and the ids are
  // those of the program's string table, which the test below checks.
  static const std::map<int, std::string> messages = {
      {102,
       "フォントの改訂を中止します。\r\n\r\n中止する場合は、”はい”ボタン、\r\n中止しない場合は、”い"
       "い"
       "え”ボタンを押してください。"},
      {105,
       "改訂が正常に終了しました。\r\n\r\n改訂したフォントを有効にする為に、システムを再起動します"
       "。"
       "\r\n再起動する場合は、”再起動”を押してください。"},
      {106, "フォントの改訂を中止しました。"},
      {107, "該当するフォントがありませんでした。\r\n\r\n改訂プログラムを終了します。"},
      {108, "改訂対象となるフォントが存在しません。\r\n改訂を開始できません。"},
      {109,
       "セットアップの初期化でエラーが発生しました。\r\nマシンを再起動後、今一度、改訂プログラムを"
       "実"
       "行して下さい。\r\n改善されない場合は、弊社サポートまで、ご連絡ください。"},
      {110, "このOSはサポートしていません。\r\n動作環境をご確認下さい。"},
      {111,
       "現在、ログオンしているユーザの権限では、改訂できません。\r\nAdministrator権限のあるユーザで"
       "、"
       "ログオンしなおしてください。"},
      {112, "改訂元のフォントが存在しません。\r\n改訂を中止します。"},
      {113, "改訂ファイル(%s)の読み込みに失敗しました。"},
      {114, "改訂元ファイル(%s)の読み込みに失敗しました。"},
      {116,
       "改訂対象フォントの検索を中止します。\r\n\r\n中止する場合は、”はい”ボタン、\r\n中止しない場"
       "合"
       "は、”いいえ”ボタンを押してください。"},
      {119, "改訂プログラムの差分ファイルの読み込みに失敗しました。"},
      {120, "新しいフォントファイル(%s)の情報変更に失敗しました。"},
      {121, "テンポラリフォルダからフォント(%s)の再構築に失敗しました。"},
      {122, "改訂後のフォントファイル(%s)の作成に失敗しました。"},
      {123, "改訂後のフォントファイル(%s)の読み込みに失敗しました。"},
      {124, "改訂後のフォントファイル(%s)のベリファイが一致しません。"},
      {125,
       "Windowsの再起動を開始できませんでした。\r\n改訂したフォントを有効にする為に、お手数ですが、"
       "Windowsを手動で再起動してください。"},
      {126,
       "使用中のため置き換えを予約したフォントは、次回のWindows起動時に有効になります。\r\n\r\n"
       "再起動する場合は、”再起動”を押してください。"},
  };
  return messages;
}

// at() throws for an id missing from the map, so a test naming an unknown message fails instead of
// comparing with an empty text.
std::string Msg(int id) { return Messages().at(id); }

// Only the first "%s" is replaced, and a text without one comes back unchanged. For example,
// Msg(121, "/fonts/x.otf") puts the path inside the parentheses of message 121.
std::string Msg(int id, const std::string& argument) {
  std::string text = Msg(id);
  const size_t at = text.find("%s");
  return at == std::string::npos ? text : text.replace(at, 2, argument);
}

// Matching every entry against LoadString lets the other tests build their expected texts with
// Msg.
TEST(RunFlowMessages, TheStringTableHoldsTheMessagesOfTheRun) {
  for (const auto& [id, text] : Messages())
    EXPECT_EQ(app::LoadString(id, platform::UiLanguage::kJapanese), text) << id;
}

// The single-instance name every copy holds, whatever its file name; fixed for good, or a copy
// of another version would run beside this one.
constexpr char kMachineWideInstanceName[] =
    "Refontis.Updater.{EF70CDD9-1D0A-415F-B5DD-A9D3536413DA}";

// Given to the platform as its system folder; the font cache file lies inside it.
constexpr char kSystemFolder[] = "/windows/system32/";
// SetUp places this file. The tests expect a successful run to delete it and every other ending
// they cover to keep it.
constexpr char kFontCache[] = "/windows/system32/fntcache.dat";
// PlaceDownloads puts four files here, and the success test expects only the two named by product
// codes to go.
constexpr char kDownloadFolder[] = "/home/user/Quillane/Fonts/Download/add/";
// The product codes the program carries (its PRODCODE resource) and the files they name.
constexpr char kProductCodes[] = "12345,67890";
// Must match kProductCodes split at the comma; PlaceDownloads makes one download file per entry.
const std::vector<std::string> kProductCodeNames = {"12345", "67890"};
// The staging files beside a font: its name, time 1600000000, rand() % 255 and this ending.
constexpr char kStagingTimePart[] = ".1600000000";

const std::vector<test::FakeFont>& DemoFonts() {
  // Built once for the whole test program and shared. Tests copy a prefix of it, so at most three
  // fonts can be installed.
  static const std::vector<test::FakeFont> fonts = test::MakeFakeFonts(3);
  return fonts;
}

std::vector<std::string> Titles(size_t count) {
  std::vector<std::string> titles;
  // Titles(3) gives "Title 1", "Title 2" and "Title 3"; Titles(0) gives none.
  for (size_t i = 1; i <= count; ++i) titles.push_back("Title " + std::to_string(i));
  return titles;
}

// The embedded configuration: `maxNum` patch files announced (the first fonts.size() of them
// named, in a sub-folder as the maker writes them) and the start page's titles.
Bytes Configuration(const std::vector<test::FakeFont>& fonts, int maxNum,
                    const std::vector<std::string>& titles) {
  // maxNum is written as given, so it may announce more patches than have entries, or none at all.
  std::string ini = "[UPDATE_FONT]\r\nMAXNUM=" + std::to_string(maxNum) + "\r\n";
  for (size_t i = 0; i < fonts.size(); ++i) {
    // The doubled backslash in the literal is one character, so the value reads patches\<stem>.pa.
    // Messages about a patch are expected to name only <stem>.pa.
    ini += "FONT_PAFILE" + std::to_string(i + 1) + "=patches\\" + fonts[i].stem + ".pa\r\n";
    ini += "FONT_RESNUM" + std::to_string(i + 1) + "=" + std::to_string(2001 + i) + "\r\n";
  }
  // This section's MAXNUM counts the titles, independently of the number of patches.
  ini += "[UPDATE_STARTDLG_STRING]\r\nMAIN_TEXTTITLE=Heading\r\nMAXNUM=" +
         std::to_string(titles.size()) + "\r\n";
  for (size_t i = 0; i < titles.size(); ++i) {
    ini += "FONT_TEXTTITLE" + std::to_string(i + 1) + "=" + titles[i] + "\r\n";
  }
  return Bytes(ini.begin(), ini.end());
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  // compare clamps the substring to s, so a string shorter than the prefix compares unequal and
  // gives false.
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The scripted back-end, also keeping what the main dialog's initialisation returned.
class RecordingUi : public test::ScriptedUi {
 public:
  int RunModal(int templateId, app::DialogEvents& events, app::DialogWindow* owner) override {
    // Only the main dialog is wrapped; every other template goes straight to the scripted
    // back-end.
    if (templateId != app::kMainDialog) return ScriptedUi::RunModal(templateId, events, owner);
    // The wrapper lives only for this call and keeps a reference to `events`, which outlives it.
    // mainInitResult stays empty if the main dialog never opens, and a later opening would
    // overwrite it.
    Forward forward(events, &mainInitResult);
    return ScriptedUi::RunModal(templateId, forward, owner);
  }
  // Tests compare it with true or false, so an empty value, left when the main dialog was never
  // initialised, fails those checks.
  std::optional<bool> mainInitResult;

 private:
  // Passes each event on unchanged; only the initialisation result is also stored.
  class Forward : public app::DialogEvents {
   public:
    Forward(app::DialogEvents& inner, std::optional<bool>* result)
        : inner_(inner), result_(result) {}
    bool OnInitDialog(app::DialogWindow& window) override {
      *result_ = inner_.OnInitDialog(window);
      return **result_;
    }
    void OnCommand(app::DialogWindow& window, int id) override { inner_.OnCommand(window, id); }
    void OnSysCommand(app::DialogWindow& window, int id) override {
      inner_.OnSysCommand(window, id);
    }
    void OnDestroyed() override { inner_.OnDestroyed(); }

   private:
    app::DialogEvents& inner_;
    std::optional<bool>* result_;
  };
};

// (template, text of its message control) of every modal dialog, in order.
using Dialogs = std::vector<std::pair<int, std::string>>;

// Each test gets one fixed drive at "/", a system folder and a font cache file. It then calls
// Install, perhaps PlaceFonts or PlaceDownloads, scripts the answers, calls Run, and inspects the
// transcript and the platform. Controllers are reset both before and after, so a failing test
// leaves no singleton behind.
class RunFlowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetControllers();
    platform.drives = {{"/", platform::kDriveFixed}};
    platform.systemFolder = kSystemFolder;
    // The bytes do not matter; tests only check whether the file still exists.
    platform.files[kFontCache] = {1, 2, 3, 4};
  }
  void TearDown() override { test::ResetControllers(); }

  // The program with the patches of the first `count` demo fonts; the fonts are not placed.
  void Install(size_t count, int maxNum = -1, std::vector<std::string> titles = {}) {
    // A count above DemoFonts().size(), which is three, would run past the end of the shared
    // vector.
    fonts.assign(DemoFonts().begin(), DemoFonts().begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t i = 0; i < count; ++i) {
      ASSERT_FALSE(fonts[i].patch.empty());
      // Ids 2001+i match the FONT_RESNUM values that Configuration writes.
      platform.resources.AddCopy(kPatchResourceType, static_cast<int>(2001 + i), fonts[i].patch);
    }
    // By default there is one title per installed patch.
    if (titles.empty()) titles = Titles(count);
    const std::string codes = kProductCodes;
    platform.resources.AddCopy(kProductCodesResourceType, kProductCodesResourceId,
                               Bytes(codes.begin(), codes.end()));
    // The default maxNum of -1 announces exactly `count` patches.
    SetConfiguration(Configuration(fonts, maxNum < 0 ? static_cast<int>(count) : maxNum, titles));
  }
  void SetConfiguration(const Bytes& ini) {
    platform.resources.AddCopy(kConfigurationResourceType, kConfigurationResourceId, ini);
    configured_ = true;
  }
  void PlaceFonts() {
    // The old bytes go to /fonts/<stem>.otf, the place ExpectFonts checks.
    for (size_t i = 0; i < fonts.size(); ++i) platform.files[FontPath(i)] = fonts[i].oldFont;
  }
  std::string FontPath(size_t i) const { return "/fonts/" + fonts[i].stem + ".otf"; }
  std::vector<std::string> FontPaths(size_t count) const {
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) paths.push_back(FontPath(i));
    return paths;
  }
  // Two files named by the program's product codes in a download folder, and beside them one
  // other file and one named by a code the program does not carry.
  std::vector<std::string> PlaceDownloads() {
    std::vector<std::string> paths;
    for (const std::string& code : kProductCodeNames) {
      paths.push_back(kDownloadFolder + code);
      // The one-byte content does not matter; tests check only which of these paths remain.
      platform.files[paths.back()] = {9};
    }
    platform.files[std::string(kDownloadFolder) + "readme.txt"] = {9};
    platform.files[std::string(kDownloadFolder) + "40101"] = {9};
    return paths;
  }

  // Runs the application; whatever way it ended, the script was used up, and neither the
  // controllers nor a temporary file are left.
  bool Run() {
    // A new application object for each run, over the fixture's UI and platform.
    app::CRefontisApp application(ui, platform);
    bool ran = false;
    // InitInstance is expected to return false on every ending. Whether the run went ahead is
    // reported through `ran`, which Run returns.
    EXPECT_FALSE(application.InitInstance(&ran));
    // Leftover answers mean the run ended before it reached a dialog the script had prepared for.
    EXPECT_FALSE(ui.AnswersLeft()) << "the run ended before the script did";
    for (const UiEvent& e : ui.transcript) {
      EXPECT_NE(e.kind, UiEvent::kScriptProblem) << e.text << " (template " << e.templateId << ")";
    }
    // These are checked before TearDown resets the controllers, so the run itself must have
    // deleted both.
    EXPECT_FALSE(CResFileCtrl::HasInstance());
    EXPECT_FALSE(CFolderCheckCtrl::HasInstance());
    for (const auto& [path, bytes] : platform.files) {
      EXPECT_FALSE(StartsWith(path, "/tmp/")) << "left behind: " << path;
    }
    // The configuration is read in memory: no copy of it is ever written.
    EXPECT_FALSE(std::any_of(platform.created.begin(), platform.created.end(),
                             [](const std::string& p) {
                               // Paths of four characters or fewer are skipped, which also keeps
                               // the unsigned start position of compare from wrapping below zero.
                               return p.size() > 4 && p.compare(p.size() - 4, 4, ".ini") == 0;
                             }))
        << "a copy of the configuration was written";
    // gtest records each failed EXPECT above without stopping, and the caller gets `ran`.
    return ran;
  }

  // Only message, OK and end dialogs carry a text to compare. Start, main, about and the other
  // dialogs are paired with "", which is why the expected lists write "" for them. ModalText takes
  // the modal's index in showing order.
  Dialogs Shown() const {
    Dialogs shown;
    const std::vector<int> ids = ui.ModalTemplates();
    for (size_t i = 0; i < ids.size(); ++i) {
      int control = 0;
      if (ids[i] == app::kMessageDialog || ids[i] == app::kOkDialog) control = app::kMessageText;
      if (ids[i] == app::kEndDialog || ids[i] == app::kNormalEndDialog) control = app::kEndText;
      shown.emplace_back(ids[i], control == 0 ? std::string() : ui.ModalText(i, control));
    }
    return shown;
  }
  int MainResult() const {
    // -1 means the main dialog never ended; a later end of the same template overwrites an earlier
    // one.
    int result = -1;
    for (const UiEvent& e : ui.transcript) {
      if (e.kind == UiEvent::kModalEnded && e.templateId == app::kMainDialog) result = e.value;
    }
    return result;
  }
  std::vector<std::string> ListItems() const {
    std::vector<std::string> items;
    for (const UiEvent& e : ui.transcript) {
      if (e.kind == UiEvent::kListItem) {
        // Each item's value must equal the number already collected, so items have to be added at
        // positions 0, 1, 2 and so on, in order.
        EXPECT_EQ(e.value, static_cast<int>(items.size()));
        items.push_back(e.text);
      }
    }
    return items;
  }
  size_t Count(UiEvent::Kind kind, int templateId = 0) const {
    return static_cast<size_t>(
        std::count_if(ui.transcript.begin(), ui.transcript.end(), [&](const UiEvent& e) {
          // A templateId of 0 counts the events of every template.
          return e.kind == kind && (templateId == 0 || e.templateId == templateId);
        }));
  }
  // Position in the transcript of the first event of this kind and template.
  size_t Position(UiEvent::Kind kind, int templateId) const {
    for (size_t k = 0; k < ui.transcript.size(); ++k) {
      if (ui.transcript[k].kind == kind && ui.transcript[k].templateId == templateId) return k;
    }
    // An absent event gives SIZE_MAX, so an EXPECT_LT with it on the left side fails.
    return SIZE_MAX;
  }
  std::vector<std::string> PageTexts(int control) const {
    // Keeps every text set on that control of the progress page, in order and with repeats.
    std::vector<std::string> texts;
    for (const UiEvent& e : ui.transcript) {
      if (e.kind == UiEvent::kText && e.templateId == app::kProgressDialog &&
          e.control == control) {
        texts.push_back(e.text);
      }
    }
    return texts;
  }
  int SleepsOf(int milliseconds) const {
    const std::vector<int> sleeps = ui.Sleeps();
    // For example, SleepsOf(300) counts the pauses the tests below expect after each finished job.
    return static_cast<int>(std::count(sleeps.begin(), sleeps.end(), milliseconds));
  }
  void ExpectFonts(size_t revisedCount) {
    // Fonts below revisedCount must hold the new bytes and the rest the old ones. operator[] turns
    // a deleted font into empty bytes, which match neither.
    for (size_t i = 0; i < fonts.size(); ++i) {
      EXPECT_EQ(platform.files[FontPath(i)], i < revisedCount ? fonts[i].newFont : fonts[i].oldFont)
          << FontPath(i) << (i < revisedCount ? " is not revised" : " was changed");
    }
  }

  // Protected, so TEST_F bodies and the parameterised subclasses use these directly.
  test::FakePlatform platform;
  RecordingUi ui;
  std::vector<test::FakeFont> fonts;

 private:
  bool configured_ = false;
};

// --- Configuration check ---

struct ConfigurationRow {
  const char* name;
  // How many demo fonts are taken and registered as patch resources.
  size_t patches;
  int maxNum;         // -1: no configuration resource
  int emptyResource;  // a patch resource id registered empty, or 0
};
// Lets gtest print a row by its name.
void PrintTo(const ConfigurationRow& row, std::ostream* os) { *os << row.name; }

class ConfigurationCheckTest : public RunFlowTest,
                               public testing::WithParamInterface<ConfigurationRow> {};

// Whatever is wrong with the configuration, the run shows 119 and opens the main dialog with
// nothing listed. It refuses to execute with 108 and ends when the stop is confirmed. The
// configuration refusal shows, and the environment check's 109 for the unreadable version does
// not.
TEST_P(ConfigurationCheckTest, RefusalLeavesTheEmptyMainDialogOpen) {
  const ConfigurationRow& row = GetParam();
  // Like Install, but without product codes and with MAXNUM taken from the row.
  fonts.assign(DemoFonts().begin(), DemoFonts().begin() + static_cast<std::ptrdiff_t>(row.patches));
  for (size_t i = 0; i < row.patches; ++i) {
    platform.resources.AddCopy(kPatchResourceType, static_cast<int>(2001 + i), fonts[i].patch);
  }
  // In the AnnouncedPatchResourceEmpty row, id 2002 is registered a second time, now with no
  // bytes.
  if (row.emptyResource != 0) platform.resources.AddCopy(kPatchResourceType, row.emptyResource, {});
  if (row.maxNum >= 0) SetConfiguration(Configuration(fonts, row.maxNum, Titles(row.patches)));
  PlaceFonts();
  platform.version = std::nullopt;  // the environment check would refuse with 109

  ui.Answer(app::kOkDialog, kIdOk);        // 119
  ui.Answer(app::kMainDialog, kIdOk);      // execute on the empty list
  ui.Answer(app::kOkDialog, kIdOk);        // 108
  ui.Answer(app::kMainDialog, kIdCancel);  // stop
  ui.Answer(app::kMessageDialog, kIdOk);   // 102, "はい"
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kOkDialog, Msg(119)},
                              {app::kMainDialog, ""},
                              {app::kOkDialog, Msg(108)},
                              {app::kMessageDialog, Msg(102)}}));
  EXPECT_EQ(MainResult(), kIdCancel);
  // No list column and no page, so neither the list nor a search was set up.
  EXPECT_EQ(Count(UiEvent::kListColumn), 0u);
  EXPECT_EQ(Count(UiEvent::kPageCreated), 0u);
  EXPECT_EQ(ui.mainInitResult, false);
  ExpectFonts(0);
}

// Each instance is named by row.name, so names must use only letters, digits and underscores, as
// gtest requires. The rows are MAXNUM 3 with two patches, MAXNUM 0, an empty second patch
// resource, and no configuration resource at all.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigurationCheckTest,
    testing::Values(ConfigurationRow{"MoreAnnouncedThanEmbedded", 2, 3, 0},
                    ConfigurationRow{"NoneAnnounced", 2, 0, 0},
                    ConfigurationRow{"AnnouncedPatchResourceEmpty", 2, 2, 2002},
                    ConfigurationRow{"NoConfiguration", 2, -1, 0}),
    [](const testing::TestParamInfo<ConfigurationRow>& info) { return info.param.name; });

// --- Environment check ---

struct EnvironmentRow {
  const char* name;
  // An empty value means the version could not be read.
  std::optional<OsVersionInfo> version;
  bool administrator;
  int message;  // refusal message, 0: none
  // Whether the run gets past the checks to the start page.
  bool accepted;
};
void PrintTo(const EnvironmentRow& row, std::ostream* os) { *os << row.name; }

class EnvironmentStageTest : public RunFlowTest,
                             public testing::WithParamInterface<EnvironmentRow> {};

// A refused row shows its message in an OK dialog. An accepted row reaches the start page, where
// the user stops and confirms with 102. Either way the main dialog is shown, ends with 0 and
// reports a failed initialisation with no list.
TEST_P(EnvironmentStageTest, OnlySupportedSystemsWithRightsReachTheStartPage) {
  const EnvironmentRow& row = GetParam();
  Install(2);
  PlaceFonts();
  platform.version = row.version;
  platform.administrator = row.administrator;
  // The script holds exactly the answers the row's dialogs need, and Run fails if any is left.
  if (row.message != 0) ui.Answer(app::kOkDialog, kIdOk);
  if (row.accepted) {
    ui.Answer(app::kStartDialog, kIdCancel);
    ui.Answer(app::kMessageDialog, kIdOk);
  }
  EXPECT_TRUE(Run());

  Dialogs expected;
  if (row.message != 0) expected.emplace_back(app::kOkDialog, Msg(row.message));
  if (row.accepted) {
    expected.emplace_back(app::kStartDialog, "");
    expected.emplace_back(app::kMessageDialog, Msg(102));
  }
  // Shown in every row, including VistaEndsSilently, where it is the only dialog.
  expected.emplace_back(app::kMainDialog, "");
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(MainResult(), 0);
  EXPECT_EQ(ui.mainInitResult, false);
  EXPECT_EQ(Count(UiEvent::kListColumn), 0u);
  ExpectFonts(0);
}

// The rows cover an unreadable version, systems refused with 110, rows without administrator
// rights refused with 111, one silent ending, and three accepted systems.
INSTANTIATE_TEST_SUITE_P(
    Rows, EnvironmentStageTest,
    testing::Values(
        EnvironmentRow{"Unreadable", std::nullopt, false, 109, false},
        EnvironmentRow{"Windows98", OsVersionInfo{1, 4, 10, "", false}, false, 110, false},
        EnvironmentRow{"Windows8", OsVersionInfo{2, 6, 2, "", false}, true, 110, false},
        EnvironmentRow{"VistaEndsSilently", OsVersionInfo{2, 6, 0, "", false}, true, 0, false},
        EnvironmentRow{"VistaUser", OsVersionInfo{2, 6, 0, "", false}, false, 111, false},
        EnvironmentRow{"Windows7User", OsVersionInfo{2, 6, 1, "", false}, false, 111, false},
        EnvironmentRow{"Windows7", OsVersionInfo{2, 6, 1, "", false}, true, 0, true},
        EnvironmentRow{"Windows81", OsVersionInfo{2, 6, 3, "", false}, true, 0, true},
        EnvironmentRow{"Windows10", OsVersionInfo{2, 10, 0, "", false}, true, 0, true}),
    [](const testing::TestParamInfo<EnvironmentRow>& info) { return info.param.name; });

// --- Start page ---

struct TitleRow {
  const char* name;
  std::vector<std::string> titles;
  // Expected texts of the start page's two columns.
  std::string left, right;
};
void PrintTo(const TitleRow& row, std::ostream* os) { *os << row.name; }

class StartPageTest : public RunFlowTest, public testing::WithParamInterface<TitleRow> {};

// The start page is shown, and the user stops and confirms, so nothing is searched or revised. The
// rows differ only in how the titles are split between the columns.
TEST_P(StartPageTest, ShowsTheTitlesInTwoColumnsAndEndsWhenTheStopIsConfirmed) {
  const TitleRow& row = GetParam();
  Install(2, -1, row.titles);
  PlaceFonts();
  ui.Answer(app::kStartDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(
      Shown(),
      (Dialogs{{app::kStartDialog, ""}, {app::kMessageDialog, Msg(102)}, {app::kMainDialog, ""}}));
  // ModalText(0, …) reads the first modal, which is the start page.
  EXPECT_EQ(ui.ModalText(0, app::kStartLeft), row.left);
  EXPECT_EQ(ui.ModalText(0, app::kStartRight), row.right);
  // The configuration's heading, not the template's, which names 22 fonts of one product line.
  EXPECT_EQ(ui.ModalText(0, app::kStartHeading), "Heading");
  EXPECT_EQ(MainResult(), 0);
  EXPECT_EQ(ui.mainInitResult, false);
  EXPECT_EQ(Count(UiEvent::kListColumn), 0u);
  EXPECT_EQ(Count(UiEvent::kPageCreated), 0u);  // no search
  ExpectFonts(0);
}

// Each title is followed by "\n". The left column takes the first seven and the right column the
// rest: 13 titles split 7 and 6, 8 split 7 and 1, and 5 or 7 leave the right column empty. In the
// last row, nine keys with one empty value give eight titles, so only "I" goes right.
INSTANTIATE_TEST_SUITE_P(
    Rows, StartPageTest,
    testing::Values(
        TitleRow{"Thirteen", Titles(13),
                 "Title 1\nTitle 2\nTitle 3\nTitle 4\nTitle 5\nTitle 6\nTitle 7\n",
                 "Title 8\nTitle 9\nTitle 10\nTitle 11\nTitle 12\nTitle 13\n"},
        TitleRow{"Five", Titles(5), "Title 1\nTitle 2\nTitle 3\nTitle 4\nTitle 5\n", ""},
        TitleRow{"Seven", Titles(7),
                 "Title 1\nTitle 2\nTitle 3\nTitle 4\nTitle 5\nTitle 6\nTitle 7\n", ""},
        TitleRow{"Eight", Titles(8),
                 "Title 1\nTitle 2\nTitle 3\nTitle 4\nTitle 5\nTitle 6\nTitle 7\n", "Title 8\n"},
        // An empty value is no title: the columns count the titles, not the keys.
        TitleRow{"EmptyValueSkipped",
                 {"A", "", "C", "D", "E", "F", "G", "H", "I"},
                 "A\nC\nD\nE\nF\nG\nH\n",
                 "I\n"}),
    [](const testing::TestParamInfo<TitleRow>& info) { return info.param.name; });

TEST_F(RunFlowTest, StartPageStaysWhenTheStopIsWithdrawn) {
  // Two answers go to the start page and two to the main dialog, yet Shown lists each of them
  // once. Withdrawing the stop keeps the same start page open, and the later OK moves on from it.
  Install(2);
  PlaceFonts();
  ui.Answer(app::kStartDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdCancel);  // "いいえ"
  ui.Answer(app::kStartDialog, kIdOk);        // "次へ"
  ui.Answer(app::kMainDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMessageDialog, Msg(102)},
                              {app::kMainDialog, ""},
                              {app::kMessageDialog, Msg(102)}}));
  // After the start page the search found both placed fonts, listed by their paths.
  EXPECT_EQ(ListItems(), FontPaths(2));
  EXPECT_EQ(ui.mainInitResult, true);
  EXPECT_EQ(MainResult(), kIdCancel);
}

// --- Patch list and search ---

TEST_F(RunFlowTest, EmptyPatchListEndsWithMessage112) {
  Install(2);
  PlaceFonts();
  // Every patch is registered again under its own id, with one bit of its first byte flipped.
  for (size_t i = 0; i < fonts.size(); ++i) {
    Bytes wrongMagic = fonts[i].patch;
    wrongMagic[0] ^= 0x20;
    platform.resources.AddCopy(kPatchResourceType, static_cast<int>(2001 + i), wrongMagic);
  }
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kOkDialog, kIdOk);
  EXPECT_TRUE(Run());

  // The empty patch list is found right after the start page: 112 shows and the list column
  // exists, but no search page is ever created.
  EXPECT_EQ(Shown(),
            (Dialogs{{app::kStartDialog, ""}, {app::kOkDialog, Msg(112)}, {app::kMainDialog, ""}}));
  EXPECT_EQ(MainResult(), 0);
  EXPECT_EQ(ui.mainInitResult, false);
  ASSERT_EQ(Count(UiEvent::kListColumn), 1u);
  const UiEvent& column = ui.transcript[Position(UiEvent::kListColumn, app::kMainDialog)];
  // The single column must carry this title and a value of 600.
  EXPECT_EQ(column.text, "フォント名");
  EXPECT_EQ(column.value, 600);
  EXPECT_EQ(Count(UiEvent::kPageCreated), 0u);
  ExpectFonts(0);
}

// After the start page the search runs and finds nothing, so 107 shows and the main dialog opens
// empty.
TEST_F(RunFlowTest, NothingFoundEndsWithMessage107) {
  Install(2);
  // Fonts the patches fit, but on a drive that is not searched, and an older font by name.
  platform.drives.push_back({"E:/", platform::kDriveRemovable});
  platform.files["E:/" + fonts[0].stem + ".otf"] = fonts[0].oldFont;
  // This file has the right name but the new font's bytes, and it is not listed, so the search
  // does not go by the file name alone.
  platform.files["/fonts/" + fonts[1].stem + ".otf"] = fonts[1].newFont;
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kOkDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(),
            (Dialogs{{app::kStartDialog, ""}, {app::kOkDialog, Msg(107)}, {app::kMainDialog, ""}}));
  EXPECT_EQ(MainResult(), 0);
  EXPECT_EQ(ui.mainInitResult, false);
  EXPECT_TRUE(ListItems().empty());
  // The search page is gone before the message shows.
  EXPECT_LT(Position(UiEvent::kPageCreated, app::kWaitDialog),
            Position(UiEvent::kPageDestroyed, app::kWaitDialog));
  EXPECT_LT(Position(UiEvent::kPageDestroyed, app::kWaitDialog),
            Position(UiEvent::kModalShown, app::kOkDialog));
}

// One stop pressed during the search, and the answer given to its confirmation.
struct SearchStopRow {
  const char* name;
  int pump;      // the search report at which the stop button is pressed
  int answer;    // to message 116
  size_t found;  // fonts in the list afterwards
};
void PrintTo(const SearchStopRow& row, std::ostream* os) { *os << row.name; }

class SearchStopTest : public RunFlowTest, public testing::WithParamInterface<SearchStopRow> {};

// The stop is pressed on the search page at a chosen report. Confirming ends the search with what
// was found so far, and withdrawing lets it finish.
TEST_P(SearchStopTest, ListShowsWhatWasFoundBeforeTheStop) {
  const SearchStopRow& row = GetParam();
  Install(2);
  // Folders in listing order: /a/ (first font), /b01/ to /b19/ (the 20th folder brings the
  // second report; the first is the drive's), then /tmp/, /windows/ and /z/ (second font).
  const std::vector<std::string> paths = {"/a/" + fonts[0].stem + ".otf",
                                          "/z/" + fonts[1].stem + ".otf"};
  platform.files[paths[0]] = fonts[0].oldFont;
  platform.files[paths[1]] = fonts[1].oldFont;
  for (int i = 1; i <= 19; ++i) {
    // Zero-padded, so i=5 gives /b05/x.txt and the folders list between /a/ and /tmp/.
    platform.files["/b" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/x.txt"] = {1};
  }
  // The stop button of the search page is pressed when report row.pump arrives.
  ui.PressOnPump(app::kWaitDialog, app::kSearchStop, row.pump);
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMessageDialog, row.answer);
  Dialogs expected = {{app::kStartDialog, ""}, {app::kMessageDialog, Msg(116)}};
  // With nothing found, the run ends as in NothingFoundEndsWithMessage107, with 107. Otherwise the
  // list shows and the user stops from it.
  if (row.found == 0) {
    ui.Answer(app::kOkDialog, kIdOk);
    expected.emplace_back(app::kOkDialog, Msg(107));
    expected.emplace_back(app::kMainDialog, "");
  } else {
    ui.Answer(app::kMainDialog, kIdCancel);
    ui.Answer(app::kMessageDialog, kIdOk);
    expected.emplace_back(app::kMainDialog, "");
    expected.emplace_back(app::kMessageDialog, Msg(102));
  }
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(ListItems(),
            std::vector<std::string>(paths.begin(),
                                     paths.begin() + static_cast<std::ptrdiff_t>(row.found)));
  EXPECT_EQ(MainResult(), row.found == 0 ? 0 : kIdCancel);
  EXPECT_EQ(ui.mainInitResult, row.found != 0);
  // A confirmed stop halts at the report where it was pressed. A withdrawn one lets the search run
  // through both of its reports, the drive's and the 20th folder's.
  EXPECT_EQ(ui.pumps, row.answer == kIdOk ? row.pump : 2);
  // Searching leaves both fonts as they were.
  EXPECT_EQ(platform.files[paths[0]], fonts[0].oldFont);
  EXPECT_EQ(platform.files[paths[1]], fonts[1].oldFont);
}

// Pressed at report 1, before /a/ is read, nothing is listed. At report 2 only the /a/ font is
// listed, and when the stop is withdrawn at 2, both are.
INSTANTIATE_TEST_SUITE_P(Rows, SearchStopTest,
                         testing::Values(SearchStopRow{"BeforeAnyFontWasFound", 1, kIdOk, 0},
                                         SearchStopRow{"AfterTheFirstFont", 2, kIdOk, 1},
                                         SearchStopRow{"WithdrawnSearchGoesOn", 2, kIdCancel, 2}),
                         [](const testing::TestParamInfo<SearchStopRow>& info) {
                           return info.param.name;
                         });

// --- The list shown ---

TEST_F(RunFlowTest, ListStaysUntilTheStopIsConfirmedAndOpensTheAboutBox) {
  Install(2);
  PlaceFonts();
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdCancel);  // "いいえ": the list stays
  ui.Answer(app::kMainDialog, test::kPressAbout);
  ui.Answer(app::kAboutDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kMessageDialog, Msg(102)},
                              {app::kAboutDialog, ""},
                              {app::kMessageDialog, Msg(102)}}));
  EXPECT_EQ(ListItems(), FontPaths(2));
  // The search page is gone before the main dialog is shown.
  EXPECT_LT(Position(UiEvent::kPageDestroyed, app::kWaitDialog),
            Position(UiEvent::kModalShown, app::kMainDialog));
  EXPECT_EQ(MainResult(), kIdCancel);
  // No progress page, no restart, no font change notice and the cache file kept: ending from the
  // list leaves the machine untouched.
  EXPECT_EQ(Count(UiEvent::kPageCreated, app::kProgressDialog), 0u);
  ExpectFonts(0);
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_TRUE(platform.fontChanges.empty());
  EXPECT_EQ(platform.files.count(kFontCache), 1u);
}

// --- Revision ---

struct EndChoice {
  const char* name;
  int button;
  // Restart requests expected after the button is pressed.
  int restarts;
};
void PrintTo(const EndChoice& row, std::ostream* os) { *os << row.name; }

class SuccessEndTest : public RunFlowTest, public testing::WithParamInterface<EndChoice> {};

// Three fonts are revised in one run. Afterwards the cache and the download files named by the
// product codes are deleted, and the end dialog's button decides whether a restart is requested.
TEST_P(SuccessEndTest, AllFontsRevisedCacheAndDownloadsDeleted) {
  Install(3);
  PlaceFonts();
  const std::vector<std::string> downloads = PlaceDownloads();
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, GetParam().button);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kNormalEndDialog, Msg(105)}}));
  EXPECT_EQ(MainResult(), kIdOk);
  EXPECT_EQ(platform.restarts, GetParam().restarts);
  // The executable's stem plus .EXE is asked for first, then the fixed machine-wide name.
  EXPECT_EQ(platform.instanceNames,
            (std::vector<std::string>{"refontis.EXE", kMachineWideInstanceName}));
  EXPECT_EQ(ListItems(), FontPaths(3));
  EXPECT_EQ(ui.mainInitResult, true);
  ExpectFonts(3);
  // One notice, listing all three revised fonts.
  EXPECT_EQ(platform.fontChanges, std::vector<std::vector<std::string>>{FontPaths(3)});
  for (const std::string& path : downloads) EXPECT_EQ(platform.files.count(path), 0u) << path;
  // The unrelated file and the file for a code the program does not carry both stay.
  EXPECT_EQ(platform.files.count(std::string(kDownloadFolder) + "readme.txt"), 1u);
  EXPECT_EQ(platform.files.count(std::string(kDownloadFolder) + "40101"), 1u);
  EXPECT_EQ(platform.files.count(kFontCache), 0u);
  // Only the cache went while redirection was off, and redirection is back on.
  EXPECT_EQ(platform.deletedWhileRedirectionOff, std::vector<std::string>{kFontCache});
  EXPECT_FALSE(platform.redirectionOff);
  // The main dialog hides before the progress page appears; the page is gone before the end.
  const size_t hidden = [&] {
    for (size_t k = 0; k < ui.transcript.size(); ++k) {
      const UiEvent& e = ui.transcript[k];
      // A kShown event with value 0 for the main dialog is its hiding. If it never hides the
      // result is SIZE_MAX, which fails the next check.
      if (e.kind == UiEvent::kShown && e.templateId == app::kMainDialog && e.value == 0) return k;
    }
    return SIZE_MAX;
  }();
  EXPECT_LT(hidden, Position(UiEvent::kPageCreated, app::kProgressDialog));
  EXPECT_LT(Position(UiEvent::kPageDestroyed, app::kProgressDialog),
            Position(UiEvent::kModalShown, app::kNormalEndDialog));
}

// OK asks for one restart and Cancel for none.
INSTANTIATE_TEST_SUITE_P(Choices, SuccessEndTest,
                         testing::Values(EndChoice{"Restart", kIdOk, 1},
                                         EndChoice{"Cancel", kIdCancel, 0}),
                         [](const testing::TestParamInfo<EndChoice>& info) {
                           return info.param.name;
                         });

// The reports of one job, by the step table: (overall, current) for font `index` of `count`.
std::vector<std::pair<int, int>> JobReports(int index, int count) {
  std::vector<std::pair<int, int>> reports;
  for (int step : {10, 20, 30, 40, 55, 65, 75}) {
    reports.emplace_back(index * 100 / count + step / count, step);
  }
  // The 90 step adds both fractions before truncating. For index 1 of 7 this is 14.29 + 12.86 =
  // 27.14, so 27, where the integer form would give 14 + 12 = 26.
  const float at90 = static_cast<float>(index) * 100.0f / static_cast<float>(count) +
                     90.0f / static_cast<float>(count);
  reports.emplace_back(static_cast<int>(at90), 90);
  // Each job ends at its share boundary, (index+1)*100/count, so the last job ends at exactly 100.
  reports.emplace_back((index + 1) * 100 / count, 100);
  return reports;
}

TEST(RunFlowProgressOracle, ThreeFontsGiveTheStepTable) {
  // Checks the oracle itself against the table for the first of three fonts.
  EXPECT_EQ(JobReports(0, 3), (std::vector<std::pair<int, int>>{{3, 10},
                                                                {6, 20},
                                                                {10, 30},
                                                                {13, 40},
                                                                {18, 55},
                                                                {21, 65},
                                                                {25, 75},
                                                                {30, 90},
                                                                {33, 100}}));
  EXPECT_EQ(JobReports(2, 3).back(), std::make_pair(100, 100));
}

// A path longer than the list's 260-byte item is listed with its start and its file name around
// an ellipsis, and still revised whole, by its own path.
TEST_F(RunFlowTest, ALongPathIsListedShortenedAndRevisedWhole) {
  Install(1);
  std::string folder = "/";
  // Six levels of 50 letters, each followed by a slash, after the leading "/" make 307 characters
  // before the file name.
  for (char level = 'a'; level < 'g'; ++level) folder += std::string(50, level) + "/";
  const std::string path = folder + fonts[0].stem + ".otf";
  ASSERT_GT(path.size(), 259u);
  platform.files[path] = fonts[0].oldFont;
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdCancel);
  EXPECT_TRUE(Run());

  const std::vector<std::string> items = ListItems();
  ASSERT_EQ(items.size(), 1u);
  // size() counts bytes, so the multi-byte ellipsis counts as more than one toward the 259.
  EXPECT_LE(items[0].size(), 259u);
  // Besides the ellipsis and the file name, the item keeps at least the first 100 characters of
  // the path.
  EXPECT_EQ(items[0].substr(0, 100), path.substr(0, 100));
  const std::string tail = "…/" + fonts[0].stem + ".otf";
  ASSERT_GT(items[0].size(), tail.size());
  EXPECT_EQ(items[0].substr(items[0].size() - tail.size()), tail);
  // The file at the full path is the one revised.
  EXPECT_EQ(platform.files[path], fonts[0].newFont);
  const std::vector<std::string> line1 = PageTexts(app::kProgressLine1);
  ASSERT_FALSE(line1.empty());
  // The progress page names the whole path, not the shortened item.
  EXPECT_EQ(line1.back(), path + "の改訂をしています。");
}

// Builds the expected reports, texts and pauses from JobReports for each of the three fonts and
// compares them with what the run produced.
TEST_F(RunFlowTest, ThreeFontRunReportsTheStepTableAndPauses) {
  Install(3);
  PlaceFonts();
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdCancel);
  EXPECT_TRUE(Run());

  std::vector<std::pair<int, int>> reports;
  std::vector<int> sleeps;
  std::vector<std::string> percentTexts, line1, line2;
  for (int i = 0; i < 3; ++i) {
    const std::string stem = fonts[static_cast<size_t>(i)].stem;
    const std::map<int, std::string> secondLines = {
        {10, stem + "のファイルをオープンしています。"},
        {20, stem + "のファイルを読み込んでいます。"},
        {30, "タグデータを読み込みました。"},
        {40, stem + "のファイルをオープンしています。"},
        {55, stem + "のファイルを読み込んでいます。"},
        {75, stem + "のファイルにチェックサムを再計算しています。"},
        {90, stem + "のファイルを作成しています。"},
        {100, "テンポラリフォルダからファイルをコピーしています。"}};
    // Each report brings a percentage text, a first line naming the font's path, a second line and
    // a 1 ms pause.
    for (const auto& [overall, current] : JobReports(i, 3)) {
      reports.emplace_back(overall, current);
      percentTexts.push_back(std::to_string(overall) + "%");
      line1.push_back(FontPath(static_cast<size_t>(i)) + "の改訂をしています。");
      auto it = secondLines.find(current);
      // Steps missing from secondLines, such as 65, expect a second line whose text is not
      // compared.
      line2.push_back(it == secondLines.end() ? "" : it->second);
      sleeps.push_back(1);
      // Only the third font's last report reaches (100, 100), so the 1000 ms pause comes once,
      // before that job's 300 ms pause.
      if (overall == 100 && current == 100) sleeps.push_back(1000);
    }
    // A 300 ms pause after every finished job.
    sleeps.push_back(300);
  }
  EXPECT_EQ(ui.ProgressReports(), reports);
  EXPECT_EQ(ui.Sleeps(), sleeps);
  EXPECT_EQ(PageTexts(app::kOverallText), percentTexts);
  EXPECT_EQ(PageTexts(app::kProgressLine1), line1);
  std::vector<std::string> shownLine2 = PageTexts(app::kProgressLine2);
  // The second line is set once per report, so the counts must match even where the text is not
  // checked.
  ASSERT_EQ(shownLine2.size(), line2.size());
  for (size_t k = 0; k < line2.size(); ++k) {
    if (!line2[k].empty()) {
      EXPECT_EQ(shownLine2[k], line2[k]) << "report " << k;
    }
  }
  ExpectFonts(3);
}

// A font that the system holds open cannot be swapped now: it is swapped at the next start,
// counts as revised, and the run goes on to its successful end and the offer of a restart.
TEST_F(RunFlowTest, AFontInUseIsSwappedAtTheRestartAndTheRunGoesOnTo105) {
  Install(3);
  PlaceFonts();
  // The system holds the second font open.
  platform.inUse.insert(FontPath(1));
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kNormalEndDialog, Msg(105)}}));
  EXPECT_EQ(platform.files[FontPath(0)], fonts[0].newFont);
  EXPECT_EQ(platform.files[FontPath(1)], fonts[1].oldFont) << "in use until the restart";
  EXPECT_EQ(platform.files[FontPath(2)], fonts[2].newFont);
  // All three jobs finish, the held one included.
  EXPECT_EQ(SleepsOf(300), 3);
  EXPECT_EQ(platform.files.count(kFontCache), 0u);
  EXPECT_EQ(platform.restarts, 1);
  // One pending rename, whose target is the held font's path.
  ASSERT_EQ(platform.pendingRenames.size(), 1u);
  EXPECT_EQ(platform.pendingRenames[0].second, FontPath(1));
  // Its last progress line says so; the others copy as ever.
  const std::vector<std::string> line2 = PageTexts(app::kProgressLine2);
  EXPECT_EQ(std::count(line2.begin(), line2.end(),
                       "使用中のため、Windowsの再起動時にファイルを置き換えます。"),
            1);
  EXPECT_EQ(
      std::count(line2.begin(), line2.end(), "テンポラリフォルダからファイルをコピーしています。"),
      2);

  // Restart applies the pending renames, after which all three fonts hold the new bytes.
  platform.Restart();
  ExpectFonts(3);
}

// A run that ends early after a font was left to the next start: the failure is told as
// ever, then that the held font takes effect at the next start, with the restart offered.
struct ScheduledThenEndRow {
  const char* name;
  bool stopped;  // the user stops during the second job; otherwise its swap fails (121)
  int button;    // in the restart offer
  // Whether the platform's restart call succeeds.
  bool restartSucceeds;
};
void PrintTo(const ScheduledThenEndRow& row, std::ostream* os) { *os << row.name; }

class ScheduledThenEndTest : public RunFlowTest,
                             public testing::WithParamInterface<ScheduledThenEndRow> {};

// The first font is held open and left to the next start. The second job then ends the run, by a
// stop or by a failed swap, and 126 offers the restart.
TEST_P(ScheduledThenEndTest, TheHeldFontTakesEffectAtTheNextStartAndTheRestartIsOffered) {
  const ScheduledThenEndRow& row = GetParam();
  Install(3);
  PlaceFonts();
  platform.inUse.insert(FontPath(0));
  platform.restartSucceeds = row.restartSucceeds;
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  Dialogs expected = {{app::kStartDialog, ""}, {app::kMainDialog, ""}};
  if (row.stopped) {
    constexpr int kSearchReports = 1;
    constexpr int kFirstJobReports = 9;
    // The search's one report and the first job's nine make ten, so the press comes at the second
    // job's second report.
    ui.PressOnPump(app::kProgressDialog, app::kProgressStop, kSearchReports + kFirstJobReports + 2);
    ui.Answer(app::kMessageDialog, kIdOk);
    expected.emplace_back(app::kMessageDialog, Msg(102));
    ui.Answer(app::kEndDialog, kIdOk);
    expected.emplace_back(app::kEndDialog, Msg(106));
  } else {
    platform.failingSwaps.insert(FontPath(1));
    ui.Answer(app::kEndDialog, kIdOk);
    // The failed swap of the second font is named by its path.
    expected.emplace_back(app::kEndDialog, Msg(121, FontPath(1)));
  }
  ui.Answer(app::kNormalEndDialog, row.button);
  expected.emplace_back(app::kNormalEndDialog, Msg(126));
  const bool restartAsked = row.button == kIdOk;
  // 125 appears only when a restart was asked for and then refused.
  if (restartAsked && !row.restartSucceeds) {
    ui.Answer(app::kOkDialog, kIdOk);
    expected.emplace_back(app::kOkDialog, Msg(125));
  }
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(MainResult(), kIdOk);
  // A restart is requested only after OK in the offer, whether or not it then succeeds.
  EXPECT_EQ(platform.restarts, restartAsked ? 1 : 0);
  ASSERT_EQ(platform.pendingRenames.size(), 1u);
  EXPECT_EQ(platform.pendingRenames[0].second, FontPath(0));
  // Nothing else changed from a failed run: no font after it touched, the cache kept.
  ExpectFonts(0);
  EXPECT_EQ(platform.files.count(kFontCache), 1u);
  // One notice, for the held first font only.
  EXPECT_EQ(platform.fontChanges, std::vector<std::vector<std::string>>{FontPaths(1)});

  platform.Restart();
  // After the restart only the first font holds the new bytes.
  ExpectFonts(1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScheduledThenEndTest,
    testing::Values(ScheduledThenEndRow{"FailureThenRestart", false, kIdOk, true},
                    ScheduledThenEndRow{"FailureThenCancel", false, kIdCancel, true},
                    ScheduledThenEndRow{"FailureThenRefusedRestart", false, kIdOk, false},
                    ScheduledThenEndRow{"StopThenRestart", true, kIdOk, true},
                    ScheduledThenEndRow{"StopThenCancel", true, kIdCancel, true}),
    [](const testing::TestParamInfo<ScheduledThenEndRow>& info) { return info.param.name; });

// Chooses how the job of one font is broken in the test below.
enum class Fault {
  kFontUnreadable,
  kPatchUndecodable,
  kCopyFails,
  kNoStagingFile,
  kReadBackFails,
  kCopyCorrupts
};

struct FailureRow {
  const char* name;
  size_t failing;  // the font whose job fails
  Fault fault;
  int message;
  bool namesPatchFile;  // %s is the patch file's name, not the font's path
};
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class JobFailureTest : public RunFlowTest, public testing::WithParamInterface<FailureRow> {};

// Three fonts are placed and one job is broken. The run revises the fonts before that one and
// shows the failure in the end dialog. The test expects no cache deletion, no download clean-up
// and no restart.
TEST_P(JobFailureTest, RevisionStopsAtTheFailingFontWithoutCleanUpOrRestart) {
  const FailureRow& row = GetParam();
  Install(3);
  PlaceFonts();
  const std::vector<std::string> downloads = PlaceDownloads();
  const std::string failing = FontPath(row.failing);
  switch (row.fault) {
    // The search opens each found font once, its job's load a second time; the third open
    // is the read-back after the copy.
    case Fault::kFontUnreadable:
      // Counted as in the comment above, 2 makes the job's load fail and 3 the read-back.
      platform.failOpenNumber[failing] = 2;
      break;
    case Fault::kReadBackFails:
      platform.failOpenNumber[failing] = 3;
      break;
    case Fault::kPatchUndecodable: {
      // The header still matches the installed font; the rest of the patch is missing.
      Bytes header(fonts[row.failing].patch.begin(),
                   fonts[row.failing].patch.begin() + kPatchHeaderSize);
      platform.resources.AddCopy(kPatchResourceType, static_cast<int>(2001 + row.failing), header);
      break;
    }
    case Fault::kCopyFails:
      platform.failingSwaps.insert(failing);
      break;
    case Fault::kCopyCorrupts:
      platform.corruptingSwaps.insert(failing);
      break;
    case Fault::kNoStagingFile:
      // Every name that rand() % 255 can give, 0 to 254, is made uncreatable. For r = 7 this is
      // the font path followed by .16000000007.rfxstage.
      for (int r = 0; r < 255; ++r) {
        platform.uncreatable.insert(failing + kStagingTimePart + std::to_string(r) + ".rfxstage");
      }
      break;
  }
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kEndDialog, kIdOk);
  EXPECT_TRUE(Run());

  const std::string argument = row.namesPatchFile ? fonts[row.failing].stem + ".pa" : failing;
  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kEndDialog, Msg(row.message, argument)}}));
  EXPECT_EQ(MainResult(), kIdOk);
  // Fonts before the failing one are revised; the failing one holds its original bytes again;
  // the ones after it were never touched.
  ExpectFonts(row.failing);
  // One notice listing only the revised fonts. When the first font fails, as in NoStagingFile, it
  // is an empty list.
  EXPECT_EQ(platform.fontChanges, std::vector<std::vector<std::string>>{FontPaths(row.failing)});
  // One 300 ms pause per finished job.
  EXPECT_EQ(SleepsOf(300), static_cast<int>(row.failing));
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_EQ(platform.files.count(kFontCache), 1u);
  for (const std::string& path : downloads) EXPECT_EQ(platform.files.count(path), 1u) << path;
  // Nothing was deleted with redirection off, so the cache was not touched.
  EXPECT_TRUE(platform.deletedWhileRedirectionOff.empty());
}

// ReplacedFileDiffers fails the third font and NoStagingFile the first; the other rows fail the
// second.
INSTANTIATE_TEST_SUITE_P(
    Rows, JobFailureTest,
    testing::Values(FailureRow{"ReadBackFails", 1, Fault::kReadBackFails, 123, false},
                    FailureRow{"FontUnreadable", 1, Fault::kFontUnreadable, 114, false},
                    FailureRow{"PatchUndecodable", 1, Fault::kPatchUndecodable, 113, true},
                    FailureRow{"CopyFails", 1, Fault::kCopyFails, 121, false},
                    FailureRow{"NoStagingFile", 0, Fault::kNoStagingFile, 122, false},
                    FailureRow{"ReplacedFileDiffers", 2, Fault::kCopyCorrupts, 124, false}),
    [](const testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

struct RevisionStopRow {
  const char* name;
  int report;                // the progress report at which the stop button is pressed
  std::vector<int> answers;  // to each message 102 that follows
  size_t reports;            // progress reports made in all
  // How many fonts end up holding the new bytes.
  size_t revised;
};
void PrintTo(const RevisionStopRow& row, std::ostream* os) { *os << row.name; }

class RevisionStopTest : public RunFlowTest, public testing::WithParamInterface<RevisionStopRow> {};

// The stop is pressed on the progress page at a job report. A confirmed stop leaves the current
// font as it was and ends with 106. A withdrawn one lets every job finish, ending with 105 and a
// restart.
TEST_P(RevisionStopTest, ConfirmedStopEndsWithMessage106) {
  const RevisionStopRow& row = GetParam();
  Install(2);
  PlaceFonts();
  constexpr int kSearchReports = 1;  // the drive's; fewer than 20 folders
  // The search's report comes first, so row.report counts job reports only.
  ui.PressOnPump(app::kProgressDialog, app::kProgressStop, kSearchReports + row.report);
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  Dialogs expected = {{app::kStartDialog, ""}, {app::kMainDialog, ""}};
  for (int answer : row.answers) {
    ui.Answer(app::kMessageDialog, answer);
    expected.emplace_back(app::kMessageDialog, Msg(102));
  }
  // All fonts revised means the run succeeded and ends with 105.
  const bool success = row.revised == fonts.size();
  ui.Answer(success ? app::kNormalEndDialog : app::kEndDialog, kIdOk);
  expected.emplace_back(success ? app::kNormalEndDialog : app::kEndDialog,
                        Msg(success ? 105 : 106));
  EXPECT_TRUE(Run());

  // The only pump beyond the progress reports was the search's single report.
  EXPECT_EQ(ui.pumps - static_cast<int>(ui.ProgressReports().size()), kSearchReports);
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(ui.ProgressReports().size(), row.reports);
  ExpectFonts(row.revised);
  EXPECT_EQ(platform.restarts, success ? 1 : 0);
  EXPECT_EQ(platform.files.count(kFontCache), success ? 0u : 1u);
  EXPECT_EQ(MainResult(), kIdOk);
}

// Each job makes nine reports, so 18 is two complete jobs. Report 8 is the first job's 90 step and
// report 9 its 100 step. The repeated question comes at report 10, the second job's first.
INSTANTIATE_TEST_SUITE_P(
    Rows, RevisionStopTest,
    testing::Values(RevisionStopRow{"WithdrawnJobGoesOn", 2, {kIdCancel}, 18, 2},
                    RevisionStopRow{"ConfirmedWhileLoading", 2, {kIdOk}, 2, 0},
                    RevisionStopRow{"ConfirmedWhileWriting", 8, {kIdOk}, 8, 0},
                    // After the copy the job no longer stops; the confirmed request stays and is
                    // asked again at the next job's first report.
                    RevisionStopRow{"ConfirmedAfterCopyAsksAgain", 9, {kIdOk, kIdOk}, 10, 1},
                    RevisionStopRow{
                        "ConfirmedAfterCopyThenWithdrawn", 9, {kIdOk, kIdCancel}, 18, 2}),
    [](const testing::TestParamInfo<RevisionStopRow>& info) { return info.param.name; });

// --- Application ---

TEST_F(RunFlowTest, SecondCopyShowsNothing) {
  Install(2);
  PlaceFonts();
  // Another instance already holds the name asked for first.
  platform.otherInstanceRunning = true;
  platform.executableStem = "update";
  // Run returns false: nothing is shown, only "update.EXE" is asked for, and no file is created or
  // opened.
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui.transcript.empty());
  EXPECT_EQ(platform.instanceNames, std::vector<std::string>{"update.EXE"});
  EXPECT_TRUE(platform.created.empty());
  EXPECT_TRUE(platform.opened.empty());
  ExpectFonts(0);
}

// One copy per machine, whatever its file name: a second download ("refontis (1).exe") would
// take the running copy's staging files for leftovers.
struct InstanceRow {
  const char* name;
  const char* stem;
  // Names another process already holds.
  std::vector<std::string> heldElsewhere;
  bool runs;
  std::vector<std::string> asked;  // the names this copy tried to hold, in order
};
void PrintTo(const InstanceRow& row, std::ostream* os) { *os << row.name; }

class InstanceTest : public RunFlowTest, public testing::WithParamInterface<InstanceRow> {};

// Two names are asked for in turn: the executable's stem plus .EXE, then the fixed name. If either
// is held elsewhere, the copy ends before it shows anything or touches a file.
TEST_P(InstanceTest, ACopyUnderAnyFileNameEndsAtOnceWhileAnotherRuns) {
  const InstanceRow& row = GetParam();
  Install(2);
  PlaceFonts();
  platform.executableStem = row.stem;
  platform.namesHeldElsewhere.insert(row.heldElsewhere.begin(), row.heldElsewhere.end());
  if (row.runs) {  // the start page shows, and the user stops there
    ui.Answer(app::kStartDialog, kIdCancel);
    ui.Answer(app::kMessageDialog, kIdOk);
  }
  EXPECT_EQ(Run(), row.runs);
  EXPECT_EQ(platform.instanceNames, row.asked);
  if (!row.runs) {
    EXPECT_TRUE(ui.transcript.empty());
    EXPECT_TRUE(platform.created.empty());
    EXPECT_TRUE(platform.opened.empty());
  }
  ExpectFonts(0);
}

// SameNameBesideTheFirst stops after its first name, which is already held, and never asks for the
// fixed one.
INSTANTIATE_TEST_SUITE_P(
    Rows, InstanceTest,
    testing::Values(InstanceRow{"RenamedCopyBesideTheFirst",
                                "refontis (1)",
                                {"refontis.EXE", kMachineWideInstanceName},
                                false,
                                {"refontis (1).EXE", kMachineWideInstanceName}},
                    InstanceRow{"SameNameBesideTheFirst",
                                "refontis",
                                {"refontis.EXE", kMachineWideInstanceName},
                                false,
                                {"refontis.EXE"}},
                    // Whoever holds the fixed name: the renamed copy does not run beside it.
                    InstanceRow{"OnlyTheFixedNameHeld",
                                "update",
                                {kMachineWideInstanceName},
                                false,
                                {"update.EXE", kMachineWideInstanceName}},
                    InstanceRow{"RenamedCopyAlone",
                                "refontis (1)",
                                {},
                                true,
                                {"refontis (1).EXE", kMachineWideInstanceName}}),
    [](const testing::TestParamInfo<InstanceRow>& info) { return info.param.name; });

// The user picks restart, the restart call fails, and 125 asks for a restart by hand; the fonts
// stay revised.
TEST_F(RunFlowTest, RefusedRestartTellsTheUserToRestartByHand) {
  Install(2);
  PlaceFonts();
  platform.restartSucceeds = false;  // no shutdown privilege, or Windows refused
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdOk);  // 再起動
  ui.Answer(app::kOkDialog, kIdOk);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kNormalEndDialog, Msg(105)},
                              {app::kOkDialog, Msg(125)}}));
  // The failed call still counts as one request.
  EXPECT_EQ(platform.restarts, 1);
  ExpectFonts(2);
  EXPECT_EQ(MainResult(), kIdOk);
}

// --- Language ---

// The texts a user whose interface language is not Japanese reads, transcribed here.
constexpr char kEnglish105[] =
    "The fonts were revised successfully.\r\n\r\nWindows restarts so that the revised fonts take "
    "effect.\r\nTo restart now, press \"Restart\".";

// With an English interface the dialogs, the list column and the progress lines read in English.
// The configuration's _EN values replace the Japanese ones where they are given.
TEST_F(RunFlowTest, AnEnglishUserInterfaceReadsEveryTextInEnglish) {
  Install(2);
  // The maker gave an English heading and an English line for the first title only.
  const Bytes japanese = Configuration(fonts, 2, {"タイトル一", "タイトル二"});
  std::string ini(japanese.begin(), japanese.end());
  // Appended after the start section: an English heading and an English line for the first title
  // only.
  ini += "MAIN_TEXTTITLE_EN=English heading\r\nFONT_TEXTTITLE_EN1=Title one\r\n";
  SetConfiguration(Bytes(ini.begin(), ini.end()));
  PlaceFonts();
  platform.language = platform::UiLanguage::kEnglish;
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdCancel);
  ui.Answer(app::kMessageDialog, kIdCancel);  // "No": the list stays
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdCancel);
  EXPECT_TRUE(Run());

  EXPECT_EQ(Shown(), (Dialogs{{app::kStartDialog, ""},
                              {app::kMainDialog, ""},
                              {app::kMessageDialog,
                               "The font revision will be stopped.\r\n\r\nTo stop, press "
                               "\"Yes\";\r\nto go on, press \"No\"."},
                              {app::kNormalEndDialog, kEnglish105}}));
  // A later text for the same control replaces an earlier one.
  std::map<int, std::string> start, column;
  std::vector<std::string> lines;
  for (const UiEvent& e : ui.transcript) {
    if (e.kind == UiEvent::kText && e.templateId == app::kStartDialog) start[e.control] = e.text;
    if (e.kind == UiEvent::kListColumn) column[e.control] = e.text;
    if (e.kind == UiEvent::kText && e.templateId == app::kProgressDialog &&
        (e.control == app::kProgressLine1 || e.control == app::kProgressLine2)) {
      lines.push_back(e.text);
    }
  }
  EXPECT_EQ(start[app::kStartHeading], "English heading");
  // Without an English line the Japanese one shows.
  EXPECT_EQ(start[app::kStartLeft], "Title one\nタイトル二\n");
  EXPECT_EQ(column[app::kFontList], "Font");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Revising " + FontPath(0) + ".");
  for (const std::string& line : lines) {
    // A byte of 0x80 or more, which Japanese text contains, fails the line.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "not English: " << line;
  }
  // Both fonts are still revised.
  ExpectFonts(2);
}

// A Japanese interface ignores the _EN values, so the heading and the title come from the Japanese
// keys. The fonts are not placed, so the run ends with 107.
TEST_F(RunFlowTest, AJapaneseUserInterfaceKeepsTheJapaneseTitlesBesideEnglishOnes) {
  Install(1);
  const Bytes japanese = Configuration(fonts, 1, {"タイトル一"});
  std::string ini(japanese.begin(), japanese.end());
  ini += "MAIN_TEXTTITLE_EN=English heading\r\nFONT_TEXTTITLE_EN1=Title one\r\n";
  SetConfiguration(Bytes(ini.begin(), ini.end()));
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kOkDialog, kIdOk);  // nothing found
  EXPECT_TRUE(Run());
  std::map<int, std::string> start;
  for (const UiEvent& e : ui.transcript) {
    if (e.kind == UiEvent::kText && e.templateId == app::kStartDialog) start[e.control] = e.text;
  }
  EXPECT_EQ(start[app::kStartHeading], "Heading");
  EXPECT_EQ(start[app::kStartLeft], "タイトル一\n");
  const Dialogs shown = Shown();
  // 107 may appear anywhere in the sequence of dialogs.
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(app::kOkDialog, Msg(107))),
            shown.end());
}

}  // namespace
}  // namespace refontis

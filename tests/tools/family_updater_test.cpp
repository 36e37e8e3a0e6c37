// A whole family in one updater, from real fonts: refontis-patch make-updater turns a maker
// folder of an upright, its italic (whose stem extends the upright's) and a face with a name of
// 33 bytes, derived from Debian's Linux Libertine with fontTools, into an updater. Its own data,
// through the whole run, must revise every installed copy of each face into that face's new
// font byte for byte, and leave alone the files that hold no face its name is matched to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_resources.h"
#include "run_flow_fixture.h"
#include "search/folder_check_ctrl.h"
#include "support/made_updater_fixture.h"

namespace refontis {
namespace {

namespace fs = std::filesystem;

constexpr char kUpright[] = "RefontisLibris-Bold";
constexpr char kItalic[] = "RefontisLibris-BoldIt";
constexpr char kLong[] = "RefontisLibris-ExtraLightIt";  // "Refontis Libris ExtraLight Italic"

using test::ReadBytes;

class FamilyUpdater : public test::MadeUpdaterTest {
 protected:
  void SetUp() override {
    const char* fonts = std::getenv("REFONTIS_FAMILY_FONTS");
    ASSERT_NE(fonts, nullptr) << "REFONTIS_FAMILY_FONTS must name the family's maker folder";
    maker_ = fonts;
    ASSERT_TRUE(fs::exists(maker_ / "updater.ini")) << maker_;
    ASSERT_NO_FATAL_FAILURE(MakeWorkFolder("refontis-family"));
    MakeUpdater(maker_, (work_ / "summary").string());
  }

  test::Bytes Old(const char* stem) const {
    return ReadBytes(maker_ / "old" / (stem + std::string(".otf")));
  }
  test::Bytes New(const char* stem) const {
    return ReadBytes(maker_ / "new" / (stem + std::string(".otf")));
  }

  fs::path maker_;
};

TEST_F(FamilyUpdater, EveryCopyOfEachFaceIsRevisedToItsOwnNewFont) {
  // The premise: the italic's stem extends the upright's, and one name is longer than 32 bytes.
  const test::Bytes upright = Old(kUpright), italic = Old(kItalic), longName = Old(kLong);
  ASSERT_FALSE(upright.empty() || italic.empty() || longName.empty());
  std::ifstream summary(work_ / "summary");
  const std::string printed((std::istreambuf_iterator<char>(summary)), {});
  EXPECT_NE(printed.find(std::string("  ") + kLong +
                         ": \"Refontis Libris ExtraLight Itali\" (cut: the first 32 of the 33 "
                         "bytes of \"Refontis Libris ExtraLight Italic\")"),
            std::string::npos)
      << printed;

  test::ResetControllers();
  test::FakePlatform platform;
  ASSERT_NO_FATAL_FAILURE(LoadMadeData(platform));
  platform.drives = {{"/", platform::kDriveFixed}};
  struct Installed {
    std::string path;
    const test::Bytes* font;
    std::string expectedStem;  // the face whose new font it must become; empty: left alone
  };
  const std::string u = kUpright, i = kItalic, l = kLong;
  const std::vector<Installed> installed = {
      {"/fonts/" + u + ".otf", &upright, u},
      {"/fonts/" + u + "_1.otf", &upright, u},
      {"/fonts/" + u + "-01.otf", &upright, u},
      {"/fonts/" + i + ".otf", &italic, i},
      {"/fonts/" + i + "_1.otf", &italic, i},
      {"/fonts/" + i + "-01.otf", &italic, i},
      {"/fonts/" + l + ".otf", &longName, l},
      {"/fonts/" + l + "_1.otf", &longName, l},
      {"/fonts/" + l + "-01.otf", &longName, l},
      // The italic's name holding the upright's font fits the upright's stem too.
      {"/other/" + i + ".otf", &upright, u},
      // Names that fit no stem whose font they hold.
      {"/other/" + u + "_1.otf", &italic, ""},
      {"/other/" + l + ".otf", &italic, ""},
  };
  for (const Installed& file : installed) platform.files[file.path] = *file.font;

  test::ScriptedUi ui;
  const test::WholeRun run = test::RunOkOkCancel(ui, platform);
  EXPECT_FALSE(run.initInstance);
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(ui.ModalTemplates(),
            (std::vector<int>{app::kStartDialog, app::kMainDialog, app::kNormalEndDialog}));

  std::map<std::string, test::Bytes> revised;
  for (const char* stem : {kUpright, kItalic, kLong}) revised[stem] = New(stem);
  for (const Installed& file : installed) {
    const test::Bytes& expected =
        file.expectedStem.empty() ? *file.font : revised[file.expectedStem];
    EXPECT_TRUE(platform.files[file.path] == expected)
        << file.path
        << (file.expectedStem.empty() ? " was changed"
                                      : " is not " + file.expectedStem + "'s new font");
  }
  for (const auto& e : ui.transcript) EXPECT_NE(e.kind, test::UiEvent::kScriptProblem) << e.text;
  test::ResetControllers();
}

}  // namespace
}  // namespace refontis

// The whole run over a fake machine: found, revised, success dialog, restart requested.
#include <gtest/gtest.h>

#include "app/dialog_resources.h"
#include "app/refontis_app.h"
#include "run_flow_fixture.h"

namespace refontis {
namespace {

using app::kIdOk;

// Two fonts on the only drive, a fixed one: one directly in /fonts/ and one a folder deeper. A
// full run with OK at each of the three dialogs must revise both and ask for exactly one restart.
TEST(RunFlowSmoke, TwoFontsAreRevisedAndARestartIsRequested) {
  test::ResetControllers();
  test::FakePlatform platform;
  const auto fonts = test::MakeFakeFonts(2);
  // Without a built patch nothing could be revised, so the test stops here rather than failing
  // later for an unclear reason.
  ASSERT_FALSE(fonts[0].patch.empty());
  test::InstallProgram(platform, fonts);
  platform.drives = {{"/", platform::kDriveFixed}};
  platform.files["/fonts/" + fonts[0].stem + ".otf"] = fonts[0].oldFont;
  platform.files["/fonts/deep/" + fonts[1].stem + ".otf"] = fonts[1].oldFont;

  test::ScriptedUi ui;
  ui.Answer(app::kStartDialog, kIdOk);
  ui.Answer(app::kMainDialog, kIdOk);
  ui.Answer(app::kNormalEndDialog, kIdOk);
  app::CRefontisApp application(ui, platform);
  bool ran = false;
  // InitInstance returns false even after a complete run; `ran` is what tells a run from an early
  // exit.
  EXPECT_FALSE(application.InitInstance(&ran));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ui.AnswersLeft());
  EXPECT_EQ(ui.ModalTemplates(),
            (std::vector<int>{app::kStartDialog, app::kMainDialog, app::kNormalEndDialog}));
  // Index 2 is the third modal, the normal end dialog, whose end text must be string 105 in
  // Japanese.
  EXPECT_EQ(ui.ModalText(2, app::kEndText), app::LoadString(105, platform::UiLanguage::kJapanese));
  EXPECT_EQ(platform.restarts, 1);
  EXPECT_EQ(platform.files["/fonts/" + fonts[0].stem + ".otf"], fonts[0].newFont);
  EXPECT_EQ(platform.files["/fonts/deep/" + fonts[1].stem + ".otf"], fonts[1].newFont);
  for (const auto& [path, bytes] : platform.files) {
    // rfind with position 0 can match only at the start, so this flags any file still under /tmp/.
    EXPECT_NE(path.rfind("/tmp/", 0), 0u) << "left behind: " << path;
  }
  for (const auto& e : ui.transcript) EXPECT_NE(e.kind, test::UiEvent::kScriptProblem) << e.text;
}

}  // namespace
}  // namespace refontis

/*
 * Builds an updater by running the refontis tool in a work folder of the test's own under /tmp. It
 * then loads the data appended to the made program into a FakePlatform and runs the application
 * through a ScriptedUi. MakeWorkFolder has to come first, since MakeUpdater and LoadMadeData both
 * build their paths from work_. TearDown removes the folder.
 */
#include "support/made_updater_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/dialog_resources.h"
#include "app/refontis_app.h"
#include "platform/posix/appended_lookup.h"

namespace refontis::test {

namespace fs = std::filesystem;

// A file that cannot be opened yields empty bytes.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void MadeUpdaterTest::TearDown() { fs::remove_all(work_); }

void MadeUpdaterTest::MakeWorkFolder(const std::string& prefix) {
  // mkdtemp replaces the six X characters in the string itself. On failure the assertion returns
  // from this method with work_ left unset.
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  work_ = pattern;
}

void MadeUpdaterTest::MakeUpdater(const fs::path& maker, const std::string& summary) {
  // REFONTIS_TOOL and REFONTIS_PROGRAM are build-time macros. The command runs through the shell,
  // its output is redirected to summary, and any nonzero exit status fails the test.
  const std::string command = std::string(REFONTIS_TOOL) + " make-updater --program " +
                              REFONTIS_PROGRAM + " " + maker.string() + " " +
                              (work_ / "out").string() + " >" + summary;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void MadeUpdaterTest::LoadMadeData(FakePlatform& platform) {
  ASSERT_TRUE(
      platform::LoadAppendedResources((work_ / "out" / "refontis").string(), platform.resources))
      << "the made updater carries no data of its own";
}

// The answers are queued before the application starts, in the order its modal dialogs will come
// up. InitInstance reports through &run.ran whether the run went ahead.
WholeRun RunOkOkCancel(ScriptedUi& ui, FakePlatform& platform) {
  ui.Answer(app::kStartDialog, app::kIdOk);
  ui.Answer(app::kMainDialog, app::kIdOk);
  ui.Answer(app::kNormalEndDialog, app::kIdCancel);
  app::CRefontisApp application(ui, platform);
  WholeRun run;
  run.initInstance = application.InitInstance(&run.ran);
  return run;
}

}  // namespace refontis::test

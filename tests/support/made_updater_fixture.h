// An updater made by refontis-patch make-updater from a maker folder, in a work folder of its own
// under /tmp that goes with the test, and a whole run of the data the made program carries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fake_platform.h"
#include "support/font_builder.h"
#include "support/scripted_ui.h"

namespace refontis::test {

Bytes ReadBytes(const std::filesystem::path& path);

class MadeUpdaterTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // A fresh work folder, /tmp/`prefix`-XXXXXX.
  void MakeWorkFolder(const std::string& prefix);
  // make-updater on `maker`, writing the updater to work_/out and what it prints to `summary`.
  void MakeUpdater(const std::filesystem::path& maker, const std::string& summary);
  // The data the made Linux updater carries, registered through its own lookup.
  void LoadMadeData(FakePlatform& platform);

  std::filesystem::path work_;
};

// The whole run of the program on `platform`: the user goes on at the start and main pages and
// closes the end page without a restart.
struct WholeRun {
  bool initInstance = true;  // what InitInstance returned
  bool ran = false;
};
WholeRun RunOkOkCancel(ScriptedUi& ui, FakePlatform& platform);

}  // namespace refontis::test

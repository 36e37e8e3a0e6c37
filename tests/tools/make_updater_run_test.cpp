// An updater made by refontis-patch make-updater from a small maker folder of demo fonts: its
// output folder, embedded as the build embeds it, revises exactly those fonts through the whole
// run, its start page shows the maker's titles, and its search lists (and the run deletes) the
// download files of the maker's product codes, not those of the demo's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dialog_resources.h"
#include "app/start_page_titles.h"
#include "platform/text_encoding.h"
#include "run_flow_fixture.h"
#include "search/folder_check_ctrl.h"
#include "support/made_updater_fixture.h"
#include "support/utf8_text.h"

namespace refontis {
namespace {

namespace fs = std::filesystem;

// In file-name order, as make-updater lists them.
const std::vector<std::string> kStems = {"RefontisDemoGothic-ExtraBold", "RefontisDemoSans-Regular",
                                         "RefontisPop-Heavy"};

// The maker's product codes, and download files named by them, by one of the demo's codes and
// by a near miss.
constexpr char kProducts[] = "12345,67890";
constexpr char kDownloads[] = "/home/a/Quillane/Fonts/Download/add/";
const std::vector<std::string> kMakersFiles = {"12345", "67890"};
const std::vector<std::string> kOtherFiles = {"40101", "1234", "54321"};

using test::ReadBytes;
using test::Utf8;

class MakerFolderRun : public test::MadeUpdaterTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeWorkFolder("refontis-maker"));
    const fs::path fonts = fs::path(REFONTIS_SOURCE_DIR) / "data" / "fonts";
    fs::create_directories(work_ / "maker" / "old");
    fs::create_directories(work_ / "maker" / "new");
    for (const auto& stem : kStems) {
      fs::copy_file(fonts / "old" / (stem + ".old.otf"), work_ / "maker" / "old" / (stem + ".otf"));
      fs::copy_file(fonts / "new" / (stem + ".new.otf"), work_ / "maker" / "new" / (stem + ".otf"));
    }
    // The third title is exactly as wide as the column allows: 3 full-width characters and
    // half-width ones for the rest.
    titles_ = {
        Utf8(u8"　　・Gothic　ExtraBold"), Utf8(u8"　　・Sans　Regular"),
        Utf8(u8"　　・") + std::string("Regular / Bold / Light / Medium / Heavy / Black")
                               .substr(0, static_cast<size_t>(app::StartPageTitleCellLimit() - 6))};
    std::ofstream ini(work_ / "maker" / "updater.ini", std::ios::binary);
    ini << "[updater]\nheading=" << Utf8(u8"試験用の改訂プログラム") << "\n";
    for (size_t i = 0; i < titles_.size(); ++i)
      ini << "title" << i + 1 << "=" << titles_[i] << "\n";
    ini << "products=" << kProducts << "\ndate=2027-01-15\n";
    ini.close();
    MakeUpdater(work_ / "maker", "/dev/null");
  }

  // Registers the resources the made Linux updater carries, through its own lookup, and checks
  // them against out/resources.list.
  void Embed(test::FakePlatform& platform) {
    ASSERT_NO_FATAL_FAILURE(LoadMadeData(platform));
    std::ifstream list(work_ / "out" / "resources.list");
    std::string line;
    while (std::getline(list, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string type, path;
      int id = 0;
      fields >> type >> id >> std::ws;
      std::getline(fields, path);
      resourceIds_.push_back(id);
      // Through the program's own lookup: the data travel in its compressed payload.
      const auto carried = platform.FindResource(type, id);
      ASSERT_TRUE(carried.has_value()) << type << " " << id << " is not in the made updater";
      EXPECT_EQ(test::Bytes(carried->begin(), carried->end()), ReadBytes(work_ / "out" / path))
          << type << " " << id;
    }
  }

  // Files in the download folder: the maker's product codes and others.
  static void PlaceDownloads(test::FakePlatform& platform) {
    for (const auto& name : kMakersFiles) platform.files[kDownloads + name] = {7};
    for (const auto& name : kOtherFiles) platform.files[kDownloads + name] = {7};
  }

  std::vector<std::string> titles_;  // UTF-8
  std::vector<int> resourceIds_;
};

TEST_F(MakerFolderRun, ItsResourcesReviseExactlyTheMakersFontsAndShowItsTitles) {
  test::ResetControllers();
  test::FakePlatform platform;
  Embed(platform);
  EXPECT_EQ(resourceIds_, (std::vector<int>{2000, 2001, 2002, 2003, 1}));
  platform.drives = {{"/", platform::kDriveFixed}};
  for (const auto& stem : kStems) {
    platform.files["/fonts/" + stem + ".otf"] =
        ReadBytes(work_ / "maker" / "old" / (stem + ".otf"));
  }
  // Another demo font with its patch's stem: not in this updater, so left alone.
  const test::Bytes other =
      ReadBytes(fs::path(REFONTIS_SOURCE_DIR) / "data/fonts/old/RefontisDemoMono-Regular.old.otf");
  platform.files["/fonts/RefontisDemoMono-Regular.otf"] = other;
  PlaceDownloads(platform);

  test::ScriptedUi ui;
  const test::WholeRun run = test::RunOkOkCancel(ui, platform);
  EXPECT_FALSE(run.initInstance);
  EXPECT_TRUE(run.ran);
  ASSERT_EQ(ui.ModalTemplates(),
            (std::vector<int>{app::kStartDialog, app::kMainDialog, app::kNormalEndDialog}));
  std::string left;
  for (const auto& title : titles_) left += platform::Utf8ToCp932(title) + "\n";
  EXPECT_EQ(ui.ModalText(0, app::kStartLeft), left);
  for (const auto& stem : kStems) {
    EXPECT_EQ(platform.files["/fonts/" + stem + ".otf"],
              ReadBytes(work_ / "maker" / "new" / (stem + ".otf")))
        << stem << " was not revised to its new version";
  }
  EXPECT_EQ(platform.files["/fonts/RefontisDemoMono-Regular.otf"], other);
  for (const auto& name : kMakersFiles) {
    EXPECT_EQ(platform.files.count(kDownloads + name), 0u) << name << " was not deleted";
  }
  for (const auto& name : kOtherFiles) {
    EXPECT_EQ(platform.files.count(kDownloads + name), 1u) << name << " was deleted";
  }
  for (const auto& e : ui.transcript) EXPECT_NE(e.kind, test::UiEvent::kScriptProblem) << e.text;
}

TEST_F(MakerFolderRun, ItsSearchListsTheFilesOfTheMakersProductCodesOnly) {
  test::ResetControllers();
  test::FakePlatform platform;
  Embed(platform);
  const auto carried = platform.resources.Find("PRODCODE", 1);
  ASSERT_TRUE(carried.has_value()) << "the made updater carries no product codes";
  EXPECT_EQ(std::string(carried->begin(), carried->end()), kProducts);
  platform.drives = {{"/", platform::kDriveFixed}};
  PlaceDownloads(platform);

  CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform);
  EXPECT_TRUE(search.SearchFonts(nullptr, nullptr));
  std::vector<std::string> listed;
  for (size_t i = 0; i < search.DownloadCount(); ++i) listed.push_back(search.Download(i));
  std::vector<std::string> expected;
  for (const auto& name : kMakersFiles) expected.push_back(kDownloads + name);
  EXPECT_EQ(listed, expected);
  test::ResetControllers();
}

}  // namespace
}  // namespace refontis

// End to end on the real POSIX file system: fonts below folders whose UTF-8 names code page 932
// holds only in part or not at all, and a font whose file name is Japanese, are all found,
// shown legibly and revised in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "platform/text_encoding.h"
#include "search/product_patches.h"
#include "support/utf8_text.h"
#include "update/posix_swap_fixture.h"

namespace refontis {
namespace {

using test::Utf8;  // the names as a Linux file system holds them

// The real platform with one sandbox folder as its only fixed drive.
class SandboxPlatform : public test::SwapPlatform {
 public:
  SandboxPlatform(std::string drive, std::string temp)
      : SwapPlatform(std::move(temp)), drive_(std::move(drive)) {}
  std::optional<std::vector<std::string>> LogicalDriveRoots() override {
    return std::vector<std::string>{drive_};
  }
  int GetDriveType(const std::string& root) override {
    return root == drive_ ? platform::kDriveFixed : platform::kDriveNoRootDir;
  }

 private:
  std::string drive_;
};

void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0755);
  }
}

int NoProgress(int, int, const char*, const char*, OwnerWindow) { return 0; }
int NoMessage(const char*, OwnerWindow) { return 0; }

const std::string kAsciiStem = "RefontisFixtureSans-W3";
const std::string kAsciiName = "Refontis Fixture Sans W3";
const std::string kJapaneseName = "Refontis Fixture Mincho W3";
constexpr uint32_t kRevision = 0x00010000;

class UnicodePathUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetSingletons();
    sandbox_ = test::MakeSandbox();
    ASSERT_FALSE(sandbox_.empty());
    drive_ = sandbox_ + "/drive/";
    MakeFolders(drive_);
    MakeFolders(sandbox_ + "/temp/");
  }
  void TearDown() override {
    test::ResetSingletons();
    test::RemoveTree(sandbox_);
  }
  std::string sandbox_, drive_;
};

TEST_F(UnicodePathUpdateTest, FontsBelowAnyFolderNameAndUnderAJapaneseNameAreFoundAndRevised) {
  // The patch names as the configuration holds them: code page 932 (plain literals are code
  // page 932 at run time), one of them Japanese, with code page 932's 〜 (U+FF5E, 0x81 0x60).
  const std::string japaneseStem = "日本語明朝\uFF5EW3";
  ASSERT_EQ(japaneseStem.substr(10, 2), "\x81\x60");
  ASSERT_EQ(platform::Cp932ToUtf8(japaneseStem), Utf8(u8"日本語明朝\uFF5EW3"));
  const test::Bytes asciiOld = test::FixtureFont(kAsciiName, kRevision);
  const test::Bytes asciiNew = test::FixtureFont(kAsciiName, kRevision + 1, 3);
  const test::Bytes japaneseOld = test::FixtureFont(kJapaneseName, kRevision);
  const test::Bytes japaneseNew = test::FixtureFont(kJapaneseName, kRevision + 1, 5);
  const test::Bytes asciiPatch = test::BuildProductPatch(asciiOld, asciiNew);
  const test::Bytes japanesePatch = test::BuildProductPatch(japaneseOld, japaneseNew);
  ASSERT_FALSE(asciiPatch.empty());
  ASSERT_FALSE(japanesePatch.empty());

  SandboxPlatform platform(drive_, sandbox_ + "/temp/");
  test::EmbedPatches(platform.Resources(),
                     {{kAsciiStem + ".pa", asciiPatch}, {japaneseStem + ".pa", japanesePatch}});

  // Each installed font: its folder below the drive as the file system names it, and how its
  // whole path must read on a UTF-8 terminal (〓 where code page 932 has no character).
  struct Installed {
    std::string folder;     // UTF-8, ending in '/'
    std::string shownUtf8;  // the folder as shown
    std::string fileName;   // UTF-8
    bool japanese;
  };
  const std::string asciiFile = kAsciiStem + ".otf";
  const std::vector<Installed> installed = {
      {Utf8(u8"日本語フォルダ/フォント/"), Utf8(u8"日本語フォルダ/フォント/"), asciiFile, false},
      // A per-user fonts folder below a profile folder with é, seven levels below the root.
      {Utf8(u8"Users/José/AppData/Local/Microsoft/Windows/Fonts/"),
       Utf8(u8"Users/Jos〓/AppData/Local/Microsoft/Windows/Fonts/"), asciiFile, false},
      {Utf8(u8"𠮷田/"), Utf8(u8"〓田/"), asciiFile, false},
      // U+301C WAVE DASH, as a Mac writes 〜: code page 932's 〜 is U+FF5E, a look-alike.
      {Utf8(u8"Mac\u301CFonts/"), Utf8(u8"Mac〓Fonts/"), asciiFile, false},
      {"caf\xE9-latin1/", Utf8(u8"caf〓-latin1/"), asciiFile, false},  // bytes that are no UTF-8
      {Utf8(u8"日本語フォルダ/"), Utf8(u8"日本語フォルダ/"), Utf8(u8"日本語明朝\uFF5EW3.otf"),
       true},
      {Utf8(u8"Mac\u301CFonts/"), Utf8(u8"Mac〓Fonts/"), Utf8(u8"日本語明朝\uFF5EW3_1.otf"), true},
  };
  for (const Installed& font : installed) {
    MakeFolders(drive_ + font.folder);
    test::WriteFileBytes(drive_ + font.folder + font.fileName,
                         font.japanese ? japaneseOld : asciiOld);
  }
  // A name without a code page 932 form fits no stem, even where its characters look alike.
  test::WriteFileBytes(drive_ + Utf8(u8"日本語明朝\u301CW3.otf"), japaneseOld);

  CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform);
  ASSERT_EQ(search.PatchCount(), 2u);
  EXPECT_TRUE(search.SearchFonts(&NoMessage, nullptr));

  std::vector<std::string> systemPaths, shownPaths;
  for (size_t i = 0; i < search.FoundCount(); ++i) {
    systemPaths.push_back(search.Found(i).systemPath);
    shownPaths.push_back(platform::Cp932ToUtf8(search.Found(i).path));
  }
  std::vector<std::string> expectedSystem, expectedShown;
  for (const Installed& font : installed) {
    expectedSystem.push_back(drive_ + font.folder + font.fileName);
    expectedShown.push_back(drive_ + font.shownUtf8 + font.fileName);
  }
  std::sort(systemPaths.begin(), systemPaths.end());
  std::sort(shownPaths.begin(), shownPaths.end());
  std::sort(expectedSystem.begin(), expectedSystem.end());
  std::sort(expectedShown.begin(), expectedShown.end());
  EXPECT_EQ(systemPaths, expectedSystem);
  EXPECT_EQ(shownPaths, expectedShown);

  for (size_t i = 0; i < search.FoundCount(); ++i) {
    COpenTypeManager font(platform);
    ASSERT_NE(search.Found(i).patch, nullptr);
    EXPECT_EQ(font.UpdateFont(search.Found(i).path, search.Found(i).systemPath,
                              *search.Found(i).patch, &NoProgress, nullptr,
                              static_cast<int>(search.FoundCount()), static_cast<int>(i)),
              0)
        << shownPaths[i];
  }
  for (const Installed& font : installed) {
    const std::string path = drive_ + font.folder + font.fileName;
    EXPECT_TRUE(test::ReadFileBytes(path) == (font.japanese ? japaneseNew : asciiNew))
        << platform::Cp932ToUtf8(platform::SystemToCp932(path).text);
  }
  // Nothing but the fonts is left beside them, and the look-alike stays as it was.
  EXPECT_EQ(test::NamesIn(drive_ + Utf8(u8"日本語フォルダ/")),
            (std::vector<std::string>{Utf8(u8"フォント"), Utf8(u8"日本語明朝\uFF5EW3.otf")}));
  EXPECT_TRUE(test::ReadFileBytes(drive_ + Utf8(u8"日本語明朝\u301CW3.otf")) == japaneseOld);
  // The controllers remove their temporary files through the platform: before it goes.
  test::ResetSingletons();
}

}  // namespace
}  // namespace refontis

// One updater for a whole family over a fake platform: the search and the jobs as the run flow
// runs them, with stems that extend each other (Bold, BoldIt) and names longer than a patch
// header's 32 bytes. Every file must end as the revised version of the font it holds, rebuilt
// with that font's own patch, or stay as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "search/folder_check_ctrl.h"
#include "search/product_patches.h"

namespace refontis {
namespace {

using test::Bytes;

constexpr uint32_t kRevision = 0x00020000;
constexpr char kFolder[] = "C:\\Fonts\\";
constexpr char kOtherFolder[] = "C:\\Users\\A\\Fonts\\";

int NoMessage(const char*, OwnerWindow) { return 0; }
int NoProgress(int, int, const char*, const char*, OwnerWindow) { return 0; }

// One face of the family: its stem, its old font and, independently built, its new one.
struct Face {
  std::string stem;
  std::string name;
  Bytes oldFont, newFont;
};

Face MakeFace(const std::string& stem, const std::string& name, int variant) {
  // The same licence text in both: the revised file then equals the new font byte for byte.
  return {stem, name, test::FixtureFont(name, kRevision, variant),
          test::FixtureFont(name, kRevision + 1, variant + 5)};
}

class FamilyUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetSingletons();
    platform.style = platform::PathStyle::kWindowsCp932;
    platform.tempFolder = "T:\\Temp\\";  // outside the searched drive
    platform.drives = {{"C:\\", platform::kDriveFixed}};
  }
  void TearDown() override { test::ResetSingletons(); }

  // Configures one patch per face, in the order given.
  void Configure(const std::vector<const Face*>& faces) {
    std::vector<test::ConfiguredPatch> patches;
    for (const Face* face : faces) {
      const Bytes patch = test::BuildProductPatch(face->oldFont, face->newFont);
      ASSERT_FALSE(patch.empty()) << face->stem;
      patches.push_back({face->stem + ".pa", patch});
    }
    test::EmbedPatches(platform.resources, patches);
    ASSERT_EQ(CFolderCheckCtrl::Instance(platform).PatchCount(), faces.size());
  }

  // The search, then one job per font found, in list order, each with the entry its record
  // carries, as the run flow runs them.
  void SearchAndRevise() {
    CFolderCheckCtrl& search = CFolderCheckCtrl::Instance(platform);
    ASSERT_TRUE(search.SearchFonts(&NoMessage, nullptr));
    const int count = static_cast<int>(search.FoundCount());
    for (int i = 0; i < count; ++i) {
      const FoundFontRecord& record = search.Found(static_cast<size_t>(i));
      ASSERT_NE(record.patch, nullptr) << record.path;
      COpenTypeManager font(platform);
      EXPECT_EQ(font.UpdateFont(record.path, record.systemPath, *record.patch, &NoProgress, nullptr,
                                count, i),
                0)
          << record.path;
    }
  }

  test::FakePlatform platform;
};

// --- Stems that extend each other ---

struct FamilyFile {
  std::string path;
  const Bytes* installed;
  const Bytes* expected;  // the revised font, or the installed one when it must stay as it was
};

TEST_F(FamilyUpdateTest, EveryCopyOfUprightAndItalicIsRevisedWithItsOwnPatch) {
  // One revision for both faces, as a family ships: the version alone cannot tell them apart.
  const Face upright = MakeFace("RefontisFixture-Bold", "Refontis Fixture Bold", 0);
  const Face italic = MakeFace("RefontisFixture-BoldIt", "Refontis Fixture Bold Italic", 1);
  const std::string u = upright.stem, i = italic.stem;
  const std::string folder = kFolder, other = kOtherFolder;
  const std::vector<FamilyFile> files = {
      {folder + u + ".otf", &upright.oldFont, &upright.newFont},
      {folder + u + "_1.otf", &upright.oldFont, &upright.newFont},
      {folder + u + "-01.otf", &upright.oldFont, &upright.newFont},
      {folder + i + ".otf", &italic.oldFont, &italic.newFont},
      {folder + i + "_1.otf", &italic.oldFont, &italic.newFont},
      {folder + i + "-01.otf", &italic.oldFont, &italic.newFont},
      // The italic's file name holding the upright's font: it fits the upright's stem too
      // (two bytes more), and the upright's patch revises it.
      {other + i + ".otf", &upright.oldFont, &upright.newFont},
      // Names that fit only the other face's stem: left as they are.
      {other + u + "_1.otf", &italic.oldFont, &italic.oldFont},
      {other + i + "_1.otf", &upright.oldFont, &upright.oldFont},
      // Revised already: its revision is no patch's.
      {other + u + ".otf", &upright.newFont, &upright.newFont},
  };
  struct Order {
    const char* what;
    std::vector<const Face*> faces;
  };
  for (const Order& order : {Order{"upright listed first", {&upright, &italic}},
                             Order{"italic listed first", {&italic, &upright}}}) {
    SCOPED_TRACE(order.what);
    test::ResetSingletons();
    platform.files.clear();
    platform.resources = platform::ResourceTable();
    Configure(order.faces);
    for (const FamilyFile& file : files) platform.files[file.path] = *file.installed;

    SearchAndRevise();

    for (const FamilyFile& file : files) {
      ASSERT_EQ(platform.files.count(file.path), 1u) << file.path;
      EXPECT_TRUE(platform.files[file.path] == *file.expected)
          << file.path
          << (file.expected == file.installed ? " was changed"
                                              : " is not its font's revised version");
    }
  }
}

// --- Names and the header's 32 bytes ---

// A name of `length` bytes whose every byte tells its position.
std::string NameOf(size_t length) {
  std::string name = "Refontis ";
  for (size_t k = name.size(); k < length; ++k) name += static_cast<char>('A' + k % 26);
  return name.substr(0, length);
}

TEST_F(FamilyUpdateTest, NamesMatchWholeUpTo32BytesAndLongerOnesByTheirFirst32) {
  struct NameCase {
    const char* what;
    std::string patchName;      // the old font's name the patch was built from
    std::string installedName;  // the name of the installed font under the patch's stem
    bool revised;
  };
  const std::string n31 = NameOf(31), n32 = NameOf(32), n33 = NameOf(33), n60 = NameOf(60);
  std::string n33Other = n33;
  n33Other[10] = '#';  // within the first 32 bytes
  const std::vector<NameCase> cases = {
      {"31 bytes, the same name", n31, n31, true},
      {"31 bytes, a longer name that begins with it", n31, n31 + "x", false},
      {"exactly 32 bytes, the same name", n32, n32, true},
      {"exactly 32 bytes, a name one byte shorter", n32, n32.substr(0, 31), false},
      {"33 bytes, the same name", n33, n33, true},
      {"60 bytes, the same name", n60, n60, true},
      {"33 bytes, another byte within the first 32", n33, n33Other, false},
      {"33 bytes, only its first 31 bytes", n33, n33.substr(0, 31), false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::ResetSingletons();
    platform.files.clear();
    platform.resources = platform::ResourceTable();
    const Face face = MakeFace("RefontisFixture-Long", c.patchName, 0);
    Configure({&face});
    const Face installed = MakeFace(face.stem, c.installedName, 0);
    const std::string path = std::string(kFolder) + face.stem + ".otf";
    platform.files[path] = installed.oldFont;

    SearchAndRevise();

    EXPECT_EQ(CFolderCheckCtrl::Instance(platform).FoundCount(), c.revised ? 1u : 0u);
    EXPECT_TRUE(platform.files[path] == (c.revised ? face.newFont : installed.oldFont))
        << (c.revised ? "not revised to its new version" : "changed");
  }
}

}  // namespace
}  // namespace refontis

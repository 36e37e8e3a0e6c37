// The configuration controller over a fake platform: patch file list, temporary copy, start page.
#include "config/res_file_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace refontis {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters into raw bytes for the fake resource store, with no terminating NUL added.
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Stems of 17 to 28 ASCII characters, as shipped.
std::string Stem(int n) {
  // The prefix has 16 characters, then n % 9 letters x, then "-W" and the digits of n. For
  // example, n = 17 gives 16 + 8 + 2 + 2 = 28 characters, the longest in a 22-file set, and n = 9
  // gives no x at all.
  return "RefontisDemoSans" + std::string(static_cast<size_t>(n % 9), 'x') + "-W" +
         std::to_string(n);
}

// The same constant builds the configuration and the expected start-page text, so the two are
// compared byte for byte whatever the encoding.
const char kHeading[] = "デモ書体シリーズの 22 書体を改訂します。";

// Code page 932 at run time; ソ and 表 end in a 5C byte.
std::string Title(int i) { return "　　・デモソ表ゴシック" + std::to_string(i) + " / W3 / W6"; }

// A configuration in the shipped shape, with `count` patch files.
std::string ShippedIni(int count = 22, int titles = 13) {
  // Every line ends in CR LF, and the section's MAXNUM is the number of patch files written below
  // it.
  std::string text = "[UPDATE_FONT]\r\nMAXNUM=" + std::to_string(count) + "\r\n";
  // Keys are numbered from 1, and entry n names resource 2000 + n. For example, n = 22 gives
  // FONT_RESNUM22=2022, which is the last id AddPatches(2001, 2022) supplies.
  for (int n = 1; n <= count; ++n) {
    text += "FONT_PAFILE" + std::to_string(n) + "=" + Stem(n) + ".pa\r\n";
    text += "FONT_RESNUM" + std::to_string(n) + "=" + std::to_string(2000 + n) + "\r\n";
  }
  // The blank line closes the first section. The second section has its own MAXNUM key, so keys
  // must be looked up within their section.
  text += "\r\n[UPDATE_STARTDLG_STRING]\r\n";
  text += std::string("MAIN_TEXTTITLE=") + kHeading + "\r\n";
  // With the defaults this MAXNUM is 13, not 22, so a test can tell which section's count the
  // start page used.
  text += "MAXNUM=" + std::to_string(titles) + "\r\n";
  for (int i = 1; i <= titles; ++i) {
    text += "FONT_TEXTTITLE" + std::to_string(i) + "=" + Title(i) + "\r\n";
  }
  return text;
}

// Each test gets a fresh fake platform. The controller is built from that platform on its first
// Instance call.
class ResFileCtrlTest : public ::testing::Test {
 protected:
  // Instance hands back the object it already holds, so without this call a test would see the
  // configuration loaded by an earlier test.
  void SetUp() override { CResFileCtrl::DeleteInstance(); }
  void TearDown() override { CResFileCtrl::DeleteInstance(); }

  void SetIni(const std::string& text) {
    // The configuration is looked up as type "INIFILE" with id 2000. A copy stored under any other
    // id is not found.
    platform.resources.AddCopy("INIFILE", 2000, ToBytes(text));
  }
  // Patch resources: any non-empty bytes will do for the configuration side.
  void AddPatches(int first, int last) {
    for (int id = first; id <= last; ++id) AddPatch(id);
  }
  // The payload is never empty, because an empty patch resource ends the entry list.
  void AddPatch(int id) {
    platform.resources.AddCopy("FONT_PA", id, ToBytes("patch " + std::to_string(id)));
  }
  // The first call reads the configuration from the platform's resources. Later calls return that
  // same object until DeleteInstance is called.
  CResFileCtrl& Load() { return CResFileCtrl::Instance(platform); }

  test::FakePlatform platform;
};

TEST_F(ResFileCtrlTest, ShippedShapeGivesAllEntriesInKeyOrder) {
  SetIni(ShippedIni());
  AddPatches(2001, 2022);
  CResFileCtrl& ctrl = Load();
  // ConfiguredCount reports MAXNUM as written, while EntryCount counts only the entries that were
  // usable.
  EXPECT_EQ(ctrl.ConfiguredCount(), 22);
  ASSERT_EQ(ctrl.EntryCount(), 22);
  for (int n = 1; n <= 22; ++n) {
    const PatchFileEntry& e = ctrl.Entry(n - 1);
    EXPECT_EQ(e.resourceId, static_cast<uint32_t>(2000 + n));
    // The font file name is the patch name's stem with ".otf" in place of ".pa", and the patch
    // name is kept unchanged.
    EXPECT_EQ(e.fontFileName, Stem(n) + ".otf");
    EXPECT_EQ(e.patchFileName, Stem(n) + ".pa");
    EXPECT_GE(Stem(n).size(), 17u);
    EXPECT_LE(Stem(n).size(), 28u);
  }
  EXPECT_EQ(&CResFileCtrl::Instance(platform), &ctrl);  // one instance
  EXPECT_TRUE(platform.created.empty());                // read in memory, never copied
}

// Each case spoils entry 2 in one way and leaves entry 3 valid. An expected count of 1 therefore
// shows that reading stops at the bad entry rather than skipping it.
TEST_F(ResFileCtrlTest, ReadingStopsAtTheFirstUnusableEntry) {
  const struct {
    const char* name;
    std::string updateFont;  // the [UPDATE_FONT] section's lines after MAXNUM=3
    int expectedEntries;
  } cases[] = {
      {"all three",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\nFONT_RESNUM2=2002\n"
       "FONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       3},
      {"no FONT_PAFILE2",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_RESNUM2=2002\n"
       "FONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"empty FONT_PAFILE2",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=\n"
       "FONT_RESNUM2=2002\nFONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"FONT_RESNUM2 0",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\nFONT_RESNUM2=0\n"
       "FONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"FONT_RESNUM2 not a number",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\n"
       "FONT_RESNUM2=abc\nFONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"no FONT_RESNUM2 and no resource 65535",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\n"
       "FONT_PAFILE2=B.pa\nFONT_PAFILE3=C.pa\n"
       "FONT_RESNUM3=2003\n",
       1},
      {"resource 2009 missing",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\n"
       "FONT_RESNUM2=2009\nFONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"empty resource 2004",
       "FONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\n"
       "FONT_RESNUM2=2004\nFONT_PAFILE3=C.pa\nFONT_RESNUM3=2003\n",
       1},
      {"no FONT_PAFILE1", "FONT_RESNUM1=2001\nFONT_PAFILE2=B.pa\nFONT_RESNUM2=2002\n", 0},
  };
  // The controller and the platform are both rebuilt for each case, because the single instance
  // would otherwise keep the first case's entries.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResFileCtrl::DeleteInstance();
    platform = test::FakePlatform();
    // These lines end in LF only, unlike the CR LF of the shipped shape.
    SetIni("[UPDATE_FONT]\nMAXNUM=3\n" + c.updateFont);
    AddPatches(2001, 2003);
    // Resource 2004 exists but is empty. It serves the case whose FONT_RESNUM2 points at it.
    platform.resources.AddCopy("FONT_PA", 2004, {});
    AddPatch(0);  // a resource id of 0 ends the list even where such a resource exists
    CResFileCtrl& ctrl = Load();
    // The configured count stays 3 in every case, however many entries were usable.
    EXPECT_EQ(ctrl.ConfiguredCount(), 3);
    ASSERT_EQ(ctrl.EntryCount(), c.expectedEntries);
    const char* names[] = {"A", "B", "C"};
    for (int k = 0; k < c.expectedEntries; ++k) {
      EXPECT_EQ(ctrl.Entry(k).fontFileName, std::string(names[k]) + ".otf");
      EXPECT_EQ(ctrl.Entry(k).resourceId, static_cast<uint32_t>(2001 + k));
    }
  }
}

// A missing FONT_RESNUM key is read as resource id 65535, the largest value 16 bits can hold.
TEST_F(ResFileCtrlTest, MissingResnumLooksForResource65535) {
  SetIni("[UPDATE_FONT]\nMAXNUM=2\nFONT_PAFILE1=A.pa\nFONT_PAFILE2=B.pa\nFONT_RESNUM2=67538\n");
  AddPatch(65535);
  AddPatch(2002);  // 67538 = 0x10000 + 2002: only the low 16 bits name the resource
  CResFileCtrl& ctrl = Load();
  ASSERT_EQ(ctrl.EntryCount(), 2);
  EXPECT_EQ(ctrl.Entry(0).resourceId, 65535u);
  // The entry keeps only the low 16 bits, 2002, and not 67538.
  EXPECT_EQ(ctrl.Entry(1).resourceId, 2002u);
}

// A backslash, a slash and a drive colon all end the folder part of the name. Only the last
// extension is replaced, and a name with no extension simply gets ".otf" appended.
TEST_F(ResFileCtrlTest, OnlyTheFileNameStemOfThePatchNameIsUsed) {
  const struct {
    const char* value;
    const char* fontFile;
  } cases[] = {
      {"sub\\Name.pa", "Name.otf"},
      {"sub/Name.pa", "Name.otf"},
      {"C:\\patches\\deep\\Name.pa", "Name.otf"},
      {"C:Name.pa", "Name.otf"},
      {"Name.v2.pa", "Name.v2.otf"},
      {"Name", "Name.otf"},
      // ソ ends in a 5C byte: it is no folder separator.
      {"ソ表\\フォント.pa", "フォント.otf"},
      {"フォントソ.pa", "フォントソ.otf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CResFileCtrl::DeleteInstance();
    platform = test::FakePlatform();
    // The configuration is built around one value per case, so only the name parsing differs
    // between cases.
    SetIni(std::string("[UPDATE_FONT]\nMAXNUM=1\nFONT_PAFILE1=") + c.value +
           "\nFONT_RESNUM1=2001\n");
    AddPatch(2001);
    CResFileCtrl& ctrl = Load();
    ASSERT_EQ(ctrl.EntryCount(), 1);
    // If the 5C trail byte of ソ were taken as a separator, "フォントソ.pa" would leave the stem ".pa"
    // and become ".otf", so the scan must step over double-byte characters.
    EXPECT_EQ(ctrl.Entry(0).fontFileName, c.fontFile);
    // The patch file name keeps the configured value, folders included.
    EXPECT_EQ(ctrl.Entry(0).patchFileName, c.value);
  }
}

// MAXNUM is read from its leading digits, so "2 fonts" gives 2 and "abc" gives 0. A negative value
// is reported as it is but yields no entries. With "5" and only three entries defined, reading
// stops at the missing FONT_PAFILE4 and gives 3.
TEST_F(ResFileCtrlTest, MaxnumDecidesTheConfiguredCount) {
  const struct {
    const char* maxnum;  // nullptr: no MAXNUM key
    int configured;
    int entries;
  } cases[] = {
      {nullptr, 0, 0}, {"", 0, 0},  {"0", 0, 0},       {"abc", 0, 0},
      {"-3", -3, 0},   {"2", 2, 2}, {"2 fonts", 2, 2}, {"5", 5, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxnum ? c.maxnum : "(missing)");
    CResFileCtrl::DeleteInstance();
    platform = test::FakePlatform();
    std::string ini = "[UPDATE_FONT]\n";
    if (c.maxnum) ini += std::string("MAXNUM=") + c.maxnum + "\n";
    for (int n = 1; n <= 3; ++n) {
      ini += "FONT_PAFILE" + std::to_string(n) + "=F" + std::to_string(n) + ".pa\n";
      ini += "FONT_RESNUM" + std::to_string(n) + "=" + std::to_string(2000 + n) + "\n";
    }
    SetIni(ini);
    AddPatches(2001, 2003);
    CResFileCtrl& ctrl = Load();
    EXPECT_EQ(ctrl.ConfiguredCount(), c.configured);
    EXPECT_EQ(ctrl.EntryCount(), c.entries);
  }
}

TEST_F(ResFileCtrlTest, MissingConfigurationResourceLeavesEverythingEmpty) {
  AddPatches(2001, 2022);
  // Because the configuration sits under id 2001, nothing is loaded: no counts, no entries and no
  // start-page text.
  platform.resources.AddCopy("INIFILE", 2001, ToBytes(ShippedIni()));  // the wrong id
  CResFileCtrl& ctrl = Load();
  EXPECT_EQ(ctrl.ConfiguredCount(), 0);
  EXPECT_EQ(ctrl.EntryCount(), 0);
  EXPECT_TRUE(platform.created.empty());
  // A missing configuration makes no file either.
  EXPECT_TRUE(platform.files.empty());
  EXPECT_EQ(ctrl.GetStartPageText(), "");
}

// Another process of the same user could change a copy in the temporary folder before it is
// read, or turn its folder into a link before an elevated run deletes it by name: the
// configuration is read where it lies, and no file is made, opened or deleted for it.
TEST_F(ResFileCtrlTest, TheConfigurationIsReadInMemoryAndTouchesNoFile) {
  struct Case {
    const char* what;
    std::string tempFolder;
    bool tempFolderTakesNoFile;
  };
  const Case cases[] = {
      {"a temporary folder", "/tmp/", false},
      {"a temporary folder that takes no file", "/tmp/", true},
      {"no temporary folder", "", false},
  };
  SetIni(ShippedIni());
  AddPatches(2001, 2022);
  for (const auto& c : cases) {
    platform.tempFolder = c.tempFolder;
    platform.uncreatable.clear();
    if (c.tempFolderTakesNoFile) {
      // This blocks 255 names in the temporary folder built from the clock value and k. Loading
      // still succeeds, which shows that no temporary copy is needed.
      for (int k = 0; k < 255; ++k) {
        platform.uncreatable.insert(c.tempFolder + std::to_string(platform.now) +
                                    std::to_string(k) + ".ini");
      }
    }
    CResFileCtrl& ctrl = Load();
    EXPECT_EQ(ctrl.ConfiguredCount(), 22) << c.what;
    EXPECT_EQ(ctrl.EntryCount(), 22) << c.what;
    EXPECT_FALSE(ctrl.GetStartPageText().empty()) << c.what;
    // The controller is destroyed before the checks, so any cleanup it did on destruction would
    // show up in the platform's records.
    CResFileCtrl::DeleteInstance();
    EXPECT_TRUE(platform.created.empty()) << c.what;
    EXPECT_TRUE(platform.opened.empty()) << c.what;
    EXPECT_TRUE(platform.deletions.empty()) << c.what;
    EXPECT_TRUE(platform.files.empty()) << c.what;
  }
}

TEST_F(ResFileCtrlTest, StartPageTextIsHeadingBlankLineAndTitles) {
  SetIni(ShippedIni());
  AddPatches(2001, 2022);
  CResFileCtrl& ctrl = Load();
  // The expected text is the heading, then an empty line, then each title on its own line ending
  // in "\n".
  std::string expected = std::string(kHeading) + "\n\n";
  std::vector<std::string> titles;
  for (int i = 1; i <= 13; ++i) {
    expected += Title(i) + "\n";
    titles.push_back(Title(i));
  }
  EXPECT_EQ(ctrl.GetStartPageText(), expected);
  EXPECT_EQ(ctrl.TitleList(), titles);
  // Each call rebuilds the title list.
  EXPECT_EQ(ctrl.GetStartPageText(), expected);
  // The list has 13 titles and not 26, so the second call replaced the list rather than appending
  // to it.
  EXPECT_EQ(ctrl.TitleList().size(), 13u);
}

TEST_F(ResFileCtrlTest, StartPageTextWithMissingKeys) {
  // This section's MAXNUM=1 must not be taken as the start page's count.
  const std::string patches = "[UPDATE_FONT]\nMAXNUM=1\nFONT_PAFILE1=A.pa\nFONT_RESNUM1=2001\n";
  // A missing MAXNUM or heading gives no text and no titles. A missing or empty title keeps its
  // line in the text but is left out of TitleList; for example, "title 2 missing" gives
  // "Head\n\nOne\n\nThree\n". Titles beyond MAXNUM are ignored.
  const struct {
    const char* name;
    std::string section;
    std::string text;
    std::vector<std::string> titles;
  } cases[] = {
      // UPDATE_FONT's MAXNUM does not count here.
      {"no MAXNUM", "MAIN_TEXTTITLE=Head\nFONT_TEXTTITLE1=One\n", "", {}},
      {"no heading", "MAXNUM=1\nFONT_TEXTTITLE1=One\n", "", {}},
      {"empty heading", "MAIN_TEXTTITLE=\nMAXNUM=1\nFONT_TEXTTITLE1=One\n", "", {}},
      {"MAXNUM 0", "MAIN_TEXTTITLE=Head\nMAXNUM=0\nFONT_TEXTTITLE1=One\n", "Head\n\n", {}},
      {"title 2 missing",
       "MAIN_TEXTTITLE=Head\nMAXNUM=3\nFONT_TEXTTITLE1=One\nFONT_TEXTTITLE3=Three\n",
       "Head\n\nOne\n\nThree\n",
       {"One", "Three"}},
      {"title 1 empty",
       "MAIN_TEXTTITLE=Head\nMAXNUM=2\nFONT_TEXTTITLE1=\nFONT_TEXTTITLE2=Two\n",
       "Head\n\n\nTwo\n",
       {"Two"}},
      {"more titles than MAXNUM",
       "MAIN_TEXTTITLE=Head\nMAXNUM=1\nFONT_TEXTTITLE1=One\nFONT_TEXTTITLE2=Two\n",
       "Head\n\nOne\n",
       {"One"}},
  };
  // Both the controller and the platform are reset for each case, since one instance would
  // otherwise serve every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResFileCtrl::DeleteInstance();
    platform = test::FakePlatform();
    SetIni(patches + "[UPDATE_STARTDLG_STRING]\n" + c.section);
    AddPatch(2001);
    CResFileCtrl& ctrl = Load();
    EXPECT_EQ(ctrl.GetStartPageText(), c.text);
    EXPECT_EQ(ctrl.TitleList(), c.titles);
  }
}

TEST_F(ResFileCtrlTest, LongHeadingIsCutTo1023Bytes) {
  const std::string heading(1500, 'h');
  const std::string title(300, 't');
  // There is no UPDATE_FONT section and no patch resource, yet the start page is still built.
  SetIni("[UPDATE_STARTDLG_STRING]\nMAIN_TEXTTITLE=" + heading +
         "\nMAXNUM=1\nFONT_TEXTTITLE1=" + title + "\n");
  CResFileCtrl& ctrl = Load();
  // The 1500-byte heading keeps its first 1023 bytes, and the 300-byte title keeps its first 254.
  EXPECT_EQ(ctrl.GetStartPageText(),
            heading.substr(0, 1023) + "\n\n" + title.substr(0, 254) + "\n");
}

}  // namespace
}  // namespace refontis

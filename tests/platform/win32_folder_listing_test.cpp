// The Win32 folder listing on a real folder: every name comes back in the system form with its
// code page 932 text (a stand-in where code page 932 has no character), a folder longer than
// MAX_PATH is listed, and a folder that leads to another drive is not entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

class Win32FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ =
        std::wstring(temp) + L"refontis-listing-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(folder_.c_str());
  }
  void MakeFile(const std::wstring& name) {
    const std::wstring path = folder_ + name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot create a test file";
    CloseHandle(h);
    made_.push_back(path);
  }
  void MakeFolder(const std::wstring& name) {
    const std::wstring path = folder_ + name;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    made_.push_back(path);
  }

  std::wstring folder_;
  std::vector<std::wstring> made_;
  Win32Platform platform_;
};

std::string Utf8Of(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST_F(Win32FolderListingTest, EveryNameIsListedWithItsSystemFormAndItsCodePage932Text) {
  MakeFile(L"plain.otf");
  MakeFile(L"\u65E5\u672C\u8A9E.otf");  // 日本語.otf
  MakeFile(L"\u30BD\u8868.otf");        // ソ表.otf: trail bytes 0x5C
  MakeFile(L"\uFF76\uFF85.otf");        // ｶﾅ.otf, half-width
  MakeFile(L"\uD55C.otf");              // Korean: no code page 932 form
  MakeFile(L"a\u00A5b.otf");            // yen sign: its look-alike would be a backslash
  MakeFile(L"\u00E9t\u00E9.otf");       // été: its look-alike would be "ete"
  MakeFolder(L"\u00C5");                // a folder of such a name is walked all the same
  MakeFolder(L"Mac\u301C");             // WAVE DASH: code page 932's 〜 is U+FF5E
  const auto entries = platform_.ListFolder(WideToSystemForm(folder_));
  ASSERT_TRUE(entries.has_value());
  struct Expected {
    std::string system;
    std::string shown;
    bool exact;
  };
  std::vector<Expected> expected = {
      {".", ".", true},
      {"..", "..", true},
      {"plain.otf", "plain.otf", true},
      {Utf8Of(u8"\u65E5\u672C\u8A9E.otf"), "\x93\xFA\x96\x7B\x8C\xEA.otf", true},
      {Utf8Of(u8"\u30BD\u8868.otf"), "\x83\x5C\x95\x5C.otf", true},
      {Utf8Of(u8"\uFF76\uFF85.otf"), "\xB6\xC5.otf", true},
      {Utf8Of(u8"\uD55C.otf"), "\x81\xAC.otf", false},
      {Utf8Of(u8"a\u00A5b.otf"),
       "a\x81\xAC"
       "b.otf",
       false},
      {Utf8Of(u8"\u00E9t\u00E9.otf"), "\x81\xACt\x81\xAC.otf", false},
      {Utf8Of(u8"\u00C5"), "\x81\xAC", false},
      {Utf8Of(u8"Mac\u301C"), "Mac\x81\xAC", false},
  };
  ASSERT_EQ(entries->size(), expected.size());
  for (const Expected& e : expected) {
    const auto it = std::find_if(entries->begin(), entries->end(),
                                 [&](const FolderEntry& f) { return f.SystemName() == e.system; });
    ASSERT_NE(it, entries->end()) << e.system;
    EXPECT_EQ(it->name, e.shown) << e.system;
    EXPECT_EQ(it->exact, e.exact) << e.system;
  }
  // The folder of a name without a code page 932 form is listed through its system name.
  ASSERT_TRUE(platform_.ListFolder(WideToSystemForm(folder_) + Utf8Of(u8"\u00C5\\")));
}

TEST_F(Win32FolderListingTest, AFolderPathLongerThanMaxPathIsListedAndItsFileOpened) {
  // Seven folders of 40 characters: the path passes MAX_PATH below the fifth or sixth.
  std::wstring path = folder_;
  for (int level = 0; level < 7; ++level) {
    const std::wstring name = std::wstring(39, L'a' + level) + L"\u00E9";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + path + name).c_str(), nullptr));
    made_.push_back(L"\\\\?\\" + path + name);
    path += name + L"\\";
  }
  ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
  const std::wstring file = path + L"\u65E5.otf";
  HANDLE h = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(h, "OTTO", 4, &wrote, nullptr));
  CloseHandle(h);
  made_.push_back(L"\\\\?\\" + file);

  const auto entries = platform_.ListFolder(WideToSystemForm(path));
  ASSERT_TRUE(entries.has_value());
  const auto font = std::find_if(entries->begin(), entries->end(),
                                 [](const FolderEntry& e) { return e.name == "\x93\xFA.otf"; });
  ASSERT_NE(font, entries->end());
  const auto bytes =
      ReadWholeFile(platform_, WideToSystemForm(path) + font->SystemName(), ShareMode::kShared, 0);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "OTTO");
  // The installed file of an update job, opened the same way.
  const auto installed = platform_.OpenInstalledFile(WideToSystemForm(path) + font->SystemName());
  ASSERT_NE(installed, nullptr);
  const auto content = installed->Content(0);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(std::string(content->begin(), content->end()), "OTTO");
  // The system tells the held folder's file system: the test prefix's drive is one whose rename
  // replaces a name in one step (Wine reports its disks as NTFS).
  EXPECT_EQ(installed->NonAtomicFileSystem(), "");
}

std::optional<DWORD> VolumeSerial(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok ? std::optional<DWORD>(info.dwVolumeSerialNumber) : std::nullopt;
}

// C:\refontis-links\ is made beforehand (make_wine_links.sh under Wine): "same-drive" links to
// "target" beside it, "other-drive" to a folder of another drive.
TEST(Win32FolderLinks, AFolderLinkToAnotherDriveIsNotEntered) {
  const std::wstring root = L"C:\\refontis-links\\";
  const DWORD same = GetFileAttributesW((root + L"same-drive").c_str());
  const DWORD other = GetFileAttributesW((root + L"other-drive").c_str());
  ASSERT_NE(other, INVALID_FILE_ATTRIBUTES) << "the links were not made";
  ASSERT_NE(same, INVALID_FILE_ATTRIBUTES) << "the links were not made";
  // The setup is what it claims: two redirected folders, one of them on another volume.
  ASSERT_EQ(same & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  ASSERT_EQ(other & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  ASSERT_EQ(VolumeSerial(root + L"same-drive\\"), VolumeSerial(root));
  ASSERT_NE(VolumeSerial(root + L"other-drive\\"), VolumeSerial(root));

  Win32Platform platform;
  const auto entries = platform.ListFolder("C:\\refontis-links\\");
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "same-drive", "target"}));
}

TEST(WideText, ExactConversionRefusesLostAndLookAlikeCharacters) {
  EXPECT_EQ(WideToCp932Exact(L"\u30BD\u8868"), std::optional<std::string>("\x83\x5C\x95\x5C"));
  EXPECT_EQ(WideToCp932Exact(L""), std::optional<std::string>(""));
  for (const wchar_t* lost : {L"\uD55C", L"a\u00A5", L"\u00E9", L"\U0001F600"}) {
    EXPECT_EQ(WideToCp932Exact(lost), std::nullopt) << static_cast<unsigned>(lost[0]);
  }
  EXPECT_EQ(Cp932ToWide("\x83\x5C"), std::optional<std::wstring>(L"\u30BD"));
  EXPECT_EQ(Cp932ToWide("ab\x83"), std::nullopt);  // a lead byte without its trail byte
}

}  // namespace
}  // namespace refontis::platform

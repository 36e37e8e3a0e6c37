// The back-end's real folder listing against a model of documented Windows: cloud placeholders
// whose data is not on the disk are never opened (the search opens what the listing gives, and
// opening or listing such an entry downloads it), other reparse points are ordinary entries, and
// only name surrogates that stay on the volume are walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32_model/model_calls.h"

namespace refontis::test::win32_model {
namespace {

const std::wstring kFolder = L"C:\\Users\\u\\OneDrive";

struct Listed {
  const wchar_t* name;
  DWORD attributes;
  DWORD tag;
  bool directory;
  bool expected;  // the walk sees it
};

// What the search does with a listing: opens every file listed for reading and lists every
// folder listed, as the walk would.
void OpenWhatTheSearchWould(DocumentedWindows& m, const std::vector<platform::FolderEntry>& entries,
                            const std::wstring& folder) {
  for (const auto& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::wstring path = folder + L"\\" + std::wstring(entry.name.begin(), entry.name.end());
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      WIN32_FIND_DATAW data{};
      const HANDLE find = m.FindFirstFileW((path + L"\\*").c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) m.FindClose(find);
    } else {
      const HANDLE h =
          m.CreateFileW(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << entry.name;
      uint8_t buffer[16];
      DWORD read = 0;
      m.ReadFile(h, buffer, sizeof buffer, &read, nullptr);
      m.CloseHandle(h);
    }
  }
}

TEST(Win32ListingModel, PlaceholdersOffTheDiskAreLeftOutAndOtherReparsePointsAreOrdinary) {
  const DWORD reparse = FILE_ATTRIBUTE_REPARSE_POINT;
  const Listed cases[] = {
      {L"plain.otf", FILE_ATTRIBUTE_ARCHIVE, 0, false, true},
      {L"online-only.otf", reparse | kAttributeRecallOnDataAccess, kTagCloud6, false, false},
      {L"recall-on-open.otf", reparse | kAttributeRecallOnOpen, kTagCloud6, false, false},
      {L"offline.otf", reparse | FILE_ATTRIBUTE_OFFLINE, kTagCloud6, false, false},
      {L"hydrated.otf", reparse | FILE_ATTRIBUTE_ARCHIVE, kTagCloud6, false, true},
      {L"pinned.otf", reparse | 0x00080000 /*PINNED*/, kTagCloud6, false, true},
      {L"deduplicated.otf", reparse | FILE_ATTRIBUTE_SPARSE_FILE, kTagDedup, false, true},
      {L"compressed.otf", reparse, kTagWof, false, true},
      {L"Online folder", reparse | kAttributeRecallOnOpen, kTagCloud6, true, false},
      {L"Synced folder", reparse, kTagCloud6, true, true},
  };
  DocumentedWindows m;
  m.MakeFolder(L"C:\\Users");
  m.MakeFolder(L"C:\\Users\\u");
  m.MakeFolder(kFolder);
  m.MakeFolder(L"C:\\Elsewhere");
  m.MakeFolder(L"D:\\Far");
  for (const auto& c : cases) {
    const std::wstring path = kFolder + L"\\" + c.name;
    const NodeId id = c.directory ? m.MakeFolder(path) : m.MakeFile(path, {1, 2, 3, 4});
    m.At(id).attributes |= c.attributes;
    m.At(id).reparseTag = c.tag;
  }
  m.MakeLink(kFolder + L"\\Junction here", L"C:\\Elsewhere", kTagMountPoint, true);
  m.MakeLink(kFolder + L"\\Junction away", L"D:\\Far", kTagMountPoint, true);
  m.StartRecording();

  std::optional<std::vector<platform::FolderEntry>> entries;
  {
    ModelBinding binding(m);
    entries = platform::ListFolderWith(ModelFileCalls(), "C:\\Users\\u\\OneDrive\\");
  }
  ASSERT_TRUE(entries);
  EXPECT_EQ(m.downloads, 0) << "the listing itself fetched a placeholder";
  EXPECT_EQ(m.OpenCount(Actor::kProgram), 0);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  auto listed = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const auto& c : cases) {
    const std::string name(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(listed(name), c.expected) << name;
  }
  EXPECT_TRUE(listed("Junction here")) << "a junction on the same volume is walked";
  EXPECT_FALSE(listed("Junction away")) << "a junction to another volume is not";
  // The listing says which entries are folders, so the walk enters them and opens the rest.
  for (const auto& e : *entries) {
    if (e.name == "Synced folder" || e.name == "Junction here") {
      EXPECT_NE(e.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << e.name;
    }
    if (e.name == "hydrated.otf") {
      EXPECT_EQ(e.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  }
  OpenWhatTheSearchWould(m, *entries, kFolder);
  EXPECT_EQ(m.downloads, 0) << "the search would fetch a placeholder";
}

TEST(Win32ListingModel, AFailedListingIsNoListing) {
  DocumentedWindows m;
  m.MakeFolder(L"C:\\Fonts");
  m.MakeFile(L"C:\\Fonts\\a.otf", {1});
  m.StartRecording();
  m.faults = {{"FindFirstFileW", 1, true, ERROR_ACCESS_DENIED}};
  ModelBinding binding(m);
  EXPECT_FALSE(platform::ListFolderWith(ModelFileCalls(), "C:\\Fonts\\"));
  EXPECT_FALSE(platform::ListFolderWith(ModelFileCalls(), "C:\\Missing\\"));
}

}  // namespace
}  // namespace refontis::test::win32_model

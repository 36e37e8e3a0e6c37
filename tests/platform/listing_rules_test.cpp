// Which listed entries a walk may see: lost characters, folders that lead off the drive, and
// reparse points that are no links.
#include "platform/listing_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace refontis::platform {
namespace {

constexpr uint32_t kFolder = kAttributeDirectory;
constexpr uint32_t kLink = kAttributeDirectory | kAttributeReparsePoint;

std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST(WalkableEntries, RedirectedFoldersAreEnteredOnlyOnTheSameVolume) {
  const std::map<std::string, LinkTarget> targets = {
      {"junction-same", LinkTarget::kSameVolume},
      {"junction-to-d", LinkTarget::kOtherVolume},   // a junction to another drive
      {"mounted-volume", LinkTarget::kOtherVolume},  // a volume mounted in a folder
      {"link-to-share", LinkTarget::kUnknown},       // a network share out of reach
  };
  const std::vector<ListedEntry> listed = {
      {".", kFolder},
      {"..", kFolder},
      {"junction-same", kLink, kReparseTagMountPoint},
      {"junction-to-d", kLink, kReparseTagMountPoint},
      {"mounted-volume", kLink, kReparseTagMountPoint},
      {"link-to-share", kLink, kReparseTagSymlink},
      {"plain", kFolder},
      {"font-link.otf", kAttributeReparsePoint, kReparseTagSymlink},  // read like a file
      {"font.otf", 0x20},
  };
  std::vector<std::string> asked;
  const auto entries = WalkableEntries(listed, [&](const std::string& name) {
    asked.push_back(name);
    return targets.at(name);
  });
  EXPECT_EQ(Names(entries), (std::vector<std::string>{".", "..", "junction-same", "plain",
                                                      "font-link.otf", "font.otf"}));
  // Only redirected folders cost a look at their target.
  EXPECT_EQ(asked, (std::vector<std::string>{"junction-same", "junction-to-d", "mounted-volume",
                                             "link-to-share"}));
  EXPECT_EQ(entries[2].attributes, kLink);
  EXPECT_EQ(entries[5].attributes, 0x20u);
}

TEST(WalkableEntries, NamesWithLostCharactersAreLeftOut) {
  const std::vector<ListedEntry> listed = {
      {std::nullopt, 0},  // code page 932 cannot hold the name
      {"a?b.otf", 0},     // the system put '?' for a lost character
      {"?", kFolder},
      {"\x83\x5C.otf", 0},            // "ソ.otf": a trail byte 0x5C is no separator
      {"\x93\xFA\x96\x7B", kFolder},  // "日本"
      {"", 0},
  };
  const auto entries = WalkableEntries(listed, [](const std::string&) {
    ADD_FAILURE() << "no redirected folder here";
    return LinkTarget::kUnknown;
  });
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"\x83\x5C.otf", "\x93\xFA\x96\x7B"}));
}

// An entry listed with its system name is kept whatever code page 932 makes of it: shown with
// the stand-in, marked inexact, and a redirected folder of such a name is asked for by the name
// that reaches it.
TEST(WalkableEntries, NamesWithASystemFormAreKeptWithTheirText) {
  const std::string jose = "Jos\xC3\xA9";  // UTF-8, as the system names it
  const std::vector<ListedEntry> listed = {
      {std::nullopt, kFolder, 0, jose, "Jos\x81\xAC"},
      {"\x93\xFA.otf", 0x20, 0, std::string("\xE6\x97\xA5.otf"), "\x93\xFA.otf"},
      {"plain.otf", 0x20, 0, std::string("plain.otf"), "plain.otf"},
      {std::nullopt, kLink, kReparseTagSymlink, std::string("\xC3\xA9-link"), "\x81\xAC-link"},
      {std::nullopt, 0x20, 0, std::string(), ""},  // no name at all
  };
  std::vector<std::string> asked;
  const auto entries = WalkableEntries(listed, [&](const std::string& name) {
    asked.push_back(name);
    return LinkTarget::kOtherVolume;
  });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Jos\x81\xAC");
  EXPECT_EQ(entries[0].SystemName(), jose);
  EXPECT_FALSE(entries[0].exact);
  EXPECT_EQ(entries[1].name, "\x93\xFA.otf");
  EXPECT_EQ(entries[1].SystemName(), "\xE6\x97\xA5.otf");
  EXPECT_TRUE(entries[1].exact);
  EXPECT_EQ(entries[2].SystemName(), "plain.otf");
  EXPECT_FALSE(entries[2].systemName.has_value()) << "nothing kept twice";
  EXPECT_EQ(asked, (std::vector<std::string>{"\xC3\xA9-link"}));
}

// Cloud, deduplicated and compressed files are reparse points too, and ordinary files: found and
// walked like any other. A placeholder whose data is in the cloud is never offered: opening it
// would download it.
TEST(WalkableEntries, OnlyNameSurrogatesAreLinksAndCloudOnlyEntriesAreLeftOut) {
  constexpr uint32_t kCloudTag = 0x9000001A;  // IO_REPARSE_TAG_CLOUD_1
  constexpr uint32_t kDedupTag = 0x80000013;  // IO_REPARSE_TAG_DEDUP
  constexpr uint32_t kWofTag = 0x80000017;    // IO_REPARSE_TAG_WOF (compact /EXE)
  constexpr uint32_t kArchive = 0x20;
  struct Case {
    const char* name;
    uint32_t attributes;
    uint32_t tag;
    bool offered;
    bool asksWhereItLeads;
  };
  const Case cases[] = {
      {"hydrated.otf", kArchive | kAttributeReparsePoint, kCloudTag, true, false},
      {"deduplicated.otf", kArchive | kAttributeReparsePoint, kDedupTag, true, false},
      {"compressed.otf", kArchive | kAttributeReparsePoint, kWofTag, true, false},
      {"OneDrive", kFolder | kAttributeReparsePoint, kCloudTag, true, false},
      {"online-only.otf", kArchive | kAttributeReparsePoint | kAttributeRecallOnDataAccess,
       kCloudTag, false, false},
      {"recall-on-open.otf", kArchive | kAttributeRecallOnOpen, 0, false, false},
      {"offline.otf", kArchive | kAttributeOffline, 0, false, false},
      {"online-only-folder", kFolder | kAttributeReparsePoint | kAttributeRecallOnOpen, kCloudTag,
       false, false},
      {"junction", kLink, kReparseTagMountPoint, true, true},
      {"symlinked-folder", kLink, kReparseTagSymlink, true, true},
      {"untold-tag", kLink, 0, true, true},  // no tag given: it may lead anywhere
  };
  for (const Case& c : cases) {
    bool asked = false;
    const auto entries = WalkableEntries({{c.name, c.attributes, c.tag}}, [&](const std::string&) {
      asked = true;
      return LinkTarget::kSameVolume;
    });
    EXPECT_EQ(entries.size(), c.offered ? 1u : 0u) << c.name;
    EXPECT_EQ(asked, c.asksWhereItLeads) << c.name;
  }
}

}  // namespace
}  // namespace refontis::platform

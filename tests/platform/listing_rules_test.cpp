// Which listed entries a walk may see: lost characters and folders that lead off the drive.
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
      {"junction-same", kLink},
      {"junction-to-d", kLink},
      {"mounted-volume", kLink},
      {"link-to-share", kLink},
      {"plain", kFolder},
      {"font-link.otf", kAttributeReparsePoint},  // a linked file is read like a file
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

}  // namespace
}  // namespace refontis::platform

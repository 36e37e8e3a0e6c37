// The resource-section rewrite on a small PE image laid out by hand here: what it keeps, what it
// replaces, and how it refuses damaged or unsuitable images (never reading past the bytes).
#include "make_updater/pe_rewrite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "make_updater/pe_resource_tree.h"

namespace refontis::tools {
namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, size_t at, uint32_t v, size_t width = 4) {
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get(const Bytes& b, size_t at, size_t width = 4) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Offsets of the hand-made image.
constexpr size_t kCoff = 0x44, kOptional = 0x58, kDirectories = kOptional + 96;
constexpr size_t kSections = kOptional + 0xE0;
constexpr size_t kRsrc = 0x400, kReloc = 0x600;
constexpr size_t kRelocHeader = kSections + 2 * 40;

void Section(Bytes& b, int index, const char* name, uint32_t vsize, uint32_t rva,
             uint32_t rawPointer, uint32_t flags) {
  const size_t at = kSections + 40 * static_cast<size_t>(index);
  for (size_t i = 0; name[i] != '\0'; ++i) b[at + i] = static_cast<uint8_t>(name[i]);
  Put(b, at + 8, vsize);
  Put(b, at + 12, rva);
  Put(b, at + 16, 0x200);
  Put(b, at + 20, rawPointer);
  Put(b, at + 36, flags);
}

// A 32-bit image: .text, .rsrc holding one version-like resource (type 16, id 1, Japanese,
// "VERS"), and discardable .reloc after it.
Bytes SmallImage() {
  Bytes b(0x800, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put(b, 0x3C, 0x40);
  Put(b, 0x40, 0x00004550);
  Put(b, kCoff + 0, 0x14C, 2);
  Put(b, kCoff + 2, 3, 2);
  Put(b, kCoff + 16, 0xE0, 2);
  Put(b, kOptional + 0, 0x10B, 2);
  Put(b, kOptional + 32, 0x1000);
  Put(b, kOptional + 36, 0x200);
  Put(b, kOptional + 56, 0x4000);
  Put(b, kOptional + 60, 0x200);
  Put(b, kOptional + 92, 16);
  Put(b, kDirectories + 8 * 2, 0x2000);
  Put(b, kDirectories + 8 * 2 + 4, 0x5C);
  Put(b, kDirectories + 8 * 5, 0x3000);
  Put(b, kDirectories + 8 * 5 + 4, 8);
  Section(b, 0, ".text", 0x10, 0x1000, 0x200, 0x60000020);
  Section(b, 1, ".rsrc", 0x5C, 0x2000, kRsrc, 0x40000040);
  Section(b, 2, ".reloc", 8, 0x3000, kReloc, 0x42000040);
  Put(b, kRsrc + 14, 1, 2);  // root: one id entry
  Put(b, kRsrc + 0x10, 16);
  Put(b, kRsrc + 0x14, 0x80000018);
  Put(b, kRsrc + 0x18 + 14, 1, 2);  // type 16: one name
  Put(b, kRsrc + 0x28, 1);
  Put(b, kRsrc + 0x2C, 0x80000030);
  Put(b, kRsrc + 0x30 + 14, 1, 2);  // name 1: one language
  Put(b, kRsrc + 0x40, 0x411);
  Put(b, kRsrc + 0x44, 0x48);
  Put(b, kRsrc + 0x48, 0x2058);  // data entry: RVA, size
  Put(b, kRsrc + 0x4C, 4);
  for (int i = 0; i < 4; ++i) b[kRsrc + 0x58 + static_cast<size_t>(i)] = "VERS"[i];
  for (int i = 0; i < 8; ++i) b[kReloc + static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
  return b;
}

std::vector<ResourceLeaf> Leaves(const Bytes& image) {
  const uint32_t rva = Get(image, kDirectories + 16);
  const size_t header = kSections + 40;
  const uint32_t pointer = Get(image, header + 20), raw = Get(image, header + 16);
  const auto leaves =
      ReadResourceTree(std::span(image).subspan(pointer, raw),
                       [&](uint32_t at, uint32_t size) -> std::optional<std::span<const uint8_t>> {
                         if (at < rva || at - rva > raw || raw - (at - rva) < size)
                           return std::nullopt;
                         return std::span(image).subspan(pointer + (at - rva), size);
                       });
  return leaves.value_or(std::vector<ResourceLeaf>{});
}

TEST(PeRewrite, KeepsEveryOtherResourceAndCarriesTheData) {
  const Bytes original = SmallImage();
  const Bytes ini = {'[', 'A', ']'};
  const Bytes patch(5000, 0x5A);  // larger than the old section: the relocations move
  const PeRewrite made =
      ReplaceDataResources(original, {{"INIFILE", 2000, ini}, {"FONT_PA", 2001, patch}});
  ASSERT_EQ(made.problem, "");
  const auto leaves = Leaves(made.image);
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_EQ(leaves[0].type, NamedKey("FONT_PA"));  // named types first, in code-unit order
  EXPECT_EQ(leaves[0].bytes, patch);
  EXPECT_EQ(leaves[1].type, NamedKey("INIFILE"));
  EXPECT_EQ(leaves[1].name, IdKey(2000));
  EXPECT_EQ(leaves[1].bytes, ini);
  EXPECT_EQ(leaves[1].language, 0x411);  // the language the program's own resources use
  EXPECT_EQ(leaves[2].type, IdKey(16));
  EXPECT_EQ(leaves[2].bytes, (Bytes{'V', 'E', 'R', 'S'}));

  // The relocations moved by whole pages behind the grown section, their bytes and directory
  // entry with them; the image size covers them.
  const uint32_t relocRva = Get(made.image, kRelocHeader + 12);
  const uint32_t relocPointer = Get(made.image, kRelocHeader + 20);
  EXPECT_EQ(relocRva, 0x2000u + 0x2000u);
  EXPECT_EQ(Get(made.image, kDirectories + 8 * 5), relocRva);
  EXPECT_EQ(Bytes(made.image.begin() + relocPointer, made.image.begin() + relocPointer + 8),
            Bytes(original.begin() + kReloc, original.begin() + kReloc + 8));
  EXPECT_EQ(Get(made.image, kOptional + 56), relocRva + 0x1000u);
  EXPECT_EQ(Bytes(made.image.begin(), made.image.begin() + kOptional + 8),
            Bytes(original.begin(), original.begin() + kOptional + 8));
  EXPECT_NE(Get(made.image, kOptional + 64), 0u);  // the checksum is filled in

  // Made again from the made program: the same bytes (the old data is dropped, not kept).
  const PeRewrite again =
      ReplaceDataResources(made.image, {{"INIFILE", 2000, ini}, {"FONT_PA", 2001, patch}});
  EXPECT_EQ(again.image, made.image);
}

// An updater made from another updater (the demo's, say) carries the new maker's product codes
// only: the earlier program's codes are data, dropped with its configuration and patches, also
// when the new data brings none of its own.
TEST(PeRewrite, TheProductCodesOfAnEarlierUpdaterMakeWayForTheMakers) {
  const Bytes demoCodes = {'4', '0', '1', '0', '1', ',', '4', '0', '1', '0', '2'};
  const Bytes makersCodes = {'1', '2', '3', '4', '5', ',', '6', '7', '8', '9', '0'};
  const PeRewrite demo = ReplaceDataResources(
      SmallImage(),
      {{"INIFILE", 2000, {'d'}}, {"FONT_PA", 2001, {'p'}}, {"PRODCODE", 1, demoCodes}});
  ASSERT_EQ(demo.problem, "");
  struct MakerCase {
    const char* what;
    std::vector<DataResource> data;
    std::vector<Bytes> codes;  // the PRODCODE leaves of the made program
  };
  const std::vector<MakerCase> cases = {
      {"the maker's codes",
       {{"INIFILE", 2000, {'m'}}, {"PRODCODE", 1, makersCodes}},
       {makersCodes}},
      {"no codes", {{"INIFILE", 2000, {'m'}}}, {}},
  };
  for (const MakerCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PeRewrite made = ReplaceDataResources(demo.image, c.data);
    ASSERT_EQ(made.problem, "");
    std::vector<Bytes> codes;
    std::vector<ResourceKey> types;
    for (const ResourceLeaf& leaf : Leaves(made.image)) {
      types.push_back(leaf.type);
      if (leaf.type == NamedKey("PRODCODE")) {
        EXPECT_EQ(leaf.name, IdKey(1));
        EXPECT_EQ(leaf.language, 0x411);
        codes.push_back(leaf.bytes);
      }
    }
    EXPECT_EQ(codes, c.codes);
    // The demo's patch went too; the program's own resource stayed.
    EXPECT_EQ(types.front(), NamedKey("INIFILE"));
    EXPECT_EQ(types.back(), IdKey(16));
    EXPECT_EQ(types.size(), 2 + c.codes.size());
  }
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> spoil;
  const char* problem;
};

TEST(PeRewrite, RefusesImagesItCannotRewrite) {
  const Damage cases[] = {
      {"no MZ", [](Bytes& b) { b[0] = 'Z'; }, "is not a Windows program"},
      {"cut inside the headers", [](Bytes& b) { b.resize(0x100); }, "is not a Windows program"},
      {"PE header offset past the end", [](Bytes& b) { Put(b, 0x3C, 0xFFFFFFF0); },
       "is not a Windows program"},
      {"more sections than the file holds", [](Bytes& b) { Put(b, kCoff + 2, 0xFFFF, 2); },
       "is not a Windows program"},
      {"section data past the end", [](Bytes& b) { Put(b, kRelocHeader + 20, 0x10000); },
       "is not a Windows program"},
      {"signed", [](Bytes& b) { Put(b, kDirectories + 8 * 4 + 4, 8); }, "is signed already"},
      {"no resource directory", [](Bytes& b) { Put(b, kDirectories + 16, 0); },
       "has no resource section"},
      {"an entry count past the section", [](Bytes& b) { Put(b, kRsrc + 14, 0xFFFF, 2); },
       "damaged resource section"},
      {"a table that holds itself", [](Bytes& b) { Put(b, kRsrc + 0x2C, 0x80000018); },
       "damaged resource section"},
      {"a table offset past the section", [](Bytes& b) { Put(b, kRsrc + 0x14, 0x8000FFF0); },
       "damaged resource section"},
      {"a name offset past the section", [](Bytes& b) { Put(b, kRsrc + 0x10, 0xFFFFFFF0); },
       "damaged resource section"},
      {"data outside the image", [](Bytes& b) { Put(b, kRsrc + 0x48, 0x9000); },
       "damaged resource section"},
      {"data longer than its section", [](Bytes& b) { Put(b, kRsrc + 0x4C, 0xFFFFFFFF); },
       "damaged resource section"},
      {"a leaf where a table belongs", [](Bytes& b) { Put(b, kRsrc + 0x14, 0x48); },
       "damaged resource section"},
      {"a section needed at run time after the resources",
       [](Bytes& b) { Put(b, kRelocHeader + 36, 0x40000040); }, "needs at run time"},
      {"other data inside the resource section",
       [](Bytes& b) { Put(b, kDirectories + 8 * 5, 0x2010); }, "shares its resource section"},
  };
  for (const auto& c : cases) {
    Bytes image = SmallImage();
    c.spoil(image);
    const PeRewrite made = ReplaceDataResources(image, {{"INIFILE", 2000, {'x'}}});
    EXPECT_NE(made.problem.find(c.problem), std::string::npos) << c.what << ": " << made.problem;
    EXPECT_TRUE(made.image.empty()) << c.what;
  }
}

}  // namespace
}  // namespace refontis::tools

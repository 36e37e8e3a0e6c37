// A copy of a prebuilt Windows program with its data resources (kDataResourceTypes)
// replaced and every other resource, section and header kept.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace refontis::tools {

// The resource types that hold a maker's data: the configuration, the patches, the compressed
// payload that carries those two, and the product codes. Those of the prebuilt program all make
// way for the maker's.
inline constexpr const char* kDataResourceTypes[] = {"INIFILE", "FONT_PA", "PAYLOAD", "PRODCODE"};

struct DataResource {
  std::string type;  // one of kDataResourceTypes
  uint16_t id = 0;
  std::vector<uint8_t> bytes;
};

struct PeRewrite {
  std::vector<uint8_t> image;  // empty when refused
  std::string problem;         // why it was refused: "is signed already: ..." and the like
};

// Whether the bytes start as a Windows program does ("MZ").
bool LooksLikePe(std::span<const uint8_t> file);

// The program `file` with every resource of a kDataResourceTypes type dropped and `data` added
// in their place. Refused: no PE image, a signature (signing must come last), no resource section,
// a damaged resource tree, or a section after the resources that the program needs at run time
// (only discardable ones, such as the relocations, can be moved).
PeRewrite ReplaceDataResources(std::span<const uint8_t> file,
                               const std::vector<DataResource>& data);

// The program's resources of a kDataResourceTypes type, in the tree's order; nothing when it
// is no PE image or its resource tree is damaged.
std::optional<std::vector<DataResource>> ReadDataResources(std::span<const uint8_t> file);

}  // namespace refontis::tools

// A copy of a prebuilt Windows program with its INIFILE and FONT_PA resources replaced and
// every other resource, section and header kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace refontis::tools {

struct DataResource {
  std::string type;  // "INIFILE" or "FONT_PA"
  uint16_t id = 0;
  std::vector<uint8_t> bytes;
};

struct PeRewrite {
  std::vector<uint8_t> image;  // empty when refused
  std::string problem;         // why it was refused: "is signed already: ..." and the like
};

// Whether the bytes start as a Windows program does ("MZ").
bool LooksLikePe(std::span<const uint8_t> file);

// The program `file` with every INIFILE and FONT_PA resource dropped and `data` added in their
// place. Refused: no PE image, a signature (signing must come last), no resource section, a
// damaged resource tree, or a section after the resources that the program needs at run time
// (only discardable ones, such as the relocations, can be moved).
PeRewrite ReplaceDataResources(std::span<const uint8_t> file,
                               const std::vector<DataResource>& data);

}  // namespace refontis::tools

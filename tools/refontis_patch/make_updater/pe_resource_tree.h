// A Windows program's resource tree (type, name, language) as a flat list of leaves: read from
// the bytes of a resource section, and laid out again as a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace refontis::tools {

// A resource type or name: an integer id, or a UTF-16 text (then id is unused).
struct ResourceKey {
  bool named = false;
  uint16_t id = 0;
  std::u16string name;
  bool operator==(const ResourceKey&) const = default;
};

struct ResourceLeaf {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::vector<uint8_t> bytes;
};

// The bytes at an image address, when they lie inside the file.
using ImageBytes =
    std::function<std::optional<std::span<const uint8_t>>(uint32_t rva, uint32_t size)>;

// The leaves of the tree that starts at the first byte of `directory`. Every offset is checked
// against the bytes given; a tree deeper than three levels, with a loop, or with data outside
// the image gives nothing.
std::optional<std::vector<ResourceLeaf>> ReadResourceTree(std::span<const uint8_t> directory,
                                                          const ImageBytes& data);

// A resource section for these leaves, placed at image address `rva`: tables, then names, then
// data entries, then the data (each 8-byte aligned). Named entries come first, in code-unit
// order, then integer ids in ascending order, as the system's lookup expects.
std::vector<uint8_t> WriteResourceTree(const std::vector<ResourceLeaf>& leaves, uint32_t rva);

ResourceKey NamedKey(const std::string& ascii);
ResourceKey IdKey(uint16_t id);

}  // namespace refontis::tools

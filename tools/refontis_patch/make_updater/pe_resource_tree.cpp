// Reading and writing the three-level resource directory of a PE image.
#include "make_updater/pe_resource_tree.h"

#include <algorithm>
#include <map>
#include <set>

#include "make_updater/little_endian.h"

namespace refontis::tools {
namespace {

// kSubdirectory and kNamedEntry share the top bit, but one flags an entry's target as a table and
// the other flags its name field as a string offset.
constexpr uint32_t kSubdirectory = 0x80000000;
constexpr uint32_t kNamedEntry = 0x80000000;
// A table is a 16-byte header whose named-entry count is at +12 and id-entry count at +14,
// followed by one 8-byte entry for each.
constexpr size_t kTableSize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
// More entries than any program has: a damaged count is refused before it is walked.
constexpr uint32_t kMaxLeaves = 65536;

// Rounds up to a multiple of 8: 13 gives 16 and 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }

// Table and name offsets are taken relative to the start of dir_, while leaf data is fetched by
// image address through data_.
class TreeReader {
 public:
  TreeReader(std::span<const uint8_t> dir, const ImageBytes& data) : dir_(dir), data_(data) {}

  // Level 0 holds types, level 1 names and level 2 languages; `path` is filled in on the way down
  // and copied at each leaf. visited_ refuses a table reached twice, which stops loops, and level
  // > 2 refuses anything deeper.
  bool Walk(uint32_t table, int level, ResourceLeaf* path, std::vector<ResourceLeaf>* out) {
    if (level > 2 || !visited_.insert(table).second) return false;
    // The test `table > size` comes first so that the subtraction cannot wrap.
    if (table > dir_.size() || dir_.size() - table < kTableSize) return false;
    const uint32_t count = ReadLittle(dir_, table + 12, 2) + ReadLittle(dir_, table + 14, 2);
    // Dividing the room left, instead of multiplying count by 8, keeps the bound free of overflow.
    if ((dir_.size() - table - kTableSize) / kEntrySize < count) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = table + kTableSize + kEntrySize * i;
      const uint32_t name = ReadLittle(dir_, entry, 4);
      const uint32_t target = ReadLittle(dir_, entry + 4, 4);
      ResourceKey key;
      if (name & kNamedEntry) {
        if (!ReadName(name & ~kNamedEntry, &key.name)) return false;
        key.named = true;
      } else {
        // Only the low 16 bits of an id entry are kept. At level 2, a named entry leaves the
        // language at 0.
        key.id = static_cast<uint16_t>(name);
      }
      if (level == 0) path->type = key;
      if (level == 1) path->name = key;
      if (level == 2) path->language = key.id;
      const bool subdirectory = (target & kSubdirectory) != 0;
      // Subdirectories must appear exactly at levels 0 and 1, and data entries only at level 2.
      if (subdirectory != (level < 2)) return false;
      if (subdirectory) {
        if (!Walk(target & ~kSubdirectory, level + 1, path, out)) return false;
      } else if (!ReadLeaf(target, *path, out)) {
        return false;
      }
    }
    return true;
  }

 private:
  // A name is a 2-byte count of UTF-16 code units followed by the units themselves; a count that
  // runs past the end of the directory refuses the name.
  bool ReadName(uint32_t at, std::u16string* name) {
    if (at > dir_.size() || dir_.size() - at < 2) return false;
    const uint32_t length = ReadLittle(dir_, at, 2);
    if ((dir_.size() - at - 2) / 2 < length) return false;
    for (uint32_t i = 0; i < length; ++i)
      name->push_back(static_cast<char16_t>(ReadLittle(dir_, at + 2 + 2 * i, 2)));
    return true;
  }

  // A data entry holds the data's image address at +0, its size at +4 and its code page at +8. The
  // bytes are copied, so each leaf owns them.
  bool ReadLeaf(uint32_t at, const ResourceLeaf& path, std::vector<ResourceLeaf>* out) {
    // The cap counts leaves over the whole walk, not per table.
    if (out->size() >= kMaxLeaves) return false;
    if (at > dir_.size() || dir_.size() - at < kDataEntrySize) return false;
    const auto bytes = data_(ReadLittle(dir_, at, 4), ReadLittle(dir_, at + 4, 4));
    if (!bytes) return false;
    ResourceLeaf leaf = path;
    leaf.codePage = ReadLittle(dir_, at + 8, 4);
    leaf.bytes.assign(bytes->begin(), bytes->end());
    out->push_back(std::move(leaf));
    return true;
  }

  std::span<const uint8_t> dir_;
  // Held by reference: the ImageBytes given must outlive the reader, as it does within
  // ReadResourceTree.
  const ImageBytes& data_;
  std::set<uint32_t> visited_;
};

// Named keys first in code-unit order, then ids ascending.
struct KeyOrder {
  // u16string's < compares code units, so "A" sorts before "a", and every named key sorts before
  // every id.
  bool operator()(const ResourceKey& a, const ResourceKey& b) const {
    if (a.named != b.named) return a.named;
    return a.named ? a.name < b.name : a.id < b.id;
  }
};

using Languages = std::map<uint16_t, const ResourceLeaf*>;
using Names = std::map<ResourceKey, Languages, KeyOrder>;
using Types = std::map<ResourceKey, Names, KeyOrder>;

}  // namespace

// Each byte is widened on its own, so only ASCII text gives the same code units.
ResourceKey NamedKey(const std::string& ascii) {
  ResourceKey key;
  key.named = true;
  for (const char c : ascii) key.name.push_back(static_cast<char16_t>(c));
  return key;
}

ResourceKey IdKey(uint16_t id) {
  ResourceKey key;
  key.id = id;
  return key;
}

// The root table is at offset 0, and any failure anywhere discards every leaf read so far.
std::optional<std::vector<ResourceLeaf>> ReadResourceTree(std::span<const uint8_t> directory,
                                                          const ImageBytes& data) {
  std::vector<ResourceLeaf> leaves;
  ResourceLeaf path;
  TreeReader reader(directory, data);
  if (!reader.Walk(0, 0, &path, &leaves)) return std::nullopt;
  return leaves;
}

std::vector<uint8_t> WriteResourceTree(const std::vector<ResourceLeaf>& leaves, uint32_t rva) {
  Types types;
  // A later leaf with the same type, name and language replaces the earlier one in the map.
  for (const auto& leaf : leaves) types[leaf.type][leaf.name][leaf.language] = &leaf;

  // Sizes first: every table with its entries, then the names, the data entries, the data.
  size_t tables = kTableSize + kEntrySize * types.size();
  size_t nameBytes = 0, leafCount = 0, dataBytes = 0;
  auto addName = [&](const ResourceKey& key) {
    if (key.named) nameBytes += 2 + 2 * key.name.size();
  };
  for (const auto& [type, names] : types) {
    addName(type);
    tables += kTableSize + kEntrySize * names.size();
    for (const auto& [name, languages] : names) {
      addName(name);
      tables += kTableSize + kEntrySize * languages.size();
      for (const auto& [_, leaf] : languages) {
        ++leafCount;
        dataBytes += Align8(leaf->bytes.size());
      }
    }
  }
  const size_t namesAt = tables;
  // Table sizes are always 16 + 8n, so only the names area needs rounding up before the data
  // entries. One named type "INIFILE" with one name and one 10-byte leaf gives tables 72, names
  // 16, data entries at 88, data at 104 and a total of 120.
  const size_t entriesAt = Align8(namesAt + nameBytes);
  const size_t dataAt = entriesAt + kDataEntrySize * leafCount;
  // The buffer starts zero-filled, so padding and every table field left unwritten
  // (characteristics, timestamp, version) stay zero.
  std::vector<uint8_t> out(dataAt + dataBytes, 0);

  size_t nextTable = 0, nextName = namesAt, nextEntry = entriesAt, nextData = dataAt;
  // Writes only the two counts and returns the offset of the table's first entry; the table takes
  // the bytes the sizing pass counted for it.
  auto writeTable = [&](size_t named, size_t ids) {
    const size_t at = nextTable;
    WriteLittle(out, at + 12, static_cast<uint32_t>(named), 2);
    WriteLittle(out, at + 14, static_cast<uint32_t>(ids), 2);
    nextTable += kTableSize + kEntrySize * (named + ids);
    return at + kTableSize;
  };
  // A named key's string is written at the next free place in the names area, and its offset is
  // returned with the top bit set; an id is returned as is.
  auto keyField = [&](const ResourceKey& key) -> uint32_t {
    if (!key.named) return key.id;
    const size_t at = nextName;
    WriteLittle(out, at, static_cast<uint32_t>(key.name.size()), 2);
    for (size_t i = 0; i < key.name.size(); ++i) WriteLittle(out, at + 2 + 2 * i, key.name[i], 2);
    nextName += 2 + 2 * key.name.size();
    return kNamedEntry | static_cast<uint32_t>(at);
  };
  auto counts = [](const auto& map) {
    size_t named = 0;
    for (const auto& [key, _] : map) named += key.named ? 1 : 0;
    return std::pair<size_t, size_t>(named, map.size() - named);
  };

  // Breadth first: the root, then each type's table, then each name's table.
  auto [namedTypes, idTypes] = counts(types);
  size_t typeEntry = writeTable(namedTypes, idTypes);
  std::vector<std::pair<size_t, const Names*>> typeTables;
  for (const auto& [type, names] : types) {
    WriteLittle(out, typeEntry, keyField(type), 4);
    // The slot, entry + 4, gets the subdirectory offset only once the name table's place is known,
    // one pass later.
    typeTables.emplace_back(typeEntry + 4, &names);
    typeEntry += kEntrySize;
  }
  std::vector<std::pair<size_t, const Languages*>> nameTables;
  for (const auto& [slot, names] : typeTables) {
    // Tables are placed in the same map order they were sized in, so nextTable ends at exactly
    // `tables`.
    WriteLittle(out, slot, kSubdirectory | static_cast<uint32_t>(nextTable), 4);
    auto [namedNames, idNames] = counts(*names);
    size_t nameEntry = writeTable(namedNames, idNames);
    for (const auto& [name, languages] : *names) {
      WriteLittle(out, nameEntry, keyField(name), 4);
      nameTables.emplace_back(nameEntry + 4, &languages);
      nameEntry += kEntrySize;
    }
  }
  for (const auto& [slot, languages] : nameTables) {
    WriteLittle(out, slot, kSubdirectory | static_cast<uint32_t>(nextTable), 4);
    // Language tables hold ids only, so their named count is 0.
    size_t languageEntry = writeTable(0, languages->size());
    for (const auto& [language, leaf] : *languages) {
      WriteLittle(out, languageEntry, language, 4);
      WriteLittle(out, languageEntry + 4, static_cast<uint32_t>(nextEntry), 4);
      languageEntry += kEntrySize;
      // Data addresses are rva plus the offset within the tree, so the bytes are valid only when
      // placed at `rva`.
      WriteLittle(out, nextEntry, rva + static_cast<uint32_t>(nextData), 4);
      WriteLittle(out, nextEntry + 4, static_cast<uint32_t>(leaf->bytes.size()), 4);
      WriteLittle(out, nextEntry + 8, leaf->codePage, 4);
      nextEntry += kDataEntrySize;
      std::copy(leaf->bytes.begin(), leaf->bytes.end(), out.begin() + static_cast<long>(nextData));
      nextData += Align8(leaf->bytes.size());
    }
  }
  return out;
}

}  // namespace refontis::tools

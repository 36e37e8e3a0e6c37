// The resource section is rebuilt where it stands; the discardable sections after it (the base
// relocations) move by the change in its size, and nothing else moves.
#include "make_updater/pe_rewrite.h"

#include <algorithm>
#include <optional>

#include "make_updater/little_endian.h"
#include "make_updater/pe_resource_tree.h"

namespace refontis::tools {
namespace {

constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kSecurityDirectory = 4;
constexpr uint32_t kDebugDirectory = 6;
constexpr uint32_t kDiscardable = 0x02000000;
constexpr size_t kSectionHeaderSize = 40;

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { WriteLittle(b, at, v, 4); }

// Rounds up to the next multiple: 0x1234 with an alignment of 0x200 gives 0x1400. ReadHeaders
// refuses a zero alignment, which would divide by zero here.
uint64_t AlignUp(uint64_t n, uint32_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

struct Section {
  size_t header = 0;  // file offset of its header
  uint32_t virtualSize = 0, rva = 0, rawSize = 0, rawPointer = 0, flags = 0;
  uint32_t Span() const { return std::max(virtualSize, rawSize); }
};

struct Headers {
  size_t optional = 0, directories = 0;
  uint32_t directoryCount = 0, sectionAlignment = 0, fileAlignment = 0;
  size_t symbolTablePointer = 0;
  std::vector<Section> sections;
};

// e_lfanew at 0x3C leads to the "PE\0\0" signature. The COFF header gives the section count at +6,
// the symbol table pointer at +12 and the optional header's size at +20, with the optional header
// at +24. Magic 0x10B (PE32) or 0x20B (PE32+) places the directory count at 92 or 108.
std::optional<Headers> ReadHeaders(std::span<const uint8_t> f) {
  if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') return std::nullopt;
  const uint32_t pe = ReadLittle(f, 0x3C, 4);
  if (pe > f.size() || f.size() - pe < 24 || ReadLittle(f, pe, 4) != 0x00004550)
    return std::nullopt;
  Headers h;
  const uint32_t sectionCount = ReadLittle(f, pe + 6, 2);
  const uint32_t optionalSize = ReadLittle(f, pe + 20, 2);
  h.symbolTablePointer = pe + 12;
  h.optional = pe + 24;
  if (f.size() - h.optional < optionalSize || optionalSize < 96) return std::nullopt;
  const uint32_t magic = ReadLittle(f, h.optional, 2);
  if (magic != 0x10B && magic != 0x20B) return std::nullopt;
  const size_t countAt = h.optional + (magic == 0x20B ? 108 : 92);
  h.directories = countAt + 4;
  if (countAt + 4 > h.optional + optionalSize) return std::nullopt;
  // At most 16 directories are used, whatever the header claims.
  h.directoryCount = std::min<uint32_t>(ReadLittle(f, countAt, 4), 16);
  if (h.directories + 8 * h.directoryCount > h.optional + optionalSize) return std::nullopt;
  h.sectionAlignment = ReadLittle(f, h.optional + 32, 4);
  h.fileAlignment = ReadLittle(f, h.optional + 36, 4);
  if (h.fileAlignment == 0 || h.sectionAlignment == 0) return std::nullopt;
  const size_t table = h.optional + optionalSize;
  // Division rather than multiplication keeps the section table bound free of overflow.
  if ((f.size() - table) / kSectionHeaderSize < sectionCount) return std::nullopt;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    Section s;
    s.header = table + kSectionHeaderSize * i;
    s.virtualSize = ReadLittle(f, s.header + 8, 4);
    s.rva = ReadLittle(f, s.header + 12, 4);
    s.rawSize = ReadLittle(f, s.header + 16, 4);
    s.rawPointer = ReadLittle(f, s.header + 20, 4);
    s.flags = ReadLittle(f, s.header + 36, 4);
    // Each section's raw data must lie wholly inside the file; sections with no raw data are
    // exempt.
    if (s.rawSize != 0 && (s.rawPointer > f.size() || f.size() - s.rawPointer < s.rawSize))
      return std::nullopt;
    h.sections.push_back(s);
  }
  return h;
}

// Gives {rva, size}; an index past the count gives {0, 0}, which callers treat as absent.
std::pair<uint32_t, uint32_t> Directory(std::span<const uint8_t> f, const Headers& h,
                                        uint32_t index) {
  if (index >= h.directoryCount) return {0, 0};
  return {ReadLittle(f, h.directories + 8 * index, 4),
          ReadLittle(f, h.directories + 8 * index + 4, 4)};
}

// The standard image checksum: 16-bit one's-complement-style sum, the field itself skipped.
uint32_t ImageChecksum(const std::vector<uint8_t>& image, size_t field) {
  // The carry is folded back into 16 bits after each word. An odd final byte counts as a low byte,
  // and the file length is added at the end.
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    // The checksum field's two words are skipped, so its old value does not affect the result.
    if (i == field || i == field + 2) continue;
    uint32_t word = image[i];
    if (i + 1 < image.size()) word |= static_cast<uint32_t>(image[i + 1]) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

PeRewrite Refuse(std::string problem) { return {{}, std::move(problem)}; }

// The bytes at an image address, from the section that holds them.
ImageBytes SectionBytes(std::span<const uint8_t> f, const Headers& h) {
  return [f, &h](uint32_t rva, uint32_t size) -> std::optional<std::span<const uint8_t>> {
    for (const Section& s : h.sections) {
      if (rva < s.rva || rva - s.rva >= s.Span()) continue;
      const uint32_t at = rva - s.rva;
      if (at > s.rawSize || s.rawSize - at < size) return std::nullopt;
      return f.subspan(s.rawPointer + at, size);
    }
    return std::nullopt;
  };
}

}  // namespace

// Checks only the "MZ" signature; ReplaceDataResources does the full header validation.
bool LooksLikePe(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

// Checks first that the layout can be shifted safely, then rebuilds the resource tree with the
// maker's data. It lays out the resource section and the discardable sections after it again, then
// patches the directories, the image size, the initialised-data size and the checksum.
PeRewrite ReplaceDataResources(std::span<const uint8_t> f, const std::vector<DataResource>& data) {
  const auto headers = ReadHeaders(f);
  if (!headers) return Refuse("is not a Windows program (no valid PE header)");
  const Headers& h = *headers;
  // Any certificate table, whatever its address, refuses the program.
  if (Directory(f, h, kSecurityDirectory).second != 0)
    return Refuse("is signed already: give the unsigned program (signing comes after the data)");
  const uint32_t resourceRva = Directory(f, h, kResourceDirectory).first;
  // The resource section is the one whose address equals the directory's exactly.
  size_t r = h.sections.size();
  for (size_t i = 0; i < h.sections.size(); ++i) {
    if (resourceRva != 0 && h.sections[i].rva == resourceRva) r = i;
  }
  if (resourceRva == 0 || r == h.sections.size() || h.sections[r].rawSize == 0)
    return Refuse("has no resource section");
  // Sections must ascend both in address and in file position, because the later ones are shifted
  // as a block.
  for (size_t i = 1; i < h.sections.size(); ++i) {
    const Section& a = h.sections[i - 1];
    const Section& b = h.sections[i];
    if (b.rva < a.rva + a.Span() || (b.rawSize && a.rawSize && b.rawPointer < a.rawPointer))
      return Refuse("has its sections out of order: cannot be rewritten");
  }
  const Section& rsrc = h.sections[r];
  // The first address past the resource section, rounded to the section alignment; directories at
  // or beyond it move with the shift.
  const uint32_t rsrcEnd =
      rsrc.rva + static_cast<uint32_t>(AlignUp(rsrc.Span(), h.sectionAlignment));
  // Every section after the resources changes address by vaDelta, so only sections flagged
  // discardable are accepted there.
  for (size_t i = r + 1; i < h.sections.size(); ++i) {
    if (!(h.sections[i].flags & kDiscardable))
      return Refuse(
          "has a section after its resources that it needs at run time: cannot be "
          "rewritten");
  }
  for (uint32_t d = 0; d < h.directoryCount; ++d) {
    const auto [rva, size] = Directory(f, h, d);
    if (d == kResourceDirectory || size == 0) continue;
    // The whole section is replaced by the new tree, so no other directory may point inside it.
    if (rva >= rsrc.rva && rva < rsrcEnd)
      return Refuse("shares its resource section with other data: cannot be rewritten");
    // Debug directory entries hold file positions of their own, which this shift would leave in
    // their old places.
    if (d == kDebugDirectory && rva >= rsrcEnd)
      return Refuse("has debug data after its resources: give the stripped program");
  }

  // The old tree, less the data resources, plus the maker's.
  const ImageBytes imageBytes = SectionBytes(f, h);
  // The tree is read from the resource section's raw bytes, while each leaf's data is fetched by
  // address from whichever section holds it.
  auto leaves = ReadResourceTree(f.subspan(rsrc.rawPointer, rsrc.rawSize), imageBytes);
  if (!leaves) return Refuse("has a damaged resource section: cannot be rewritten");
  const ResourceKey ini = NamedKey("INIFILE");
  std::vector<ResourceKey> replaced;
  for (const char* type : kDataResourceTypes) replaced.push_back(NamedKey(type));
  // New data takes the language of the INIFILE leaf (the last one, if several), else that of the
  // first leaf, else 0.
  uint16_t language = leaves->empty() ? 0 : leaves->front().language;
  for (const auto& leaf : *leaves) {
    if (leaf.type == ini) language = leaf.language;
  }
  // Every leaf of a data type is dropped, whatever its name or language, before the maker's data
  // is added.
  std::erase_if(*leaves, [&](const ResourceLeaf& l) {
    return std::find(replaced.begin(), replaced.end(), l.type) != replaced.end();
  });
  for (const auto& d : data)
    leaves->push_back({NamedKey(d.type), IdKey(d.id), language, 0, d.bytes});
  // The tree is built for the resource section's own address, which does not move.
  const std::vector<uint8_t> tree = WriteResourceTree(*leaves, rsrc.rva);

  // The new layout: the resource section grows or shrinks in place, the rest shifts with it.
  const uint64_t newRaw = AlignUp(tree.size(), h.fileAlignment);
  // With a 0x1000 alignment, an old span of 0x1800 (0x2000 aligned) and a new tree of 0x2100
  // (0x3000 aligned), vaDelta is +0x1000.
  const int64_t vaDelta = static_cast<int64_t>(AlignUp(tree.size(), h.sectionAlignment)) -
                          static_cast<int64_t>(AlignUp(rsrc.Span(), h.sectionAlignment));
  size_t oldEnd = 0;
  // The end of the last section's raw data; anything after it (symbols or other appended bytes) is
  // carried over below.
  for (const Section& s : h.sections) oldEnd = std::max<size_t>(oldEnd, s.rawPointer + s.rawSize);
  // The bytes before the resource section, headers included, are copied unchanged and patched in
  // `out` afterwards.
  std::vector<uint8_t> out(f.begin(), f.begin() + rsrc.rawPointer);
  out.insert(out.end(), tree.begin(), tree.end());
  out.resize(rsrc.rawPointer + newRaw, 0);
  // VirtualSize (+8) becomes the tree's exact size, and SizeOfRawData (+16) becomes the size
  // padded to the file alignment.
  Put(out, rsrc.header + 8, static_cast<uint32_t>(tree.size()));
  Put(out, rsrc.header + 16, static_cast<uint32_t>(newRaw));
  // Each later section moves imageEnd to its own aligned end, so it finishes at the end of the
  // last section.
  uint64_t imageEnd = rsrc.rva + AlignUp(tree.size(), h.sectionAlignment);
  for (size_t i = r + 1; i < h.sections.size(); ++i) {
    const Section& s = h.sections[i];
    const uint32_t rva = static_cast<uint32_t>(s.rva + vaDelta);
    Put(out, s.header + 12, rva);
    // A section with no raw data takes no file bytes and only changes address.
    if (s.rawSize != 0) {
      // out.size() at this point is the section's new file position, and the padding after each
      // copy keeps the next one aligned.
      Put(out, s.header + 20, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), f.begin() + s.rawPointer, f.begin() + s.rawPointer + s.rawSize);
      out.resize(AlignUp(out.size(), h.fileAlignment), 0);
    }
    imageEnd = rva + AlignUp(s.Span(), h.sectionAlignment);
  }
  // What follows the sections (a symbol table, if any) keeps its place relative to them.
  const int64_t fileDelta = static_cast<int64_t>(out.size()) - static_cast<int64_t>(oldEnd);
  if (oldEnd < f.size()) out.insert(out.end(), f.begin() + oldEnd, f.end());
  const uint32_t symbols = ReadLittle(f, h.symbolTablePointer, 4);
  // Only a pointer at or past the old end of the sections is moved; a pointer of 0 stays 0.
  if (symbols >= oldEnd) Put(out, h.symbolTablePointer, static_cast<uint32_t>(symbols + fileDelta));
  if (imageEnd > 0xFFFFFFFF || out.size() > 0xFFFFFFFF)
    return Refuse("would grow past the 4 GiB a Windows program can have");

  for (uint32_t d = 0; d < h.directoryCount; ++d) {
    const auto [rva, size] = Directory(f, h, d);
    // The resource directory keeps its address and takes the new tree's size.
    if (d == kResourceDirectory) {
      Put(out, h.directories + 8 * d + 4, static_cast<uint32_t>(tree.size()));
    } else if (size != 0 && rva >= rsrcEnd) {
      Put(out, h.directories + 8 * d, static_cast<uint32_t>(rva + vaDelta));
    }
  }
  // SizeOfInitializedData changes by the change in raw size: old 0x400, new 0x600 adds 0x200.
  Put(out, h.optional + 8,
      static_cast<uint32_t>(ReadLittle(f, h.optional + 8, 4) + newRaw -
                            rsrc.rawSize));                    // initialised data
  Put(out, h.optional + 56, static_cast<uint32_t>(imageEnd));  // SizeOfImage
  // The checksum is written last because it covers every other byte of the output.
  Put(out, h.optional + 64, ImageChecksum(out, h.optional + 64));
  return {std::move(out), {}};
}

// Gives the leaves of the data types whose names are ids, in every language; named leaves are
// skipped. A program without a resource section gives an empty list, and a bad header or a damaged
// tree gives nothing.
std::optional<std::vector<DataResource>> ReadDataResources(std::span<const uint8_t> f) {
  const auto headers = ReadHeaders(f);
  if (!headers) return std::nullopt;
  const uint32_t resourceRva = Directory(f, *headers, kResourceDirectory).first;
  std::vector<DataResource> data;
  for (const Section& s : headers->sections) {
    if (resourceRva == 0 || s.rva != resourceRva || s.rawSize == 0) continue;
    const auto leaves =
        ReadResourceTree(f.subspan(s.rawPointer, s.rawSize), SectionBytes(f, *headers));
    if (!leaves) return std::nullopt;
    for (const auto& leaf : *leaves) {
      for (const char* type : kDataResourceTypes) {
        if (leaf.type == NamedKey(type) && !leaf.name.named)
          data.push_back({type, leaf.name.id, leaf.bytes});
      }
    }
  }
  return data;
}

}  // namespace refontis::tools

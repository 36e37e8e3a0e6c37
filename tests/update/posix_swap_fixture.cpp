// Sandbox fonts on the real POSIX file system for the swap tests.
#include "update/posix_swap_fixture.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "search/product_patches.h"

namespace refontis::test {

// Both fonts come from one lambda, so they differ only in head revision (one higher in the revised
// font) and in the outline bytes that variant 1 flips; the patch is then built from this exact old
// and revised pair.
SwapFonts MakeSwapFonts(size_t cffBytes) {
  auto font = [&](uint32_t revision, int variant) {
    Bytes cff(cffBytes);
    for (size_t k = 0; k < cff.size(); ++k) {
      cff[k] = static_cast<uint8_t>((k * 131 + k / 251) & 0xFF);
      // Index 0 is a multiple of 97, so the first outline byte already differs; XOR with 0x3C
      // always changes a byte.
      if (variant != 0 && k % 97 == 0) cff[k] ^= 0x3C;
    }
    Bytes cmap(22, 0);
    cmap[3] = 1;
    const std::string licence = "Swap fixture licence";
    return BuildFont(
        {{"CFF ", cff},
         {"cmap", cmap},
         {"head", BuildHeadTable(revision)},
         {"name", BuildNameTable(TypicalNameRecords("Refontis Swap Sans W5", licence, licence))}});
  };
  SwapFonts fonts;
  fonts.oldFont = font(kSwapRevision, 0);
  fonts.revised = font(kSwapRevision + 1, 1);
  fonts.patch = BuildProductPatch(fonts.oldFont, fonts.revised);
  return fonts;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields empty bytes rather than an error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened yields an empty list.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string MakeSandbox() {
  char pattern[] = "/tmp/refontis-swap-XXXXXX";
  // mkdtemp fills the XXXXXX in place; failure returns an empty string for the caller to check.
  return ::mkdtemp(pattern) != nullptr ? std::string(pattern) : std::string();
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  ::nftw(
      path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace refontis::test

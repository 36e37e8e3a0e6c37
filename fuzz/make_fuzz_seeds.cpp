// Writes the seed inputs of every fuzzer into OUTDIR/<target>/ from the test fixture writer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/patch_builder.h"

namespace {

// Makes the target folder and its parents first; nothing checks whether the write worked.
void Write(const std::filesystem::path& dir, const std::string& name,
           const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Returns a followed by b; a is taken by value, so the caller's vector is left untouched.
refontis::test::Bytes Cat2(refontis::test::Bytes a, const refontis::test::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR\n");
    return 1;
  }
  const std::filesystem::path out = argv[1];
  using namespace refontis::test;
  // The same full name is passed to TypicalFont below, so the rebuild seeds fit the font that the
  // rebuild fuzzer makes.
  const auto typical = TypicalFont("Fixture Regular Full Name", 0x00010000);
  Write(out / "fuzz_font_loader", "typical.otf", typical);
  Write(out / "fuzz_font_loader", "head-only.otf", BuildFont({{"head", BuildHeadTable(0x20000)}}));
  // padLastTable false leaves the last table unpadded, so the file ends right at its last table.
  Write(out / "fuzz_font_loader", "unpadded.otf",
        BuildFont({{"head", BuildHeadTable(0x20000)},
                   {"name", BuildNameTable(TypicalNameRecords("X", "a", "b"))}},
                  {.padLastTable = false}));
  // Private profiles in the configuration's shape: CRLF and LF, quotes, comments, CP932 bytes.
  const std::string config =
      "; demo\r\n[UPDATE_FONT]\r\nMAXNUM=1\r\nFONT_PAFILE1=sub\\Name.pa\r\nFONT_RESNUM1=2001\r\n"
      "[UPDATE_STARTDLG_STRING]\r\nMAIN_TEXTTITLE=\"\x83\x5C\x95\x5C\"\r\nMAXNUM=13\r\n"
      "FONT_TEXTTITLE13=\x81\x40\x81\x45 A / B\r\n";
  // Malformed cases: spaces around the section name, a quoted value, a key repeated with different
  // case, a non-ASCII section name, a number followed by letters, an unclosed section, and a
  // negative MAXNUM.
  const std::string odd = " [ s ] \nk = 'v'\nK=dup\n[\x83\x5D]\nk=12abc\n[UPDATE_FONT\nMAXNUM=-5";
  Write(out / "fuzz_private_profile", "config.ini", {config.begin(), config.end()});
  Write(out / "fuzz_private_profile", "odd.ini", {odd.begin(), odd.end()});
  // The product codes' resource, as make-updater writes it.
  const std::string codes = "40101,40102,12345";
  // Three five-digit codes separated by commas.
  Write(out / "fuzz_private_profile", "prodcode.txt", {codes.begin(), codes.end()});

  // Command lines, arguments separated by zero bytes (layout in fuzz/deploy_arguments.cpp).
  const std::string quiet("/quiet\0/restart\0/log:C:\\logs\\fonts.log", 38);
  // The length is given because the text holds zero bytes, which would end a plain C-string
  // constructor: 7 for "--quiet", 1 for the zero, 20 for the log switch, 28 in total.
  const std::string posix("--quiet\0--log=/var/log/r.log", 28);
  // 32 bytes: an upper-case switch with a dash, a log with an empty value, a POSIX switch, a value
  // on quiet, and two non-ASCII bytes.
  const std::string odd2("-CHECK\0/Log:\0--check\0/quiet:x\0\x83\x65", 32);
  Write(out / "fuzz_deploy_arguments", "windows.txt", {quiet.begin(), quiet.end()});
  Write(out / "fuzz_deploy_arguments", "posix.txt", {posix.begin(), posix.end()});
  Write(out / "fuzz_deploy_arguments", "odd.txt", {odd2.begin(), odd2.end()});

  // Patches: hand-made shapes for the loader, and patches that fit the rebuild fuzzer's font
  // (TypicalFont with the same names) so that mutations start from a full rebuild.
  const auto revised = TypicalFont("Fixture Regular Full Name", 0x00010042, "New licence text!");
  const Bytes literal = BuildPatch(WholeLiteralPatch(revised));
  // Built from a font with different licence text, so this patch does not come from the revised
  // font.
  const Bytes carried = BuildPatch(
      CarryOverPatch(TypicalFont("Fixture Regular Full Name", 0x00010000, "Old licence text")));
  PatchSpec blocks = WholeLiteralPatch(revised);
  // The first record's difference is replaced by a hand-made mix, with one 50-byte literal of 0x41
  // and one literal with no bytes, and the record's length is set to match.
  blocks.records[0].difference =
      DifferenceSpec{{{0, 100, 0}, {150, 151, 150}}, {{100, Bytes(50, 0x41)}, {150, {}}}};
  blocks.records[0].length = 301;
  // A patch with no records; only the new file size is set.
  PatchSpec empty;
  empty.newFileSize = 12;
  // The same three patches seed both the loader and the rebuild fuzzer.
  for (const char* target : {"fuzz_patch_loader", "fuzz_font_rebuild"}) {
    Write(out / target, "whole-literal.pa", literal);
    Write(out / target, "carry-over.pa", carried);
    Write(out / target, "copies-and-literals.pa", BuildPatch(blocks));
  }
  Write(out / "fuzz_patch_loader", "no-tables.pa", BuildPatch(empty));

  // Builder inputs: options byte, then old/new CFF and old/new GSUB as 16-bit-length chunks,
  // then a shared cmap (layout in fuzz/builder.cpp).
  auto builderInput = [](uint8_t options, std::initializer_list<Bytes> chunks, Bytes cmap) {
    Bytes input{options};
    for (const Bytes& c : chunks) {
      input.push_back(static_cast<uint8_t>(c.size() >> 8));
      input.push_back(static_cast<uint8_t>(c.size()));
      input.insert(input.end(), c.begin(), c.end());
    }
    input.insert(input.end(), cmap.begin(), cmap.end());
    return input;
  };
  Bytes cff;
  // 700 bytes of a fixed pattern; k / 50 moves the pattern every 50 bytes, so it does not simply
  // repeat.
  for (int k = 0; k < 700; ++k) cff.push_back(static_cast<uint8_t>((k * 37 + k / 50) & 0xFF));
  Bytes revisedCff = cff;
  // Two bytes are inserted at 300 and three removed at 500 of the already shifted vector, which
  // leaves 699 bytes with a shift in the middle.
  revisedCff.insert(revisedCff.begin() + 300, {0xF7, 0x10});
  revisedCff.erase(revisedCff.begin() + 500, revisedCff.begin() + 503);
  Bytes gsub(120, 0x11);
  Bytes revisedGsub = gsub;
  // 120 bytes of 0x11 with a single byte changed.
  revisedGsub[60] = 0x22;
  const auto fb = out / "fuzz_builder";
  Write(fb, "revised-both.bin",
        builderInput(0x07, {cff, revisedCff, gsub, revisedGsub}, Bytes(22, 1)));
  // The new GSUB is the original one, and the cmap is empty.
  Write(fb, "gsub-kept.bin", builderInput(0x15, {cff, revisedCff, revisedGsub, gsub}, {}));
  // The second chunk, the new CFF, is empty.
  Write(fb, "unchanged-cff.bin", builderInput(0x43, {cff, {}, gsub, Bytes(7, 3)}, Bytes(5, 9)));

  // Compact analysis inputs: settings byte, 16-bit old length, old table, new table.
  auto pairInput = [](uint8_t settings, const Bytes& old, const Bytes& now) {
    // The same layout that fuzz/compact_analysis.cpp reads: the settings byte, then the old
    // table's length, high byte first.
    Bytes input{settings, static_cast<uint8_t>(old.size() >> 8), static_cast<uint8_t>(old.size())};
    input.insert(input.end(), old.begin(), old.end());
    input.insert(input.end(), now.begin(), now.end());
    return input;
  };
  Bytes sparse = cff;
  // Flips every 90th byte from 40 on: 40, 130, ... 670, eight bytes in all.
  for (size_t k = 40; k < sparse.size(); k += 90) sparse[k] ^= 0x33;
  Bytes zeroed = revisedCff;
  // Zeroes 150 bytes, indices 100 to 249, for the zero-run handling.
  std::fill(zeroed.begin() + 100, zeroed.begin() + 250, 0);
  const auto fc = out / "fuzz_compact_analysis";
  Write(fc, "shifted.bin", pairInput(0x00, cff, revisedCff));
  Write(fc, "sparse.bin", pairInput(0x00, cff, sparse));
  // 0x18 sets bits 3 and 4, which picks the fourth stride in that fuzzer's table.
  Write(fc, "zero-run.bin", pairInput(0x18, cff, zeroed));
  // The new table is cff rotated at 350, so both halves appear in it, but in swapped order; 0x20
  // turns lookahead on.
  Write(
      fc, "moved.bin",
      pairInput(0x20, revisedGsub,
                Cat2(Bytes(cff.begin() + 350, cff.end()), Bytes(cff.begin(), cff.begin() + 350))));
  return 0;
}

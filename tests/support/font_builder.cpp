// Composes small OpenType files for tests. Written independently of the product's code.
#include "support/font_builder.h"

#include <stdexcept>

namespace refontis::test {

// Builds small OpenType (sfnt) files from table specs. BuildFont writes the offset table and the
// 16-byte directory records, then appends each table padded to four bytes. It fills in the table
// checksums and the head table's checkSumAdjustment. The big-endian read and write helpers use
// at(), so an offset outside the buffer throws std::out_of_range instead of writing past the end.
// BuildNameTable, BuildHeadTable and TypicalNameRecords supply the parts that TypicalFont puts
// together.
uint32_t ReadU32(const Bytes& b, size_t o) {
  return (uint32_t{b.at(o)} << 24) | (uint32_t{b.at(o + 1)} << 16) | (uint32_t{b.at(o + 2)} << 8) |
         b.at(o + 3);
}
uint16_t ReadU16(const Bytes& b, size_t o) {
  return static_cast<uint16_t>((b.at(o) << 8) | b.at(o + 1));
}
void PutU32(Bytes& b, size_t o, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.at(o + k) = static_cast<uint8_t>(v >> (24 - 8 * k));
}
void PutU16(Bytes& b, size_t o, uint16_t v) {
  b.at(o) = static_cast<uint8_t>(v >> 8);
  b.at(o + 1) = static_cast<uint8_t>(v);
}

static void AppendU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
static void AppendU32(Bytes& b, uint32_t v) {
  AppendU16(b, static_cast<uint16_t>(v >> 16));
  AppendU16(b, static_cast<uint16_t>(v));
}

// Adds big-endian 32-bit words, treats a short tail as zero-padded, and wraps modulo 2^32. For
// example, {1,2,3,4,5} gives 0x01020304 + 0x05000000 = 0x06020304.
uint32_t SumWords(const Bytes& bytes) {
  uint32_t sum = 0;
  for (size_t k = 0; k < bytes.size(); k += 4) {
    uint32_t word = 0;
    for (size_t j = 0; j < 4; ++j) word = (word << 8) | (k + j < bytes.size() ? bytes[k + j] : 0);
    sum += word;
  }
  return sum;
}

Bytes BuildFont(const std::vector<TableSpec>& tables, const FontOptions& options) {
  Bytes font;
  const auto n = static_cast<uint16_t>(tables.size());
  AppendU32(font, options.sfntVersion);
  AppendU16(font, n);
  // power becomes the largest power of two not above n. For n = 5: power 4, log2 2, searchRange
  // 64, entrySelector 2, rangeShift 80 - 64 = 16. With n = 0 all three fields are 0.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
  AppendU16(font, static_cast<uint16_t>(n == 0 ? 0 : power * 16));
  AppendU16(font, n == 0 ? 0 : log2);
  AppendU16(font, static_cast<uint16_t>(n * 16 - (n == 0 ? 0 : power * 16)));
  const size_t directory = font.size();
  // The directory is zero-filled first so the first table starts at 12 + 16n. Each record is then
  // filled in place at directory + 16i.
  font.resize(directory + 16 * tables.size(), 0);
  size_t headOffset = 0;
  bool haveHead = false;
  for (size_t i = 0; i < tables.size(); ++i) {
    const TableSpec& t = tables[i];
    if (t.tag.size() != 4) throw std::invalid_argument("tag must have 4 characters");
    const size_t offset = font.size();
    font.insert(font.end(), t.bytes.begin(), t.bytes.end());
    // Only the last table may stay unaligned, so the file can end on an odd length. The directory
    // length is always the unpadded size.
    const bool last = i + 1 == tables.size();
    if (!last || options.padLastTable) {
      while (font.size() % 4 != 0) font.push_back(0);
    }
    // The checksum is always taken over the zero-padded copy, whether or not the file itself got
    // padding.
    Bytes padded(t.bytes);
    while (padded.size() % 4 != 0) padded.push_back(0);
    // checkSumAdjustment, at byte 8, is zeroed both in the checksum copy and in the file. The head
    // record's checksum and the whole-file sum are therefore taken with it at zero. If there are
    // several head tables, the last one's offset is kept.
    if (t.tag == "head" && padded.size() >= 12) {
      PutU32(padded, 8, 0);
      PutU32(font, offset + 8, 0);
      headOffset = offset;
      haveHead = true;
    }
    const size_t r = directory + 16 * i;
    for (int k = 0; k < 4; ++k) font[r + k] = static_cast<uint8_t>(t.tag[k]);
    PutU32(font, r + 4, SumWords(padded));
    PutU32(font, r + 8, static_cast<uint32_t>(offset));
    PutU32(font, r + 12, static_cast<uint32_t>(t.bytes.size()));
  }
  // The whole file is summed while the adjustment is still zero. Storing 0xB1B0AFBA minus that sum
  // makes the finished file sum to 0xB1B0AFBA modulo 2^32.
  if (haveHead && options.adjustChecksum) {
    PutU32(font, headOffset + 8, 0xB1B0AFBAu - SumWords(font));
  }
  return font;
}

// Writes format 0 with stringOffset 6 + 12 * count. Each record's offset is the total length of
// the strings before it, and no strings are shared. For texts of 3 and 5 bytes, the offsets are 0
// and 3 and stringOffset is 30. Lengths and offsets are cut to 16 bits.
Bytes BuildNameTable(const std::vector<NameRecordSpec>& records) {
  Bytes table, strings;
  AppendU16(table, 0);
  AppendU16(table, static_cast<uint16_t>(records.size()));
  AppendU16(table, static_cast<uint16_t>(6 + 12 * records.size()));
  for (const auto& r : records) {
    AppendU16(table, r.platformID);
    AppendU16(table, r.encodingID);
    AppendU16(table, r.languageID);
    AppendU16(table, r.nameID);
    AppendU16(table, static_cast<uint16_t>(r.text.size()));
    AppendU16(table, static_cast<uint16_t>(strings.size()));
    strings.insert(strings.end(), r.text.begin(), r.text.end());
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// Produces the 54-byte head layout. The fourth word is head's fixed magic number. The bounding box
// (-100, -200, 900, 800) is stored as two's complement. The last two fields, indexToLocFormat and
// glyphDataFormat, are 0.
Bytes BuildHeadTable(uint32_t fontRevision, uint32_t checkSumAdjustment) {
  Bytes head;
  AppendU32(head, 0x00010000);
  AppendU32(head, fontRevision);
  AppendU32(head, checkSumAdjustment);
  AppendU32(head, 0x5F0F3CF5);
  AppendU16(head, 0x0003);                                                     // flags
  AppendU16(head, 1000);                                                       // unitsPerEm
  for (int k = 0; k < 8; ++k) head.push_back(static_cast<uint8_t>(0x10 + k));  // created
  for (int k = 0; k < 8; ++k) head.push_back(static_cast<uint8_t>(0x20 + k));  // modified
  AppendU16(head, static_cast<uint16_t>(-100));
  AppendU16(head, static_cast<uint16_t>(-200));
  AppendU16(head, 900);
  AppendU16(head, 800);
  AppendU16(head, 0);  // macStyle
  AppendU16(head, 3);  // lowestRecPPEM
  AppendU16(head, 2);  // fontDirectionHint
  AppendU16(head, 0);
  AppendU16(head, 0);
  return head;
}

// Takes the string's bytes without a terminator.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Puts a zero byte before each char, which is UTF-16BE only when the input is ASCII.
Bytes Utf16be(const std::string& ascii) {
  Bytes out;
  for (const char c : ascii) {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(c));
  }
  return out;
}

// Mac records (1, 0, 0) hold single-byte text and Windows records (3, 1, 0x409) hold UTF-16BE.
// Name IDs 0 to 4, 13 and 14 are covered, and the Mac and Windows licence texts can differ.
std::vector<NameRecordSpec> TypicalNameRecords(const std::string& fullName,
                                               const std::string& macLicence,
                                               const std::string& winLicence) {
  return {
      {1, 0, 0, 0, Text("Copyright fixture")},
      {1, 0, 0, 1, Text("Fixture")},
      {1, 0, 0, 2, Text("Regular")},
      {1, 0, 0, 3, Text("Fixture-Regular-1")},
      {1, 0, 0, 4, Text(fullName)},
      {1, 0, 0, 13, Text(macLicence)},
      {3, 1, 0x409, 1, Utf16be("Fixture")},
      {3, 1, 0x409, 4, Utf16be(fullName)},
      {3, 1, 0x409, 13, Utf16be(winLicence)},
      {3, 1, 0x409, 14, Utf16be("https://example.invalid/licence")},
  };
}

// The CFF bytes are 301 long, so the directory length is not a multiple of four. The tables are
// passed in tag order (CFF , cmap, head, name), and the same licence text goes to both platforms.
Bytes TypicalFont(const std::string& fullName, uint32_t fontRevision, const std::string& licence) {
  Bytes cff;
  for (int k = 0; k < 301; ++k) cff.push_back(static_cast<uint8_t>((k * 7 + 3) & 0xFF));
  Bytes cmap(22, 0);
  cmap[1] = 0;
  return BuildFont({
      {"CFF ", cff},
      {"cmap", cmap},
      {"head", BuildHeadTable(fontRevision)},
      {"name", BuildNameTable(TypicalNameRecords(fullName, licence, licence))},
  });
}

}  // namespace refontis::test

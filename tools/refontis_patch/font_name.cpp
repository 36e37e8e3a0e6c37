// Reading the fifth name record, bounds-checked.
#include "font_name.h"

#include <algorithm>
#include <cstdio>

#include "otf/byte_reader.h"

namespace refontis::tools {

// The name table gives the record count at byte 2 and the string offset at byte 4, followed by
// 12-byte records from byte 6. The fifth record's length and offset therefore sit at bytes 62 and
// 64. readable stays false when the table is missing or too short. A table with four or fewer
// records is readable with empty bytes. t is cut to the smaller of the declared length and the
// loaded data.
FifthNameRecord ReadFifthNameRecord(const COpenTypeManager& font) {
  constexpr size_t kFifth = 4;
  FifthNameRecord name;
  const CTagObject* table = font.FindTable("name");
  if (table == nullptr) return name;
  const auto t = table->data.first(std::min<size_t>(table->length, table->data.size()));
  uint16_t stringOffset = 0, length = 0, offset = 0;
  const size_t record = 6 + 12 * kFifth;
  if (!ReadU16At(t, 2, &name.count) || !ReadU16At(t, 4, &stringOffset)) return name;
  if (name.count <= kFifth) {
    name.readable = true;
    return name;
  }
  if (!ReadU16At(t, record + 8, &length) || !ReadU16At(t, record + 10, &offset)) return name;
  const size_t start = size_t{stringOffset} + offset;
  // The string must lie wholly within t; otherwise no bytes are taken.
  if (!RangeInside(start, length, t.size())) return name;
  name.bytes.assign(t.begin() + static_cast<std::ptrdiff_t>(start),
                    t.begin() + static_cast<std::ptrdiff_t>(start + length));
  name.readable = true;
  return name;
}

// When every byte pair is 0x00 followed by printable ASCII, the name is taken as UTF-16 text: 00
// 41 00 42 gives "AB (UTF-16)". Otherwise, bytes from 0x20 upward other than 0x7F are copied as
// they are, including bytes above 0x7F. Control bytes become \xNN, and an empty name gives an
// empty string.
std::string NameForMessage(const std::vector<uint8_t>& bytes) {
  auto printable = [](uint8_t c) { return c >= 0x20 && c != 0x7F; };
  bool utf16Ascii = !bytes.empty() && bytes.size() % 2 == 0;
  for (size_t i = 0; i < bytes.size() && utf16Ascii; i += 2) {
    utf16Ascii = bytes[i] == 0 && printable(bytes[i + 1]) && bytes[i + 1] < 0x80;
  }
  std::string text;
  if (utf16Ascii) {
    for (size_t i = 1; i < bytes.size(); i += 2) text += static_cast<char>(bytes[i]);
    return text + " (UTF-16)";
  }
  for (const uint8_t c : bytes) {
    if (printable(c)) {
      text += static_cast<char>(c);
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace refontis::tools

// Reading the fifth name record, bounds-checked.
#include "font_name.h"

#include <algorithm>

#include "otf/byte_reader.h"

namespace refontis::tools {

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
  if (!RangeInside(start, length, t.size())) return name;
  name.bytes.assign(t.begin() + static_cast<std::ptrdiff_t>(start),
                    t.begin() + static_cast<std::ptrdiff_t>(start + length));
  name.readable = true;
  return name;
}

}  // namespace refontis::tools

#include "otf/format_text.h"

namespace refontis {

std::string FormatTextOf(const char* pattern, std::initializer_list<const std::string*> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next != arguments.end()) out += (*next++)->c_str();  // up to a NUL, as %s reads
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string DecimalText(int64_t value, int width) {
  // Built from the units upwards; the magnitude as unsigned, so that the most negative value
  // has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  const size_t sign = value < 0 ? 1 : 0;
  if (width > 0 && digits.size() + sign < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size() - sign, '0');
  }
  if (value < 0) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace refontis

// Small helpers shared by the refontis-patch commands.
#include "cli_support.h"

#include <cmath>
#include <cstdio>

namespace refontis::tools {

// Lower-case hex, two digits per byte, high nibble first: {0x1A, 0x05} gives "1a05", and an empty
// span gives an empty string.
std::string Hex(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Hex32(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", value);
  return buf;
}

// The argument is a 16.16 fixed-point number: 0x00020000 / 65536 = 2.000, and 0x00018000 gives
// 1.500.
std::string RevisionText(uint32_t fixed) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(fixed) / 65536.0);
  return buf;
}

// Reads at most the first four bytes, so a shorter span gives a shorter text.
std::string TagText(std::span<const uint8_t> tag) {
  std::string out;
  for (const uint8_t b : tag.first(tag.size() < 4 ? tag.size() : 4)) {
    out += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
  }
  return out;
}

bool HasFlag(int argc, char** argv, std::string_view flag) {
  for (int i = 0; i < argc; ++i) {
    if (flag == argv[i]) return true;
  }
  return false;
}

// sscanf must return exactly 3. Text such as "2024-1-105" fits the 10-character limit, but %2d
// reads day 10 and the extra '5' fills tail, giving 4. February gets 29 days in leap years, so
// 1900 has none and 2000 does. daysFromCivil counts days on the proleptic Gregorian calendar, and
// the difference from 1904-01-01 is never negative here: "1904-01-02" gives 86400.
bool ParseRevisionDate(const std::string& text, uint64_t* seconds) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
      y < 1904 || m < 1 || m > 12 || d < 1) {
    return false;
  }
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  auto daysFromCivil = [](int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  *seconds = static_cast<uint64_t>(daysFromCivil(y, m, d) - daysFromCivil(1904, 1, 1)) * 86400;
  return true;
}

}  // namespace refontis::tools

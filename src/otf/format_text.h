// The program's messages and progress lines: patterns with %s for each text argument and %% for
// a percent sign, as their translators write them, and decimal numbers. Formatted by hand rather
// than by the C library's printf, whose floating-point machinery would weigh on every download
// of the Windows program and never be used.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace refontis {

// Each %s takes the next argument (an empty text once they run out), %% gives %, and any other
// percent sign is kept as it stands. Code page 932 texts pass unchanged: no second byte of a
// double-byte character is a percent sign.
std::string FormatTextOf(const char* pattern, std::initializer_list<const std::string*> arguments);

inline std::string FormatText(const char* pattern, const std::string& argument) {
  return FormatTextOf(pattern, {&argument});
}

inline std::string FormatText(const char* pattern, const std::string& first,
                              const std::string& second) {
  return FormatTextOf(pattern, {&first, &second});
}

// The decimal digits of value, led by a minus sign when it is negative and padded with zeros after
// the sign to width characters in all, as printf's %0*d writes it.
std::string DecimalText(int64_t value, int width = 1);

}  // namespace refontis

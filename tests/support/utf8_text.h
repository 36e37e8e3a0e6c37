// The compiler's own UTF-8 form of a text, as narrow text: the sources compile their plain
// literals to code page 932, so a u8 literal is the reference for what UTF-8 holds.
#pragma once

#include <cstddef>
#include <string>

namespace refontis::test {

template <size_t N>
std::string Utf8(const char8_t (&text)[N]) {
  return std::string(reinterpret_cast<const char*>(text), N - 1);
}

}  // namespace refontis::test

// Code page 932 <-> UTF-8 with iconv.
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace refontis::platform {
namespace {

std::string Convert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  std::vector<char> buffer(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      out += '?';  // an invalid or incomplete sequence: skip one byte
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

// Converts one character with an open descriptor; nothing when it has no form.
std::optional<std::string> ConvertOne(iconv_t cd, const std::string& character) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in = const_cast<char*>(character.data());
  size_t inLeft = character.size();
  char* dst = out;
  size_t dstLeft = sizeof out;
  if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return std::nullopt;
  }
  return std::string(out, static_cast<size_t>(dst - out));
}

// The length of the UTF-8 character at `at`; 0 when the bytes there are none.
size_t Utf8CharLength(const std::string& text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  const size_t n = b < 0x80                 ? 1
                   : b >= 0xC2 && b <= 0xDF ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || at + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

class Descriptor {
 public:
  Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Descriptor() {
    if (valid()) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

ShownText SystemToCp932(const std::string& system) {
  bool ascii = true;
  for (const char c : system) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return {system, true};
  const Descriptor there("CP932", "UTF-8");
  const Descriptor back("UTF-8", "CP932");
  ShownText shown;
  for (size_t at = 0; at < system.size();) {
    const size_t n = Utf8CharLength(system, at);
    if (n == 0) {  // a byte of a name that is no UTF-8
      shown.text += kStandIn;
      shown.exact = false;
      ++at;
      continue;
    }
    const std::string character = system.substr(at, n);
    at += n;
    if (n == 1) {
      shown.text += character;
      continue;
    }
    // Only a form that converts back to the same character counts: a look-alike (U+301C shown
    // as code page 932's U+FF5E) would be matched as another name.
    std::optional<std::string> cp932;
    if (there.valid() && back.valid()) cp932 = ConvertOne(there.get(), character);
    if (cp932 && ConvertOne(back.get(), *cp932) == character) {
      shown.text += *cp932;
    } else {
      shown.text += kStandIn;
      shown.exact = false;
    }
  }
  return shown;
}

std::optional<std::string> SystemFormOfGivenPath(const std::string& path) { return path; }

std::string Cp932ToUtf8(const std::string& text) { return Convert(text, "CP932", "UTF-8"); }
std::string Utf8ToCp932(const std::string& text) { return Convert(text, "UTF-8", "CP932"); }

}  // namespace refontis::platform

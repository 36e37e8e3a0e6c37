// The system form of Windows names, and how a long path is shown.
#include "platform/system_names.h"

#include <cstdint>

namespace refontis::platform {
namespace {

// A UTF-16 unit in 0xD800–0xDBFF opens a surrogate pair and one in 0xDC00–0xDFFF closes it.
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the shortest UTF-8 form of one code point. A lone surrogate takes the three-byte branch,
// so 0xD800 becomes ED A0 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the code page 932 character that starts at `at`.
size_t Cp932CharLength(const std::string& text, size_t at) {
  // Lead bytes 0x81–0x9F and 0xE0–0xFC take a trail byte. A lead in the last position counts as
  // one byte, so callers stepping by this length never pass the end.
  const auto c = static_cast<unsigned char>(text[at]);
  const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return lead && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

std::string Utf16ToSystemForm(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      // Only a well-formed pair is joined. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<std::u16string> SystemFormToUtf16(std::string_view system) {
  std::u16string out;
  out.reserve(system.size());
  // Utf16ToSystemForm joins every high-low pair into four bytes, so two adjacent three-byte
  // surrogates are refused. This keeps the mapping one-to-one.
  bool lastWasHigh = false;  // a pair written as two three-byte forms is no form of ours
  for (size_t i = 0; i < system.size();) {
    const auto b = static_cast<uint8_t>(system[i]);
    size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
      length = 1, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, c = b & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + length > system.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const auto t = static_cast<uint8_t>(system[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    // `least` refuses overlong forms, such as E0 80 80 decoding to 0, and anything past 0x10FFFF.
    if (c < least || c > 0x10FFFF) return std::nullopt;
    if (lastWasHigh && IsLowSurrogate(c)) return std::nullopt;
    lastWasHigh = IsHighSurrogate(c);
    // A code point above the BMP is split back into its pair.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

std::string ShortenedForDisplay(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  static constexpr char kEllipsis[] = "\x81\x63";  // "…" in code page 932
  // The file name, after the last separator that is no trail byte.
  size_t nameAt = 0;
  for (size_t at = 0; at < text.size(); at += Cp932CharLength(text, at)) {
    if (text[at] == '\\' || text[at] == '/') nameAt = at;
  }
  // The tail keeps the separator found, so it starts with '\' or '/'.
  const std::string tail = text.substr(nameAt);
  // Two bytes are reserved for the ellipsis. With limit 259 and a 40-byte tail, room is 217. When
  // the tail alone leaves no room, head stays empty.
  const size_t room = limit > tail.size() + 2 ? limit - tail.size() - 2 : 0;
  std::string head;
  for (size_t at = 0; at < nameAt;) {
    const size_t n = Cp932CharLength(text, at);
    // Stopping before a character that does not fit keeps a two-byte character whole.
    if (head.size() + n > room) break;
    head.append(text, at, n);
    at += n;
  }
  return head + kEllipsis + tail;
}

}  // namespace refontis::platform

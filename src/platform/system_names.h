// The two forms of a path the program keeps: the system's own form, which every file call
// takes, and the code page 932 text that dialogs, the terminal and messages show and that stems
// are matched against.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace refontis::platform {

// Shown for a character that code page 932 has no form for: GETA MARK U+3013 (0x81 0xAC), the
// customary Japanese mark for a missing character. Never '?', which the system itself puts for
// a lost character and which a file name cannot hold.
inline constexpr char kStandIn[] = "\x81\xAC";

// A name or path as code page 932 text.
struct ShownText {
  std::string text;
  bool exact = true;  // false when a stand-in took the place of a character
};

// The system form of a Windows name is the UTF-8 of its UTF-16 units, an unpaired surrogate
// written as its own three bytes (as Windows names may hold them): lossless for every name and
// the same under every ANSI code page.
std::string Utf16ToSystemForm(std::u16string_view wide);
// Nothing when the bytes are no such form.
std::optional<std::u16string> SystemFormToUtf16(std::string_view system);

// The most bytes of a path shown in the list of fonts found: a 260-byte buffer with its zero.
inline constexpr size_t kShownPathBytes = 259;

// The text shown for a path whose code page 932 text is longer than `limit` bytes: its start and
// its file name, with "…" between, cut on character boundaries; shorter texts unchanged.
std::string ShortenedForDisplay(const std::string& text, size_t limit);

}  // namespace refontis::platform

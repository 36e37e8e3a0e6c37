// The program's code page 932 texts and the system's UTF-16 names.
#pragma once

#include <optional>
#include <string>

namespace refontis::platform {

// Code page 932 to UTF-16; nothing when the bytes are no valid code page 932 text.
std::optional<std::wstring> Cp932ToWide(const std::string& text);
// UTF-16 to code page 932, exactly: nothing when any character has no code page 932 form
// (no replacement character, no look-alike such as a backslash for U+00A5).
std::optional<std::string> WideToCp932Exact(const std::wstring& text);
// UTF-8 to UTF-16 (for texts that must read the same under every code page).
std::wstring Utf8ToWide(const std::string& text);

}  // namespace refontis::platform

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
// The system form of a name or path (platform/system_names.h) and back; nothing when the bytes
// are no such form.
std::string WideToSystemForm(const std::wstring& wide);
std::optional<std::wstring> SystemFormToWide(const std::string& system);
// A path in the system form as the wide file calls take it: a full path longer than the
// classic limit of MAX_PATH characters in the "\\?\" form, which has no such limit.
std::optional<std::wstring> WidePathForCalls(const std::string& systemPath);
// UTF-8 to UTF-16 (for texts that must read the same under every code page).
std::wstring Utf8ToWide(const std::string& text);

}  // namespace refontis::platform

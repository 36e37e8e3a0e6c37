// Converting the program's code-page-932 texts for a UTF-8 terminal, and back.
#pragma once

#include <optional>
#include <string>

#include "platform/system_names.h"

namespace refontis::platform {

// Bytes that do not convert are replaced by '?'.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);

// The code page 932 text of a name or path in the system's form (the file system's UTF-8 on
// POSIX, the system form of the UTF-16 names on Windows): exact where code page 932 holds every
// character, the way back included; otherwise each character without a form becomes kStandIn.
ShownText SystemToCp932(const std::string& system);

// The system form of a path that a caller gives as one string: on Windows its code page 932
// text converted (nothing when it is no valid code page 932 text); on POSIX the bytes as given,
// as such a path was always taken.
std::optional<std::string> SystemFormOfGivenPath(const std::string& path);

}  // namespace refontis::platform

// Reading a file of a held folder again by its name there, checked to be a given file.
#pragma once

#include <optional>
#include <string>

#include "platform/byte_buffer.h"
#include "platform/win32/handle_ops.h"

namespace refontis::platform {

// Reads the entry `leaf` of the held folder whole, opened relative to the folder's handle and
// never through a link, when it is the file `identity` names (the file just renamed in): a file
// that took the name meanwhile, a link or a folder gives nothing.
std::optional<ByteBuffer> ReadBackInFolder(const FileCalls& calls, HANDLE folder,
                                           const std::wstring& leaf, const FileIdentity& identity);

}  // namespace refontis::platform

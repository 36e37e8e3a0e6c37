// Which file an opened entry is, read from its handle: the identity the back-end compares to
// make sure that the file it acts on is the one it read.
#pragma once

#include <cstdint>

#include "platform/win32/file_calls.h"

namespace refontis::platform {

struct FileIdentity {
  uint64_t volume = 0;
  uint8_t id[16] = {};
  bool operator==(const FileIdentity&) const = default;
};

// The volume's serial number and the file's 128-bit ID (FileIdInfo): on ReFS only that ID is
// unique, the 64-bit index of BY_HANDLE_FILE_INFORMATION is not. Where the system has no
// FileIdInfo (Windows 7, which knows no ReFS either; FAT, whose IDs are positions anyway) the
// 64-bit index of `info`, taken from the same handle, stands in.
FileIdentity IdentityOf(const FileCalls& calls, HANDLE h, const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace refontis::platform

// Which volumes a font may be swapped on: replacing a file by a rename is one logged step only
// on some file systems. FAT and exFAT delete the target first and keep no log, so a power cut
// between the two steps would leave the installed name missing.
#pragma once

#include <string>

#include "platform/win32/file_calls.h"

namespace refontis::platform {

// Whether a rename over an existing name is atomic on the file system of this name (as
// GetVolumeInformation gives it: "NTFS", "ReFS", "FAT32", "exFAT", ...).
bool RenameIsAtomicOn(const std::wstring& fileSystem);

// The file system of the volume that holds `folder` (an open handle), when a rename over a
// name is not atomic there; empty where it is. A volume that cannot be told counts as one
// where it is not.
std::string NonAtomicFileSystemOf(const FileCalls& calls, HANDLE folder);

}  // namespace refontis::platform

// Which file systems a font may be swapped on: rename(2) over an existing name is crash-atomic
// only where the file system keeps a journal or writes copies; vfat, msdos and exfat remove the
// old entry and write the new one as separate, unlogged steps.
#pragma once

#include <string>

namespace refontis::platform {

// The name of the file system of statfs type `type` when a rename over a name is not
// crash-atomic there; empty where it is.
std::string NonAtomicFileSystemOfType(long type);

// The same for the file system that holds the open folder `folderFd` (fstatfs); a file
// system that cannot be told counts as one where it is not.
std::string NonAtomicFileSystemOf(int folderFd);

}  // namespace refontis::platform

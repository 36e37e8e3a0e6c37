// The file systems a font may be swapped on.
#include "platform/posix/volume_rules.h"

#include <sys/vfs.h>

namespace refontis::platform {
namespace {

// <linux/magic.h>'s values: MSDOS_SUPER_MAGIC covers vfat and msdos alike.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

}  // namespace

std::string NonAtomicFileSystemOfType(long type) {
  if (type == kMsdosMagic) return "vfat";
  if (type == kExfatMagic) return "exfat";
  return {};
}

std::string NonAtomicFileSystemOf(int folderFd) {
  struct statfs fs {};
  if (::fstatfs(folderFd, &fs) != 0) return "(a file system that cannot be told)";
  return NonAtomicFileSystemOfType(static_cast<long>(fs.f_type));
}

}  // namespace refontis::platform

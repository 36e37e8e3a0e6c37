// The identity of an opened entry.
#include "platform/win32/file_identity.h"

#include <cstring>

namespace refontis::platform {

FileIdentity IdentityOf(const FileCalls& calls, HANDLE h, const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  FILE_ID_INFO full{};
  if (calls.getFileInformationByHandleEx(h, FileIdInfo, &full, sizeof full)) {
    identity.volume = full.VolumeSerialNumber;
    static_assert(sizeof full.FileId.Identifier == sizeof identity.id);
    std::memcpy(identity.id, full.FileId.Identifier, sizeof identity.id);
    return identity;
  }
  // The 64-bit index in the low half, as FileIdInfo gives it on NTFS.
  identity.volume = info.dwVolumeSerialNumber;
  const uint64_t index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  std::memcpy(identity.id, &index, sizeof index);
  return identity;
}

}  // namespace refontis::platform

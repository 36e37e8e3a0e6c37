// The system's own file calls, for the table the back-end goes through.
#include "platform/win32/file_calls.h"

namespace refontis::platform {

// Built on the first call as a function-local static and then shared by every caller, so the
// reference stays valid for the rest of the process.
const FileCalls& SystemFileCalls() {
  // The entries fill the FileCalls members by position, so they must keep the struct's member
  // order. Some neighbours share one signature, such as getFileInformationByHandleEx with
  // setFileInformationByHandle, or findClose with closeHandle, so a swap would still compile and
  // call the wrong function.
  static const FileCalls calls = {
      &NtCreateFile,
      &NtSetInformationFile,
      &RtlNtStatusToDosError,
      &CreateFileW,
      &CloseHandle,
      &GetFileInformationByHandle,
      &GetFileInformationByHandleEx,
      &SetFileInformationByHandle,
      &ReadFile,
      &WriteFile,
      &FlushFileBuffers,
      &SetFilePointerEx,
      &GetFileSizeEx,
      &GetSecurityInfo,
      &SetSecurityInfo,
      &LocalFree,
      &MoveFileExW,
      &RegGetValueW,
      &GetFinalPathNameByHandleW,
      &FindFirstFileW,
      &FindNextFileW,
      &FindClose,
      &Sleep,
      &GetVolumeInformationByHandleW,
      &OpenProcessToken,
      &LookupPrivilegeValueW,
      &AdjustTokenPrivileges,
  };
  return calls;
}

}  // namespace refontis::platform

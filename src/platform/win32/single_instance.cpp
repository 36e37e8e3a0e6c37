// One running copy per machine: a named mutex in the namespace all sessions share.
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {

bool Win32Platform::AcquireSingleInstance(const std::string& name) {
  if (mutex_ != nullptr) return true;
  // Created in one step, so that no second copy can slip in between a test and a creation;
  // "Global\" reaches the copies of other sessions (fast user switching, Remote Desktop).
  HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // A copy started by another user holds a mutex this user may not open.
    return error != ERROR_ACCESS_DENIED;  // any other failure lets the program run, as before
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;  // open until the process ends
  return true;
}

}  // namespace refontis::platform

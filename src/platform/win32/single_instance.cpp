// One running copy per machine: named mutexes in the namespace all sessions share.
#include <algorithm>

#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {

bool Win32Platform::AcquireSingleInstance(const std::string& name) {
  if (std::any_of(mutexes_.begin(), mutexes_.end(),
                  [&](const auto& held) { return held.first == name; })) {
    return true;
  }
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
  mutexes_.emplace_back(name, mutex);  // open until the process ends
  return true;
}

}  // namespace refontis::platform

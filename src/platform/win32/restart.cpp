// The restart of Windows after a revision.
#include "platform/win32/restart.h"

#include "platform/win32/win32_platform.h"

namespace refontis::platform {

RestartCalls SystemRestartCalls() {
  return {&OpenProcessToken, &LookupPrivilegeValueA, &AdjustTokenPrivileges, &ExitWindowsEx};
}

bool RequestRestart(const RestartCalls& calls) {
  HANDLE token = nullptr;
  if (!calls.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled = false;
  if (calls.lookupPrivilegeValue(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    // Success with ERROR_NOT_ALL_ASSIGNED means the token lacks the privilege.
    SetLastError(ERROR_SUCCESS);
    enabled = calls.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
  }
  CloseHandle(token);
  return enabled && calls.exitWindowsEx(kRestartFlags, kRestartReason) != 0;
}

bool Win32Platform::RestartSystem() { return RequestRestart(SystemRestartCalls()); }

}  // namespace refontis::platform

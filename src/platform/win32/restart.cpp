// The restart of Windows after a revision.
//
// ExitWindowsEx acts on the caller's logon session and is documented to succeed without
// shutting the computer down when the caller is not the interactive user: the case of an
// administrator who elevates this program with their own credentials in a standard user's
// session. No restart comes then, and the fonts left to the next start stay old.
// InitiateSystemShutdownEx shuts down the computer itself, whoever the caller is, given the
// shutdown privilege; it exists since Windows XP.
#include "platform/win32/restart.h"

#include "platform/win32/win32_platform.h"

namespace refontis::platform {

RestartCalls SystemRestartCalls() {
  return {&OpenProcessToken, &LookupPrivilegeValueA, &AdjustTokenPrivileges,
          &InitiateSystemShutdownExW, &Sleep};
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
  if (!enabled) return false;
  for (int attempt = 1;; ++attempt) {
    // No machine name: this computer.
    if (calls.initiateSystemShutdownEx(nullptr, nullptr, kRestartTimeoutSeconds,
                                       kRestartForcesProgramsClosed, kRebootAfterShutdown,
                                       kRestartReason)) {
      return true;
    }
    if (GetLastError() != ERROR_NOT_READY || attempt == kRestartAttempts) return false;
    calls.sleep(kRestartRetryMs);
  }
}

bool Win32Platform::RestartSystem() { return RequestRestart(SystemRestartCalls()); }

}  // namespace refontis::platform

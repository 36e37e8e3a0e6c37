// The restart of Windows, with the system calls it makes passed in so that a test can stand in
// for them.
#pragma once

#include "platform/win32/windows_api.h"

namespace refontis::platform {

// A program with unsaved work is not killed: the system asks the user to close it.
inline constexpr BOOL kRestartForcesProgramsClosed = FALSE;
inline constexpr BOOL kRebootAfterShutdown = TRUE;
// The user has just chosen the restart in the program's own dialog: no second countdown
// dialog of the system's, and no message for it.
inline constexpr DWORD kRestartTimeoutSeconds = 0;
// Logged as a planned restart after an installation, not as an unexpected shutdown (which may
// also make the system save its state first and so delay the restart).
inline constexpr DWORD kRestartReason =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;
// The system not yet ready for a shutdown asks to be called again after a short while.
inline constexpr int kRestartAttempts = 5;
inline constexpr DWORD kRestartRetryMs = 500;

using OpenProcessTokenCall = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using LookupPrivilegeValueCall = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
using AdjustTokenPrivilegesCall = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD,
                                                PTOKEN_PRIVILEGES, PDWORD);
using InitiateSystemShutdownExCall = BOOL(WINAPI*)(LPWSTR, LPWSTR, DWORD, BOOL, BOOL, DWORD);
using SleepCall = void(WINAPI*)(DWORD);

struct RestartCalls {
  OpenProcessTokenCall openProcessToken;
  LookupPrivilegeValueCall lookupPrivilegeValue;
  AdjustTokenPrivilegesCall adjustTokenPrivileges;
  InitiateSystemShutdownExCall initiateSystemShutdownEx;
  SleepCall sleep;
};

// The calls of the running system.
RestartCalls SystemRestartCalls();

// Enables the shutdown privilege and asks for the restart; false when the privilege could not
// be enabled (then the restart is not asked for) or the system refused the restart.
bool RequestRestart(const RestartCalls& calls);

}  // namespace refontis::platform

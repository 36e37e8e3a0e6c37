// The restart of Windows, with the system calls it makes passed in so that a test can stand in
// for them.
#pragma once

#include "platform/win32/windows_api.h"

namespace refontis::platform {

// Programs are asked to close and may keep unsaved work from being lost; only a program that
// does not answer is closed by force.
inline constexpr UINT kRestartFlags = EWX_REBOOT | EWX_FORCEIFHUNG;
// Logged as a planned restart after an installation, not as an unexpected shutdown.
inline constexpr DWORD kRestartReason =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;

using OpenProcessTokenCall = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using LookupPrivilegeValueCall = BOOL(WINAPI*)(LPCSTR, LPCSTR, PLUID);
using AdjustTokenPrivilegesCall = BOOL(WINAPI*)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD,
                                                PTOKEN_PRIVILEGES, PDWORD);
using ExitWindowsExCall = BOOL(WINAPI*)(UINT, DWORD);

struct RestartCalls {
  OpenProcessTokenCall openProcessToken;
  LookupPrivilegeValueCall lookupPrivilegeValue;
  AdjustTokenPrivilegesCall adjustTokenPrivileges;
  ExitWindowsExCall exitWindowsEx;
};

// The calls of the running system.
RestartCalls SystemRestartCalls();

// Enables the shutdown privilege and asks for the restart; false when the privilege could not
// be enabled (then the restart is not asked for) or the system refused the restart.
bool RequestRestart(const RestartCalls& calls);

}  // namespace refontis::platform

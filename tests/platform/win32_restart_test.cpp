// The restart's calls, with stand-ins for the system: the flags and reason it asks with, and
// every refusal reported instead of swallowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/restart.h"

namespace refontis::platform {
namespace {

// What the stand-ins do and saw; one test at a time uses them.
struct Script {
  bool tokenOpens = true;
  bool privilegeKnown = true;
  BOOL adjustResult = TRUE;
  DWORD adjustError = ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: the token lacks the privilege
  BOOL exitResult = TRUE;
  std::vector<std::string> calls;
  std::string privilegeName;
  DWORD privilegeAttributes = 0;
  UINT flags = 0;
  DWORD reason = 0;
} script;

BOOL WINAPI FakeOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  script.calls.push_back("open");
  if (!script.tokenOpens) return FALSE;
  return OpenProcessToken(process, access, token);  // a real handle, for the real CloseHandle
}
BOOL WINAPI FakeLookupPrivilegeValue(LPCSTR, LPCSTR name, PLUID luid) {
  script.calls.push_back("lookup");
  script.privilegeName = name;
  luid->LowPart = 19;
  luid->HighPart = 0;
  return script.privilegeKnown ? TRUE : FALSE;
}
BOOL WINAPI FakeAdjustTokenPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES privileges, DWORD,
                                      PTOKEN_PRIVILEGES, PDWORD) {
  script.calls.push_back("adjust");
  script.privilegeAttributes = privileges->Privileges[0].Attributes;
  SetLastError(script.adjustError);
  return script.adjustResult;
}
BOOL WINAPI FakeExitWindowsEx(UINT flags, DWORD reason) {
  script.calls.push_back("exit");
  script.flags = flags;
  script.reason = reason;
  return script.exitResult;
}

constexpr RestartCalls kFakes = {&FakeOpenProcessToken, &FakeLookupPrivilegeValue,
                                 &FakeAdjustTokenPrivileges, &FakeExitWindowsEx};

TEST(RequestRestart, AsksProgramsToCloseAndLogsAPlannedInstallationRestart) {
  script = {};
  EXPECT_TRUE(RequestRestart(kFakes));
  EXPECT_EQ(script.calls, (std::vector<std::string>{"open", "lookup", "adjust", "exit"}));
  EXPECT_EQ(script.privilegeName, "SeShutdownPrivilege");
  EXPECT_EQ(script.privilegeAttributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(script.flags & EWX_FORCE, 0u) << "programs would be killed with unsaved work";
  EXPECT_EQ(script.flags, static_cast<UINT>(EWX_REBOOT | EWX_FORCEIFHUNG));
  EXPECT_EQ(script.reason,
            static_cast<DWORD>(SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                               SHTDN_REASON_FLAG_PLANNED));
  // The documented values, independent of the headers: reboot 0x2, force-if-hung 0x10;
  // application 0x00040000, installation 0x2, planned 0x80000000.
  EXPECT_EQ(script.flags, 0x12u);
  EXPECT_EQ(script.reason, 0x80040002u);
}

struct Refusal {
  const char* name;
  void (*arrange)();
  std::vector<std::string> calls;
};

TEST(RequestRestart, EveryRefusalIsReportedAndNoRestartFollowsAMissingPrivilege) {
  const Refusal refusals[] = {
      {"token", [] { script.tokenOpens = false; }, {"open"}},
      {"privilege name", [] { script.privilegeKnown = false; }, {"open", "lookup"}},
      {"adjust fails", [] { script.adjustResult = FALSE; }, {"open", "lookup", "adjust"}},
      // AdjustTokenPrivileges succeeds even when the token lacks the privilege.
      {"not assigned",
       [] { script.adjustError = ERROR_NOT_ALL_ASSIGNED; },
       {"open", "lookup", "adjust"}},
      {"restart refused", [] { script.exitResult = FALSE; }, {"open", "lookup", "adjust", "exit"}},
  };
  for (const Refusal& r : refusals) {
    script = {};
    r.arrange();
    EXPECT_FALSE(RequestRestart(kFakes)) << r.name;
    EXPECT_EQ(script.calls, r.calls) << r.name;
  }
}

}  // namespace
}  // namespace refontis::platform

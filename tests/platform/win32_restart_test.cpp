// The restart's calls, with stand-ins for the system: the arguments it asks with, and every
// refusal reported instead of swallowed.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The last errors of the shutdown calls that fail, in turn; the call after them succeeds.
  std::vector<DWORD> shutdownErrors;
  std::vector<std::string> calls;
  std::string privilegeName;
  DWORD privilegeAttributes = 0;
  bool machineNamed = true;
  bool messageGiven = true;
  DWORD timeout = 99;
  BOOL forceAppsClosed = 99;
  BOOL reboot = 99;
  DWORD reason = 0;
  std::vector<DWORD> sleeps;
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
BOOL WINAPI FakeInitiateSystemShutdownEx(LPWSTR machine, LPWSTR message, DWORD timeout,
                                         BOOL forceAppsClosed, BOOL reboot, DWORD reason) {
  script.calls.push_back("shutdown");
  script.machineNamed = machine != nullptr && machine[0] != L'\0';
  script.messageGiven = message != nullptr;
  script.timeout = timeout;
  script.forceAppsClosed = forceAppsClosed;
  script.reboot = reboot;
  script.reason = reason;
  const size_t failed = static_cast<size_t>(
      std::count(script.calls.begin(), script.calls.end(), std::string("shutdown")) - 1);
  if (failed < script.shutdownErrors.size()) {
    SetLastError(script.shutdownErrors[failed]);
    return FALSE;
  }
  return TRUE;
}
void WINAPI FakeSleep(DWORD milliseconds) {
  script.calls.push_back("sleep");
  script.sleeps.push_back(milliseconds);
}

constexpr RestartCalls kFakes = {&FakeOpenProcessToken, &FakeLookupPrivilegeValue,
                                 &FakeAdjustTokenPrivileges, &FakeInitiateSystemShutdownEx,
                                 &FakeSleep};

TEST(RequestRestart, RestartsThisComputerAsAPlannedInstallationWithoutForcingProgramsClosed) {
  script = {};
  EXPECT_TRUE(RequestRestart(kFakes));
  EXPECT_EQ(script.calls, (std::vector<std::string>{"open", "lookup", "adjust", "shutdown"}));
  EXPECT_EQ(script.privilegeName, "SeShutdownPrivilege");
  EXPECT_EQ(script.privilegeAttributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  EXPECT_FALSE(script.machineNamed) << "only the local computer is restarted";
  EXPECT_FALSE(script.messageGiven);
  EXPECT_EQ(script.timeout, 0u) << "the user already chose the restart: no countdown dialog";
  EXPECT_EQ(script.forceAppsClosed, FALSE) << "programs would be killed with unsaved work";
  EXPECT_EQ(script.reboot, TRUE) << "a shutdown without the restart leaves the computer off";
  // The documented values, independent of the headers: application 0x00040000,
  // installation 0x2, planned 0x80000000.
  EXPECT_EQ(script.reason, 0x80040002u);
}

struct Refusal {
  const char* name;
  void (*arrange)();
  std::vector<std::string> calls;
};

TEST(RequestRestart, EveryRefusalIsReportedAndNoRestartFollowsAMissingPrivilege) {
  const std::vector<std::string> upToShutdown = {"open", "lookup", "adjust", "shutdown"};
  const Refusal refusals[] = {
      {"token", [] { script.tokenOpens = false; }, {"open"}},
      {"privilege name", [] { script.privilegeKnown = false; }, {"open", "lookup"}},
      {"adjust fails", [] { script.adjustResult = FALSE; }, {"open", "lookup", "adjust"}},
      // AdjustTokenPrivileges succeeds even when the token lacks the privilege.
      {"not assigned",
       [] { script.adjustError = ERROR_NOT_ALL_ASSIGNED; },
       {"open", "lookup", "adjust"}},
      {"access denied", [] { script.shutdownErrors = {ERROR_ACCESS_DENIED}; }, upToShutdown},
      {"already shutting down", [] { script.shutdownErrors = {ERROR_SHUTDOWN_IN_PROGRESS}; },
       upToShutdown},
      // Documented for a locked computer when programs are not forced closed.
      {"machine locked", [] { script.shutdownErrors = {ERROR_MACHINE_LOCKED}; }, upToShutdown},
      // A system that never gets ready is not asked for ever.
      {"never ready",
       [] { script.shutdownErrors.assign(50, ERROR_NOT_READY); },
       {"open", "lookup", "adjust", "shutdown", "sleep", "shutdown", "sleep", "shutdown", "sleep",
        "shutdown", "sleep", "shutdown"}},
      {"not ready, then refused",
       [] {
         script.shutdownErrors = {ERROR_NOT_READY, ERROR_ACCESS_DENIED};
       },
       {"open", "lookup", "adjust", "shutdown", "sleep", "shutdown"}},
  };
  for (const Refusal& r : refusals) {
    script = {};
    r.arrange();
    EXPECT_FALSE(RequestRestart(kFakes)) << r.name;
    EXPECT_EQ(script.calls, r.calls) << r.name;
  }
}

// The system not ready for a shutdown is documented to want the call again after a short
// while: the restart still comes.
TEST(RequestRestart, ASystemNotYetReadyIsAskedAgainAfterAShortWait) {
  script = {};
  script.shutdownErrors = {ERROR_NOT_READY, ERROR_NOT_READY};
  EXPECT_TRUE(RequestRestart(kFakes));
  EXPECT_EQ(script.calls, (std::vector<std::string>{"open", "lookup", "adjust", "shutdown", "sleep",
                                                    "shutdown", "sleep", "shutdown"}));
  for (DWORD ms : script.sleeps) {
    EXPECT_GE(ms, 100u);
    EXPECT_LE(ms, 2000u);
  }
}

}  // namespace
}  // namespace refontis::platform

// One running copy per machine, through the Win32 back-end: a copy that already runs, and one
// started by another user whose mutex this user may not open.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

std::string UniqueName(const char* what) {
  return std::string("refontis-test-") + what + "-" + std::to_string(GetCurrentProcessId()) +
         ".EXE";
}

// Where the system has private namespaces the mark lives in one only administrators can enter;
// any user could take a "Global\" name first. Only a system without them (Wine) keeps that.
bool HasPrivateNamespaces() { return SystemInstanceCalls().createPrivateNamespaceW != nullptr; }

TEST(Win32SingleInstance, TheSecondCopyIsRefusedAndTheMarkLivesWhereOnlyAdministratorsReach) {
  const std::string name = UniqueName("second");
  Win32Platform first, second;
  EXPECT_TRUE(first.AcquireSingleInstance(name));
  EXPECT_FALSE(second.AcquireSingleInstance(name));
  HANDLE global = OpenMutexA(SYNCHRONIZE, FALSE, ("Global\\" + name).c_str());
  EXPECT_EQ(global != nullptr, !HasPrivateNamespaces())
      << "the mutex is in the Global namespace though the system has private ones";
  if (global != nullptr) CloseHandle(global);
}

bool MutexExists(const std::string& name) {
  if (HasPrivateNamespaces()) return true;  // seen from outside the namespace: not at all
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, ("Global\\" + name).c_str());
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

// A copy holds its own file name's mark and one fixed for every copy: a copy under another
// file name is refused by the fixed one, and the first copy keeps both.
TEST(Win32SingleInstance, ACopyUnderAnotherNameIsRefusedByTheSharedName) {
  const std::string first = UniqueName("stem-a");
  const std::string renamed = UniqueName("stem-b");
  const std::string shared = UniqueName("shared");
  Win32Platform running, second;
  EXPECT_TRUE(running.AcquireSingleInstance(first));
  EXPECT_TRUE(running.AcquireSingleInstance(shared));
  EXPECT_TRUE(running.AcquireSingleInstance(shared)) << "a name this copy holds is still its own";
  EXPECT_TRUE(MutexExists(first));
  EXPECT_TRUE(MutexExists(shared));
  EXPECT_TRUE(second.AcquireSingleInstance(renamed)) << "its own file name is free";
  EXPECT_FALSE(second.AcquireSingleInstance(shared));
  EXPECT_FALSE(second.AcquireSingleInstance(first));
}

TEST(Win32SingleInstance, AMutexThisUserMayNotOpenMeansAnotherCopyRuns) {
  const std::string name = UniqueName("denied");
  // In a private namespace the name below is no mark at all (the model tests show that).
  if (HasPrivateNamespaces()) GTEST_SKIP() << "the marks are in a private namespace here";
  // An empty access list, as this user sees the mutex of another administrator's copy.
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ACL acl{};
  ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE other = CreateMutexA(&attributes, FALSE, ("Global\\" + name).c_str());
  ASSERT_NE(other, nullptr);
  HANDLE probe = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
  const DWORD probeError = GetLastError();
  if (probe != nullptr) CloseHandle(probe);
  if (probe != nullptr || probeError != ERROR_ACCESS_DENIED) {
    GTEST_SKIP() << "this system does not deny the mutex (error " << probeError << ")";
  }
  Win32Platform platform;
  EXPECT_FALSE(platform.AcquireSingleInstance(name));
  CloseHandle(other);
}

}  // namespace
}  // namespace refontis::platform

// Administrator rights, through the Windows security calls.
#include "platform/win32/windows_api.h"

#include "platform/win32/win32_platform.h"

namespace refontis::platform {

// The calling thread's token passes an access check against a descriptor that grants access
// to the Administrators group only.
bool Win32Platform::IsAdministrator() {
  BOOL result = FALSE;
  // Impersonating itself gives the thread an impersonation token, which AccessCheck needs; if that
  // fails, the answer is false.
  if (!ImpersonateSelf(SecurityImpersonation)) return false;
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token)) {
    // A thread with no token of its own falls back to the process token; any other failure undoes
    // the impersonation and answers false.
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      RevertToSelf();
      return false;
    }
  }
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL acl = nullptr;
  if (AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                               DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    // Both blocks are zero-filled; if either allocation fails, the check is skipped, result stays
    // FALSE, and the frees below release whatever was allocated.
    descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    const DWORD aclSize = GetLengthSid(admins) + 16;
    acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
    if (descriptor != nullptr && acl != nullptr &&
        InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        InitializeAcl(acl, aclSize, ACL_REVISION2) &&
        AddAccessAllowedAce(acl, ACL_REVISION2, 3, admins) &&
        SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)) {
      // These results go unchecked; IsValidSecurityDescriptor below decides whether the check
      // runs.
      SetSecurityDescriptorGroup(descriptor, admins, FALSE);
      SetSecurityDescriptorOwner(descriptor, admins, FALSE);
      if (IsValidSecurityDescriptor(descriptor)) {
        GENERIC_MAPPING mapping = {1, 2, 0, 3};
        BYTE privileges[20] = {};
        DWORD privilegesLength = sizeof privileges;
        DWORD granted = 0;
        BOOL status = FALSE;
        if (AccessCheck(descriptor, token, 1, &mapping,
                        reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesLength, &granted,
                        &status)) {
          // The call's success only means the check ran; status says whether access was granted,
          // so a denied token gives false.
          result = status;
        }
      }
    }
  }
  RevertToSelf();  // also after a failed check: the thread must not keep impersonating
  if (acl != nullptr) LocalFree(acl);
  if (descriptor != nullptr) LocalFree(descriptor);
  if (admins != nullptr) FreeSid(admins);
  // Here the token is always open, since each failed open returned early.
  CloseHandle(token);
  return result != FALSE;
}

}  // namespace refontis::platform

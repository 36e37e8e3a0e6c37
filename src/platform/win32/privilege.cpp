// Enabling a privilege for one step.
#include "platform/win32/privilege.h"

namespace refontis::platform {

EnabledPrivilege::EnabledPrivilege(const FileCalls& calls, const wchar_t* name) : calls_(calls) {
  LUID value{};
  if (!calls_.lookupPrivilegeValueW(nullptr, name, &value)) return;
  if (!calls_.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                               &token_)) {
    token_ = nullptr;
    return;
  }
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Luid = value;
  wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD length = 0;
  // It succeeds also when the token does not hold the privilege: the last error then says so.
  SetLastError(ERROR_SUCCESS);
  enabled_ = calls_.adjustTokenPrivileges(token_, FALSE, &wanted, sizeof previous_, &previous_,
                                          &length) != 0 &&
             GetLastError() == ERROR_SUCCESS;
}

EnabledPrivilege::~EnabledPrivilege() {
  if (token_ == nullptr) return;
  // The previous state lists the privilege only when the call changed it.
  if (enabled_ && previous_.PrivilegeCount > 0) {
    (void)calls_.adjustTokenPrivileges(token_, FALSE, &previous_, 0, nullptr, nullptr);
  }
  calls_.closeHandle(token_);
}

}  // namespace refontis::platform

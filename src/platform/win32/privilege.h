// A privilege of the process's token, enabled for one step and dropped right after it: an
// administrator's token holds privileges such as SeRestorePrivilege disabled, and a privilege
// left enabled would widen every later call of the process.
#pragma once

#include "platform/win32/file_calls.h"

namespace refontis::platform {

class EnabledPrivilege {
 public:
  // Enables `name` (L"SeRestorePrivilege", ...) when the token holds it.
  EnabledPrivilege(const FileCalls& calls, const wchar_t* name);
  // Puts the privilege back as it was.
  ~EnabledPrivilege();
  EnabledPrivilege(const EnabledPrivilege&) = delete;
  EnabledPrivilege& operator=(const EnabledPrivilege&) = delete;

  bool Enabled() const { return enabled_; }

 private:
  const FileCalls& calls_;
  HANDLE token_ = nullptr;
  TOKEN_PRIVILEGES previous_{};
  bool enabled_ = false;
};

}  // namespace refontis::platform

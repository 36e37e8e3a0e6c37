// The single-instance marks of the Windows program: mutexes in a private namespace whose
// boundary is the Administrators group, so that no standard user can take the name first. The
// calls go through a table so that a test can stand in for the system's object manager.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windows_api.h"

namespace refontis::platform {

struct InstanceCalls {
  // The namespace calls, nothing where the system lacks them (looked up at run time).
  HANDLE(WINAPI* createBoundaryDescriptorW)(LPCWSTR name, ULONG flags);
  BOOL(WINAPI* addSidToBoundaryDescriptor)(HANDLE* boundary, PSID sid);
  VOID(WINAPI* deleteBoundaryDescriptor)(HANDLE boundary);
  HANDLE(WINAPI* createPrivateNamespaceW)
  (LPSECURITY_ATTRIBUTES attributes, LPVOID boundary, LPCWSTR alias);
  HANDLE(WINAPI* openPrivateNamespaceW)(LPVOID boundary, LPCWSTR alias);
  HANDLE(WINAPI* createMutexW)(LPSECURITY_ATTRIBUTES attributes, BOOL owned, LPCWSTR name);
  BOOL(WINAPI* closeHandle)(HANDLE handle);
};

// The calls of the running system.
const InstanceCalls& SystemInstanceCalls();

// The private namespace's alias, and the name its boundary descriptor carries.
inline constexpr wchar_t kInstanceNamespace[] = L"Refontis.Updater";

// The marks this process holds, open until it ends.
class SingleInstanceMarks {
 public:
  explicit SingleInstanceMarks(const InstanceCalls& calls) : calls_(calls) {}
  SingleInstanceMarks(const SingleInstanceMarks&) = delete;
  SingleInstanceMarks& operator=(const SingleInstanceMarks&) = delete;

  // Marks this copy as the running one under `name` (code page 932 text); false when another
  // copy holds it.
  bool Acquire(const std::string& name);

 private:
  enum class Place { kPrivate, kGlobal, kNone };
  // The namespace the marks live in: the private one, joined or created; the global one only
  // on a system without private namespaces; none when this process may not enter it.
  Place EnterNamespace();

  const InstanceCalls& calls_;
  HANDLE namespace_ = nullptr;  // held for the life of the process: the namespace lives with it
  bool global_ = false;
  std::vector<std::pair<std::string, HANDLE>> held_;
};

}  // namespace refontis::platform

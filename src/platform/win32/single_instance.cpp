// One running copy per machine. A mutex named "Global\<name>" could be created first by any
// user (the system's own remarks on CreateMutex warn of this) and would turn every copy away for
// ever; a private namespace whose boundary holds the Administrators group can be created and
// entered only by a token in that group, and its descriptor lets only administrators and the
// system open it.
#include "platform/win32/single_instance.h"

#include <sddl.h>

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace refontis::platform {
namespace {

// Administrators and the system may do all with the namespace; nobody else anything, and no
// entry of a parent is inherited.
constexpr wchar_t kNamespaceSecurity[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";
// A namespace that its last holder closes between our creation and our opening goes: tried
// again a few times.
constexpr int kEnterAttempts = 3;

template <typename T>
T Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const InstanceCalls& SystemInstanceCalls() {
  static const InstanceCalls calls = [] {
    // Not imported: a system without them (Wine) would refuse to start the program at all.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    InstanceCalls calls{};
    calls.createBoundaryDescriptorW =
        Lookup<decltype(calls.createBoundaryDescriptorW)>(kernel, "CreateBoundaryDescriptorW");
    calls.addSidToBoundaryDescriptor =
        Lookup<decltype(calls.addSidToBoundaryDescriptor)>(kernel, "AddSIDToBoundaryDescriptor");
    calls.deleteBoundaryDescriptor =
        Lookup<decltype(calls.deleteBoundaryDescriptor)>(kernel, "DeleteBoundaryDescriptor");
    calls.createPrivateNamespaceW =
        Lookup<decltype(calls.createPrivateNamespaceW)>(kernel, "CreatePrivateNamespaceW");
    calls.openPrivateNamespaceW =
        Lookup<decltype(calls.openPrivateNamespaceW)>(kernel, "OpenPrivateNamespaceW");
    calls.createMutexW = &CreateMutexW;
    calls.closeHandle = &CloseHandle;
    return calls;
  }();
  return calls;
}

SingleInstanceMarks::Place SingleInstanceMarks::EnterNamespace() {
  if (namespace_ != nullptr) return Place::kPrivate;
  if (global_) return Place::kGlobal;
  if (calls_.createBoundaryDescriptorW == nullptr || calls_.addSidToBoundaryDescriptor == nullptr ||
      calls_.deleteBoundaryDescriptor == nullptr || calls_.createPrivateNamespaceW == nullptr) {
    // Every Windows the program runs on has private namespaces; only a system that imitates
    // Windows may lack them, and there the global name is all there is.
    global_ = true;
    return Place::kGlobal;
  }
  BYTE admins[SECURITY_MAX_SID_SIZE] = {};
  DWORD adminsSize = sizeof admins;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize)) {
    return Place::kNone;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kNamespaceSecurity, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return Place::kNone;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  HANDLE boundary = calls_.createBoundaryDescriptorW(kInstanceNamespace, 0);
  if (boundary != nullptr && calls_.addSidToBoundaryDescriptor(&boundary, admins)) {
    for (int attempt = 0; attempt < kEnterAttempts && namespace_ == nullptr; ++attempt) {
      namespace_ = calls_.createPrivateNamespaceW(&attributes, boundary, kInstanceNamespace);
      if (namespace_ != nullptr || GetLastError() != ERROR_ALREADY_EXISTS) break;
      // Another copy made it: this one joins it.
      if (calls_.openPrivateNamespaceW != nullptr) {
        namespace_ = calls_.openPrivateNamespaceW(boundary, kInstanceNamespace);
      }
    }
  }
  if (boundary != nullptr) calls_.deleteBoundaryDescriptor(boundary);
  LocalFree(descriptor);
  return namespace_ != nullptr ? Place::kPrivate : Place::kNone;
}

bool SingleInstanceMarks::Acquire(const std::string& name) {
  if (std::any_of(held_.begin(), held_.end(),
                  [&](const auto& mark) { return mark.first == name; })) {
    return true;
  }
  const auto wideName = Cp932ToWide(name);
  if (!wideName) return true;  // no such name can be held: the program runs, as without a mark
  const Place place = EnterNamespace();
  // A token outside the Administrators group may not enter: such a copy is refused its rights
  // before it changes anything, and nobody can block another copy this way.
  if (place == Place::kNone) return true;
  const std::wstring full =
      (place == Place::kPrivate ? std::wstring(kInstanceNamespace) : std::wstring(L"Global")) +
      L"\\" + *wideName;
  // Created in one step, so that no second copy can slip in between a test and a creation.
  HANDLE mutex = calls_.createMutexW(nullptr, FALSE, full.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // A copy started by another administrator holds a mutex this one may not open.
    return error != ERROR_ACCESS_DENIED;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    calls_.closeHandle(mutex);
    return false;
  }
  held_.emplace_back(name, mutex);
  return true;
}

bool Win32Platform::AcquireSingleInstance(const std::string& name) {
  return instanceMarks_.Acquire(name);
}

}  // namespace refontis::platform

// The DLL search of the program's process, restricted to System32. The imports the program
// names itself are restricted too, by its load configuration (load_config.cpp beside main).
#include "platform/win32/dll_search.h"

#include "platform/win32/windows_api.h"

namespace refontis::platform {

bool RestrictDllSearchToSystem32() {
  // Looked up, not imported: an import the system lacks would keep the program from starting.
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const auto set = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  return set != nullptr && set(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

}  // namespace refontis::platform

// The program's load configuration: the system loads the DLLs the program imports from System32
// only (DependentLoadFlags, honoured since Windows 10 1607 and ignored before), never from the
// folder it was started from. The linker of this build does not point the image's load
// configuration entry at it: cmake/pe_load_config.py does after the link, from the link map.
#include "platform/win32/windows_api.h"

namespace {

constexpr WORD kSystem32Only = 0x0800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

#ifdef _WIN64
using LoadConfig = IMAGE_LOAD_CONFIG_DIRECTORY64;
// The whole structure of this layout, up to SEHandlerCount.
constexpr DWORD kLoadConfigSize = sizeof(LoadConfig);
#else
using LoadConfig = IMAGE_LOAD_CONFIG_DIRECTORY32;
// Up to the security cookie, the size Windows has always taken: this build keeps no table of
// safe exception handlers, so their fields are left out rather than given empty.
constexpr DWORD kLoadConfigSize = 64;
#endif

constexpr LoadConfig MakeLoadConfig() {
  LoadConfig config{};
  config.Size = kLoadConfigSize;
  config.Reserved1 = kSystem32Only;  // DependentLoadFlags in newer headers
  return config;
}

}  // namespace

// The name the system's tools give the structure (a leading underscore more on i386).
extern "C" __attribute__((used)) const LoadConfig _load_config_used = MakeLoadConfig();

// Loads a DLL by name, as a system DLL loads one lazily: with --restricted after the program's
// own restriction of the search to System32, without it as any program that does not restrict
// the search. Ends with 0 when the DLL (some DLL of that name) was loaded, 1 when not.
// Usage: loaddll [--restricted] NAME
#include <cstring>

#include "platform/win32/dll_search.h"
#include "platform/win32/windows_api.h"

int main(int argc, char** argv) {
  const bool restricted = argc == 3 && std::strcmp(argv[1], "--restricted") == 0;
  if (argc != (restricted ? 3 : 2)) return 2;
  if (restricted && !refontis::platform::RestrictDllSearchToSystem32()) return 3;
  return LoadLibraryA(argv[argc - 1]) != nullptr ? 0 : 1;
}

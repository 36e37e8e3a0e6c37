// Where the program's process loads DLLs from. The program is started elevated from wherever it
// was downloaded to (the Downloads folder, a share): a DLL placed beside it under the name of
// one that a system DLL loads later would run with administrator rights.
#pragma once

namespace refontis::platform {

// Restricts every later load by name to System32; false where the system cannot (Windows 7
// without its update KB2533623), and the search stays as it was.
bool RestrictDllSearchToSystem32();

}  // namespace refontis::platform

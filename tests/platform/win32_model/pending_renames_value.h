// The registry value in which the model's system keeps its renames for the next start.
#pragma once

#include "win32_model/documented_windows.h"

namespace refontis::test::win32_model {

// RegGetValueW on the model: the Session Manager's PendingFileRenameOperations, written as
// MoveFileEx writes it ("\??\" before each path, "!" before a target it may replace), made of
// the model's delayed renames; no other key or value exists.
LSTATUS PendingRenamesValue(const DocumentedWindows& model, HKEY key, LPCWSTR subKey, LPCWSTR value,
                            DWORD flags, LPDWORD type, PVOID data, LPDWORD size);

}  // namespace refontis::test::win32_model

// The model's pending renames as the registry gives them.
#include "win32_model/pending_renames_value.h"

#include <cstring>
#include <string>

namespace refontis::test::win32_model {
namespace {

std::wstring NtForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0) {
    return L"\\??\\" + path.substr(4);
  }
  return L"\\??\\" + path;
}

// A case-insensitive ordinal comparison; a null key or value name never matches.
bool SameText(LPCWSTR a, const wchar_t* b) {
  return a != nullptr && CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

LSTATUS PendingRenamesValue(const DocumentedWindows& model, HKEY key, LPCWSTR subKey, LPCWSTR value,
                            DWORD flags, LPDWORD type, PVOID data, LPDWORD size) {
  if (key != HKEY_LOCAL_MACHINE ||
      !SameText(subKey, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager") ||
      !SameText(value, L"PendingFileRenameOperations") || model.delayedRenames.empty()) {
    return ERROR_FILE_NOT_FOUND;
  }
  if ((flags & RRF_RT_REG_MULTI_SZ) == 0) return ERROR_UNSUPPORTED_TYPE;
  // A deletion's empty target stays an empty string inside the list, as the system writes it.
  std::wstring text;
  for (const DelayedRename& rename : model.delayedRenames) {
    text += NtForm(rename.from);
    text += L'\0';
    if (!rename.to.empty()) text += (rename.replace ? L"!" : L"") + NtForm(rename.to);
    text += L'\0';
  }
  // The extra null ends the multi-string list.
  text += L'\0';
  const DWORD needed = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (type != nullptr) *type = REG_MULTI_SZ;
  // Size is required even when only the type is asked for.
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  if (data == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // When the buffer is too small, the needed size is reported and nothing is copied.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, text.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace refontis::test::win32_model

// The file systems a font may be swapped on.
#include "platform/win32/volume_rules.h"

#include <cwctype>

#include "platform/win32/wide_text.h"

namespace refontis::platform {
namespace {

bool SameText(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return i == a.size() && b[i] == L'\0';
}

}  // namespace

bool RenameIsAtomicOn(const std::wstring& fileSystem) {
  // Both log a rename with ReplaceIfExists as one metadata operation.
  return SameText(fileSystem, L"NTFS") || SameText(fileSystem, L"ReFS");
}

std::string NonAtomicFileSystemOf(const FileCalls& calls, HANDLE folder) {
  wchar_t name[MAX_PATH + 1] = {};
  if (!calls.getVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, nullptr, name,
                                           MAX_PATH + 1)) {
    return "(a file system that cannot be told)";
  }
  const std::wstring fileSystem(name);
  if (RenameIsAtomicOn(fileSystem)) return {};
  return fileSystem.empty() ? "(a file system without a name)" : WideToSystemForm(fileSystem);
}

}  // namespace refontis::platform

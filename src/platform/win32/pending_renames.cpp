// Reading the Session Manager's pending renames, to keep what a restart is promised.
#include "platform/win32/pending_renames.h"

#include <algorithm>
#include <optional>

namespace refontis::platform {
namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// MoveFileEx records its renames in the first; the Session Manager carries out the second too.
constexpr const wchar_t* kValues[] = {L"PendingFileRenameOperations",
                                      L"PendingFileRenameOperations2"};
constexpr int kReadAttempts = 4;  // the value may grow between the size and the read

// A path without the marks the list puts before it: "!" (replace) and "\??\" or "\\?\".
std::wstring_view Bare(std::wstring_view path) {
  if (!path.empty() && path.front() == L'!') path.remove_prefix(1);
  if (path.size() >= 4 && (path.substr(0, 4) == L"\\??\\" || path.substr(0, 4) == L"\\\\?\\")) {
    path.remove_prefix(4);
  }
  return path;
}

// The value's text, empty when there is none; nothing when it cannot be read.
std::optional<std::wstring> ReadValue(const FileCalls& calls, const wchar_t* name) {
  DWORD size = 0;
  LSTATUS status = calls.regGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, name,
                                      RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::wstring();
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = calls.regGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, name, RRF_RT_REG_MULTI_SZ,
                                nullptr, text.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::wstring();
    if (status == ERROR_SUCCESS) {
      text.resize(std::min<size_t>(text.size(), size / sizeof(wchar_t)));
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::wstring> PathsOfPendingRenames(std::wstring_view value) {
  std::vector<std::wstring> paths;
  while (!value.empty()) {
    const size_t end = value.find(L'\0');
    const std::wstring_view one = value.substr(0, end);
    if (!Bare(one).empty()) paths.emplace_back(Bare(one));
    if (end == std::wstring_view::npos) break;
    value.remove_prefix(end + 1);
  }
  return paths;
}

bool NamedByPendingRenames(const FileCalls& calls, const std::wstring& path) {
  const std::wstring_view wanted = Bare(path);
  for (const wchar_t* name : kValues) {
    const auto value = ReadValue(calls, name);
    if (!value) return true;
    for (const std::wstring& named : PathsOfPendingRenames(*value)) {
      // Names compare as the file system compares them: case-insensitively.
      if (CompareStringOrdinal(named.data(), static_cast<int>(named.size()), wanted.data(),
                               static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace refontis::platform

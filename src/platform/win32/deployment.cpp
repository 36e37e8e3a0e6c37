// What a deployment needs of Windows: a log appended to, and whether the process has a desktop
// someone sees (deployment systems start programs as SYSTEM in session 0, where a dialog would
// wait for a click that cannot come).
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {

bool Win32Platform::AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a link planted under the log's name is opened itself, not
  // followed, and the append then fails on it.
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk =
        static_cast<DWORD>(bytes.size() - done > 0x10000 ? 0x10000 : bytes.size() - done);
    DWORD written = 0;
    ok = WriteFile(h, bytes.data() + done, chunk, &written, nullptr) != 0 && written == chunk;
    done += written;
  }
  return CloseHandle(h) != 0 && ok;
}

bool Win32Platform::HasInteractiveDesktop() {
  DWORD session = 0;
  if (ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0) return false;
  // A service's own window station (not WinSta0) is never visible.
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace refontis::platform

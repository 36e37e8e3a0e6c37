// The deployment's log on Windows. SYSTEM's temporary folder of old (C:\Windows\Temp) lets
// every user create entries: a hard link planted under the log's name would make SYSTEM append
// to a file its planter may not write. The default log therefore lies where no standard user
// can write, and any log is appended to only when it is a plain file with one name, owned by
// this program's side (Administrators, SYSTEM or this very account), as its handle tells.
#include "platform/win32/file_calls.h"
#include "platform/win32/handle_ops.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
// After <windows.h>, which it needs.
#include <sddl.h>

namespace refontis::platform {
namespace {

// The program's own folder on a system without GetTempPath2W: only Administrators and the
// system may do anything in it, and nothing of the folders above is inherited.
constexpr wchar_t kOwnFolder[] = L"Refontis";
constexpr wchar_t kOwnFolderSecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
// Rights that let their holder put something into a folder or change it.
constexpr ACCESS_MASK kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA |
                                        FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE known[SECURITY_MAX_SID_SIZE] = {};
  DWORD size = sizeof known;
  return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// Whether `sid` is on this program's side: Administrators, the system, or the account (and its
// default owner) this process runs as.
bool IsOurs(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return false;
  if (IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid)) {
    return true;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool ours = false;
  BYTE buffer[512] = {};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    ours = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
  }
  if (!ours && GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &size)) {
    ours = EqualSid(sid, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner) != 0;
  }
  CloseHandle(token);
  return ours;
}

// The owner of the opened entry is ours, and (for a folder) nobody else may change it.
bool OwnedByUs(const FileCalls& calls, HANDLE h, bool folder) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const SECURITY_INFORMATION which =
      OWNER_SECURITY_INFORMATION | (folder ? DACL_SECURITY_INFORMATION : 0);
  if (calls.getSecurityInfo(h, SE_FILE_OBJECT, which, &owner, nullptr, folder ? &dacl : nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ours = IsOurs(owner);
  if (ours && folder) {
    // No access list at all grants everyone everything.
    ours = dacl != nullptr;
    for (DWORD i = 0; ours && i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) {
        ours = false;
        break;
      }
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;  // denials take nothing away
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if ((allowed->Mask & kChangingRights) != 0 &&
          !IsOurs(const_cast<DWORD*>(&allowed->SidStart))) {
        ours = false;
      }
    }
  }
  if (descriptor != nullptr) calls.localFree(descriptor);
  return ours;
}

std::string WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return WideToCp932Exact(folder).value_or(std::string());
}

}  // namespace

bool AppendLogWith(const FileCalls& calls, const std::wstring& path,
                   std::span<const uint8_t> bytes) {
  // Opened as itself: a link planted under the log's name is the entry opened, and refused.
  CallsHandle log(
      calls, calls.createFileW(path.c_str(), FILE_APPEND_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!log.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!calls.getFileInformationByHandle(log.get(), &info) || info.nNumberOfLinks != 1 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      !OwnedByUs(calls, log.get(), false)) {
    return false;
  }
  return WriteAll(calls, log.get(), bytes);
}

std::string LogFolderWith(const FileCalls& calls) {
  // SYSTEM's own temporary folder (C:\Windows\SystemTemp) where the system has one; for any
  // other account its own temporary folder, which is no other user's.
  using TempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  const auto tempPath2 = reinterpret_cast<TempPath2>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  wchar_t buffer[MAX_PATH + 1] = {};
  if (tempPath2 != nullptr) {
    const DWORD n = tempPath2(MAX_PATH + 1, buffer);
    return n == 0 || n > MAX_PATH ? std::string() : WithBackslash(buffer);
  }
  if (FAILED(
          SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return {};
  }
  const std::wstring folder = std::wstring(buffer) + L"\\" + kOwnFolder;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kOwnFolderSecurity, SDDL_REVISION_1,
                                                           &descriptor, nullptr)) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    CreateDirectoryW(folder.c_str(), &attributes);  // or there already: checked next
    LocalFree(descriptor);
  }
  return OwnLogFolderWith(calls, folder) ? WithBackslash(folder) : std::string();
}

bool OwnLogFolderWith(const FileCalls& calls, const std::wstring& folder) {
  // Any user may create folders in ProgramData: one made first by another is not ours.
  CallsHandle opened(
      calls, calls.createFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!opened.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return calls.getFileInformationByHandle(opened.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         OwnedByUs(calls, opened.get(), true);
}

bool Win32Platform::AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
  const auto wide = Cp932ToWide(path);
  return wide && AppendLogWith(SystemFileCalls(), *wide, bytes);
}

std::string Win32Platform::LogFolder() { return LogFolderWith(SystemFileCalls()); }

// An elevated program's temporary files lie where its log does: in a folder no standard user may
// write, not in SYSTEM's temporary folder of old that every user may fill.
std::string Win32Platform::TempFolder() { return LogFolderWith(SystemFileCalls()); }

}  // namespace refontis::platform

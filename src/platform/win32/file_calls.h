// The Windows file calls the back-end makes to list folders and replace installed fonts,
// gathered in one table: the program uses the system's own, and the Windows unit tests stand
// in for them with a model of what Windows documents (Wine locks nothing and grants every
// right, so only such a model shows what the code does on a real system).
#pragma once

#include "platform/win32/windows_api.h"
// After <windows.h>, which they need.
#include <aclapi.h>
#include <winternl.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace refontis::platform {

struct FileCalls {
  // Opens relative to a held folder handle (ObjectAttributes.RootDirectory): the one way to
  // reach an entry of a folder without a path that another process could redirect.
  NTSTATUS(NTAPI* ntCreateFile)
  (PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK status,
   PLARGE_INTEGER allocationSize, ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
   ULONG createOptions, PVOID eaBuffer, ULONG eaLength);
  // FileRenameInformation (with RootDirectory and a leaf name) and FileDispositionInformation.
  NTSTATUS(NTAPI* ntSetInformationFile)
  (HANDLE handle, PIO_STATUS_BLOCK status, PVOID information, ULONG length,
   FILE_INFORMATION_CLASS informationClass);
  ULONG(NTAPI* rtlNtStatusToDosError)(NTSTATUS status);
  HANDLE(WINAPI* createFileW)
  (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE templateFile);
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  BOOL(WINAPI* getFileInformationByHandle)(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info);
  // FileAttributeTagInfo: the attributes and the reparse tag of an opened entry.
  BOOL(WINAPI* getFileInformationByHandleEx)
  (HANDLE handle, FILE_INFO_BY_HANDLE_CLASS informationClass, LPVOID information, DWORD length);
  // FileBasicInfo: the installed file's attributes carried over to its replacement.
  BOOL(WINAPI* setFileInformationByHandle)
  (HANDLE handle, FILE_INFO_BY_HANDLE_CLASS informationClass, LPVOID information, DWORD length);
  BOOL(WINAPI* readFile)(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED);
  BOOL(WINAPI* writeFile)
  (HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED);
  BOOL(WINAPI* flushFileBuffers)(HANDLE handle);
  BOOL(WINAPI* setFilePointerEx)
  (HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
  BOOL(WINAPI* getFileSizeEx)(HANDLE handle, PLARGE_INTEGER size);
  // The installed file's security descriptor, carried over to its replacement.
  DWORD(WINAPI* getSecurityInfo)
  (HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which, PSID* owner, PSID* group,
   PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
  DWORD(WINAPI* setSecurityInfo)
  (HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which, PSID owner, PSID group,
   PACL dacl, PACL sacl);
  HLOCAL(WINAPI* localFree)(HLOCAL memory);
  // Only for the swap at the next start (MOVEFILE_DELAY_UNTIL_REBOOT), which takes paths.
  BOOL(WINAPI* moveFileExW)(LPCWSTR from, LPCWSTR to, DWORD flags);
  // The Session Manager's list of those renames (PendingFileRenameOperations), read only.
  LSTATUS(WINAPI* regGetValueW)
  (HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data, LPDWORD size);
  DWORD(WINAPI* getFinalPathNameByHandleW)
  (HANDLE handle, LPWSTR path, DWORD size, DWORD flags);
  HANDLE(WINAPI* findFirstFileW)(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
  BOOL(WINAPI* findNextFileW)(HANDLE find, LPWIN32_FIND_DATAW data);
  BOOL(WINAPI* findClose)(HANDLE find);
  // Waits between attempts while a scanner briefly holds a file.
  void(WINAPI* sleep)(DWORD milliseconds);
  // The file system of the held folder's volume: a rename replaces a font in one logged step
  // only on some.
  BOOL(WINAPI* getVolumeInformationByHandleW)
  (HANDLE handle, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
   LPDWORD maximumComponentLength, LPDWORD flags, LPWSTR fileSystemName, DWORD fileSystemNameSize);
  // The restore privilege, enabled only while a font's owner is given to its replacement.
  BOOL(WINAPI* openProcessToken)(HANDLE process, DWORD access, PHANDLE token);
  BOOL(WINAPI* lookupPrivilegeValueW)(LPCWSTR system, LPCWSTR name, PLUID value);
  BOOL(WINAPI* adjustTokenPrivileges)
  (HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD length, PTOKEN_PRIVILEGES previous,
   PDWORD returnedLength);
};

// The calls of the running system.
const FileCalls& SystemFileCalls();

// The back-end's font replacement and folder listing, on the calls given. Paths and names are
// in the system form (platform/system_names.h), which is the text itself for an ASCII path.
std::unique_ptr<InstalledFile> OpenInstalledFileWith(const FileCalls& calls,
                                                     const std::string& path);
std::optional<std::vector<FolderEntry>> ListFolderWith(const FileCalls& calls,
                                                       const std::string& folder);
// A file a walk saw, and its removal through its held folder (seen_files.cpp).
std::optional<SeenFile> SeeFileWith(const FileCalls& calls, const std::string& path);
bool DeleteSeenFileWith(const FileCalls& calls, const SeenFile& seen);
// The deployment's log (log_file.cpp): appended to only when it is a plain file with one name
// owned by Administrators, the system or this account; and the folder of the default log.
bool AppendLogWith(const FileCalls& calls, const std::wstring& path,
                   std::span<const uint8_t> bytes);
std::string LogFolderWith(const FileCalls& calls);
// Whether the program's own log folder (made under ProgramData where the system has no
// GetTempPath2W) may hold the log: a folder, not a link, owned by our side and changeable by
// nobody else.
bool OwnLogFolderWith(const FileCalls& calls, const std::wstring& folder);

}  // namespace refontis::platform

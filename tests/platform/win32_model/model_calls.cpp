// The stand-ins of the file-call table: each one a call of the bound model.
#include "win32_model/model_calls.h"

#include <stdexcept>

#include "win32_model/pending_renames_value.h"

namespace refontis::test::win32_model {
namespace {

// The one model the table's functions act on. A new binding replaces it, and any binding's
// destructor clears it.
DocumentedWindows* bound = nullptr;

DocumentedWindows& Model() {
  // A call made with no binding throws instead of dereferencing null.
  if (!bound) throw std::logic_error("a file call outside a model binding");
  return *bound;
}

// A fault due: the Win32 calls report it through the last error.
template <typename T>
T Fail(DWORD error, T result) {
  // Sets the thread's last error and returns the failure value of the caller's convention, such as
  // FALSE or INVALID_HANDLE_VALUE.
  SetLastError(error);
  return result;
}

NTSTATUS NTAPI NtCreateFileStandIn(PHANDLE handle, ACCESS_MASK access,
                                   POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                                   PLARGE_INTEGER, ULONG fileAttributes, ULONG share,
                                   ULONG disposition, ULONG options, PVOID, ULONG) {
  DWORD error = 0;
  // A true result means a fault is due, with its code written to `error`. The NT calls return that
  // code as the NTSTATUS and also store it in io->Status when a block is given. The unnamed
  // parameters are ignored.
  if (Model().BeginCall("NtCreateFile", &error)) {
    if (io) io->Status = static_cast<NTSTATUS>(error);
    return static_cast<NTSTATUS>(error);
  }
  return Model().NtCreateFile(handle, access, attributes, io, fileAttributes, share, disposition,
                              options);
}

NTSTATUS NTAPI NtSetInformationFileStandIn(HANDLE handle, PIO_STATUS_BLOCK io, PVOID information,
                                           ULONG length, FILE_INFORMATION_CLASS informationClass) {
  DWORD error = 0;
  if (Model().BeginCall("NtSetInformationFile", &error)) {
    if (io) io->Status = static_cast<NTSTATUS>(error);
    return static_cast<NTSTATUS>(error);
  }
  return Model().NtSetInformationFile(handle, io, information, length, informationClass);
}

// Not passed through BeginCall, so it is neither logged nor faulted; it only translates.
ULONG NTAPI RtlNtStatusToDosErrorStandIn(NTSTATUS status) { return StatusToError(status); }

HANDLE WINAPI CreateFileWStandIn(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                                 DWORD disposition, DWORD flags, HANDLE) {
  DWORD error = 0;
  // The security attributes and template handle are ignored.
  if (Model().BeginCall("CreateFileW", &error)) return Fail(error, INVALID_HANDLE_VALUE);
  return Model().CreateFileW(path, access, share, disposition, flags);
}

BOOL WINAPI CloseHandleStandIn(HANDLE handle) {
  DWORD error = 0;
  // BeginCall's result is ignored, so closing is never faulted, but the call is still logged.
  Model().BeginCall("CloseHandle", &error);  // a valid handle always closes
  return Model().CloseHandle(handle);
}

BOOL WINAPI GetFileInformationByHandleStandIn(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
  DWORD error = 0;
  if (Model().BeginCall("GetFileInformationByHandle", &error)) return Fail(error, FALSE);
  return Model().GetFileInformationByHandle(handle, info);
}

BOOL WINAPI GetFileInformationByHandleExStandIn(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS c,
                                                LPVOID information, DWORD length) {
  DWORD error = 0;
  if (Model().BeginCall("GetFileInformationByHandleEx", &error)) return Fail(error, FALSE);
  return Model().GetFileInformationByHandleEx(handle, c, information, length);
}

BOOL WINAPI SetFileInformationByHandleStandIn(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS c,
                                              LPVOID information, DWORD length) {
  DWORD error = 0;
  if (Model().BeginCall("SetFileInformationByHandle", &error)) return Fail(error, FALSE);
  return Model().SetFileInformationByHandle(handle, c, information, length);
}

BOOL WINAPI ReadFileStandIn(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read,
                            LPOVERLAPPED overlapped) {
  DWORD error = 0;
  if (Model().BeginCall("ReadFile", &error)) return Fail(error, FALSE);
  return Model().ReadFile(handle, buffer, size, read, overlapped);
}

BOOL WINAPI WriteFileStandIn(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                             LPOVERLAPPED overlapped) {
  DWORD error = 0;
  if (Model().BeginCall("WriteFile", &error)) return Fail(error, FALSE);
  return Model().WriteFile(handle, buffer, size, written, overlapped);
}

BOOL WINAPI FlushFileBuffersStandIn(HANDLE handle) {
  DWORD error = 0;
  if (Model().BeginCall("FlushFileBuffers", &error)) return Fail(error, FALSE);
  return Model().FlushFileBuffers(handle);
}

BOOL WINAPI SetFilePointerExStandIn(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER position,
                                    DWORD method) {
  DWORD error = 0;
  if (Model().BeginCall("SetFilePointerEx", &error)) return Fail(error, FALSE);
  return Model().SetFilePointerEx(handle, distance, position, method);
}

BOOL WINAPI GetFileSizeExStandIn(HANDLE handle, PLARGE_INTEGER size) {
  DWORD error = 0;
  if (Model().BeginCall("GetFileSizeEx", &error)) return Fail(error, FALSE);
  return Model().GetFileSizeEx(handle, size);
}

DWORD WINAPI GetSecurityInfoStandIn(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which,
                                    PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                    PSECURITY_DESCRIPTOR* descriptor) {
  DWORD error = 0;
  // These calls return their error code directly rather than through the last error, so the due
  // code is returned as is.
  if (Model().BeginCall("GetSecurityInfo", &error)) return error;
  return Model().GetSecurityInfo(handle, type, which, owner, group, dacl, sacl, descriptor);
}

DWORD WINAPI SetSecurityInfoStandIn(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION which,
                                    PSID owner, PSID group, PACL dacl, PACL sacl) {
  DWORD error = 0;
  if (Model().BeginCall("SetSecurityInfo", &error)) return error;
  return Model().SetSecurityInfo(handle, type, which, owner, group, dacl, sacl);
}

// The descriptors the model gives come from the system's own LocalAlloc (SDDL conversion).
HLOCAL WINAPI LocalFreeStandIn(HLOCAL memory) { return LocalFree(memory); }

BOOL WINAPI MoveFileExWStandIn(LPCWSTR from, LPCWSTR to, DWORD flags) {
  DWORD error = 0;
  if (Model().BeginCall("MoveFileExW", &error)) return Fail(error, FALSE);
  return Model().MoveFileExW(from, to, flags);
}

LSTATUS WINAPI RegGetValueWStandIn(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags,
                                   LPDWORD type, PVOID data, LPDWORD size) {
  DWORD error = 0;
  // Returns the status directly; the value itself is built from the model's delayed renames.
  if (Model().BeginCall("RegGetValueW", &error)) return static_cast<LSTATUS>(error);
  return PendingRenamesValue(Model(), key, subKey, value, flags, type, data, size);
}

DWORD WINAPI GetFinalPathNameByHandleWStandIn(HANDLE handle, LPWSTR path, DWORD size, DWORD flags) {
  DWORD error = 0;
  // Zero is this call's failure value.
  if (Model().BeginCall("GetFinalPathNameByHandleW", &error)) return Fail(error, DWORD{0});
  return Model().GetFinalPathNameByHandleW(handle, path, size, flags);
}

HANDLE WINAPI FindFirstFileWStandIn(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  DWORD error = 0;
  if (Model().BeginCall("FindFirstFileW", &error)) return Fail(error, INVALID_HANDLE_VALUE);
  return Model().FindFirstFileW(pattern, data);
}

BOOL WINAPI FindNextFileWStandIn(HANDLE find, LPWIN32_FIND_DATAW data) {
  DWORD error = 0;
  if (Model().BeginCall("FindNextFileW", &error)) return Fail(error, FALSE);
  return Model().FindNextFileW(find, data);
}

BOOL WINAPI FindCloseStandIn(HANDLE find) {
  DWORD error = 0;
  // Like CloseHandle, it is never faulted, only logged.
  Model().BeginCall("FindClose", &error);
  return Model().FindClose(find);
}

void WINAPI SleepStandIn(DWORD) {
  DWORD error = 0;
  // No real wait happens; the model only counts it.
  Model().BeginCall("Sleep", &error);  // others act while the program waits
  ++Model().sleeps;
}

BOOL WINAPI GetVolumeInformationByHandleWStandIn(HANDLE handle, LPWSTR volumeName, DWORD volumeSize,
                                                 LPDWORD serial, LPDWORD maximumComponent,
                                                 LPDWORD flags, LPWSTR fileSystem,
                                                 DWORD fileSystemSize) {
  DWORD error = 0;
  if (Model().BeginCall("GetVolumeInformationByHandleW", &error)) return Fail(error, FALSE);
  // Only the file-system name comes from the model. The volume name is emptied when the buffer has
  // room, and the serial and flags are zero, so no file-system feature flag is reported. The
  // component limit is 255.
  if (volumeName && volumeSize) volumeName[0] = L'\0';
  if (serial) *serial = 0;
  if (maximumComponent) *maximumComponent = 255;
  if (flags) *flags = 0;
  return Model().GetVolumeInformationByHandleW(handle, fileSystem, fileSystemSize);
}

BOOL WINAPI OpenProcessTokenStandIn(HANDLE, DWORD, PHANDLE token) {
  DWORD error = 0;
  if (Model().BeginCall("OpenProcessToken", &error)) return Fail(error, FALSE);
  // The process handle and access are ignored; the model supplies the token.
  return Model().OpenProcessToken(token);
}

BOOL WINAPI LookupPrivilegeValueWStandIn(LPCWSTR, LPCWSTR name, PLUID value) {
  DWORD error = 0;
  if (Model().BeginCall("LookupPrivilegeValueW", &error)) return Fail(error, FALSE);
  // The system name is ignored.
  return Model().LookupPrivilegeValueW(name, value);
}

BOOL WINAPI AdjustTokenPrivilegesStandIn(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state,
                                         DWORD length, PTOKEN_PRIVILEGES previous,
                                         PDWORD returned) {
  DWORD error = 0;
  if (Model().BeginCall("AdjustTokenPrivileges", &error)) return Fail(error, FALSE);
  return Model().AdjustTokenPrivileges(token, disableAll, state, length, previous, returned);
}

// Initialised by position, so the order must follow the members of platform::FileCalls.
const platform::FileCalls kModelCalls = {
    &NtCreateFileStandIn,
    &NtSetInformationFileStandIn,
    &RtlNtStatusToDosErrorStandIn,
    &CreateFileWStandIn,
    &CloseHandleStandIn,
    &GetFileInformationByHandleStandIn,
    &GetFileInformationByHandleExStandIn,
    &SetFileInformationByHandleStandIn,
    &ReadFileStandIn,
    &WriteFileStandIn,
    &FlushFileBuffersStandIn,
    &SetFilePointerExStandIn,
    &GetFileSizeExStandIn,
    &GetSecurityInfoStandIn,
    &SetSecurityInfoStandIn,
    &LocalFreeStandIn,
    &MoveFileExWStandIn,
    &RegGetValueWStandIn,
    &GetFinalPathNameByHandleWStandIn,
    &FindFirstFileWStandIn,
    &FindNextFileWStandIn,
    &FindCloseStandIn,
    &SleepStandIn,
    &GetVolumeInformationByHandleWStandIn,
    &OpenProcessTokenStandIn,
    &LookupPrivilegeValueWStandIn,
    &AdjustTokenPrivilegesStandIn,
};

}  // namespace

// Binding and unbinding are tied to this object's lifetime, so the model is unbound even when a
// check throws.
ModelBinding::ModelBinding(DocumentedWindows& model) { bound = &model; }
ModelBinding::~ModelBinding() { bound = nullptr; }

// Always the same static table; its calls work only while a binding is alive.
const platform::FileCalls& ModelFileCalls() { return kModelCalls; }

}  // namespace refontis::test::win32_model

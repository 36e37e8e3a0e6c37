// The Win32 back-end of the platform layer.
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

// Owns the handle from OpenForRead and closes it when destroyed. Length returns -1 when the size
// cannot be read.
class Win32ReadableFile : public ReadableFile {
 public:
  explicit Win32ReadableFile(HANDLE h) : h_(h) {}
  ~Win32ReadableFile() override { CloseHandle(h_); }
  int64_t Length() override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(h_, &size) ? static_cast<int64_t>(size.QuadPart) : -1;
  }
  // Fills `dst` until it is full or the file ends (a read of zero bytes), so a count below
  // dst.size() means end of file. A read error returns -1 and drops the count already read.
  // Requests are capped at 1 GiB because ReadFile takes a DWORD.
  int64_t Read(std::span<uint8_t> dst) override {
    size_t done = 0;
    while (done < dst.size()) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(dst.size() - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(h_, dst.data() + done, want, &got, nullptr)) return -1;
      if (got == 0) break;
      done += got;
    }
    return static_cast<int64_t>(done);
  }

 private:
  HANDLE h_;
};

// The handle is set to INVALID_HANDLE_VALUE once Close has run, so the destructor does not close
// it a second time.
class Win32WritableFile : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE h) : h_(h) {}
  ~Win32WritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  bool Write(std::span<const uint8_t> bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      DWORD wrote = 0;
      if (!WriteFile(h_, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) return false;
      done += wrote;
    }
    return true;
  }
  bool Sync() override { return h_ != INVALID_HANDLE_VALUE && FlushFileBuffers(h_) != 0; }

  // Returns false when the handle is already closed. Otherwise it reports CloseHandle's own
  // result, which the destructor would discard, so a caller that cares must call Close itself.
  bool Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// A trailing backslash is added unless the path is empty, so a failed lookup stays an empty
// string. "C:\Windows\System32" becomes "C:\Windows\System32\".
std::string WithBackslash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// A wide name of the system as the platform gives paths: in the system form.
std::string FromWide(const wchar_t* wide) { return WideToSystemForm(std::wstring(wide)); }

}  // namespace

Win32Platform::Win32Platform() = default;
Win32Platform::~Win32Platform() = default;  // the mutex handle goes with the process

// kExclusive is tried first. Only after a sharing violation is the file opened again with full
// sharing, so an exclusive open is a preference and not a guarantee. Any other error returns null.
std::unique_ptr<ReadableFile> Win32Platform::OpenForRead(const std::string& path, ShareMode mode) {
  // Others keep working on the file while it is read (a sync client or a font manager holds it
  // with write or delete access): what was read is checked by identity and sum where it counts.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD share = mode == ShareMode::kExclusive ? 0 : kShareAll;
  const auto wide = WidePathForCalls(path);
  if (!wide) return nullptr;
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && mode == ShareMode::kExclusive &&
      GetLastError() == ERROR_SHARING_VIOLATION) {
    h = CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32ReadableFile>(h);
}

std::unique_ptr<WritableFile> Win32Platform::CreateForWrite(const std::string& path,
                                                            CreateMode mode) {
  // CREATE_NEW fails on any existing name, a reparse point included: nothing planted is opened.
  const DWORD disposition = mode == CreateMode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS;
  const auto wide = WidePathForCalls(path);
  if (!wide) return nullptr;
  // Share mode 0 keeps every other open out while the handle is held. CREATE_ALWAYS empties a file
  // that is already there.
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<Win32WritableFile>(h);
}

bool Win32Platform::DeleteFile(const std::string& path) {
  const auto wide = WidePathForCalls(path);
  return wide && DeleteFileW(wide->c_str()) != 0;
}

bool Win32Platform::FileExists(const std::string& path) {
  const auto wide = WidePathForCalls(path);
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

// When failIfExists is false, an existing target is overwritten. The copy is reopened only to
// flush it, so a failed reopen or flush returns false even though the copied file exists.
bool Win32Platform::CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  const auto wideFrom = WidePathForCalls(from);
  const auto wideTo = WidePathForCalls(to);
  if (!wideFrom || !wideTo) return false;
  if (!CopyFileW(wideFrom->c_str(), wideTo->c_str(), failIfExists ? TRUE : FALSE)) return false;
  // The copy must be on the disk before it counts as done.
  HANDLE h = CreateFileW(wideTo->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return flushed;
}

// GetLogicalDriveStringsW returns the characters written without the last zero, or the size it
// needs when the buffer is short, so n > 260 means the list did not fit. "C:\\0D:\\0\0" gives n =
// 8 and the roots "C:\" and "D:\", each already ending in a backslash.
std::optional<std::vector<std::string>> Win32Platform::LogicalDriveRoots() {
  wchar_t buffer[260] = {};
  const DWORD n = GetLogicalDriveStringsW(260, buffer);
  if (n == 0 || n > 260) return std::nullopt;
  std::vector<std::string> roots;
  for (const wchar_t* p = buffer; *p != L'\0'; p += wcslen(p) + 1) roots.push_back(FromWide(p));
  return roots;
}

// A root that cannot be converted reports DRIVE_NO_ROOT_DIR, the value the system gives for a root
// that does not exist.
int Win32Platform::GetDriveType(const std::string& root) {
  const auto wide = SystemFormToWide(root);
  return wide ? static_cast<int>(GetDriveTypeW(wide->c_str())) : DRIVE_NO_ROOT_DIR;
}

int64_t Win32Platform::Time() { return static_cast<int64_t>(std::time(nullptr)); }

int Win32Platform::Rand() { return std::rand(); }

// ModuleResource is passed to payload_.Find as the reader of the executable's own resources.
std::optional<std::span<const uint8_t>> Win32Platform::FindResource(std::string_view type, int id) {
  return payload_.Find(type, id, ModuleResource);
}

// A null module means the executable itself. A locked resource stays mapped while its module is
// loaded, and the executable is never unloaded, so the span stays usable for the whole process.
std::optional<std::span<const uint8_t>> Win32Platform::ModuleResource(std::string_view type,
                                                                      int id) {
  const std::string typeName(type);
  HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(id), typeName.c_str());
  if (info == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, info);
  if (loaded == nullptr) return std::nullopt;
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) return std::nullopt;
  const DWORD size = SizeofResource(nullptr, info);
  return std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), size);
}

// Tries the extended structure size first and falls back to the plain size when the call rejects
// it. Only the platform, major and minor version and the service pack text are copied.
std::optional<OsVersionInfo> Win32Platform::GetVersion() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);  // 156
  BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  if (!ok) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);  // 148
    ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  }
  if (!ok) return std::nullopt;
  OsVersionInfo v;
  v.platformId = info.dwPlatformId;
  v.majorVersion = info.dwMajorVersion;
  v.minorVersion = info.dwMinorVersion;
  v.servicePack = info.szCSDVersion;
  return v;
}

// The list of fonts is ignored: a single WM_FONTCHANGE is posted to every top-level window, and
// PostMessage does not wait for them to handle it.
void Win32Platform::NotifyFontChange(const std::vector<std::string>&) {
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

// Returns an empty string when the folder cannot be found, otherwise the path with a trailing
// backslash.
std::string Win32Platform::SystemFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_SYSTEM, FALSE)) return {};
  return WithBackslash(FromWide(buffer));
}

// Looked up at run time, not imported. Returns false when kernel32 lacks the function or the call
// fails, and only after a true return does `saved` hold the value RevertFsRedirection needs.
bool Win32Platform::DisableFsRedirection(void** saved) {
  using Disable = BOOL(WINAPI*)(PVOID*);
  HMODULE kernel = GetModuleHandleA("kernel32");
  auto disable = reinterpret_cast<Disable>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")));
  return disable != nullptr && disable(saved) != 0;
}

void Win32Platform::RevertFsRedirection(void* saved) {
  using Revert = BOOL(WINAPI*)(PVOID);
  HMODULE kernel = GetModuleHandleA("kernel32");
  auto revert = reinterpret_cast<Revert>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")));
  if (revert != nullptr) revert(saved);
}

// The module path is cut at MAX_PATH. Only the last dot ends the stem, so "C:\x\setup.v2.exe"
// gives "setup.v2", and a name without a dot is returned whole.
std::string Win32Platform::ExecutableStem() {
  char buffer[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  const char* name = PathFindFileNameA(buffer);
  std::string stem = name;
  const size_t dot = stem.rfind('.');
  return dot == std::string::npos ? stem : stem.substr(0, dot);
}

// The text is taken as code page 932. Text that cannot be converted shows an empty message, the
// title is empty, and the call waits until the box is closed.
void Win32Platform::ShowMessage(const std::string& text) {
  // Converted here: the system's code page may be any.
  MessageBoxW(nullptr, Cp932ToWide(text).value_or(L"").c_str(), L"", MB_OK);
}

// A single Win32Platform per process, made on the first call as a function-local static.
Platform& NativePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace refontis::platform

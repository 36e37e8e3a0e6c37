// The folder listing of a walk: UTF-16 names in the system form, with their code page 932 text,
// redirected folders entered only when they lead to the listed folder's own volume, and cloud
// placeholders left unopened.
#include "platform/listing_rules.h"
#include "platform/text_encoding.h"
#include "platform/win32/file_calls.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace refontis::platform {
namespace {

// The serial number of the volume that `path` ends on, links followed; nothing when the
// folder cannot be opened (an unreachable network target among others).
std::optional<DWORD> VolumeSerialOf(const FileCalls& calls, const std::wstring& path) {
  HANDLE h = calls.createFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = calls.getFileInformationByHandle(h, &info) != 0;
  calls.closeHandle(h);
  if (!ok) return std::nullopt;
  return info.dwVolumeSerialNumber;
}

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolderWith(const FileCalls& calls,
                                                       const std::string& folder) {
  const auto wideFolder = WidePathForCalls(folder);
  if (!wideFolder) return std::nullopt;
  WIN32_FIND_DATAW data{};
  HANDLE h = calls.findFirstFileW((*wideFolder + L"*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<ListedEntry> listed;
  do {
    data.cFileName[MAX_PATH - 1] = L'\0';
    // The reparse tag is listed with the entry: no reparse point is opened to learn it.
    const DWORD tag =
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    const std::wstring wideName = data.cFileName;
    const std::string system = WideToSystemForm(wideName);
    ShownText shown = SystemToCp932(system);
    listed.push_back({shown.exact ? std::optional<std::string>(shown.text) : std::nullopt,
                      data.dwFileAttributes, tag, system, std::move(shown.text)});
  } while (calls.findNextFileW(h, &data));
  // Any other end than ERROR_NO_MORE_FILES (a folder removed while it is read, a network
  // error) leaves the entries read so far: the folder counts as listed up to there.
  calls.findClose(h);

  std::optional<std::optional<DWORD>> folderVolume;  // asked once, when a link needs it
  auto whereLinkLeads = [&](const std::string& name) {
    if (!folderVolume) folderVolume = VolumeSerialOf(calls, *wideFolder);
    const auto target = WidePathForCalls(folder + name + "\\");
    const std::optional<DWORD> targetVolume =
        target ? VolumeSerialOf(calls, *target) : std::optional<DWORD>();
    if (!*folderVolume || !targetVolume) return LinkTarget::kUnknown;
    return **folderVolume == *targetVolume ? LinkTarget::kSameVolume : LinkTarget::kOtherVolume;
  };
  return WalkableEntries(listed, whereLinkLeads);
}

std::optional<std::vector<FolderEntry>> Win32Platform::ListFolder(const std::string& folder) {
  return ListFolderWith(SystemFileCalls(), folder);
}

}  // namespace refontis::platform

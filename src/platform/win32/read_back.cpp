// The read-back of a replaced file through its held folder.
#include "platform/win32/read_back.h"

namespace refontis::platform {
namespace {

constexpr ULONG kFileOpen = 0x00000001;  // FILE_OPEN
// A scanner holds a freshly renamed file for a moment: asked again before it counts as
// unreadable.
constexpr int kAttempts = 5;
constexpr DWORD kPauseMs = 200;

}  // namespace

std::optional<ByteBuffer> ReadBackInFolder(const FileCalls& calls, HANDLE folder,
                                           const std::wstring& leaf, const FileIdentity& identity) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  Opened opened;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) calls.sleep(kPauseMs);
    opened = OpenInFolder(calls, folder, leaf, GENERIC_READ | FILE_READ_ATTRIBUTES, kShareAll,
                          kFileOpen);
    if (!IsHeldByAnother(opened.error)) break;
  }
  if (!opened.handle.valid()) return std::nullopt;
  const auto facts = FactsOf(calls, opened.handle.get());
  if (!facts || facts->IsLink() || facts->IsDirectory() || facts->IsRemoteOnly() ||
      facts->identity != identity) {
    return std::nullopt;
  }
  return ReadWhole(calls, opened.handle.get(), 0);
}

}  // namespace refontis::platform

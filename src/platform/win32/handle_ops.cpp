// Entries of a held folder, acted on through handles.
#include "platform/win32/handle_ops.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace refontis::platform {
namespace {

// The layouts NtSetInformationFile takes for FileRenameInformation and
// FileDispositionInformation.
struct RenameInformation {
  // TRUE lets the rename replace an entry already under the new name.
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  // A one-element tail: the struct is laid over a larger zeroed buffer that holds the whole name
  // and a closing zero.
  WCHAR fileName[1];
};
struct DispositionInformation {
  BOOLEAN deleteFile;
};

constexpr FILE_INFORMATION_CLASS kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr FILE_INFORMATION_CLASS kFileDispositionInformation =
    static_cast<FILE_INFORMATION_CLASS>(13);
constexpr ULONG kFileCreate = 0x00000002;  // FILE_CREATE
constexpr ULONG kFileOpen = 0x00000001;    // FILE_OPEN

// Any non-negative NTSTATUS counts as success. A negative one becomes the matching system error
// code, as GetLastError would give it.
DWORD ErrorOf(const FileCalls& calls, NTSTATUS status) {
  return status >= 0 ? ERROR_SUCCESS : calls.rtlNtStatusToDosError(status);
}

}  // namespace

// The reparse tag is asked for only when the attribute says the entry is a reparse point, so other
// entries keep tag 0. If that second query fails, the whole result is empty rather than facts
// without their tag.
std::optional<EntryFacts> FactsOf(const FileCalls& calls, HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!calls.getFileInformationByHandle(h, &info)) return std::nullopt;
  EntryFacts facts;
  facts.identity = IdentityOf(calls, h, info);
  facts.attributes = info.dwFileAttributes;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!calls.getFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
      return std::nullopt;
    }
    facts.reparseTag = tag.ReparseTag;
  }
  return facts;
}

// The name goes in a UNICODE_STRING, whose length is a USHORT byte count. 0xFFFE is the largest
// even value, so 32767 characters (65534 bytes) pass and 32768 (65536) are refused. A backslash is
// refused so the name cannot reach below the held folder.
Opened OpenInFolder(const FileCalls& calls, HANDLE folder, const std::wstring& leaf,
                    ACCESS_MASK access, ULONG share, ULONG disposition) {
  Opened opened;
  const size_t bytes = leaf.size() * sizeof(wchar_t);
  if (leaf.empty() || bytes > 0xFFFE || leaf.find(L'\\') != std::wstring::npos ||
      (disposition != kFileOpen && disposition != kFileCreate)) {
    opened.error = ERROR_INVALID_NAME;
    return opened;
  }
  // Copied because UNICODE_STRING takes a writable buffer, and `leaf` is const.
  std::wstring name = leaf;
  UNICODE_STRING text{};
  text.Buffer = name.data();
  text.Length = static_cast<USHORT>(bytes);
  text.MaximumLength = static_cast<USHORT>(bytes);
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = folder;
  attributes.ObjectName = &text;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK status{};
  HANDLE h = INVALID_HANDLE_VALUE;
  // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE access, so it is always added.
  // FILE_NON_DIRECTORY_FILE makes a folder fail to open, and FILE_ATTRIBUTE_NORMAL matters only
  // when FILE_CREATE makes the file.
  const NTSTATUS result = calls.ntCreateFile(
      &h, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT,
      nullptr, 0);
  if (result < 0) {
    opened.error = ErrorOf(calls, result);
    // Makes sure a failed open never reports ERROR_SUCCESS beside a handle that is not valid.
    if (opened.error == ERROR_SUCCESS) opened.error = ERROR_GEN_FAILURE;
    return opened;
  }
  opened.handle = CallsHandle(calls, h);
  return opened;
}

DWORD RenameIntoFolder(const FileCalls& calls, HANDLE file, HANDLE folder,
                       const std::wstring& leaf) {
  const size_t nameBytes = leaf.size() * sizeof(wchar_t);
  if (leaf.empty() || nameBytes > 0xFFFE) return ERROR_INVALID_NAME;
  // The offset of the name, plus its bytes, plus one zero character. For "a.ttf" on a 64-bit build
  // that is 20 + 10 + 2 = 32 bytes, which is four uint64_t.
  const size_t size = offsetof(RenameInformation, fileName) + nameBytes + sizeof(wchar_t);
  // uint64_t elements keep the HANDLE member aligned. The zero fill supplies the closing zero and
  // the padding.
  std::vector<uint64_t> storage((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
  auto* info = reinterpret_cast<RenameInformation*>(storage.data());
  info->replaceIfExists = TRUE;
  info->rootDirectory = folder;
  // The byte count excludes the closing zero.
  info->fileNameLength = static_cast<ULONG>(nameBytes);
  std::memcpy(info->fileName, leaf.data(), nameBytes);
  IO_STATUS_BLOCK status{};
  return ErrorOf(calls, calls.ntSetInformationFile(file, &status, info, static_cast<ULONG>(size),
                                                   kFileRenameInformation));
}

DWORD MarkForDeletion(const FileCalls& calls, HANDLE file) {
  DispositionInformation info{TRUE};
  IO_STATUS_BLOCK status{};
  return ErrorOf(calls, calls.ntSetInformationFile(file, &status, &info, sizeof info,
                                                   kFileDispositionInformation));
}

// Sizes of 0 or above INT32_MAX give nothing. The file pointer is moved back to the start because
// the handle may already have been read or written.
std::optional<ByteBuffer> ReadWhole(const FileCalls& calls, HANDLE h, size_t slack) {
  LARGE_INTEGER size{};
  if (!calls.getFileSizeEx(h, &size)) return std::nullopt;
  if (size.QuadPart <= 0 || size.QuadPart > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  LARGE_INTEGER start{};
  if (!calls.setFilePointerEx(h, start, nullptr, FILE_BEGIN)) return std::nullopt;
  const size_t length = static_cast<size_t>(size.QuadPart);
  ByteBuffer bytes;
  try {
    bytes = ZeroedBuffer(length + slack);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  size_t done = 0;
  while (done < length) {
    DWORD got = 0;
    // Requests are capped at 1 GiB, so a file under 2 GiB takes at most two reads.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
    // A read of zero bytes before `length` means the file ended early, for example because it
    // shrank since its size was taken. The whole read then fails instead of returning a
    // zero-padded buffer.
    if (!calls.readFile(h, bytes.data() + done, want, &got, nullptr) || got == 0) {
      return std::nullopt;
    }
    done += std::min<size_t>(got, want);
  }
  return bytes;
}

// Writes in 1 GiB pieces. A call that writes nothing counts as failure, so the loop cannot spin.
// An empty span returns true without calling anything.
bool WriteAll(const FileCalls& calls, HANDLE h, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!calls.writeFile(h, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) {
      return false;
    }
    done += std::min<DWORD>(wrote, want);
  }
  return true;
}

// These are sharing, mapped-section and byte-range lock errors: each is held by another open
// handle, not caused by missing rights.
bool IsHeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace refontis::platform

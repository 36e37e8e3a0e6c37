// Acting on the entries of a held folder through handles: opens relative to the folder, the
// facts of an opened entry, a rename into the folder and a removal, each on a handle, so that
// no path is looked up again once the folder is held.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/byte_buffer.h"
#include "platform/listing_rules.h"
#include "platform/win32/file_calls.h"
#include "platform/win32/file_identity.h"

namespace refontis::platform {

// A handle closed through the table when it goes.
class CallsHandle {
 public:
  CallsHandle() = default;
  CallsHandle(const FileCalls& calls, HANDLE h) : calls_(&calls), h_(h) {}
  ~CallsHandle() { Reset(); }
  CallsHandle(CallsHandle&& other) noexcept : calls_(other.calls_), h_(other.h_) {
    other.h_ = INVALID_HANDLE_VALUE;
  }
  CallsHandle& operator=(CallsHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      calls_ = other.calls_;
      h_ = other.h_;
      other.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  CallsHandle(const CallsHandle&) = delete;
  CallsHandle& operator=(const CallsHandle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void Reset() {
    if (valid()) calls_->closeHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  const FileCalls* calls_ = nullptr;
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// What an opened entry is, read from its handle.
struct EntryFacts {
  FileIdentity identity;
  DWORD attributes = 0;
  DWORD reparseTag = 0;  // 0 when the entry is no reparse point

  bool IsDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsReadOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
  // A symbolic link, junction or mount point: the only reparse points that lead elsewhere.
  // Cloud files, deduplicated and compressed files are reparse points too, and ordinary files.
  bool IsLink() const { return IsLinkEntry(attributes, reparseTag); }
  // A cloud placeholder whose data is not on the disk: reading it would download it.
  bool IsRemoteOnly() const { return IsRemoteOnlyEntry(attributes); }
};

std::optional<EntryFacts> FactsOf(const FileCalls& calls, HANDLE h);

struct Opened {
  CallsHandle handle;
  DWORD error = ERROR_SUCCESS;  // why it could not be opened
};

// Opens the entry `leaf` of the held folder itself (a link is opened as the link), as a file
// (never a folder). `disposition` is FILE_OPEN or FILE_CREATE.
Opened OpenInFolder(const FileCalls& calls, HANDLE folder, const std::wstring& leaf,
                    ACCESS_MASK access, ULONG share, ULONG disposition);

// Gives the opened file the name `leaf` in the held folder, replacing the entry of that name
// in one step (the entry only: a link there is replaced, not followed). A system error code.
DWORD RenameIntoFolder(const FileCalls& calls, HANDLE file, HANDLE folder,
                       const std::wstring& leaf);

// Marks the opened entry for deletion when its last handle closes. A system error code.
DWORD MarkForDeletion(const FileCalls& calls, HANDLE file);

// Reads the opened file whole from its start, with `slack` zero bytes after the content;
// nothing when it cannot be read whole, is empty or is 2 GiB or more.
std::optional<ByteBuffer> ReadWhole(const FileCalls& calls, HANDLE h, size_t slack);

bool WriteAll(const FileCalls& calls, HANDLE h, std::span<const uint8_t> bytes);

// Whether an error means that another process holds the file open for now.
bool IsHeldByAnother(DWORD error);

}  // namespace refontis::platform

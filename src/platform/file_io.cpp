// Whole-file read and write on top of the platform's file calls.
#include <limits>
#include <new>

#include "platform/platform.h"

namespace refontis::platform {

std::optional<ByteBuffer> ReadWholeFile(Platform& platform, const std::string& path, ShareMode mode,
                                        size_t slack) {
  auto file = platform.OpenForRead(path, mode);
  if (!file) return std::nullopt;
  const int64_t length = file->Length();
  // A zero, negative or over-2 GiB length refuses the file, so an empty file reads as nothing.
  if (length <= 0 || length > std::numeric_limits<int32_t>::max()) return std::nullopt;
  ByteBuffer bytes;
  try {
    // The `slack` extra bytes stay zero after the file's contents; Read fills only the first
    // `length` bytes.
    bytes = ZeroedBuffer(static_cast<size_t>(length) + slack);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // too large for this machine: as good as unreadable
  }
  const int64_t got = file->Read(std::span<uint8_t>(bytes.data(), static_cast<size_t>(length)));
  // A short read refuses the whole file, so no partly filled buffer is returned.
  if (got != length) return std::nullopt;
  return bytes;
}

bool WriteWholeFile(Platform& platform, const std::string& path, std::span<const uint8_t> bytes,
                    CreateMode mode, bool durable) {
  auto file = platform.CreateForWrite(path, mode);
  if (!file) return false;
  // Sync runs only when durable is asked for; Close still runs after a failed write, and success
  // needs both.
  const bool written = file->Write(bytes) && (!durable || file->Sync());
  const bool closed = file->Close();
  return written && closed;
}

}  // namespace refontis::platform

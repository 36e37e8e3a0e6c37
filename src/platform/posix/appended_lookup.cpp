// Reads only the trailer and the payload, never the whole program file.
#include "platform/posix/appended_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/appended_resources.h"

namespace refontis::platform {
namespace {

// A payload larger than this is taken as damage, not data (the updater holds it in memory).
constexpr uint64_t kMaxPayload = uint64_t{1} << 30;

// Reads exactly `size` bytes at `offset` with pread, which leaves the descriptor's position alone.
// Interrupted calls are retried. An error, or end of file before `size` bytes (n == 0), fails, so
// a cut-short file is refused rather than read as partial.
bool ReadAt(int fd, uint8_t* to, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Closes the descriptor on every return of LoadAppendedResources; a failed open (negative) is left
// alone.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool LoadAppendedResources(const std::string& path, ResourceTable& table) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // Size comes from fstat of the opened descriptor, so it describes the very file read; anything
  // but a regular file is refused.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto fileSize = static_cast<uint64_t>(st.st_size);
  if (fileSize < kAppendedTrailerSize) return false;
  std::vector<uint8_t> trailer(kAppendedTrailerSize);
  if (!ReadAt(fd.get(), trailer.data(), trailer.size(), fileSize - kAppendedTrailerSize))
    return false;
  const auto payload = ReadAppendedTrailer(trailer, fileSize);
  // The cap is checked before a buffer of the payload's size is allocated.
  if (!payload || payload->size > kMaxPayload) return false;
  std::vector<uint8_t> bytes(payload->size);
  if (!ReadAt(fd.get(), bytes.data(), bytes.size(), payload->offset)) return false;
  auto resources = ParseAppendedPayload(bytes);
  if (!resources) return false;
  // The table is touched only after the whole payload parsed, so every earlier failure leaves it
  // unchanged.
  for (auto& resource : *resources)
    table.AddCopy(std::move(resource.type), resource.id, std::move(resource.bytes));
  return true;
}

}  // namespace refontis::platform

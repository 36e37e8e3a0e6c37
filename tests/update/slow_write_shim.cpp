// A slow disk for the kill test, loaded with LD_PRELOAD: every write to a file goes through in
// pieces of at most 4 KiB, each after a short pause, so that a kill lands in the middle of one,
// and every fsync takes a while, as on a disk that flushes for real. The test asks the process
// through refontis_slowed_calls() whether the shim was loaded and did slow it: the loader only
// warns about a preload it cannot find.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

std::atomic<long> slowedWrites{0};
std::atomic<long> slowedSyncs{0};

void Pause(long nanoseconds) {
  const timespec pause{0, nanoseconds};
  nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (fd <= 2) return real(fd, buffer, count);  // the terminal and the test's own output
  constexpr size_t kPiece = 4096;
  Pause(150000);
  slowedWrites.fetch_add(1);
  return real(fd, buffer, count < kPiece ? count : kPiece);
}

extern "C" int fsync(int fd) {
  using Sync = int (*)(int);
  static Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
  Pause(5000000);
  slowedSyncs.fetch_add(1);
  return real(fd);
}

// How many writes (`which` 0) or syncs (1) this process made through the slow disk.
extern "C" __attribute__((visibility("default"))) long refontis_slowed_calls(int which) {
  return which == 0 ? slowedWrites.load() : slowedSyncs.load();
}

// A slow disk for the kill test, loaded with LD_PRELOAD: every write to a file goes through in
// pieces of at most 4 KiB, each after a short pause, so that a kill lands in the middle of one.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (fd <= 2) return real(fd, buffer, count);  // the terminal and the test's own output
  constexpr size_t kPiece = 4096;
  const timespec pause{0, 150000};
  nanosleep(&pause, nullptr);
  return real(fd, buffer, count < kPiece ? count : kPiece);
}

/*
 * Writes a whole buffer to a descriptor while SIGPIPE is blocked in the calling thread, so a
 * vanished pipe reader shows up as EPIPE. Afterwards it removes the SIGPIPE that its own write
 * left pending and restores the previous mask.
 */
#include "platform/posix/pipe_write.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace refontis::platform {

WriteOutcome WriteAllWithoutSigpipe(int fd, std::span<const uint8_t> bytes, size_t& written) {
  sigset_t pipeOnly;
  sigset_t previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pending;
  sigpending(&pending);
  // One raised elsewhere before this call is not ours to take.
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

  written = 0;
  WriteOutcome outcome = WriteOutcome::kWritten;
  while (written < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (w > 0) {
      written += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    outcome = w < 0 && errno == EPIPE ? WriteOutcome::kReaderGone : WriteOutcome::kFailed;
    break;
  }

  // The zero timeout makes sigtimedwait take a pending SIGPIPE without waiting. It is skipped when
  // one was already pending, so a signal raised elsewhere still arrives.
  if (outcome == WriteOutcome::kReaderGone && !pendingBefore) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  // Restores the previous mask only after the pending signal is taken; otherwise the unblocked
  // SIGPIPE would be delivered here.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return outcome;
}

}  // namespace refontis::platform

// Writing to a descriptor that may be a pipe or a FIFO, whose reader can go away at any moment:
// the write says so instead of SIGPIPE ending the whole process (a deployment's log reader that
// closes must not stop a revision half done).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace refontis::platform {

enum class WriteOutcome {
  kWritten,     // every byte
  kReaderGone,  // the pipe has no reader (EPIPE)
  kFailed,      // any other error
};

// Writes all of `bytes` to `fd`, going on after a signal or a short write; `written` gets the
// bytes that reached it. SIGPIPE is held back for the call and the one it raised taken away.
WriteOutcome WriteAllWithoutSigpipe(int fd, std::span<const uint8_t> bytes, size_t& written);

}  // namespace refontis::platform

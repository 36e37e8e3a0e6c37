// The POSIX log append on real files and FIFOs: a FIFO's reader that leaves, before the write or
// while it waits for room, costs neither the process (SIGPIPE) nor the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/posix/pipe_write.h"
#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

bool SigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool SigpipeBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

class LogAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/refontis-log-append.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = std::string(folder) + "/";
  }
  void TearDown() override {
    for (const char* name : {"log", "target", "link", "fifo"}) ::unlink((dir_ + name).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
  PosixPlatform platform_;
};

TEST_F(LogAppendTest, WriteToAPipeWithoutReaderReportsItAndRaisesNoSignal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  size_t written = 99;
  // With SIGPIPE raised and left to its default action, this process would end here.
  EXPECT_EQ(WriteAllWithoutSigpipe(ends[1], Bytes("a line\n"), written), WriteOutcome::kReaderGone);
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(SigpipePending());
  EXPECT_FALSE(SigpipeBlocked());
  ::close(ends[1]);
}

TEST_F(LogAppendTest, AppendsToAFileAndNeverThroughALink) {
  const std::string log = dir_ + "log";
  ASSERT_TRUE(platform_.AppendToFile(log, Bytes("first\n")));
  ASSERT_TRUE(platform_.AppendToFile(log, Bytes("second\n")));
  std::ifstream in(log, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond\n");

  std::ofstream(dir_ + "target") << "kept";
  ASSERT_EQ(::symlink((dir_ + "target").c_str(), (dir_ + "link").c_str()), 0);
  EXPECT_FALSE(platform_.AppendToFile(dir_ + "link", Bytes("through the link\n")));
  std::ifstream target(dir_ + "target", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
}

// The reader leaves while the append waits in its write for room in a full FIFO: the line must
// reach the next reader whole, and the process must live.
TEST_F(LogAppendTest, LineReachesTheNextReaderWhenTheFifosReaderLeaves) {
  const std::string fifo = dir_ + "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int firstReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(firstReader, 0);
  const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  ::close(filler);

  const std::string line = "2026-01-01 00:00:00Z answered cancel (dialog 134)\n";
  std::atomic<pid_t> writerThread{0};
  std::atomic<int> appended{-1};
  std::thread writer([&] {
    writerThread = static_cast<pid_t>(::syscall(SYS_gettid));
    appended = platform_.AppendToFile(fifo, Bytes(line)) ? 1 : 0;
  });
  const auto writerSyscall = [&]() -> long {
    std::ifstream file("/proc/self/task/" + std::to_string(writerThread) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
  };
  // The event: the append waits in write() for room.
  bool waitingInWrite = false;
  for (int i = 0; i < 3000 && !waitingInWrite; ++i) {
    waitingInWrite = writerThread != 0 && writerSyscall() == SYS_write;
    if (!waitingInWrite) ::usleep(10000);
  }
  ::close(firstReader);
  // The write has seen the reader gone: the append gave up, or it waits to open the FIFO again.
  bool writeLeft = false;
  for (int i = 0; i < 3000 && !writeLeft; ++i) {
    writeLeft = appended != -1 || writerSyscall() == SYS_openat;
    if (!writeLeft) ::usleep(10000);
  }
  const int nextReader = ::open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(nextReader, 0);
  const std::string received = ReadAll(nextReader);
  ::close(nextReader);
  writer.join();
  ASSERT_TRUE(waitingInWrite) << "the premise: the append never waited in write()";
  ASSERT_TRUE(writeLeft) << "the append's write never saw its reader gone";
  EXPECT_EQ(appended, 1);
  // What the first reader left unread may still come first; the line follows it, once and whole.
  const size_t at = received.find("20");
  ASSERT_NE(at, std::string::npos) << "the line never reached the next reader";
  EXPECT_EQ(received.substr(at), line);
  EXPECT_EQ(received.find_first_not_of('x'), at);
  EXPECT_FALSE(SigpipePending());
}

}  // namespace
}  // namespace refontis::platform

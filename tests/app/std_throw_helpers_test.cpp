// The program's own throw helpers: a request no container can meet is the out-of-memory refusal
// every subsystem catches, and any other library fault still ends the program.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

TEST(StdThrowHelpers, AnImpossibleLengthIsThrownAsBadAlloc) {
  std::vector<char> bytes;
  EXPECT_THROW(bytes.reserve(bytes.max_size() + 1), std::bad_alloc);
  std::string text;
  EXPECT_THROW(text.resize(text.max_size() + 1), std::bad_alloc);
  EXPECT_THROW(std::vector<int>(static_cast<size_t>(-1) / 2), std::bad_alloc);
}

#ifndef _WIN32  // abort() under Wine may stop on a message box: the Linux build checks this case
TEST(StdThrowHelpersDeathTest, AnIndexOutOfRangeEndsTheProgram) {
  const std::string text = "abc";
  EXPECT_DEATH((void)text.at(3), "");
}
#endif

}  // namespace

// The hand-made formatter against the C library's printf, which it stands in for.
#include "otf/format_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>

namespace refontis {
namespace {

// The reference result comes from snprintf into 512 bytes, which is enough for every case here,
// and it is read up to the first NUL.
std::string Printf(const char* pattern, const char* a, const char* b) {
  char out[512];
  std::snprintf(out, sizeof out, pattern, a, b);
  return out;
}

// A "%%" gives one percent sign, and each "%s" takes the next argument in order.
TEST(FormatText, SubstitutesAsPrintfDoes) {
  struct Case {
    const char* pattern;
    std::string first, second;
  };
  const Case cases[] = {
      {"%sの改訂をしています。", "C:\\Windows\\Fonts\\A.otf", ""},
      {"%sのフォントの%sのタグを解析中です", "Quillane Pro", "CFF "},
      {"", "x", "y"},
      {"%s", "", ""},
      {"100%% done by %s", "me", ""},
      {"%%s stays %s", "a", ""},
      {"%s%s", "ab", "cd"},
      {"ends with a percent %%", "", ""},
      // Code page 932: the second byte of a double-byte character is never a percent sign.
      {"\x83\x74\x83\x48\x83\x93\x83\x67%s", "\x8c\xc3\x82\xa2", ""},
  };
  // Both sides get the same pattern, and the arguments are passed as C strings, so each side stops
  // at the argument's first NUL.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatText(c.pattern, c.first, c.second),
              Printf(c.pattern, c.first.c_str(), c.second.c_str()))
        << c.pattern;
  }
  // This is the one-argument form.
  EXPECT_EQ(FormatText("[%s]", std::string("one")), "[one]");
}

TEST(FormatText, ReadsAnArgumentUpToItsFirstNulAsPercentSDoes) {
  // The five-byte argument holds a NUL after "ab", so only "ab" is inserted, just as %s would do.
  EXPECT_EQ(FormatText("<%s>", std::string("ab\0cd", 5)), "<ab>");
}

// The output is zero-padded to at least the given width, with the sign before the zeros and wider
// values left uncut; for example, -42 at width 4 gives "-042". The int64 minimum is included
// because its magnitude does not fit in int64.
TEST(DecimalText, WritesWhatPrintfWrites) {
  const int64_t values[] = {0,
                            1,
                            9,
                            10,
                            99,
                            100,
                            2026,
                            4294967295,
                            -1,
                            -42,
                            1000,
                            65535,
                            std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()};
  for (int64_t v : values) {
    for (int width : {1, 2, 3, 4, 12}) {
      char expected[64];
      // Sixty-four bytes hold the longest result here, the 20 characters of the int64 minimum.
      std::snprintf(expected, sizeof expected, "%0*" PRId64, width, v);
      EXPECT_EQ(DecimalText(v, width), expected) << v << " width " << width;
    }
  }
}

}  // namespace
}  // namespace refontis

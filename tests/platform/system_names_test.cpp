// The two forms of a name: the system's form and the code page 932 text, with the stand-in for
// characters code page 932 has no form for. The same table holds on POSIX (UTF-8 names) and on
// Windows (the system form of UTF-16 names, the same bytes for every valid name).
#include "platform/system_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "support/utf8_text.h"

namespace refontis::platform {
namespace {

using test::Utf8;

TEST(SystemNames, NamesConvertToCodePage932ExactlyOrWithTheStandIn) {
  // The expected texts are written as the compiler converts them (plain literals are code page
  // 932 at run time), independently of the converter under test.
  ASSERT_EQ(std::string("〓"), "\x81\xAC");
  ASSERT_EQ(std::string(kStandIn), "〓");
  const struct {
    std::string system;
    std::string cp932;
    bool exact;
  } cases[] = {
      {"plain.otf", "plain.otf", true},
      {"", "", true},
      {Utf8(u8"日本語フォント.otf"), "日本語フォント.otf", true},
      {Utf8(u8"ソ表示"), "ソ表示", true},  // trail bytes 0x5C
      {Utf8(u8"ｶﾀｶﾅ"), "ｶﾀｶﾅ", true},
      {Utf8(u8"\uFF5E"), "\x81\x60", true},  // code page 932's own 〜
      {Utf8(u8"〓"), "〓", true},            // the mark itself, where a name holds it
      {Utf8(u8"José"), "Jos〓", false},
      {Utf8(u8"𠮷田"), "〓田", false},                  // outside the basic plane
      {Utf8(u8"Mac\u301CFonts"), "Mac〓Fonts", false},  // WAVE DASH: 0x8160 reads back U+FF5E
      {Utf8(u8"a\u00A5b"), "a〓b", false},              // never the backslash it looks like
      {Utf8(u8"한국어"), "〓〓〓", false},
      {Utf8(u8"中文简体"), "中文〓体", false},
      {Utf8(u8"\u2212"), "〓", false},  // MINUS SIGN: 0x817C reads back U+FF0D on Windows
  };
  for (const auto& c : cases) {
    const ShownText shown = SystemToCp932(c.system);
    EXPECT_EQ(shown.text, c.cp932) << c.system;
    EXPECT_EQ(shown.exact, c.exact) << c.system;
    // Every exact text leads back to the very name; a text with the stand-in reads legibly.
    if (c.exact) {
      EXPECT_EQ(Utf8ToCp932(c.system), c.cp932) << c.system;
    }
    EXPECT_EQ(SystemToCp932(Cp932ToUtf8(shown.text)).text, shown.text) << c.system;
  }
}

TEST(SystemNames, WindowsNamesRoundTripThroughTheSystemForm) {
  const struct {
    std::u16string wide;
    std::string system;
  } cases[] = {
      {u"C:\\Fonts\\a.otf", "C:\\Fonts\\a.otf"},
      {u"C:\\Users\\Jos\u00E9\\", Utf8(u8"C:\\Users\\José\\")},
      {u"\U00020BB7\u7530", Utf8(u8"𠮷田")},
      {u"\u65E5\u672C", Utf8(u8"日本")},
      {u"a\xD800z", "a\xED\xA0\x80z"},  // an unpaired surrogate, as a Windows name may hold
      {u"\xDC00", "\xED\xB0\x80"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToSystemForm(c.wide), c.system) << c.system;
    EXPECT_EQ(SystemFormToUtf16(c.system), std::optional<std::u16string>(c.wide)) << c.system;
  }
  // Bytes that no name gives: broken sequences, overlong forms, a pair written as two halves.
  for (const char* broken : {"\xC3", "a\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xF4\x90\x80\x80",
                             "\xED\xA0\xBD\xED\xB8\x80"}) {
    EXPECT_EQ(SystemFormToUtf16(broken), std::nullopt) << broken;
  }
}

TEST(SystemNames, LongPathsAreShownWithTheirStartAndFileName) {
  const std::string folder(300, 'a');
  const std::string path = "C:\\" + folder + "\\" + "フォント.otf";
  const std::string shown = ShortenedForDisplay(path, 100);
  EXPECT_LE(shown.size(), 100u);
  EXPECT_EQ(shown.substr(0, 4), "C:\\a");
  const std::string tail = "…\\フォント.otf";
  ASSERT_GE(shown.size(), tail.size());
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
  EXPECT_EQ(ShortenedForDisplay("C:\\short\\a.otf", 100), "C:\\short\\a.otf");
  // Never cut inside a two-byte character: each byte of the start is a whole character.
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "ソ";
  const std::string cut = ShortenedForDisplay("C:\\" + kana + "\\a.otf", 50);
  EXPECT_EQ(cut.size() % 2, 1u) << "C:\\ + whole kana + … + \\a.otf";
  EXPECT_EQ(cut.substr(cut.size() - 8), "…\\a.otf");
}

#ifndef _WIN32
TEST(SystemNames, PosixNamesThatAreNoUtf8ShowTheStandInPerByte) {
  const ShownText shown = SystemToCp932("caf\xE9.otf");
  EXPECT_EQ(shown.text, "caf〓.otf");
  EXPECT_FALSE(shown.exact);
  EXPECT_EQ(SystemFormOfGivenPath("/tmp/caf\xE9/"), "/tmp/caf\xE9/");
}
#else
TEST(SystemNames, WindowsGivenPathsAreCodePage932Texts) {
  EXPECT_EQ(SystemFormOfGivenPath("C:\\日本\\a.otf"), Utf8(u8"C:\\日本\\a.otf"));
  EXPECT_EQ(SystemFormOfGivenPath("C:\\a.otf"), "C:\\a.otf");
  EXPECT_EQ(SystemFormOfGivenPath("C:\\\x82"), std::nullopt);
}
#endif

}  // namespace
}  // namespace refontis::platform

// The deployment switches as each convention writes them: what is accepted, with which
// options, and what is refused with which line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/deploy/arguments.h"

namespace refontis::app::deploy {
namespace {

// Checks ParseArguments against a table of rows, one parameterized test reading each row the same
// way. Each ArgumentRow names a switch style and an argument list, then gives either the options
// expected on acceptance or a fragment expected in the refusal line. Accepted rows compare the
// quiet, restart and check flags, the log path and the any flag. Refused rows check the fragment
// and the usage hint for the row's style, and require the line to be a single line of printable
// ASCII. A separate test bounds how much of an over-long argument a refusal quotes.
struct ArgumentRow {
  const char* name;
  SwitchStyle style;
  // The raw arguments in order, with no program name. An empty vector is the run without
  // arguments, the only case in which the test expects any to be false.
  std::vector<std::string> arguments;
  // On false only the refusal is compared, so refused rows pass 0 for the three flags and "" for
  // the log path.
  bool accepted;
  bool quiet, restart, check;
  // Compared with logPath.value_or(""), so an absent path and an empty one are not told apart
  // here.
  std::string logPath;  // "" for none
  // Searched for as a substring, so a row holds only the part that tells its cause apart, such as
  // "given twice".
  std::string refusal;  // a part of the refusal line
};
// Lets gtest name a row by its name field in failure output instead of printing its bytes.
void PrintTo(const ArgumentRow& row, std::ostream* os) { *os << row.name; }

class ArgumentsTest : public testing::TestWithParam<ArgumentRow> {};

TEST_P(ArgumentsTest, AcceptsTheSwitchesAndRefusesEverythingElse) {
  const ArgumentRow& row = GetParam();
  const ParsedArguments parsed = ParseArguments(row.arguments, row.style);
  // ASSERT ends the row on a mismatch, because the checks below only mean something on the
  // expected branch. The refusal is streamed so that an unexpected refusal shows its text.
  ASSERT_EQ(parsed.accepted, row.accepted) << parsed.refusal;
  if (!row.accepted) {
    EXPECT_NE(parsed.refusal.find(row.refusal), std::string::npos) << parsed.refusal;
    // Every refusal, whatever its cause, must carry the usage hint in the row's own style, so a
    // Windows refusal never shows the POSIX switches.
    const std::string accepted = row.style == SwitchStyle::kWindows
                                     ? "accepted: /quiet [/restart]"
                                     : "accepted: --quiet [--restart]";
    EXPECT_NE(parsed.refusal.find(accepted), std::string::npos) << parsed.refusal;
    EXPECT_EQ(parsed.refusal.find('\n'), std::string::npos) << "one line";
    // Bytes from 0x80 up fail this test whether char is signed or not, so non-ASCII bytes and
    // control bytes such as the tab in ControlCharacter must reach the refusal replaced.
    for (const char c : parsed.refusal) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << parsed.refusal;
    return;
  }
  EXPECT_EQ(parsed.options.quiet, row.quiet);
  EXPECT_EQ(parsed.options.restart, row.restart);
  EXPECT_EQ(parsed.options.check, row.check);
  EXPECT_EQ(parsed.options.logPath.value_or(""), row.logPath);
  // Even /check alone counts as an argument, so any is false only when the vector is empty.
  EXPECT_EQ(parsed.options.any, !row.arguments.empty());
}

constexpr SwitchStyle kWin = SwitchStyle::kWindows;
constexpr SwitchStyle kPosix = SwitchStyle::kPosix;
// 1025 bytes, one past the 1024-byte limit named in TooLong's refusal, so "/log:" plus this is
// refused for its length, not for its content.
const std::string kLong(1025, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rows, ArgumentsTest,
    testing::Values(
        ArgumentRow{"NoArguments", kWin, {}, true, false, false, false, "", ""},
        ArgumentRow{"Quiet", kWin, {"/quiet"}, true, true, false, false, "", ""},
        ArgumentRow{"QuietAnyCaseWithDash", kWin, {"-QuIeT"}, true, true, false, false, "", ""},
        ArgumentRow{"QuietRestartLog",
                    kWin,
                    {"/Quiet", "/RESTART", "/log:C:\\logs\\a b.log"},
                    true,
                    true,
                    true,
                    false,
                    "C:\\logs\\a b.log",
                    ""},
        ArgumentRow{"LogKeepsColonsOfItsPath",
                    kWin,
                    {"-LOG:D:\\x:y"},
                    true,
                    false,
                    false,
                    false,
                    "D:\\x:y",
                    ""},
        ArgumentRow{"Check", kWin, {"/check"}, true, false, false, true, "", ""},
        ArgumentRow{"CheckWithQuiet", kWin, {"/check", "/quiet"}, true, true, false, true, "", ""},
        ArgumentRow{"Unknown",
                    kWin,
                    {"/quiet", "/silent"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"/silent\""},
        ArgumentRow{"PosixFormOnWindows",
                    kWin,
                    {"--quiet"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"--quiet\""},
        ArgumentRow{"NoPrefix", kWin, {"quiet"}, false, 0, 0, 0, "", "unknown argument \"quiet\""},
        ArgumentRow{"PrefixAlone", kWin, {"/"}, false, 0, 0, 0, "", "unknown argument \"/\""},
        ArgumentRow{"Empty", kWin, {""}, false, 0, 0, 0, "", "unknown argument \"\""},
        ArgumentRow{"LogWithoutPath", kWin, {"/log:"}, false, 0, 0, 0, "", "names no log file"},
        ArgumentRow{"LogWithoutColon", kWin, {"/log"}, false, 0, 0, 0, "", "names no log file"},
        ArgumentRow{"ValueOnAFlag", kWin, {"/quiet:yes"}, false, 0, 0, 0, "", "takes no value"},
        ArgumentRow{"Twice", kWin, {"/quiet", "-QUIET"}, false, 0, 0, 0, "", "given twice"},
        ArgumentRow{
            "RestartWithoutQuiet", kWin, {"/restart"}, false, 0, 0, 0, "", "/restart needs /quiet"},
        ArgumentRow{"CheckWithRestart",
                    kWin,
                    {"/check", "/quiet", "/restart"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "/restart cannot go with it"},
        ArgumentRow{"ControlCharacter",
                    kWin,
                    {"/log:a\tb"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "\"/log:a?b\" holds a control character"},
        ArgumentRow{
            "TooLong", kWin, {"/log:" + kLong}, false, 0, 0, 0, "", "is longer than 1024 bytes"},
        ArgumentRow{"TooMany", kWin, std::vector<std::string>(9, "/quiet"), false, 0, 0, 0, "",
                    "too many arguments (9)"},
        ArgumentRow{"NonAsciiQuotedAsQuestionMarks",
                    kWin,
                    {"/\x83\x65\x83\x58\x83\x67"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"/???\""},
        ArgumentRow{"PosixQuietRestartLog",
                    kPosix,
                    {"--quiet", "--restart", "--log=/var/log/r.log"},
                    true,
                    true,
                    true,
                    false,
                    "/var/log/r.log",
                    ""},
        ArgumentRow{"PosixCheck", kPosix, {"--check"}, true, false, false, true, "", ""},
        ArgumentRow{"PosixIsCaseSensitive",
                    kPosix,
                    {"--Quiet"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"--Quiet\""},
        ArgumentRow{"PosixSingleDash",
                    kPosix,
                    {"-quiet"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"-quiet\""},
        ArgumentRow{"WindowsFormOnPosix",
                    kPosix,
                    {"/quiet"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"/quiet\""},
        ArgumentRow{"PosixLogWithColon",
                    kPosix,
                    {"--log:/x"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "unknown argument \"--log:/x\""},
        ArgumentRow{"PosixRestartWithoutQuiet",
                    kPosix,
                    {"--restart", "--log=/x"},
                    false,
                    0,
                    0,
                    0,
                    "",
                    "--restart needs --quiet"}),
    [](const testing::TestParamInfo<ArgumentRow>& info) { return info.param.name; });

// The argument is a slash and 500 x's. Only its first 60 bytes, the slash and 59 x's, are quoted,
// followed by "...", and the whole refusal stays under 200 bytes, so a long argument cannot grow
// the line.
TEST(ArgumentsTest, QuotesAtMostTheFirstSixtyBytesOfALongArgument) {
  const std::vector<std::string> arguments = {"/" + std::string(500, 'x')};
  const ParsedArguments parsed = ParseArguments(arguments, SwitchStyle::kWindows);
  ASSERT_FALSE(parsed.accepted);
  EXPECT_NE(parsed.refusal.find("\"/" + std::string(59, 'x') + "...\""), std::string::npos)
      << parsed.refusal;
  EXPECT_LT(parsed.refusal.size(), 200u);
}

}  // namespace
}  // namespace refontis::app::deploy

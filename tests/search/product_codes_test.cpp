// The PRODCODE resource's text: exactly five-digit codes separated by single commas, or no code
// at all.
#include "search/product_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refontis {
namespace {

// The string's bytes go to ParseProductCodes as they are, and text.size() counts every byte, so
// embedded zero bytes and bytes above 0x7F reach the parser unchanged.
std::vector<std::string> Parse(const std::string& text) {
  return ParseProductCodes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A malformed text expects an empty list, never a partial one: "12345,6789" yields nothing even
// though its first code is well formed.
TEST(ProductCodesTest, WellFormedTextGivesItsCodesAndAnythingElseNone) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> codes;
  };
  // As long a list as the demo's: 40101 ... 40122.
  std::string longText;
  std::vector<std::string> longCodes;
  // For i = 1 the text becomes "40101"; each later code gets a comma before it, so after 22 rounds
  // the text is "40101,40102,...,40122" with no trailing comma.
  for (int i = 1; i <= 22; ++i) {
    longCodes.push_back(std::to_string(40100 + i));
    longText += (i > 1 ? "," : "") + longCodes.back();
  }
  const std::vector<Case> cases = {
      {"two codes", "12345,67890", {"12345", "67890"}},
      {"one code", "00001", {"00001"}},
      {"a code twice", "12345,12345", {"12345", "12345"}},
      {"22 codes", longText, longCodes},
      {"empty", "", {}},
      {"four digits", "1234", {}},
      {"six digits", "123456", {}},
      {"a short last code", "12345,6789", {}},
      {"a long last code", "12345,678901", {}},
      {"a letter", "1234a", {}},
      {"a sign", "+1234", {}},
      {"a comma alone", ",", {}},
      {"a trailing comma", "12345,", {}},
      {"a leading comma", ",12345", {}},
      {"two commas", "12345,,67890", {}},
      {"a semicolon", "12345;67890", {}},
      {"blanks", " 12345", {}},
      {"a line end", "12345\n", {}},
      {"a zero byte after", std::string("12345\0", 6), {}},
      {"a zero byte inside",
       std::string("12\0"
                   "345",
                   6),
       {}},
      {"a byte above 0x7F", "1234\xB5", {}},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, so one loop can report which of the many texts broke.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.text), c.codes);
  }
}

TEST(ProductCodesTest, TheToolsTextIsTheCodesSeparatedByCommas) {
  // An empty list gives an empty string, which the parser in turn reads as no code.
  EXPECT_EQ(ProductCodesText({"12345", "67890"}), "12345,67890");
  EXPECT_EQ(ProductCodesText({"12345"}), "12345");
  EXPECT_EQ(ProductCodesText({}), "");
  // What the tool writes, the program reads back.
  const std::vector<std::string> codes = {"40101", "40102", "00000"};
  // "00000" in the round trip checks that leading zeros survive as text.
  EXPECT_EQ(Parse(ProductCodesText(codes)), codes);
}

}  // namespace
}  // namespace refontis

// The terminal program's language from the locale: Japanese under a "ja" locale of messages,
// English otherwise, the variables taken in the C library's order.
#include <gtest/gtest.h>

#include "platform/posix/locale_language.h"

namespace refontis::platform {
namespace {

// One row: the three variables, each nullptr when unset, and the expected language; `name` names
// the generated test.
struct LocaleRow {
  const char* name;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  UiLanguage expected;
};
// Lets gtest print a failing row by its name.
void PrintTo(const LocaleRow& row, std::ostream* os) { *os << row.name; }

class LocaleLanguageTest : public testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleLanguageTest, TheMessagesLocaleDecides) {
  const LocaleRow& row = GetParam();
  EXPECT_EQ(LanguageOfLocale(row.lcAll, row.lcMessages, row.lang), row.expected);
}

constexpr UiLanguage kJa = UiLanguage::kJapanese;
constexpr UiLanguage kEn = UiLanguage::kEnglish;

// The rows give LC_ALL precedence over LC_MESSAGES over LANG and treat an empty LC_ALL as unset.
// Japanese comes from "ja" and "ja_JP" forms, not from "jam" or "jv_ID". The lambda makes each
// row's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleLanguageTest,
    testing::Values(LocaleRow{"LangJapanese", nullptr, nullptr, "ja_JP.UTF-8", kJa},
                    LocaleRow{"LangBareJa", nullptr, nullptr, "ja", kJa},
                    LocaleRow{"LangEucJp", nullptr, nullptr, "ja_JP.eucJP", kJa},
                    LocaleRow{"LangEnglish", nullptr, nullptr, "en_US.UTF-8", kEn},
                    LocaleRow{"LangC", nullptr, nullptr, "C.UTF-8", kEn},
                    LocaleRow{"NothingSet", nullptr, nullptr, nullptr, kEn},
                    LocaleRow{"Javanese", nullptr, nullptr, "jv_ID", kEn},
                    LocaleRow{"NotJaPrefix", nullptr, nullptr, "jam", kEn},
                    LocaleRow{"MessagesOverLang", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", kJa},
                    LocaleRow{"EnglishMessagesOverJapaneseLang", nullptr, "C", "ja_JP.UTF-8", kEn},
                    LocaleRow{"AllOverMessages", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", kEn},
                    LocaleRow{"EmptyAllIsUnset", "", "ja_JP.UTF-8", nullptr, kJa}),
    [](const testing::TestParamInfo<LocaleRow>& info) { return info.param.name; });

}  // namespace
}  // namespace refontis::platform

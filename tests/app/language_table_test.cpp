// Every text of the program's own has its English counterpart: the messages, the dialogs, the
// list's heading, the terminal's key help and the reported lines. A missing translation fails
// here, never as a Japanese text in an English run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/dialog_resources.h"
#include "app/language/program_texts.h"
#include "app/language/progress_lines.h"

namespace refontis {
namespace {

using platform::UiLanguage;

// Checks the program's texts in both languages: messages, dialog templates, other program texts
// and progress-line patterns. Each must have a non-empty English text in ASCII that keeps the
// Japanese text's placeholders, line breaks and layout. ProgressLineIn must turn a reported
// Japanese line into English and keep the path inside it. CountOf counts the places where a part
// occurs, starting each new search one byte after the last hit, so overlapping hits count too:
// "aa" occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// English texts are plain ASCII: the same bytes in code page 932 and in every other.
bool Ascii(const std::string& text) {
  // The cast matters: with a signed char, every byte from 0x80 up would be negative and would pass
  // a plain < 0x80 test.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(LanguageTable, EveryMessageHasBothTextsWithTheSameArgument) {
  std::set<int> ids;
  for (const app::MessageText& m : app::MessageTable()) {
    // insert returns false for an id already seen, so each extra copy of a message is reported.
    EXPECT_TRUE(ids.insert(m.id).second) << "message " << m.id << " given twice";
    EXPECT_FALSE(m.japanese.empty()) << m.id;
    EXPECT_FALSE(m.english.empty()) << m.id;
    EXPECT_NE(m.english, m.japanese) << m.id << " is not translated";
    EXPECT_TRUE(Ascii(m.english)) << m.id << ": " << m.english;
    // Equal %s counts keep the English text taking the same arguments as the Japanese one. Equal
    // CRLF counts keep the same number of line breaks.
    EXPECT_EQ(CountOf(m.english, "%s"), CountOf(m.japanese, "%s")) << m.id;
    EXPECT_EQ(CountOf(m.english, "\r\n"), CountOf(m.japanese, "\r\n")) << m.id;
    EXPECT_EQ(app::LoadString(m.id, UiLanguage::kEnglish), m.english);
    EXPECT_EQ(app::LoadString(m.id, UiLanguage::kJapanese), m.japanese);
  }
  // The messages the run shows, 101 to 126, and Linux's closing message.
  for (int id : {101, 102, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                 114, 116, 119, 120, 121, 122, 123, 124, 125, 126, 127}) {
    // Each listed id must be present, so a dropped message fails here rather than in a run.
    EXPECT_EQ(ids.count(id), 1u) << "message " << id << " is missing";
  }
}

TEST(LanguageTable, TheEnglishDialogsHaveTheJapaneseControlsEachWithItsText) {
  const auto& japanese = app::DialogTemplates(UiLanguage::kJapanese);
  const auto& english = app::DialogTemplates(UiLanguage::kEnglish);
  // The templates are matched by position, so the English table must keep the Japanese order, and
  // both must hold nine.
  ASSERT_EQ(english.size(), japanese.size());
  ASSERT_EQ(japanese.size(), 9u);
  for (size_t d = 0; d < japanese.size(); ++d) {
    const app::DialogTemplate &ja = japanese[d], &en = english[d];
    SCOPED_TRACE("dialog " + std::to_string(ja.id));
    EXPECT_EQ(en.id, ja.id);
    // Size, font and frame must be identical, so the two languages differ only in titles and
    // texts.
    EXPECT_EQ(std::tie(en.width, en.height, en.fontName, en.fontSize, en.systemMenu, en.centered),
              std::tie(ja.width, ja.height, ja.fontName, ja.fontSize, ja.systemMenu, ja.centered));
    EXPECT_FALSE(en.title.empty());
    EXPECT_TRUE(Ascii(en.title)) << en.title;
    ASSERT_EQ(en.controls.size(), ja.controls.size());
    for (size_t c = 0; c < ja.controls.size(); ++c) {
      const app::ControlTemplate &a = ja.controls[c], &b = en.controls[c];
      EXPECT_EQ(std::tie(b.id, b.kind, b.rect.x, b.rect.y, b.rect.width, b.rect.height),
                std::tie(a.id, a.kind, a.rect.x, a.rect.y, a.rect.width, a.rect.height));
      // An English control must have text exactly where the Japanese one does, so no label is lost
      // or added.
      EXPECT_EQ(b.text.empty(), a.text.empty()) << "control " << a.id << ": " << a.text;
      EXPECT_TRUE(Ascii(b.text)) << b.text;
    }
  }
}

TEST(LanguageTable, TheProgramsOtherTextsHaveBothLanguages) {
  for (const app::ProgramTextRow& row : app::ProgramTextTable()) {
    EXPECT_FALSE(row.japanese.empty());
    EXPECT_FALSE(row.english.empty());
    EXPECT_NE(row.english, row.japanese);
    EXPECT_EQ(app::ProgramText(row.id, UiLanguage::kEnglish), row.english);
  }
  // Pinning the Japanese heading to its literal catches a table whose two language columns are
  // swapped, which the checks above would let pass.
  EXPECT_EQ(app::ProgramText(app::ProgramTextId::kFontListHeading, UiLanguage::kJapanese),
            "フォント名");
  for (const app::ProgressLinePattern& p : app::ProgressLineTable()) {
    EXPECT_FALSE(p.english.empty()) << p.japanese;
    EXPECT_TRUE(Ascii(p.english)) << p.english;
    // Each pattern holds at most one %s: the single path or name that ProgressLineIn carries into
    // the English line.
    EXPECT_LE(CountOf(p.japanese, "%s"), 1u);
    EXPECT_EQ(CountOf(p.english, "%s"), CountOf(p.japanese, "%s")) << p.english;
  }
}

struct LineRow {
  const char* name;
  std::string reported;  // as the jobs and the search report it
  std::string english;
};
void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }

class ProgressLineTest : public testing::TestWithParam<LineRow> {};

TEST_P(ProgressLineTest, AReportedLineReadsInEnglishWithItsPathKept) {
  const LineRow& row = GetParam();
  // In English the line is matched against the patterns. In Japanese it must come back exactly as
  // reported.
  EXPECT_EQ(app::ProgressLineIn(row.reported, UiLanguage::kEnglish), row.english);
  EXPECT_EQ(app::ProgressLineIn(row.reported, UiLanguage::kJapanese), row.reported);
}

// UnknownLine matches no pattern and comes back unchanged. Folder ends with the searching
// pattern's text, but its folder name holds the revising pattern's ending: the line's own ending
// decides which pattern applies, and the name is carried over whole.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProgressLineTest,
    testing::Values(
        LineRow{"Revising", "C:\\Fonts\\明朝.otfの改訂をしています。",
                "Revising C:\\Fonts\\明朝.otf."},
        LineRow{"Opening", "明朝のファイルをオープンしています。", "Opening the file of 明朝."},
        LineRow{"TablesRead", "タグデータを読み込みました。", "The font's tables were read."},
        LineRow{"UnknownLine", "SansのファイルにチェックサムをC再計算しています。",
                "SansのファイルにチェックサムをC再計算しています。"},  // no such line: as it came
        LineRow{"Drive", "C:\\ドライブを検索しました。", "Searched drive C:\\."},
        // A folder whose name ends like another pattern's text still takes its own pattern.
        LineRow{"Folder", "D:\\の改訂をしています。\\を検索しています。",
                "Searching D:\\の改訂をしています。\\."},
        LineRow{"HeldOpen", "使用中のため、Windowsの再起動時にファイルを置き換えます。",
                "In use: the file is replaced when Windows restarts."}),
    [](const testing::TestParamInfo<LineRow>& info) { return info.param.name; });

}  // namespace
}  // namespace refontis

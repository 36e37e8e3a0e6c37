// The start page's title rule held against the terminal's layout: a title the rule accepts is
// shown whole in its column, and the rule counts cells as the terminal draws them.
#include <gtest/gtest.h>

#include <clocale>

#include "app/dialog_resources.h"
#include "app/start_page_titles.h"
#include "app/terminal/terminal_layout.h"
#include "app/terminal/terminal_text.h"
#include "platform/text_encoding.h"

namespace refontis::app {
namespace {

std::string Cp932(const char8_t* utf8) {
  return platform::Utf8ToCp932(reinterpret_cast<const char*>(utf8));
}

class StartPageLayout : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

TEST_F(StartPageLayout, TheRuleCountsCellsAsTheTerminalDrawsThem) {
  const std::vector<std::string> titles = {
      "Demo Sans Regular / Bold", Cp932(u8"　　・Demo Gothic　Light / Regular"),
      Cp932(u8"　　・ﾃﾞﾓ ｺﾞｼｯｸ　細字"),             // half-width katakana: one cell each
      Cp932(u8"　　・デモ明朝体　Ｒｅｇｕｌａｒ"),  // full-width Latin: two cells each
  };
  for (const auto& title : titles) {
    EXPECT_EQ(TitleCells(title), DisplayWidth(TerminalLines(title).front()))
        << platform::Cp932ToUtf8(title);
  }
}

TEST_F(StartPageLayout, ATitleAtTheLimitIsShownWholeInEitherColumn) {
  const DialogTemplate& page = Template(kStartDialog, platform::UiLanguage::kJapanese);
  const ControlTemplate& left = *page.Control(kStartLeft);
  const ControlTemplate& right = *page.Control(kStartRight);
  const int limit = StartPageTitleCellLimit();
  EXPECT_EQ(limit, 35);  // 143 dialog units, four to a half-width cell
  const std::wstring atLimit =
      TerminalLines(Cp932(u8"　　・Demo Outline　Regular / Black")).front();
  ASSERT_EQ(DisplayWidth(atLimit), limit);
  // From a common 80-column terminal up: the left column's text runs until the right column
  // begins, the right column's until the frame.
  for (int cols = 80; cols <= 240; ++cols) {
    const DialogPlacement box = PlaceDialog(page, cols, 30);
    const ControlPlacement l = PlaceControl(box, left), r = PlaceControl(box, right);
    const int leftRoom = std::min(l.width, r.x - l.x), rightRoom = r.width;
    EXPECT_EQ(FitWidth(atLimit, leftRoom), atLimit) << cols << " columns, left column";
    EXPECT_EQ(FitWidth(atLimit, rightRoom), atLimit) << cols << " columns, right column";
  }
}

TEST_F(StartPageLayout, AHeadingAtTheLimitIsShownWholeOnItsLine) {
  const DialogTemplate& page = Template(kStartDialog, platform::UiLanguage::kJapanese);
  const ControlTemplate& heading = *page.Control(kStartHeading);
  const int limit = StartPageHeadingCellLimit();
  EXPECT_EQ(limit, 71);  // 285 dialog units
  // The demo heading and one at the limit.
  const std::string demo =
      Cp932(u8"Refontis デモフォントシリーズ（OpenType）22書体を改訂版に更新します。");
  EXPECT_LE(TitleCells(demo), limit);
  const std::wstring atLimit =
      TerminalLines(
          Cp932(u8"Example Gothic フォントシリーズ（OpenType）14書体を改訂版に更新します。"))
          .front();
  ASSERT_EQ(DisplayWidth(atLimit), limit);
  for (int cols = 80; cols <= 240; ++cols) {
    const DialogPlacement box = PlaceDialog(page, cols, 30);
    const ControlPlacement h = PlaceControl(box, heading);
    const int room = std::min(h.width, box.left + box.cols - 1 - h.x);  // inside the frame
    EXPECT_EQ(FitWidth(atLimit, room), atLimit) << cols << " columns";
  }
}

}  // namespace
}  // namespace refontis::app

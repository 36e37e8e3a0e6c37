// The start page's title rule.
#include "app/start_page_titles.h"

#include <algorithm>

#include "app/dialog_resources.h"

namespace refontis::app {
namespace {

// Measures a code-page-932 title in half-width cells, with a lead byte and its trail byte counting
// as two cells. Takes the start page's cell limits from the Japanese start dialog template,
// dividing a control's width in dialog units by four.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

int TitleCells(const std::string& cp932Title) {
  int cells = 0;
  for (size_t i = 0; i < cp932Title.size(); ++i) {
    const auto c = static_cast<unsigned char>(cp932Title[i]);
    // A lead byte that ends the string has no trail byte and counts as one cell: "A" followed by a
    // lone 0x82 gives 2 cells.
    if (IsLeadByte(c) && i + 1 < cp932Title.size()) {
      cells += 2;
      ++i;
    } else {
      cells += 1;
    }
  }
  return cells;
}

int StartPageTitleCellLimit() {
  // The rectangles are the same in both languages.
  const DialogTemplate& page = Template(kStartDialog, platform::UiLanguage::kJapanese);
  const int width =
      std::min(page.Control(kStartLeft)->rect.width, page.Control(kStartRight)->rect.width);
  // Columns 120 and 112 units wide give the narrower 112, so a title may take 28 cells.
  return width / 4;
}

int StartPageHeadingCellLimit() {
  return Template(kStartDialog, platform::UiLanguage::kJapanese)
             .Control(kStartHeading)
             ->rect.width /
         4;
}

}  // namespace refontis::app

// How the start page's title lines are laid out and when a title fits its column (and the
// heading its line): one rule for the Windows dialog, the terminal and the maker tool that
// checks an updater's texts.
#pragma once

#include <cstddef>
#include <string>

namespace refontis::app {

// Titles 1 to 7 fill the left column, the rest the right one; each column holds seven lines.
inline constexpr size_t kStartPageLinesPerColumn = 7;
inline constexpr size_t kStartPageMaxTitles = 2 * kStartPageLinesPerColumn;

// A title's width in half-width cells: a double-byte code-page-932 character takes two cells,
// a single-byte one (ASCII, half-width katakana) one cell.
int TitleCells(const std::string& cp932Title);

// The cells a title column offers: its width in dialog units over four, a dialog unit being a
// quarter of the dialog font's average (half-width) character. The narrower column counts.
int StartPageTitleCellLimit();

inline bool TitleFitsStartPage(const std::string& cp932Title) {
  return TitleCells(cp932Title) <= StartPageTitleCellLimit();
}

// The cells of the heading's one line above the columns, counted as for the titles.
int StartPageHeadingCellLimit();

}  // namespace refontis::app

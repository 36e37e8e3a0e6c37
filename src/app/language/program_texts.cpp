// The program's own texts outside the dialogs, in both languages.
#include "app/language/program_texts.h"

namespace refontis::app {

// Built on the first call and kept afterwards. Lookup goes by id, so the row order does not
// matter.
const std::vector<ProgramTextRow>& ProgramTextTable() {
  static const std::vector<ProgramTextRow> table = {
      {ProgramTextId::kFontListHeading, "フォント名", "Font"},
      {ProgramTextId::kKeyMove, "Tab/←→: 移動", "Tab/←→: move"},
      {ProgramTextId::kKeyChoose, "Enter: 決定", "Enter: choose"},
      {ProgramTextId::kKeyCancel, "Esc: 取消", "Esc: cancel"},
      {ProgramTextId::kKeyVersion, "F2: バージョン情報", "F2: version"},
      {ProgramTextId::kKeyStopButton, "Space: 中止ボタン", "Space: stop button"},
  };
  return table;
}

// Searches linearly for the id. Any language other than Japanese gets the English column.
std::string ProgramText(ProgramTextId id, platform::UiLanguage language) {
  for (const ProgramTextRow& row : ProgramTextTable()) {
    if (row.id == id)
      return language == platform::UiLanguage::kJapanese ? row.japanese : row.english;
  }
  return {};
}

}  // namespace refontis::app

// The program's own texts outside the dialogs and the string table (the list's heading, the
// terminal's key help), each in Japanese and English side by side.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace refontis::app {

enum class ProgramTextId {
  kFontListHeading,  // the one column of the main dialog's list
  kKeyMove,          // the terminal's key help
  kKeyChoose,
  kKeyCancel,
  kKeyVersion,
  kKeyStopButton,
};

struct ProgramTextRow {
  ProgramTextId id;
  std::string japanese;  // code page 932
  std::string english;
};

const std::vector<ProgramTextRow>& ProgramTextTable();
// The text in `language`; empty for an id the table lacks.
std::string ProgramText(ProgramTextId id, platform::UiLanguage language);

}  // namespace refontis::app

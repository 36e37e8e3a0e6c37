// The lines the search and the update jobs report, in the program's language. The jobs know no
// language: they report the Japanese lines, and the pages show them through this table.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace refontis::app {

// One reported line: its Japanese pattern (at most one "%s") and the English one.
struct ProgressLinePattern {
  std::string japanese;  // code page 932
  std::string english;
};

const std::vector<ProgressLinePattern>& ProgressLineTable();

// `line` as the jobs reported it, in `language`: a line of the table with its "%s" part kept;
// any other line unchanged.
std::string ProgressLineIn(const std::string& line, platform::UiLanguage language);

}  // namespace refontis::app

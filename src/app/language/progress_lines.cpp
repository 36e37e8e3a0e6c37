// The reported lines in the program's language.
#include "app/language/progress_lines.h"

namespace refontis::app {
namespace {

// The part of `line` that `pattern`'s "%s" stands for; false when the line is not of the pattern.
bool MatchPattern(const std::string& line, const std::string& pattern, std::string* argument) {
  // A pattern without "%s" has to equal the line exactly. Otherwise the line has to start with the
  // pattern's text before "%s" and end with the text after it. Whatever lies between is the
  // argument: pattern "A%sB" with line "AxyzB" gives "xyz".
  const size_t at = pattern.find("%s");
  if (at == std::string::npos) {
    argument->clear();
    return line == pattern;
  }
  const std::string before = pattern.substr(0, at), after = pattern.substr(at + 2);
  // The length check keeps the two compares inside the line and from overlapping. An empty
  // argument is accepted.
  if (line.size() < before.size() + after.size()) return false;
  if (line.compare(0, before.size(), before) != 0) return false;
  if (line.compare(line.size() - after.size(), after.size(), after) != 0) return false;
  *argument = line.substr(before.size(), line.size() - before.size() - after.size());
  return true;
}

}  // namespace

// Built once on first use. Each Japanese pattern pairs with an English one holding the same single
// "%s", or none.
const std::vector<ProgressLinePattern>& ProgressLineTable() {
  static const std::vector<ProgressLinePattern> table = {
      {"%sの改訂をしています。", "Revising %s."},
      {"%sのファイルをオープンしています。", "Opening the file of %s."},
      {"%sのファイルを読み込んでいます。", "Reading the file of %s."},
      {"タグデータを読み込みました。", "The font's tables were read."},
      {"%sのファイルにライセンス情報を書き込んでいます。", "Writing the license text into %s."},
      {"%sのファイルにチェックサムを再計算しています。", "Recomputing the checksums of %s."},
      {"%sのファイルを作成しています。", "Writing the file of %s."},
      {"テンポラリフォルダからファイルをコピーしています。",
       "Copying the file from the temporary folder."},
      {"使用中のため、Windowsの再起動時にファイルを置き換えます。",
       "In use: the file is replaced when Windows restarts."},
      {"%sドライブを検索しました。", "Searched drive %s."},
      {"%sを検索しています。", "Searching %s."},
  };
  return table;
}

// A Japanese line comes back unchanged. Otherwise the first pattern that fits wins, so the table
// order decides between two patterns that both fit. The argument replaces the English "%s", and a
// line that no pattern fits is shown as reported.
std::string ProgressLineIn(const std::string& line, platform::UiLanguage language) {
  if (language == platform::UiLanguage::kJapanese) return line;
  std::string argument;
  for (const ProgressLinePattern& p : ProgressLineTable()) {
    if (!MatchPattern(line, p.japanese, &argument)) continue;
    const size_t at = p.english.find("%s");
    return at == std::string::npos ? p.english
                                   : p.english.substr(0, at) + argument + p.english.substr(at + 2);
  }
  return line;
}

}  // namespace refontis::app

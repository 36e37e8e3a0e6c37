// The maker's English start-page lines.
#include "make_updater/english_texts.h"

#include <filesystem>

#include "app/start_page_titles.h"
#include "platform/text_encoding.h"

namespace refontis::tools {
namespace {

// The configuration's read buffer for a title: 255 bytes with the terminating zero.
constexpr size_t kValueBytes = 254;

// The line in code page 932, as the configuration carries it, or a problem.
bool Cp932Line(const std::string& ini, const std::string& key, const std::string& utf8,
               std::string* cp932, std::vector<std::string>* problems) {
  // An empty value is refused rather than stored as a blank line: the key is meant to be removed
  // instead.
  if (utf8.empty()) {
    problems->push_back(ini + ": " + key + " is empty: give it a text or remove it");
    return false;
  }
  *cp932 = platform::Utf8ToCp932(utf8);
  // The text counts as convertible only if code page 932 gives back the same UTF-8. Any character
  // lost or replaced in the round trip fails it.
  if (platform::Cp932ToUtf8(*cp932) != utf8) {
    problems->push_back(ini + ": " + key +
                        " has no code-page-932 form: replace the characters Japanese Windows "
                        "cannot show");
    return false;
  }
  return true;
}

void CheckWidth(const std::string& ini, const std::string& key, const std::string& cp932, int limit,
                const char* place, std::vector<std::string>* problems) {
  // Width is counted in cells by app::TitleCells on the code-page-932 bytes, not in bytes or
  // characters.
  const int cells = app::TitleCells(cp932);
  if (cells > limit) {
    problems->push_back(ini + ": " + key + " is " + std::to_string(cells) + " cells wide, its " +
                        place + " holds " + std::to_string(limit) + ": shorten it");
  }
}

}  // namespace

void CheckEnglishTexts(const MakerFolder& folder, UpdaterTexts* texts,
                       std::vector<std::string>* problems) {
  const std::string ini = (std::filesystem::path(folder.dir) / "updater.ini").string();
  const MakerSettings& settings = folder.settings;
  // There is one empty slot per Japanese title, so titleN.en lands at index N-1 and titles without
  // a translation stay empty.
  texts->englishTitles.assign(settings.titles.size(), std::string());
  if (settings.englishHeading &&
      Cp932Line(ini, "heading.en", *settings.englishHeading, &texts->englishHeading, problems)) {
    CheckWidth(ini, "heading.en", texts->englishHeading, app::StartPageHeadingCellLimit(),
               "start-page line", problems);
  }
  for (const auto& [n, value] : settings.englishTitles) {
    const std::string key = "title" + std::to_string(n) + ".en";
    // N is 1-based: with three titles, both title0.en and title5.en are reported and skipped.
    if (n < 1 || static_cast<size_t>(n) > settings.titles.size()) {
      problems->push_back(ini + ": " + key + " has no title" + std::to_string(n) +
                          " to translate: add title" + std::to_string(n) + "= or remove it");
      continue;
    }
    std::string line;
    if (!Cp932Line(ini, key, value, &line, problems)) continue;
    // Width and byte length are each reported separately. The line is still stored either way,
    // since the problems list already stops the run.
    CheckWidth(ini, key, line, app::StartPageTitleCellLimit(), "start-page column", problems);
    if (line.size() > kValueBytes) {
      problems->push_back(ini + ": " + key + " is longer than " + std::to_string(kValueBytes) +
                          " bytes: shorten it");
    }
    texts->englishTitles[static_cast<size_t>(n - 1)] = line;
  }
}

}  // namespace refontis::tools

// Reading a maker's folder: updater.ini and the old/new font pairs.
#include "make_updater/maker_folder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "cli_support.h"

namespace refontis::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIniName = "updater.ini";
constexpr const char* kFontExtension = ".otf";

// Only spaces and tabs are stripped, not carriage returns, which ReadSettings removes itself; "  a
// b\t" gives "a b", and a line of nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Walks the text one sequence at a time: the lead byte's high bits give how many continuation
// bytes follow, and each of those must have the form 10xxxxxx.
bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // 0xE3 gives 2, since (0xE3 & 0xF0) is 0xE0; a byte from 0x80 to 0xBF as a lead, or one from
    // 0xF8 up, gives -1.
    const int extra = c < 0x80             ? 0
                      : (c & 0xE0) == 0xC0 ? 1
                      : (c & 0xF0) == 0xE0 ? 2
                      : (c & 0xF8) == 0xF0 ? 3
                                           : -1;
    // No stray continuation byte, no overlong two-byte form, no sequence cut at the end.
    if (extra < 0 || (extra == 1 && c < 0xC2) || s.size() - i <= static_cast<size_t>(extra)) {
      return false;
    }
    // The bounds test above ensures all `extra` bytes exist before they are read; with 5 bytes, i
    // at 3 and extra 2, 5 - 3 <= 2 refuses the cut sequence.
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// "title12" gives 12; 0 for anything else (no leading zero, no sign).
int TitleNumber(const std::string& key) {
  // "title" alone, a leading zero ("title0", "title01") or more than three digits all give 0, so
  // numbers run from 1 to 999. For "title12", n becomes 1, then 12.
  if (key.rfind("title", 0) != 0 || key.size() == 5 || key.size() > 8 || key[5] == '0') return 0;
  int n = 0;
  for (size_t i = 5; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

// ReadSettings passes an already trimmed value, and a blank one gives no codes. "12345, 23456"
// gives {"12345", "23456"}, and "1,,2" keeps an empty middle code for later checks to report.
std::vector<std::string> SplitProducts(const std::string& value) {
  std::vector<std::string> codes;
  if (Trim(value).empty()) return codes;
  std::stringstream in(value);
  std::string code;
  while (std::getline(in, code, ',')) codes.push_back(Trim(code));
  // getline yields no field after a final comma, so "12345," would lose its empty second code
  // without this line.
  if (!value.empty() && value.back() == ',') codes.emplace_back();
  return codes;
}

// Every problem is appended and reading goes on, so one run reports all of them; the settings come
// back filled as far as the file allowed, even when problems were found.
MakerSettings ReadSettings(const std::string& dir, std::vector<std::string>* problems) {
  MakerSettings settings;
  const std::string path = (fs::path(dir) / kIniName).string();
  // Binary mode keeps each '\r', which the loop strips itself, so files with CRLF line ends read
  // the same on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems->push_back(path +
                        ": missing or unreadable: write it (heading=, title1=..., products=)");
    return settings;
  }
  auto where = [&](int line) { return path + ": line " + std::to_string(line) + ": "; };
  std::map<std::string, std::string> values;
  std::map<int, std::string> titles;
  // A later section header turns inSection off again, so keys under an unknown section are
  // reported rather than taken.
  bool inSection = false, sawSection = false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The byte-order mark is removed only on the first line, after the '\r' has gone, so the UTF-8
    // check and the section match see the text alone.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!IsValidUtf8(line)) {
      problems->push_back(where(number) + "not UTF-8: save the file as UTF-8");
      continue;
    }
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      // The trimmed line must be exactly "[updater]"; "[ updater ]" or "[Updater]" counts as an
      // unknown section.
      inSection = text == "[updater]";
      sawSection = sawSection || inSection;
      if (!inSection)
        problems->push_back(where(number) + "unknown section " + text + ": use [updater]");
      continue;
    }
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
      problems->push_back(where(number) + "not key=value: write it as key=value or remove it");
      continue;
    }
    // Only the first '=' splits, so "title1 = a=b" gives the key "title1" and the value "a=b".
    const std::string key = Trim(text.substr(0, eq)), value = Trim(text.substr(eq + 1));
    if (!inSection) {
      problems->push_back(where(number) + key + " lies outside [updater]: put [updater] above it");
      continue;
    }
    // heading.en and titleN.en: the English lines beside the Japanese ones.
    const bool english = key.size() > 3 && key.compare(key.size() - 3, 3, ".en") == 0;
    // "title3.en" gives the base "title3". A key of exactly ".en" is too short to count as English
    // and falls to the unknown-key report.
    const std::string base = english ? key.substr(0, key.size() - 3) : key;
    const int title = TitleNumber(base);
    const bool known = english ? base == "heading" || title != 0
                               : key == "heading" || key == "products" || key == "date" || title != 0;
    if (!known) {
      problems->push_back(where(number) + "unknown key '" + key +
                          "': the keys are heading, title1 to titleN, products and date, and "
                          "heading.en, title1.en to titleN.en");
      continue;
    }
    // The duplicate test is on the full key, so "title1" and "title1.en" are separate keys; the
    // first occurrence wins and later ones are only reported.
    if (values.count(key) != 0) {
      problems->push_back(where(number) + key + " is given twice: keep one");
      continue;
    }
    values[key] = value;
    // English titles are stored by their number even when no Japanese title carries that number.
    if (english && title != 0) {
      settings.englishTitles[title] = value;
    } else if (english) {
      settings.englishHeading = value;
    } else if (title != 0) {
      titles[title] = value;
    }
  }
  if (!sawSection)
    problems->push_back(path + ": no [updater] section: start the file with [updater]");

  // values["heading"] inserts an empty entry when the key is absent, which only affects this local
  // map.
  if (values.count("heading") == 0 || values["heading"].empty()) {
    problems->push_back(path +
                        ": heading is missing or empty: add heading=<the start page's heading>");
  }
  settings.heading = values["heading"];
  if (titles.empty())
    problems->push_back(path + ": no title lines: add title1=<a line of the start page>");
  // The titles map is ordered by number, so this walk ascends; at the first gap it stops. With
  // title1, title2 and title4, title3 is reported missing and only two titles are kept.
  int expected = 1;
  for (const auto& [n, value] : titles) {
    if (n != expected) {
      problems->push_back(path + ": title" + std::to_string(expected) +
                          " is missing: number the titles from 1 without gaps");
      break;
    }
    // An empty title is reported but still kept, so the positions of the later titles stay the
    // same.
    if (value.empty()) {
      problems->push_back(path + ": title" + std::to_string(n) +
                          " is empty: give it a text or remove it");
    }
    settings.titles.push_back(value);
    ++expected;
  }
  // Without them the updater never finds the product's download folders.
  if (values.count("products") == 0 || values["products"].empty()) {
    problems->push_back(path +
                        ": products is missing or empty: add products=<the five-digit product "
                        "codes, separated by commas>");
  }
  settings.products = SplitProducts(values["products"]);
  // The date is optional; without it, revisionDate stays 0.
  if (values.count("date") != 0 && !ParseRevisionDate(values["date"], &settings.revisionDate)) {
    problems->push_back(path + ": date '" + values["date"] +
                        "' is not a day written YYYY-MM-DD: correct it");
  }
  return settings;
}

// The .otf files of one side by stem; anything else in the folder is a problem.
std::map<std::string, std::string> ListFonts(const fs::path& side,
                                             std::vector<std::string>* problems) {
  // Keying by stem gives the pairs their file-name order later on.
  std::map<std::string, std::string> fonts;
  std::error_code error;
  // The error_code overloads report failures through `error` instead of throwing. A side that
  // cannot be checked is reported as missing.
  if (!fs::is_directory(side, error)) {
    problems->push_back(side.string() + "/: missing: put the " + side.filename().string() +
                        " fonts there as <stem>.otf");
    return fonts;
  }
  for (const auto& entry : fs::directory_iterator(side, error)) {
    const std::string name = entry.path().filename().string();
    const std::string path = entry.path().string();
    std::string lower = name;
    // The lower-case copy is only used to spot an extension written in another case, so that the
    // report can name the exact rename.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t ext = std::char_traits<char>::length(kFontExtension);
    if (!entry.is_regular_file(error)) {
      problems->push_back(path + ": not a font file: remove it from " + side.string() + "/");
    } else if (name.size() > ext && name.compare(name.size() - ext, ext, kFontExtension) == 0) {
      fonts[name.substr(0, name.size() - ext)] = path;
    } else if (lower.size() > ext && lower.compare(lower.size() - ext, ext, kFontExtension) == 0) {
      problems->push_back(path +
                          ": the updater finds only the lower-case extension: rename it to " +
                          name.substr(0, name.size() - ext) + ".otf");
    } else {
      problems->push_back(path + ": not a <stem>.otf font: remove it or rename it");
    }
  }
  if (error) problems->push_back(side.string() + "/: cannot be listed: " + error.message());
  return fonts;
}

}  // namespace

// A pair is formed only when both sides have the same stem. Walking the old map keeps the pairs in
// stem order, and any stem found on one side only is reported.
MakerFolder ReadMakerFolder(const std::string& dir, std::vector<std::string>* problems) {
  MakerFolder folder;
  folder.dir = dir;
  folder.settings = ReadSettings(dir, problems);
  const auto oldFonts = ListFonts(fs::path(dir) / "old", problems);
  const auto newFonts = ListFonts(fs::path(dir) / "new", problems);
  for (const auto& [stem, path] : oldFonts) {
    const auto partner = newFonts.find(stem);
    if (partner == newFonts.end()) {
      problems->push_back(path + ": no revised version " +
                          (fs::path(dir) / "new" / (stem + ".otf")).string() +
                          ": add it under the same name, or remove this font");
    } else {
      folder.pairs.push_back({stem, path, partner->second});
    }
  }
  for (const auto& [stem, path] : newFonts) {
    if (oldFonts.count(stem) == 0) {
      problems->push_back(path + ": no old version " +
                          (fs::path(dir) / "old" / (stem + ".otf")).string() +
                          ": add it under the same name, or remove this font");
    }
  }
  std::error_code error;
  // This report is given only when the old folder exists, because ListFonts has already reported a
  // missing one.
  if (oldFonts.empty() && newFonts.empty() && fs::is_directory(fs::path(dir) / "old", error)) {
    problems->push_back((fs::path(dir) / "old").string() +
                        "/: no fonts: put the old fonts there as <stem>.otf");
  }
  return folder;
}

}  // namespace refontis::tools

// Checks of a maker's folder: texts, stems and font pairs.
#include "make_updater/maker_checks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/start_page_titles.h"
#include "cli_support.h"
#include "font_diagnosis.h"
#include "font_name.h"
#include "otf/byte_reader.h"
#include "otf/open_type_manager.h"
#include "patch/sabun_data.h"
#include "platform/text_encoding.h"
#include "table_compare.h"

namespace refontis::tools {
namespace {

// The configuration's read buffer for a value other than the heading: 255 bytes.
constexpr size_t kValueBytes = 254;
// This is the table count a patch can hold, as the problem text in CheckTableSets states.
constexpr size_t kMaxTables = 255;
constexpr size_t kNameRecordsNeeded = 10;  // the builder reads the name table only from ten on

std::string IniPath(const MakerFolder& folder) {
  return (std::filesystem::path(folder.dir) / "updater.ini").string();
}

// Returns the bytes a UTF-8 sequence takes, judged by its lead byte. Any lead that is not a one-,
// two- or three-byte form counts as four, a stray continuation byte included; the caller clamps
// that to the bytes left.
size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
}

// The first character of `utf8` without a code-page-932 form, as "'c' (U+XXXX)"; empty when
// the whole text converts and converts back unchanged.
std::string FirstWithoutCp932(const std::string& utf8) {
  // The usual case is settled by one round trip of the whole text. The per-character search runs
  // only when that fails.
  if (platform::Cp932ToUtf8(platform::Utf8ToCp932(utf8)) == utf8) return {};
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string c = utf8.substr(i, n);
    // Each character is tried on its own, so the first one that fails its own round trip is the
    // one named.
    if (platform::Cp932ToUtf8(platform::Utf8ToCp932(c)) != c) {
      // The lead byte keeps its payload bits and each continuation byte adds six more. For
      // example, bytes E2 82 AC give (0x2 << 12) | (0x2 << 6) | 0x2C = U+20AC.
      uint32_t code = static_cast<unsigned char>(c[0]) & (n == 1   ? 0x7F
                                                          : n == 2 ? 0x1F
                                                          : n == 3 ? 0x0F
                                                                   : 0x07);
      for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "U+%04X", code);
      return "'" + c + "' (" + buffer + ")";
    }
    i += n;
  }
  // This is reached when the whole text fails its round trip but every character passes on its
  // own.
  return "a character";
}

// The text in code page 932, or a problem line.
bool ToCp932(const std::string& where, const std::string& what, const std::string& utf8,
             std::string* cp932, std::vector<std::string>* problems) {
  // When a problem is reported, *cp932 is left untouched.
  const std::string bad = FirstWithoutCp932(utf8);
  if (!bad.empty()) {
    problems->push_back(where + ": " + what + " has no code-page-932 form: replace " + bad);
    return false;
  }
  *cp932 = platform::Utf8ToCp932(utf8);
  return true;
}

void CheckTitles(const MakerFolder& folder, UpdaterTexts* texts,
                 std::vector<std::string>* problems) {
  const std::string ini = IniPath(folder);
  const auto& titles = folder.settings.titles;
  // Too many titles is reported, yet every title is still checked, so one run lists all the
  // problems.
  if (titles.size() > app::kStartPageMaxTitles) {
    problems->push_back(ini + ": " + std::to_string(titles.size()) +
                        " title lines, the start page shows " +
                        std::to_string(app::kStartPageMaxTitles) + ": join or drop lines");
  }
  const int limit = app::StartPageTitleCellLimit();
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string key = "title" + std::to_string(i + 1);
    std::string title;
    // A title without a code-page-932 form is reported and not added, so texts->titles then holds
    // fewer entries than the settings.
    if (!ToCp932(ini, key, titles[i], &title, problems)) continue;
    const int cells = app::TitleCells(title);
    // The byte limit is checked only for a title that fits its width, so one title yields at most
    // one of these two problems.
    if (cells > limit) {
      problems->push_back(ini + ": " + key + " is " + std::to_string(cells) +
                          " cells wide, its start-page column holds " + std::to_string(limit) +
                          " (a full-width character takes two): shorten it");
    } else if (title.size() > kValueBytes) {
      problems->push_back(ini + ": " + key + " is longer than " + std::to_string(kValueBytes) +
                          " bytes: shorten it");
    }
    texts->titles.push_back(title);
  }
}

void CheckProducts(const MakerFolder& folder, std::vector<std::string>* problems) {
  const std::string ini = IniPath(folder);
  std::vector<std::string> seen;
  for (const std::string& code : folder.settings.products) {
    // Exactly five ASCII digits pass; 1234 or 12a45 is refused.
    const bool digits = code.size() == 5 && std::all_of(code.begin(), code.end(), [](char c) {
                          return c >= '0' && c <= '9';
                        });
    if (!digits) {
      problems->push_back(ini + ": product code '" + code +
                          "' is not five digits: correct it in products=");
    } else if (std::find(seen.begin(), seen.end(), code) != seen.end()) {
      problems->push_back(ini + ": product code " + code + " is listed twice: keep one");
    }
    // Every code is remembered, so each further listing of the same valid code is reported as a
    // duplicate.
    seen.push_back(code);
  }
}

// A stem the search can match: a Windows file name part, in code page 932, that fits the
// configuration's buffers.
void CheckStems(const MakerFolder& folder, UpdaterTexts* texts,
                std::vector<std::string>* problems) {
  for (const FontPair& pair : folder.pairs) {
    std::string stem;
    if (!ToCp932(pair.oldPath, "the file name", pair.stem, &stem, problems)) {
      // An empty stem keeps texts->stems index-aligned with folder.pairs.
      texts->stems.push_back({});
      continue;
    }
    // Judged on the UTF-8 name: in code page 932 a trail byte may equal '\\' or '|'.
    const std::string& name = pair.stem;
    const bool badChar = std::any_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 ||
             std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
    if (badChar) {
      problems->push_back(pair.oldPath +
                          ": the name holds a character Windows file names cannot have "
                          "(< > : \" / \\ | ? * or a control character): rename both fonts");
    } else if (name.front() == ' ' || name.back() == ' ' || name.back() == '.') {
      problems->push_back(pair.oldPath +
                          ": the name begins or ends with a blank or ends with a dot, which "
                          "Windows drops: rename both fonts");
    } else if (stem.size() + 4 > kValueBytes) {
      problems->push_back(pair.oldPath + ": the name is longer than " +
                          std::to_string(kValueBytes - 4) + " bytes: rename both fonts");
    }
    // The stem is kept even after a naming problem; only a failed conversion stores an empty one.
    texts->stems.push_back(stem);
  }
}

// Sorting makes two fonts with the same tables in different directory orders compare equal, and
// set_difference needs sorted input.
std::vector<std::string> SortedTags(const COpenTypeManager& font) {
  std::vector<std::string> tags;
  for (const auto& table : font.tables) tags.emplace_back(table->tagText);
  std::sort(tags.begin(), tags.end());
  return tags;
}

std::string TagList(const std::vector<std::string>& tags) {
  std::string list;
  // Tags are quoted and comma-joined: GSUB and name give 'GSUB', 'name'.
  for (const auto& tag : tags) list += (list.empty() ? "'" : ", '") + tag + "'";
  return list;
}

bool CheckTableSets(const FontPair& pair, const COpenTypeManager& oldFont,
                    const COpenTypeManager& newFont, std::vector<std::string>* problems) {
  bool ok = true;
  // Both fonts' table counts are checked and reported before the tag sets are compared.
  for (const auto* font : {&oldFont, &newFont}) {
    if (font->header.numTables > kMaxTables) {
      problems->push_back((font == &oldFont ? pair.oldPath : pair.newPath) + ": " +
                          std::to_string(font->header.numTables) +
                          " tables, a patch holds at most 255: drop tables");
      ok = false;
    }
  }
  const auto oldTags = SortedTags(oldFont), newTags = SortedTags(newFont);
  if (oldTags != newTags) {
    // Each side's extra tags are gathered, so the message can name tags only the old font has,
    // only the new one has, or both.
    std::vector<std::string> onlyOld, onlyNew;
    std::set_difference(oldTags.begin(), oldTags.end(), newTags.begin(), newTags.end(),
                        std::back_inserter(onlyOld));
    std::set_difference(newTags.begin(), newTags.end(), oldTags.begin(), oldTags.end(),
                        std::back_inserter(onlyNew));
    std::string what;
    if (!onlyOld.empty()) what += "only the old font has " + TagList(onlyOld);
    if (!onlyNew.empty())
      what += std::string(what.empty() ? "" : ", ") + "only the new font has " + TagList(onlyNew);
    problems->push_back(pair.newPath + ": not the same tables as " + pair.oldPath + " (" + what +
                        "): revise the font with the same table set");
    ok = false;
  }
  return ok;
}

bool CheckNames(const FontPair& pair, const COpenTypeManager& oldFont,
                const COpenTypeManager& newFont, std::vector<std::string>* problems) {
  const FifthNameRecord oldName = ReadFifthNameRecord(oldFont),
                        newName = ReadFifthNameRecord(newFont);
  for (const auto& [name, path] :
       {std::pair{&oldName, &pair.oldPath}, std::pair{&newName, &pair.newPath}}) {
    // The first font that fails stops the check, so a pair where both are short reports only the
    // old font.
    if (!name->readable || name->count < kNameRecordsNeeded) {
      problems->push_back(*path + ": its name table has " + std::to_string(name->count) +
                          " records, the patch builder needs at least " +
                          std::to_string(kNameRecordsNeeded) +
                          ": add the Macintosh and Windows name records");
      return false;
    }
  }
  const std::string text = NameForMessage(oldName.bytes);
  // The two records are compared byte for byte, not as decoded text.
  if (oldName.bytes != newName.bytes) {
    problems->push_back(pair.newPath + ": the fifth name record \"" +
                        NameForMessage(newName.bytes) + "\" differs from the old font's \"" + text +
                        "\": keep the old font's name");
    return false;
  }
  return true;
}

}  // namespace

// Problems from the heading, titles, products and stems all accumulate in one list. The texts come
// back filled as far as each check got.
UpdaterTexts CheckTexts(const MakerFolder& folder, std::vector<std::string>* problems) {
  UpdaterTexts texts;
  const std::string ini = IniPath(folder);
  // A heading that fits its line is far below the 1024 bytes the updater reads of it.
  if (ToCp932(ini, "heading", folder.settings.heading, &texts.heading, problems)) {
    const int cells = app::TitleCells(texts.heading), limit = app::StartPageHeadingCellLimit();
    if (cells > limit) {
      problems->push_back(ini + ": heading is " + std::to_string(cells) +
                          " cells wide, its start-page line holds " + std::to_string(limit) +
                          " (a full-width character takes two): shorten it");
    }
  }
  CheckTitles(folder, &texts, problems);
  CheckProducts(folder, problems);
  CheckStems(folder, &texts, problems);
  return texts;
}

// Loads the old font, then the new one. Each later step runs only if the earlier ones passed, and
// the first failure adds one problem line and returns false.
bool CheckFontPair(platform::Platform& platform, const FontPair& pair, FontIdentity* identity,
                   std::vector<std::string>* problems, LoadedPair* loaded) {
  auto oldLoaded = std::make_unique<COpenTypeManager>(platform);
  auto newLoaded = std::make_unique<COpenTypeManager>(platform);
  COpenTypeManager &oldFont = *oldLoaded, &newFont = *newLoaded;
  if (oldFont.LoadFont(pair.oldPath, nullptr, nullptr, 1, 0) != 0) {
    problems->push_back(DiagnoseUnloadableFont(platform, pair.oldPath) +
                        ": the updater cannot load it; "
                        "use an OpenType font with CFF outlines");
    return false;
  }
  if (newFont.LoadFont(pair.newPath, nullptr, nullptr, 1, 0) != 0) {
    problems->push_back(DiagnoseUnloadableFont(platform, pair.newPath) +
                        ": the updater cannot load it; "
                        "use an OpenType font with CFF outlines");
    return false;
  }
  // Only the old font is checked here. A non-empty result is reported as the missing name-ID-13
  // problem.
  if (!ReadName13ForRebuild(oldFont).empty()) {
    problems->push_back(pair.oldPath +
                        ": lacks the Macintosh or the Windows name-ID-13 record, without "
                        "which the updater refuses it: add both");
    return false;
  }
  if (!CheckTableSets(pair, oldFont, newFont, problems) ||
      !CheckNames(pair, oldFont, newFont, problems)) {
    return false;
  }
  // What the search will compare with the patch header.
  COpenTypeManager probe(platform);
  uint32_t newRevision = 0;
  std::string newName;
  // identity receives the old font's revision and name as IdentifyFont reads them. An empty name
  // is refused because no search could match it.
  if (!probe.IdentifyFont(pair.oldPath, &identity->revision, &identity->name) ||
      identity->name.empty()) {
    problems->push_back(pair.oldPath +
                        ": its fifth name record reads as an empty text, so the search would "
                        "never find it: put the Macintosh (1, 0, 0) name records first");
    return false;
  }
  // A new font that IdentifyFont cannot read is not refused here; only an equal revision is.
  if (probe.IdentifyFont(pair.newPath, &newRevision, &newName) &&
      newRevision == identity->revision) {
    problems->push_back(
        pair.newPath + ": has the old font's revision " + RevisionText(newRevision) +
        ", so revised fonts would be found and revised again: raise head.fontRevision");
    return false;
  }
  // The loaded fonts pass to the caller only when every check succeeded. On any earlier return,
  // the unique_ptrs free them.
  if (loaded != nullptr) *loaded = {std::move(oldLoaded), std::move(newLoaded)};
  return true;
}

void CheckDistinctIdentities(const MakerFolder& folder, const std::vector<FontIdentity>& identities,
                             std::vector<std::string>* problems) {
  // Compared as the patch headers will hold them: two names that share their first 32 bytes
  // are one field, and the search could take either font for the other's.
  std::map<std::pair<std::string, uint32_t>, size_t> first;
  for (size_t i = 0; i < identities.size(); ++i) {
    const FontIdentity& identity = identities[i];
    // substr keeps the whole name when it is shorter than kPatchFontNameSize.
    const auto key = std::pair{identity.name.substr(0, kPatchFontNameSize), identity.revision};
    const auto [it, fresh] = first.emplace(key, i);
    if (fresh) continue;
    const FontIdentity& other = identities[it->second];
    // identities and folder.pairs are indexed alike, so identity i belongs to pair i.
    const std::string& otherPath = folder.pairs[it->second].oldPath;
    // Equal full names mean an exact duplicate. Otherwise only the kept prefixes collide, and the
    // message explains the truncation.
    if (other.name == identity.name) {
      problems->push_back(folder.pairs[i].oldPath + ": the same name \"" + identity.name +
                          "\" and revision " + RevisionText(identity.revision) + " as " +
                          otherPath + ": two patches cannot be told apart; remove one");
    } else {
      problems->push_back(folder.pairs[i].oldPath + ": its name \"" + identity.name +
                          "\" begins with the same " + std::to_string(kPatchFontNameSize) +
                          " bytes as \"" + other.name + "\" of " + otherPath +
                          ", at the same revision " + RevisionText(identity.revision) +
                          ": a patch header keeps only those bytes, so the updater cannot tell "
                          "the two apart; make the names differ within their first " +
                          std::to_string(kPatchFontNameSize) + " bytes");
    }
  }
}

}  // namespace refontis::tools

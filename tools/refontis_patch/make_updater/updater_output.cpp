// Writing the folder the build embeds.
#include "make_updater/updater_output.h"

#include <filesystem>
#include <fstream>

#include "config/res_file_ctrl.h"
#include "search/product_codes.h"

namespace refontis::tools {
namespace {

// The stream state is checked only after close, so a failure to open, write or flush is caught.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string* problem) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // `problem` is left alone on success.
  if (!out)
    *problem = path.string() + ": cannot be written: check the disk and the folder's rights";
  return static_cast<bool>(out);
}

}  // namespace

std::string PatchFileInOutput(const std::string& stem) { return "patches/" + stem + ".pa"; }

std::string ConfigurationText(const UpdaterTexts& texts) {
  // Example: stems {"a","b"} give MAXNUM=2, FONT_PAFILE1=a.pa, FONT_RESNUM1=2001,
  // FONT_PAFILE2=b.pa, FONT_RESNUM2=2002; numbers start at 1, while stem i takes resource id
  // kFirstPatchResourceId + i.
  std::string ini = "[UPDATE_FONT]\r\nMAXNUM=" + std::to_string(texts.stems.size()) + "\r\n";
  for (size_t i = 0; i < texts.stems.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ini += "FONT_PAFILE" + n + "=" + texts.stems[i] + ".pa\r\n";
    ini += "FONT_RESNUM" + n + "=" + std::to_string(kFirstPatchResourceId + static_cast<int>(i)) +
           "\r\n";
  }
  // This section's MAXNUM counts the titles, not the stems.
  ini += "\r\n[UPDATE_STARTDLG_STRING]\r\nMAIN_TEXTTITLE=" + texts.heading + "\r\n";
  ini += "MAXNUM=" + std::to_string(texts.titles.size()) + "\r\n";
  for (size_t i = 0; i < texts.titles.size(); ++i) {
    ini += "FONT_TEXTTITLE" + std::to_string(i + 1) + "=" + texts.titles[i] + "\r\n";
  }
  // The English lines follow the Japanese ones, each only where the maker gave it.
  if (!texts.englishHeading.empty()) {
    ini += std::string(kEnglishHeadingKey) + "=" + texts.englishHeading + "\r\n";
  }
  // A skipped empty English title keeps its index in the key: englishTitles {"", "B"} write only
  // the key ending in 2, matching FONT_TEXTTITLE2.
  for (size_t i = 0; i < texts.englishTitles.size(); ++i) {
    if (texts.englishTitles[i].empty()) continue;
    ini += kEnglishTitleKeyPrefix + std::to_string(i + 1) + "=" + texts.englishTitles[i] + "\r\n";
  }
  return ini;
}

bool WriteUpdaterFiles(const std::string& dir, const UpdaterTexts& texts,
                       const std::vector<std::string>& stems,
                       const std::vector<std::string>& products, std::string* problem) {
  const std::filesystem::path out(dir);
  std::string codes;
  // One code a line, each ended by a newline; no codes give an empty file.
  for (const auto& code : products) codes += code + "\n";
  std::string list =
      "# The updater's embedded resources: TYPE ID PATH (relative to this folder), one a line.\n"
      "# Written by refontis-patch make-updater.\n"
      "INIFILE " +
      std::to_string(kConfigurationResourceId) + " refontis.ini\n";
  // Ids are derived as in ConfigurationText's FONT_RESNUM lines, so the two agree when given the
  // same stems in the same order.
  for (size_t i = 0; i < stems.size(); ++i) {
    list += "FONT_PA " + std::to_string(kFirstPatchResourceId + static_cast<int>(i)) + " " +
            PatchFileInOutput(stems[i]) + "\n";
  }
  // The program's own copy of the codes: without it the updater would delete nothing.
  list += std::string(kProductCodesResourceType) + " " + std::to_string(kProductCodesResourceId) +
          " " + kProductCodesResourceFile + "\n";
  // The && chain stops at the first failing file, whose problem is kept; files written before it
  // stay on disk.
  return WriteFile(out / "refontis.ini", ConfigurationText(texts), problem) &&
         WriteFile(out / "product_codes.txt", codes, problem) &&
         WriteFile(out / kProductCodesResourceFile, ProductCodesText(products), problem) &&
         WriteFile(out / "resources.list", list, problem);
}

}  // namespace refontis::tools

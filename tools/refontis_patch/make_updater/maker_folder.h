// A maker's folder as the maker writes it: updater.ini (UTF-8) and the font pairs
// old/<stem>.otf and new/<stem>.otf.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace refontis::tools {

// What updater.ini says, its texts still in UTF-8.
struct MakerSettings {
  std::string heading;                // heading=
  std::vector<std::string> titles;    // title1= ... titleN=
  std::optional<std::string> englishHeading;  // heading.en=
  std::map<int, std::string> englishTitles;  // titleN.en= by N, as given (N may name no title)
  std::vector<std::string> products;  // products=, comma-separated
  uint64_t revisionDate = 0;          // date=, seconds since 1904-01-01; 0 without it
};

struct FontPair {
  std::string stem;
  std::string oldPath, newPath;
};

struct MakerFolder {
  std::string dir;
  MakerSettings settings;
  std::vector<FontPair> pairs;  // in file-name order
};

// Problems are appended one a line, each naming the file and what to change.
MakerFolder ReadMakerFolder(const std::string& dir, std::vector<std::string>* problems);

}  // namespace refontis::tools

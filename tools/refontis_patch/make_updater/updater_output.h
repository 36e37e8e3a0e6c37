// The folder the build embeds: the configuration (code page 932, CRLF), the patches, the
// product codes and the resource list.
#pragma once

#include <string>
#include <vector>

#include "make_updater/maker_checks.h"

namespace refontis::tools {

inline constexpr int kConfigurationResourceId = 2000;
inline constexpr int kFirstPatchResourceId = 2001;
// The product codes as the program carries them (comma-separated), beside product_codes.txt
// (one a line, for the maker to read).
inline constexpr char kProductCodesResourceFile[] = "prodcode.txt";

// patches/<stem>.pa, relative to the output folder.
std::string PatchFileInOutput(const std::string& stem);

// Writes refontis.ini, product_codes.txt, prodcode.txt and resources.list into `dir` (the
// patches are there already). False with `problem` set when a file cannot be written.
bool WriteUpdaterFiles(const std::string& dir, const UpdaterTexts& texts,
                       const std::vector<std::string>& stems,
                       const std::vector<std::string>& products, std::string* problem);

// The configuration text for these texts: code page 932 with CRLF line ends.
std::string ConfigurationText(const UpdaterTexts& texts);

}  // namespace refontis::tools

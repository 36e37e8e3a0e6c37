// The prebuilt programs that become the maker's updaters: the Windows program gets the data as
// its INIFILE, FONT_PA and PRODCODE resources, the POSIX program gets it appended to a copy of
// itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "make_updater/pe_rewrite.h"
#include "make_updater/updater_payload.h"

namespace refontis::tools {

struct PrebuiltProgram {
  std::string path;
  bool windows = false;  // a PE image; otherwise an ELF program
  std::vector<uint8_t> bytes;
  std::string OutputName() const { return windows ? "refontis.exe" : "refontis"; }
};

// The programs named with --program, or, when none is named, refontis.exe and refontis beside
// the tool itself (those that are there). Each is read and tried with empty data, so that a
// program that cannot take the data is refused before any patch is built; one problem line
// per program that is missing or refused.
std::vector<PrebuiltProgram> FindPrograms(const std::vector<std::string>& named,
                                          std::vector<std::string>* problems);

// Writes each program into `dir` with the data of `dir`'s resources.list in it: the
// configuration and patches in one compressed payload, or each raw when `store`. False with
// `problem` set when one cannot be written.
bool WritePrograms(const std::vector<PrebuiltProgram>& programs, const std::string& dir, bool store,
                   PayloadSummary* summary, std::string* problem);

}  // namespace refontis::tools

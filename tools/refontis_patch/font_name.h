// The font name that identifies a font and goes into its patch header: the fifth record of
// its name table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"

namespace refontis::tools {

struct FifthNameRecord {
  bool readable = false;  // the name table's header and the record lie inside the table
  uint16_t count = 0;     // records in the name table
  std::vector<uint8_t> bytes;
};

// From the first "name" table of a loaded font; not readable without one.
FifthNameRecord ReadFifthNameRecord(const COpenTypeManager& font);

// The record's bytes as a message can show them whole: a UTF-16 name of ASCII letters as its
// letters, any other control byte (a NUL would end the line) as \xNN.
std::string NameForMessage(const std::vector<uint8_t>& bytes);

}  // namespace refontis::tools

// The summary of the fonts an updater revises and how its search knows them.
#include "make_updater/updater_summary.h"

#include <cstdio>
#include <string>

#include "cli_support.h"
#include "font_name.h"
#include "patch/header_font_name.h"

namespace refontis::tools {

void PrintMatchSummary(const MakerFolder& folder, const std::vector<FontIdentity>& identities) {
  std::printf(
      "fonts revised, by stem (installed as <stem>.otf or with 2 or 3 more bytes, as "
      "<stem>_1.otf or <stem>-01.otf): the name and revision their font is matched by\n");
  // Stops at the shorter of the two lists, so a pair without an identity is left out rather than
  // read past the end.
  for (size_t i = 0; i < folder.pairs.size() && i < identities.size(); ++i) {
    const FontIdentity& identity = identities[i];
    // The search compares only as many bytes as a patch header's name field holds, so that prefix
    // is what is shown first; a name that fits is shown whole.
    const std::string field = identity.name.substr(0, kPatchFontNameSize);
    std::string shown =
        "\"" + NameForMessage(std::vector<uint8_t>(field.begin(), field.end())) + "\"";
    // With a 32-byte field, a 40-byte name shows its first 32 bytes, then "(cut: the first 32 of
    // the 40 bytes of ...)" with the full name.
    if (field.size() < identity.name.size()) {
      shown += " (cut: the first " + std::to_string(field.size()) + " of the " +
               std::to_string(identity.name.size()) + " bytes of \"" +
               NameForMessage(std::vector<uint8_t>(identity.name.begin(), identity.name.end())) +
               "\")";
    }
    std::printf("  %s: %s, revision %s\n", folder.pairs[i].stem.c_str(), shown.c_str(),
                RevisionText(identity.revision).c_str());
  }
}

}  // namespace refontis::tools

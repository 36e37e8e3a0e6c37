// The checks of a maker's folder that would otherwise only fail on a user's machine. Each
// problem is one line naming the file and what to change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "make_updater/maker_folder.h"
#include "otf/open_type_manager.h"
#include "platform/platform.h"

namespace refontis::tools {

// The maker's texts in code page 932, as the updater's configuration carries them.
struct UpdaterTexts {
  std::string heading;
  std::vector<std::string> titles;
  std::vector<std::string> stems;
};

// Heading, titles, product codes and stems: code-page-932 forms, the start page's limits,
// five-digit codes, stems the search matches. Stems may extend each other (S-Bold, S-BoldIt):
// the search tells their files apart by the font inside, and the job uses the entry it matched.
UpdaterTexts CheckTexts(const MakerFolder& folder, std::vector<std::string>* problems);

// What identifies the old font of a pair to the updater's search.
struct FontIdentity {
  std::string name;  // the fifth name record's text
  uint32_t revision = 0;
};

// A pair's fonts as the checks loaded them, handed on to the builder so that large fonts are
// read and parsed once.
struct LoadedPair {
  std::unique_ptr<COpenTypeManager> oldFont;
  std::unique_ptr<COpenTypeManager> newFont;
};

// Loads both fonts of a pair as the updater and the builder do and checks what the patch and
// the search need of them. True when a patch can be built; `identity` then holds the old font's,
// and `loaded`, when given, the two loaded fonts.
bool CheckFontPair(platform::Platform& platform, const FontPair& pair, FontIdentity* identity,
                   std::vector<std::string>* problems, LoadedPair* loaded = nullptr);

// Two old fonts that the updater could not tell apart: the same revision, and names equal in
// the first 32 bytes that a patch header keeps of them.
void CheckDistinctIdentities(const MakerFolder& folder, const std::vector<FontIdentity>& identities,
                             std::vector<std::string>* problems);

}  // namespace refontis::tools

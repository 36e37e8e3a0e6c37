// The font name a patch header holds, and how an installed font's name is matched against it.
// The header keeps the old font's fifth name record in a field of 32 bytes: a longer name is
// stored as its first 32 bytes, with no terminating zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "patch/sabun_data.h"

namespace refontis {

// The field's text: its bytes up to the first zero, all 32 when it holds none.
std::string HeaderFontNameText(const PatchFontName& field);

// The field a font name is stored in: its first 32 bytes, zero-padded.
PatchFontName HeaderFontNameField(std::span<const uint8_t> nameBytes);

// A field text of 32 bytes is a whole name of exactly 32 bytes or the first 32 bytes of a
// longer one: the header cannot say which.
inline bool MayBeCutName(const std::string& fieldText) {
  return fieldText.size() == kPatchFontNameSize;
}

// Whether a font whose fifth name record reads as `nameText` (up to its first zero byte) is the
// font of a patch whose header field reads as `fieldText`. A field shorter than 32 bytes names
// its font whole and matches that name exactly. A full field matches every name that begins
// with its 32 bytes: the exact 32-byte name and the longer names cut to it alike, since both
// are stored the same. Stem and revision decide with it; the maker refuses two patches of one
// updater whose fields and revisions are equal.
bool FontNameMatchesHeader(const std::string& nameText, const std::string& fieldText);

}  // namespace refontis

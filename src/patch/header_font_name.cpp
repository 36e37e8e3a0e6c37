// The patch header's font name field.
#include "patch/header_font_name.h"

#include <algorithm>

namespace refontis {

std::string HeaderFontNameText(const PatchFontName& field) {
  // A field with no zero byte yields all 32 bytes, which is how a cut name reads back.
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

PatchFontName HeaderFontNameField(std::span<const uint8_t> nameBytes) {
  PatchFontName field{};
  // Bytes past 32 are dropped, and a 10-byte name leaves 22 zeros.
  std::copy_n(nameBytes.begin(), std::min(nameBytes.size(), field.size()), field.begin());
  return field;
}

bool FontNameMatchesHeader(const std::string& nameText, const std::string& fieldText) {
  if (!MayBeCutName(fieldText)) return nameText == fieldText;
  return nameText.size() >= kPatchFontNameSize &&
         nameText.compare(0, kPatchFontNameSize, fieldText) == 0;
}

}  // namespace refontis

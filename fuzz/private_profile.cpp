// Fuzzes the parsers of the program's embedded text resources: the configuration's
// private-profile text (arbitrary bytes parsed, then the program's keys queried) and the product
// codes (a list taken is exactly the bytes given, five digits a code).
#include "platform/private_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "search/product_codes.h"

namespace {

// An empty result is not checked further; otherwise each code must be exactly kProductCodeLength
// digits, and writing the list back must give the input bytes unchanged.
void CheckProductCodes(std::span<const uint8_t> bytes) {
  const std::vector<std::string> codes = refontis::ParseProductCodes(bytes);
  if (codes.empty()) return;
  for (const std::string& code : codes) {
    if (code.size() != refontis::kProductCodeLength) std::abort();
    for (const char c : code) {
      if (c < '0' || c > '9') std::abort();
    }
  }
  const std::string text = refontis::ProductCodesText(codes);
  if (text != std::string(bytes.begin(), bytes.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using refontis::platform::PrivateProfile;
  CheckProductCodes(std::span<const uint8_t>(data, size));
  const PrivateProfile profile = PrivateProfile::Parse(std::span<const uint8_t>(data, size));
  // The empty and one-letter names match sections in the odd seed as well as missing ones.
  static const char* const kSections[] = {"UPDATE_FONT", "UPDATE_STARTDLG_STRING", "", "s"};
  static const char* const kKeys[] = {
      "MAXNUM", "FONT_PAFILE1", "FONT_RESNUM1", "MAIN_TEXTTITLE", "FONT_TEXTTITLE13", "", "k"};
  // Sizes 0 and 1 test the edges where no character, or only the terminator, fits.
  static const size_t kBuffers[] = {0, 1, 2, 255, 1024};
  for (const char* section : kSections) {
    for (const char* key : kKeys) {
      const auto found = profile.Find(section, key);
      for (const size_t buffer : kBuffers) {
        const std::string value = profile.GetString(section, key, "default", buffer);
        // The value plus its terminator must fit the buffer; size 0 allows only an empty value.
        if (value.size() + 1 > buffer && !(buffer == 0 && value.empty())) std::abort();
        // A truncated value must be the start of the stored text: with a buffer of 2, only its
        // first byte.
        if (found && buffer > 0 && found->compare(0, buffer - 1, value) != 0) std::abort();
      }
      const int number = profile.GetInt(section, key, -1);
      // A missing key must give the default -1; a key that is present must give the leading
      // decimal of its text.
      if (!found && number != -1) std::abort();
      if (found && number != refontis::platform::LeadingDecimal(*found)) std::abort();
    }
  }
  return 0;
}

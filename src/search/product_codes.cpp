// The PRODCODE resource's text, read and written.
#include "search/product_codes.h"

namespace refontis {
namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::string> ParseProductCodes(std::span<const uint8_t> bytes) {
  std::vector<std::string> codes;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kProductCodeLength) return {};
    const auto code = bytes.subspan(at, kProductCodeLength);
    for (const uint8_t c : code) {
      if (!IsDigit(c)) return {};
    }
    codes.emplace_back(code.begin(), code.end());
    at += kProductCodeLength;
    if (at == bytes.size()) break;
    // Only a comma with another code after it may follow.
    if (bytes[at] != ',' || at + 1 == bytes.size()) return {};
    ++at;
  }
  return codes;
}

std::string ProductCodesText(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) {
    if (!text.empty()) text += ',';
    text += code;
  }
  return text;
}

}  // namespace refontis

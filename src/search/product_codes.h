// The product codes of the download-folder check, as the program carries them: the PRODCODE
// resource, written by refontis-patch make-updater from the maker's products= line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace refontis {

inline constexpr char kProductCodesResourceType[] = "PRODCODE";
inline constexpr int kProductCodesResourceId = 1;
inline constexpr size_t kProductCodeLength = 5;

// The codes of a PRODCODE resource: ASCII text of five-digit codes separated by single commas
// and nothing else. Empty for any other bytes: a damaged resource must never widen what the
// updater deletes, so a part of it is not taken either.
std::vector<std::string> ParseProductCodes(std::span<const uint8_t> bytes);

// The resource text for codes that are five digits each.
std::string ProductCodesText(const std::vector<std::string>& codes);

}  // namespace refontis

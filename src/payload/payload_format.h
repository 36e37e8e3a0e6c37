// The compressed payload: the configuration and every patch of an updater in one solid LZMA
// stream, carried as one resource. All integers big-endian.
//
//   header:   magic "RFTZ" | format version (u16) | LZMA properties (5 bytes, as the SDK
//             writes them) | decoded size (u32) | stream size (u32) | CRC-32 of the decoded
//             bytes (u32)
//   stream:   exactly `stream size` bytes of raw LZMA, no end mark; nothing follows
//   decoded:  entry count (u32) | per entry: type (8 bytes, ASCII, zero-padded), id (u32),
//             length (u32) | the entries' bytes, back to back, in the same order
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace refontis::payload {

// The resource that carries the payload.
inline constexpr char kPayloadResourceType[] = "PAYLOAD";
inline constexpr int kPayloadResourceId = 1;

inline constexpr uint16_t kFormatVersion = 1;
inline constexpr size_t kLzmaPropertiesSize = 5;
inline constexpr size_t kHeaderSize = 4 + 2 + kLzmaPropertiesSize + 4 + 4 + 4;
inline constexpr size_t kTypeFieldSize = 8;
inline constexpr size_t kEntryRecordSize = kTypeFieldSize + 4 + 4;

// No payload may declare more decoded bytes than this: the updater allocates what the header
// states before it decodes, so the bound is what a damaged or hostile header can cost.
inline constexpr uint32_t kMaxDecodedSize = uint32_t{256} << 20;

// The resource types a payload carries (the configuration and the patches); the program's
// other resources stay outside it.
inline constexpr std::string_view kCarriedTypes[] = {"INIFILE", "FONT_PA"};
bool IsCarriedType(std::string_view type);

struct PayloadHeader {
  uint16_t version = 0;
  std::array<uint8_t, kLzmaPropertiesSize> properties{};
  uint32_t decodedSize = 0;
  uint32_t streamSize = 0;
  uint32_t crc = 0;
};

// Whether the bytes start with the payload's magic.
bool HasPayloadMagic(std::span<const uint8_t> bytes);
// The header's fields; nothing when fewer than kHeaderSize bytes are given or the magic differs.
std::optional<PayloadHeader> ReadPayloadHeader(std::span<const uint8_t> bytes);
std::vector<uint8_t> EncodePayloadHeader(const PayloadHeader& header);

struct PayloadEntry {
  std::string type;
  int id = 0;
  std::span<const uint8_t> bytes;
};

// The entries of decoded bytes, each a view into them; nothing when a record or an entry's
// bytes run past the end, bytes are left over, a type is not carried, or a type and id repeat.
std::optional<std::vector<PayloadEntry>> ReadTableOfContents(std::span<const uint8_t> decoded);
// The decoded bytes for these entries (types of at most kTypeFieldSize characters).
std::vector<uint8_t> EncodeTableOfContents(const std::vector<PayloadEntry>& entries);

}  // namespace refontis::payload

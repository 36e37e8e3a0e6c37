// Reading and writing the payload's header and table of contents, every field bounds-checked.
#include "payload/payload_format.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "otf/byte_reader.h"

namespace refontis::payload {
namespace {

// The four bytes every payload resource starts with: HasPayloadMagic compares against them, and
// EncodePayloadHeader writes them first.
constexpr uint8_t kMagic[4] = {'R', 'F', 'T', 'Z'};

// Appends the value most significant byte first, so 0x01020304 becomes 01 02 03 04, the order
// BigEndianReader reads back.
void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

bool IsCarriedType(std::string_view type) {
  return std::find(std::begin(kCarriedTypes), std::end(kCarriedTypes), type) !=
         std::end(kCarriedTypes);
}

bool HasPayloadMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::optional<PayloadHeader> ReadPayloadHeader(std::span<const uint8_t> bytes) {
  if (!HasPayloadMagic(bytes)) return std::nullopt;
  // The reader starts after the magic, which HasPayloadMagic has already checked; any field that
  // runs past the end fails its read.
  BigEndianReader reader(bytes, sizeof kMagic);
  PayloadHeader header;
  std::span<const uint8_t> properties;
  if (!reader.ReadU16(&header.version) || !reader.ReadSpan(kLzmaPropertiesSize, &properties) ||
      !reader.ReadU32(&header.decodedSize) || !reader.ReadU32(&header.streamSize) ||
      !reader.ReadU32(&header.crc)) {
    return std::nullopt;
  }
  // ReadSpan succeeded, so the span holds exactly kLzmaPropertiesSize bytes and fills the array.
  std::copy(properties.begin(), properties.end(), header.properties.begin());
  return header;
}

// Writes the fields in the order ReadPayloadHeader reads them, giving kHeaderSize bytes: 4 + 2 + 5
// + 4 + 4 + 4 = 23.
std::vector<uint8_t> EncodePayloadHeader(const PayloadHeader& header) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(static_cast<uint8_t>(header.version >> 8));
  out.push_back(static_cast<uint8_t>(header.version));
  out.insert(out.end(), header.properties.begin(), header.properties.end());
  PutU32(&out, header.decodedSize);
  PutU32(&out, header.streamSize);
  PutU32(&out, header.crc);
  return out;
}

std::optional<std::vector<PayloadEntry>> ReadTableOfContents(std::span<const uint8_t> decoded) {
  BigEndianReader reader(decoded);
  uint32_t count = 0;
  // Each record takes kEntryRecordSize (16) bytes, so a count above Remaining() / 16 cannot be
  // genuine; refusing it before the vectors are sized keeps a count like 0xFFFFFFFF from
  // allocating.
  if (!reader.ReadU32(&count) || count > reader.Remaining() / kEntryRecordSize) {
    return std::nullopt;
  }
  std::vector<PayloadEntry> entries(count);
  // Lengths are kept aside because the entries' bytes follow all the records and are read in a
  // second pass.
  std::vector<uint32_t> lengths(count);
  std::set<std::pair<std::string, int>> seen;
  for (uint32_t i = 0; i < count; ++i) {
    std::span<const uint8_t> type;
    uint32_t id = 0;
    if (!reader.ReadSpan(kTypeFieldSize, &type) || !reader.ReadU32(&id) ||
        !reader.ReadU32(&lengths[i])) {
      return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(type.data());
    // strnlen stops at the first zero or after 8 bytes, so "INIFILE" plus padding gives 7
    // characters and an unpadded 8-byte type keeps all 8.
    entries[i].type.assign(text, strnlen(text, kTypeFieldSize));
    // A resource id is 16 bits on Windows; a larger one could never be asked for.
    if (!IsCarriedType(entries[i].type) || id > 0xFFFF) return std::nullopt;
    entries[i].id = static_cast<int>(id);
    // emplace reports false for a (type, id) pair already seen, which refuses the whole table.
    if (!seen.emplace(entries[i].type, entries[i].id).second) return std::nullopt;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry's bytes are a view into `decoded`, valid only while that buffer lives.
    if (!reader.ReadSpan(lengths[i], &entries[i].bytes)) return std::nullopt;
  }
  // Bytes left over after the last entry refuse the payload, so the table must describe every
  // decoded byte.
  if (reader.Remaining() != 0) return std::nullopt;
  return entries;
}

std::vector<uint8_t> EncodeTableOfContents(const std::vector<PayloadEntry>& entries) {
  std::vector<uint8_t> out;
  PutU32(&out, static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries) {
    char type[kTypeFieldSize] = {};
    // A longer type is cut to 8 bytes; a shorter one keeps the zero padding from the initializer.
    std::memcpy(type, entry.type.data(), std::min(entry.type.size(), kTypeFieldSize));
    out.insert(out.end(), type, type + kTypeFieldSize);
    PutU32(&out, static_cast<uint32_t>(entry.id));
    PutU32(&out, static_cast<uint32_t>(entry.bytes.size()));
  }
  // The bytes follow in record order, the order the reader's second pass expects.
  for (const auto& entry : entries) out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
  return out;
}

}  // namespace refontis::payload

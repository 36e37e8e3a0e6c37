// The appended-resource format: bounds-checked reading, and writing for the maker tool.
#include "platform/appended_resources.h"

#include <algorithm>
#include <cstring>

namespace refontis::platform {
namespace {

// The eight bytes that end the trailer and mark a file that carries appended resources.
constexpr char kMagic[8] = {'R', 'F', 'T', 'S', 'D', 'A', 'T', 'A'};
constexpr size_t kTypeSize = 8;
constexpr size_t kRecordHeaderSize = kTypeSize + 8;

// Reads `width` bytes little-endian from `at`: 01 02 with width 2 gives 0x0201. Callers check the
// range first.
uint64_t Le(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  return value;
}

void PutLe(std::vector<uint8_t>* out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::optional<AppendedPayload> ReadAppendedTrailer(std::span<const uint8_t> trailer,
                                                   uint64_t fileSize) {
  // The trailer is exactly 24 bytes, and its magic sits at offset 16, after the two u64 fields.
  if (trailer.size() != kAppendedTrailerSize || fileSize < kAppendedTrailerSize ||
      std::memcmp(trailer.data() + 16, kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  const AppendedPayload payload{Le(trailer, 0, 8), Le(trailer, 8, 8)};
  const uint64_t room = fileSize - kAppendedTrailerSize;
  // The payload must end exactly where the trailer begins: a 1,000-byte file has room 976, so
  // offset 900 requires size 76. The offset is tested first so that room - offset cannot wrap.
  if (payload.offset > room || payload.size != room - payload.offset) return std::nullopt;
  return payload;
}

std::optional<std::vector<AppendedResource>> ParseAppendedPayload(
    std::span<const uint8_t> payload) {
  std::vector<AppendedResource> resources;
  size_t at = 0;
  while (at < payload.size()) {
    // Each record needs its full 16-byte header (type, id, size) before any field is read.
    if (payload.size() - at < kRecordHeaderSize) return std::nullopt;
    const char* type = reinterpret_cast<const char*>(payload.data() + at);
    AppendedResource resource;
    resource.type.assign(type, strnlen(type, kTypeSize));
    // The top bit is masked off, so the id is always non-negative as an int.
    resource.id = static_cast<int>(Le(payload, at + kTypeSize, 4) & 0x7FFFFFFF);
    const uint64_t size = Le(payload, at + kTypeSize + 4, 4);
    at += kRecordHeaderSize;
    // The size is compared with the bytes remaining rather than with at + size, so no sum can
    // overflow.
    if (size > payload.size() - at) return std::nullopt;
    resource.bytes.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                          payload.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    resources.push_back(std::move(resource));
  }
  // An empty payload yields an empty list, not nothing.
  return resources;
}

std::vector<uint8_t> EncodeAppendedResources(const std::vector<AppendedResource>& resources,
                                             uint64_t offset) {
  std::vector<uint8_t> out;
  for (const auto& resource : resources) {
    char type[kTypeSize] = {};
    std::memcpy(type, resource.type.data(), std::min(resource.type.size(), kTypeSize));
    out.insert(out.end(), type, type + kTypeSize);
    PutLe(&out, static_cast<uint32_t>(resource.id), 4);
    PutLe(&out, resource.bytes.size(), 4);
    out.insert(out.end(), resource.bytes.begin(), resource.bytes.end());
  }
  // The size counts the records only and is taken before the trailer is appended.
  const uint64_t size = out.size();
  PutLe(&out, offset, 8);
  PutLe(&out, size, 8);
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  return out;
}

}  // namespace refontis::platform

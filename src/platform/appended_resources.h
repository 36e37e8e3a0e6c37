// Resources appended to a copy of the prebuilt POSIX program, so that a maker's updater needs
// no compiler: records, then a fixed trailer at the very end of the file.
//
//   record:  type (8 bytes, ASCII, zero-padded) | id (u32 LE) | size (u32 LE) | bytes
//   trailer: payload offset (u64 LE) | payload size (u64 LE) | "RFTSDATA"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace refontis::platform {

struct AppendedResource {
  std::string type;  // at most 8 ASCII characters
  int id = 0;
  std::vector<uint8_t> bytes;
};

inline constexpr size_t kAppendedTrailerSize = 24;

// Where the appended payload starts and how long it is, from the file's size and its last
// kAppendedTrailerSize bytes; nothing when the trailer is absent or does not fit the file.
struct AppendedPayload {
  uint64_t offset = 0;
  uint64_t size = 0;
};
std::optional<AppendedPayload> ReadAppendedTrailer(std::span<const uint8_t> trailer,
                                                   uint64_t fileSize);

// The records of a payload; nothing when any record runs past its end.
std::optional<std::vector<AppendedResource>> ParseAppendedPayload(std::span<const uint8_t> payload);

// Payload and trailer for a file whose own bytes end at `offset`.
std::vector<uint8_t> EncodeAppendedResources(const std::vector<AppendedResource>& resources,
                                             uint64_t offset);

}  // namespace refontis::platform

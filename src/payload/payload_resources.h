// The configuration and the patches as the program's resource lookups see them: from the
// compressed payload when the program carries one (decoded once, at the first lookup), from
// the module's own resources otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "payload/payload_reader.h"

namespace refontis::payload {

class PayloadResources {
 public:
  // The module's own resource lookup.
  using RawLookup =
      std::function<std::optional<std::span<const uint8_t>>(std::string_view type, int id)>;

  explicit PayloadResources(uint32_t maxDecoded = kMaxDecodedSize) : maxDecoded_(maxDecoded) {}

  // A resource by type and id. A program with a payload serves the carried types only from
  // it (nothing when it was refused); every other type, and every type of a program without a
  // payload, comes from the module (`raw`).
  std::optional<std::span<const uint8_t>> Find(std::string_view type, int id, const RawLookup& raw);

  // Why the payload was refused; empty when it decoded or the program carries none.
  std::string Problem(const RawLookup& raw);

  // The payload's sizes once decoded (0 before, and for a program without one).
  uint32_t StreamSize() const { return decoded_ ? decoded_->streamSize : 0; }
  uint32_t DecodedSize() const { return decoded_ ? decoded_->decodedSize : 0; }

 private:
  // Decodes the payload at the first call that finds one; false when the module has none.
  bool Load(const RawLookup& raw);

  uint32_t maxDecoded_;
  std::optional<DecodedPayload> decoded_;
};

}  // namespace refontis::payload

// Serving resources from the decoded payload.
#include "payload/payload_resources.h"

namespace refontis::payload {

bool PayloadResources::Load(const RawLookup& raw) {
  // decoded_ keeps whatever DecodePayload returned, refusals included, so a refused payload is
  // never decoded again.
  if (decoded_) return true;
  const auto resource = raw(kPayloadResourceType, kPayloadResourceId);
  if (!resource) return false;
  decoded_ = DecodePayload(*resource, maxDecoded_);
  return true;
}

std::optional<std::span<const uint8_t>> PayloadResources::Find(std::string_view type, int id,
                                                               const RawLookup& raw) {
  if (!IsCarriedType(type) || !Load(raw)) return raw(type, id);
  for (const auto& entry : decoded_->entries) {
    if (entry.type == type && entry.id == id) return entry.bytes;
  }
  // A carried type the payload lacks, or any carried type of a refused payload (its entries are
  // empty), gives nothing and never falls back to the module.
  return std::nullopt;
}

std::string PayloadResources::Problem(const RawLookup& raw) {
  if (!Load(raw) || decoded_->status == PayloadStatus::kDecoded) return {};
  return PayloadStatusText(decoded_->status);
}

}  // namespace refontis::payload

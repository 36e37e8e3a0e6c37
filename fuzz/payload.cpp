// Fuzzes the payload reader: any bytes as the PAYLOAD resource. A payload that decodes must
// describe its decoded bytes exactly (its table of contents written again gives them back), and
// the lookups must serve only views into them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "payload/payload_reader.h"
#include "payload/payload_resources.h"
#include "platform/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small bound keeps each input cheap; the bound's own check is the same at any value.
  constexpr uint32_t kBound = 1 << 20;
  const std::vector<uint8_t> bytes(data, data + size);
  const refontis::payload::DecodedPayload decoded = refontis::payload::DecodePayload(bytes, kBound);
  if (decoded.status == refontis::payload::PayloadStatus::kDecoded) {
    const std::span<const uint8_t> all(decoded.bytes.get(), decoded.decodedSize);
    if (refontis::payload::EncodeTableOfContents(decoded.entries) !=
        std::vector<uint8_t>(all.begin(), all.end())) {
      __builtin_trap();
    }
  } else if (decoded.bytes || !decoded.entries.empty()) {
    __builtin_trap();
  }

  refontis::platform::ResourceTable module;
  module.Add("PAYLOAD", 1, bytes);
  refontis::payload::PayloadResources served(kBound);
  const auto raw = [&](std::string_view type, int id) { return module.Find(type, id); };
  (void)served.Problem(raw);
  for (const auto& entry : decoded.entries) {
    const auto found = served.Find(entry.type, entry.id, raw);
    if (!found || found->size() != entry.bytes.size()) __builtin_trap();
  }
  (void)served.Find("INIFILE", 2000, raw);
  return 0;
}

// Packing the data resources into the payload.
#include "make_updater/updater_payload.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "payload/payload_format.h"
#include "payload/payload_writer.h"

namespace refontis::tools {

bool PackPayload(std::vector<DataResource>* data, PayloadSummary* summary, std::string* problem) {
  std::vector<payload::PayloadEntry> entries;
  std::vector<DataResource> kept;
  // `at` is a position in `kept`: when the first carried resource follows two kept ones, at is 2
  // and the payload goes third. With none carried, at stays data->size(), is clamped below to
  // kept.size(), and the payload is appended.
  size_t at = data->size();  // the payload takes the place of the first resource it carries
  for (const auto& resource : *data) {
    if (payload::IsCarriedType(resource.type)) {
      if (entries.empty()) at = kept.size();
      entries.push_back({resource.type, resource.id, resource.bytes});
    } else {
      kept.push_back(resource);
    }
  }
  // A payload is encoded even when no resource is carried.
  payload::EncodedPayload encoded = payload::EncodePayload(entries);
  if (!encoded.problem.empty()) {
    *problem = "the payload cannot be written: " + encoded.problem;
    return false;
  }
  summary->packed = true;
  summary->resourceBytes = encoded.resource.size();
  summary->decodedBytes = encoded.decodedSize;
  // The clamp covers the case with no carried resource.
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(std::min(at, kept.size())),
              {payload::kPayloadResourceType, static_cast<uint16_t>(payload::kPayloadResourceId),
               std::move(encoded.resource)});
  *data = std::move(kept);
  return true;
}

std::string PayloadSummaryText(const PayloadSummary& summary) {
  if (!summary.packed) return "payload: stored raw (--store), no compressed payload";
  // The ratio is payload size over decoded size, so below 1 means it shrank; a zero decoded size
  // prints 0.000 instead of dividing by zero.
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.3f",
                summary.decodedBytes == 0 ? 0.0
                                          : static_cast<double>(summary.resourceBytes) /
                                                static_cast<double>(summary.decodedBytes));
  return "payload: " + std::to_string(summary.resourceBytes) + " bytes, decoded " +
         std::to_string(summary.decodedBytes) + " bytes (ratio " + ratio +
         ", one solid LZMA stream)";
}

}  // namespace refontis::tools

// Writes a compressed payload (maker side): the entries in one solid LZMA stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/payload_format.h"

namespace refontis::payload {

// The LZMA settings of a payload; the defaults are the ones make-updater uses.
struct EncoderSettings {
  int level = 9;
  int lc = 3, lp = 0, pb = 2;
  int fastBytes = 273;
};

struct EncodedPayload {
  std::vector<uint8_t> resource;  // header and stream; empty when refused
  uint32_t decodedSize = 0;
  std::string problem;  // why it could not be written
};

// The payload resource for these entries (of carried types, each type and id once). Its
// dictionary is sized to the decoded bytes, so the whole input is one window.
EncodedPayload EncodePayload(const std::vector<PayloadEntry>& entries,
                             const EncoderSettings& settings = {});

// The header and stream for `decoded` as given, with no check of its contents (tests and
// fuzz seeds make damaged payloads with it).
std::vector<uint8_t> EncodeRawPayload(std::span<const uint8_t> decoded,
                                      const EncoderSettings& settings = {});

}  // namespace refontis::payload

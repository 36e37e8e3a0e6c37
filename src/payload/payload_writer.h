// Writes a compressed payload (maker side): the entries in one solid LZMA stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/payload_format.h"

namespace refontis::payload {

// The LZMA settings of a payload; the defaults are the ones make-updater uses. Measured on the
// 22 CJK pairs' patches (11.5 MB): lc 3, lp 0, pb 2 and 64 fast bytes gave 1,222,426 bytes;
// 273 fast bytes 1,244,578 in the same time; lc 4, pb 0 1,223,240; lc 0 and 1 more.
struct EncoderSettings {
  int level = 9;
  int lc = 3, lp = 0, pb = 2;
  int fastBytes = 64;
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

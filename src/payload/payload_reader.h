// Decodes a compressed payload resource, refusing every damaged one before anything reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "payload/payload_format.h"

namespace refontis::payload {

enum class PayloadStatus {
  kDecoded,
  kTruncated,          // shorter than its header, or than the stream its header states
  kNotAPayload,        // no payload magic
  kUnknownVersion,     // a format version this program does not read
  kOverBound,          // the header states more decoded bytes than any payload may hold
  kTrailingBytes,      // bytes after the stream, or a stream that ends before its stated size
  kUndecodable,        // the LZMA stream is damaged or its properties are not LZMA's
  kShorterThanStated,  // the stream ends before the decoded size its header states
  kLongerThanStated,   // the stream goes on past the decoded size its header states
  kChecksumMismatch,   // the decoded bytes fail the header's CRC-32
  kBadContents,        // the table of contents does not describe the decoded bytes
  kNoMemory,           // the decoded size could not be allocated
};

// The cause as the log names it, in plain ASCII.
const char* PayloadStatusText(PayloadStatus status);

struct DecodedPayload {
  PayloadStatus status = PayloadStatus::kNotAPayload;
  uint32_t streamSize = 0;  // of the resource as given
  // The decoded bytes (exactly the stated size) and the entries, views into them; both empty
  // unless status is kDecoded.
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t decodedSize = 0;
  std::vector<PayloadEntry> entries;
};

// Decodes `resource` (header and stream). `maxDecoded` bounds the stated size (at most
// kMaxDecodedSize); the decoder writes into a buffer of exactly the stated size.
DecodedPayload DecodePayload(std::span<const uint8_t> resource,
                             uint32_t maxDecoded = kMaxDecodedSize);

}  // namespace refontis::payload

// One call of the SDK's encoder over the whole decoded payload.
#include "payload/payload_writer.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "LzmaEnc.h"
#include "payload/crc32.h"

namespace refontis::payload {
namespace {

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }

// The smallest dictionary the SDK accepts that holds the whole input.
uint32_t DictionaryFor(size_t size) {
  // Starts at 4 KiB and doubles up to 128 MiB (1 << 27): a 10,000-byte input gets 16 KiB, and
  // anything over 128 MiB stays at 128 MiB.
  uint32_t dictionary = uint32_t{1} << 12;
  while (dictionary < size && dictionary < (uint32_t{1} << 27)) dictionary <<= 1;
  return dictionary;
}

}  // namespace

std::vector<uint8_t> EncodeRawPayload(std::span<const uint8_t> decoded,
                                      const EncoderSettings& settings) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = settings.level;
  props.dictSize = DictionaryFor(decoded.size());
  // The input size is given as reduceSize, as the SDK's encoder properties allow.
  props.reduceSize = static_cast<UInt32>(decoded.size());
  props.lc = settings.lc;
  props.lp = settings.lp;
  props.pb = settings.pb;
  props.fb = settings.fastBytes;
  props.numThreads = 1;
  // LZMA never grows its input by more than this.
  std::vector<uint8_t> stream(decoded.size() + decoded.size() / 3 + 256);
  // In: the buffer's capacity; after LzmaEncode: the number of stream bytes written.
  SizeT streamSize = stream.size();
  PayloadHeader header;
  header.version = kFormatVersion;
  // In: room for the properties; after the call: how many were written, which must be exactly 5.
  SizeT propertiesSize = kLzmaPropertiesSize;
  ISzAlloc allocator = {Allocate, Release};
  // With no end mark written, the reader relies on the header's decoded size to know where the
  // stream stops.
  const SRes res = LzmaEncode(stream.data(), &streamSize, decoded.data(), decoded.size(), &props,
                              header.properties.data(), &propertiesSize, /*writeEndMark=*/0,
                              nullptr, &allocator, &allocator);
  // Any failure returns an empty vector, which EncodePayload reports as an encoder failure.
  if (res != SZ_OK || propertiesSize != kLzmaPropertiesSize) return {};
  header.decodedSize = static_cast<uint32_t>(decoded.size());
  header.streamSize = static_cast<uint32_t>(streamSize);
  // The CRC covers the decoded bytes, not the stream; the reader checks it only after decoding.
  header.crc = Crc32(decoded);
  std::vector<uint8_t> resource = EncodePayloadHeader(header);
  // Only the written prefix of the oversized buffer is appended after the header.
  resource.insert(resource.end(), stream.begin(), stream.begin() + static_cast<long>(streamSize));
  return resource;
}

EncodedPayload EncodePayload(const std::vector<PayloadEntry>& entries,
                             const EncoderSettings& settings) {
  EncodedPayload result;
  std::set<std::pair<std::string, int>> seen;
  for (const auto& entry : entries) {
    // The same rules ReadTableOfContents enforces (a carried type, an id from 0 to 65535, each
    // pair once) are applied here, and a negative id is refused too.
    if (!IsCarriedType(entry.type) || entry.id < 0 || entry.id > 0xFFFF ||
        !seen.emplace(entry.type, entry.id).second) {
      result.problem = entry.type + " " + std::to_string(entry.id) + ": cannot be carried";
      return result;
    }
  }
  const std::vector<uint8_t> decoded = EncodeTableOfContents(entries);
  // Checked against kMaxDecodedSize so that no payload is written that the reader's default bound
  // would refuse as over the bound.
  if (decoded.size() > kMaxDecodedSize) {
    result.problem = "the configuration and patches together are " +
                     std::to_string(decoded.size()) + " bytes, over the payload's bound of " +
                     std::to_string(kMaxDecodedSize) + ": write them raw (--store)";
    return result;
  }
  result.resource = EncodeRawPayload(decoded, settings);
  if (result.resource.empty()) {
    result.problem = "the LZMA encoder failed (out of memory?)";
    return result;
  }
  // decodedSize is set only when a resource was produced.
  result.decodedSize = static_cast<uint32_t>(decoded.size());
  return result;
}

}  // namespace refontis::payload

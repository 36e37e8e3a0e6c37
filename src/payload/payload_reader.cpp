// One call of the SDK's decoder into a buffer of the stated size; its result, the sizes it
// reports and the CRC-32 decide together whether the bytes may be used.
#include "payload/payload_reader.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "LzmaDec.h"
#include "payload/crc32.h"

namespace refontis::payload {
namespace {

// Adapters to the SDK's allocator signature; the first argument, the allocator object, is ignored.
void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }

// A result with only its status set, so bytes stays null and entries empty.
DecodedPayload Refused(PayloadStatus status) {
  DecodedPayload result;
  result.status = status;
  return result;
}

}  // namespace

// Each enumerator has its own text; the final return covers a value outside the enumeration.
const char* PayloadStatusText(PayloadStatus status) {
  switch (status) {
    case PayloadStatus::kDecoded:
      return "decoded";
    case PayloadStatus::kTruncated:
      return "the compressed payload is truncated";
    case PayloadStatus::kNotAPayload:
      return "the compressed payload lacks its header";
    case PayloadStatus::kUnknownVersion:
      return "the compressed payload has a format version this program does not read";
    case PayloadStatus::kOverBound:
      return "the compressed payload states a decoded size over the bound";
    case PayloadStatus::kTrailingBytes:
      return "the compressed payload carries trailing bytes";
    case PayloadStatus::kUndecodable:
      return "the compressed payload fails to decode";
    case PayloadStatus::kShorterThanStated:
      return "the compressed payload decodes to fewer bytes than its header states";
    case PayloadStatus::kLongerThanStated:
      return "the compressed payload decodes to more bytes than its header states";
    case PayloadStatus::kChecksumMismatch:
      return "the compressed payload fails its CRC-32 check";
    case PayloadStatus::kBadContents:
      return "the compressed payload's table of contents is damaged";
    case PayloadStatus::kNoMemory:
      return "the compressed payload's decoded size cannot be allocated";
  }
  return "the compressed payload is refused";
}

DecodedPayload DecodePayload(std::span<const uint8_t> resource, uint32_t maxDecoded) {
  if (!HasPayloadMagic(resource)) {
    // Fewer than four bytes cannot even hold the magic, so they count as truncated rather than as
    // another format.
    return Refused(resource.size() < 4 ? PayloadStatus::kTruncated : PayloadStatus::kNotAPayload);
  }
  const auto header = ReadPayloadHeader(resource);
  // The magic is present, so a failed read here means the header's fields run out.
  if (!header) return Refused(PayloadStatus::kTruncated);
  if (header->version != kFormatVersion) return Refused(PayloadStatus::kUnknownVersion);
  // The stricter of the caller's bound and kMaxDecodedSize applies, and it is checked before
  // anything is allocated from the stated size.
  if (header->decodedSize > std::min(maxDecoded, kMaxDecodedSize)) {
    return Refused(PayloadStatus::kOverBound);
  }
  const std::span<const uint8_t> stream = resource.subspan(kHeaderSize);
  // The stream must be exactly the stated size: fewer bytes are truncation, more are trailing
  // bytes.
  if (stream.size() < header->streamSize) return Refused(PayloadStatus::kTruncated);
  if (stream.size() > header->streamSize) return Refused(PayloadStatus::kTrailingBytes);

  ISzAlloc allocator = {Allocate, Release};
  DecodedPayload result;
  result.streamSize = header->streamSize;
  // At least one byte is allocated, so a stated size of 0 still gives a non-null buffer and is not
  // taken for an allocation failure.
  result.bytes.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(header->decodedSize, 1)]);
  if (!result.bytes) return Refused(PayloadStatus::kNoMemory);
  // In: the output capacity and the input length; after the call: the bytes the decoder wrote and
  // consumed.
  SizeT written = header->decodedSize;
  SizeT read = stream.size();
  ELzmaStatus lzmaStatus = LZMA_STATUS_NOT_SPECIFIED;
  // LZMA_FINISH_END asks the decoder to finish the stream within the given input; the streams
  // carry no end mark, so the stated decoded size is where decoding stops.
  const SRes res =
      LzmaDecode(result.bytes.get(), &written, stream.data(), &read, header->properties.data(),
                 kLzmaPropertiesSize, LZMA_FINISH_END, &lzmaStatus, &allocator);
  if (res == SZ_ERROR_MEM) return Refused(PayloadStatus::kNoMemory);
  if (res == SZ_ERROR_INPUT_EOF || (res == SZ_OK && lzmaStatus == LZMA_STATUS_NEEDS_MORE_INPUT)) {
    // Every byte of the stated stream is there: the stream itself ends too early.
    return Refused(PayloadStatus::kShorterThanStated);
  }
  if (res == SZ_ERROR_DATA) {
    // The output was full and the stream went on; otherwise its data are damaged.
    return Refused(written == header->decodedSize ? PayloadStatus::kLongerThanStated
                                                  : PayloadStatus::kUndecodable);
  }
  // Any other error code (for example, properties the decoder rejects) is treated as undecodable.
  if (res != SZ_OK) return Refused(PayloadStatus::kUndecodable);
  // A clean stop with fewer bytes than stated.
  if (written < header->decodedSize) return Refused(PayloadStatus::kShorterThanStated);
  // The output is full but the decoder has not reached the stream's end: the data go on past the
  // stated size.
  if (lzmaStatus == LZMA_STATUS_NOT_FINISHED) return Refused(PayloadStatus::kLongerThanStated);
  // Decoding ended before every byte of the stated stream was consumed.
  if (read != stream.size()) return Refused(PayloadStatus::kTrailingBytes);

  const std::span<const uint8_t> decoded(result.bytes.get(), header->decodedSize);
  // The CRC covers exactly the stated decoded size and is checked before the table of contents is
  // parsed.
  if (Crc32(decoded) != header->crc) return Refused(PayloadStatus::kChecksumMismatch);
  auto entries = ReadTableOfContents(decoded);
  if (!entries) return Refused(PayloadStatus::kBadContents);
  result.status = PayloadStatus::kDecoded;
  result.decodedSize = header->decodedSize;
  // The entries point into the heap buffer that result.bytes owns; moving the unique_ptr moves
  // only the pointer, so the views remain valid.
  result.entries = std::move(*entries);
  return result;
}

}  // namespace refontis::payload

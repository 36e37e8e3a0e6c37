// CRC-32 (the polynomial of zip, PNG and xz), the payload's check of its decoded bytes.
#pragma once

#include <cstdint>
#include <span>

namespace refontis::payload {

uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace refontis::payload

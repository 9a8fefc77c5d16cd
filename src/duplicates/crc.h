#pragma once
#include <cstddef>
#include <cstdint>

// CRC-64 with the Jones polynomial (0xAD93D23594C935A9), processed reflected, initial value all
// ones and no final XOR: "123456789" gives 0xCAA717168609F281. The duplicate finder keeps these
// values in its `md5` fields.
class crc {
 public:
  static constexpr uint64_t kInitial = ~uint64_t(0);

  // The CRC of one buffer; 0 for a null buffer, the initial value for an empty one.
  static uint64_t crc64(const void* buffer, uint32_t bufferSize);
  // Continues `previous` over the buffer, or starts afresh when isHead is set, so that consecutive
  // blocks chain into the CRC of their concatenation. 0 for a null buffer.
  static uint64_t crc64Buffer(const void* buffer, size_t buffSize, bool isHead, uint64_t previous);

  // The byte-at-a-time table (entry 128 is the reflected polynomial).
  static const uint64_t* table();
};

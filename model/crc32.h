// CRC-32 (the reflected IEEE 802.3 one, as zip and PNG use it) that identifies block data in the
// block record and whole files in the FILE INFO block, and the XOR parity of tape blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc {

// Folds count bytes into a running crc, without the start value and the final inversion.
void CRC32Update(const void* buffer, size_t count, uint32_t& crc);
// CRC-32 of a whole buffer (start value FFFFFFFFh, final inversion); 0 for a null buffer or length 0.
uint32_t CRC32OfBuffer(const void* buffer, uint64_t length);
uint32_t CRC32OfBuffer(std::string_view bytes);
// CRC-32 and size of a file read from its start. False when a read fails; throws std::system_error
// when the file cannot be opened (the caller reports that).
bool CRC32OfFile(const std::string& fileName, uint32_t& crc, uint64_t& size);

// CRC-32 of a whole file's bytes; a deferred file is read for it a megabyte at a time, so that the
// pass costs no memory (0 when that read fails).
class TFileBytes;
uint32_t CRC32OfFileBytes(TFileBytes& file);

// The CRC as the block record and the FILE INFO block hold it: 8 upper-case hex digits.
std::string CRC32Text(uint32_t crc);
std::string CRC32TextOf(std::string_view bytes);

// XOR of all bytes: the parity byte of a tape block (0 for no bytes).
uint8_t XorChecksum(const void* buffer, size_t length);
uint8_t XorChecksum(std::string_view bytes);

// The CRC-32 (as CRC32OfBuffer gives it) and the XOR of a run of bytes.
struct TByteSums {
    uint32_t crc = 0;
    uint8_t xorSum = 0;
};

// A copy of the bytes with both sums taken in the same pass, while the bytes are in registers: a tape
// reader copies and checks every block of a file, so a separate pass for each sum would read all of
// it twice more.
RawBytes CopyWithSums(std::string_view bytes, TByteSums& sums);
// The same into a string the caller has reserved room in (no realloc, no clearing): the bytes go on
// in pieces that stay in the first-level cache while both sums read them back. Sums are those of the
// appended bytes alone.
void AppendWithSums(RawBytes& out, std::string_view bytes, TByteSums& sums);

}  // namespace vc

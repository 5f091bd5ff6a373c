// Warajevo tapes: ".tap" files with a file header and a chain of blocks, each pointing to the next.
// Numbers are little-endian.
//
// File header (offset 0):
//   0   4   offset of the first block
//   4   4   offset of the last block
//   8   4   end marker, -1
// Block header (at a block's offset):
//   0   4   not used by the reader
//   4   4   offset of the next block
//   8   2   length of a plain block; FFFEh a packed sampled block; FFFFh a packed tape block
//   10  1   tape flag byte; for a sampled block bits 0-2 = used bits in the last byte - 1,
//           bits 3-4 = sample rate index (WarajevoRates)
// Plain body: the tape block's data bytes (no flag, no parity). Packed body (see warajevo.h):
//   0   2   unpacked length U
//   2   2   packed length P
//   4   2   C: index of the last byte of the bit stream within the packed bytes
//   6   P   packed bytes
//
// Tape blocks become the same document blocks as in a TAP file; sampled blocks become tone-sample
// blocks, or direct recordings for PZX compatibility. There is no writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// Message of result code n at position n (0: none).
extern const char* const WarajevoFileMessages[7];
enum TWarajevoResult : int {
    warajevoOk = 0,
    warajevoUnexpectedEnd = 1,
    warajevoReadError = 2,
    warajevoUnpackError = 3,
    warajevoInvalidSignature = 4,
    warajevoInternalError = 5,
    warajevoInvalidBlockPointer = 6,
};

// Sample rates in Hz by the rate index of a sampled block.
extern const int WarajevoRates[4];

struct TWarajevoHeader {
    int32_t firstBlock = 0;
    int32_t lastBlock = 0;
    int32_t endMarker = 0;
};

struct TWarajevoBlockHeader {
    uint32_t unused = 0;
    int32_t nextBlock = 0;
    uint16_t length = 0;
    uint8_t info = 0;
};

struct TWarajevoPackHeader {
    uint16_t unpackedLength = 0;
    uint16_t packedLength = 0;
    uint16_t lastBitByte = 0;
};

inline constexpr uint16_t WarajevoSampledBlock = 0xFFFE;
inline constexpr uint16_t WarajevoPackedBlock = 0xFFFF;

// Each reads from the reader's position: 0, or 1 when too few bytes are left (nothing is read).
int ReadWarajevoHeader(ByteReader& in, TWarajevoHeader& header);
int ReadWarajevoBlockHeader(ByteReader& in, TWarajevoBlockHeader& header);
int ReadWarajevoPackHeader(ByteReader& in, TWarajevoPackHeader& header);
int ReadWarajevoBytes(ByteReader& in, size_t length, RawBytes& data);
// Reads P packed bytes and unpacks them into U bytes: 0, 1 when fewer than P bytes are left, 3 when
// unpacking fails (Data is then empty).
int ReadWarajevoPacked(ByteReader& in, size_t packedLength, size_t unpackedLength, RawBytes& data,
                       size_t lastBitByte);

// Reads a Warajevo tape after its FILE TYPE and FILE INFO blocks. Codes as WarajevoFileMessages;
// blocks read before a failure stay. Shows nothing. A chain that comes back to a block already read,
// or a block overlapping the file header or another block, ends the read with code 6.
int LoadWarajevoFile(bool sampledAsDirect, TSpectrumFile& doc, std::string_view data,
                     TProgress* progress, int64_t fileSize, const std::string& crcText);

// Registers the reader with the load table; it shows the message of a failure when asked to.
void RegisterWarajevoFormat();

}  // namespace vc

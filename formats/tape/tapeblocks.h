// The tape block layer shared by every tape format: one block as the ROM's SAVE routine puts it on
// tape (flag byte, data, parity byte), read from and written to a file with a 0-, 2- or 3-byte length
// field, and the adders that turn such a block into a document block of the right kind. The TAP, TZX,
// PZX, Warajevo and BASin units all go through here, so one tape block looks the same in the document
// whatever file it came from.
//
//   offset  width      meaning
//   0       0, 2 or 3  length L of what follows (little-endian; absent for PZX data)
//   w       1          flag: 0 header, 255 standard data, anything else custom data
//   w+1     L-2        data
//   w+L-1   1          parity: XOR of the flag and every data byte
//
// A block of L = 0 or 1 has neither flag nor parity: its bytes are raw fragment data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/crc32.h"
#include "model/spectrumfile.h"

namespace vc {

struct TTapeLengthFieldWidth {
    int bytes;        // width of the length field
    int64_t largest;  // largest value it can hold
};

// Index 0: no length field (PZX data), 1: 2 bytes (TAP, TZX 0x10), 2: 3 bytes (TZX 0x11, 0x14).
extern const TTapeLengthFieldWidth TapeLengthFieldWidths[3];

// Result codes of the tape block writers (also the TAP unit's codes).
enum TTapeResult : int {
    tapeOk = 0,
    tapeInvalidBlockType = 1,
    tapeInvalidHeaderLength = 2,
    tapeWriteError = 3,
    tapeInvalidBlockLength = 4,
    tapeInternalError = 5,
};

// Tape headers (1..6, 8, 75) and every block type that has a tape form (1..6, 8..22, 75).
bool IsTapeHeaderType(blocktypes type);
bool IsTapeDataType(blocktypes type);  // 9..22
bool IsTapeBlockType(blocktypes type);

// XOR of the flag and every data byte.
uint8_t TapeParity(uint8_t flag, std::string_view data);

// Adders: each appends one block as a new group, no address; Pause -1 for none. Data holds the data
// bytes only (no flag, no parity) and is taken over; ChecksumOk says whether the stored parity
// matched; Parity is the stored parity byte. DataCrc, when the caller has it, is the CRC-32 of the
// whole buffer for the document's record (see TSpectrumFile::InsertBlock).
void AddTapeBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length, uint8_t parity,
                  uint8_t flag, int pause, std::optional<uint32_t> dataCrc = std::nullopt);
void AddTapeDataBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length,
                      uint8_t parity, int pause, std::optional<uint32_t> dataCrc = std::nullopt);
void AddTapeCustomBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length,
                        uint8_t parity, uint8_t flag, int pause,
                        std::optional<uint32_t> dataCrc = std::nullopt);
// Header is the 17 data bytes of a flag-0 block; it becomes the block's data.
void AddTapeProgramHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                          RawBytes header);
void AddTapeNumberArrayHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                              RawBytes header);
void AddTapeCharArrayHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                            RawBytes header);
void AddTapeBytesHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                        RawBytes header);
void AddTapeCustomHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                         RawBytes header);

// What the TAP reader and the TZX data blocks do with a block just read: a fragment becomes a
// fragmentblock, flag 0 goes to AddTapeBlock, flag 255 to AddTapeDataBlock, others to
// AddTapeCustomBlock. Sums, when the reader took them while copying the data (CopyWithSums), are
// those of the whole buffer: the parity check and the record use them instead of reading it again.
void AddReadTapeBlock(TSpectrumFile& doc, TBlockData data, int length, uint8_t flag, uint8_t parity,
                      bool isFragment, int pause, const TByteSums* sums = nullptr);

// Reads one block with the length field of the width index. Length is -1 (and the result empty)
// when no whole block is left; the reader is then where it was after the length field.
TBlockData ReadTapeBlock(ByteReader& in, uint8_t& flag, uint8_t& parity, bool& isFragment,
                         int width, int& length);
// The same split for a block already in memory (flag first, parity last).
TBlockData SplitTapeBlockText(std::string_view bytes, uint8_t& flag, uint8_t& parity,
                              bool& isFragment, int& length);

// Writes one block: Raw writes the length field (holding the data length) and the data only.
// Codes 0, 3 or 4.
int WriteTapeBlockBytes(ByteWriter& out, uint8_t flag, uint8_t parity, bool raw, int width,
                        std::string_view data);
// A flag-255 block with computed parity.
int WriteTapeDataBlock(ByteWriter& out, std::string_view data, int width);
// Writes a document block of a tape block type from its data and description values (#1-joined).
// Codes 0 to 4.
int WriteTapeBlockOfType(ByteWriter& out, blocktypes type, std::string_view data,
                         std::string_view values, int width);
// Block Index of the document through WriteTapeBlockOfType with the 2-byte length field; 5 when the
// block cannot be read.
int WriteTapeDocumentBlock(const TSpectrumFile& doc, ByteWriter& out, int index);

// The data of a document block as a view of its buffer, never longer than the buffer.
std::string_view BlockDataView(const TSpectrumFile& doc, int index);

}  // namespace vc

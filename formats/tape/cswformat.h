// CSW ("Compressed Square Wave") recordings: a tape signal as the lengths of its pulses in samples.
//
//   offset  width  field
//   0       22     "Compressed Square Wave"
//   22      1      0x1A
//   23      1      major version
//   24      1      minor version
//   version 1 (below 2.00), 7 bytes:
//   25      2      sample rate in Hz
//   27      1      compression, always 1 (run-length)
//   28      1      flags: bit 0 the initial signal level (1 = high)
//   29      3      not used; pulse data from 32 to the end of the file
//   version 2, 27 bytes:
//   25      4      sample rate in Hz
//   29      4      number of pulses
//   33      1      compression: 1 run-length, 2 zlib-compressed run-length (Z-RLE)
//   34      1      flags: bit 0 the initial signal level
//   35      1      length E of the header extension
//   36      16     creating program, padded with zero bytes
//   52      E      header extension (skipped); pulse data from 52 + E to the end of the file
//
// Run-length pulse data: a byte 1..255 is one pulse of that many samples; a 0 is followed by a 4-byte
// little-endian pulse length. The document always holds the uncompressed run-length bytes; the TZX
// CSW recording block (0x18) shares the codec.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

enum TCswResult : int {
    cswOk = 0,
    cswDeclined = 1,  // the user did not want a file whose pulse count disagrees; no message
    cswBadPulseData = 2,
    cswUnexpectedEnd = 3,
    cswUncompressError = 4,
    cswReadError = 5,
    cswIllegalCompression = 6,
    cswCountMismatch = 7,
    cswMissingPulses = 8,
    cswBadSignature = 9,
    cswWriteError = 10,
    cswBadSampleRate = 11,
    cswBadSignalLevel = 12,
    cswMissingRecording = 13,
    cswMissingSignalLevel = 14,
};

// Message of code n (2..14) at position n - 2.
extern const char* const CswFileMessages[13];
// The message of a code, empty for 0 and 1.
std::string CswMessage(int code);

// What the compressed pulse data of one file may inflate to in all (a hostile zlib stream could
// otherwise ask for gigabytes from a few hundred kilobytes). One byte is one pulse, so this holds
// hours of tape.
inline constexpr size_t CswMaxPulseBytes = size_t{32} << 20;

// Reads a whole CSW file into the document: FILE TYPE, FILE INFO and version, the creator (version 2),
// the signal level and the recording.
int LoadCSWFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                bool showErrors, int64_t fileSize);
// The same with or without a document: without one nothing is added and only the sample rate and
// the run-length pulse data are returned; with one the recording block takes the pulse data over
// and PulseData stays empty. FileSize bounds the pulse data (0 or less: the end of data).
int ReadCSWStream(TSpectrumFile* doc, std::string_view data, const std::string& crcText,
                  bool showErrors, int64_t& sampleRate, RawBytes& pulseData, int64_t fileSize);
// Decodes Length stored bytes and checks them against a stated count (-1: none); with Ask a
// mismatch is put to the user. Adds the recording block to doc when given (PulseData then stays
// empty).
int ReadCswPulseData(ByteReader& in, TSpectrumFile* doc, int64_t length, bool ask,
                     int64_t& sampleRate, RawBytes& pulseData, int64_t statedCount, int compression,
                     int64_t rate);

// Writes a version 2.00 file from the first signal-level and recording blocks. OtherBlocks tells
// that the document holds blocks a CSW file cannot keep.
int SaveCSWFile(TSpectrumFile& doc, ByteWriter& out, bool& otherBlocks, bool showErrors);

// Length stored bytes (compression 1 or 2) as run-length bytes with their pulse count. InflateBudget
// (may be null: CswMaxPulseBytes for this call) is what the file may still inflate to; it shrinks by
// what compressed data inflate to, and data that would inflate to more are refused (4).
int DecodeCswPulses(ByteReader& in, int64_t length, int compression, int64_t& count,
                    RawBytes& pulseData, size_t* inflateBudget);
// Checks and counts run-length bytes and gives the form to store: zlib-compressed (2) whenever zlib
// yields output, else the bytes themselves (1).
int CompressCSWPulses(std::string_view pulseData, int& compression, int64_t& count,
                      RawBytes& stored);
// 0, or 2 when a 0 byte is not followed by its 4-byte length.
int CountCswPulses(std::string_view pulseData, int64_t& count);

void RegisterCswFormat();

}  // namespace vc

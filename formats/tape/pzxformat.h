// PZX tapes: a tape described as pulses. A file is a sequence of blocks, each a four-character tag,
// a 32-bit unsigned little-endian body size and the body. Durations are T-states of 3.5 MHz.
//
//   "PZXT"  major(1) minor(1), then zero-terminated strings: the title, then key and value pairs
//   "PULS"  16-bit words: w > 32768 is a repeat count w & 32767 followed by the duration word; a
//           duration word d >= 32768 is the high half, (d & 32767) * 65536 + the next word
//   "DATA"  bits(4, bit 31 the initial level) tail(2) p0(1) p1(1), p0 and p1 pulse words of a 0 and a
//           1 bit, then (bits + 7) / 8 data bytes
//   "PAUS"  duration(4, bit 31 the initial level)
//   "BRWS"  browse point text
//   "STOP"  flags(2): 0 stop always, otherwise only on 48K machines
//
// The reader works in two modes. Without compatibility every block becomes a PZX-shaped block of its
// own, so the file can be written back as it was (every PULS starts low: one that would continue at
// a high level gets a level block, low, before it); with it, what the pulses mean becomes the block
// kinds TZX files use (ROM blocks, turbo and pure-data timing, tones, pulse sequences, pauses). The
// writer turns every tape-like block of either set into pulses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

enum TPzxResult : int {
    pzxOk = 0,
    pzxDeclined = 1,  // the user did not want to save anyway; no message
    pzxReadError = 2,
    pzxUnexpectedEnd = 3,
    pzxMissingVersion = 4,
    pzxUnsupportedVersion = 5,
    pzxBadPause = 6,
    pzxBadStop = 7,
    pzxBadPulse = 8,
    pzxInternalError = 9,
    pzxBadDataHeader = 10,
    pzxSymbolNotFound = 11,
    pzxTooManyPulseSymbols = 12,
    pzxInvalidBlockType = 13,
    pzxInvalidHeaderLength = 14,
    pzxInvalidBlockLength = 15,
    pzxWriteError = 16,
    pzxInvalidAdditionalInfo = 17,
    pzxInvalidSignalLevel = 18,
    pzxTooManyArchiveEntries = 19,
    pzxDataTooLarge = 20,
    pzxLastBitsMismatch = 21,
    pzxBadTail = 22,
    pzxBadPulseCount = 23,
    pzxBadPulseValue = 24,
    pzxBrowsePointTooBig = 25,
    pzxIllegalPolarity = 26,
    pzxTooManyPulses = 27,
    pzxIllegalPulseValue = 28,
    pzxNotEnoughSymbols = 29,
    pzxEmptySymbol = 30,
    pzxInvalidGeneralizedBlock = 31,
    pzxTooManyPilotSymbols = 32,
    pzxTooManySyncDefinitions = 33,
    pzxOneDataStream = 34,
    pzxTooManyDataSymbols = 35,
    pzxTooManyDataDefinitions = 36,
    pzxOneSyncStream = 37,
    pzxBadSymbolIndex = 38,
    pzxIllegalSymbolString = 39,
    pzxMissingSymbol = 40,
    pzxEmptySyncStream = 41,
    pzxBadCswPulses = 42,
    pzxBadCswRate = 43,
    pzxCswCountMismatch = 44,
};

// Message of code n (2..44) at position n - 2; shared by reader and writer.
extern const char* const PzxFileMessages[43];
// The message of a code, empty for 0 and 1.
std::string PzxMessage(int code);

// The question asked when a CSW recording holds another number of pulses than it states.
extern const char* const PzxCswCountQuestion;

// ROM loader timing.
inline constexpr int PzxPilotPulse = 2168;
inline constexpr int PzxHeaderPilotPulses = 8063;
inline constexpr int PzxDataPilotPulses = 3223;
inline constexpr int PzxSync1 = 667;
inline constexpr int PzxSync2 = 735;
inline constexpr int PzxZeroPulse = 855;
inline constexpr int PzxOnePulse = 1710;
inline constexpr int PzxTailPulse = 945;
inline constexpr int64_t PzxTStatesPerMs = 3500;

// Reads a whole PZX file. Options (may be null) receives the archive information of the headers.
int LoadPZXFile(bool compatibility, TSpectrumFile& doc, std::string_view data,
                const std::string& crcText, int64_t fileSize, bool showErrors, TProgress* progress,
                TStringList* options);

// Writes the whole document as a PZX tape; Skipped marks blocks without a pulse form. On failure
// nothing is appended to out. ShowErrors also allows asking about a CSW recording's pulse count.
int SavePZXFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors,
                TProgress* progress);

void RegisterPzxFormat();

}  // namespace vc

// The TZX blocks that carry tape signal: data in the ROM format (0x10 standard speed, 0x11 turbo
// speed, 0x14 pure data), pulse blocks (0x12 pure tone, 0x13 pulse sequence, 0x15 direct recording,
// 0x18 CSW recording, 0x19 generalized data), the C64 blocks of files before 1.20 (0x16, 0x17) and
// the Kansas City Standard block of 1.21 (0x4B, with its MSX forms). Numbers little-endian, pulse
// lengths in T-states, pauses in milliseconds.
//
//   0x10  pause(2) + tape block with a 2-byte length
//   0x11  pilot(2) sync1(2) sync2(2) zero(2) one(2) pilot pulses(2) used bits(1) pause(2)
//         + tape block with a 3-byte length
//   0x12  pulse length(2) pulses(2)
//   0x13  count N(1) + N pulse lengths(2)
//   0x14  zero(2) one(2) used bits(1) pause(2) + tape block with a 3-byte length
//   0x15  T-states per sample(2) pause(2) used bits(1) length L(3) + L bytes of samples
//   0x16  length(4) + 36 bytes of timing, pause and data length(3) + data
//   0x17  length(4) + 18 bytes of timing, pause and data length(3) + data
//   0x18  length(4) pause(2) sample rate(3) compression(1) pulses(4) + CSW pulse data
//   0x19  length(4) pause(2) TOTP(4) NPP(1) ASP(1) TOTD(4) NPD(1) ASD(1) + symbols and streams
//   0x4B  length(4) pause(2) pilot(2) pilot pulses(2) zero(2) one(2) bit pulses(1) framing(1) + data
//
// A tape block read from 0x10, 0x11 or 0x14 becomes document blocks as a TAP block does, with the
// pause; a turbo or pure-data addition carrying the timing follows it in its group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tape/tzxformat.h"

namespace vc {

// Registers the readers and writers of this unit with the TZX tables.
void RegisterTzxDataBlocks();

// Pilot tone lengths a turbo block gets when its addition names none: header, data.
inline constexpr int TurboPilotDefaults[2] = {8063, 3223};

// Writes a tape block (its type, data and description values) as 0x10 with the pause (-1: the
// default 1000 ms).
int WriteTzxStandardData(TTzxWriter& writer, blocktypes type, std::string_view data,
                         std::string_view values, int pause);
// Writes a tape block with the timing of the turbo (0x11) or pure-data (0x14) addition at
// additionIndex; 41 when that block is no addition.
int WriteTzxBlockWithAddition(TTzxWriter& writer, blocktypes type, std::string_view data,
                              std::string_view values, int additionIndex);

// The MSX reading of a KCS block: framing of 2 pulses a zero bit, 4 a one bit, 1 leading 0 bit, 2
// trailing 1 bits, LS bit first. Kind 1..3 for a 16-byte header of ten 0xD0, 0xEA or 0xD3 bytes,
// 0 for data; speed 0 (1200 baud), 1 (2400 baud) or 2 (custom).
struct TKcsTimings {
    int pilotPulse = 0;
    int pilotPulses = 0;
    int zeroPulse = 0;
    int onePulse = 0;
};
bool RecognizeMSXHeader(const TKcsTimings& timings, uint8_t bitPulses, uint8_t framing,
                        std::string_view data, int& kind, int& speed);

// The blocks of a generalized data group (0x19) by kind: 243, 244.., 245, 246, 247.., 248, in this
// order and each kind in one run. The check gives the TZX writer's codes; the PZX writer translates.
struct TTzxGeneralizedGroup {
    int sync = -1, stream = -1, data = -1, dataStream = -1;
    std::vector<int> syncSymbols, dataSymbols;
};
int CheckTzxGeneralizedGroup(const TSpectrumFile& doc, int first, int last, TTzxGeneralizedGroup& g);

// The pulses of a 0x13 block as the description shows them: runs as "length *count", joined by ", ".
std::string PulsesToText(const uint16_t* pulses, size_t count);
// The reverse, with the writer's codes (9, 10, 11, 12, 20).
int PulsesFromText(std::string_view text, std::vector<uint16_t>& pulses);

}  // namespace vc

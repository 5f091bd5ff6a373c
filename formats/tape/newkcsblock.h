// The data block composer's constructor of a Kansas City Standard block: the block is described as
// the TZX reader would describe the same block read from a file, as an MSX header, MSX data or a
// plain KCS block (see RecognizeMSXHeader in formats/tape/tzxdatablocks.h).
#pragma once

#include <string_view>

#include "model/spectrumfile.h"

namespace vc {

// Pulse lengths and counts as the TZX block stores them: bit pulses 1..16, leading and trailing
// bits 0..3, bit values and endianness (0 LS bit first, 1 MS bit first) 0 or 1. False, and
// nothing appended, when length is not the length of data or a value does not fit the block.
bool NewKcsBlock(TSpectrumFile& doc, int zeroPulseLength, int onePulseLength, int pilotPulseLength,
                 int pilotPulses, int zeroBitPulses, int oneBitPulses, int leadingBits,
                 int trailingBits, int leadingBitValue, int trailingBitValue, int endianness,
                 int length, int pause, std::string_view data);

}  // namespace vc

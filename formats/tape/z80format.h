// Z80 snapshots (versions 1, 2 and 3) and SLT files (a version 2 or 3 Z80 snapshot followed by a
// table of level data and loading screens). Read only.
//
// Main header (30 bytes): 0 A | 1 F | 2 BC | 4 HL | 6 PC (0: version 2 or 3) | 8 SP | 10 I | 11 R
//   | 12 flags (bit 0 R bit 7, bits 1-3 border, 4 SamRom, 5 compressed; 255 reads as 1) | 13 DE
//   | 15 BC' | 17 DE' | 19 HL' | 21 A' | 22 F' | 23 IY | 25 IX | 27 IFF1 | 28 IFF2
//   | 29 IM (bits 0-1), issue 2, double interrupt, video sync, joystick
// Version 1: the 48 KB from 4000h follow, stored or compressed with the end marker 00 ED ED 00.
// Versions 2 and 3: 30 extra-header length (23: version 2; 54 or 55: version 3), 32 PC,
//   34 hardware, 35 port 7FFDh, 36 IF1 paged, 37 emulation flags, 38 port FFFDh, 39 AY registers,
//   55 T-states, 59.. M.G.T., Multiface, ROM flags, joystick mappings, 86 port 1FFDh (length 55);
//   then pages {length: u16 (FFFFh: 16384 stored), page number: u8, data}.
// Compression: ED ED nn bb is nn copies of bb; any other byte stands for itself.
// SLT: 00 00 00 "SLT", entries {type u16, level u16, length u32} up to an all-zero one, then each
//   entry's data compressed without end marker (type 1 level data, type 3 loading screen).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// Message of result code n at position n - 1.
extern const char* const Z80FileMessages[5];
extern const char* const SltFileMessages[5];
extern const char* const Z80HardwareNames[26];

// Codes of Z80FileMessages; 0 = success. The version is taken from the header: a nonzero PC is a
// version 1 file, otherwise the extra-header length names version 2 or 3.
int LoadZ80File(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool stopAtFullPageSet, bool showErrors);
// Codes of SltFileMessages.
int LoadSLTFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);

// Expanded size of Z80-compressed data; with stopAtMarker the data ends where 00 ED ED 00 begins.
size_t CountZ80Unpacked(bool stopAtMarker, std::string_view source);
// Expands into at most limit bytes.
RawBytes UnpackZ80Block(bool stopAtMarker, std::string_view source, size_t limit);

void RegisterZ80Formats();

}  // namespace vc

// SNA snapshots: a 27-byte register header and the 48 KB from 4000h; the 128K form adds PC, the
// last OUT to 7FFDh, the TR-DOS flag and the RAM banks not paged in.
//
//   0 I | 1 HL' | 3 DE' | 5 BC' | 7 F' | 8 A' | 9 HL | 11 DE | 13 BC | 15 IY | 17 IX
//   19 interrupt flip-flops (bit 2) | 20 R | 21 F | 22 A | 23 SP | 25 IM | 26 border
//   27 49152 bytes of memory (4000h..FFFFh)
//   48K: nothing more; PC is the word on the stack at SP.
//   128K: 49179 PC | 49181 port 7FFDh | 49182 TR-DOS paged | 49183 the other banks, ascending,
//         without 2, 5 and the paged bank (5 banks, or 6 when the paged bank is 2 or 5).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// Message of result code n at position n - 1.
constexpr int SnaFileMessageCount = 16;
extern const char* const SnaFileMessages[SnaFileMessageCount];

// Reader codes 1..7; the blocks added before a failure stay.
int LoadSNAFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
// Appends the SNA form of the document's snapshot to out (only on success). Writer codes 8..16;
// skipped stays false: the form has no room for the other blocks and passes them over.
int SaveSNAFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors);

void RegisterSnaFormat();

}  // namespace vc

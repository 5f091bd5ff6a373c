// Helpers of the snapshot tests: documents' blocks by type, a test memory pattern, SHA-1 for
// comparing RAM pages with snapdump.
#pragma once

#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/snapshotmemory.h"
#include "model/spectrumfile.h"

namespace vc::test {

// Index of the first (or n-th) block of a type, -1 when absent.
int FindBlock(const TSpectrumFile& doc, blocktypes type, int nth = 0);
int CountBlocks(const TSpectrumFile& doc, blocktypes type);
std::vector<blocktypes> BlockTypes(const TSpectrumFile& doc);
// The values text of a block with #1 turned into '|'.
std::string ValuesOf(const TSpectrumFile& doc, int index);
// The info column of the first block of a type.
std::string InfoOf(const TSpectrumFile& doc, blocktypes type);
// Registers read over the whole document.
TSnapshotRegisters Registers(const TSpectrumFile& doc);

// Bytes that differ from page to page and from offset to offset: seed + i*7 + i/251.
RawBytes Pattern(size_t size, int seed);

// An SP file of 48K from 4000h whose registers all differ: BC 0102h, DE 0304h, HL 0506h, F 07h,
// A 08h, IX 090Ah, IY 0B0Ch, BC' 0D0Eh, DE' 0F10h, HL' 1112h, F' 13h, A' 14h, R 15h, I 16h,
// SP 8000h, PC 6A5Bh, border 3, IM 2, IFF1 and IFF2 set.
RawBytes Sp48kFile();

// SHA-1 as 40 lower-case hex digits.
std::string Sha1Hex(std::string_view data);

}  // namespace vc::test

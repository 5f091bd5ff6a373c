// Snapshots in the document: register information blocks, 16 KB RAM page blocks, the four banks a
// machine's paging shows, and the joins of pages into one 48 KB or 64 KB data block. Snapshot readers
// build their blocks with these routines; the SNA writer and the MGT snapshot support read them back.
//
// A RAM page block is a block of 16384 bytes whose type names the page: rampage0block..rampage7block
// (24..31) for pages 0..7, rampage8block..rampage63block (174..229) for pages 8..63.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/blockformats.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

constexpr int RamPageSize = 16384;
constexpr int Ram48kSize = 49152;
constexpr int Ram64kSize = 65536;
constexpr int MaxRamPage = 63;

// Z80 register set of a snapshot; -1 marks a value that is absent.
struct TSnapshotRegisters {
    int A = -1, F = -1, BC = -1, DE = -1, HL = -1;
    int A_ = -1, F_ = -1, BC_ = -1, DE_ = -1, HL_ = -1;  // the alternate set
    int I = -1, R = -1, IX = -1, IY = -1, SP = -1, PC = -1;
    int IM = -1, IFF1 = -1, IFF2 = -1;
    int Port7FFD = -1;  // only read back, from an out7ffdinfo block

    // All fifteen of A..SP (the standard set) are present.
    bool HasStandard() const;
};

// The RAM page seen at 0000h, 4000h, 8000h and C000h; -1 means ROM.
struct TPagedBanks {
    int32_t Bank0000 = -1;
    int32_t Bank4000 = -1;
    int32_t Bank8000 = -1;
    int32_t BankC000 = -1;
};

// Block type of a RAM page 0..63, noblock for any other number.
blocktypes RamPageBlockType(int page);
// Page number of a RAM page block type, -1 for any other type.
int RamPageOfBlockType(blocktypes type);

// Appends reg1info, reg2info, reg3info, pcinfo and, when 0 or more, iminfo, iff1info and iff2info,
// all in one group; the first joins the previous group only with joinPrevious.
void AddRegisterBlocks(TSpectrumFile& doc, const TSnapshotRegisters& regs, bool joinPrevious);
// Takes the register values of the blocks first..last (a later block of a type overwrites an earlier
// one); stops at the first block whose record cannot be parsed. True when the standard set is there.
bool ReadRegisterBlocks(const TSpectrumFile& doc, int first, int last, TSnapshotRegisters& regs);

// Appends a page block in a new group; the result is its group number, or -1 (nothing appended)
// for a page number outside 0..63.
int AddRamPageBlock(TSpectrumFile& doc, int page, RawBytes data);
// Reads the next 16384 bytes as a page block; false, with nothing read, when fewer are left.
bool ReadRamPage(TSpectrumFile& doc, ByteReader& reader, int page);
bool FindRamPageBlock(const TSpectrumFile& doc, int page, int& index);
// Retypes the first page block of oldPage; nothing when there is none or newPage is above 63.
void ChangeRamPageNumber(TSpectrumFile& doc, int oldPage, int newPage);
// Copies a page into a new standardblock at 4000h (optionally deleting the page block); the result
// is the new block's buffer, owned by the document, or nullptr when the page has no block.
RawBytes* RamPageToDataBlock(TSpectrumFile& doc, int page, bool deletePage);
// Joins three pages (4000h, 8000h, C000h) into one 49152-byte standardblock at 4000h; nullptr and
// nothing changed when a page has no block.
RawBytes* RamPagesTo48kBlock(TSpectrumFile& doc, int page4000, int page8000, int pageC000,
                             bool deletePages);
// Joins four pages into one 65536-byte standardblock at 0000h.
RawBytes* RamPagesTo64kBlock(TSpectrumFile& doc, int page0000, int page4000, int page8000,
                             int pageC000, bool deletePages);

void SetPagedBanks(TPagedBanks& banks, int bank0000, int bank4000, int bank8000, int bankC000);
// The banks a paging kind shows for the port values (only the low 7 bits of the kind count):
// 0, 3 16K/48K and Timex; 1, 5 128K, +2 and Pentagon 128; 2 +2A/+3; 4 Scorpion; 6 Pentagon 512;
// 7 Pentagon 1024. False, banks unchanged, for kinds 8..127.
bool GetPagedBanks(uint8_t pagingKind, uint8_t port7ffd, uint8_t port1ffd, TPagedBanks& banks);
// The memory block of that view (48K join with ROM at 0000h, else 64K join; pages are kept) and,
// in a group of its own, a commonrambankinfo block, also when a page is missing.
void AddPagedBanksBlock(TSpectrumFile& doc, const TPagedBanks& banks);

// The first unbroken run of memory-area blocks (types 10..18) in first..last whose lengths add up
// to exactly 49152, joined into buffer.
bool Extract48kRam(const TSpectrumFile& doc, int first, int last, RawBytes& buffer, int& runFirst,
                   int& runLast);
// The value of the first borderinfo block; true only for 0..7.
bool GetBorderColour(const TSpectrumFile& doc, int& colour);
// Steps over blocks of the listed types from start up to last; next is where it stopped (last + 1
// when it ran past last). True when at least one block was stepped over.
bool SkipBlocksOfTypes(const TSpectrumFile& doc, int start, int last, const Tblockarray& types,
                       int& next);
// The register blocks reg1info..iff2info, with out7ffdinfo for 128K.
bool SkipRegisterBlocks(const TSpectrumFile& doc, int start, int last, bool is128k, int& next);
// 0 for a 48K machine name, 1 for a 128K one, -1 for any other. Readers name machines in their own
// words: in full ("Spectrum 48k + IF1", "Spectrum 128k") or by the memory alone ("48k"); the size
// must be a word of its own, letter case ignored.
int SnapshotMachineOfName(std::string_view name);
// The machine of the first hardwaretype block (see SnapshotMachineOfName), the default without one;
// false for any other machine or an unreadable block. name, when given, gets the block's text.
bool GetSnapshotMachine(const TSpectrumFile& doc, uint8_t defaultMachine, uint8_t& machine,
                        std::string* name = nullptr);

// Stack of a 48K memory image whose first byte is address 4000h. A push stores the high byte at
// SP-1 and the low byte at SP-2; SP 0 stands for the top of memory (as a pop from FFFEh leaves it),
// so SP may be 4002h..FFFFh or 0, and the value 0..FFFFh. A pop needs SP in 4000h..FFFEh and leaves SP + 2 in 16 bits.
bool PushStackWord(RawBytes& memory, int& sp, int value);
bool PopStackWord(const RawBytes& memory, int& sp, int& value);

}  // namespace vc

// Header-aware editing: keeping a header's lengths and start in step with the data block after it,
// and taking a data block apart by its header. A BASIC program block splits into its program and
// variables parts, a code block into the Spectrum memory areas it covers (screen, system
// variables, channels, program, variables, stacks, machine code, UDGs), a meta block back into the
// blocks it holds. Imploding undoes an explode exactly: the same bytes, types, groups, addresses,
// pauses and header values come back.
//
// The header setters write the record of every medium (tape, Microdrive, +3, TR-DOS, MGT), describe
// the block again from its pattern and take its CRC again. They return false and change nothing for
// a block of another type, a record too short to hold the fields, or values that do not fit 16 bits.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "model/blockformats.h"
#include "model/spectrumfile.h"

namespace vc {

inline constexpr const char* ExplodeFailedMessage = "Block cannot be exploded properly!";
inline constexpr const char* ImplodeFailedMessage = "Blocks cannot be imploded properly!";

// Walks back from index - 1 over blocks of skipTypes (nullptr: the data additions); the first
// other block is the answer when it is a header of HeaderBlockTypes: its type, headerIndex its
// index. Otherwise noblock and -1.
blocktypes FindHeaderBefore(const TSpectrumFile& doc, int index, int& headerIndex,
                            const Tblockarray* skipTypes = nullptr);

bool IsProgramHeaderType(blocktypes type);      // program and program-with-line, every medium
bool IsProgramLineHeaderType(blocktypes type);  // program-with-line only
bool IsBytesHeaderType(blocktypes type);        // CODE headers, every medium (not SCREEN$)
bool IsScreenHeaderType(blocktypes type);       // SCREEN$ headers, every medium

// The description's lengths of a program header; both 0 and false otherwise.
bool GetProgramHeaderLengths(const TSpectrumFile& doc, int index, int& progLength, int& varsLength);
// The description's start and length of a bytes header (screen headers are not accepted).
bool GetCodeHeaderValues(const TSpectrumFile& doc, int index, int& start, int& length);
// Program + variables at most 65535.
bool SetProgramHeaderLengths(TSpectrumFile& doc, int headerIndex, int progLength, int varsLength);
// Start and length 0..65535: a start that does not fit is refused, never cut to 16 bits.
bool SetCodeHeaderValues(TSpectrumFile& doc, int headerIndex, int start, int length);

// After the data of block index changed its length from oldLength: a program (variables) block
// whose header announced oldLength gets the new length in its header; a data block after a bytes
// header adds the change to the header's length (the block may be one part of a longer file).
// The BASIC editor, which edits programs only, leaves bytes headers alone (codeHeaders false).
void UpdateHeaderLengths(TSpectrumFile& doc, int index, int oldLength, bool codeHeaders = true);

// The memory area table of a code block: twelve (type, start) pairs, romblock at 0 to the end mark
// at 65536, from the system variables the block's own bytes hold. A negative address is taken from
// the header at headerIndex; false when it stays unknown.
struct TMemoryAreas {
    std::array<blocktypes, 12> types{};
    std::array<int, 12> starts{};
};
bool GetMemoryAreaBounds(const TSpectrumFile& doc, int index, int& address, int headerIndex,
                         TMemoryAreas& areas);

// Inserts the parts (lengths and types, taken from data in order) as data blocks at insertAt; the
// first gets address, the last pauseText. Parts of length 0 only with allowEmptyParts. Unless
// keepGroups every part joins the group of the part before it. False and nothing changed when the
// lengths do not add up to totalLength or data is shorter. inserted: the number of blocks inserted.
bool InsertBlockParts(TSpectrumFile& doc, int insertAt, const std::vector<int>& lengths,
                      const std::vector<blocktypes>& types, std::string_view data, int totalLength,
                      int address, std::string_view pauseText, bool allowEmptyParts, bool keepGroups,
                      int* inserted = nullptr);

// Splitting by a program header's lengths and by the memory areas; count is the number of blocks
// that replace the split block (1 when nothing happened). The parts take the split block's place
// in its group. A code block whose areas do not add up to it is not split; when it runs past 65535
// it gets address as its own address instead.
bool SplitProgramBlock(TSpectrumFile& doc, int index, int headerIndex, bool additionFollows,
                       int& count);
bool SplitCodeBlock(TSpectrumFile& doc, int index, int address, int headerIndex,
                    bool additionFollows, int& count);

// Splits one block: a meta block into its blocks, a standard data block by the header before it
// or by its own address. A custom-flag block is not split: its parts could not keep the flag.
bool ExplodeBlock(TSpectrumFile& doc, int index, int& count);
// The first block of every group, meta blocks only with includeMetaBlocks. The index of the last
// block exploded, or -1.
int ExplodeAllBlocks(TSpectrumFile& doc, bool includeMetaBlocks);

// Commands on the first selected row of the bound list.
void ExplodeSelectedBlock(TSpectrumFile& doc);
// Merges the fragment run at the row back into one standard data block (a part that stands alone
// becomes one again), else implodes the TZX group around it.
void ImplodeSelectedBlocks(TSpectrumFile& doc);

// The bytes of a block as its skip and target length present them, into stream (cleared first):
// skip > 0 drops that many bytes, skip < 0 puts that many zero bytes in front; a target length
// other than -1 cuts or zero-pads to exactly that length. Nothing when data or stream is nullptr.
void WriteSkippedExpandedData(const RawBytes* data, int length, int skip, int targetLength,
                              RawBytes* stream);

}  // namespace vc

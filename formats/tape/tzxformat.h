// TZX files: a tape as a sequence of typed blocks (data with its timing, pure pulse streams, control
// and information blocks). This unit holds the file as a whole: header and version, the dispatch of
// block ids to their readers, the writer that maps document groups to TZX blocks, version stamping,
// exception rule blocks and the unit's messages. The block bodies live in tzxdatablocks (0x10 to 0x19,
// 0x4B) and in the units that register themselves here for the control and information blocks.
//
//   offset  width  meaning
//   0       7      "ZXTape!"
//   7       1      0x1A
//   8       1      major version
//   9       1      minor version
//   10      ...    blocks: an id byte and a body whose layout depends on the id, up to the end
//
// Files below 1.20 are read with the old id set (0x16, 0x17, 0x34, 0x40), files of 1.20 and later
// with the new one (0x18, 0x19, 0x2B, 0x4B). A block of an id outside the set is kept as an
// exception rule block (its id and body) and written back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

enum TTzxResult : int {
    tzxOk = 0,
    tzxReadError = 1,
    tzxUnexpectedEnd = 2,
    tzxNoData = 3,
    tzxInvalidBlockType = 4,
    tzxInvalidHeaderLength = 5,
    tzxWriteError = 6,
    tzxInvalidBlockLength = 7,
    tzxInternalError = 8,
    tzxTooManyPulses = 9,
    tzxPulseDurationMismatch = 10,
    tzxPulseRepeatsMismatch = 11,
    tzxIllegalPulseString = 12,
    tzxCswReadError = 13,
    tzxUnknownCswCompression = 14,
    tzxCswWriteError = 15,
    tzxInvalidStringLength = 16,
    tzxIllegalPolarity = 27,
    tzxMissingGeneralizedSymbol = 28,
    tzxIllegalGeneralizedSymbolString = 29,
    tzxBadGeneralizedSymbolIndex = 30,
    tzxInvalidGeneralizedBlock = 31,
    tzxTooManySyncDefinitions = 32,
    tzxTooManyDataDefinitions = 33,
    tzxBadSignature = 25,
    tzxIllegalPulseValue = 26,
    tzxInvalidAdditionalInfo = 41,
    tzxTooManyPilotSymbols = 42,
    tzxOneSyncStream = 43,
    tzxTooManyDataSymbols = 44,
    tzxOneDataStream = 45,
    tzxEmptySymbol = 48,
    tzxEmptySyncStream = 49,
    tzxNotEnoughPulseSymbols = 50,
    tzxInvalidMetaBlock = 51,
};

// Message of code n at position n (1..51).
extern const char* const TzxFileMessages[52];
std::string TzxMessage(int code);

extern const char* const TzxVersionNote;

// The file version, compared as the integer major * 100 + minor (1.20 is 120, 1.2 is 102).
struct TTzxVersion {
    int major = 1;
    int minor = 13;
    int Value() const { return major * 100 + minor; }
    bool NewIdSet() const { return Value() >= 120; }
    // "1.20", "1.13", "1.2": the minor number without padding.
    std::string Text() const { return std::to_string(major) + "." + std::to_string(minor); }
};

// Whether the id set of the version holds an id.
bool TzxIdInSet(uint8_t id, const TTzxVersion& version);
// The ids whose body does not start with a 4-byte length (0x10..0x15, 0x20..0x28, 0x30..0x35, 0x40,
// 0x5A); an exception rule block of such an id holds its whole body and is written without a length.
bool TzxIdHasFixedLayout(uint8_t id);
// The size of a block's body (what follows its id) from its own fields: the fixed layout of its id,
// or 4 and the 4-byte length it starts with. False when those fields are cut off.
bool TzxBlockBodySize(uint8_t id, ByteReader body, uint64_t& size);

class TTzxPreparedBodies;  // tzxprepare.h

// What a block reader works on: the document the block goes into, the file after the id byte, the
// file's version and the options list the archive information fills (may be null).
struct TTzxReader {
    TSpectrumFile& doc;
    ByteReader& in;
    TTzxVersion version;
    TStringList* options = nullptr;
    // What the CSW recordings of the file may still inflate to in all (null: each its own limit).
    size_t* cswInflateBudget = nullptr;
    // Tape block data already copied and summed (null: none); the readers take theirs from it.
    TTzxPreparedBodies* prepared = nullptr;
};
// Reads the body of one block (its id byte already read) and returns a code.
using TTzxBlockReader = int (*)(TTzxReader& reader, uint8_t id);

// The writer's flags, shared by every document written into one file (meta blocks included).
struct TTzxWriteState {
    bool blocksLeftOut = false;
    bool hasOldOnlyBlocks = false;
    int versionNeed = 0;  // 0: 1.13, 1: 1.20, 2: 1.21
    int metaDepth = 0;    // meta blocks being written inside each other
    bool measuring = false;  // a pass that only counts the TZX blocks each group gives
    void NeedVersion(int need) {
        if (need > versionNeed) versionNeed = need;
    }
};

// Where each group of a document lands in the file (tzxformat.cpp).
struct TTzxLayout;

struct TTzxWriter {
    TSpectrumFile& doc;
    ByteWriter& out;
    TTzxWriteState& state;
    const TTzxLayout* layout = nullptr;  // none while measuring
};
// Writes blocks first..last of the writer's document (one block, or one group) as one TZX block.
using TTzxBlockWriter = int (*)(TTzxWriter& writer, int first, int last);

// Hooks of the block units: a reader by id, a writer for a single block by its type, a writer for a
// group of several blocks by the type of its first block. A reader registered for an id outside
// both id sets is never called; an id of the set without a reader is kept as an exception rule
// block, a type without a writer is reported as left out.
void RegisterTzxBlockReader(uint8_t id, TTzxBlockReader reader);
void RegisterTzxBlockWriter(blocktypes type, TTzxBlockWriter writer);
void RegisterTzxGroupWriter(blocktypes firstType, TTzxBlockWriter writer);
// What is registered (null when nothing is); registering null removes an entry.
TTzxBlockReader FindTzxBlockReader(uint8_t id);
TTzxBlockWriter FindTzxBlockWriter(blocktypes type);
TTzxBlockWriter FindTzxGroupWriter(blocktypes firstType);

int LoadTZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors, bool implodeGroups, bool showVersionNote,
                TProgress* progress, TStringList* options);
// Appends a whole TZX file to out and stamps the version its blocks need.
int SaveTZXFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors,
                TProgress* progress);

int ReadTzxBlock(uint8_t id, TTzxReader& reader, bool& readAsRuleBlock);
int WriteTzxBlocks(TTzxWriter& writer, TProgress* progress);
int ReadTzxRuleBlock(TTzxReader& reader, uint8_t id);
int WriteTzxRuleBlock(TTzxWriter& writer, int index);
int WriteTzxMetaBlock(TTzxWriter& writer, int index);

// Jumps, calls and selections show the group number of their target; the file holds an offset in
// TZX blocks from their own block. The offset is counted over the blocks the file actually holds,
// so a block that writes nothing (a glue block, register information) between them moves no
// target. A target group that writes nothing itself is reported as left out and the offset names
// the block after it; targets beyond either end of the tape keep their distance from it. False
// when the offset does not fit 16 bits.
bool TzxTargetOffset(TTzxWriter& writer, int index, int64_t target, int16_t& offset);

// A text as a length byte and that many characters.
int ReadTzxString(ByteReader& in, std::string& text);
int WriteTzxString(ByteWriter& out, std::string_view text);

// The tape block writer's codes in TZX terms: 0 -> 0, 1 -> 4, 2 -> 5, 3 -> 6, 4 -> 7.
int TzxCodeOfTapeCode(int code);

// Pauses: a block's pause field holds at most 65535 ms and 0 in a pause block means "stop the
// tape". The writer of the pause, stop and PZX pause blocks (0x20) lives here with these rules. A pause in a block's field is cut at 65535 and the rest goes into pause blocks after it;
// WriteTzxPauseBlocks writes a pause as pause blocks of at most 65535 ms each, nothing for 0.
uint16_t TzxPauseField(int64_t pause, int64_t& rest);
void WriteTzxPauseBlocks(ByteWriter& out, int64_t milliseconds);

// The description values of a block, with the numbers that writers read from them.
struct TTzxValues {
    std::string text;
    std::string Text(int index) const { return GetField(text, index, '\x01'); }
    // The value as an integer, the default when it is empty or no number.
    int64_t Number(int index, int64_t defaultValue) const;
};

void RegisterTzxFormat();

}  // namespace vc

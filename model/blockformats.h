// Block descriptions: every block type has one pattern (name column, then #0 and the info column)
// with %s, %d and %x specifiers. A block's description is its pattern formatted with its parameters;
// the parameters are read back by scanning the description against the same pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/blocktypes.h"
#include "model/spectrumfile.h"

namespace vc {

// The pattern of each block type (name column, optionally #0 and the info column). A view, not a C
// string: the #0 between the columns is part of the pattern.
extern const std::string_view BlockFormats[BlockTypeCount];

using Tblockarray = std::vector<blocktypes>;
using Twordarray = std::vector<uint16_t>;

struct bitmaskdescriptor {
    const char* text;
    int shift;
    int mask;
};

extern const char* const NoYesTexts[2];
extern const char* const LowHighTexts[2];
extern const char* const SyncTexts[4];
extern const char* const LevelTexts[2];

// Every character below 32 except CR becomes '?', so no #0 or #1 can enter a record.
void SanitizeBlockText(std::string& text);
std::string SanitizedBlockText(std::string_view text);

// Formats the type's pattern with typed arguments (texts sanitized first) and splits the result at
// #0 into the name and info columns. False when the arguments do not fit the pattern (one missing,
// of the wrong kind, or left over); the columns then hold the description as far as it was made.
bool FormatBlockDescription(blocktypes type, const TBlockArgs& args, std::string& name,
                            std::string& info);

// Reads description values (joined by #1) out of a description text against a pattern.
bool ScanValues(std::string_view pattern, std::string_view text, std::string& values);
// The inverse: puts value texts into the pattern's specifier places.
bool FormatFromValues(std::string_view values, std::string_view pattern, std::string& text);
// Block type and values of a record (fields 1, 3 and 4).
bool ParseBlockRecord(std::string_view record, blocktypes& type, std::string& values);
// Milliseconds of a pause field ("1000" or "1000 ms"); -1 when empty.
int ParsePauseText(std::string_view text);

// Block type arrays used as sets.
void CopyBlockTypeArray(const Tblockarray& list, Tblockarray& array);
void ConcatBlockTypeArrays(const Tblockarray& a, const Tblockarray& b, Tblockarray& array);
void MakeBlockTypeArray(blocktypes type, Tblockarray& array);
bool FindBlockTypeIndex(blocktypes type, const Tblockarray& list, int& index);
bool BlockTypeInArray(blocktypes type, const Tblockarray& list);
bool BlockTypeInArrays(blocktypes type, const Tblockarray& a, const Tblockarray& b);
void IncludeBlockType(blocktypes type, Tblockarray& array);
void ExcludeBlockType(blocktypes type, Tblockarray& array);
std::string BlockTypeArrayToText(const Tblockarray& array);

}  // namespace vc

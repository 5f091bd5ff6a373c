// TZX blocks that steer playback or describe the tape, and the name tables that turn their numbers
// into words and back (the data block composer offers and parses the same words). Numbers are
// little-endian; a string is a length byte and that many characters.
//
//   0x20  pause in ms(2); 0 means "stop the tape"
//   0x21  group name: string                 0x22  group end: no body
//   0x23  jump: signed offset(2)             0x24  loop start: repetitions(2)    0x25  loop end
//   0x26  call: count N(2) + N signed offsets(2)                                  0x27  return
//   0x28  select: length(2) count N(1) + N {signed offset(2), string}
//   0x2A  stop the tape in 48K mode: length(4), always 0
//   0x2B  set signal level: length(4), always 1, level(1)
//   0x30  text: string                       0x31  message: display time in s(1), string
//   0x32  archive info: length(2) count N(1) + N {id(1), string}
//   0x33  hardware type: count N(1) + N {type(1), id(1), usage(1)}
//   0x34  emulation info: flags(2) refresh delay(1) interrupt frequency(2) 3 unused bytes
//   0x40  snapshot: type(1) length L(3) + L bytes
//   0x5A  glue: "XTape!" 0x1A major(1) minor(1)
//
// Jumps, calls and selections store an offset in TZX blocks from their own block; the document
// shows the group number of the target, since every TZX block becomes one group.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/tape/tzxformat.h"
#include "model/blockformats.h"
#include "model/textfields.h"

namespace vc {

// Registers the readers and writers of ids 0x20 to 0x5A (0x35 is tzxcustom's) with the TZX tables.
void RegisterTzxControlBlocks();

// ---- name tables ----------------------------------------------------------------------------------

// The flags word of block 0x34; the row number (1..9) is the flag index.
extern const bitmaskdescriptor EmulationFlags[9];

// Archive information items. A second row for an id carries alias 255: lookups by id find the first
// row, lookups by name any row. The second name, where there is one, names the item in the reader's
// options list.
struct TArchiveInfoItem {
    uint8_t id;
    const char* name;
    uint8_t alias;
    const char* secondName;  // "" for none
};
extern const TArchiveInfoItem ArchiveInfoItems[12];

// A hardware type: its name and the names of its ids joined by "|" (the id is the position).
struct hardwarearrayelement {
    const char* typeName;
    const char* ids;
};
// Files below 1.20 name hardware by the first table, later ones (and the composer) by the second,
// which keeps every row and id of the first at the same numbers.
extern const hardwarearrayelement HardwareTypes113[16];
extern const hardwarearrayelement HardwareTypes120[17];
inline constexpr int HighestHardwareType113 = 15;
inline constexpr int HighestHardwareType120 = 16;

// "runs & could use|runs & uses|runs & doesn't use|doesn't run on".
extern const char* const HardwareUsageTexts;

// ---- lookups (text compared without regard to case) -----------------------------------------------

// Index 1..9 of the emulation flag of that name.
bool FindEmulationFlag(std::string_view name, int& index);
// Flags |= (value & mask) << shift of row index; never clears a bit.
void SetEmulationFlag(int index, int value, uint16_t& flags);
// 0..3, 0 when unknown.
int FindHardwareUsage(std::string_view text);
// The first row with the id; an unknown id is shown as "(%2.2x)" with no second name.
void GetArchiveInfoName(int id, std::string& name, std::string& secondName);
// The row of the first item of that name and its id; -1 when none, and then id is the name read
// as a hexadecimal number (also in the "(%2.2x)" form the reader shows), truncated to a byte.
int FindArchiveInfoId(std::string_view name, int& id);
// The names of a type and id; numbers outside the table are shown as "(%2.2x)".
void GetHardwareNames(const hardwarearrayelement* table, int highestType, int type, int id,
                      std::string& typeName, std::string& idName);
// Type and id of two names; true only when both are names of the table. A type name that is not
// found gives both as hexadecimal numbers; an id name not found in a known row gives the id so.
bool FindHardwareIds(const hardwarearrayelement* table, int highestType, std::string_view typeName,
                     std::string_view idName, int& type, int& id);

// What the TZX and PZX readers put into their options list for an archive item of the row: its
// second name, then the value followed by the character 1. Nothing when the row has no second name.
void AddArchiveInfoOption(TStringList* options, int row, std::string_view value);

// The group number a relative jump, call or selection read into the document names: the group its
// own block receives plus the offset. The TZX reader puts it right once the whole tape is read,
// where TZX blocks and groups do not pair one to one.
int TzxTargetGroup(const TSpectrumFile& doc, int offset);
// Makes the jump, call or selection block at index name the target group (its text kept).
void SetTzxTarget(TSpectrumFile& doc, int index, int64_t target);

// Keeps jump, call and selection targets on their blocks when the groups from fromGroup on move by
// delta (a group inserted or deleted before them, or joined to the one before): every target at or
// after fromGroup moves with them. The document's group shift calls it where it is installed.
void ShiftTzxTargets(TSpectrumFile& doc, int fromGroup, int delta);
// The same for many groups renumbered at once: every target moves to newGroup of its number.
void RenumberTzxTargets(TSpectrumFile& doc, const std::function<int64_t(int64_t)>& newGroup);

}  // namespace vc

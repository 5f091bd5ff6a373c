// Group rules over a document: joining and splitting neighbouring groups, runs of memory-area
// fragments and their merging, TZX group brackets and their imploding into one meta block.
//
// Blocks of one logical file share a group number; groups are adjacent and numbered 1, 2, 3 without
// gaps. The numbering done by insertion and deletion is the document's own.
#pragma once

#include <array>
#include <string>

#include "model/blockformats.h"
#include "model/blocktypes.h"
#include "model/headerrecords.h"
#include "model/spectrumfile.h"

namespace vc {

// romblock .. standardblock: the memory areas a code block is split into.
bool IsFragmentType(blocktypes type);
// reg1info .. iff2info.
bool IsRegisterInfoType(blocktypes type);
// Tape headers, the broken header, fragments and standard data, custom, broken and fragment data,
// the custom tape header: the blocks a data addition may follow (ordinals 1..6, 8..22, 75).
bool AcceptsDataAddition(blocktypes type);

// Types of which any two may share a group.
inline constexpr std::array<blocktypes, 12> JoinableTypes{
    tzxpulsesequence,      tzxcallblock,         tzxselectionblock,   tzxarchiveblock,
    tzxhardwareblock,      tzxemulationblock,    tzxpokeblock,        tzxgenericpulses,
    mgt48ksnapshotheader, mgt128ksnapshotheader, tzxpilotsyncsymbols, tzxdatasymbols};
bool IsJoinableType(blocktypes type);

bool CanJoinWithPrevious(const TSpectrumFile& doc, int index);
// The block and every later group move down by one, so the block joins the previous group.
void JoinWithPrevious(TSpectrumFile& doc, int index);
bool CanSplitAt(const TSpectrumFile& doc, int index, bool isHeaderWithAddition);
bool CanSplitFromPrevious(const TSpectrumFile& doc, int index);
// The block opens a new group and every later group moves up by one.
void SplitFromPrevious(TSpectrumFile& doc, int index);

// True when the group of the block holds exactly two blocks and the second is a data addition;
// index is then moved to the group's first block.
bool IsHeaderWithAddition(const TSpectrumFile& doc, int& index);

// The run of adjacent fragment blocks of one group around index (Last stays at index when index is
// no fragment); additionFollows when the block after the run, in the same group, is a data
// addition. True when the run holds more than one block.
bool GetFragmentRange(const TSpectrumFile& doc, int index, int& first, int& last,
                      bool& additionFollows);
bool HasFragments(const TSpectrumFile& doc, int index);

// The data of the fragment run as one buffer, with the run's total length and the last fragment's
// pause. With replace the run is replaced by one standard data block carrying the first fragment's
// address and the last one's pause (the buffer then goes into the document and data is left
// empty); the merged row is selected in the bound list.
bool MergeFragments(TSpectrumFile& doc, int index, bool replace, TBlockData& data, int& length,
                    int& pause);
bool GetMergedFragments(const TSpectrumFile& doc, int index, RawBytes& bytes, int& pause);

// The innermost pair of TZX group brackets around index (asking at either bracket gives the same
// pair) and the group's name.
bool GetTzxGroupRange(const TSpectrumFile& doc, int index, int& startIndex, int& endIndex,
                      std::string& groupName);

// Replaces the TZX group around index, brackets included, by one meta block holding the group as a
// meta file and titled with the group's name. The originals are deleted only once the meta file
// has been read back whole; otherwise the document stays as it was.
bool ImplodeTzxGroup(TSpectrumFile& doc, int index);

}  // namespace vc

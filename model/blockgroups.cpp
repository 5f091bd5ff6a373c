/*
 * Decides which neighbouring blocks may share a group number, and rewrites the document when
 * groups are joined, split, merged or packed. The join and split functions repeat their own check
 * first, so a call that is not allowed changes nothing. Merging and imploding both insert the new
 * block behind the old ones and then delete those in one pass, so the indexes found beforehand
 * stay valid until the deletion. Edits run between BeginUpdate and EndUpdate.
 */
#include "model/blockgroups.h"

#include <algorithm>
#include <vector>

#include "model/metafile.h"
#include "model/selection.h"
#include "model/textfields.h"

namespace vc {

bool IsFragmentType(blocktypes type) { return type >= romblock && type <= standardblock; }

bool IsRegisterInfoType(blocktypes type) { return type >= reg1info && type <= iff2info; }

bool AcceptsDataAddition(blocktypes type) {
    return (type >= tapeprogramheader && type <= tapescreensheader) ||
           (type >= tapebrokenheader && type <= fragmentblock) || type == tapecustomheader;
}

bool IsJoinableType(blocktypes type) {
    return std::find(JoinableTypes.begin(), JoinableTypes.end(), type) != JoinableTypes.end();
}

namespace {

// Records equal in every field but the group number, and equal data.
bool SameBlock(const TSpectrumFile& a, int i, const TSpectrumFile& b, int j) {
    // The group number, field 2, is blanked in both copies because blocks carried over to another
    // document may be numbered differently there.
    std::string ra = a.GetBlockRecord(i);
    std::string rb = b.GetBlockRecord(j);
    SetField(ra, 2, '\0', "");
    SetField(rb, 2, '\0', "");
    return ra == rb && a.GetBlockDataString(i) == b.GetBlockDataString(j);
}

bool ValidIndex(const TSpectrumFile& doc, int index) {
    return index >= 0 && index < doc.BlockCount();
}

bool SameGroupAs(const TSpectrumFile& doc, int index, int group) {
    return ValidIndex(doc, index) && doc.GetGroup(index) == group;
}

}  // namespace

bool CanJoinWithPrevious(const TSpectrumFile& doc, int index) {
    if (index <= 0 || !ValidIndex(doc, index)) return false;
    // Only a block that opens a group passes: inside a group both numbers are equal, so with
    // groups 1, 2, 2 index 1 goes on to the type rules and index 2 is refused.
    if (doc.GetGroup(index) != doc.GetGroup(index - 1) + 1) return false;
    blocktypes c = doc.GetBlockType(index);
    blocktypes d = doc.GetBlockType(index - 1);
    // The block's own family picks the rule and settles the answer, so a fragment is never tried
    // against the later rules.
    if (IsFragmentType(c)) return IsFragmentType(d);
    if (IsRegisterInfoType(c)) return IsRegisterInfoType(d);
    if (IsDataAdditionType(c)) return AcceptsDataAddition(d);
    if (IsJoinableType(c)) return IsJoinableType(d);
    return c == tzxgeneralizeddata && d == tzxpilotsyncdatastream;
}

void JoinWithPrevious(TSpectrumFile& doc, int index) {
    if (!CanJoinWithPrevious(doc, index)) return;
    doc.BeginUpdate();
    // Later groups shift too, which keeps the numbering free of gaps: 1, 2, 3, 4 joined at the
    // second block becomes 1, 1, 2, 3.
    doc.ShiftGroupNumbers(index, -1);
    doc.EndUpdate();
    doc.SetModified(true);
}

bool CanSplitAt(const TSpectrumFile& doc, int index, bool isHeaderWithAddition) {
    return index > 0 && ValidIndex(doc, index) && doc.GetGroup(index) == doc.GetGroup(index - 1) &&
           !isHeaderWithAddition;
}

bool CanSplitFromPrevious(const TSpectrumFile& doc, int index) {
    // IsHeaderWithAddition moves the index it is given to the group's first block, so it gets a
    // copy; otherwise the split test could look at the wrong block.
    int pairIndex = index;
    return CanSplitAt(doc, index, IsHeaderWithAddition(doc, pairIndex));
}

void SplitFromPrevious(TSpectrumFile& doc, int index) {
    if (!CanSplitFromPrevious(doc, index)) return;
    doc.BeginUpdate();
    doc.ShiftGroupNumbers(index, +1);
    doc.EndUpdate();
    doc.SetModified(true);
}

bool IsHeaderWithAddition(const TSpectrumFile& doc, int& index) {
    int first = 0;
    int last = 0;
    if (!doc.GetGroupRange(index, first, last)) return false;
    // A pair at 4 and 5 turns index 5 into 4; three blocks in the group give false even when the
    // last is an addition, and index stays put.
    if (last - first != 1 || !IsDataAdditionType(doc.GetBlockType(last))) return false;
    index = first;
    return true;
}

bool GetFragmentRange(const TSpectrumFile& doc, int index, int& first, int& last,
                      bool& additionFollows) {
    additionFollows = false;
    first = last = index;
    if (!ValidIndex(doc, index)) return false;
    const int group = doc.GetGroup(index);
    if (group < 0) return false;
    while (SameGroupAs(doc, first - 1, group) && IsFragmentType(doc.GetBlockType(first - 1))) --first;
    // The walk back runs from any type, the walk forward only from a fragment: with fragments at 4
    // and 5 and another type at 6 in the same group, index 6 gives first 4 and last 6.
    if (IsFragmentType(doc.GetBlockType(index)))
        while (SameGroupAs(doc, last + 1, group) && IsFragmentType(doc.GetBlockType(last + 1))) ++last;
    additionFollows =
        SameGroupAs(doc, last + 1, group) && IsDataAdditionType(doc.GetBlockType(last + 1));
    return first != last;
}

bool HasFragments(const TSpectrumFile& doc, int index) {
    int first = 0;
    int last = 0;
    bool additionFollows = false;
    return GetFragmentRange(doc, index, first, last, additionFollows);
}

namespace {

// The run's bytes, total length and last pause text; false when there is no run.
bool CollectFragments(const TSpectrumFile& doc, int index, int& first, int& last, RawBytes& bytes,
                      std::string& pauseText) {
    bool additionFollows = false;
    if (!GetFragmentRange(doc, index, first, last, additionFollows)) return false;
    bytes.clear();
    for (int i = first; i <= last; ++i) bytes += doc.GetBlockDataString(i);
    pauseText = doc.GetPauseText(last);
    return true;
}

}  // namespace

bool MergeFragments(TSpectrumFile& doc, int index, bool replace, TBlockData& data, int& length,
                    int& pause) {
    data.reset();
    length = 0;
    pause = -1;
    int first = 0;
    int last = 0;
    RawBytes bytes;
    std::string pauseText;
    if (!CollectFragments(doc, index, first, last, bytes, pauseText)) return false;
    // Taken before the bytes past the last part's length are added: parts of 100 and 50 bytes with
    // 7 extra give length 150 and a buffer of 157.
    length = static_cast<int>(bytes.size());
    pause = ParsePauseText(pauseText);
    if (!replace) {
        data = std::move(bytes);
        return true;
    }
    const int address = doc.GetAddress(first, false);
    // The bytes the last part keeps past its length stay past the merged block's.
    bytes += doc.GetDataPastLength(last);
    doc.BeginUpdate();
    // The merged block goes in behind the run so that first to last still name the parts; with a
    // run 3..5 it enters at 6 and ends up at 3 after the deletion.
    doc.InsertDataBlock(last + 1, standardblock, std::move(bytes), length, -1);
    doc.SetAddress(last + 1, address);
    doc.SetPauseText(last + 1, pauseText);
    // In one pass: deleting part by part would move every later block (and walk the run) once per
    // part, quadratic in a long run.
    std::vector<bool> run(static_cast<size_t>(last) + 1, false);
    std::fill(run.begin() + first, run.end(), true);
    doc.DeleteBlocks(run);
    doc.EndUpdate();
    SelectBlock(doc, first);
    doc.SetModified(true);
    return true;
}

bool GetMergedFragments(const TSpectrumFile& doc, int index, RawBytes& bytes, int& pause) {
    int first = 0;
    int last = 0;
    std::string pauseText;
    pause = -1;
    if (!CollectFragments(doc, index, first, last, bytes, pauseText)) {
        // CollectFragments leaves the buffer alone when there is no run, so the caller's old bytes
        // are cleared here.
        bytes.clear();
        return false;
    }
    pause = ParsePauseText(pauseText);
    return true;
}

bool GetTzxGroupRange(const TSpectrumFile& doc, int index, int& startIndex, int& endIndex,
                      std::string& groupName) {
    startIndex = endIndex = -1;
    groupName.clear();
    if (!ValidIndex(doc, index)) return false;
    int depth = 0;
    for (int i = index; i >= 0; --i) {
        blocktypes type = doc.GetBlockType(i);
        // Going back, an end bracket opens a nested group to skip and its start closes it again.
        // With starts at 2 and 3 and ends at 4 and 6, index 5 takes depth to -1 at 4, back to 0 at
        // 3, and finds its start at 2. An end bracket at index itself is not counted, as it
        // belongs to the pair sought.
        if (type == tzxgroupendblock && i != index) {
            --depth;
        } else if (type == tzxgroupstartblock) {
            std::string values;
            if (depth == 0 && doc.GetBlockValues(i, values)) {
                startIndex = i;
                groupName = values;
                break;
            }
            ++depth;
        }
    }
    if (startIndex < 0) return false;
    depth = 0;
    for (int i = index; i < doc.BlockCount(); ++i) {
        blocktypes type = doc.GetBlockType(i);
        // The same rule forward: a start bracket at index is the pair's own and must not add
        // depth, or its end would be taken for a nested one.
        if (type == tzxgroupstartblock && i != index) {
            ++depth;
        } else if (type == tzxgroupendblock) {
            if (depth > 0) {
                --depth;
            } else {
                endIndex = i;
                break;
            }
        }
    }
    return startIndex >= 0 && endIndex >= 0 && startIndex < endIndex;
}

bool ImplodeTzxGroup(TSpectrumFile& doc, int index) {
    int startIndex = 0;
    int endIndex = 0;
    std::string groupName;
    if (!GetTzxGroupRange(doc, index, startIndex, endIndex, groupName)) return false;
    doc.BeginUpdate();
    bool imploded = false;
    {
        TSpectrumFile group;
        group.AppendBlocksFrom(doc, startIndex, endIndex);
        RawBytes meta;
        // Only a meta file that reads back to every block of the group may replace them.
        if (WriteMetaFile(group, meta, true, nullptr) == vmfOk) {
            TSpectrumFile check;
            bool same = ReadMetaFile(check, meta, std::string(), 0, false, nullptr) == vmfOk &&
                        check.BlockCount() == group.BlockCount();
            for (int i = 0; same && i < group.BlockCount(); ++i) same = SameBlock(group, i, check, i);
            if (same) {
                // Read before meta is moved into the call, after which its size can no longer be
                // relied on.
                const int length = static_cast<int>(meta.size());
                doc.InsertBlockWithArgs(endIndex + 1, metablock, {groupName}, std::move(meta),
                                        length, -1);
                // In one pass: deleting block by block would move every later group number (and
                // re-point every jump) once per block, quadratic in a large group.
                std::vector<bool> range(static_cast<size_t>(endIndex) + 1, false);
                std::fill(range.begin() + startIndex, range.end(), true);
                doc.DeleteBlocks(range);
                imploded = true;
            }
        }
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return imploded;
}

}  // namespace vc

#include "model/headerediting.h"

#include <algorithm>
#include <utility>

#include "model/blockgroups.h"
#include "model/headerrecords.h"
#include "model/metafile.h"
#include "model/programvariant.h"
#include "model/selection.h"
#include "model/textfields.h"
#include "model/userinterface.h"

namespace vc {

namespace {

bool In(blocktypes type, std::initializer_list<blocktypes> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool ValidIndex(const TSpectrumFile& doc, int index) { return index >= 0 && index < doc.BlockCount(); }

bool Word(int64_t v) { return v >= 0 && v <= 0xFFFF; }

void PutWord(RawBytes& record, size_t at, int value) {
    record[at] = static_cast<char>(value & 0xFF);
    record[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

uint16_t WordAt(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Record size and the offsets of (total or code length, program length or start) by medium.
struct TFieldPlace {
    size_t size;
    size_t length;
    size_t second;
};

bool ProgramFields(blocktypes type, TFieldPlace& place) {
    switch (type) {
    case tapeprogramheader: case tapeprogramlineheader: place = {17, 11, 15}; return true;
    case mdrprogramheader: case mdrprogramlineheader: place = {9, 1, 5}; return true;
    case dskprogramheader: case dskprogramlineheader: place = {140, 28, 32}; return true;
    case trdprogramheader: case trdprogramlineheader: place = {15, 9, 11}; return true;
    case mgtprogramheader: case mgtprogramlineheader: place = {59, 15, 19}; return true;
    default: return false;
    }
}

bool CodeFields(blocktypes type, TFieldPlace& place) {
    switch (type) {
    case tapebyteheader: place = {17, 11, 13}; return true;
    case mdrbyteheader: place = {9, 1, 3}; return true;
    case dskbyteheader: place = {140, 28, 30}; return true;
    case trdbyteheader: place = {15, 11, 9}; return true;
    case mgtbyteheader: case mgtbyteautostartheader: place = {59, 15, 17}; return true;
    default: return false;
    }
}

bool IsPlus3Type(blocktypes type) { return type >= dskprogramheader && type <= dskbrokenheader; }

// The block's description values, changed at the given positions (from 1), formatted again with
// its pattern; false when the values do not scan or format.
bool Redescribe(TSpectrumFile& doc, int index, blocktypes type,
                std::initializer_list<std::pair<int, int>> changes) {
    std::string values;
    if (!doc.GetBlockValues(index, values)) return false;
    for (const auto& [position, value] : changes)
        if (!SetField(values, position, '\1', std::to_string(value))) return false;
    std::string text;
    if (!FormatFromValues(values, BlockFormats[type], text)) return false;
    const size_t split = text.find('\0');
    doc.SetNameText(index, text.substr(0, split));
    doc.SetInfoText(index, split == std::string::npos ? std::string() : text.substr(split + 1));
    return true;
}

// Writes two words into the header record of block index (and, for +3 records, the file length
// and the checksum), then describes the block again. Nothing changes when either step cannot be
// done.
bool WriteHeader(TSpectrumFile& doc, int index, blocktypes type, const TFieldPlace& place,
                 int length, int second, std::initializer_list<std::pair<int, int>> changes) {
    const RawBytes* data = doc.GetBlockData(index);
    if (!data || data->size() < place.size || doc.GetLength(index) < static_cast<int>(place.size))
        return false;
    RawBytes record = *data;
    PutWord(record, place.length, length);
    PutWord(record, place.second, second);
    if (IsPlus3Type(type)) {
        const uint32_t fileLength = static_cast<uint32_t>(length) + 128;
        for (int i = 0; i < 4; ++i) record[23 + i] = static_cast<char>((fileLength >> (8 * i)) & 0xFF);
        record[139] = static_cast<char>(Plus3DosRecordChecksum(record));
    }
    const std::string name = doc.GetNameText(index);
    const std::string info = doc.GetInfoText(index);
    doc.BeginUpdate();
    const bool described = Redescribe(doc, index, type, changes);
    if (described) {
        *doc.GetBlockDataMutable(index) = std::move(record);
        doc.UpdateBlockCrc(index);
    } else {
        doc.SetNameText(index, name);
        doc.SetInfoText(index, info);
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return described;
}

int ValueNumber(const std::string& values, int position) {
    std::string text = GetField(values, position, '\1');
    if (text.empty()) return -1;
    return StrToIntDefault(text, -1);
}

// The system variable at address as the block's bytes hold it, 0 when the block does not hold
// both of its bytes.
int SystemVariable(std::string_view bytes, int blockAddress, int address) {
    const int64_t offset = int64_t{address} - blockAddress;
    if (offset < 0 || offset + 2 > static_cast<int64_t>(bytes.size())) return 0;
    return WordAt(bytes, static_cast<size_t>(offset));
}


// A merged block whose own address is the one its header gives anyway drops it again: the block
// it was exploded from took its address from the header.
void DropHeaderAddress(TSpectrumFile& doc, int index) {
    int headerIndex = -1;
    const blocktypes header = FindHeaderBefore(doc, index, headerIndex);
    int start = -1;
    int length = 0;
    if (IsScreenHeaderType(header))
        start = 16384;
    else if (!GetCodeHeaderValues(doc, headerIndex, start, length))
        start = -1;
    if (start >= 0 && doc.GetAddress(index, false) == start) doc.SetAddress(index, -1);
}

int FirstSelectedRow(const TSpectrumFile& doc) {
    TBlockSelection* selection = BlockSelection(doc);
    if (!selection) return -1;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (selection->IsSelected(i)) return i;
    return -1;
}

}  // namespace

bool IsProgramHeaderType(blocktypes type) {
    return In(type, {tapeprogramheader, dskprogramheader, trdprogramheader, mdrprogramheader,
                     mgtprogramheader}) ||
           IsProgramLineHeaderType(type);
}

bool IsProgramLineHeaderType(blocktypes type) {
    return In(type, {tapeprogramlineheader, dskprogramlineheader, trdprogramlineheader,
                     mdrprogramlineheader, mgtprogramlineheader});
}

bool IsBytesHeaderType(blocktypes type) {
    return In(type, {tapebyteheader, dskbyteheader, trdbyteheader, mdrbyteheader, mgtbyteheader,
                     mgtbyteautostartheader});
}

bool IsScreenHeaderType(blocktypes type) {
    return In(type, {tapescreensheader, mdrscreensheader, dskscreensheader, trdscreensheader,
                     mgtscreensheader, mgtscreensautostartheader});
}

blocktypes FindHeaderBefore(const TSpectrumFile& doc, int index, int& headerIndex,
                            const Tblockarray* skipTypes) {
    headerIndex = -1;
    if (index > doc.BlockCount()) index = doc.BlockCount();
    for (int i = index - 1; i >= 0; --i) {
        const blocktypes type = doc.GetBlockType(i);
        if (skipTypes ? BlockTypeInArray(type, *skipTypes) : IsDataAdditionType(type)) continue;
        if (!IsHeaderBlockType(type)) return noblock;
        headerIndex = i;
        return type;
    }
    return noblock;
}

bool GetProgramHeaderLengths(const TSpectrumFile& doc, int index, int& progLength, int& varsLength) {
    progLength = varsLength = 0;
    blocktypes type = noblock;
    std::string values;
    if (!doc.GetBlockTypeAndValues(index, type, values) || !IsProgramHeaderType(type)) return false;
    const int first = IsProgramLineHeaderType(type) ? 3 : 2;
    const int p = ValueNumber(values, first);
    const int v = ValueNumber(values, first + 1);
    if (p < 0 || v < 0) return false;
    progLength = p;
    varsLength = v;
    return true;
}

bool GetCodeHeaderValues(const TSpectrumFile& doc, int index, int& start, int& length) {
    start = length = 0;
    blocktypes type = noblock;
    std::string values;
    if (!doc.GetBlockTypeAndValues(index, type, values) || !IsBytesHeaderType(type)) return false;
    const int s = ValueNumber(values, 2);
    const int l = ValueNumber(values, 3);
    if (s < 0 || l < 0) return false;
    start = s;
    length = l;
    return true;
}

bool SetProgramHeaderLengths(TSpectrumFile& doc, int headerIndex, int progLength, int varsLength) {
    if (!ValidIndex(doc, headerIndex) || progLength < 0 || varsLength < 0 ||
        int64_t{progLength} + varsLength > 0xFFFF)
        return false;
    const blocktypes type = doc.GetBlockType(headerIndex);
    TFieldPlace place{};
    if (!ProgramFields(type, place)) return false;
    const int first = IsProgramLineHeaderType(type) ? 3 : 2;
    return WriteHeader(doc, headerIndex, type, place, progLength + varsLength, progLength,
                       {{first, progLength}, {first + 1, varsLength}});
}

bool SetCodeHeaderValues(TSpectrumFile& doc, int headerIndex, int start, int length) {
    if (!ValidIndex(doc, headerIndex) || !Word(start) || !Word(length)) return false;
    const blocktypes type = doc.GetBlockType(headerIndex);
    TFieldPlace place{};
    if (!CodeFields(type, place)) return false;
    return WriteHeader(doc, headerIndex, type, place, length, start, {{2, start}, {3, length}});
}

void UpdateHeaderLengths(TSpectrumFile& doc, int index, int oldLength, bool codeHeaders) {
    if (!ValidIndex(doc, index)) return;
    const blocktypes type = doc.GetBlockType(index);
    const int newLength = doc.GetLength(index);
    int headerIndex = -1;
    int p = 0;
    int v = 0;
    if (type == programblock) {
        FindHeaderBefore(doc, index, headerIndex);
        if (GetProgramHeaderLengths(doc, headerIndex, p, v) && p == oldLength)
            SetProgramHeaderLengths(doc, headerIndex, newLength, v);
    } else if (type == varsblock) {
        const Tblockarray skip{tzxturbodata, tzxpuredata, programblock};
        FindHeaderBefore(doc, index, headerIndex, &skip);
        if (GetProgramHeaderLengths(doc, headerIndex, p, v) && v == oldLength)
            SetProgramHeaderLengths(doc, headerIndex, p, newLength);
    } else if (codeHeaders && !IsBasicEditorVariant() && type >= standardblock && type <= fragmentblock) {
        FindHeaderBefore(doc, index, headerIndex);
        int start = 0;
        int length = 0;
        // The block may be only one part of the file (an exploded code block): the header's
        // length moves by the change, it does not become the part's length.
        if (GetCodeHeaderValues(doc, headerIndex, start, length))
            SetCodeHeaderValues(doc, headerIndex, start, length + (newLength - oldLength));
    }
}

bool GetMemoryAreaBounds(const TSpectrumFile& doc, int index, int& address, int headerIndex,
                         TMemoryAreas& areas) {
    if (address < 0) {
        const blocktypes header = doc.GetBlockType(headerIndex);
        int start = 0;
        int length = 0;
        if (IsScreenHeaderType(header) && ValidIndex(doc, headerIndex))
            address = 16384;
        else if (GetCodeHeaderValues(doc, headerIndex, start, length))
            address = start;
    }
    if (address < 0 || !ValidIndex(doc, index)) return false;
    const RawBytes bytes = doc.GetBlockDataString(index);
    auto sysvar = [&](int at) { return SystemVariable(bytes, address, at); };
    const int prog = sysvar(23635), vars = sysvar(23627), eline = sysvar(23641), udg = sysvar(23675),
              ramtop = sysvar(23730), pramt = sysvar(23732);
    areas.types = {romblock,    screensblock, sysvarblock, channelblock,  programblock, varsblock,
                   stacksblock, mcodeblock,   udgblock,    standardblock, standardblock, noblock};
    areas.starts = {0,
                    16384,
                    23296,
                    23734,
                    prog,
                    vars,
                    eline ? eline - 1 : 0,
                    ramtop ? ramtop + 1 : 0,
                    udg,
                    udg ? udg + 168 : 0,
                    pramt ? pramt + 1 : 0,
                    pramt ? 65536 : 0};
    return true;
}

namespace {

// How the inserted parts are grouped.
enum class TPartGroups {
    joined,         // each part that opened a group of its own joins the one before it
    asInserted,     // as the insertion gave them
    replacePrevious,  // the first replaces the block before insertAt, all in that block's group
};

struct TPart {
    blocktypes type;
    size_t offset;
    int length;
    bool last = false;  // the part that ends at the total length
};

// The parts (lengths and types) as pieces of data, those of length 0 only with allowEmptyParts;
// false when the lengths do not add up to totalLength or data is shorter.
bool CutParts(const std::vector<int>& lengths, const std::vector<blocktypes>& types,
              std::string_view data, int totalLength, bool allowEmptyParts,
              std::vector<TPart>& parts) {
    parts.clear();
    if (lengths.size() != types.size() || totalLength < 0 ||
        data.size() < static_cast<size_t>(totalLength))
        return false;
    int64_t sum = 0;
    for (int length : lengths) sum += std::max(length, 0);
    if (sum != totalLength) return false;
    size_t offset = 0;
    for (size_t k = 0; k < lengths.size(); ++k) {
        const int length = std::max(lengths[k], 0);
        if (length > 0 || allowEmptyParts) parts.push_back({types[k], offset, length});
        offset += static_cast<size_t>(length);
    }
    if (!parts.empty()) parts.back().last = true;
    return true;
}

// The bytes of one part. Data past the parts' total (the rest of a disk file's last sector) stays
// with the part that ends where they begin, past its length.
TBlockData PartBytes(std::string_view data, const TPart& part) {
    if (part.length <= 0) return std::nullopt;
    const size_t end = part.offset + static_cast<size_t>(part.length);
    return RawBytes(data.substr(part.offset, part.length + (part.last ? data.size() - std::min(end, data.size()) : 0)));
}

bool InsertParts(TSpectrumFile& doc, int insertAt, const std::vector<int>& lengths,
                 const std::vector<blocktypes>& types, std::string_view data, int totalLength,
                 int address, std::string_view pauseText, bool allowEmptyParts, TPartGroups groups,
                 int* inserted) {
    if (inserted) *inserted = 0;
    std::vector<TPart> parts;
    if (!CutParts(lengths, types, data, totalLength, allowEmptyParts, parts)) return false;
    if (insertAt < 0 || insertAt > doc.BlockCount()) insertAt = doc.BlockCount();
    if (insertAt == 0 && groups == TPartGroups::replacePrevious) return false;
    auto insert = [&](int at, const TPart& part) {
        doc.InsertDataBlock(at, part.type, PartBytes(data, part), part.length, -1);
    };
    if (groups == TPartGroups::replacePrevious && parts.empty()) return false;
    doc.BeginUpdate();
    if (groups == TPartGroups::replacePrevious) {
        // No group number may move, and the list is touched as little as it can be: both would
        // walk every later block once per part. The first part takes the old block's entry; a
        // block inserted before another that is not the first of its group joins that group, so
        // the block before each insertion lends the next group's number for a moment, and an
        // appended block gets its number set.
        --insertAt;
        const int group = doc.GetGroup(insertAt);
        TSpectrumFile scratch;  // makes the record a data block of the part's type would have
        TBlockData first = PartBytes(data, parts[0]);
        scratch.AddDataBlock(parts[0].type, first, parts[0].length, -1, false);
        doc.ReplaceBlock(insertAt, scratch.GetBlockRecord(0), std::move(first));
        doc.SetGroup(insertAt, group);  // written as the other constructors write it
        for (size_t k = 1; k < parts.size(); ++k) {
            const int at = insertAt + static_cast<int>(k);
            if (at < doc.BlockCount() && doc.GetGroup(at) != group) {
                doc.SetGroup(at - 1, doc.GetGroup(at));
                insert(at, parts[k]);
                doc.SetGroup(at - 1, group);
            } else {
                insert(at, parts[k]);
            }
            if (doc.GetGroup(at) != group) doc.SetGroup(at, group);
        }
    } else {
        for (size_t k = 0; k < parts.size(); ++k) {
            const int at = insertAt + static_cast<int>(k);
            insert(at, parts[k]);
            // Only a part that opened a group of its own joins the one before it: a part inserted
            // inside a group is in that group already.
            if (k > 0 && groups == TPartGroups::joined && doc.GetGroup(at) != doc.GetGroup(at - 1))
                doc.ShiftGroupNumbers(at, -1);
        }
    }
    const int count = static_cast<int>(parts.size());
    if (count > 0) {
        doc.SetAddress(insertAt, address);
        doc.SetPauseText(insertAt + count - 1, pauseText);
    }
    doc.EndUpdate();
    doc.SetModified(true);
    if (inserted) *inserted = count;
    return true;
}

}  // namespace

bool InsertBlockParts(TSpectrumFile& doc, int insertAt, const std::vector<int>& lengths,
                      const std::vector<blocktypes>& types, std::string_view data, int totalLength,
                      int address, std::string_view pauseText, bool allowEmptyParts, bool keepGroups,
                      int* inserted) {
    return InsertParts(doc, insertAt, lengths, types, data, totalLength, address, pauseText,
                       allowEmptyParts, keepGroups ? TPartGroups::asInserted : TPartGroups::joined,
                       inserted);
}

namespace {

// What splitting one data block comes to, worked out before anything changes.
struct TSplitPlan {
    std::vector<int> lengths;
    std::vector<blocktypes> types;
    RawBytes data;
    int address = -1;  // the first part's
    std::string pauseText;  // the last part's
    bool allowEmptyParts = false;
    int addressIfUnsplit = -1;  // an address the block takes as its own when it cannot be split
};

bool PlanProgramSplit(const TSpectrumFile& doc, int index, int headerIndex, TSplitPlan& plan) {
    int p = 0;
    int v = 0;
    if (!ValidIndex(doc, index) || !GetProgramHeaderLengths(doc, headerIndex, p, v)) return false;
    plan.lengths = {p};
    plan.types = {programblock};
    if (p != 0 || v != 0) {
        plan.lengths.push_back(v);
        plan.types.push_back(varsblock);
    }
    plan.data = doc.GetBlockDataString(index) + RawBytes(doc.GetDataPastLength(index));
    plan.address = doc.GetAddress(index, false);
    plan.pauseText = doc.GetPauseText(index);
    plan.allowEmptyParts = p == 0 && v == 0;
    return true;
}

bool PlanCodeSplit(const TSpectrumFile& doc, int index, int address, int headerIndex,
                   TSplitPlan& plan) {
    TMemoryAreas areas;
    if (!GetMemoryAreaBounds(doc, index, address, headerIndex, areas)) return false;
    const int length = doc.GetLength(index);
    const int64_t first = address;
    const int64_t end = int64_t{address} + length;  // one past the last byte
    for (int k = 0; k <= 10; ++k) {
        const int64_t from = areas.starts[k];
        const int64_t to = areas.starts[k + 1];  // one past the area's last address
        const int64_t covered = std::min(end, to) - std::max(first, from);
        if (covered <= 0) continue;
        const int64_t full = std::max<int64_t>(to - from, 0);
        plan.lengths.push_back(static_cast<int>(covered));
        plan.types.push_back(covered == full ? areas.types[k] : standardblock);
    }
    plan.data = doc.GetBlockDataString(index) + RawBytes(doc.GetDataPastLength(index));
    plan.address = address;
    plan.pauseText = doc.GetPauseText(index);
    // A block running past 65535 shows where it starts instead.
    if (end > 65536) plan.addressIfUnsplit = address;
    return true;
}

// Puts the plan's parts in place of block index, one list insertion per part.
bool ApplySplit(TSpectrumFile& doc, int index, const TSplitPlan& plan, int& count) {
    doc.BeginUpdate();
    int parts = 0;
    const bool split = InsertParts(doc, index + 1, plan.lengths, plan.types, plan.data,
                                   doc.GetLength(index), plan.address, plan.pauseText,
                                   plan.allowEmptyParts, TPartGroups::replacePrevious, &parts);
    // The insertion and the address mark the document themselves; a refused split changes nothing.
    if (split)
        count = parts;
    else if (plan.addressIfUnsplit >= 0 && doc.GetAddress(index, false) != plan.addressIfUnsplit)
        doc.SetAddress(index, plan.addressIfUnsplit);
    doc.EndUpdate();
    return split;
}

enum class TExplodeKind { none, meta, program, code };

// How ExplodeBlock takes block index apart: a code split gets address and headerIndex, a program
// split headerIndex.
TExplodeKind ExplodeKindOf(const TSpectrumFile& doc, int index, int& address, int& headerIndex) {
    address = headerIndex = -1;
    if (!ValidIndex(doc, index)) return TExplodeKind::none;
    const blocktypes type = doc.GetBlockType(index);
    if (type == metablock) return TExplodeKind::meta;
    // The parts of a split are standard-flag blocks: a custom flag would be lost.
    if (type != standardblock) return TExplodeKind::none;
    int first = 0;
    int last = 0;
    bool additionFollows = false;
    if (GetFragmentRange(doc, index, first, last, additionFollows)) return TExplodeKind::none;
    const blocktypes header = index > 0 ? FindHeaderBefore(doc, index, headerIndex) : noblock;
    const int own = doc.GetAddress(index, false);
    if (own >= 0) {
        address = own;
        headerIndex = -1;
        return TExplodeKind::code;
    }
    if (IsProgramHeaderType(header)) return TExplodeKind::program;
    if (IsBytesHeaderType(header) || IsScreenHeaderType(header)) return TExplodeKind::code;
    return TExplodeKind::none;
}

bool PlanSplit(const TSpectrumFile& doc, int index, TExplodeKind kind, int address,
               int headerIndex, TSplitPlan& plan) {
    if (kind == TExplodeKind::program) return PlanProgramSplit(doc, index, headerIndex, plan);
    if (kind == TExplodeKind::code) return PlanCodeSplit(doc, index, address, headerIndex, plan);
    return false;
}

bool ExplodeMetaBlock(TSpectrumFile& doc, int index, int& count) {
    const RawBytes* data = doc.GetBlockData(index);
    if (!data || data->empty()) return false;
    TSpectrumFile blocks;
    const std::string_view meta(data->data(), static_cast<size_t>(doc.GetLength(index)));
    if (ReadMetaFile(blocks, meta, std::string(), 0, false, nullptr) != vmfOk ||
        blocks.BlockCount() == 0)
        return false;
    doc.BeginUpdate();
    doc.DeleteBlock(index);
    int at = index;
    PasteBlocks(doc, blocks, at, true, true, false);
    doc.EndUpdate();
    doc.SetModified(true);
    count = blocks.BlockCount();
    return true;
}

}  // namespace

bool SplitProgramBlock(TSpectrumFile& doc, int index, int headerIndex, bool additionFollows,
                       int& count) {
    // The parts take the block's place in its group, so an addition after it stays with them.
    (void)additionFollows;
    count = 1;
    TSplitPlan plan;
    if (!PlanProgramSplit(doc, index, headerIndex, plan)) return false;
    return ApplySplit(doc, index, plan, count);
}

bool SplitCodeBlock(TSpectrumFile& doc, int index, int address, int headerIndex,
                    bool additionFollows, int& count) {
    (void)additionFollows;  // as for programs
    count = 1;
    TSplitPlan plan;
    if (!PlanCodeSplit(doc, index, address, headerIndex, plan)) return false;
    return ApplySplit(doc, index, plan, count);
}

bool ExplodeBlock(TSpectrumFile& doc, int index, int& count) {
    count = 1;
    int address = -1;
    int headerIndex = -1;
    const TExplodeKind kind = ExplodeKindOf(doc, index, address, headerIndex);
    if (kind == TExplodeKind::meta) return ExplodeMetaBlock(doc, index, count);
    TSplitPlan plan;
    if (!PlanSplit(doc, index, kind, address, headerIndex, plan)) return false;
    return ApplySplit(doc, index, plan, count);
}

int ExplodeAllBlocks(TSpectrumFile& doc, bool includeMetaBlocks) {
    int lastExploded = -1;
    doc.BeginUpdate();
    // Every split is worked out on the list as it stands and all parts go in at the end in one
    // pass: put in one by one, they would move every later block once per part. That gives what
    // splitting block by block gives, as a split moves no group number, and what a later split
    // reads (the header before it, its own group, its own fields) is never a part of an earlier
    // one. Exploding a meta block moves group numbers, and so does a split before a block without
    // a group number: the parts so far go in first and that block is exploded on its own.
    TSpectrumFile parts;
    std::vector<int> at;
    std::vector<int> counts;
    int added = 0;  // blocks the parts not yet in place will add
    auto putPartsInPlace = [&] {
        if (at.empty()) return 0;
        doc.ReplaceBlocks(at, counts, parts);
        at.clear();
        counts.clear();
        return std::exchange(added, 0);
    };
    // Groups are adjacent and numbered in list order, so walking the list meets the first block of
    // each group in turn; an exploded block's parts share its group and are passed over.
    int previousGroup = 0;
    for (int index = 0; index < doc.BlockCount(); ++index) {
        const int group = doc.GetGroup(index);
        if (index > 0 && group == previousGroup) continue;
        previousGroup = group;
        int address = -1;
        int headerIndex = -1;
        const TExplodeKind kind = ExplodeKindOf(doc, index, address, headerIndex);
        if (kind == TExplodeKind::none || (kind == TExplodeKind::meta && !includeMetaBlocks))
            continue;
        if (kind == TExplodeKind::meta ||
            (index + 1 < doc.BlockCount() && doc.GetGroup(index + 1) < 0)) {
            index += putPartsInPlace();
            int count = 1;
            if (ExplodeBlock(doc, index, count)) {
                lastExploded = index;
                previousGroup = doc.GetGroup(index);
            }
            continue;
        }
        TSplitPlan plan;
        if (!PlanSplit(doc, index, kind, address, headerIndex, plan)) continue;
        std::vector<TPart> cut;
        if (!CutParts(plan.lengths, plan.types, plan.data, doc.GetLength(index),
                      plan.allowEmptyParts, cut) ||
            cut.empty()) {
            if (plan.addressIfUnsplit >= 0) doc.SetAddress(index, plan.addressIfUnsplit);
            continue;
        }
        // The records ApplySplit would leave: data blocks of the parts' types, all in the
        // block's group, the address on the first and the pause on the last.
        const int firstPart = parts.BlockCount();
        for (const TPart& part : cut) {
            parts.AddDataBlock(part.type, PartBytes(plan.data, part), part.length, -1, false);
            parts.SetGroup(parts.BlockCount() - 1, group);
        }
        parts.SetAddress(firstPart, plan.address);
        parts.SetPauseText(parts.BlockCount() - 1, plan.pauseText);
        at.push_back(index);
        counts.push_back(static_cast<int>(cut.size()));
        lastExploded = index + added;
        added += static_cast<int>(cut.size()) - 1;
    }
    putPartsInPlace();
    doc.EndUpdate();
    doc.SetModified(true);
    return lastExploded;
}

void ExplodeSelectedBlock(TSpectrumFile& doc) {
    const int row = FirstSelectedRow(doc);
    if (row < 0 || !doc.GetBlockData(row)) return;
    int count = 1;
    if (!ExplodeBlock(doc, row, count)) {
        UserInterface().ShowMessage(ExplodeFailedMessage);
        return;
    }
    SelectBlockRange(doc, row, row + count - 1);
}

void ImplodeSelectedBlocks(TSpectrumFile& doc) {
    const int row = FirstSelectedRow(doc);
    if (row < 0) return;
    if (doc.GetBlockData(row)) {
        int first = 0;
        int last = 0;
        bool additionFollows = false;
        if (GetFragmentRange(doc, row, first, last, additionFollows)) {
            const int group = doc.GetGroup(first);
            const bool inGroupBefore = first > 0 && doc.GetGroup(first - 1) == group;
            TBlockData unused;
            int length = 0;
            int pause = -1;
            if (MergeFragments(doc, row, true, unused, length, pause)) {
                doc.BeginUpdate();
                // The merged block goes back where the parts stood: into the group they shared
                // with the block before them, and without an address the header gives anyway.
                if (inGroupBefore && doc.GetGroup(first) != doc.GetGroup(first - 1))
                    doc.ShiftGroupNumbers(first, -1);
                DropHeaderAddress(doc, first);
                doc.EndUpdate();
                doc.SetModified(true);
                return;
            }
        }
    }
    if (ImplodeTzxGroup(doc, row)) return;
    // A part that an explode left alone (a program without variables, a whole screen) is a
    // standard data block again: one after a header, or with the address an explode gives it.
    // Other lone memory-area blocks (a snapshot's screen, say) keep their type.
    const blocktypes type = doc.GetBlockType(row);
    int headerIndex = -1;
    if (doc.GetBlockData(row) && type >= romblock && type < standardblock &&
        (FindHeaderBefore(doc, row, headerIndex) != noblock || doc.GetAddress(row, false) >= 0)) {
        doc.BeginUpdate();
        doc.SetBlockType(row, standardblock);
        doc.SetNameText(row, BlockFormats[standardblock]);
        doc.SetInfoText(row, "");
        DropHeaderAddress(doc, row);
        doc.EndUpdate();
        doc.SetModified(true);
        return;
    }
    UserInterface().ShowMessage(ImplodeFailedMessage);
}

void WriteSkippedExpandedData(const RawBytes* data, int length, int skip, int targetLength,
                              RawBytes* stream) {
    if (!stream) return;
    stream->clear();
    if (!data) return;
    const size_t available = std::min(static_cast<size_t>(std::max(length, 0)), data->size());
    if (skip < 0) {
        // Zero bytes in front, but never more than the target length keeps.
        int64_t zeros = -int64_t{skip};
        if (targetLength >= 0) zeros = std::min<int64_t>(zeros, targetLength);
        stream->append(static_cast<size_t>(zeros), '\0');
    }
    const size_t dropped = skip > 0 ? std::min(static_cast<size_t>(skip), available) : 0;
    stream->append(*data, dropped, available - dropped);
    if (targetLength != -1 && targetLength >= 0) stream->resize(static_cast<size_t>(targetLength), '\0');
}

}  // namespace vc

#include "formats/tape/tzxformat.h"

#include <algorithm>
#include <map>
#include <vector>

#include "formats/tape/cswformat.h"
#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxdatablocks.h"
#include "formats/tape/tzxprepare.h"
#include "formats/tape/tzxvalues.h"
#include "model/blockgroups.h"
#include "model/formatregistry.h"
#include "model/metafile.h"

namespace vc {

const char* const TzxFileMessages[52] = {
    "",
    "File read error!",
    "Unexpected end of file!",
    "Data block has no data!",
    "Invalid block type!",
    "Invalid header length!",
    "File write error!",
    "Invalid block length!",
    "Internal error!",
    "Too many pulses (max. 255)!",
    "Pulse duration mismatch (max. 65535)!",
    "Pulse repeats mismatch (max. 255)!",
    "Illegal pulse sequence string!",
    "CSW reading/extracting error!",
    "Unknown CSW compression method!",
    "CSW writing error!",
    "Invalid string length (max. 255)!",
    "Too many calls (max. 65535)!",
    "Invalid signal level!",
    "Too many archive info items (max. 255)!",
    "Pulse string has no pulses!",
    "Archive info too big!",
    "Too many hardware ids (max. 255)!",
    "Invalid emulation info parameters!",
    "Invalid snapshot type!",
    "Bad signature!",
    "Illegal pulse value (0..65535)!",
    "Illegal polarity value!",
    "Missing generalized symbol!",
    "Illegal generalized symbol string!",
    "Bad generalized symbol index!",
    "Invalid or incomplete generalized block!",
    "Too many generalized sync definitions!",
    "Too many generalized data definitions!",
    "Missing POKEs!",
    "POKE trainer block mismatch!",
    "Missing POKE trainer!",
    "Too many POKE definitions (max. 255)!",
    "Invalid picture type!",
    "Invalid custom block identification (max. 16 characters)!",
    "Unknown TZX block!",
    "Invalid additional block info!",
    "Too many pilot sync symbols (max. 256)!",
    "Needs only one sync data stream!",
    "Too many data symbols (max. 256)!",
    "Needs only one data stream!",
    "Too many select definitions (max. 255)!",
    "Too many archive info items (max. 255)!",
    "Empty pilot/sync symbol!",
    "Empty pilot/sync data stream!",
    "Not enough pulse symbols!",
    "Invalid meta block!",
};

const char* const TzxVersionNote =
    "TZX version mismatch has been detected. That caused blocks to appear as \"Extension rule "
    "blocks\". Please save the file back to disk to correct the version number and to get full "
    "access to those blocks";

// Per group number: how many TZX blocks the file holds before the group's first one, and how many
// the group writes.
struct TTzxLayout {
    struct TPlace {
        int position = 0;
        int count = 0;
    };
    std::map<int64_t, TPlace> groups;
    int total = 0;
    int64_t firstWritten = 0;  // the first group that writes a block (0 when none does)

    void Add(int64_t group, int count) {
        TPlace& place = groups.try_emplace(group, TPlace{total, 0}).first->second;
        if (count > 0 && total == 0) firstWritten = group;
        place.count += count;
        total += count;
    }
};

std::string TzxMessage(int code) {
    if (code < 1 || code > 51) return {};
    return TzxFileMessages[code];
}

namespace {

constexpr std::string_view TzxSignature = "ZXTape!";

struct TTzxTables {
    TTzxBlockReader readers[256]{};
    TTzxBlockWriter writers[BlockTypeCount]{};
    TTzxBlockWriter groupWriters[BlockTypeCount]{};
};

// Zero-initialised storage the Register functions fill; usable before any other initialiser runs.
TTzxTables& Storage() {
    static TTzxTables tables;
    return tables;
}

int WriteRuleBlockEntry(TTzxWriter& writer, int first, int last);
int WriteMetaBlockEntry(TTzxWriter& writer, int first, int last);
int WritePauseEntry(TTzxWriter& writer, int first, int last);

// The tables with this unit's own blocks in them.
const TTzxTables& Tables() {
    static const bool ready = [] {
        RegisterTzxDataBlocks();
        RegisterTzxBlockWriter(tzxexceptionruleblock, WriteRuleBlockEntry);
        RegisterTzxBlockWriter(metablock, WriteMetaBlockEntry);
        RegisterTzxBlockWriter(tzxpauseblock, WritePauseEntry);
        RegisterTzxBlockWriter(tzxstopblock, WritePauseEntry);
        RegisterTzxBlockWriter(pzxpauseblock, WritePauseEntry);
        return true;
    }();
    (void)ready;
    return Storage();
}

// Where the two id sets differ: 0x16, 0x17, 0x34, 0x40 are old only; 0x18, 0x19, 0x2B, 0x4B new.
bool InBothSets(uint8_t id) {
    return (id >= 0x10 && id <= 0x15) || (id >= 0x20 && id <= 0x28) || id == 0x2A ||
           (id >= 0x30 && id <= 0x33) || id == 0x35 || id == 0x5A;
}

bool IsOldOnlyType(blocktypes type) {
    switch (type) {
    case tzxc64block:
    case tzxc64turboblock:
    case tzxemulationblock:
    case tzxsnapshotblock:
    case tzxpoketrainerlist:
    case tzxasciiblock:
    case tzxquilpadblock:
    case tzxpictureblock:
    case tzxseparatescreensblock:
        return true;
    default:
        return false;
    }
}

bool IsFileInformation(blocktypes type) {
    return type == commonversioninfo || type == commonfiletypeinfo || type == commonfileinfo;
}

void ShowTzxMessage(bool showErrors, int code) {
    if (showErrors && code != tzxOk) UserInterface().ShowMessage(TzxMessage(code));
}

// The size of a fixed-layout body from the fields at its start. Throws ReadPastEnd when those
// fields are cut off.
uint64_t FixedBodySize(uint8_t id, ByteReader probe) {
    auto at = [&probe](size_t offset, int width) -> uint64_t {
        ByteReader r = probe;
        r.skip(offset);
        switch (width) {
        case 1: return r.u8();
        case 2: return r.u16le();
        case 3: return r.u24le();
        default: return r.u32le();
        }
    };
    switch (id) {
    case 0x10: return 4 + at(2, 2);
    case 0x11: return 18 + at(15, 3);
    case 0x12: return 4;
    case 0x13: return 1 + 2 * at(0, 1);
    case 0x14: return 10 + at(7, 3);
    case 0x15: return 8 + at(5, 3);
    case 0x20: return 2;
    case 0x21: return 1 + at(0, 1);
    case 0x22: return 0;
    case 0x23: return 2;
    case 0x24: return 2;
    case 0x25: return 0;
    case 0x26: return 2 + 2 * at(0, 2);
    case 0x27: return 0;
    case 0x28: return 2 + at(0, 2);
    case 0x30: return 1 + at(0, 1);
    case 0x31: return 2 + at(1, 1);
    case 0x32: return 2 + at(0, 2);
    case 0x33: return 1 + 3 * at(0, 1);
    case 0x34: return 8;
    case 0x35: return 20 + at(16, 4);
    case 0x40: return 4 + at(1, 3);
    case 0x5A: return 9;
    default: return 0;
    }
}

// The number of TZX blocks in written bytes: an id and a body whose size its fixed fields or its
// 4-byte length give.
int CountTzxBlocks(std::string_view bytes) {
    ByteReader in(bytes);
    int count = 0;
    try {
        while (!in.atEnd()) {
            const uint8_t id = in.u8();
            const uint64_t size =
                TzxIdHasFixedLayout(id) ? FixedBodySize(id, in) : 4 + ByteReader(in).u32le();
            if (size > in.remaining()) return count + 1;
            in.skip(static_cast<size_t>(size));
            ++count;
        }
    } catch (const ReadPastEnd&) {
        ++count;
    }
    return count;
}

bool IsTargetType(blocktypes type) {
    return type == tzxjumpblock || type == tzxcallblock || type == tzxselectionblock;
}

// Jumps, calls and selections show the group number that their target gets, while the file counts
// TZX blocks. The two part where a TZX block gives no block (a call, selection, archive or
// hardware list without entries) or more than one group (emulation information), so the targets
// are put right once the blocks after them are known. One scope per document read into: the
// tape's document, and a group gathered for folding.
class TTzxTargets {
public:
    // Before a TZX block is read into doc.
    void BeginBlock(const TSpectrumFile& doc) {
        starts_.push_back(int64_t{doc.MaxGroupNumber()} + 1);
    }
    // Before a TZX block is read into a gathered group; outer has just begun the same block.
    void BeginGroupBlock(const TSpectrumFile& group, const TTzxTargets& outer) {
        if (starts_.empty()) outerFirst_ = static_cast<int>(outer.starts_.size()) - 1;
        BeginBlock(group);
    }
    // After the block: the blocks of doc from index first on came from it.
    void NoteTargets(const TSpectrumFile& doc, int first) {
        const int block = static_cast<int>(starts_.size()) - 1;
        for (int i = first; i < doc.BlockCount(); ++i) {
            if (!IsTargetType(doc.GetBlockType(i))) continue;
            const int64_t target = ValuesOf(doc, i).Number(1, INT64_MIN);
            if (target != INT64_MIN) targets_.push_back({i, block, target - starts_[block]});
        }
    }
    // A gathered group that goes to the document unfolded, its blocks appended from index first
    // on and its group numbers raised by base.
    void TakeUnfolded(const TTzxTargets& inner, int64_t base, int first) {
        for (size_t j = 0; j < inner.starts_.size(); ++j)
            starts_[static_cast<size_t>(inner.outerFirst_) + j] = base + inner.starts_[j];
        for (const TEntry& e : inner.targets_)
            targets_.push_back({first + e.index, inner.outerFirst_ + e.block, e.offset});
    }
    // Every target becomes the group of the TZX block its offset names; one beyond either end of
    // the scope keeps its distance from that end.
    void Resolve(TSpectrumFile& doc) const {
        const int64_t end = int64_t{doc.MaxGroupNumber()} + 1;
        const int64_t count = static_cast<int64_t>(starts_.size());
        for (const TEntry& e : targets_) {
            const int64_t t = e.block + e.offset;
            const int64_t group = t < 0        ? starts_.front() + t
                                  : t >= count ? end + (t - count)
                                               : starts_[static_cast<size_t>(t)];
            if (ValuesOf(doc, e.index).Number(1, INT64_MIN) != group)
                SetTzxTarget(doc, e.index, group);
        }
    }
    void Clear() {
        starts_.clear();
        targets_.clear();
        outerFirst_ = 0;
    }

private:
    struct TEntry {
        int index;       // the block in the document
        int block;       // the TZX block it came from, counted in this scope
        int64_t offset;  // the offset the file gave
    };
    std::vector<int64_t> starts_;  // per TZX block: the group number its first block gets
    std::vector<TEntry> targets_;
    int outerFirst_ = 0;  // for a gathered group: its first TZX block in the outer scope
};

int WriteRuleBlockEntry(TTzxWriter& writer, int first, int) { return WriteTzxRuleBlock(writer, first); }

// A pause block of 0 ms would stop the tape and one above 65535 ms would wrap: the first is left
// out, the second split. Only the stop block writes the 0 that stops the tape. The level of a PZX
// pause has no place in the block.
int WritePauseEntry(TTzxWriter& writer, int first, int) {
    if (writer.doc.GetBlockType(first) == tzxstopblock) {
        writer.out.u8(0x20).u16le(0);
        return tzxOk;
    }
    TTzxValues values;
    writer.doc.GetBlockValues(first, values.text);
    WriteTzxPauseBlocks(writer.out, values.Number(1, 0));
    return tzxOk;
}

int WriteMetaBlockEntry(TTzxWriter& writer, int first, int) { return WriteTzxMetaBlock(writer, first); }

// A fragment run (the memory areas a data block was split into) goes out as one standard data block;
// when a turbo or pure-data addition follows the run in its group, with that timing.
int WriteTzxFragmentRun(TTzxWriter& writer, int first, int last, int& next) {
    int runFirst, runLast;
    bool additionFollows;
    GetFragmentRange(writer.doc, first, runFirst, runLast, additionFollows);
    RawBytes merged;
    int pause;
    if (!GetMergedFragments(writer.doc, first, merged, pause)) return tzxInternalError;
    int code;
    if (additionFollows && runLast + 1 <= last) {
        code = WriteTzxBlockWithAddition(writer, standardblock, merged, {}, runLast + 1);
        next = runLast + 2;
    } else {
        code = WriteTzxStandardData(writer, standardblock, merged, {}, pause);
        next = runLast + 1;
    }
    return code;
}

int WriteTzxSingle(TTzxWriter& writer, int index) {
    blocktypes type;
    if (!writer.doc.TryGetBlockType(index, type)) return tzxInternalError;
    if (IsFileInformation(type)) return tzxOk;
    const TTzxBlockWriter write = Tables().writers[type];
    if (!write) {
        writer.state.blocksLeftOut = true;
        return tzxOk;
    }
    if (IsOldOnlyType(type)) writer.state.hasOldOnlyBlocks = true;
    return write(writer, index, index);
}

int WriteTzxGroup(TTzxWriter& writer, int first, int last) {
    int next = first;
    if (HasFragments(writer.doc, first)) {
        const int code = WriteTzxFragmentRun(writer, first, last, next);
        if (code != tzxOk) return code;
    } else {
        int headerIndex = first;
        if (IsHeaderWithAddition(writer.doc, headerIndex) && headerIndex == first && last == first + 1) {
            const blocktypes type = writer.doc.GetBlockType(first);
            if (!IsTapeBlockType(type)) {
                writer.state.blocksLeftOut = true;
                return tzxOk;
            }
            std::string values;
            if (!writer.doc.GetBlockValues(first, values)) return tzxInternalError;
            return WriteTzxBlockWithAddition(writer, type, BlockDataView(writer.doc, first), values,
                                             first + 1);
        }
        blocktypes type;
        if (!writer.doc.TryGetBlockType(first, type)) return tzxInternalError;
        if (const TTzxBlockWriter write = Tables().groupWriters[type]) {
            if (IsOldOnlyType(type)) writer.state.hasOldOnlyBlocks = true;
            return write(writer, first, last);
        }
    }
    // Whatever no group form takes goes block by block, so blocks that have a TZX form of their own
    // are kept and only the others are reported.
    for (int index = next; index <= last; ++index) {
        const int code = WriteTzxSingle(writer, index);
        if (code != tzxOk) return code;
    }
    return tzxOk;
}

// A gathered group goes to the document: folded into one meta block, its targets put right among
// its own blocks first; or, when it cannot be folded or was never closed, as it is, its targets
// then counted among the document's.
void CloseGroup(TSpectrumFile& doc, TSpectrumFile& group, TTzxTargets& targets, TTzxTargets& inner,
                bool fold) {
    if (fold) {
        inner.Resolve(group);
        fold = ImplodeTzxGroup(group, 0);
    }
    if (!fold) targets.TakeUnfolded(inner, doc.MaxGroupNumber(), doc.BlockCount());
    doc.AppendBlocksFrom(group, 0, -1);
    group.Clear();
    inner.Clear();
}

bool ReadTzx(TLoadRequest& request) {
    return LoadTZXFile(request.doc, request.data, request.crcText, request.size,
                       request.showErrors, request.implodeTzxGroups, request.showErrors,
                       request.progress, nullptr) == 0;
}

int WriteTzx(TSaveRequest& request) {
    ByteWriter out(std::move(request.out));
    const int code =
        SaveTZXFile(request.doc, out, request.blocksLeftOut, request.showErrors, request.progress);
    request.out = out.take();
    return code;
}

}  // namespace

bool TzxIdInSet(uint8_t id, const TTzxVersion& version) {
    if (InBothSets(id)) return true;
    if (version.NewIdSet()) return id == 0x18 || id == 0x19 || id == 0x2B || id == 0x4B;
    return id == 0x16 || id == 0x17 || id == 0x34 || id == 0x40;
}

bool TzxIdHasFixedLayout(uint8_t id) {
    return (id >= 0x10 && id <= 0x15) || (id >= 0x20 && id <= 0x28) || (id >= 0x30 && id <= 0x35) ||
           id == 0x40 || id == 0x5A;
}

void RegisterTzxBlockReader(uint8_t id, TTzxBlockReader reader) { Storage().readers[id] = reader; }

void RegisterTzxBlockWriter(blocktypes type, TTzxBlockWriter writer) {
    if (type < BlockTypeCount) Storage().writers[type] = writer;
}

void RegisterTzxGroupWriter(blocktypes firstType, TTzxBlockWriter writer) {
    if (firstType < BlockTypeCount) Storage().groupWriters[firstType] = writer;
}

bool TzxBlockBodySize(uint8_t id, ByteReader body, uint64_t& size) {
    try {
        size = TzxIdHasFixedLayout(id) ? FixedBodySize(id, body) : 4 + uint64_t{body.u32le()};
        return true;
    } catch (const ReadPastEnd&) {
        return false;
    }
}

TTzxBlockReader FindTzxBlockReader(uint8_t id) { return Tables().readers[id]; }

TTzxBlockWriter FindTzxBlockWriter(blocktypes type) {
    return type < BlockTypeCount ? Tables().writers[type] : nullptr;
}

TTzxBlockWriter FindTzxGroupWriter(blocktypes firstType) {
    return firstType < BlockTypeCount ? Tables().groupWriters[firstType] : nullptr;
}

int TzxCodeOfTapeCode(int code) {
    switch (code) {
    case 0: return tzxOk;
    case 1: return tzxInvalidBlockType;
    case 2: return tzxInvalidHeaderLength;
    case 3: return tzxWriteError;
    case 4: return tzxInvalidBlockLength;
    default: return tzxInternalError;
    }
}

uint16_t TzxPauseField(int64_t pause, int64_t& rest) {
    rest = 0;
    if (pause <= 0) return 0;
    if (pause > 65535) {
        rest = pause - 65535;
        return 65535;
    }
    return static_cast<uint16_t>(pause);
}

void WriteTzxPauseBlocks(ByteWriter& out, int64_t milliseconds) {
    while (milliseconds > 0) {
        const int64_t part = std::min<int64_t>(milliseconds, 65535);
        out.u8(0x20).u16le(static_cast<uint32_t>(part));
        milliseconds -= part;
    }
}

int64_t TTzxValues::Number(int index, int64_t defaultValue) const {
    const std::string value = Text(index);
    const std::string_view s = Trimmed(value);
    if (s.empty()) return defaultValue;
    int64_t v = 0;
    if (ParseNumber(s, v)) return v;
    // Hexadecimal forms such as $FF, as the lenient number routine reads them.
    const int32_t lenient = StrToIntDefault(s, INT32_MIN);
    return lenient == INT32_MIN ? defaultValue : lenient;
}

int ReadTzxString(ByteReader& in, std::string& text) {
    text.clear();
    if (!in.has(1)) return tzxUnexpectedEnd;
    const size_t n = in.u8();
    if (!in.has(n)) return tzxUnexpectedEnd;
    text = in.bytes(n);
    return tzxOk;
}

int WriteTzxString(ByteWriter& out, std::string_view text) {
    if (text.size() > 255) return tzxInvalidStringLength;
    out.u8(static_cast<uint32_t>(text.size())).bytes(text);
    return tzxOk;
}

int ReadTzxRuleBlock(TTzxReader& reader, uint8_t id) {
    ByteReader& in = reader.in;
    size_t length;
    if (TzxIdHasFixedLayout(id)) {
        // Blocks of these ids carry no length field: their size follows from their own fields.
        uint64_t size;
        try {
            size = FixedBodySize(id, in);
        } catch (const ReadPastEnd&) {
            return tzxUnexpectedEnd;
        }
        if (size > in.remaining()) return tzxReadError;
        length = static_cast<size_t>(size);
    } else {
        if (!in.has(4)) return tzxUnexpectedEnd;
        const uint32_t stated = in.u32le();
        if (stated > in.remaining()) return tzxReadError;
        length = stated;
    }
    if (length > static_cast<size_t>(INT32_MAX)) return tzxReadError;
    TBlockData data;
    if (length > 0) data = in.bytes(length);
    reader.doc.AddBlock(tzxexceptionruleblock, {int64_t{id}}, std::move(data),
                        static_cast<int>(length), -1, false);
    return tzxOk;
}

int WriteTzxRuleBlock(TTzxWriter& writer, int index) {
    std::string values;
    if (!writer.doc.GetBlockValues(index, values)) return tzxInternalError;
    std::string idText = GetField(values, 1, '\x01');
    idText.erase(0, idText.find_first_not_of(' '));
    const int64_t id = idText.empty() ? -1 : HexToInt64(idText);
    if (id < 0 || id > 255) return tzxInternalError;
    const std::string_view data = BlockDataView(writer.doc, index);
    writer.out.u8(static_cast<uint32_t>(id));
    if (!TzxIdHasFixedLayout(static_cast<uint8_t>(id))) {
        if (data.size() > 0xFFFFFFFFull) return tzxInvalidBlockLength;
        writer.out.u32le(static_cast<uint32_t>(data.size()));
    }
    writer.out.bytes(data);
    // Saved with the version whose id set holds the id, the block reads back with its real reader.
    if (id == 0x18 || id == 0x19 || id == 0x2B) writer.state.NeedVersion(1);
    if (id == 0x4B) writer.state.NeedVersion(2);
    return tzxOk;
}

int WriteTzxMetaBlock(TTzxWriter& writer, int index) {
    const RawBytes* data = writer.doc.GetBlockData(index);
    if (writer.doc.GetBlockType(index) != metablock || !data) return tzxInvalidMetaBlock;
    // Meta blocks may hold meta blocks; a nesting no editor makes is refused before the stack runs out.
    constexpr int MaxMetaDepth = 64;
    if (writer.state.metaDepth >= MaxMetaDepth) return tzxInvalidMetaBlock;
    TSpectrumFile inner;
    if (ReadMetaFile(inner, BlockDataView(writer.doc, index), std::string(), 0, false, nullptr) != 0)
        return tzxInvalidMetaBlock;
    TTzxWriter innerWriter{inner, writer.out, writer.state};
    ++writer.state.metaDepth;
    const int code = WriteTzxBlocks(innerWriter, nullptr);
    --writer.state.metaDepth;
    return code;
}

int ReadTzxBlock(uint8_t id, TTzxReader& reader, bool& readAsRuleBlock) {
    readAsRuleBlock = false;
    const TTzxTables& tables = Tables();
    try {
        if (!TzxIdInSet(id, reader.version)) {
            const int code = ReadTzxRuleBlock(reader, id);
            readAsRuleBlock = code == tzxOk;
            return code;
        }
        if (const TTzxBlockReader read = tables.readers[id]) return read(reader, id);
        // An id of the set that no unit reads yet is kept whole.
        return ReadTzxRuleBlock(reader, id);
    } catch (const ReadPastEnd&) {
        return tzxUnexpectedEnd;
    }
}

namespace {

// The blocks from position 10 of the file into doc. Restart is set when a deferred file may have
// given the reader zeros.
int ReadTzxBlocks(TSpectrumFile& doc, std::string_view data, const TTzxVersion& version,
                  bool implodeGroups, TProgress* progress, TStringList* options,
                  TTzxPreparedBodies* prepared, bool& anyRuleBlock, bool& restart) {
    ByteReader in(data);
    in.skip(10);
    int result = tzxOk;
    TSpectrumFile group;
    TTzxTargets targets, inner;
    int depth = 0;
    size_t cswBudget = CswMaxPulseBytes;
    while (result == tzxOk && !in.atEnd()) {
        if (prepared && !prepared->AtBlock(in.position())) break;
        const uint8_t id = in.u8();
        if (implodeGroups && id == 0x21) ++depth;
        TTzxReader reader{implodeGroups && depth > 0 ? group : doc, in, version, options,
                          &cswBudget, prepared};
        TSpectrumFile& into = reader.doc;
        targets.BeginBlock(doc);
        if (&into == &group) inner.BeginGroupBlock(group, targets);
        const int firstNew = into.BlockCount();
        bool asRule = false;
        result = ReadTzxBlock(id, reader, asRule);
        (&into == &group ? inner : targets).NoteTargets(into, firstNew);
        anyRuleBlock = anyRuleBlock || asRule;
        // A group end that closes no open group leaves the depth at 0.
        if (result == tzxOk && implodeGroups && id == 0x22 && depth > 0 && --depth == 0 &&
            group.BlockCount() > 0)
            CloseGroup(doc, group, targets, inner, true);
        if (progress) progress->SetPosition(static_cast<int64_t>(in.position()));
    }
    // A read that failed in a deferred file may have failed on the parts not read in.
    restart = prepared && prepared->Sparse() && (prepared->Broken() || result != tzxOk);
    if (restart) return result;
    // An unclosed group, or one a failed read cut short, keeps its blocks unfolded.
    if (group.BlockCount() > 0) CloseGroup(doc, group, targets, inner, false);
    targets.Resolve(doc);
    return result;
}

}  // namespace

int LoadTZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors, bool implodeGroups, bool showVersionNote,
                TProgress* progress, TStringList* options) {
    ByteReader in(data);
    int result = tzxOk;
    bool anyRuleBlock = false;
    if (!in.has(10)) {
        result = tzxUnexpectedEnd;
    } else if (in.view(7) != TzxSignature || in.u8() != 0x1A) {
        result = tzxBadSignature;
    } else {
        TTzxVersion version;
        version.major = in.u8();
        version.minor = in.u8();
        doc.AddFileTypeAndVersion(tzxfile, crcText, fileSize, version.Text());
        if (progress) progress->SetMax(static_cast<int64_t>(data.size()));
        const int firstBlock = doc.BlockCount();
        const TStringList optionsBefore = options ? *options : TStringList();
        // The data of a big file's tape blocks is copied on other threads while the records are
        // made; a deferred file is read as the reader goes, its big blocks straight into their
        // buffers.
        TFileBytes* deferred = TFileBytes::Owning(data);
        bool restart = false;
        {
            TTzxPreparedBodies prepared;
            if (prepared.Prepare(data, deferred))
                result = ReadTzxBlocks(doc, data, version, implodeGroups, progress, options,
                                       &prepared, anyRuleBlock, restart);
            else
                result = tzxReadError;
        }
        if (restart) {
            // The scan and the reader saw the blocks otherwise: again, from the whole file.
            std::vector<bool> added(static_cast<size_t>(doc.BlockCount()), false);
            std::fill(added.begin() + firstBlock, added.end(), true);
            doc.DeleteBlocks(added);
            if (options) *options = optionsBefore;
            anyRuleBlock = false;
            if (deferred && !deferred->Complete())
                result = tzxReadError;
            else
                result = ReadTzxBlocks(doc, data, version, implodeGroups, progress, options,
                                       nullptr, anyRuleBlock, restart);
        }
    }
    if (showErrors && result != tzxOk) {
        ShowTzxMessage(showErrors, result);
        return result;
    }
    if (result == tzxOk && showVersionNote && anyRuleBlock)
        UserInterface().ShowMessage(TzxVersionNote);
    return result;
}

namespace {

// The blocks of the document, a group at a time; with measure, how many TZX blocks each group gave.
int WriteTzxGroups(TTzxWriter& writer, TProgress* progress, TTzxLayout* measure) {
    const int count = writer.doc.BlockCount();
    if (progress) progress->SetMax(std::max(0, count - 1));
    int result = tzxOk;
    int index = 0;
    while (result == tzxOk && index < count) {
        const int group = writer.doc.GetGroup(index);
        const size_t start = writer.out.size();
        int first = index, last = index;
        if (writer.doc.GetGroupRange(index, first, last) && last > index) {
            result = WriteTzxGroup(writer, index, last);
            index = last + 1;
        } else {
            result = WriteTzxSingle(writer, index);
            ++index;
        }
        if (measure)
            measure->Add(group, CountTzxBlocks(std::string_view(writer.out.bytes()).substr(start)));
        if (progress) progress->SetPosition(index);
    }
    return result;
}

bool HasTargets(const TSpectrumFile& doc) {
    blocktypes type;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.TryGetBlockType(i, type) && IsTargetType(type)) return true;
    return false;
}

}  // namespace

int WriteTzxBlocks(TTzxWriter& writer, TProgress* progress) {
    if (writer.state.measuring || !HasTargets(writer.doc))
        return WriteTzxGroups(writer, progress, nullptr);
    // Targets are counted over the blocks the file will hold: a first pass writes into scratch
    // (offsets 0, the sizes are the same) and counts the TZX blocks of each group.
    TTzxLayout layout;
    {
        TTzxWriteState scratchState = writer.state;
        scratchState.measuring = true;
        ByteWriter scratch;
        TTzxWriter measure{writer.doc, scratch, scratchState, nullptr};
        WriteTzxGroups(measure, nullptr, &layout);
    }
    TTzxWriter counted{writer.doc, writer.out, writer.state, &layout};
    return WriteTzxGroups(counted, progress, nullptr);
}

bool TzxTargetOffset(TTzxWriter& writer, int index, int64_t target, int16_t& offset) {
    offset = 0;
    // While measuring only the sizes count.
    if (writer.state.measuring) return true;
    const TTzxLayout* layout = writer.layout;
    std::map<int64_t, TTzxLayout::TPlace>::const_iterator own;
    if (layout) own = layout->groups.find(writer.doc.GetGroup(index));
    if (!layout || own == layout->groups.end()) {
        // A writer called on its own, without the file's layout: one TZX block per group.
        const int64_t relative = target - writer.doc.GetGroup(index);
        if (relative < INT16_MIN || relative > INT16_MAX) return false;
        offset = static_cast<int16_t>(relative);
        return true;
    }
    int64_t position;
    const int64_t lastGroup = layout->groups.rbegin()->first;
    if (target < layout->firstWritten) {
        position = target - layout->firstWritten;
    } else if (target > lastGroup) {
        position = layout->total + (target - lastGroup - 1);
    } else {
        const auto at = layout->groups.lower_bound(target);
        position = at->second.position;
        // The target itself is not in the file: the jump goes on to the block after it.
        if (at->first != target || at->second.count == 0) writer.state.blocksLeftOut = true;
    }
    const int64_t relative = position - own->second.position;
    if (relative < INT16_MIN || relative > INT16_MAX) return false;
    offset = static_cast<int16_t>(relative);
    return true;
}

int SaveTZXFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors,
                TProgress* progress) {
    TTzxWriteState state;
    const size_t start = out.size();
    out.bytes(TzxSignature).u8(0x1A).u8(1).u8(13);
    TTzxWriter writer{doc, out, state};
    const int result = WriteTzxBlocks(writer, progress);
    if (result == tzxOk && state.versionNeed > 0) {
        out.patchU8(start + 9, state.versionNeed == 1 ? 20 : 21);
        // Blocks that the raised version no longer reads the same way are in the file.
        if (state.hasOldOnlyBlocks) state.blocksLeftOut = true;
    }
    blocksLeftOut = state.blocksLeftOut;
    ShowTzxMessage(showErrors, result);
    return result;
}

void RegisterTzxFormat() {
    (void)Tables();
    RegisterReader(tzxfile, ReadTzx);
    RegisterDeferredFileReader(tzxfile);
    RegisterWriter(tzxfile, WriteTzx);
}

}  // namespace vc

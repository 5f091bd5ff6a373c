/*
 * Reads and writes the TZX blocks that steer or describe a tape: pauses, groups, jumps, loops,
 * calls, selections, texts, hardware and emulation information, snapshots and glue. A reader
 * checks that enough bytes are left, decodes the block and adds document blocks; a writer takes
 * the values back out of the description text and encodes them. TZX lists with several entries
 * become one document group with a block per entry, and their writers therefore get a range of
 * blocks. Jump, call and selection targets are relative in the file but absolute group numbers in
 * the document, so they have to be adjusted when groups move. RegisterTzxControlBlocks connects
 * all of this and must run before such blocks are loaded or saved.
 */
#include "formats/tape/tzxcontrol.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxvalues.h"
#include "formats/tape/tzxwords.h"

namespace vc {

namespace {

std::string HexInBrackets(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "(%2.2x)", value & 0xFF);
    return text;
}

// A number as the writers read unknown names: hexadecimal, also in the bracketed form the readers
// show ("(1e)"), so such a name reads back as the number it came from. -1 when it is none.
int64_t HexName(std::string_view name) {
    name = Trimmed(name);
    if (name.size() >= 2 && name.front() == '(' && name.back() == ')')
        name = Trimmed(name.substr(1, name.size() - 2));
    if (name.empty()) return -1;
    return HexToInt64(name);
}

// Position of a name in a "|"-joined list, -1 when absent.
int FindInBarList(std::string_view list, std::string_view name) {
    // Positions count from 0 and case is ignored: "sna" in "Z80|SNA|unknown" is at 1.
    int position = 0;
    size_t start = 0;
    while (true) {
        const size_t bar = list.find('|', start);
        const std::string_view item =
            list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (SameTextIgnoringCase(item, name)) return position;
        if (bar == std::string_view::npos) return -1;
        start = bar + 1;
        ++position;
    }
}

std::string BarListItem(std::string_view list, int position) {
    // GetField counts from 1 and the positions here from 0, hence the added 1 below.
    if (position < 0) return {};
    return GetField(list, position + 1, '|');
}

// An empty list is counted as having no items here, so no id can match an item in it.
int BarListCount(std::string_view list) { return list.empty() ? 0 : FieldCount(list, '|'); }

// The offset a target group is written as, in TZX blocks from the block's own; false when it does
// not fit the 16-bit field.
bool TargetOffset(TTzxWriter& w, int index, const TTzxValues& v, int16_t& offset) {
    // The target is the first value of each of the three block types that have one. A value that
    // cannot be read counts as group 0.
    return TzxTargetOffset(w, index, v.Number(1, 0), offset);
}

bool HasType(const TSpectrumFile& doc, int index, blocktypes type) {
    blocktypes actual;
    return doc.TryGetBlockType(index, actual) && actual == type;
}

// ---- 0x20: pause or stop the tape -----------------------------------------------------------------

int ReadTzxPause(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    const int64_t pause = r.in.u16le();
    // In TZX a pause of 0 is the command to stop the tape, so it becomes a block type of its own
    // and not a pause of no length.
    if (pause > 0)
        r.doc.AddInfoBlock(tzxpauseblock, {pause}, false);
    else
        r.doc.AddPlainBlock(tzxstopblock, false);
    return tzxOk;
}

// ---- 0x21, 0x22: groups ---------------------------------------------------------------------------

int ReadTzxGroupStart(TTzxReader& r, uint8_t) {
    std::string name;
    const int code = ReadTzxString(r.in, name);
    if (code != tzxOk) return code;
    r.doc.AddInfoBlock(tzxgroupstartblock, {std::move(name)}, false);
    return tzxOk;
}

int WriteTzxGroupStart(TTzxWriter& w, int first, int) {
    // The text goes to a separate buffer first, so a string that cannot be written leaves no lone
    // id byte in the output.
    ByteWriter body;
    const int code = WriteTzxString(body, ValuesOf(w.doc, first).Text(1));
    if (code != tzxOk) return code;
    w.out.u8(0x21).bytes(body.bytes());
    return tzxOk;
}

int ReadTzxGroupEnd(TTzxReader& r, uint8_t) {
    r.doc.AddPlainBlock(tzxgroupendblock, false);
    return tzxOk;
}

// ---- 0x23 .. 0x28: jumps, loops, calls, selections ------------------------------------------------

int ReadTzxJump(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    // The offset is signed: the bytes FF FF mean -1, the group before this one.
    const int16_t offset = static_cast<int16_t>(r.in.u16le());
    r.doc.AddInfoBlock(tzxjumpblock, {int64_t{TzxTargetGroup(r.doc, offset)}}, false);
    return tzxOk;
}

int WriteTzxJump(TTzxWriter& w, int first, int) {
    int16_t offset;
    // The offset is worked out before the id byte is written, so a target out of range leaves the
    // output unchanged.
    if (!TargetOffset(w, first, ValuesOf(w.doc, first), offset)) return tzxInvalidAdditionalInfo;
    w.out.u8(0x23).u16le(static_cast<uint16_t>(offset));
    return tzxOk;
}

int ReadTzxLoopStart(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    r.doc.AddInfoBlock(tzxloopstartblock, {int64_t{r.in.u16le()}}, false);
    return tzxOk;
}

int WriteTzxLoopStart(TTzxWriter& w, int first, int) {
    w.out.u8(0x24).u16le(static_cast<uint32_t>(ValuesOf(w.doc, first).Number(1, 0)));
    return tzxOk;
}

int ReadTzxLoopEnd(TTzxReader& r, uint8_t) {
    r.doc.AddPlainBlock(tzxloopendblock, false);
    return tzxOk;
}

int ReadTzxCallSequence(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    const size_t n = r.in.u16le();
    // One check covers all the offsets, so the loop cannot run out of data after part of the group
    // has been added.
    if (!r.in.has(2 * n)) return tzxUnexpectedEnd;
    // Every call of the block counts from the block's own group.
    const int base = TzxTargetGroup(r.doc, 0);
    for (size_t i = 0; i < n; ++i) {
        const int16_t offset = static_cast<int16_t>(r.in.u16le());
        // The last argument puts the block into the group of the one before it. The first call
        // opens a new group and the others join it; a list of no calls adds nothing.
        r.doc.AddInfoBlock(tzxcallblock, {int64_t{base} + offset}, i > 0);
    }
    return tzxOk;
}

int WriteTzxCallSequence(TTzxWriter& w, int first, int last) {
    const int n = last - first + 1;
    if (n < 0 || n > 65535) return 17;  // "Too many calls (max. 65535)!"
    ByteWriter body;
    for (int i = first; i <= last; ++i) {
        // Each block in the range has to be a call, because a TZX call sequence cannot hold
        // anything else.
        if (!HasType(w.doc, i, tzxcallblock)) return tzxInternalError;
        int16_t offset;
        if (!TargetOffset(w, i, ValuesOf(w.doc, i), offset)) return tzxInvalidAdditionalInfo;
        body.u16le(static_cast<uint16_t>(offset));
    }
    w.out.u8(0x26).u16le(static_cast<uint32_t>(n)).bytes(body.bytes());
    return tzxOk;
}

int ReadTzxReturn(TTzxReader& r, uint8_t) {
    r.doc.AddPlainBlock(tzxreturnblock, false);
    return tzxOk;
}

// Skips what a block's stated length holds beyond the entries read, so that bytes inside the block
// are never taken for the next block; a length shorter than the entries is not held against them.
int SkipToStatedEnd(ByteReader& in, size_t bodyStart, size_t statedLength) {
    // With a stated length of 20 and 15 bytes read, 5 more are skipped. If fewer than that are
    // left, the file ends inside the block.
    const size_t consumed = in.position() - bodyStart;
    if (statedLength <= consumed) return tzxOk;
    if (!in.has(statedLength - consumed)) return tzxUnexpectedEnd;
    in.skip(statedLength - consumed);
    return tzxOk;
}

// Entries are gathered first, so a broken list adds no part of itself.
int ReadTzxSelect(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    const size_t length = r.in.u16le();
    // The stated length counts from here, with the number of entries included, so the position is
    // taken before that byte is read.
    const size_t start = r.in.position();
    if (!r.in.has(1)) return tzxUnexpectedEnd;
    const int n = r.in.u8();
    std::vector<std::pair<int16_t, std::string>> entries(static_cast<size_t>(n));
    for (auto& [offset, text] : entries) {
        if (!r.in.has(2)) return tzxUnexpectedEnd;
        offset = static_cast<int16_t>(r.in.u16le());
        const int code = ReadTzxString(r.in, text);
        if (code != tzxOk) return code;
    }
    const int code = SkipToStatedEnd(r.in, start, length);
    if (code != tzxOk) return code;
    // As with calls, the base is fixed before the first block is added, because the offsets are
    // relative to the group these entries are about to form.
    const int base = TzxTargetGroup(r.doc, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        r.doc.AddInfoBlock(tzxselectionblock,
                           {int64_t{base} + entries[i].first, std::move(entries[i].second)}, i > 0);
    return tzxOk;
}

int WriteTzxSelect(TTzxWriter& w, int first, int last) {
    const int n = last - first + 1;
    if (n < 0 || n > 255) return 46;  // "Too many select definitions (max. 255)!"
    ByteWriter body;
    body.u8(static_cast<uint32_t>(n));
    for (int i = first; i <= last; ++i) {
        if (!HasType(w.doc, i, tzxselectionblock)) return tzxInternalError;
        const TTzxValues v = ValuesOf(w.doc, i);
        int16_t offset;
        if (!TargetOffset(w, i, v, offset)) return tzxInvalidAdditionalInfo;
        body.u16le(static_cast<uint16_t>(offset));
        const int code = WriteTzxString(body, v.Text(2));
        if (code != tzxOk) return code;
    }
    // The body already includes the count byte, as the reader expects, and its size has to fit the
    // 16-bit length field. 255 entries with long texts can exceed that.
    if (body.size() > 65535) return tzxWriteError;
    w.out.u8(0x28).u16le(static_cast<uint32_t>(body.size())).bytes(body.bytes());
    return tzxOk;
}

// ---- 0x2A, 0x2B: stop in 48K mode, signal level ---------------------------------------------------

// Both blocks start with a length of the rest; it is followed, so a block that holds more than its
// usual body does not throw the reader off.
int ReadTzxStop48K(TTzxReader& r, uint8_t) {
    if (!r.in.has(4)) return tzxUnexpectedEnd;
    const uint32_t length = r.in.u32le();
    if (!r.in.has(length)) return tzxUnexpectedEnd;
    r.in.skip(length);
    r.doc.AddPlainBlock(tzxstoptape48kblock, false);
    return tzxOk;
}

int WriteTzxStop48K(TTzxWriter& w, int, int) {
    w.out.u8(0x2A).u32le(0);
    return tzxOk;
}

int ReadTzxSignalLevel(TTzxReader& r, uint8_t) {
    // Four bytes of length and at least one for the level itself.
    if (!r.in.has(5)) return tzxUnexpectedEnd;
    const uint32_t length = r.in.u32le();
    // A length of 0 has no level byte and would also make length - 1 below wrap round to a huge
    // number.
    if (length < 1) return tzxInvalidBlockLength;
    if (!r.in.has(length)) return tzxUnexpectedEnd;
    const uint8_t level = r.in.u8();
    r.in.skip(length - 1);
    // LevelTexts is indexed with this value, so anything above 1 has to be turned away first.
    if (level > 1) return 18;  // "Invalid signal level!"
    r.doc.AddInfoBlock(cswsetsignallevel, {std::string(LevelTexts[level])}, false);
    return tzxOk;
}

int WriteTzxSignalLevel(TTzxWriter& w, int first, int) {
    // The same version request is made for hardware names found just in the 1.20 table.
    w.state.NeedVersion(1);
    const int level = FindSignalLevel(Trimmed(ValuesOf(w.doc, first).Text(1)));
    if (level < 0) return 18;
    w.out.u8(0x2B).u32le(1).u8(static_cast<uint32_t>(level));
    return tzxOk;
}

// ---- 0x30 .. 0x33: texts, messages, archive and hardware information ------------------------------

int ReadTzxText(TTzxReader& r, uint8_t) {
    std::string text;
    const int code = ReadTzxString(r.in, text);
    if (code != tzxOk) return code;
    r.doc.AddInfoBlock(tzxtextblock, {std::move(text)}, false);
    return tzxOk;
}

int WriteTzxText(TTzxWriter& w, int first, int) {
    ByteWriter body;
    const int code = WriteTzxString(body, ValuesOf(w.doc, first).Text(1));
    if (code != tzxOk) return code;
    w.out.u8(0x30).bytes(body.bytes());
    return tzxOk;
}

// The file has the seconds before the text, but the description has the text as value 1 and the
// seconds as value 2. WriteTzxMessage swaps them back.
int ReadTzxMessage(TTzxReader& r, uint8_t) {
    if (!r.in.has(1)) return tzxUnexpectedEnd;
    const int64_t seconds = r.in.u8();
    std::string text;
    const int code = ReadTzxString(r.in, text);
    if (code != tzxOk) return code;
    r.doc.AddInfoBlock(tzxmessageblock, {std::move(text), seconds}, false);
    return tzxOk;
}

int WriteTzxMessage(TTzxWriter& w, int first, int) {
    const TTzxValues v = ValuesOf(w.doc, first);
    ByteWriter body;
    body.u8(static_cast<uint32_t>(v.Number(2, 0)));
    const int code = WriteTzxString(body, v.Text(1));
    if (code != tzxOk) return code;
    w.out.u8(0x31).bytes(body.bytes());
    return tzxOk;
}

int ReadTzxArchiveInfo(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    const size_t length = r.in.u16le();
    const size_t start = r.in.position();
    if (!r.in.has(1)) return tzxUnexpectedEnd;
    const int n = r.in.u8();
    // As for selections, the items are gathered first, and a list that breaks off adds neither
    // blocks nor options.
    std::vector<std::pair<int, std::string>> items(static_cast<size_t>(n));
    for (auto& [id, text] : items) {
        if (!r.in.has(1)) return tzxUnexpectedEnd;
        id = r.in.u8();
        const int code = ReadTzxString(r.in, text);
        if (code != tzxOk) return code;
    }
    const int code = SkipToStatedEnd(r.in, start, length);
    if (code != tzxOk) return code;
    for (size_t i = 0; i < items.size(); ++i) {
        auto& [id, text] = items[i];
        std::string name, secondName;
        GetArchiveInfoName(id, name, secondName);
        // An id without a row in the table adds no option, but still gets its block below, with
        // the number in brackets as its name.
        for (int row = 0; row < 12; ++row)
            if (ArchiveInfoItems[row].id == id) {
                // This has to come before the block is added, because the text is moved away
                // there.
                AddArchiveInfoOption(r.options, row, text);
                break;
            }
        r.doc.AddInfoBlock(tzxarchiveblock, {std::move(name), std::move(text)}, i > 0);
    }
    return tzxOk;
}

int WriteTzxArchiveInfo(TTzxWriter& w, int first, int last) {
    const int n = last - first + 1;
    if (n < 0 || n > 255) return 47;  // "Too many archive info items (max. 255)!"
    ByteWriter body;
    body.u8(static_cast<uint32_t>(n));
    for (int i = first; i <= last; ++i) {
        if (!HasType(w.doc, i, tzxarchiveblock)) return tzxInternalError;
        const TTzxValues v = ValuesOf(w.doc, i);
        int id = 0;
        // The result is not needed: a name missing from the table still sets the id, from the
        // hexadecimal number it shows.
        FindArchiveInfoId(v.Text(1), id);
        body.u8(static_cast<uint32_t>(id));
        const int code = WriteTzxString(body, v.Text(2));
        if (code != tzxOk) return code;
    }
    if (body.size() > 65535) return 21;  // "Archive info too big!"
    w.out.u8(0x32).u16le(static_cast<uint32_t>(body.size())).bytes(body.bytes());
    return tzxOk;
}

int ReadTzxHardwareInfo(TTzxReader& r, uint8_t) {
    if (!r.in.has(1)) return tzxUnexpectedEnd;
    const size_t n = r.in.u8();
    // Each entry is three bytes: type, id and usage.
    if (!r.in.has(3 * n)) return tzxUnexpectedEnd;
    const bool newTable = r.version.NewIdSet();
    // The version of the file decides which table gives the numbers their names, so the same pair
    // can read differently in an older file.
    const hardwarearrayelement* table = newTable ? HardwareTypes120 : HardwareTypes113;
    const int highest = newTable ? HighestHardwareType120 : HighestHardwareType113;
    for (size_t i = 0; i < n; ++i) {
        const int type = r.in.u8();
        const int id = r.in.u8();
        const int usage = r.in.u8();
        std::string typeName, idName;
        GetHardwareNames(table, highest, type, id, typeName, idName);
        // There are texts for usage 0 to 3. A higher number leaves the third value empty.
        r.doc.AddInfoBlock(tzxhardwareblock,
                           {std::move(typeName), std::move(idName),
                            usage <= 3 ? BarListItem(HardwareUsageTexts, usage) : std::string()},
                           i > 0);
    }
    return tzxOk;
}

int WriteTzxHardwareInfo(TTzxWriter& w, int first, int last) {
    const int n = last - first + 1;
    if (n < 0 || n > 255) return 22;  // "Too many hardware ids (max. 255)!"
    ByteWriter body;
    body.u8(static_cast<uint32_t>(n));
    for (int i = first; i <= last; ++i) {
        if (!HasType(w.doc, i, tzxhardwareblock)) return tzxInternalError;
        const TTzxValues v = ValuesOf(w.doc, i);
        int type = 0, id = 0;
        // The older table is tried first, so the newer version is requested only for names that
        // need it. If neither table knows the pair, the numbers from the second search are
        // written, which are read from the bracketed hexadecimal form.
        if (!FindHardwareIds(HardwareTypes113, HighestHardwareType113, v.Text(1), v.Text(2), type,
                             id) &&
            FindHardwareIds(HardwareTypes120, HighestHardwareType120, v.Text(1), v.Text(2), type, id))
            w.state.NeedVersion(1);
        body.u8(static_cast<uint32_t>(type)).u8(static_cast<uint32_t>(id));
        body.u8(static_cast<uint32_t>(FindHardwareUsage(v.Text(3))));
    }
    w.out.u8(0x33).bytes(body.bytes());
    return tzxOk;
}

// ---- 0x34: emulation information (files below 1.20) -----------------------------------------------

constexpr std::string_view RefreshDelayName = "Screen refresh delay";
constexpr std::string_view InterruptFrequencyName = "Interrupt frequency";
// Rows of EmulationFlags are counted from 1 here. This one has a field of two bits with four
// words, where the others are answered with no or yes.
constexpr int VideoSyncRow = 4;

// The body is 8 bytes: two of flags, one of delay, two of frequency and three that are skipped. It
// gives three separate blocks for single settings and then one group of 11 entries: the nine
// flags, the delay and the frequency.
int ReadTzxEmulationInfo(TTzxReader& r, uint8_t) {
    if (!r.in.has(8)) return tzxUnexpectedEnd;
    const uint16_t flags = r.in.u16le();
    const int64_t delay = r.in.u8();
    const int64_t frequency = r.in.u16le();
    r.in.skip(3);
    // The three settings come from bit 0, bit 1 and bits 3 and 4. Flags of 18, binary 10010, give
    // words 0, 1 and 2 in that order.
    r.doc.AddInfoBlock(rreginfo, {std::string(NoYesTexts[flags & 1])}, false);
    r.doc.AddInfoBlock(ldirinfo, {std::string(NoYesTexts[(flags >> 1) & 1])}, false);
    r.doc.AddInfoBlock(videosyncinfo, {std::string(SyncTexts[(flags >> 3) & 3])}, false);
    for (int row = 1; row <= 9; ++row) {
        const bitmaskdescriptor& flag = EmulationFlags[row - 1];
        const int bits = (flags >> flag.shift) & flag.mask;
        // The masks keep the index inside the tables of four and two words, whatever the
        // descriptor's own mask lets through.
        const char* word = row == VideoSyncRow ? SyncTexts[bits & 3] : NoYesTexts[bits & 1];
        // The first row opens the group; the later rows and the two numbers after the loop join
        // it.
        r.doc.AddInfoBlock(tzxemulationblock, {std::string(flag.text), std::string(word)}, row > 1);
    }
    r.doc.AddInfoBlock(tzxemulationblock, {std::string(RefreshDelayName), std::to_string(delay)},
                       true);
    r.doc.AddInfoBlock(tzxemulationblock,
                       {std::string(InterruptFrequencyName), std::to_string(frequency)}, true);
    return tzxOk;
}

// The word's index in a table; the last match counts, so "Normal" is video synchronisation 2.
int FindLastWord(const char* const* table, int count, std::string_view word) {
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (SameTextIgnoringCase(table[i], word)) found = i;
    return found;
}

// Entries are recognised by name and may come in any order. A flag without an entry stays 0, and
// so do the delay and frequency.
int WriteTzxEmulationInfo(TTzxWriter& w, int first, int last) {
    uint16_t flags = 0;
    int64_t delay = 0, frequency = 0;
    for (int i = first; i <= last; ++i) {
        if (!HasType(w.doc, i, tzxemulationblock)) return tzxInternalError;
        const TTzxValues v = ValuesOf(w.doc, i);
        const std::string name(Trimmed(v.Text(1)));
        const std::string word(Trimmed(v.Text(2)));
        int row = 0;
        if (FindEmulationFlag(name, row)) {
            const int value = row == VideoSyncRow ? FindLastWord(SyncTexts, 4, word)
                                                  : FindLastWord(NoYesTexts, 2, word);
            // An unknown word sets nothing rather than every bit of the mask.
            if (value > 0) SetEmulationFlag(row, value, flags);
        } else if (SameTextIgnoringCase(name, RefreshDelayName)) {
            // An entry that is there but holds no number gives a delay of 1, and the frequency
            // below likewise falls back to 50.
            delay = v.Number(2, 1);
        } else if (SameTextIgnoringCase(name, InterruptFrequencyName)) {
            frequency = v.Number(2, 50);
        } else {
            return 23;  // "Invalid emulation info parameters!"
        }
    }
    // The fields have the order and widths ReadTzxEmulationInfo expects, with zeros for the three
    // bytes it skips.
    w.out.u8(0x34).u16le(flags).u8(static_cast<uint32_t>(delay));
    w.out.u16le(static_cast<uint32_t>(frequency)).fill(3, 0);
    return tzxOk;
}

// ---- 0x40: snapshot (files below 1.20) ------------------------------------------------------------

constexpr std::string_view SnapshotTypes = "Z80|SNA|unknown";

int ReadTzxSnapshot(TTzxReader& r, uint8_t) {
    if (!r.in.has(4)) return tzxUnexpectedEnd;
    const int type = r.in.u8();
    const size_t length = r.in.u24le();
    if (!r.in.has(length)) return tzxUnexpectedEnd;
    TBlockData data;
    if (length > 0) data = r.in.bytes(length);
    // Types from 2 up all become "unknown", so their number is not kept, and WriteTzxSnapshot
    // refuses such a block with code 24.
    r.doc.AddBlock(tzxsnapshotblock, {BarListItem(SnapshotTypes, std::min(type, 2))},
                   std::move(data), static_cast<int>(length), -1, false);
    return tzxOk;
}

int WriteTzxSnapshot(TTzxWriter& w, int first, int) {
    const int type = FindInBarList(SnapshotTypes, Trimmed(ValuesOf(w.doc, first).Text(1)));
    if (type < 0 || type > 1) return 24;  // "Invalid snapshot type!"
    const std::string_view data = BlockDataView(w.doc, first);
    // The length field has three bytes, so 16777215 is the most it can state.
    if (data.size() > 0xFFFFFF) return tzxInvalidBlockLength;
    w.out.u8(0x40).u8(static_cast<uint32_t>(type)).u24le(static_cast<uint32_t>(data.size()));
    w.out.bytes(data);
    return tzxOk;
}

// ---- 0x5A: glue -----------------------------------------------------------------------------------

int ReadTzxGlue(TTzxReader& r, uint8_t) {
    if (!r.in.has(9)) return tzxUnexpectedEnd;
    // A second TZX file appended to the first begins with "ZXTape!" and 0x1A. Its Z is 0x5A and
    // has been taken as the block id, so the check starts at the X.
    if (r.in.view(6) != "XTape!" || r.in.u8() != 0x1A) return tzxBadSignature;
    // These are the version bytes of the appended header. They are passed over, and the version in
    // use stays that of the first header.
    r.in.skip(2);
    r.doc.AddPlainBlock(tzxskipblock, false);
    return tzxOk;
}

}  // namespace

bool FindEmulationFlag(std::string_view name, int& index) {
    for (int i = 0; i < 9; ++i)
        if (SameTextIgnoringCase(EmulationFlags[i].text, name)) {
            // The index counts from 1, as SetEmulationFlag expects, and is left alone when the
            // name is unknown.
            index = i + 1;
            return true;
        }
    return false;
}

// Bits are only added, never cleared, so the caller starts from 0. The mask keeps a value that is
// too large out of the neighbouring flags.
void SetEmulationFlag(int index, int value, uint16_t& flags) {
    if (index < 1 || index > 9) return;
    const bitmaskdescriptor& flag = EmulationFlags[index - 1];
    flags = static_cast<uint16_t>(flags | ((value & flag.mask) << flag.shift));
}

int FindHardwareUsage(std::string_view text) {
    // An unknown or missing text is written as usage 0.
    return std::max(0, FindInBarList(HardwareUsageTexts, Trimmed(text)));
}

void GetArchiveInfoName(int id, std::string& name, std::string& secondName) {
    for (const TArchiveInfoItem& item : ArchiveInfoItems)
        if (item.id == id) {
            name = item.name;
            secondName = item.secondName;
            return;
        }
    // The bracketed number is a form FindArchiveInfoId can read back: id 30 is shown as "(1e)" and
    // becomes 30 again.
    name = HexInBrackets(id);
    secondName.clear();
}

// The id is set in either case; the result only tells whether the name was in the table, with its
// row or -1.
int FindArchiveInfoId(std::string_view name, int& id) {
    const std::string_view trimmed = Trimmed(name);
    for (int row = 0; row < 12; ++row)
        if (SameTextIgnoringCase(ArchiveInfoItems[row].name, trimmed)) {
            id = ArchiveInfoItems[row].id;
            return row;
        }
    // The mask keeps the id to one byte. An empty name gives -1 and so becomes 255.
    id = static_cast<int>(static_cast<uint64_t>(HexName(trimmed)) & 0xFF);
    return -1;
}

void GetHardwareNames(const hardwarearrayelement* table, int highestType, int type, int id,
                      std::string& typeName, std::string& idName) {
    // The type indexes the table below, so it is checked first. The ids of an unknown type have no
    // names either, and both are shown as numbers.
    if (type < 0 || type > highestType) {
        typeName = HexInBrackets(type);
        idName = HexInBrackets(id);
        return;
    }
    typeName = table[type].typeName;
    // An id past the end of the type's list is shown as a number beside the known type name: with
    // three ids in the list, 2 has a name and 3 becomes "(03)".
    idName = id >= 0 && id < BarListCount(table[type].ids) ? BarListItem(table[type].ids, id)
                                                          : HexInBrackets(id);
}

// True means that both names were found. On false, type and id are still set as far as they can be
// read, so a caller may write them anyway.
bool FindHardwareIds(const hardwarearrayelement* table, int highestType, std::string_view typeName,
                     std::string_view idName, int& type, int& id) {
    typeName = Trimmed(typeName);
    idName = Trimmed(idName);
    auto asByte = [](std::string_view text) {
        return static_cast<int>(static_cast<uint64_t>(HexName(text)) & 0xFF);
    };
    for (int t = 0; t <= highestType; ++t) {
        if (!SameTextIgnoringCase(table[t].typeName, typeName)) continue;
        type = t;
        const int position = FindInBarList(table[t].ids, idName);
        if (position >= 0) {
            id = position;
            return true;
        }
        // The type is known but the id is not, so the search ends here with the id read as a
        // number. "(2a)" gives 42.
        id = asByte(idName);
        return false;
    }
    type = asByte(typeName);
    id = asByte(idName);
    return false;
}

void AddArchiveInfoOption(TStringList* options, int row, std::string_view value) {
    // A row without a second name has no option to set, and callers without a list pass null.
    if (!options || row < 0 || row >= 12 || !*ArchiveInfoItems[row].secondName) return;
    // The list holds pairs: the option's name and, right after it, the value closed by the
    // character 1.
    options->push_back(ArchiveInfoItems[row].secondName);
    options->push_back(std::string(value) + '\x01');
}

// A block about to be added gets the next free group number, and offsets count from that. If the
// highest group is 4, the new one is 5 and an offset of -1 means 4.
int TzxTargetGroup(const TSpectrumFile& doc, int offset) { return doc.MaxGroupNumber() + 1 + offset; }

void SetTzxTarget(TSpectrumFile& doc, int index, int64_t target) {
    blocktypes type;
    if (!doc.TryGetBlockType(index, type) ||
        (type != tzxjumpblock && type != tzxcallblock && type != tzxselectionblock))
        return;
    TBlockArgs args{target};
    // The description is built anew from its arguments, so a selection's text has to be passed
    // along or it would be lost.
    if (type == tzxselectionblock) args.push_back(ValuesOf(doc, index).Text(2));
    std::string name, info;
    if (!FormatBlockDescription(type, args, name, info)) return;
    doc.SetNameText(index, name);
    doc.SetInfoText(index, info);
}

void ShiftTzxTargets(TSpectrumFile& doc, int fromGroup, int delta) {
    if (delta == 0) return;
    RenumberTzxTargets(doc, [fromGroup, delta](int64_t target) {
        // When groups from 5 on move by 2, a target of 4 stays and a target of 5 becomes 7.
        return target < fromGroup ? target : target + delta;
    });
}

void RenumberTzxTargets(TSpectrumFile& doc, const std::function<int64_t(int64_t)>& newGroup) {
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const blocktypes type = doc.GetBlockType(i);
        if (type != tzxjumpblock && type != tzxcallblock && type != tzxselectionblock) continue;
        const TTzxValues v = ValuesOf(doc, i);
        // INT64_MIN stands for a target that cannot be read as a number. Such a block is left as
        // it is.
        const int64_t target = v.Number(1, INT64_MIN);
        if (target == INT64_MIN) continue;
        const int64_t moved = newGroup(target);
        // Descriptions are only rebuilt for targets that really change.
        if (moved == target) continue;
        TBlockArgs args{moved};
        if (type == tzxselectionblock) args.push_back(v.Text(2));
        std::string name, info;
        if (!FormatBlockDescription(type, args, name, info)) continue;
        doc.SetNameText(i, name);
        doc.SetInfoText(i, info);
    }
}

void RegisterTzxControlBlocks() {
    // These hooks let the document keep targets right when its groups are shifted or renumbered,
    // without knowing about TZX itself.
    TSpectrumFile::GroupsShiftedHook = ShiftTzxTargets;
    TSpectrumFile::GroupsRenumberedHook = RenumberTzxTargets;
    RegisterTzxBlockReader(0x20, ReadTzxPause);
    RegisterTzxBlockReader(0x21, ReadTzxGroupStart);
    RegisterTzxBlockReader(0x22, ReadTzxGroupEnd);
    RegisterTzxBlockReader(0x23, ReadTzxJump);
    RegisterTzxBlockReader(0x24, ReadTzxLoopStart);
    RegisterTzxBlockReader(0x25, ReadTzxLoopEnd);
    RegisterTzxBlockReader(0x26, ReadTzxCallSequence);
    RegisterTzxBlockReader(0x27, ReadTzxReturn);
    RegisterTzxBlockReader(0x28, ReadTzxSelect);
    RegisterTzxBlockReader(0x2A, ReadTzxStop48K);
    RegisterTzxBlockReader(0x2B, ReadTzxSignalLevel);
    RegisterTzxBlockReader(0x30, ReadTzxText);
    RegisterTzxBlockReader(0x31, ReadTzxMessage);
    RegisterTzxBlockReader(0x32, ReadTzxArchiveInfo);
    RegisterTzxBlockReader(0x33, ReadTzxHardwareInfo);
    RegisterTzxBlockReader(0x34, ReadTzxEmulationInfo);
    RegisterTzxBlockReader(0x40, ReadTzxSnapshot);
    RegisterTzxBlockReader(0x5A, ReadTzxGlue);

    // Pause and stop blocks are written by the TZX unit itself.
    RegisterTzxBlockWriter(tzxgroupstartblock, WriteTzxGroupStart);
    // Blocks that consist of the id byte alone need no function of their own.
    RegisterTzxBlockWriter(tzxgroupendblock, [](TTzxWriter& w, int, int) {
        w.out.u8(0x22);
        return int{tzxOk};
    });
    RegisterTzxBlockWriter(tzxjumpblock, WriteTzxJump);
    RegisterTzxBlockWriter(tzxloopstartblock, WriteTzxLoopStart);
    RegisterTzxBlockWriter(tzxloopendblock, [](TTzxWriter& w, int, int) {
        w.out.u8(0x25);
        return int{tzxOk};
    });
    RegisterTzxBlockWriter(tzxcallblock, WriteTzxCallSequence);
    RegisterTzxBlockWriter(tzxreturnblock, [](TTzxWriter& w, int, int) {
        w.out.u8(0x27);
        return int{tzxOk};
    });
    RegisterTzxBlockWriter(tzxselectionblock, WriteTzxSelect);
    RegisterTzxBlockWriter(tzxstoptape48kblock, WriteTzxStop48K);
    RegisterTzxBlockWriter(cswsetsignallevel, WriteTzxSignalLevel);
    RegisterTzxBlockWriter(tzxtextblock, WriteTzxText);
    RegisterTzxBlockWriter(tzxmessageblock, WriteTzxMessage);
    RegisterTzxBlockWriter(tzxarchiveblock, WriteTzxArchiveInfo);
    RegisterTzxBlockWriter(tzxhardwareblock, WriteTzxHardwareInfo);
    RegisterTzxBlockWriter(tzxemulationblock, WriteTzxEmulationInfo);
    RegisterTzxBlockWriter(tzxsnapshotblock, WriteTzxSnapshot);

    // These five types store a whole group as one TZX block with a count or fixed list of entries.
    // They are also registered as block writers above, where a lone entry is simply a range of
    // one.
    RegisterTzxGroupWriter(tzxcallblock, WriteTzxCallSequence);
    RegisterTzxGroupWriter(tzxselectionblock, WriteTzxSelect);
    RegisterTzxGroupWriter(tzxarchiveblock, WriteTzxArchiveInfo);
    RegisterTzxGroupWriter(tzxhardwareblock, WriteTzxHardwareInfo);
    RegisterTzxGroupWriter(tzxemulationblock, WriteTzxEmulationInfo);
}

}  // namespace vc

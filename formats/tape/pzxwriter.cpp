// PZX writer: every tape-like block of the document becomes pulses. Ordinary tape blocks get the ROM
// loader's timing, turbo and pure-data blocks their stored timing, TZX pulse, tone, pause and
// generalized-data blocks their own pulses, CSW recordings their runs, and the PZX-shaped blocks the
// reader makes are written back as they were. Chunks are collected first and appended to the
// stream only when the whole document went through.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "formats/tape/pzxformat.h"
#include "formats/tape/pzxpulselist.h"
#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxdatablocks.h"
#include "formats/tape/tzxformat.h"
#include "formats/tape/tzxvalues.h"
#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"
#include "model/blockgroups.h"
#include "model/headerrecords.h"

namespace vc {

namespace {

// The longest pause one PAUS chunk holds, in milliseconds (31 bits of T-states).
constexpr int64_t LongestPauseMs = TPzxPulseList::LongestPulse / PzxTStatesPerMs;
// 268435455 bytes are 2147483640 bits, so the bit count of a DATA chunk stays below bit 31, which
// carries the initial level.
constexpr int64_t LargestDataBytes = 268435455;
// The length is given because the literal holds zero bytes. It is a complete chunk: the tag, a
// body size of 2 and the version bytes 1 and 0. WriteArchiveInfo compares against it to find out
// whether the header is still the bare one.
constexpr std::string_view BareHeader("PZXT\x02\x00\x00\x00\x01\x00", 10);

// Codes without a PZX counterpart end as pzxInternalError, so a new tape code needs its own case
// here to get its own message.
int PzxCodeOfTapeCode(int code) {
    switch (code) {
    case tapeOk: return pzxOk;
    case tapeInvalidBlockType: return pzxInvalidBlockType;
    case tapeInvalidHeaderLength: return pzxInvalidHeaderLength;
    case tapeWriteError: return pzxWriteError;
    case tapeInvalidBlockLength: return pzxInvalidBlockLength;
    default: return pzxInternalError;
    }
}

using TPulses = std::vector<int64_t>;

// A symbol of a generalized data group: its polarity and pulses up to the first of zero length (the
// rest of a symbol's pulse list only pads it to the group's pulse count).
struct TSymbol {
    // 0 to 3, as TPzxPulseList::ApplyPolarity takes it; ReadSymbols refuses a text that gives a
    // negative value.
    int polarity = 0;
    TPulses pulses;
    // Only used for the pulse count stated in the group's description, which WriteSymbolGroup
    // corrects from the largest of these.
    size_t listed = 0;  // pulse lengths the description lists, padding included
};

// The generalized group check is the TZX writer's; its codes in PZX terms.
int PzxCodeOfGroupCode(int code) {
    switch (code) {
    case tzxOk: return pzxOk;
    case tzxInvalidGeneralizedBlock: return pzxInvalidGeneralizedBlock;
    case tzxTooManyPilotSymbols: return pzxTooManyPilotSymbols;
    case tzxOneSyncStream: return pzxOneSyncStream;
    case tzxTooManySyncDefinitions: return pzxTooManySyncDefinitions;
    case tzxTooManyDataSymbols: return pzxTooManyDataSymbols;
    case tzxOneDataStream: return pzxOneDataStream;
    case tzxTooManyDataDefinitions: return pzxTooManyDataDefinitions;
    default: return pzxInternalError;
    }
}

// Walks the document once and turns it into chunks. Pulses gather in pulses_ across blocks and
// become a PULS chunk only when another kind of chunk, a level block or the end of the document
// needs them flushed. So whatever appends to chunks_ must first call FlushToList, or the pulses
// before it would land after it. level_ carries the signal level from block to block. The first
// code other than pzxOk ends the walk.
class TPzxWriter {
public:
    TPzxWriter(TSpectrumFile& doc, bool showErrors) : doc_(doc), showErrors_(showErrors) {
        // The header goes in at once so that the tape starts with a PZXT chunk even when the
        // document has no archive information.
        chunks_.push_back(RawBytes(BareHeader));
    }

    int Run(TProgress* progress);
    bool Skipped() const { return skipped_; }
    const TPzxChunkList& Chunks() const { return chunks_; }

private:
    TTzxValues ValuesOf(int index) const { return vc::ValuesOf(doc_, index); }
    int PauseOf(int index) const { return ParsePauseText(doc_.GetPauseText(index)); }

    int WriteGroup(int first, int last);
    int WriteSingle(int index);
    int WriteEach(int first, int last);

    int AddPause(int64_t milliseconds, int level);
    int AddBrowse(std::string_view text);
    int WriteDataChunk(std::string_view bytes, const TPulses& zero, const TPulses& one, int64_t tail,
                       int64_t lastBits, int level);

    int TapeBytes(int index, blocktypes& type, RawBytes& bytes);
    int WriteRomTimed(std::string_view bytes, int pilotPulses, int pause);
    int WriteTapeBlock(int index);
    int WriteFragmentRun(int first, int last);
    int WriteWithAddition(blocktypes type, std::string_view bytes, int additionIndex);
    int WriteDirectRecording(int index);
    int WriteDataBlock(int index);
    int WritePureTone(int index);
    int WritePulseBlocks(int first, int last);
    int WriteTapePause(int index);
    int WritePauseBlock(int index);
    int SetSignalLevel(int index);
    int WriteCswRecording(int index);
    int WriteArchiveInfo(int first, int last);
    int WriteSymbolGroup(int first, int last);
    int ReadSymbols(const std::vector<int>& blocks, size_t required, std::vector<TSymbol>& symbols);
    void AddSymbol(const TSymbol& symbol);
    void CorrectInfo(int index, const TBlockArgs& args);

    TSpectrumFile& doc_;
    bool showErrors_;
    bool skipped_ = false;
    // The level the next pulse will have. AddPulse and AddPulses toggle it through a reference,
    // and it must be set to 0 wherever a pause or a PZX-shaped block makes what follows start low.
    int level_ = 0;
    TPzxPulseList pulses_;
    TPzxChunkList chunks_;
};

// ---- chunks ---------------------------------------------------------------------------------------

// Milliseconds times 3500 must fit 31 bits: a longer pause becomes several PAUS chunks.
int TPzxWriter::AddPause(int64_t milliseconds, int level) {
    // Nothing is flushed here, so without a pause the pulses before and after share one PULS
    // chunk.
    if (milliseconds <= 0) return pzxOk;
    const int code = pulses_.FlushToList(chunks_);
    if (code != pzxOk) return code;
    while (milliseconds > 0) {
        // The limit is 2147483647 / 3500 = 613566 ms. A pause of 700000 ms becomes two chunks, one
        // of 613566 ms and one of 86434 ms.
        const int64_t part = std::min(milliseconds, LongestPauseMs);
        ByteWriter body;
        // At most 613566 * 3500 = 2147481000, so the duration leaves bit 31 free for the level.
        body.u32le(static_cast<uint32_t>(part * PzxTStatesPerMs) | (level ? 0x80000000u : 0u));
        AddPzxChunk(chunks_, "PAUS", body.bytes());
        milliseconds -= part;
    }
    return pzxOk;
}

int TPzxWriter::AddBrowse(std::string_view text) {
    // The browse point has to follow the pulses of the blocks before it.
    const int code = pulses_.FlushToList(chunks_);
    if (code != pzxOk) return code;
    if (text.size() > TPzxPulseList::LargestBody) return pzxBrowsePointTooBig;
    AddPzxChunk(chunks_, "BRWS", text);
    return pzxOk;
}

// The level a DATA chunk leaves behind: every pulse toggles it, the tail pulse too when there is one.
int LevelAfterData(std::string_view bytes, uint64_t bits, size_t zeroPulses, size_t onePulses,
                   int64_t tail, int level) {
    // Only the parity of the toggles matters. With 1 pulse for a 0 bit and 2 for a 1 bit, the byte
    // F0 has four 0 bits and gives 4 toggles, so the level stays; a tail makes it 5 and flips it.
    uint64_t toggles = tail > 0 ? 1 : 0;
    // When both symbols have an even number of pulses, as with ROM timing, no bit can change the
    // level and the scan over the data is spared.
    if ((zeroPulses | onePulses) & 1) {
        uint64_t ones = 0;
        for (uint64_t bit = 0; bit < bits; ++bit)
            ones += (static_cast<uint8_t>(bytes[bit / 8]) >> (7 - bit % 8)) & 1;
        toggles += (zeroPulses & 1) * (bits - ones) + (onePulses & 1) * ones;
    }
    return level ^ static_cast<int>(toggles & 1);
}

// A DATA chunk of the bytes with the pulses of a 0 and a 1 bit. A block without data bytes gives a
// chunk of no bits, and a last-bits count outside 1..8 counts as 8 (all bits of the last byte): both
// always give a chunk the reader takes back.
int TPzxWriter::WriteDataChunk(std::string_view bytes, const TPulses& zero, const TPulses& one,
                               int64_t tail, int64_t lastBits, int level) {
    int code = pulses_.FlushToList(chunks_);
    if (code != pzxOk) return code;
    if (static_cast<int64_t>(bytes.size()) > LargestDataBytes) return pzxDataTooLarge;
    if (lastBits < 1 || lastBits > 8) lastBits = 8;
    // The last byte counts only its used bits: 3 bytes with lastBits 5 give 24 - 3 = 21 bits. The
    // empty case is split off because the subtraction would otherwise wrap when lastBits is below
    // 8.
    const uint64_t bits = bytes.empty() ? 0 : 8 * static_cast<uint64_t>(bytes.size()) - (8 - lastBits);
    if (tail < 0 || tail > 65535) return pzxBadTail;
    // The chunk stores each pulse count in a single byte, and a symbol without pulses would make
    // its bits vanish from the signal.
    if (zero.empty() || zero.size() > 255 || one.empty() || one.size() > 255) return pzxBadPulseCount;
    for (const TPulses* pulses : {&zero, &one})
        for (int64_t p : *pulses)
            if (p < 0 || p > 65535) return pzxBadPulseValue;
    // The fixed 8 bytes are the bit count (4), the tail (2) and the two pulse counts (1 each);
    // every pulse length takes 2 more.
    const uint64_t size = bytes.size() + 2 * (zero.size() + one.size()) + 8;
    if (size > TPzxPulseList::LargestBody) return pzxDataTooLarge;
    ByteWriter body;
    body.u32le(static_cast<uint32_t>(bits) | (level ? 0x80000000u : 0u));
    body.u16le(static_cast<uint32_t>(tail));
    body.u8(static_cast<uint32_t>(zero.size())).u8(static_cast<uint32_t>(one.size()));
    for (int64_t p : zero) body.u16le(static_cast<uint32_t>(p));
    for (int64_t p : one) body.u16le(static_cast<uint32_t>(p));
    body.bytes(bytes);
    AddPzxChunk(chunks_, "DATA", body.bytes());
    // Lets the next pulses go on from where the data ends. The new PULS starts low, so if level_
    // is 1 the pulse list opens it with a zero-length pulse. Callers that add a pause set level_
    // back to 0 afterwards.
    level_ = LevelAfterData(bytes, bits, zero.size(), one.size(), tail, level);
    return pzxOk;
}

// ---- tape blocks ----------------------------------------------------------------------------------

int TPzxWriter::TapeBytes(int index, blocktypes& type, RawBytes& bytes) {
    std::string values;
    int pause = -1;
    if (!doc_.GetBlockValuesAndPause(index, type, values, pause)) return pzxInternalError;
    ByteWriter out;
    const int code = WriteTapeBlockOfType(out, type, BlockDataView(doc_, index), values, 0);
    bytes = out.take();
    return PzxCodeOfTapeCode(code);
}

int TPzxWriter::WriteRomTimed(std::string_view bytes, int pilotPulses, int pause) {
    // A negative pause stands for one that was not stated and counts as one second; a pause of 0
    // is kept and means that the next block follows directly.
    if (pause < 0) pause = 1000;
    // Starting low, the odd 8063 or 3223 pilot pulses leave the level high, and the two sync
    // pulses return it to high, so the data starts high. Each bit is a pair of pulses and keeps
    // that level; the tail is then a high pulse that ends low, which is the level of the pause.
    pulses_.AddPilot(pilotPulses, PzxPilotPulse, PzxSync1, PzxSync2, level_);
    const int code = WriteDataChunk(bytes, {PzxZeroPulse, PzxZeroPulse}, {PzxOnePulse, PzxOnePulse},
                                    pause > 0 ? PzxTailPulse : 0, 8, level_);
    if (code != pzxOk || pause <= 0) return code;
    // The PAUS chunk is written low and the block after it starts low, whatever level the data
    // ended at.
    level_ = 0;
    return AddPause(pause, 0);
}

// The ROM's save routine sends the long pilot before a block whose flag byte is below 128 and the
// short one before the others; a TZX player does the same, so a custom block of flag 19 gets the
// long pilot as it would on tape.
int RomPilotPulses(std::string_view bytes) {
    // The comparison needs the cast: where char is signed, a flag of 255 would be negative and get
    // the long pilot. A block without bytes gets the short pilot.
    return !bytes.empty() && static_cast<uint8_t>(bytes[0]) < 128 ? PzxHeaderPilotPulses
                                                                  : PzxDataPilotPulses;
}

int TPzxWriter::WriteTapeBlock(int index) {
    blocktypes type;
    RawBytes bytes;
    const int code = TapeBytes(index, type, bytes);
    if (code != pzxOk) return code;
    return WriteRomTimed(bytes, RomPilotPulses(bytes), PauseOf(index));
}

// A code block split into memory areas goes out as one data block, with the timing of a turbo or
// pure-data addition when one follows the run.
int TPzxWriter::WriteFragmentRun(int first, int last) {
    int runFirst, runLast;
    bool additionFollows;
    GetFragmentRange(doc_, first, runFirst, runLast, additionFollows);
    RawBytes merged;
    int pause = -1;
    if (!GetMergedFragments(doc_, first, merged, pause)) return pzxInternalError;
    ByteWriter out;
    int code = PzxCodeOfTapeCode(WriteTapeDataBlock(out, merged, 0));
    if (code != pzxOk) return code;
    int next = runLast + 1;
    // The addition is used only if it lies within this group; it then takes the place of the ROM
    // timing and supplies the pause as well.
    if (additionFollows && next <= last) {
        code = WriteWithAddition(standardblock, out.bytes(), next);
        ++next;
    } else {
        code = WriteRomTimed(out.bytes(), PzxDataPilotPulses, pause);
    }
    if (code != pzxOk) return code;
    // Blocks of the group behind the run and its addition are written one by one; if there are
    // none, next is beyond last and the loop does nothing.
    return WriteEach(next, last);
}

// Writes bytes prepared by the caller with the timing and the pause of the addition block. Values
// missing from the addition fall back to ROM timing, and an addition of any kind other than turbo
// or pure data is refused.
int TPzxWriter::WriteWithAddition(blocktypes type, std::string_view bytes, int additionIndex) {
    blocktypes addition;
    std::string values;
    int pause = -1;
    if (!doc_.GetBlockValuesAndPause(additionIndex, addition, values, pause))
        return pzxInvalidAdditionalInfo;
    if (pause < 0) pause = 1000;
    const TTzxValues v{values};
    int64_t zero, one, lastBits;
    if (addition == tzxturbodata) {
        // The default pilot length follows the block type here, not the flag byte as in
        // RomPilotPulses.
        const int pilotDefault = IsTapeHeaderType(type) ? PzxHeaderPilotPulses : PzxDataPilotPulses;
        pulses_.AddPilot(v.Number(6, pilotDefault), v.Number(1, PzxPilotPulse), v.Number(2, PzxSync1),
                         v.Number(3, PzxSync2), level_);
        zero = v.Number(4, PzxZeroPulse);
        one = v.Number(5, PzxOnePulse);
        lastBits = v.Number(7, 8);
    } else if (addition == tzxpuredata) {
        zero = v.Number(1, PzxZeroPulse);
        one = v.Number(2, PzxOnePulse);
        lastBits = v.Number(3, 8);
    } else {
        return pzxInvalidAdditionalInfo;
    }
    const int code =
        WriteDataChunk(bytes, {zero, zero}, {one, one}, pause > 0 ? PzxTailPulse : 0, lastBits, level_);
    if (code != pzxOk || pause <= 0) return code;
    level_ = 0;
    return AddPause(pause, 0);
}

int TPzxWriter::WriteDirectRecording(int index) {
    const TTzxValues v = ValuesOf(index);
    const int64_t n = v.Number(1, 79);
    const int pause = PauseOf(index);
    // Each bit is one sample, n T-states long. A 0 bit is n low and an edge without time, a 1 bit
    // is no time low and then n high. Both take two pulses, so each bit starts low again; the
    // initial level must be 0, or the recording would come out inverted. With n = 79 the bits 0, 1
    // give the pulses 79, 0, 0, 79.
    const int code = WriteDataChunk(BlockDataView(doc_, index), {n, 0}, {0, n}, pause > 0 ? 3500 : 0,
                                    v.Number(2, 8), 0);
    if (code != pzxOk || pause <= 0) return code;
    level_ = 0;
    return AddPause(pause, 0);
}

// Pulse lengths listed in a description, each 0..65535.
int ParsePulseList(std::string_view text, TPulses& pulses) {
    pulses.clear();
    for (std::string_view item : SplitAt(text, ',')) {
        int64_t p;
        // One bad item fails the whole list, unlike in WritePulseBlocks, where such an item is
        // passed over.
        if (!ParseNumber(item, p) || p < 0 || p > 65535) return pzxBadPulseValue;
        pulses.push_back(p);
    }
    return pzxOk;
}

int TPzxWriter::WriteDataBlock(int index) {
    const TTzxValues v = ValuesOf(index);
    TPulses zero, one;
    int code = ParsePulseList(v.Text(3), zero);
    if (code == pzxOk) code = ParsePulseList(v.Text(4), one);
    if (code != pzxOk) return code;
    if (zero.empty() || one.empty()) return pzxBadPulseCount;
    const int level = FindSignalLevel(Trimmed(v.Text(5)));
    if (level < 0) return pzxInvalidSignalLevel;
    code = WriteDataChunk(BlockDataView(doc_, index), zero, one, v.Number(2, 0), v.Number(1, 8), level);
    // The PZX blocks state their own levels, and a pulse block after them starts low: so does the
    // next one written, as in the file they came from.
    level_ = 0;
    return code;
}

// ---- pulses, tones, pauses ------------------------------------------------------------------------

int TPzxWriter::WritePureTone(int index) {
    const TTzxValues v = ValuesOf(index);
    // The description lists the pulse count first and the duration second. A missing count adds
    // nothing; with a duration of 0 an odd count still flips the level.
    pulses_.AddPulses(v.Number(1, 0), v.Number(2, 0), level_);
    return pzxOk;
}

int TPzxWriter::WritePulseBlocks(int first, int last) {
    // Neighbouring pulses of one duration are gathered first, so a long tone held as single pulses
    // reaches AddPulses as one count instead of one call per pulse.
    std::vector<std::pair<int64_t, int64_t>> runs;  // duration, count
    auto add = [&runs](int64_t duration, int64_t count) {
        if (!runs.empty() && runs.back().first == duration)
            runs.back().second += count;
        else
            runs.push_back({duration, count});
    };
    blocktypes type;
    if (!doc_.TryGetBlockType(first, type)) return pzxInternalError;
    if (type == tzxpulsesequence) {
        for (int i = first; i <= last; ++i) {
            // Each pulse sequence block holds one pulse, so a whole group makes up the sequence; a
            // block of another kind inside it fails the save.
            if (doc_.GetBlockType(i) != tzxpulsesequence) return pzxInternalError;
            const int64_t d = ValuesOf(i).Number(1, -1);
            // A duration of 0 is kept, because it is an edge and changes the level of everything
            // after it. A missing one reads as -1 and is left out.
            if (d >= 0) add(d, 1);
        }
    } else {
        // "2168 *3223, 667, 735": a duration, or a duration, an asterisk and a count.
        const std::string text = ValuesOf(first).Text(1);
        for (std::string_view item : SplitAt(text, ',')) {
            const size_t star = item.find('*');
            int64_t d = -1, n = 1;
            // Without an asterisk find gives npos and substr takes the whole item, with n staying
            // 1. An item that cannot be read is left out and the others are still written.
            if (!ParseNumber(item.substr(0, star), d) ||
                (star != std::string_view::npos && !ParseNumber(item.substr(star + 1), n)))
                continue;
            if (d >= 0 && n > 0) add(d, n);
        }
    }
    for (const auto& [duration, count] : runs) pulses_.AddPulses(count, duration, level_);
    return pzxOk;
}

// A TZX pause ends low: a high level is brought down by a millisecond's pulse first.
int TPzxWriter::WriteTapePause(int index) {
    if (level_ == 1) pulses_.AddPulse(PzxTStatesPerMs, level_);
    // After the extra pulse level_ is 0, so the pause is written low. A pause of 0 writes no
    // chunk, but the level has been brought down all the same.
    return AddPause(ValuesOf(index).Number(1, 0), level_);
}

int TPzxWriter::WritePauseBlock(int index) {
    const TTzxValues v = ValuesOf(index);
    const int level = FindSignalLevel(Trimmed(v.Text(2)));
    if (level < 0) return pzxInvalidSignalLevel;
    // The chunk takes its level from the block itself, while the pulses after it start low even
    // behind a high pause. Resetting before AddPause flushes is harmless, since the collected
    // pulses already have their levels.
    level_ = 0;
    return AddPause(v.Number(1, 0), level);
}

// The pulses after a level block go into a PULS of their own: one read from a PZX file keeps the
// chunk it came from, and a high level starts the new chunk with an edge.
int TPzxWriter::SetSignalLevel(int index) {
    const int level = FindSignalLevel(Trimmed(ValuesOf(index).Text(1)));
    if (level < 0) return pzxInvalidSignalLevel;
    const int code = pulses_.FlushToList(chunks_);
    if (code != pzxOk) return code;
    // Set only after the flush, which starts the pulse list low again. With level 1 and a
    // following pulse of 500 T-states, the new PULS starts with the words 0, 500.
    level_ = level;
    return pzxOk;
}

int TPzxWriter::WriteCswRecording(int index) {
    const TTzxValues v = ValuesOf(index);
    const int64_t rate = v.Number(1, 0);
    // The rate divides the sample counts below, so a missing or zero one must be refused first.
    if (rate <= 0) return pzxBadCswRate;
    const int64_t stated = v.Number(2, -1);
    ByteReader in(BlockDataView(doc_, index));
    int64_t runs = 0;
    while (!in.atEnd()) {
        int64_t samples = in.u8();
        // A zero byte announces a run too long for one byte: its length follows in 4 bytes, and a
        // recording that breaks off inside them is refused.
        if (samples == 0) {
            if (!in.has(4)) return pzxBadCswPulses;
            samples = in.u32le();
        }
        // Samples become T-states, rounded down for each run: 20 samples at 44100 Hz are 70000000
        // / 44100 = 1587. The product of a 32-bit count and 3500000 fits 64 bits.
        pulses_.AddPulse(samples * 3500000 / rate, level_);
        ++runs;
    }
    // A missing count reads as -1 and so differs too. The pulses are already collected at this
    // point, but giving up is still possible because SavePZXFile copies nothing to the output
    // unless the result is pzxOk.
    if (runs != stated) {
        if (!showErrors_) return pzxCswCountMismatch;
        char question[160];
        std::snprintf(question, sizeof question, PzxCswCountQuestion, static_cast<int>(runs),
                      static_cast<int>(stated));
        if (UserInterface().Ask(question, true) != TAnswer::Yes) return pzxDeclined;
    }
    const int pause = PauseOf(index);
    // Without a pause the level stays where the recording left it, and the next block goes on from
    // there.
    if (pause <= 0) return pzxOk;
    // The pause is low: a recording that ends high is brought down by a millisecond's pulse.
    if (level_ == 1) pulses_.AddPulse(PzxTStatesPerMs, level_);
    level_ = 0;
    return AddPause(pause, 0);
}

// ---- archive information --------------------------------------------------------------------------

// The header chunk's text: the title, then item names and values, each string ending in a zero byte.
int TPzxWriter::WriteArchiveInfo(int first, int last) {
    std::string title;
    bool titleFound = false;
    RawBytes items;
    for (int i = first; i <= last; ++i) {
        if (doc_.GetBlockType(i) != tzxarchiveblock) return pzxInternalError;
        const TTzxValues v = ValuesOf(i);
        const std::string name(Trimmed(v.Text(1)));
        // Only the first title is taken. A later one falls through to the check below, where it is
        // dropped without being reported as skipped.
        if (!titleFound && SameTextIgnoringCase(name, "Title")) {
            title = v.Text(2);
            titleFound = true;
            continue;
        }
        int id = 0;
        if (FindArchiveInfoId(name, id) < 0 || id == 0) {
            // PZX names its items; one this table cannot name has no place in the header.
            if (!SameTextIgnoringCase(name, "Title")) skipped_ = true;
            continue;
        }
        std::string itemName, secondName;
        // The item is written under the name the table gives for its id, not under the text in the
        // document.
        GetArchiveInfoName(id, itemName, secondName);
        items += itemName;
        items += '\0';
        items += v.Text(2);
        items += '\0';
    }
    if (title.empty()) title = "Some tape";
    RawBytes text = title;
    text += '\0';
    text += items;
    if (text.size() > TPzxPulseList::LargestBody) return pzxTooManyArchiveEntries;
    // This has to come before the look at chunks_ below: pulses collected earlier become a chunk
    // of their own, and the bare header is then no longer the only one.
    const int code = pulses_.FlushToList(chunks_);
    if (code != pzxOk) return code;
    RawBytes body("\x01\x00", 2);
    // If nothing but the bare header has been written, the full one replaces it, so that the file
    // starts with a single PZXT. Later archive information adds another PZXT chunk at its place in
    // the tape.
    if (chunks_.size() == 1 && chunks_.back() == BareHeader) {
        // Skips the 4 bytes of the tag and the 4 of the size and keeps the two version bytes.
        body = chunks_.back().substr(8, 2);
        chunks_.pop_back();
    }
    body += text;
    AddPzxChunk(chunks_, "PZXT", body);
    return pzxOk;
}

// ---- generalized data -----------------------------------------------------------------------------

int TPzxWriter::ReadSymbols(const std::vector<int>& blocks, size_t required,
                            std::vector<TSymbol>& symbols) {
    symbols.clear();
    // The sync part asks for at least 1 symbol and the data part for 2; WriteSymbolGroup relies on
    // the latter when it divides by the bits per symbol.
    if (blocks.size() < required) return pzxNotEnoughSymbols;
    for (int index : blocks) {
        TTzxValues v;
        if (!doc_.GetBlockValues(index, v.text) || v.text.empty()) return pzxEmptySymbol;
        TSymbol symbol;
        symbol.polarity = FindPulsePolarity(Trimmed(v.Text(2)));
        if (symbol.polarity < 0) return pzxIllegalPolarity;
        const std::string pulseText = v.Text(3);
        const std::vector<std::string_view> items = SplitAt(pulseText, ',');
        if (items.size() > 255) return pzxTooManyPulses;
        symbol.listed = items.size();
        bool ended = false;
        for (std::string_view item : items) {
            int64_t p;
            if (!ParseNumber(item, p) || p < 0 || p > 65535) return pzxIllegalPulseValue;
            // "500, 300, 0, 0" gives the pulses 500 and 300 with listed = 4. Items behind the
            // first zero are still checked, but not stored.
            if (p == 0) ended = true;
            if (!ended) symbol.pulses.push_back(p);
        }
        symbols.push_back(std::move(symbol));
    }
    return pzxOk;
}

void TPzxWriter::AddSymbol(const TSymbol& symbol) {
    // level_ is already the opposite of the last pulse's level, so polarity 0 needs nothing.
    // Polarity 1 adds an edge without time that turns it back, and the symbol's first pulse runs
    // on from the previous one.
    pulses_.ApplyPolarity(symbol.polarity, level_);
    for (int64_t p : symbol.pulses) pulses_.AddPulse(p, level_);
}

// Saving can change the document here: the description is rewritten when the numbers it states do
// not match what was written.
void TPzxWriter::CorrectInfo(int index, const TBlockArgs& args) {
    std::string name, info;
    if (FormatBlockDescription(doc_.GetBlockType(index), args, name, info) &&
        info != doc_.GetInfoText(index))
        doc_.SetInfoText(index, info);
}

// Writes the sync part as pulses and the data part as a DATA chunk or as pulses, followed by one
// pause for both. The data part's pause wins over the sync part's; values outside 0..65535 are
// ignored, and if neither is usable no pause is written.
int TPzxWriter::WriteSymbolGroup(int first, int last) {
    TTzxGeneralizedGroup g;
    int code = PzxCodeOfGroupCode(CheckTzxGeneralizedGroup(doc_, first, last, g));
    if (code != pzxOk) return code;
    int pause = -1;
    if (g.sync >= 0) {
        const int syncPause = PauseOf(g.sync);
        if (syncPause >= 0 && syncPause <= 65535) pause = syncPause;
        std::vector<TSymbol> symbols;
        code = ReadSymbols(g.syncSymbols, 1, symbols);
        if (code != pzxOk) return code;
        TTzxValues stream;
        if (!doc_.GetBlockValues(g.stream, stream.text)) return pzxEmptySyncStream;
        const std::string streamText = stream.Text(1);
        const std::vector<std::string_view> items = SplitAt(streamText, ',');
        if (items.empty()) return pzxMissingSymbol;
        // "#0*3223, #1" adds symbol 0 3223 times and then symbol 1 once. Without an asterisk the
        // count is 1, and a count of 0 adds nothing.
        for (std::string_view item : items) {
            item = Trimmed(item);
            if (item.size() < 2 || item[0] != '#') return pzxIllegalSymbolString;
            item.remove_prefix(1);
            const size_t star = item.find('*');
            int64_t symbol = 0, repeats = 1;
            if (!ParseNumber(item.substr(0, star), symbol) ||
                (star != std::string_view::npos && !ParseNumber(item.substr(star + 1), repeats)) ||
                symbol < 0 || symbol >= static_cast<int64_t>(symbols.size()) || repeats < 0 ||
                repeats > 65535)
                return pzxBadSymbolIndex;
            for (int64_t k = 0; k < repeats; ++k) AddSymbol(symbols[static_cast<size_t>(symbol)]);
        }
        size_t npp = 0;
        for (const TSymbol& s : symbols) npp = std::max(npp, s.listed);
        const TTzxValues v = ValuesOf(g.sync);
        if (v.Number(1, -1) != static_cast<int64_t>(items.size()) ||
            v.Number(2, -1) != static_cast<int64_t>(npp))
            CorrectInfo(g.sync, {static_cast<int64_t>(items.size()), static_cast<int64_t>(npp)});
    }
    if (g.data >= 0) {
        const int dataPause = PauseOf(g.data);
        if (dataPause >= 0 && dataPause <= 65535) pause = dataPause;
        std::vector<TSymbol> symbols;
        code = ReadSymbols(g.dataSymbols, 2, symbols);
        if (code != pzxOk) return code;
        const RawBytes* stored = doc_.GetBlockData(g.dataStream);
        if (!stored) return pzxInternalError;
        const std::string_view data = BlockDataView(doc_, g.dataStream);
        // The smallest number of bits that can tell all symbols apart: 2 symbols need 1, 3 or 4
        // need 2. As ReadSymbols demanded two symbols, nb is at least 1 and the division below is
        // defined.
        int nb = 0;
        while ((size_t{1} << nb) < symbols.size()) ++nb;
        const uint64_t capacity = static_cast<uint64_t>(data.size()) * 8 / static_cast<uint64_t>(nb);
        const TTzxValues v = ValuesOf(g.data);
        const int64_t stated = v.Number(1, -1);
        // The stated number of symbols is cut to what the data holds, so the bit access below
        // stays inside it. Example: 3 bytes at 2 bits per symbol hold 12 symbols, so a stated 20
        // becomes 12.
        const uint64_t count =
            stated < 0 ? capacity : std::min<uint64_t>(static_cast<uint64_t>(stated), capacity);
        const int tail = pause > 0 ? 3500 : 0;
        TPulses zero, one;
        // Turns a symbol into a pulse list for a DATA chunk, where a leading zero-length pulse
        // expresses polarity 1. Polarities 2 and 3 depend on the level at the moment, which a
        // fixed list cannot express. The extra pulse can also push a list of 255 over the limit;
        // the symbols then go out as plain pulses.
        const auto raw = [](const TSymbol& s, TPulses& pulses) {
            if (s.polarity > 1) return false;
            pulses.clear();
            if (s.polarity == 1) pulses.push_back(0);
            pulses.insert(pulses.end(), s.pulses.begin(), s.pulses.end());
            return !pulses.empty() && pulses.size() <= 255;
        };
        if (symbols.size() == 2 && raw(symbols[0], zero) && raw(symbols[1], one)) {
            // With one bit per symbol, 12 symbols take (12 + 7) / 8 = 2 bytes, of which the last
            // uses 4 bits.
            const int64_t lastBits = count % 8 == 0 ? 8 : static_cast<int64_t>(count % 8);
            code = WriteDataChunk(data.substr(0, static_cast<size_t>((count + 7) / 8)), zero, one, tail,
                                  lastBits, level_);
            if (code != pzxOk) return code;
        } else {
            for (uint64_t s = 0; s < count; ++s) {
                size_t symbol = 0;
                for (int b = 0; b < nb; ++b) {
                    // Symbols are packed from the highest bit down and may cross bytes: with 3
                    // bits each, symbol 2 takes bits 6, 7 and 8.
                    const uint64_t bit = s * static_cast<uint64_t>(nb) + static_cast<uint64_t>(b);
                    symbol = (symbol << 1) | ((static_cast<uint8_t>(data[bit / 8]) >> (7 - bit % 8)) & 1);
                }
                // With 3 symbols and 2 bits, the data can still hold the value 3, which names no
                // symbol.
                if (symbol >= symbols.size()) return pzxBadSymbolIndex;
                AddSymbol(symbols[symbol]);
            }
            // In the other branch WriteDataChunk has put the tail into the chunk itself.
            if (tail > 0) pulses_.AddPulse(tail, level_);
        }
        size_t npd = 0;
        for (const TSymbol& s : symbols) npd = std::max(npd, s.listed);
        const int64_t totalBits = static_cast<int64_t>(count) * nb;
        // A missing value reads as -1 and counts as different, so the description gets the number
        // of symbols, the longest pulse list, the total bits and the bits per symbol as written.
        if (stated != static_cast<int64_t>(count) || v.Number(2, -1) != static_cast<int64_t>(npd) ||
            v.Number(3, -1) != totalBits || v.Number(4, -1) != nb)
            CorrectInfo(g.data, {static_cast<int64_t>(count), static_cast<int64_t>(npd), totalBits,
                                 int64_t{nb}});
    }
    if (pause <= 0) return pzxOk;
    level_ = 0;
    return AddPause(pause, 0);
}

// ---- the walk over the document -------------------------------------------------------------------

bool IsFileInformation(blocktypes type) {
    return type == commonversioninfo || type == commonfiletypeinfo || type == commonfileinfo;
}

int TPzxWriter::WriteEach(int first, int last) {
    for (int i = first; i <= last; ++i) {
        const int code = WriteSingle(i);
        if (code != pzxOk) return code;
    }
    return pzxOk;
}

// A group is written in one piece where it has a form as a whole; whatever has none goes block by
// block, so that what has a form of its own is kept and only the rest is reported.
int TPzxWriter::WriteGroup(int first, int last) {
    // Tested first, so a code block split into fragments is merged before the other forms a group
    // can take are considered.
    if (HasFragments(doc_, first)) return WriteFragmentRun(first, last);
    int headerIndex = first;
    // Only a group of exactly two blocks, the header being the first of them, is written as block
    // and addition. Other groups go on to the switch below.
    if (IsHeaderWithAddition(doc_, headerIndex) && headerIndex == first && last == first + 1) {
        blocktypes type;
        if (!doc_.TryGetBlockType(first, type)) return pzxInternalError;
        // The addition only describes timing, so without tape bytes to send there is nothing to
        // write for either block.
        if (!IsTapeBlockType(type)) {
            skipped_ = true;
            return pzxOk;
        }
        RawBytes bytes;
        const int code = TapeBytes(first, type, bytes);
        if (code != pzxOk) return code;
        return WriteWithAddition(type, bytes, first + 1);
    }
    blocktypes type;
    if (!doc_.TryGetBlockType(first, type)) return pzxInternalError;
    switch (type) {
    case tzxpulsesequence: return WritePulseBlocks(first, last);
    case tzxarchiveblock: return WriteArchiveInfo(first, last);
    case tzxgeneralizedsync:
    case tzxgeneralizeddata: return WriteSymbolGroup(first, last);
    default: return WriteEach(first, last);
    }
}

int TPzxWriter::WriteSingle(int index) {
    blocktypes type;
    if (!doc_.TryGetBlockType(index, type)) return pzxInternalError;
    if (IsTapeBlockType(type)) return WriteTapeBlock(index);
    // Such blocks hold no signal; they are left out without marking the document as skipped.
    if (IsFileInformation(type)) return pzxOk;
    switch (type) {
    case tzxpauseblock: return WriteTapePause(index);
    case tzxstopblock:
    case tzxstoptape48kblock: {
        // The stop has to come after the pulses of the blocks before it, so they are closed into
        // their chunk first.
        const int code = pulses_.FlushToList(chunks_);
        if (code != pzxOk) return code;
        ByteWriter body;
        body.u16le(type == tzxstopblock ? 0 : 1);
        AddPzxChunk(chunks_, "STOP", body.bytes());
        return pzxOk;
    }
    case tzxpuretone: return WritePureTone(index);
    case tzxpulsesequence:
    case tzxgenericpulses: return WritePulseBlocks(index, index);
    case tzxdirectrecording: return WriteDirectRecording(index);
    // PZX has no groups here: the start of one survives as a browse point with its name, and its
    // end writes nothing.
    case tzxgroupstartblock:
    case tzxtextblock:
    case browsepoint: return AddBrowse(ValuesOf(index).Text(1));
    case tzxgroupendblock: return pzxOk;
    case tzxarchiveblock: return WriteArchiveInfo(index, index);
    case cswrecordingblock: return WriteCswRecording(index);
    case cswsetsignallevel: return SetSignalLevel(index);
    case pzxpauseblock: return WritePauseBlock(index);
    case pzxdatablock: return WriteDataBlock(index);
    default:
        // A block without a pulse form does not end the save; the caller learns of it through
        // Skipped.
        skipped_ = true;
        return pzxOk;
    }
}

int TPzxWriter::Run(TProgress* progress) {
    const int count = doc_.BlockCount();
    if (progress) progress->SetMax(std::max(0, count - 1));
    int result = pzxOk;
    int index = 0;
    while (result == pzxOk && index < count) {
        int first = index, last = index;
        // A group of a single block is treated like a block on its own. For a longer one
        // WriteGroup handles everything up to last, and the walk resumes behind it.
        if (doc_.GetGroupRange(index, first, last) && last > index) {
            result = WriteGroup(index, last);
            index = last + 1;
        } else {
            result = WriteSingle(index);
            ++index;
        }
        if (progress) progress->SetPosition(index);
    }
    // The pulses of the last blocks are still in the list and would be lost without this. It can
    // also fail, if they are too many for one chunk.
    if (result == pzxOk) result = pulses_.FlushToList(chunks_);
    return result;
}

}  // namespace

int SavePZXFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors,
                TProgress* progress) {
    TPzxWriter writer(doc, showErrors);
    const int result = writer.Run(progress);
    // Set on failure too; it then covers only the blocks reached before the error.
    skipped = writer.Skipped();
    if (result == pzxOk)
        for (const RawBytes& chunk : writer.Chunks()) out.bytes(chunk);
    // Codes 0 and 1 stay silent: success needs no message, and with pzxDeclined the user has just
    // answered the question.
    if (showErrors && result >= 2) UserInterface().ShowMessage(PzxMessage(result));
    return result;
}

}  // namespace vc

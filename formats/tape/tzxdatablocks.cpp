/*
 * Turns TZX blocks 0x10 to 0x19 and 0x4B into document blocks and back. A reader checks the size
 * of its fixed fields once, takes them in file order and adds a block whose values the writer
 * later fetches by position from 1, so each argument list is a contract between the two. Tape data
 * with its own timing becomes two document blocks, data and then timing, which
 * WriteTzxBlockWithAddition joins again. What a 16-bit pause field cannot hold is written as pause
 * blocks after the data. RegisterTzxDataBlocks enters the functions into the TZX tables.
 */
#include "formats/tape/tzxdatablocks.h"

#include <algorithm>
#include <charconv>

#include "formats/tape/cswformat.h"
#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxprepare.h"
#include "formats/tape/tzxvalues.h"
#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"
#include "model/crc32.h"

namespace vc {

namespace {

// Writers of signal blocks take the description values as far as they scan and use the defaults of
// the format for the rest, so a value cleared in an edit gives the default instead of a failure.
// Tape blocks are strict: their flag and parity come from the values.

// The pause in a block's 16-bit field; what is left over goes into pause blocks after the block.
// A block without a pause gets the default.
uint16_t PauseField(int pause, int defaultPause, int64_t& rest) {
    // A negative pause means that none is given; 0 is a real value and is kept. The call also sets
    // rest, so WriteTzxPauseBlocks may use rest only after this.
    return TzxPauseField(pause < 0 ? defaultPause : pause, rest);
}

// ---- 0x10, 0x11, 0x14: tape data ----------------------------------------------------------------

int ReadTapePart(TTzxReader& r, int width, int pause) {
    // width is an index into TapeLengthFieldWidths, not a number of bytes. The caller has read
    // everything before the length field.
    uint8_t flag = 0, parity = 0;
    // A whole block with data: copied with its CRC and XOR taken in the same pass, which the parity
    // check and the document's record then use instead of reading the bytes twice more.
    const int fieldBytes = TapeLengthFieldWidths[width].bytes;
    if ((fieldBytes == 2 || fieldBytes == 3) && r.in.has(static_cast<size_t>(fieldBytes))) {
        // The quick path works on a copy of the reader. Until it is assigned back, r.in still
        // stands at the length field, so the general path below can start afresh.
        ByteReader probe = r.in;
        // The length counts the flag and parity bytes: 19 means a flag, 17 data bytes and a parity
        // byte. A length of 2 or less has no data and goes the general way, as does a body that is
        // cut short.
        const size_t l = fieldBytes == 2 ? probe.u16le() : probe.u24le();
        if (l > 2 && probe.has(l)) {
            flag = probe.u8();
            TByteSums sums;
            const std::string_view bytes = probe.view(l - 2);
            TBlockData data;
            // The data and sums may have been prepared beforehand; if Take does not supply them
            // they are made here. Either way sums belongs to exactly these bytes.
            if (!r.prepared || !r.prepared->Take(bytes, data, sums)) data = CopyWithSums(bytes, sums);
            parity = probe.u8();
            r.in = probe;
            AddReadTapeBlock(r.doc, std::move(data), static_cast<int>(l - 2), flag, parity, false,
                             pause, &sums);
            return tzxOk;
        }
    }
    // Comes here for a block without data, a block the file cuts short, or another width of length
    // field. fragment tells the document that the block is not whole.
    bool fragment = false;
    int length = -1;
    TBlockData data = ReadTapeBlock(r.in, flag, parity, fragment, width, length);
    // ReadTapeBlock finds no block only where the file ends inside its length field or body.
    if (length < 0) return tzxUnexpectedEnd;
    AddReadTapeBlock(r.doc, std::move(data), length, flag, parity, fragment, pause);
    return tzxOk;
}

int ReadTzxStandardBlock(TTzxReader& r, uint8_t) {
    if (!r.in.has(2)) return tzxUnexpectedEnd;
    const int pause = r.in.u16le();
    return ReadTapePart(r, 1, pause);
}

int ReadTzxTurboBlock(TTzxReader& r, uint8_t) {
    // Six words, the used-bits byte and the pause make 15; the length field after them is checked
    // in ReadTapePart.
    if (!r.in.has(15)) return tzxUnexpectedEnd;
    int64_t timing[7];
    for (int i = 0; i < 6; ++i) timing[i] = r.in.u16le();
    timing[6] = r.in.u8();
    const int pause = r.in.u16le();
    // The data block is added first and its timing second. The timing fields stand before the data
    // in the file, so they wait in locals.
    const int code = ReadTapePart(r, 2, pause);
    if (code != tzxOk) return code;
    r.doc.AddInfoBlockWithPause(tzxturbodata,
                                {timing[0], timing[1], timing[2], timing[3], timing[4], timing[5],
                                 timing[6]},
                                pause, true);
    return tzxOk;
}

int ReadTzxPureData(TTzxReader& r, uint8_t) {
    // Two words, the used-bits byte and the pause: 2 + 2 + 1 + 2.
    if (!r.in.has(7)) return tzxUnexpectedEnd;
    const int64_t zero = r.in.u16le();
    const int64_t one = r.in.u16le();
    const int64_t usedBits = r.in.u8();
    const int pause = r.in.u16le();
    const int code = ReadTapePart(r, 2, pause);
    if (code != tzxOk) return code;
    r.doc.AddInfoBlockWithPause(tzxpuredata, {zero, one, usedBits}, pause, true);
    return tzxOk;
}

int WriteTapeBody(TTzxWriter& w, blocktypes type, std::string_view data, std::string_view values,
                  int width) {
    return TzxCodeOfTapeCode(WriteTapeBlockOfType(w.out, type, data, values, width));
}

int WriteTzxStandardEntry(TTzxWriter& w, int first, int) {
    blocktypes type;
    std::string values;
    int pause = -1;
    // The values are taken from the document as text, because flag and parity of a tape block come
    // from them.
    if (!w.doc.GetBlockValuesAndPause(first, type, values, pause)) return tzxInternalError;
    return WriteTzxStandardData(w, type, BlockDataView(w.doc, first), values, pause);
}

// ---- 0x12, 0x13: pure tone, pulse sequence --------------------------------------------------------

int ReadTzxPureTone(TTzxReader& r, uint8_t) {
    if (!r.in.has(4)) return tzxUnexpectedEnd;
    const int64_t length = r.in.u16le();
    const int64_t count = r.in.u16le();
    // The file has the length first, the document the count first; WriteTzxPureTone therefore asks
    // for value 2 before value 1.
    r.doc.AddInfoBlock(tzxpuretone, {count, length}, false);
    return tzxOk;
}

int WriteTzxPureTone(TTzxWriter& w, int first, int) {
    const TTzxValues v = ValuesOf(w.doc, first);
    const int64_t length = v.Number(2, 0);
    if (length < 0 || length > 65535) return tzxPulseDurationMismatch;
    w.out.u8(0x12).u16le(static_cast<uint32_t>(length));
    w.out.u16le(static_cast<uint32_t>(v.Number(1, 0)));
    return tzxOk;
}

int ReadTzxPulseSequence(TTzxReader& r, uint8_t) {
    if (!r.in.has(1)) return tzxUnexpectedEnd;
    const size_t n = r.in.u8();
    if (!r.in.has(2 * n)) return tzxUnexpectedEnd;
    // The count is one byte, so 255 entries are enough for any n.
    uint16_t pulses[255];
    for (size_t i = 0; i < n; ++i) pulses[i] = r.in.u16le();
    r.doc.AddInfoBlock(tzxgenericpulses, {PulsesToText(pulses, n)}, false);
    return tzxOk;
}

void WritePulseSequence(TTzxWriter& w, const std::vector<uint16_t>& pulses) {
    // The count field is one byte, so callers hand over at most 255 pulses.
    w.out.u8(0x13).u8(static_cast<uint32_t>(pulses.size()));
    for (uint16_t p : pulses) w.out.u16le(p);
}

// A group of "Sequence of pulses" blocks, one pulse each.
int WriteTzxPulseSequence(TTzxWriter& w, int first, int last) {
    // last is inclusive, so a single block has first equal to last and gives a sequence of one
    // pulse.
    const int n = last - first + 1;
    if (n < 0 || n > 255) return tzxTooManyPulses;
    std::vector<uint16_t> pulses;
    for (int i = first; i <= last; ++i) {
        if (w.doc.GetBlockType(i) != tzxpulsesequence) return tzxInternalError;
        const int64_t length = ValuesOf(w.doc, i).Number(1, 0);
        if (length < 0 || length > 65535) return tzxPulseDurationMismatch;
        pulses.push_back(static_cast<uint16_t>(length));
    }
    WritePulseSequence(w, pulses);
    return tzxOk;
}

// One item of a pulse text, "length" or "length*repeats", with repeats 1..maxRepeats (1 when not
// given): tzxOk or the code of what is wrong with it.
int PulseItemFromText(std::string_view item, int64_t maxRepeats, uint16_t& length, int64_t& repeats) {
    // A second star is refused at once. "2168*3" gives length 2168 and repeats 3; "2168" gives
    // repeats 1.
    const size_t star = item.find('*');
    if (star != std::string_view::npos && item.find('*', star + 1) != std::string_view::npos)
        return tzxIllegalPulseString;
    int64_t value = 0;
    repeats = 1;
    // Without a star, star is npos and substr takes the whole item.
    if (!ParseNumber(item.substr(0, star), value)) return tzxIllegalPulseString;
    if (value < 0 || value > 65535) return tzxPulseDurationMismatch;
    if (star != std::string_view::npos) {
        if (!ParseNumber(item.substr(star + 1), repeats)) return tzxIllegalPulseString;
        if (repeats < 1 || repeats > maxRepeats) return tzxPulseRepeatsMismatch;
    }
    length = static_cast<uint16_t>(value);
    return tzxOk;
}

// The runs of a pulse text: each item a length and a repeat count of at least 1, with the codes of
// PulsesFromText but no limit of 255; 20 for no pulses.
int PulseRunsFromText(std::string_view text, std::vector<std::pair<uint16_t, int64_t>>& runs) {
    // Runs are kept unexpanded, so a tone of many thousand pulses costs one entry.
    runs.clear();
    for (std::string_view item : SplitAt(text, ',')) {
        uint16_t length = 0;
        int64_t repeats = 1;
        if (const int code = PulseItemFromText(item, INT32_MAX, length, repeats); code != tzxOk) return code;
        runs.push_back({length, repeats});
    }
    if (runs.empty()) return 20;  // "Pulse string has no pulses!"
    return tzxOk;
}

// Pulses that one sequence holds are one 0x13 block as they stand. More (a PZX pulse block holds
// a pilot tone of thousands) go out as pure tones (0x12) for runs a sequence cannot hold and
// sequences of at most 255 pulses for the rest: the same pulses, which continue the level alike.
int WriteTzxGenericPulses(TTzxWriter& w, int first, int) {
    std::vector<std::pair<uint16_t, int64_t>> runs;
    const int code = PulseRunsFromText(ValuesOf(w.doc, first).text, runs);
    if (code != tzxOk) return code;
    // The total decides the form: up to 255 pulses, even one long run, stay a single 0x13 block.
    // "2168*8063, 667, 735" has 8065, so the first run becomes a pure tone and the other two
    // pulses one sequence.
    int64_t total = 0;
    for (const auto& run : runs) total += run.second;
    std::vector<uint16_t> pulses;
    for (const auto& [length, repeats] : runs) {
        if (total > 255 && repeats >= 255) {
            // Pulses waiting from earlier runs must go out before the tone, or the order on tape
            // would change.
            if (!pulses.empty()) WritePulseSequence(w, pulses);
            pulses.clear();
            // The count of a pure tone has 16 bits, so a run of 70000 becomes tones of 65535 and
            // 4465 pulses.
            for (int64_t left = repeats; left > 0; left -= 65535)
                w.out.u8(0x12).u16le(length).u16le(static_cast<uint32_t>(std::min<int64_t>(left, 65535)));
            continue;
        }
        for (int64_t k = 0; k < repeats; ++k) {
            // A full sequence goes out before the next pulse is added. Runs of 200 and 100 give
            // one sequence of 255 pulses and one of 45.
            if (pulses.size() == 255) {
                WritePulseSequence(w, pulses);
                pulses.clear();
            }
            pulses.push_back(length);
        }
    }
    if (!pulses.empty()) WritePulseSequence(w, pulses);
    return tzxOk;
}

// ---- PZX data blocks ------------------------------------------------------------------------------

// Bit pulses as a PZX data block lists them, each 0..65535, 1 to 255 of them.
int BitPulsesFromText(std::string_view text, std::vector<uint16_t>& pulses) {
    // On an error the vector holds the pulses read up to the bad item, so it is of use only with
    // tzxOk.
    pulses.clear();
    for (std::string_view item : SplitAt(text, ',')) {
        int64_t p;
        if (!ParseNumber(item, p) || p < 0 || p > 65535) return tzxIllegalPulseValue;
        pulses.push_back(static_cast<uint16_t>(p));
    }
    if (pulses.empty()) return 20;  // "Pulse string has no pulses!"
    return pulses.size() > 255 ? tzxTooManyPulses : tzxOk;
}

// A generalized data symbol of PZX bit pulses: a leading pulse of no time is an edge that the next
// pulse takes back, so the symbol starts without an edge. False when a pulse of no time remains:
// a TZX symbol ends at one.
bool PzxBitSymbol(std::vector<uint16_t> pulses, uint8_t& polarity, std::vector<uint16_t>& symbol) {
    // {0, 855, 855} gives polarity 1 and {855, 855}; {855, 0, 855} gives false. A lone {0} is not
    // shortened and gives false too. The vector is taken by value because the leading pulse is
    // erased.
    polarity = 0;
    if (pulses.size() > 1 && pulses.front() == 0) {
        polarity = 1;  // "Same as current"
        pulses.erase(pulses.begin());
    }
    symbol = std::move(pulses);
    return std::find(symbol.begin(), symbol.end(), uint16_t{0}) == symbol.end();
}

// A PZX data block (the reader's form of a DATA block without compatibility): two equal pulses a
// bit as pure data (0x14), sample bits ({n, 0} and {0, n}) as a direct recording (0x15), others as
// generalized data (0x19), then the tail pulse as a pulse sequence. The pulses continue the level as
// TZX pulses do; only the direct recording, whose samples are levels, takes the block's level.
int WriteTzxPzxData(TTzxWriter& w, int first, int) {
    const TTzxValues v = ValuesOf(w.doc, first);
    std::vector<uint16_t> zero, one;
    // The pulses of a 1 bit are parsed only if those of a 0 bit were good, so the first error is
    // the one returned.
    int code = BitPulsesFromText(v.Text(3), zero);
    if (code == tzxOk) code = BitPulsesFromText(v.Text(4), one);
    if (code != tzxOk) return code;
    const int level = FindSignalLevel(Trimmed(v.Text(5)));
    if (level < 0) return 18;  // "Invalid signal level!"
    const int64_t tail = v.Number(2, 0);
    if (tail < 0 || tail > 65535) return tzxPulseDurationMismatch;
    int64_t lastBits = v.Number(1, 8);
    if (lastBits < 1 || lastBits > 8) lastBits = 8;
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() > 0xFFFFFF) return tzxInvalidBlockLength;
    // lastBits says how many bits of the last byte count: 3 bytes with lastBits 5 give 24 - 3 = 21
    // bits. Empty data are handled apart, as the subtraction would wrap below zero.
    const uint64_t bits = data.empty() ? 0 : 8 * static_cast<uint64_t>(data.size()) - (8 - lastBits);
    uint8_t polarity[2];
    std::vector<uint16_t> symbols[2];
    if (bits == 0) {
        // No bits: only the tail.
    } else if (zero.size() == 2 && zero[0] == zero[1] && one.size() == 2 && one[0] == one[1]) {
        // The pause field is 0 because the tail pulse has to follow the data directly.
        w.out.u8(0x14).u16le(zero[0]).u16le(one[0]).u8(static_cast<uint32_t>(lastBits)).u16le(0);
        w.out.u24le(static_cast<uint32_t>(data.size())).bytes(data);
    } else if (zero.size() == 2 && one.size() == 2 && zero[0] > 0 && zero[1] == 0 && one[0] == 0 &&
               one[1] == zero[0]) {
        // A 0 bit holds the block's level for n T-states, a 1 bit the other.
        w.out.u8(0x15).u16le(zero[0]).u16le(0).u8(static_cast<uint32_t>(lastBits));
        w.out.u24le(static_cast<uint32_t>(data.size()));
        // In a direct recording a 1 bit is the high level. With level 0 the data bits already are
        // the samples; with the other level every bit is turned, so 0xA5 goes out as 0x5A.
        if (level == 0) {
            w.out.bytes(data);
        } else {
            for (char c : data) w.out.u8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
        }
    } else if (PzxBitSymbol(zero, polarity[0], symbols[0]) && PzxBitSymbol(one, polarity[1], symbols[1])) {
        w.state.NeedVersion(1);
        // Both symbols need the same number of pulses in the file. The shorter one is filled with
        // zeros, and a zero ends a symbol, which is why PzxBitSymbol accepts none inside.
        const size_t npd = std::max(symbols[0].size(), symbols[1].size());
        // 14 bytes of fields follow the length; each of the two symbols takes a flag byte and npd
        // words. With npd 2 and 100 data bytes this is 14 + 10 + 100 = 124.
        w.out.u8(0x19).u32le(static_cast<uint32_t>(14 + 2 * (2 * npd + 1) + data.size())).u16le(0);
        // The pilot part is empty: no symbols, no pulses, no alphabet. The data alphabet has 2
        // symbols, so a symbol is one bit and the symbol count equals bits.
        w.out.u32le(0).u8(0).u8(0).u32le(static_cast<uint32_t>(bits)).u8(static_cast<uint32_t>(npd)).u8(2);
        for (int s = 0; s < 2; ++s) {
            w.out.u8(polarity[s]);
            for (size_t k = 0; k < npd; ++k) w.out.u16le(k < symbols[s].size() ? symbols[s][k] : 0);
        }
        w.out.bytes(data);
    } else {
        // Bits with pulses of no time inside have no TZX form.
        w.state.blocksLeftOut = true;
        return tzxOk;
    }
    // A tail of 0 writes nothing. A block that was left out has returned above, so its tail does
    // not go out alone.
    if (tail > 0) WritePulseSequence(w, {static_cast<uint16_t>(tail)});
    return tzxOk;
}

// ---- 0x15: direct recording -----------------------------------------------------------------------

int ReadTzxDirectRecording(TTzxReader& r, uint8_t) {
    if (!r.in.has(8)) return tzxUnexpectedEnd;
    const int64_t tstates = r.in.u16le();
    const int pause = r.in.u16le();
    const int64_t usedBits = r.in.u8();
    const size_t length = r.in.u24le();
    // Missing fixed fields are an unexpected end, but recorded bytes that are missing count as a
    // read error. The C64 readers and the 0x4B reader make the same difference.
    if (!r.in.has(length)) return tzxReadError;
    TBlockData data;
    if (length > 0) data = r.in.bytes(length);
    r.doc.AddBlock(tzxdirectrecording, {tstates, usedBits}, std::move(data),
                   static_cast<int>(length), pause, false);
    return tzxOk;
}

int WriteTzxDirectRecording(TTzxWriter& w, int first, int) {
    blocktypes type;
    std::string values;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(first, type, values, pause);
    const TTzxValues v{values};
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() > 0xFFFFFF) return tzxInvalidBlockLength;
    // PauseField fills rest while the header is written; the pause blocks made of it must come
    // after the data, or they would split the block.
    int64_t rest;
    w.out.u8(0x15).u16le(static_cast<uint32_t>(v.Number(1, 79)));
    w.out.u16le(PauseField(pause, 0, rest)).u8(static_cast<uint32_t>(v.Number(2, 8)));
    w.out.u24le(static_cast<uint32_t>(data.size())).bytes(data);
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

// ---- 0x16, 0x17: C64 blocks (files before 1.20) -------------------------------------------------

int ReadTzxC64RomBlock(TTzxReader& r, uint8_t) {
    // 4 length bytes, 8 words, 1 byte, 6 words, 2 bytes, the pause and a 3-byte data length: 4 +
    // 16 + 1 + 12 + 2 + 2 + 3 = 40.
    if (!r.in.has(40)) return tzxUnexpectedEnd;
    // The block length is passed over; the 3-byte data length further on decides how much is read.
    r.in.skip(4);
    TBlockArgs args;
    for (int i = 0; i < 8; ++i) args.push_back(int64_t{r.in.u16le()});
    const uint8_t xorBit = r.in.u8();
    // 0 and 1 stay numbers and anything else becomes "none". The writer finds no number in that
    // word and puts down its default, 255.
    args.push_back(xorBit <= 1 ? std::to_string(xorBit) : std::string("none"));
    for (int i = 0; i < 6; ++i) args.push_back(int64_t{r.in.u16le()});
    args.push_back(int64_t{r.in.u8()});
    args.push_back(std::string(BitOrderTexts[r.in.u8() & 1]));
    const int pause = r.in.u16le();
    const size_t length = r.in.u24le();
    if (!r.in.has(length)) return tzxReadError;
    TBlockData data;
    if (length > 0) data = r.in.bytes(length);
    r.doc.AddBlock(tzxc64block, args, std::move(data), static_cast<int>(length), pause, false);
    return tzxOk;
}

int WriteTzxC64RomBlock(TTzxWriter& w, int first, int) {
    blocktypes type;
    std::string values;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(first, type, values, pause);
    const TTzxValues v{values};
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() > 0xFFFFFF) return tzxInvalidBlockLength;
    // Defaults by position, used for a value that does not scan as a number.
    static constexpr int64_t defaults[8] = {616, 0, 1176, 896, 616, 896, 896, 616};
    static constexpr int64_t finishDefaults[6] = {1176, 896, 1176, 616, 616, 0};
    int64_t rest;
    // 36 is the fixed part of 40 bytes without the length field itself.
    w.out.u8(0x16).u32le(static_cast<uint32_t>(data.size() + 36));
    for (int i = 0; i < 8; ++i) w.out.u16le(static_cast<uint32_t>(v.Number(i + 1, defaults[i])));
    w.out.u8(static_cast<uint32_t>(v.Number(9, 255)));
    for (int i = 0; i < 6; ++i)
        w.out.u16le(static_cast<uint32_t>(v.Number(i + 10, finishDefaults[i])));
    w.out.u8(static_cast<uint32_t>(v.Number(16, 8)));
    // An unknown bit order word gives a negative index, which becomes 0.
    w.out.u8(static_cast<uint32_t>(std::max(0, FindBitOrder(v.Text(17)))));
    w.out.u16le(PauseField(pause, 0, rest)).u24le(static_cast<uint32_t>(data.size())).bytes(data);
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

int ReadTzxC64TurboBlock(TTzxReader& r, uint8_t) {
    if (!r.in.has(22)) return tzxUnexpectedEnd;
    r.in.skip(4);
    const int64_t zero = r.in.u16le();
    const int64_t one = r.in.u16le();
    const uint8_t extra = r.in.u8();
    const int64_t leadInBytes = r.in.u16le();
    const int64_t leadInByte = r.in.u8();
    const int64_t usedBits = r.in.u8();
    const uint8_t order = r.in.u8();
    const int64_t trailingBytes = r.in.u16le();
    const int64_t trailingByte = r.in.u8();
    const int pause = r.in.u16le();
    const size_t length = r.in.u24le();
    if (!r.in.has(length)) return tzxReadError;
    TBlockData data;
    if (length > 0) data = r.in.bytes(length);
    // The extra byte packs three values: bits 0-1 a number, bit 2 the position word, bit 3 a flag.
    // 0x0D is 1101 in binary and gives 1, the second word and 1.
    r.doc.AddBlock(tzxc64turboblock,
                   {zero, one, int64_t{extra & 3}, std::string(ExtraBitsTexts[(extra >> 2) & 1]),
                    int64_t{(extra >> 3) & 1}, leadInBytes, leadInByte, usedBits,
                    std::string(BitOrderTexts[order & 1]), trailingBytes, trailingByte},
                   std::move(data), static_cast<int>(length), pause, false);
    return tzxOk;
}

int WriteTzxC64TurboBlock(TTzxWriter& w, int first, int) {
    blocktypes type;
    std::string values;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(first, type, values, pause);
    const TTzxValues v{values};
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() > 0xFFFFFF) return tzxInvalidBlockLength;
    // An unknown position word is taken as "before the byte" rather than setting stray bits.
    const int64_t position = std::max(0, FindExtraBitsPosition(v.Text(4)));
    // Puts the three values back as the reader took them apart: number 1, position 1 and flag 1
    // give (4 | 1) + 8 = 13. The masks keep an edited value from reaching its neighbours' bits.
    const int64_t extra = ((position << 2) | (v.Number(3, 0) & 3)) + (v.Number(5, 0) & 1) * 8;
    int64_t rest;
    // 18 is the fixed part of 22 bytes without the length field.
    w.out.u8(0x17).u32le(static_cast<uint32_t>(data.size() + 18));
    w.out.u16le(static_cast<uint32_t>(v.Number(1, 0))).u16le(static_cast<uint32_t>(v.Number(2, 0)));
    w.out.u8(static_cast<uint32_t>(extra));
    w.out.u16le(static_cast<uint32_t>(v.Number(6, 0))).u8(static_cast<uint32_t>(v.Number(7, 0)));
    w.out.u8(static_cast<uint32_t>(v.Number(8, 8)));
    w.out.u8(static_cast<uint32_t>(std::max(0, FindBitOrder(v.Text(9)))));
    w.out.u16le(static_cast<uint32_t>(v.Number(10, 0))).u8(static_cast<uint32_t>(v.Number(11, 0)));
    w.out.u16le(PauseField(pause, 0, rest)).u24le(static_cast<uint32_t>(data.size())).bytes(data);
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

// ---- 0x18: CSW recording --------------------------------------------------------------------------

int ReadTzxCswRecording(TTzxReader& r, uint8_t) {
    if (!r.in.has(14)) return tzxUnexpectedEnd;
    const uint32_t blockLength = r.in.u32le();
    const int pause = r.in.u16le();
    const int64_t rate = r.in.u24le();
    const int compression = r.in.u8();
    const int64_t stated = r.in.u32le();
    // The length covers the 10 bytes after it; anything shorter is no block of this kind.
    if (blockLength < 10) return tzxInvalidBlockLength;
    if (compression != 1 && compression != 2) return tzxUnknownCswCompression;
    // The test for at least 10 must come first, since this unsigned subtraction would otherwise
    // wrap to a huge size.
    const uint64_t stored = blockLength - 10u;
    if (stored > r.in.remaining()) return tzxUnexpectedEnd;
    int64_t count = 0;
    RawBytes pulses;
    // The pulse count found by decoding must equal the one in the header; a difference is treated
    // like a failed decoding.
    if (DecodeCswPulses(r.in, static_cast<int64_t>(stored), compression, count, pulses,
                        r.cswInflateBudget) != cswOk ||
        count != stated)
        return tzxCswReadError;
    // The size is taken before the pulses are moved away below.
    const int length = static_cast<int>(pulses.size());
    TBlockData data;
    if (!pulses.empty()) data = std::move(pulses);
    r.doc.AddBlock(cswrecordingblock, {rate, count}, std::move(data), length, pause, false);
    return tzxOk;
}

int WriteTzxCswRecording(TTzxWriter& w, int first, int) {
    w.state.NeedVersion(1);
    blocktypes type;
    std::string values;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(first, type, values, pause);
    const TTzxValues v{values};
    int compression = 1;
    int64_t count = 0;
    RawBytes stored;
    // The stored bytes are made before the header, because the block length, the compression kind
    // and the pulse count written there are known only afterwards.
    if (CompressCSWPulses(BlockDataView(w.doc, first), compression, count, stored) != cswOk)
        return tzxCswWriteError;
    if (compression != 1 && compression != 2) return tzxUnknownCswCompression;
    if (stored.size() > 0xFFFFFFFFull - 10) return tzxInvalidBlockLength;
    int64_t rest;
    // The 10 bytes are the pause 2, the rate 3, the compression 1 and the pulse count 4.
    w.out.u8(0x18).u32le(static_cast<uint32_t>(stored.size() + 10));
    w.out.u16le(PauseField(pause, 0, rest)).u24le(static_cast<uint32_t>(v.Number(1, -1)));
    w.out.u8(static_cast<uint32_t>(compression)).u32le(static_cast<uint32_t>(count));
    w.out.bytes(stored);
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

// ---- 0x19: generalized data -----------------------------------------------------------------------

int BitsPerSymbol(int alphabet) {
    // The smallest number of bits that can tell the symbols apart: 2 symbols need 1, 3 or 4 need
    // 2, 256 need 8. A single symbol gives 0, so a caller that divides by the result must rule
    // that out.
    int bits = 0;
    while ((1 << bits) < alphabet) ++bits;
    return bits;
}

// One symbol definition: flags (polarity in bits 0-1) and pulses pulse lengths.
int ReadSymbolDefinition(TTzxReader& r, blocktypes type, int number, int pulses) {
    if (!r.in.has(static_cast<size_t>(2 * pulses + 1))) return tzxUnexpectedEnd;
    const uint8_t flags = r.in.u8();
    // All words are read to keep the position right, then zeros at the end are dropped: 855, 855,
    // 0 shows as "855, 855". The head block keeps the full number of pulses, from which the writer
    // fills up again.
    std::vector<uint16_t> lengths(static_cast<size_t>(pulses));
    for (auto& p : lengths) p = r.in.u16le();
    while (!lengths.empty() && lengths.back() == 0) lengths.pop_back();
    std::string text;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(lengths[i]);
    }
    r.doc.AddInfoBlock(type, {int64_t{number}, std::string(PulsePolarityTexts[flags & 3]), text},
                       true);
    return tzxOk;
}

int ReadTzxGeneralizedData(TTzxReader& r, uint8_t) {
    ByteReader& in = r.in;
    if (!in.has(18)) return tzxUnexpectedEnd;
    const uint64_t blockLength = in.u32le();
    const int pause = in.u16le();
    const uint64_t totp = in.u32le();
    const int npp = in.u8();
    const int aspByte = in.u8();
    const uint64_t totd = in.u32le();
    const int npd = in.u8();
    const int asdByte = in.u8();
    // An alphabet size of 0 stands for 256 symbols.
    const int asp = aspByte == 0 ? 256 : aspByte;
    const int asd = asdByte == 0 ? 256 : asdByte;
    // Adds up the bytes the block length should cover, beginning with the 14 of fixed fields. The
    // data part compares the sum with the stated length.
    uint64_t counted = 14;
    if (totp > 0) {
        r.doc.AddInfoBlockWithPause(tzxgeneralizedsync, {static_cast<int64_t>(totp), int64_t{npp}},
                                    pause, false);
        for (int k = 0; k < asp; ++k) {
            const int code = ReadSymbolDefinition(r, tzxpilotsyncsymbols, k, npp);
            if (code != tzxOk) return code;
        }
        counted += static_cast<uint64_t>(asp) * (2 * npp + 1);
        // Each entry takes 3 bytes. The product is made in 64 bits, so it cannot wrap, and testing
        // it before the reserve below keeps a large count in a short file from claiming memory.
        if (totp * 3 > in.remaining()) return tzxUnexpectedEnd;
        std::string stream;
        stream.reserve(static_cast<size_t>(totp) * 4);
        char number[24];
        for (uint64_t i = 0; i < totp; ++i) {
            // Entries become text like "#0 *8063, #1": a repeat count of 1 is left out, while 0 is
            // shown as "*0". WriteTzxPilotStream parses the same form.
            const unsigned symbol = in.u8();
            const unsigned repeats = in.u16le();
            if (i) stream += ", ";
            stream += '#';
            stream.append(number, std::to_chars(number, number + sizeof number, symbol).ptr);
            if (repeats != 1) {
                stream += " *";
                stream.append(number, std::to_chars(number, number + sizeof number, repeats).ptr);
            }
        }
        counted += totp * 3;
        r.doc.AddInfoBlock(tzxpilotsyncdatastream, {std::move(stream)}, true);
    }
    if (totd == 0) return tzxOk;
    // With 3 symbols and a total of 10, a symbol takes 2 bits, so there are 20 bits in 3 bytes.
    const int nb = BitsPerSymbol(asd);
    const uint64_t totalBits = static_cast<uint64_t>(nb) * totd;
    const uint64_t dataLength = (totalBits + 7) / 8;
    // The pause goes to the pilot part and the data part alike, since either can be absent; the
    // writer lets the data part's pause win.
    r.doc.AddInfoBlockWithPause(tzxgeneralizeddata,
                                {static_cast<int64_t>(totd), int64_t{npd},
                                 static_cast<int64_t>(totalBits), int64_t{nb}},
                                pause, totp > 0);
    for (int k = 0; k < asd; ++k) {
        const int code = ReadSymbolDefinition(r, tzxdatasymbols, k, npd);
        if (code != tzxOk) return code;
    }
    counted += static_cast<uint64_t>(asd) * (2 * npd + 1);
    // The symbol tables and the data must fill the block exactly, and this is tested before any
    // data are taken.
    if (counted + dataLength != blockLength) return tzxUnexpectedEnd;
    if (dataLength > in.remaining()) return tzxUnexpectedEnd;
    TBlockData data;
    if (dataLength > 0) data = in.bytes(static_cast<size_t>(dataLength));
    r.doc.AddDataBlock(tzxdatastream, std::move(data), static_cast<int>(dataLength), -1, true);
    return tzxOk;
}

}  // namespace

// Sorts the blocks of a group into g and checks how many there are of each kind. g is of use only
// with tzxOk: a second head overwrites the first before the counts are judged.
int CheckTzxGeneralizedGroup(const TSpectrumFile& doc, int first, int last, TTzxGeneralizedGroup& g) {
    int counts[6] = {};
    int previous = tzxgeneralizedsync;
    for (int i = first; i <= last; ++i) {
        const blocktypes type = doc.GetBlockType(i);
        // The range test and the index below both rest on the six kinds being consecutive
        // enumerators, from tzxgeneralizedsync to tzxdatastream.
        if (type < tzxgeneralizedsync || type > tzxdatastream) return tzxInternalError;
        // Kinds in ascending order means each kind stands in one run.
        if (type < previous) return tzxInvalidGeneralizedBlock;
        previous = type;
        ++counts[type - tzxgeneralizedsync];
        switch (type) {
        case tzxgeneralizedsync: g.sync = i; break;
        case tzxpilotsyncsymbols: g.syncSymbols.push_back(i); break;
        case tzxpilotsyncdatastream: g.stream = i; break;
        case tzxgeneralizeddata: g.data = i; break;
        case tzxdatasymbols: g.dataSymbols.push_back(i); break;
        default: g.dataStream = i; break;
        }
    }
    // Symbols or a stream without their head have no counts to belong to. The same rules follow
    // for the data part, so a group may hold the pilot part, the data part or both.
    if (counts[0] == 0 && (counts[1] || counts[2])) return tzxInvalidGeneralizedBlock;
    if (counts[0] == 1) {
        if (counts[1] < 1 || counts[1] > 256) return tzxTooManyPilotSymbols;
        if (counts[2] != 1) return tzxOneSyncStream;
    }
    if (counts[0] >= 2) return tzxTooManySyncDefinitions;
    if (counts[3] == 0 && (counts[4] || counts[5])) return tzxInvalidGeneralizedBlock;
    if (counts[3] == 1) {
        if (counts[4] < 1 || counts[4] > 256) return tzxTooManyDataSymbols;
        if (counts[5] != 1) return tzxOneDataStream;
    }
    if (counts[3] >= 2) return tzxTooManyDataDefinitions;
    return tzxOk;
}

namespace {

// The symbol definitions of the blocks. Pulses per symbol: the most any symbol lists, or the count
// the group's head states when that is more (the trailing zero pulses a symbol does not show).
int WriteTzxSymbolDefinitions(const TSpectrumFile& doc, const std::vector<int>& blocks,
                              int64_t statedPulses, ByteWriter& out, int& pulsesPerSymbol) {
    std::vector<std::vector<std::string_view>> lengths;
    std::vector<TTzxValues> values(blocks.size());
    // The stated number acts as a minimum: with 3 stated, a symbol "855, 855" is written as 855,
    // 855, 0. A number outside 0 to 255 is ignored.
    pulsesPerSymbol = statedPulses >= 0 && statedPulses < 256 ? static_cast<int>(statedPulses) : 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!doc.GetBlockValues(blocks[i], values[i].text)) return tzxEmptySymbol;
    }
    // The views in lengths point into these strings, so the vector gets its full size now; growing
    // it later could move the strings and leave the views dangling.
    std::vector<std::string> pulseTexts(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        pulseTexts[i] = values[i].Text(3);
        std::vector<std::string_view> items = SplitAt(pulseTexts[i], ',');
        pulsesPerSymbol = std::max(pulsesPerSymbol, static_cast<int>(items.size()));
        lengths.push_back(std::move(items));
    }
    // The number of pulses is one byte in the file.
    if (pulsesPerSymbol >= 256) return tzxTooManyPulses;
    // A second pass is needed because every definition has the width of the longest symbol, which
    // is known only after all have been split.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int polarity = FindPulsePolarity(values[i].Text(2));
        if (polarity < 0) return tzxIllegalPolarity;
        out.u8(static_cast<uint32_t>(polarity));
        for (int k = 0; k < pulsesPerSymbol; ++k) {
            int64_t length = 0;
            // Places beyond the symbol's own list keep length 0 and are not parsed.
            if (k < static_cast<int>(lengths[i].size()) &&
                (!ParseNumber(lengths[i][k], length) || length < 0 || length > 65535))
                return tzxIllegalPulseValue;
            out.u16le(static_cast<uint32_t>(length));
        }
    }
    return tzxOk;
}

int WriteTzxPilotStream(const TSpectrumFile& doc, int index, int alphabet, ByteWriter& out,
                        uint64_t& entries) {
    entries = 0;
    std::string text;
    if (!doc.GetBlockValues(index, text)) return tzxEmptySyncStream;
    if (Trimmed(text).empty()) return tzxMissingGeneralizedSymbol;
    for (std::string_view item : SplitAt(text, ',')) {
        item = Trimmed(item);
        if (item.size() < 2 || item[0] != '#') return tzxIllegalGeneralizedSymbolString;
        item.remove_prefix(1);
        int64_t symbol = 0, repeats = 1;
        const size_t star = item.find('*');
        // "#3 *2" without its mark splits into symbol 3 and repeats 2; without a star repeats
        // stays 1. The symbol must be an index below the number of pilot symbols just written.
        if (!ParseNumber(item.substr(0, star), symbol) ||
            (star != std::string_view::npos && !ParseNumber(item.substr(star + 1), repeats)) ||
            symbol < 0 || symbol >= alphabet || repeats < 0 || repeats > 65535)
            return tzxBadGeneralizedSymbolIndex;
        out.u8(static_cast<uint32_t>(symbol)).u16le(static_cast<uint32_t>(repeats));
        // Counts items, not repeats: "#0 *8063, #1" makes 2 entries of 3 bytes each.
        ++entries;
    }
    return tzxOk;
}

// Puts the written counts into a description that disagrees with them.
void CorrectInfo(TSpectrumFile& doc, int index, const TBlockArgs& args) {
    // This changes the document during a save, so that its head blocks agree with the file. An
    // equal text is left untouched.
    std::string name, info;
    if (FormatBlockDescription(doc.GetBlockType(index), args, name, info) &&
        info != doc.GetInfoText(index))
        doc.SetInfoText(index, info);
}

int WriteTzxGeneralizedData(TTzxWriter& w, int first, int last) {
    TTzxGeneralizedGroup g;
    int code = CheckTzxGeneralizedGroup(w.doc, first, last, g);
    w.state.NeedVersion(1);
    if (code != tzxOk) return code;
    // The body is built apart because the length and the counts stand before it and are known only
    // when it is complete. An error on the way leaves w.out as it was.
    ByteWriter body;
    int pause = -1;  // the data part's pause wins over the pilot part's
    uint64_t totp = 0, totd = 0;
    int npp = 0, npd = 0, asp = 0, asd = 0;
    if (g.sync >= 0) {
        // A pause text that gives no pause comes back negative and does not replace one already
        // found.
        const int syncPause = ParsePauseText(w.doc.GetPauseText(g.sync));
        if (syncPause >= 0) pause = syncPause;
        const TTzxValues v = ValuesOf(w.doc, g.sync);
        // -1 marks a missing pulse count, which the callee treats as not stated.
        code = WriteTzxSymbolDefinitions(w.doc, g.syncSymbols, v.Number(2, -1), body, npp);
        if (code != tzxOk) return code;
        asp = static_cast<int>(g.syncSymbols.size());
        code = WriteTzxPilotStream(w.doc, g.stream, asp, body, totp);
        if (code != tzxOk) return code;
        if (v.Number(1, -1) != static_cast<int64_t>(totp) || v.Number(2, -1) != npp)
            CorrectInfo(w.doc, g.sync, {static_cast<int64_t>(totp), int64_t{npp}});
    }
    if (g.data >= 0) {
        const int dataPause = ParsePauseText(w.doc.GetPauseText(g.data));
        if (dataPause >= 0) pause = dataPause;
        // A single symbol would need 0 bits, and the division for capacity below would be by zero.
        if (g.dataSymbols.size() < 2) return tzxNotEnoughPulseSymbols;
        const TTzxValues v = ValuesOf(w.doc, g.data);
        code = WriteTzxSymbolDefinitions(w.doc, g.dataSymbols, v.Number(2, -1), body, npd);
        if (code != tzxOk) return code;
        asd = static_cast<int>(g.dataSymbols.size());
        const int nb = BitsPerSymbol(asd);
        if (!w.doc.GetBlockData(g.dataStream)) return tzxInternalError;
        const std::string_view data = BlockDataView(w.doc, g.dataStream);
        // How many whole symbols the data hold: 3 bytes at 2 bits each give 12. A stated total of
        // 10 stays 10, while 20 is brought down to 12.
        const uint64_t capacity = static_cast<uint64_t>(data.size()) * 8 / nb;
        // A total that is no number is taken as what the data hold.
        int64_t stated = v.Number(1, -1);
        totd = stated < 0 ? capacity : std::min<uint64_t>(static_cast<uint64_t>(stated), capacity);
        if (totd > 0xFFFFFFFFull) totd = 0xFFFFFFFFull;
        body.bytes(data);
        const int64_t totalBits = static_cast<int64_t>(totd) * nb;
        if (stated != static_cast<int64_t>(totd) || v.Number(2, -1) != npd ||
            v.Number(3, -1) != totalBits || v.Number(4, -1) != nb)
            CorrectInfo(w.doc, g.data,
                        {static_cast<int64_t>(totd), int64_t{npd}, totalBits, int64_t{nb}});
    }
    // The length field also counts 14 bytes of fixed fields, so the body has to leave room for
    // them.
    if (body.size() > 0xFFFFFFFFull - 14) return tzxInvalidBlockLength;
    int64_t rest;
    w.out.u8(0x19).u32le(static_cast<uint32_t>(body.size() + 14)).u16le(PauseField(pause, 0, rest));
    // A full alphabet of 256 is stored as 0. An absent part has 0 as well, but then its total is 0
    // and the reader does not use the alphabet.
    w.out.u32le(static_cast<uint32_t>(totp)).u8(static_cast<uint32_t>(npp)).u8(asp == 256 ? 0 : asp);
    w.out.u32le(static_cast<uint32_t>(totd)).u8(static_cast<uint32_t>(npd)).u8(asd == 256 ? 0 : asd);
    w.out.bytes(body.bytes());
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

// ---- 0x4B: Kansas City Standard -------------------------------------------------------------------

std::string PrintableName(std::string_view bytes) { return SanitizedBlockText(bytes); }

int ReadTzxKcsBlock(TTzxReader& r, uint8_t) {
    if (!r.in.has(16)) return tzxUnexpectedEnd;
    const uint32_t blockLength = r.in.u32le();
    const int pause = r.in.u16le();
    TKcsTimings t;
    t.pilotPulse = r.in.u16le();
    t.pilotPulses = r.in.u16le();
    t.zeroPulse = r.in.u16le();
    t.onePulse = r.in.u16le();
    const uint8_t bitPulses = r.in.u8();
    const uint8_t framing = r.in.u8();
    // The length covers the 12 bytes after it; anything shorter is no block of this kind.
    if (blockLength < 12) return tzxInvalidBlockLength;
    // The test above keeps this unsigned subtraction from wrapping.
    const size_t length = blockLength - 12u;
    if (!r.in.has(length)) return tzxReadError;
    const std::string_view bytes = r.in.view(length);
    TBlockData data;
    if (length > 0) data = RawBytes(bytes);
    int kind = 0, speed = 0;
    const int64_t zero = t.zeroPulse, one = t.onePulse, pilot = t.pilotPulse,
                  pilots = t.pilotPulses;
    // False means other framing, so all values are kept in a generic block. With MSX framing, kind
    // above 0 is a file header and kind 0 is data, and the framing bytes need not be stored.
    if (!RecognizeMSXHeader(t, bitPulses, framing, bytes, kind, speed)) {
        // Each half of the byte is a number of pulses, with 0 standing for 16: 0x24 gives 2 and 4,
        // 0x80 gives 8 and 16.
        const int zeroPulses = (bitPulses >> 4) == 0 ? 16 : bitPulses >> 4;
        const int onePulses = (bitPulses & 15) == 0 ? 16 : bitPulses & 15;
        // The framing byte is split at bits 6-7, 5, 3-4, 2 and 0: 0x54 gives 1, 0, 2, 1 and the
        // first bit order word.
        r.doc.AddBlock(tzxkcsdata,
                       {zero, one, pilot, pilots, int64_t{zeroPulses}, int64_t{onePulses},
                        int64_t{framing >> 6}, int64_t{(framing >> 5) & 1},
                        int64_t{(framing >> 3) & 3}, int64_t{(framing >> 2) & 1},
                        std::string(BitOrderTexts[framing & 1])},
                       std::move(data), static_cast<int>(length), pause, false);
    } else if (kind > 0) {
        // A kind above 0 is given only for 16 bytes of data, so the 6 characters from offset 10
        // are there.
        r.doc.AddBlock(tzxmsxheader,
                       {std::string(MsxFileTypeTexts[kind]), PrintableName(bytes.substr(10, 6)),
                        std::string(MsxBaudTexts[speed]), zero, one, pilot, pilots},
                       std::move(data), static_cast<int>(length), pause, false);
    } else {
        r.doc.AddBlock(tzxmsxdata, {std::string(MsxBaudTexts[speed]), zero, one, pilot, pilots},
                       std::move(data), static_cast<int>(length), pause, false);
    }
    return tzxOk;
}

int WriteTzxKcs(TTzxWriter& w, int first, int) {
    w.state.NeedVersion(2);
    blocktypes type;
    std::string values;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(first, type, values, pause);
    const TTzxValues v{values};
    const std::string_view data = BlockDataView(w.doc, first);
    if (data.size() > 0xFFFFFFFFull - 12) return tzxInvalidBlockLength;
    int64_t pilot, pilots, zero, one;
    // MSX blocks come from exactly this framing, so both bytes are fixed for them; a generic block
    // replaces them below.
    uint8_t bitPulses = 0x24, framing = 0x54;  // MSX framing
    int defaultPause = 1200;
    // The timings stand at different positions: a header has three texts before them, MSX data one
    // and a generic block none. The speed word is not read, so the timings alone decide what is
    // written.
    switch (type) {
    case tzxmsxheader:
        zero = v.Number(4, 1458), one = v.Number(5, 729), pilot = v.Number(6, 729),
        pilots = v.Number(7, 30720);
        break;
    case tzxmsxdata:
        zero = v.Number(2, 1458), one = v.Number(3, 729), pilot = v.Number(4, 729),
        pilots = v.Number(5, 7680);
        break;
    case tzxkcsdata: {
        defaultPause = 1000;
        zero = v.Number(1, 1458), one = v.Number(2, 729), pilot = v.Number(3, 729),
        pilots = v.Number(4, 24000);
        int64_t zeroPulses = v.Number(5, 8), onePulses = v.Number(6, 16);
        // 16 has to go back to 0, or it would spill out of its 4 bits: 8 and 16 pulses give 0x80.
        if (zeroPulses >= 16) zeroPulses = 0;
        if (onePulses >= 16) onePulses = 0;
        bitPulses = static_cast<uint8_t>(((zeroPulses << 4) | (onePulses & 15)) & 0xFF);
        framing = static_cast<uint8_t>(((v.Number(7, 1) & 3) << 6) | ((v.Number(8, 0) & 1) << 5) |
                                       ((v.Number(9, 2) & 3) << 3) | ((v.Number(10, 1) & 1) << 2) |
                                       (FindBitOrder(v.Text(11)) & 1));
        break;
    }
    default:
        return tzxInternalError;
    }
    int64_t rest;
    w.out.u8(0x4B).u32le(static_cast<uint32_t>(data.size() + 12));
    w.out.u16le(PauseField(pause, defaultPause, rest));
    w.out.u16le(static_cast<uint32_t>(pilot)).u16le(static_cast<uint32_t>(pilots));
    w.out.u16le(static_cast<uint32_t>(zero)).u16le(static_cast<uint32_t>(one));
    w.out.u8(bitPulses).u8(framing).bytes(data);
    WriteTzxPauseBlocks(w.out, rest);
    return tzxOk;
}

}  // namespace

// Equal neighbours are drawn together: 2168, 2168, 667 becomes "2168 *2, 667". The parsers in this
// unit expand or keep such runs.
std::string PulsesToText(const uint16_t* pulses, size_t count) {
    std::string text;
    char number[8];
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && pulses[i + run] == pulses[i]) ++run;
        if (!text.empty()) text += ", ";
        text.append(number, std::to_chars(number, number + sizeof number, pulses[i]).ptr);
        if (run >= 2) {
            text += " *";
            text.append(number, std::to_chars(number, number + sizeof number, run).ptr);
        }
        // Steps over the whole run at once; run is at least 1, so the loop ends.
        i += run;
    }
    return text;
}

int PulsesFromText(std::string_view text, std::vector<uint16_t>& pulses) {
    // The limit of 255 holds for the repeats of one item and for the sum of all. On an error the
    // pulses expanded so far remain in the vector.
    pulses.clear();
    for (std::string_view item : SplitAt(text, ',')) {
        uint16_t length = 0;
        int64_t repeats = 1;
        if (const int code = PulseItemFromText(item, 255, length, repeats); code != tzxOk) return code;
        for (int64_t k = 0; k < repeats; ++k) {
            if (pulses.size() >= 255) return tzxTooManyPulses;
            pulses.push_back(length);
        }
    }
    if (pulses.empty()) return 20;  // "Pulse string has no pulses!"
    return tzxOk;
}

bool RecognizeMSXHeader(const TKcsTimings& t, uint8_t bitPulses, uint8_t framing,
                        std::string_view data, int& kind, int& speed) {
    // Starts with "plain data" and "no known speed". True says only that the framing is MSX;
    // timings that match neither speed still give true, with speed 2.
    kind = 0;
    speed = 2;
    if (bitPulses != 0x24 || framing != 0x54) return false;
    // A header is 16 bytes whose first ten all equal one mark: ten bytes of 0xEA give kind 2. The
    // marks differ, so at most one can match.
    if (data.size() == 16) {
        static constexpr uint8_t marks[3] = {0xD0, 0xEA, 0xD3};
        for (int k = 0; k < 3; ++k)
            if (std::all_of(data.begin(), data.begin() + 10,
                            [&](char c) { return static_cast<uint8_t>(c) == marks[k]; }))
                kind = k + 1;
    }
    const bool header = kind > 0;
    // A header has a longer pilot than data, so kind must be settled first: at speed 0 a header
    // needs 30720 pilot pulses and data 7680. A header with 7680 keeps speed 2.
    if (t.zeroPulse == 1458 && t.onePulse == 729 && t.pilotPulse == t.onePulse &&
        t.pilotPulses == (header ? 30720 : 7680))
        speed = 0;
    else if (t.zeroPulse == 729 && t.onePulse == 365 && t.pilotPulse == t.onePulse &&
             t.pilotPulses == (header ? 63488 : 15872))
        speed = 1;
    return true;
}

int WriteTzxStandardData(TTzxWriter& w, blocktypes type, std::string_view data,
                         std::string_view values, int pause) {
    // The id and the pause are written before the body, so they are already in w.out if the body
    // fails; just the pause blocks are held back then.
    int64_t rest;
    w.out.u8(0x10).u16le(PauseField(pause, 1000, rest));
    const int code = WriteTapeBody(w, type, data, values, 1);
    if (code == tzxOk) WriteTzxPauseBlocks(w.out, rest);
    return code;
}

int WriteTzxBlockWithAddition(TTzxWriter& w, blocktypes type, std::string_view data,
                              std::string_view values, int additionIndex) {
    // Writes a tape block in the form its timing block asks for, with the pause taken from the
    // timing block. An addition of another type is refused before a byte is written.
    blocktypes addition;
    std::string additionValues;
    int pause = -1;
    w.doc.GetBlockValuesAndPause(additionIndex, addition, additionValues, pause);
    const TTzxValues v{additionValues};
    int64_t rest;
    if (addition == tzxturbodata) {
        // The number of pilot pulses is the one timing default that depends on the tape block, as
        // headers and data have different pilots.
        const int pilotDefault = IsTapeHeaderType(type) ? TurboPilotDefaults[0] : TurboPilotDefaults[1];
        w.out.u8(0x11);
        w.out.u16le(static_cast<uint32_t>(v.Number(1, 2168)));
        w.out.u16le(static_cast<uint32_t>(v.Number(2, 667)));
        w.out.u16le(static_cast<uint32_t>(v.Number(3, 735)));
        w.out.u16le(static_cast<uint32_t>(v.Number(4, 855)));
        w.out.u16le(static_cast<uint32_t>(v.Number(5, 1710)));
        w.out.u16le(static_cast<uint32_t>(v.Number(6, pilotDefault)));
        w.out.u8(static_cast<uint32_t>(v.Number(7, 8)));
    } else if (addition == tzxpuredata) {
        w.out.u8(0x14);
        w.out.u16le(static_cast<uint32_t>(v.Number(1, 855)));
        w.out.u16le(static_cast<uint32_t>(v.Number(2, 1710)));
        w.out.u8(static_cast<uint32_t>(v.Number(3, 8)));
    } else {
        return tzxInvalidAdditionalInfo;
    }
    // Both forms end alike, with the pause and then a body whose length field is of width index 2,
    // as ReadTapePart was told for them.
    w.out.u16le(PauseField(pause, 1000, rest));
    const int code = WriteTapeBody(w, type, data, values, 2);
    if (code == tzxOk) WriteTzxPauseBlocks(w.out, rest);
    return code;
}

void RegisterTzxDataBlocks() {
    RegisterTzxBlockReader(0x10, ReadTzxStandardBlock);
    RegisterTzxBlockReader(0x11, ReadTzxTurboBlock);
    RegisterTzxBlockReader(0x12, ReadTzxPureTone);
    RegisterTzxBlockReader(0x13, ReadTzxPulseSequence);
    RegisterTzxBlockReader(0x14, ReadTzxPureData);
    RegisterTzxBlockReader(0x15, ReadTzxDirectRecording);
    RegisterTzxBlockReader(0x16, ReadTzxC64RomBlock);
    RegisterTzxBlockReader(0x17, ReadTzxC64TurboBlock);
    RegisterTzxBlockReader(0x18, ReadTzxCswRecording);
    RegisterTzxBlockReader(0x19, ReadTzxGeneralizedData);
    RegisterTzxBlockReader(0x4B, ReadTzxKcsBlock);

    // Goes through a range of enumerators and lets IsTapeBlockType pick the tape blocks, which
    // share one writer. A timing block behind one of them is handled by WriteTzxBlockWithAddition
    // instead.
    for (int t = tapeprogramheader; t <= fragmentblock; ++t)
        if (IsTapeBlockType(static_cast<blocktypes>(t)))
            RegisterTzxBlockWriter(static_cast<blocktypes>(t), WriteTzxStandardEntry);
    RegisterTzxBlockWriter(tapecustomheader, WriteTzxStandardEntry);
    RegisterTzxBlockWriter(tzxpuretone, WriteTzxPureTone);
    RegisterTzxBlockWriter(tzxpulsesequence, WriteTzxPulseSequence);
    RegisterTzxBlockWriter(tzxgenericpulses, WriteTzxGenericPulses);
    RegisterTzxBlockWriter(pzxdatablock, WriteTzxPzxData);
    RegisterTzxBlockWriter(tzxdirectrecording, WriteTzxDirectRecording);
    RegisterTzxBlockWriter(tzxc64block, WriteTzxC64RomBlock);
    RegisterTzxBlockWriter(tzxc64turboblock, WriteTzxC64TurboBlock);
    RegisterTzxBlockWriter(cswrecordingblock, WriteTzxCswRecording);
    RegisterTzxBlockWriter(tzxmsxheader, WriteTzxKcs);
    RegisterTzxBlockWriter(tzxmsxdata, WriteTzxKcs);
    RegisterTzxBlockWriter(tzxkcsdata, WriteTzxKcs);
    RegisterTzxGroupWriter(tzxpulsesequence, WriteTzxPulseSequence);
    // A generalized group can begin with either head, since the pilot part may be absent, so both
    // lead to the same writer.
    RegisterTzxGroupWriter(tzxgeneralizedsync, WriteTzxGeneralizedData);
    RegisterTzxGroupWriter(tzxgeneralizeddata, WriteTzxGeneralizedData);
}

}  // namespace vc

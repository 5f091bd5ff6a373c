// PZX reader, the unit's messages and its registration; the writer is in pzxwriter.cpp.
#include "formats/tape/pzxformat.h"

#include <algorithm>
#include <vector>

#include "formats/tape/tapeblocks.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"
#include "model/crc32.h"
#include "model/formatregistry.h"

namespace vc {

// Indexed by result code minus 2, so the order is tied to the codes: inserting or moving a text
// gives the codes after it the wrong message.
const char* const PzxFileMessages[43] = {
    "File read error!",
    "Unexpected end of file!",
    "Missing version number in PZXT header!",
    "Unsupported PZX version!",
    "Bad pause block!",
    "Bad stop block!",
    "Bad pulse block!",
    "Internal error!",
    "Bad data header!",
    "Pulse symbol not found!",
    "Too many pulse symbols!",
    "Invalid block type!",
    "Invalid header length!",
    "Invalid block length!",
    "File write error!",
    "Invalid additional block info!",
    "Invalid signal level!",
    "Too many archive info entries!",
    "Data block too large!",
    "Last bits value does not match to data block!",
    "Bad tail pulses!",
    "Bad pulse count!",
    "Bad pulse value (max. 65535)!",
    "Browse point too big!",
    "Illegal polarity value!",
    "Too many pulses (max. 255)!",
    "Illegal pulse value (0..65535)!",
    "Not enough pulse symbols!",
    "Empty pilot/sync symbol!",
    "Invalid or incomplete generalized block!",
    "Too many pilot sync symbols (max. 256)!",
    "Too many generalized sync definitions!",
    "Needs only one data stream!",
    "Too many data symbols (max. 256)!",
    "Too many generalized data definitions!",
    "Needs only one sync data stream!",
    "Bad generalized symbol index!",
    "Illegal generalized symbol string!",
    "Missing generalized symbol!",
    "Empty pilot/sync data stream!",
    "Bad or incomplete CSW pulses!",
    "Bad CSW sampling rate!",
    "Number of CSW pulses do not match!",
};

// A format string for two ints, in this order: the pulses found in the block, then the number
// expected.
const char* const PzxCswCountQuestion =
    "There are %d pulses in the CSW block, but there\n\nshould be %d instead. Save anyway?";

std::string PzxMessage(int code) {
    // The bounds match the 43 entries: code 2 reads entry 0 and code 44 reads entry 42, the last.
    // Any other code, success included, gives an empty string.
    if (code < 2 || code > 44) return {};
    return PzxFileMessages[code - 2];
}

namespace {

// One block of the file, without its size field. Both members are views into the loaded data,
// which has to outlive them.
struct TPzxChunk {
    std::string_view tag;
    std::string_view body;
};

// A run of count equal pulses, each lasting duration T-states. A duration of 0 is valid: it flips
// the signal level without taking time.
struct TPulseEntry {
    uint32_t count;
    uint32_t duration;
};
using TPulseEntries = std::vector<TPulseEntry>;

// A parsed DATA body. zero and one hold the pulse lengths that make up a 0 bit and a 1 bit; bytes
// is a view into the file's data, so it has to be copied before it goes into the document.
struct TPzxData {
    uint32_t bits = 0;
    int level = 0;
    int tail = 0;
    std::vector<uint16_t> zero, one;
    std::string_view bytes;
    // The used bits in the last byte: 12 bits give 4 and 16 bits give 8. An empty block also gives
    // 8.
    int LastBits() const { return (bits & 7) == 0 ? 8 : static_cast<int>(bits & 7); }
};

// ---- parsing the bodies ---------------------------------------------------------------------------

bool ParsePulsBody(std::string_view body, TPulseEntries& entries) {
    entries.clear();
    ByteReader in(body);
    while (!in.atEnd()) {
        // A body cut off inside an entry fails as a whole. The entries read so far stay in the
        // vector, so the caller must not use them after false.
        if (!in.has(2)) return false;
        uint32_t count = 1;
        uint32_t duration = in.u16le();
        // A word above 32768 is a repeat count in its low 15 bits, and the duration follows:
        // 0x9F7F, 2168 means 8063 pulses of 2168. Without it the count stays 1.
        if (duration > 32768) {
            count = duration & 32767;
            if (!in.has(2)) return false;
            duration = in.u16le();
        }
        // A set top bit marks a long duration, its high 15 bits here and its low 16 in the next
        // word: 0x8001, 0x0002 gives 65538. A first word of exactly 32768 is not a count and is
        // handled here too.
        if (duration >= 32768) {
            if (!in.has(2)) return false;
            duration = ((duration & 32767) << 16) | in.u16le();
        }
        entries.push_back({count, duration});
    }
    return true;
}

bool ParsePzxDataHeader(std::string_view body, TPzxData& data) {
    ByteReader in(body);
    if (!in.has(8)) return false;
    const uint32_t word = in.u32le();
    data.bits = word & 0x7FFFFFFF;
    data.level = static_cast<int>(word >> 31);
    data.tail = in.u16le();
    const size_t p0 = in.u8();
    const size_t p1 = in.u8();
    // The two pulse counts come from the file, so the room for both lists is checked before they
    // are read.
    if (!in.has(2 * (p0 + p1))) return false;
    data.zero.resize(p0);
    data.one.resize(p1);
    for (uint16_t& p : data.zero) p = in.u16le();
    for (uint16_t& p : data.one) p = in.u16le();
    data.bytes = in.rest();
    // The data must be exactly as long as the bit count needs. For 12 bits that is (12 + 7) / 8 =
    // 2 bytes; a body with 1 or 3 is refused.
    return data.bytes.size() == (static_cast<uint64_t>(data.bits) + 7) / 8;
}

// A pause in whole milliseconds. A pause shorter than one millisecond is kept as one: as 0 it would
// be no pause at all, or "stop the tape" in a TZX file.
int PauseMilliseconds(uint32_t word) {
    // The top bit is the signal level, which ParsePause takes from the same word.
    const uint32_t duration = word & 0x7FFFFFFF;
    if (duration == 0) return 0;
    return static_cast<int>(std::max<uint32_t>(1, duration / PzxTStatesPerMs));
}

bool ParsePause(std::string_view body, int& milliseconds, int& level) {
    if (body.size() != 4) return false;
    ByteReader in(body);
    const uint32_t word = in.u32le();
    milliseconds = PauseMilliseconds(word);
    level = static_cast<int>(word >> 31);
    return true;
}

// ---- recognised shapes ----------------------------------------------------------------------------

bool IsRomPilotPulses(const TPulseEntries& e) {
    // A leading entry of duration 0 just sets the starting level, so it is stepped over. What
    // remains must be exactly three entries: the pilot tone and two single sync pulses.
    size_t at = 0;
    if (e.size() == 4 && e[0].duration == 0)
        at = 1;
    else if (e.size() != 3)
        return false;
    return e[at].count >= 3000 && e[at].count <= 9000 && e[at].duration == PzxPilotPulse &&
           e[at + 1].count == 1 && e[at + 1].duration == PzxSync1 && e[at + 2].count == 1 &&
           e[at + 2].duration == PzxSync2;
}

struct TTurboPilot {
    uint32_t pulse = 0, count = 0, sync1 = 0, sync2 = 0;
};

// Accepts a pilot tone of more than 255 pulses followed by two sync pulses, with or without a
// leading entry of duration 0. pilot may be partly filled in when the result is false.
bool GetTurboPilotPulses(const TPulseEntries& e, TTurboPilot& pilot) {
    size_t at = 0;
    size_t n = e.size();
    if (n >= 3 && e[0].duration == 0) {
        at = 1;
        --n;
    }
    // n leaves out the skipped entry, so four entries pass when the first has duration 0 and fail
    // otherwise.
    if (n < 2 || n > 3 || e[at].count <= 255) return false;
    pilot.pulse = e[at].duration;
    pilot.count = e[at].count;
    if (n == 2) {
        // Two sync pulses of equal length can be stored as one entry with count 2, which then
        // supplies both.
        if (e[at + 1].count != 2) return false;
        pilot.sync1 = pilot.sync2 = e[at + 1].duration;
        return true;
    }
    if (e[at + 1].count != 1 || e[at + 2].count != 1) return false;
    pilot.sync1 = e[at + 1].duration;
    pilot.sync2 = e[at + 2].duration;
    return true;
}

// A partly used last byte rules the ROM form out, because HandlePulses adds no row that could
// state the bit count for it. Such a block can still be taken as a turbo block.
bool IsRomBitPulses(const TPzxData& d) {
    return d.LastBits() == 8 && d.zero == std::vector<uint16_t>{PzxZeroPulse, PzxZeroPulse} &&
           d.one == std::vector<uint16_t>{PzxOnePulse, PzxOnePulse};
}

// With two equal pulses per bit, one length describes each bit value, which is what the turbo and
// pure data rows have room for.
bool IsPairedBitPulses(const TPzxData& d) {
    return d.zero.size() == 2 && d.zero[0] == d.zero[1] && d.one.size() == 2 && d.one[0] == d.one[1];
}

// Matches {N, 0} for a 0 bit and {0, N} for a 1 bit. Two pulses bring the level back to where it
// was, so a 0 bit holds the starting level for N T-states and a 1 bit holds the opposite one. Each
// bit is therefore one sample of a direct recording.
bool IsSampleBitPulses(const TPzxData& d) {
    return d.zero.size() == 2 && d.one.size() == 2 && d.zero[1] == 0 && d.one[0] == 0 &&
           d.zero[0] == d.one[1];
}

// ---- the reader -----------------------------------------------------------------------------------

std::string PulsesText(const std::vector<uint16_t>& pulses, size_t paddedTo) {
    // Missing pulses up to paddedTo are written as 0: {855, 855} padded to 3 gives "855, 855, 0".
    // With paddedTo 0 the list is written as it is.
    std::string text;
    for (size_t i = 0; i < std::max(pulses.size(), paddedTo); ++i) {
        if (i) text += ", ";
        text += std::to_string(i < pulses.size() ? pulses[i] : 0);
    }
    return text;
}

// Hands a copy of the bytes to add (no buffer for none), with the CRC the document's record needs
// taken while copying.
template <class TAdd>
void AddWithCopy(std::string_view bytes, TAdd add) {
    if (bytes.empty()) {
        add(TBlockData(), std::nullopt);
        return;
    }
    TByteSums sums;
    TBlockData data = CopyWithSums(bytes, sums);
    add(std::move(data), sums.crc);
}

// A single pulse is written as its length alone and a run with its count, so {667 once, 2168 three
// times} gives "667, 2168 *3".
void AppendEntry(std::string& text, const TPulseEntry& entry) {
    if (!text.empty()) text += ", ";
    text += std::to_string(entry.duration);
    if (entry.count != 1) {
        text += " *";
        text += std::to_string(entry.count);
    }
}

// Turns the split blocks into document blocks. With compatibility, PULS, DATA and PAUS blocks are
// looked at together and described in tape and TZX terms; without it each keeps its own PZX form.
// Handlers take the index by reference because one call may consume up to three blocks.
class TPzxReader {
public:
    TPzxReader(bool compatibility, TSpectrumFile& doc, const std::vector<TPzxChunk>& chunks,
               TStringList* options)
        : compatibility_(compatibility), doc_(doc), chunks_(chunks), options_(options) {}

    // Handles the block at index and gives the index of the next one to handle.
    int Handle(size_t& index);

private:
    // False past the end as well, so callers can look ahead without testing the index.
    bool Is(size_t index, std::string_view tag) const {
        return index < chunks_.size() && chunks_[index].tag == tag;
    }
    int ParseHeader(std::string_view body);
    int HandlePulses(size_t& index);
    int HandleData(size_t& index);
    // The pause of a PAUS block at index, consumed when there is one; 0 otherwise.
    int TakePause(size_t& index, int& milliseconds);
    void AddTapeBlock(std::string_view bytes, int pause);
    void AddTonesAndPulses(const TPulseEntries& entries);
    void AddPulsesAsOneBlock(const TPulseEntries& entries);

    bool compatibility_;
    TSpectrumFile& doc_;
    // Held by reference, like the document: the vector must outlive the reader and must not change
    // while it works.
    const std::vector<TPzxChunk>& chunks_;
    // Takes the recognised archive items as well; ReadPzx passes null here.
    TStringList* options_;
    // Without compatibility: the level a pulse block added next would start at when written, as
    // the blocks so far leave it. Every PULS starts low, but its block continues the level.
    int pulseLevel_ = 0;
};

int TPzxReader::ParseHeader(std::string_view body) {
    if (body.size() < 2) return pzxMissingVersion;
    // Every 1.x file is one this reader understands; a new major version may mean anything.
    const int major = static_cast<uint8_t>(body[0]);
    if (major >= 2) return pzxUnsupportedVersion;
    if (body.size() == 2) return pzxOk;
    // The title comes first in the header and has no key of its own. Putting "Title" and a zero
    // byte in front makes the whole text a plain run of key and value pairs.
    RawBytes text("Title");
    text += '\0';
    text.append(body.substr(2));
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The <= lets a text ending in a zero byte yield one last empty field, after which start is
    // past the end and the loop stops.
    while (start <= text.size()) {
        const size_t zero = text.find('\0', start);
        const size_t end = zero == RawBytes::npos ? text.size() : zero;
        fields.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    bool first = true;
    // A key without a value, such as the empty field after a closing zero byte, is left out:
    // Title, Game, Year, 1985 and an empty field give two pairs.
    for (size_t k = 0; k + 1 < fields.size(); k += 2) {
        int row = -1;
        for (int r = 0; r < 12 && row < 0; ++r)
            if (SameTextIgnoringCase(ArchiveInfoItems[r].name, fields[k])) row = r;
        // Keys that are not in the table are dropped together with their value.
        if (row < 0) continue;
        doc_.AddInfoBlock(tzxarchiveblock,
                          {std::string(ArchiveInfoItems[row].name), std::string(fields[k + 1])},
                          !first);
        first = false;
        AddArchiveInfoOption(options_, row, fields[k + 1]);
    }
    return pzxOk;
}

void TPzxReader::AddTapeBlock(std::string_view bytes, int pause) {
    // Needs a flag byte, a parity byte and at least one byte between them. Of 19 bytes, the first
    // is the flag, the last the parity and 17 are data; the sums cover just those 17.
    if (bytes.size() > 2) {
        // Copied with its CRC and XOR taken in the same pass, which the parity check and the
        // document's record then use.
        TByteSums sums;
        TBlockData data = CopyWithSums(bytes.substr(1, bytes.size() - 2), sums);
        AddReadTapeBlock(doc_, std::move(data), static_cast<int>(bytes.size() - 2),
                         static_cast<uint8_t>(bytes.front()), static_cast<uint8_t>(bytes.back()), false,
                         pause, &sums);
        return;
    }
    // With two bytes or fewer there may be no flag or parity to take, so SplitTapeBlockText
    // decides what the bytes are and whether the block is a fragment.
    uint8_t flag = 0, parity = 0;
    bool fragment = false;
    int length = 0;
    TBlockData data = SplitTapeBlockText(bytes, flag, parity, fragment, length);
    AddReadTapeBlock(doc_, std::move(data), std::max(length, 0), flag, parity, fragment, pause);
}

// Moves index on only when a valid pause was read. A block of another kind is not an error and
// leaves a pause of 0.
int TPzxReader::TakePause(size_t& index, int& milliseconds) {
    milliseconds = 0;
    if (!Is(index, "PAUS")) return pzxOk;
    int level = 0;
    if (!ParsePause(chunks_[index].body, milliseconds, level)) return pzxBadPause;
    ++index;
    return pzxOk;
}

// Splits the pulses into tones, for runs of 255 or more, and pulse lists of at most 255 pulses.
// Order is kept because the pending list is written before a tone.
void TPzxReader::AddTonesAndPulses(const TPulseEntries& entries) {
    std::string pending;
    uint32_t running = 0;
    auto flush = [&] {
        if (pending.empty()) return;
        doc_.AddInfoBlock(tzxgenericpulses, {std::move(pending)}, false);
        pending.clear();
        running = 0;
    };
    for (const TPulseEntry& entry : entries) {
        // Runs of 200 and 100 would make 300 pulses, so the 200 are written first and the 100
        // start a new list.
        if ((running + entry.count > 255 || entry.count >= 255) && !pending.empty()) flush();
        if (entry.count >= 255) {
            doc_.AddInfoBlock(tzxpuretone, {int64_t{entry.count}, int64_t{entry.duration}}, false);
            continue;
        }
        AppendEntry(pending, entry);
        running += entry.count;
    }
    flush();
}

// Unlike AddTonesAndPulses, keeps the PULS block whole whatever its pulse count.
void TPzxReader::AddPulsesAsOneBlock(const TPulseEntries& entries) {
    std::string text;
    for (const TPulseEntry& entry : entries) AppendEntry(text, entry);
    doc_.AddInfoBlock(tzxgenericpulses, {std::move(text)}, false);
}

int TPzxReader::HandlePulses(size_t& index) {
    TPulseEntries entries;
    if (!ParsePulsBody(chunks_[index].body, entries)) return pzxBadPulse;
    ++index;
    if (!compatibility_) {
        // After an odd number of pulses the block would start high: the level is set low first.
        if (pulseLevel_ != 0)
            doc_.AddInfoBlock(cswsetsignallevel, {std::string(LevelTexts[0])}, false);
        AddPulsesAsOneBlock(entries);
        // Each pulse flips the level, so only the parity of the total matters: 3223 + 1 + 1 = 3225
        // is odd and leaves the level high. Odd runs cancel in pairs through the XOR.
        uint32_t toggles = 0;
        for (const TPulseEntry& entry : entries) toggles ^= entry.count & 1;
        pulseLevel_ = static_cast<int>(toggles);
        return pzxOk;
    }
    // A pilot and the data after it can form one tape block, so the DATA block is examined before
    // the pulses are added. If the shapes do not fit, index still points at it and HandleData
    // parses it again in the next call.
    if (Is(index, "DATA")) {
        TPzxData data;
        if (!ParsePzxDataHeader(chunks_[index].body, data)) return pzxBadDataHeader;
        TTurboPilot pilot;
        const bool rom = IsRomPilotPulses(entries) && IsRomBitPulses(data);
        if (rom || (GetTurboPilotPulses(entries, pilot) && IsPairedBitPulses(data))) {
            // Looks for the pause with a separate index, so that index itself changes only once
            // the whole group has been dealt with.
            size_t next = index + 1;
            int pause = 0;
            const int code = TakePause(next, pause);
            // A bad pause after the block is reported once the block is in.
            const int blockPause = code == pzxOk ? pause : 0;
            AddTapeBlock(data.bytes, blockPause);
            // A ROM block needs no timings. A turbo block gets them in a row that follows its tape
            // block and repeats its pause.
            if (!rom)
                doc_.AddInfoBlockWithPause(
                    tzxturbodata,
                    {int64_t{pilot.pulse}, int64_t{pilot.sync1}, int64_t{pilot.sync2},
                     int64_t{data.zero[0]}, int64_t{data.one[0]}, int64_t{pilot.count},
                     int64_t{data.LastBits()}},
                    blockPause, true);
            // TakePause does not move past a bad pause, so both the DATA and the PAUS block are
            // stepped over by hand here.
            index = code == pzxOk ? next : index + 2;
            return code;
        }
    }
    AddTonesAndPulses(entries);
    return pzxOk;
}

int TPzxReader::HandleData(size_t& index) {
    TPzxData data;
    if (!ParsePzxDataHeader(chunks_[index].body, data)) return pzxBadDataHeader;
    ++index;
    if (!compatibility_) {
        // A DATA block states its own level and a pulse block after it starts low.
        pulseLevel_ = 0;
        AddWithCopy(data.bytes, [&](TBlockData bytes, std::optional<uint32_t> crc) {
            doc_.AddBlock(pzxdatablock,
                          {int64_t{data.LastBits()}, int64_t{data.tail}, PulsesText(data.zero, 0),
                           PulsesText(data.one, 0), std::string(LevelTexts[data.level])},
                          std::move(bytes), static_cast<int>(data.bytes.size()), -1, false, crc);
        });
        return pzxOk;
    }
    int pause = 0;
    // Here a bad pause returns before the data is added; HandlePulses adds its block first and
    // then reports it.
    const int code = TakePause(index, pause);
    if (code != pzxOk) return code;
    // From the most specific form to the most general: equal pulse pairs become pure data,
    // sample-like pulses a direct recording, and the rest a generalized data block with one symbol
    // per bit value.
    if (IsPairedBitPulses(data)) {
        AddTapeBlock(data.bytes, pause);
        doc_.AddInfoBlockWithPause(
            tzxpuredata, {int64_t{data.zero[0]}, int64_t{data.one[0]}, int64_t{data.LastBits()}},
            pause, true);
    } else if (IsSampleBitPulses(data)) {
        AddWithCopy(data.bytes, [&](TBlockData bytes, std::optional<uint32_t> crc) {
            doc_.AddBlock(tzxdirectrecording, {int64_t{data.zero[0]}, int64_t{data.LastBits()}},
                          std::move(bytes), static_cast<int>(data.bytes.size()), pause, false, crc);
        });
    } else {
        const int64_t bits = data.bits;
        // Both symbols are shown with the same number of pulses, so the shorter one is padded with
        // zeros.
        const size_t pulses = std::max(data.zero.size(), data.one.size());
        doc_.AddInfoBlockWithPause(tzxgeneralizeddata, {bits, int64_t(pulses), bits, int64_t{1}},
                                   pause, false);
        doc_.AddInfoBlock(tzxdatasymbols,
                          {int64_t{0}, std::string(PulsePolarityTexts[0]), PulsesText(data.zero, pulses)},
                          true);
        doc_.AddInfoBlock(tzxdatasymbols,
                          {int64_t{1}, std::string(PulsePolarityTexts[0]), PulsesText(data.one, pulses)},
                          true);
        AddWithCopy(data.bytes, [&](TBlockData bytes, std::optional<uint32_t> crc) {
            doc_.AddDataBlock(tzxdatastream, std::move(bytes), static_cast<int>(data.bytes.size()), -1,
                              true, crc);
        });
    }
    return pzxOk;
}

// A successful call moves index forward by at least one block, which is what ends the loop in
// LoadPZXFile. PULS and DATA advance it themselves, since they may take the blocks after them too;
// the other kinds are stepped over here.
int TPzxReader::Handle(size_t& index) {
    const TPzxChunk& chunk = chunks_[index];
    if (chunk.tag == "PULS") return HandlePulses(index);
    if (chunk.tag == "DATA") return HandleData(index);
    ++index;
    if (chunk.tag == "PZXT") return ParseHeader(chunk.body);
    if (chunk.tag == "PAUS") {
        int milliseconds = 0, level = 0;
        if (!ParsePause(chunk.body, milliseconds, level)) return pzxBadPause;
        pulseLevel_ = 0;
        // Without compatibility a pause of 0 is still added, with its level. With it, a pause of 0
        // is left out and the level is not shown.
        if (!compatibility_)
            doc_.AddInfoBlock(pzxpauseblock,
                              {int64_t{milliseconds}, std::string(LevelTexts[level])}, false);
        else if (milliseconds > 0)
            doc_.AddInfoBlock(tzxpauseblock, {int64_t{milliseconds}}, false);
        return pzxOk;
    }
    if (chunk.tag == "BRWS") {
        doc_.AddInfoBlock(browsepoint, {std::string(chunk.body)}, false);
        return pzxOk;
    }
    if (chunk.tag == "STOP") {
        if (chunk.body.size() != 2) return pzxBadStop;
        ByteReader in(chunk.body);
        // A nonzero word stops the tape in 48K mode only; zero stops it always.
        doc_.AddPlainBlock(in.u16le() != 0 ? tzxstoptape48kblock : tzxstopblock, false);
        return pzxOk;
    }
    // A tag not handled above is kept as a custom info block, named by the tag without its outer
    // blanks, so its contents stay in the document.
    std::string_view name = chunk.tag;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    AddWithCopy(chunk.body, [&](TBlockData bytes, std::optional<uint32_t> crc) {
        doc_.AddBlock(tzxcustominfoblock, {std::string(name)}, std::move(bytes),
                      static_cast<int>(chunk.body.size()), -1, false, crc);
    });
    return pzxOk;
}

bool ReadPzx(TLoadRequest& request) {
    return LoadPZXFile(request.pzxCompatibility, request.doc, request.data, request.crcText,
                       request.size, request.showErrors, request.progress, nullptr) == pzxOk;
}

int WritePzx(TSaveRequest& request) {
    // The buffer is moved into the writer and has to be moved back whatever the result; otherwise
    // the request would be left without its output.
    ByteWriter out(std::move(request.out));
    const int code =
        SavePZXFile(request.doc, out, request.blocksLeftOut, request.showErrors, request.progress);
    request.out = out.take();
    return code;
}

}  // namespace

// Works in two passes: the data is first split into blocks, then the reader handles them in order.
// The split has to be complete first because the handlers look ahead. Blocks added before an error
// stay in the document.
int LoadPZXFile(bool compatibility, TSpectrumFile& doc, std::string_view data,
                const std::string& crcText, int64_t fileSize, bool showErrors, TProgress* progress,
                TStringList* options) {
    doc.AddFileTypeBlock(pzxfile, crcText, fileSize, true);
    if (progress) {
        progress->SetPosition(0);
        progress->SetMax(1);
    }
    int result = pzxOk;
    std::vector<TPzxChunk> chunks;
    ByteReader in(data);
    // Fewer than 8 bytes at the end hold no block and are passed over.
    while (result == pzxOk && in.has(8)) {
        const std::string_view tag = in.view(4);
        const uint32_t size = in.u32le();
        // A size beyond the end fails the load before any block is handled, so a file cut off
        // inside its last block leaves just the file type block.
        if (size > in.remaining()) {
            result = pzxUnexpectedEnd;
            break;
        }
        chunks.push_back({tag, in.view(size)});
    }
    if (result == pzxOk) {
        if (progress) progress->SetMax(static_cast<int64_t>(chunks.size()));
        TPzxReader reader(compatibility, doc, chunks, options);
        size_t index = 0;
        while (result == pzxOk && index < chunks.size()) {
            result = reader.Handle(index);
            // index may have jumped over several blocks, so progress follows it instead of
            // counting calls.
            if (progress) progress->SetPosition(static_cast<int64_t>(index));
        }
    }
    // The lowest code with a text is 2; smaller results are returned without a message.
    if (showErrors && result >= 2) UserInterface().ShowMessage(PzxMessage(result));
    return result;
}

void RegisterPzxFormat() {
    RegisterReader(pzxfile, ReadPzx);
    RegisterWriter(pzxfile, WritePzx);
}

}  // namespace vc

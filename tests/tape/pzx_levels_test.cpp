// PZX files read without compatibility keep their pulses when saved again, as PZX and as TZX: every
// PULS chunk starts low, while the pulse blocks it becomes continue the level of the tape.
#include <filesystem>
#include <fstream>

#include "formats/tape/pzxformat.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxformat.h"
#include "formats/tape/tzxvalues.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Hex;
using test::Values;

RawBytes Chunk(std::string_view tag, std::string_view body) {
    ByteWriter w;
    w.bytes(tag).u32le(static_cast<uint32_t>(body.size())).bytes(body);
    return w.take();
}

// PULS from {count, duration} entries.
RawBytes Puls(std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
    ByteWriter w;
    for (const auto& [count, duration] : entries) {
        if (count > 1 || duration > 65535) w.u16le(0x8000 | count);
        if (duration < 0x8000)
            w.u16le(duration);
        else
            w.u16le(0x8000 | (duration >> 16)).u16le(duration & 0xFFFF);
    }
    return Chunk("PULS", w.bytes());
}

RawBytes RomData(std::string_view bytes, int level, int tail = 945) {
    ByteWriter w;
    w.u32le(static_cast<uint32_t>(8 * bytes.size()) | (level ? 0x80000000u : 0)).u16le(tail);
    w.u8(2).u8(2).u16le(855).u16le(855).u16le(1710).u16le(1710).bytes(bytes);
    return Chunk("DATA", w.bytes());
}

RawBytes Paus(uint32_t tstates) {
    ByteWriter w;
    w.u32le(tstates);
    return Chunk("PAUS", w.bytes());
}

RawBytes Pzx(std::initializer_list<RawBytes> chunks) {
    RawBytes file = Chunk("PZXT", Hex("01 00"));
    for (const RawBytes& c : chunks) file += c;
    return file;
}

RawBytes SavePzx(TSpectrumFile& doc) {
    ByteWriter out;
    bool skipped = false;
    EXPECT_EQ(SavePZXFile(doc, out, skipped, false, nullptr), 0);
    return out.take();
}

RawBytes SaveTzx(TSpectrumFile& doc, bool& leftOut) {
    ByteWriter out;
    leftOut = false;
    EXPECT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), 0);
    return out.take();
}

// The pulses tape2pulses plays from a file, "length:level" each.
std::vector<std::string> Pulses(const test::TempDir& dir, const std::string& name, std::string_view file) {
    const auto path = dir / name;
    test::WriteFile(path, file);
    const auto out = dir / (name + ".txt");
    EXPECT_EQ(test::RunCommand("tape2pulses " + test::ShellQuote(path.string()) + " " +
                               test::ShellQuote(out.string()) + " 2>&1"),
              0);
    std::vector<std::string> pulses;
    std::ifstream in(out);
    int64_t length;
    char colon;
    int level;
    while (in >> length >> colon >> level) pulses.push_back(std::to_string(length) + ":" + std::to_string(level));
    return pulses;
}

const RawBytes Block = std::string("\xFF", 1) + "abc" + std::string(1, static_cast<char>(0xFF ^ 'a' ^ 'b' ^ 'c'));

// With the TZX control blocks (pauses, levels, browse points) as the programs have them.
class PzxLevels : public ::testing::Test {
protected:
    void SetUp() override { RegisterTzxControlBlocks(); }
};

// ---- PZX to PZX ---------------------------------------------------------------------------------

// After a PULS of an odd number of pulses the next one still starts low, whatever lies between. A
// PULS that starts at the level the one before left runs on in the same chunk, and a custom chunk
// has no form in what the writer makes: the rest is written back as it was.
TEST_F(PzxLevels, PulsChunksStartLowWhenWrittenBack) {
    const struct {
        const char* what;
        RawBytes file;
        RawBytes written;  // empty: the file itself
    } cases[] = {
        {"browse point between", Pzx({Puls({{1, 100}}), Chunk("BRWS", "x"), Puls({{3, 200}})}), {}},
        {"adjacent", Pzx({Puls({{1, 100}}), Puls({{3, 200}})}), {}},
        {"stop between", Pzx({Puls({{3, 100}}), Chunk("STOP", Hex("00 00")), Puls({{1, 0}, {2, 300}})}),
         {}},
        {"custom chunk between", Pzx({Puls({{1, 100}, {2, 50}}), Chunk("XTRA", "yz"), Puls({{1, 40}})}),
         Pzx({Puls({{1, 100}, {2, 50}}), Puls({{1, 40}})})},
        {"odd, odd, even, odd", Pzx({Puls({{1, 10}}), Puls({{1, 20}}), Puls({{2, 30}}), Puls({{1, 40}})}),
         Pzx({Puls({{1, 10}}), Puls({{1, 20}}), Puls({{2, 30}, {1, 40}})})},
        {"after data and pause",
         Pzx({Puls({{3223, 2168}, {1, 667}, {1, 735}}), RomData(Block, 1), Paus(3500 * 10),
              Puls({{5, 2168}}), RomData(Block, 1, 0), Puls({{1, 700}})}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        ASSERT_EQ(LoadPZXFile(false, doc, c.file, "", 0, false, nullptr, nullptr), 0);
        EXPECT_TRUE(test::SameBytes(c.written.empty() ? c.file : c.written, SavePzx(doc)));
    }
}

TEST_F(PzxLevels, TheBrowsePointProbePlaysTheSamePulses) {
    const RawBytes file = Pzx({Puls({{1, 100}}), Chunk("BRWS", "x"), Puls({{3, 200}})});
    TSpectrumFile doc;
    ASSERT_EQ(LoadPZXFile(false, doc, file, "", 0, false, nullptr, nullptr), 0);
    // The second pulse block is set low first; the pulse texts stay as the file has them.
    ASSERT_EQ(ContentTypes(doc),
              (std::vector<blocktypes>{tzxgenericpulses, browsepoint, cswsetsignallevel, tzxgenericpulses}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[2]), "low");
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[3]), "200 *3");
    const RawBytes copy = SavePzx(doc);
    VC_SKIP_WITHOUT_PROGRAM("tape2pulses");
    test::TempDir dir;
    const std::vector<std::string> expected{"100:0", "200:0", "200:1", "200:0"};
    EXPECT_EQ(Pulses(dir, "source.pzx", file), expected);
    EXPECT_EQ(Pulses(dir, "copy.pzx", copy), expected);
}

// ---- PZX to TZX ---------------------------------------------------------------------------------

// The pulses as a PZX and a TZX player give them, compared: without what a PZX file puts before a
// pause and the TZX player leaves out (the tail pulse that ends ROM data, the millisecond's pulse
// that brings a high level down), with time at one level as one pulse, and with
// levels relative to the first pulse after each pause: the TZX player holds a pause at whatever
// level the last edge left, PZX says low.
std::vector<std::string> Normalised(const std::vector<std::string>& pulses) {
    std::vector<std::pair<int64_t, int>> in;
    for (const std::string& p : pulses) {
        const size_t colon = p.find(':');
        const int64_t length = std::stoll(p.substr(0, colon));
        const int level = std::stoi(p.substr(colon + 1));
        // Time at one level is one pulse, however the file cuts it; pauses stand apart.
        if (length == 0) continue;
        if (!in.empty() && in.back().second == level && length < 35000 && in.back().first < 35000)
            in.back().first += length;
        else
            in.push_back({length, level});
    }
    std::vector<std::string> out;
    bool segmentStart = true;
    int first = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const bool pause = in[i].first >= 35000;
        const bool beforePause = i + 1 < in.size() && in[i + 1].first >= 35000;
        if (beforePause && (in[i].first == 945 || in[i].first == 3500)) continue;
        if (pause) {
            out.push_back(std::to_string(in[i].first) + ":pause");
            segmentStart = true;
            continue;
        }
        if (segmentStart) first = in[i].second;
        segmentStart = false;
        out.push_back(std::to_string(in[i].first) + ":" + std::to_string(in[i].second ^ first));
    }
    return out;
}

void ExpectSamePulses(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string e, a;
    for (const auto& p : expected) e += p + " ";
    for (const auto& p : actual) a += p + " ";
    ASSERT_EQ(actual.size(), expected.size()) << e << "\n" << a;
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "pulse " << i;
}

// A ROM-timed tape as the PZX writer makes it: a header and its data block.
RawBytes RomTimedPzx() {
    TSpectrumFile doc;
    const RawBytes header = test::TapeHeader(3, "rom", 300, 32768, 32768);
    doc.AddBlock(tapebyteheader, {std::string("rom"), int64_t{32768}, int64_t{300}}, header, 17, 500,
                 false);
    doc.AddDataBlock(standardblock, test::Pattern(300), 300, 1000, false);
    return SavePzx(doc);
}

TEST_F(PzxLevels, ARomTimedPzxReadWithoutCompatibilitySavesAsTzx) {
    const RawBytes pzx = RomTimedPzx();
    TSpectrumFile doc;
    ASSERT_EQ(LoadPZXFile(false, doc, pzx, "", 0, false, nullptr, nullptr), 0);
    ASSERT_EQ(Values(doc, ContentIndexes(doc)[0]), "2168 *8063, 667, 735");
    bool leftOut = true;
    const RawBytes tzx = SaveTzx(doc, leftOut);
    ASSERT_FALSE(tzx.empty());
    EXPECT_FALSE(leftOut);
    // The pilot as a pure tone, the sync pulses as a sequence, the data with the ROM's bit pulses.
    TSpectrumFile back;
    ASSERT_EQ(LoadTZXFile(back, tzx, "", 0, false, false, false, nullptr, nullptr), 0);
    EXPECT_EQ(ContentTypes(back),
              (std::vector<blocktypes>{tzxpuretone, tzxgenericpulses, tapebyteheader, tzxpuredata,
                                       tzxgenericpulses, tzxpauseblock, tzxpuretone, tzxgenericpulses,
                                       standardblock, tzxpuredata, tzxgenericpulses, tzxpauseblock}));
    EXPECT_EQ(Values(back, ContentIndexes(back)[0]), "8063|2168");
    EXPECT_EQ(Values(back, ContentIndexes(back)[3]), "855|1710|8");

    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    test::TempDir dir;
    test::WriteFile(dir / "rom.tzx", tzx);
    const test::TPeerListing listing = test::PeerList(dir / "rom.tzx");
    ASSERT_EQ(listing.status, 0) << listing.text;
    EXPECT_EQ(listing.blockTypes, (std::vector<std::string>{"0x12", "0x13", "0x14", "0x13", "0x20", "0x12",
                                                            "0x13", "0x14", "0x13", "0x20"}))
        << listing.text;
    VC_SKIP_WITHOUT_PROGRAM("tape2pulses");
    ExpectSamePulses(Normalised(Pulses(dir, "rom.pzx", pzx)), Normalised(Pulses(dir, "copy.tzx", tzx)));
}

RawBytes Tone(uint16_t length, uint16_t count) {
    ByteWriter w;
    w.u8(0x12).u16le(length).u16le(count);
    return w.take();
}

RawBytes Sequence(std::initializer_list<std::pair<uint16_t, int>> runs) {
    ByteWriter body;
    int n = 0;
    for (const auto& [length, count] : runs)
        for (int k = 0; k < count; ++k, ++n) body.u16le(length);
    ByteWriter w;
    w.u8(0x13).u8(static_cast<uint32_t>(n)).bytes(body.bytes());
    return w.take();
}

// The TZX blocks a document writes, after the file header; the code and whether blocks were left out.
RawBytes TzxBlocks(TSpectrumFile& doc, int& code, bool& leftOut) {
    ByteWriter out;
    leftOut = false;
    code = SaveTZXFile(doc, out, leftOut, false, nullptr);
    return out.size() >= 10 ? out.bytes().substr(10) : RawBytes();
}

// Pulses that one sequence holds stay one sequence; runs it cannot hold become pure tones, and the
// rest is split into sequences of at most 255 pulses.
TEST_F(PzxLevels, PulseTextsBeyondOneSequenceBecomeTonesAndSequences) {
    const struct {
        const char* text;
        RawBytes blocks;
    } cases[] = {
        {"2168 *3, 667, 735", Sequence({{2168, 3}, {667, 1}, {735, 1}})},
        {"1 *255", Sequence({{1, 255}})},
        {"2168 *8063, 667, 735", Tone(2168, 8063) + Sequence({{667, 1}, {735, 1}})},
        {"5 *200, 6 *100", Sequence({{5, 200}, {6, 55}}) + Sequence({{6, 45}})},
        {"700 *70000", Tone(700, 65535) + Tone(700, 4465)},
        {"1, 2 *300, 3", Sequence({{1, 1}}) + Tone(2, 300) + Sequence({{3, 1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSpectrumFile doc;
        doc.AddInfoBlock(tzxgenericpulses, {std::string(c.text)}, false);
        int code;
        bool leftOut;
        EXPECT_TRUE(test::SameBytes(c.blocks, TzxBlocks(doc, code, leftOut)));
        EXPECT_EQ(code, 0);
    }
    // What no TZX block can say is still refused.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, int>>{
             {"1 *0", 11}, {"70000 *300", 10}, {"1 *2 *3", 12}, {"", 20}}) {
        TSpectrumFile doc;
        doc.AddInfoBlock(tzxgenericpulses, {std::string(text)}, false);
        int code;
        bool leftOut;
        TzxBlocks(doc, code, leftOut);
        EXPECT_EQ(code, expected) << text;
    }
}

// A PZX data block by its bit pulses: pure data, a direct recording whose samples take the block's
// level, or generalized data; the tail pulse follows as a sequence.
TEST_F(PzxLevels, PzxDataBlocksBecomePureDataDirectRecordingsOrGeneralizedData) {
    const auto generalized = [](int bits, std::initializer_list<std::pair<int, std::vector<uint16_t>>> symbols,
                                std::string_view data) {
        size_t npd = 0;
        for (const auto& s : symbols) npd = std::max(npd, s.second.size());
        ByteWriter w;
        w.u8(0x19).u32le(static_cast<uint32_t>(14 + 2 * (2 * npd + 1) + data.size())).u16le(0);
        w.u32le(0).u8(0).u8(0).u32le(static_cast<uint32_t>(bits)).u8(static_cast<uint32_t>(npd)).u8(2);
        for (const auto& [polarity, pulses] : symbols) {
            w.u8(static_cast<uint32_t>(polarity));
            for (size_t k = 0; k < npd; ++k) w.u16le(k < pulses.size() ? pulses[k] : 0);
        }
        w.bytes(data);
        return w.take();
    };
    const struct {
        const char* values;
        RawBytes blocks;
        bool leftOut;
    } cases[] = {
        {"8|945|855, 855|1710, 1710|low", Hex("14 57 03 AE 06 08 00 00 01 00 00 A5") + Sequence({{945, 1}}),
         false},
        {"5|0|500, 500|900, 900|high", Hex("14 F4 01 84 03 05 00 00 01 00 00 A5"), false},
        {"8|3500|79, 0|0, 79|low", Hex("15 4F 00 00 00 08 01 00 00 A5") + Sequence({{3500, 1}}), false},
        {"8|0|79, 0|0, 79|high", Hex("15 4F 00 00 00 08 01 00 00 5A"), false},
        {"7|0|300, 300, 300|600|low", generalized(7, {{0, {300, 300, 300}}, {0, {600}}}, "\xA5"), false},
        {"8|0|0, 500|500, 500|low", generalized(8, {{1, {500}}, {0, {500, 500}}}, "\xA5"), false},
        {"8|0|500, 0, 500|500|low", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        TSpectrumFile doc;
        TBlockArgs args;
        for (std::string_view v : SplitAt(c.values, '|')) {
            int64_t number;
            if (args.size() < 2 && ParseNumber(v, number))
                args.push_back(number);
            else
                args.push_back(std::string(v));
        }
        doc.AddBlock(pzxdatablock, args, RawBytes("\xA5"), 1, -1, false);
        int code;
        bool leftOut;
        EXPECT_TRUE(test::SameBytes(c.blocks, TzxBlocks(doc, code, leftOut)));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(leftOut, c.leftOut);
    }
}

// Generalized data from PZX bit pulses play as the PZX file does. (Not compared here: a symbol that
// starts without an edge, which the peer plays with the edge after its first pulse left out.)
TEST_F(PzxLevels, GeneralizedDataFromPzxBitsPlaysTheSamePulses) {
    const auto data = [](std::string_view bytes, uint32_t bits, std::initializer_list<int> zero,
                         std::initializer_list<int> one, int level) {
        ByteWriter w;
        w.u32le(bits | (level ? 0x80000000u : 0)).u16le(0);
        w.u8(static_cast<uint32_t>(zero.size())).u8(static_cast<uint32_t>(one.size()));
        for (int p : zero) w.u16le(static_cast<uint32_t>(p));
        for (int p : one) w.u16le(static_cast<uint32_t>(p));
        return Chunk("DATA", w.bytes() + std::string(bytes));
    };
    const RawBytes pzx = Pzx({Puls({{40, 2168}, {1, 667}, {1, 735}}),
                              data("\x5A\xC3", 13, {300, 300, 300}, {600}, 0), Paus(3500 * 20),
                              Puls({{41, 2000}}), data("\x96", 8, {250}, {500, 500, 500}, 1),
                              Paus(3500 * 20)});
    TSpectrumFile doc;
    ASSERT_EQ(LoadPZXFile(false, doc, pzx, "", 0, false, nullptr, nullptr), 0);
    bool leftOut;
    const RawBytes tzx = SaveTzx(doc, leftOut);
    EXPECT_FALSE(leftOut);
    VC_SKIP_WITHOUT_PROGRAM("tape2pulses");
    test::TempDir dir;
    const std::vector<std::string> expected = Normalised(Pulses(dir, "bits.pzx", pzx));
    ASSERT_GT(expected.size(), 100u);
    ExpectSamePulses(expected, Normalised(Pulses(dir, "bits.tzx", tzx)));
}

}  // namespace
}  // namespace vc

// PZX files read without compatibility keep their pulses when saved again, as PZX and as TZX: every
// PULS chunk starts low, while the pulse blocks it becomes continue the level of the tape.
#include <filesystem>
#include <fstream>

#include "formats/tape/pzxformat.h"
#include "formats/tape/tzxformat.h"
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

// ---- PZX to PZX ---------------------------------------------------------------------------------

// After a PULS of an odd number of pulses the next one still starts low, whatever lies between. A
// PULS that starts at the level the one before left runs on in the same chunk, and a custom chunk
// has no form in what the writer makes: the rest is written back as it was.
TEST(PzxLevels, PulsChunksStartLowWhenWrittenBack) {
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

TEST(PzxLevels, TheBrowsePointProbePlaysTheSamePulses) {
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

}  // namespace
}  // namespace vc

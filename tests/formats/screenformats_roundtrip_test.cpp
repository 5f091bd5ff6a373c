// Screens, pictures, character maps, tiles, text and POK files through the load dispatch, and the
// writable kinds through the save table: a file saved by its own extension comes back byte for
// byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Makes repeatable filler bytes from a seed, which the sample builders below wrap in format
// headers or the test tables use as whole files. One parameterised suite loads each sample by its
// file name, saves it under that name and compares the bytes; the other only loads and checks the
// kind and block types found. A last test feeds files that must be refused. The same count and
// seed give the same bytes, so a failing case can be repeated.
RawBytes Pattern(size_t count, uint32_t seed) {
    RawBytes bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A 14-byte header, then two frames. The width of 20 and height of 12 round up to 3 by 2 cells, so
// a frame has 6 * 9 = 54 bytes of coloured cells and 6 * 8 = 48 of mask, and the file is 14 + 204
// = 218 bytes long.
RawBytes Sev() {
    ByteWriter w;
    // The explicit length keeps the zero byte, which a view made from the bare literal would drop.
    w.bytes(std::string_view("Sev\0", 4)).u8(0).u8(8).u16le(2).u16le(1).u16le(20).u16le(12);
    return w.take() + Pattern(2 * (54 + 48), 4);
}

// The offset table of 256 words starts at 5 and ends at 5 + 512 = 517, where the first character's
// data begins. Only entries 32 and 200 are set; the others stay zero.
RawBytes Chx() {
    ByteWriter w;
    w.bytes(std::string_view("CHX\0", 4)).u8(0).fill(512, 0);
    w.patchU16le(5 + 2 * 32, 517);
    // The first character takes 3 header bytes and 9 data bytes, so the second starts 12 further
    // on. Changing the size of the first means changing this offset too.
    w.patchU16le(5 + 2 * 200, 517 + 12);
    return w.take() + RawBytes("\x00\x01\x01", 3) + Pattern(9, 1) + RawBytes("\x01\x02\x01", 3) + Pattern(16, 2);
}

// Every row ends in CR LF, the last one included, so one more CR LF after a call makes the blank
// line between sections.
std::string Rows(int count, const std::string& row) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row + "\r\n";
    return text;
}

RawBytes Dwp() {
    return "Dapplewisp extended image\r\n\r\n" + Rows(4, "0110100101101001") + "\r\n" + Rows(2, "07 38") +
           "\r\n" + Rows(1, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B "
                            "1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 "
                            "38 39 3A 3B 3C 3D 3E 3F");
}

// The base is 32 by 16 pixels with an attribute for each 8 by 8 cell, 4 across and 2 down. The 8
// by 8 element is placed at (0,0) and (24,8), the top left and bottom right cells, so both copies
// lie wholly inside the base.
RawBytes Dwm() {
    const std::string base = "Dapplewisp image\r\n\r\n" + Rows(16, std::string(32, '0')) + "\r\n" +
                             Rows(2, "38 38 38 38");
    const std::string element = "Dapplewisp image\r\n\r\n" + Rows(8, "11110000") + "\r\n" + Rows(1, "47");
    return "[Base DWP picture]\r\n" + base + "[Map positions]\r\n\r\n(0,0),(24,8)\r\n\r\n[Map DWP picture]\r\n" +
           element;
}

// The name's extension steers both loading and saving, and the kind is expected from both. The
// what text names the test case, because several rows share one file name.
struct RoundTrip {
    const char* what;
    const char* name;
    RawBytes file;
    filetypes kind;
};

class ScreenFormatsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ScreenFormatsRoundTrip, SavedAsItsOwnKindComesBackUnchanged) {
    RegisterFormats();
    const RoundTrip& c = GetParam();
    TSpectrumFile doc;
    // The load must succeed before the save means anything, hence ASSERT. The 0x1234 stands where
    // a file's CRC would be passed and is not computed from the bytes.
    ASSERT_EQ(doc.LoadFromStream(c.file, c.name, static_cast<int64_t>(c.file.size()), 0x1234, nullptr, false,
                                 false, false),
              c.kind);
    // Set up after the load, so the checks below concern messages and questions raised while
    // saving. The scope is declared after ui and so is destroyed before it.
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    RawBytes out;
    ASSERT_EQ(SaveDocumentToStream(doc, c.name, out, nullptr, true), c.kind);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(test::SameBytes(c.file, out));
}

// The .scr sizes are 6144 for pixels alone, 6912 with 768 attributes and 12288 for hi-colour, with
// 64 more for a palette where there is one. The same 12288 bytes are a screenfile as .scr but an
// mltfile as .mlt, and "a.MLT" shows that the case of the extension does not matter.
INSTANTIATE_TEST_SUITE_P(
    Writable, ScreenFormatsRoundTrip,
    ::testing::Values(RoundTrip{"scr", "a.scr", Pattern(6912, 1), screenfile},
                      RoundTrip{"scr with palette", "a.scr", Pattern(6976, 2), screenfile},
                      RoundTrip{"hi-colour scr", "a.scr", Pattern(12288, 3), screenfile},
                      RoundTrip{"hi-colour scr with palette", "a.scr", Pattern(12352, 3), screenfile},
                      RoundTrip{"pixels scr", "a.scr", Pattern(6144, 3), screenfile},
                      RoundTrip{"mlt", "a.mlt", Pattern(12288, 4), mltfile},
                      RoundTrip{"mlt with palette", "a.MLT", Pattern(12352, 5), mltfile},
                      RoundTrip{"sev", "a.sev", Sev(), sevfile},
                      RoundTrip{"chx", "a.chx", Chx(), chxfile},
                      RoundTrip{"dwp", "a.dwp", Dwp(), dwpfile},
                      RoundTrip{"dwm", "a.dwm", Dwm(), dwmfile}),
    [](const auto& info) { return test::CaseName(info.param.what); });

struct Opened {
    const char* name;
    RawBytes file;
    filetypes kind;
    std::vector<blocktypes> types;  // after FILE TYPE and FILE INFO
};

class ScreenFormatsOpen : public ::testing::TestWithParam<Opened> {};

TEST_P(ScreenFormatsOpen, OpenThroughTheLoadDispatch) {
    RegisterFormats();
    const Opened& c = GetParam();
    TSpectrumFile doc;
    ASSERT_EQ(doc.LoadFromStream(c.file, c.name, static_cast<int64_t>(c.file.size()), 0, nullptr, false, false,
                                 false),
              c.kind);
    // Two leading blocks come before the expected ones. Checking the count first keeps the loop
    // below from asking for blocks that do not exist.
    ASSERT_EQ(doc.BlockCount(), static_cast<int>(c.types.size()) + 2);
    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(doc.GetBlockType(1), commonfileinfo);
    for (size_t i = 0; i < c.types.size(); ++i) EXPECT_EQ(doc.GetBlockType(static_cast<int>(i) + 2), c.types[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Readable, ScreenFormatsOpen,
    ::testing::Values(Opened{"a.scr", Pattern(6976, 1), screenfile, {screensblock, ulapluspalette}},
                      Opened{"a.scr", Pattern(12353, 1), screenfile,
                             {timexhiresscreensblock, ulapluspalette, outffinfo}},
                      Opened{"a.ifli", Pattern(9216, 1), iflifile, {ifliscreensblock}},
                      Opened{"a.gif", Pattern(1000, 1), giffile, {tzxpictureblock}},
                      Opened{"a.jpeg", Pattern(10, 1), jpgfile, {tzxpictureblock}},
                      Opened{"a.sev", Sev(), sevfile,
                             {imageformatdescription, colouredcharmap, transparentcharmap, colouredcharmap,
                              transparentcharmap}},
                      Opened{"a.txt", RawBytes("hello"), textfile, {tzxasciiblock}},
                      Opened{"a.qme", RawBytes("doc"), qmefile, {quillmeredocument}},
                      Opened{"a.pok", RawBytes("NLives\rM 8 100 0 1\rY"), pokefile,
                             {tzxpoketrainerlist, tzxtrainerblock, tzxpokeblock}},
                      Opened{"a.ctile", Pattern(130, 1), ctilefile, {ctileblock, ctileblock}},
                      Opened{"a.btile", Pattern(100, 1), btilefile, {btileblock, btileblock}},
                      Opened{"a.wtile", Pattern(72, 1), wtilefile, {wtileblock}}),
    [](const auto& info) { return test::CaseName(std::string(info.param.name) + std::to_string(info.index)); });

TEST(ScreenFormatsOpen, RefusedFilesFailTheLoad) {
    RegisterFormats();
    TSpectrumFile doc;
    // One byte more than a plain screen; next, that plain size, good for .scr but refused as .mlt;
    // then a header cut after 3 bytes; last, a map without its base picture. One document serves
    // all four loads.
    EXPECT_EQ(doc.LoadFromStream(Pattern(6913, 1), "a.scr", 6913, 0, nullptr, false, false, false), invalidfile);
    EXPECT_EQ(doc.LoadFromStream(Pattern(6912, 1), "a.mlt", 6912, 0, nullptr, false, false, false), invalidfile);
    EXPECT_EQ(doc.LoadFromStream(RawBytes("Sev"), "a.sev", 3, 0, nullptr, false, false, false), invalidfile);
    EXPECT_EQ(doc.LoadFromStream(RawBytes("[Map positions]\r\n"), "a.dwm", 17, 0, nullptr, false, false, false),
              invalidfile);
}

}  // namespace
}  // namespace vc

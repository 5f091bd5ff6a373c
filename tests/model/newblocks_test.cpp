// New-block constructors: the records they fill, the values they describe, and the checks that
// refuse a block without touching the document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/headerrecords.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::Bytes;
using test::HexDump;

// Splits the block's joined values at the byte '\1'. EXPECT_TRUE is not fatal, so a failed read is
// reported with the block index and the caller still gets a list to compare.
std::vector<std::string> Values(const TSpectrumFile& doc, int index) {
    std::string values;
    EXPECT_TRUE(doc.GetBlockValues(index, values)) << "block " << index;
    TStringList list;
    SplitToList(list, values, '\1');
    return list;
}

// Low byte first: E8 03 gives 0x03E8 = 1000. The casts come before the shift because char may be
// signed, and 0xFF would then widen to -1 and set all upper bits. The caller sees to it that at +
// 1 lies inside the record.
int WordAt(const RawBytes& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// Every program member: 65536 bytes in all are refused with the message, 65535 are stored.
TEST(NewBlocks, ProgramHeadersOfEveryMediumStopAt65535Bytes) {
    // The lambdas bring constructors of different signatures to one form, document, program length
    // and variables length, with the remaining arguments fixed, so the loop can push the same two
    // lengths through all eight.
    struct Member {
        const char* what;
        blocktypes type;
        size_t lengthAt;  // offset of the total length in the record
        std::function<bool(TSpectrumFile&, int, int)> make;
    };
    const std::vector<Member> members{
        {"tape", tapeprogramheader, 11,
         [](TSpectrumFile& d, int p, int v) { return NewTapeProgramHeader(d, p, v, "prog", 900); }},
        {"tape line", tapeprogramlineheader, 11,
         [](TSpectrumFile& d, int p, int v) { return NewTapeProgramLineHeader(d, p, v, 10, "prog", -1); }},
        {"+3", dskprogramheader, 28,
         [](TSpectrumFile& d, int p, int v) { return NewDskProgramHeader(d, p, v, "prog.bas", "A"); }},
        {"+3 line", dskprogramlineheader, 28,
         [](TSpectrumFile& d, int p, int v) { return NewDskProgramLineHeader(d, p, v, 1, "p", ""); }},
        {"TR-DOS", trdprogramheader, 9,
         [](TSpectrumFile& d, int p, int v) { return NewTrdProgramHeader(d, p, v, "prog"); }},
        {"TR-DOS line", trdprogramlineheader, 9,
         [](TSpectrumFile& d, int p, int v) { return NewTrdProgramLineHeader(d, p, v, 1, "prog"); }},
        {"MGT", mgtprogramheader, 15,
         [](TSpectrumFile& d, int p, int v) { return NewMgtProgramHeader(d, "", p, v, 23755, "p", "R"); }},
        {"MGT line", mgtprogramlineheader, 15,
         [](TSpectrumFile& d, int p, int v) { return NewMgtProgramLineHeader(d, "", p, v, 1, 23755, "p", ""); }},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.what);
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        // 65000 + 536 = 65536 is the first sum past a 16-bit length field, though each part alone
        // would fit, so the check has to be made on the sum. 65535 below is the largest that
        // passes.
        EXPECT_FALSE(m.make(doc, 65000, 536));
        EXPECT_EQ(doc.BlockCount(), 0);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"Program + variables length exceeds 65535 bytes!"}));
        ASSERT_TRUE(m.make(doc, 65000, 535));
        ASSERT_EQ(doc.BlockCount(), 1);
        EXPECT_EQ(doc.GetBlockType(0), m.type);
        const RawBytes record = doc.GetBlockDataString(0);
        EXPECT_EQ(WordAt(record, m.lengthAt), 65535);
        EXPECT_EQ(ui.messages.size(), 1u);
    }
}

TEST(NewBlocks, TapeAndDiskRecordsAndDescriptions) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeProgramHeader(doc, 6912, 100, "a long program name", 500));
    // The name is cut to the ten characters of its field. Then follow the total 6912 + 100 = 7012
    // = 0x1B64, the word 0x8000 and the program length 6912 = 0x1B00, each low byte first.
    EXPECT_EQ(HexDump(doc.GetBlockDataString(0)),
              HexDump(Bytes({0, 'a', ' ', 'l', 'o', 'n', 'g', ' ', 'p', 'r', 'o', 0x64, 0x1B, 0x00,
                             0x80, 0x00, 0x1B})));
    EXPECT_EQ(Values(doc, 0), (std::vector<std::string>{"a long pro", "6912", "100"}));
    EXPECT_EQ(doc.GetPauseText(0), "500");
    EXPECT_EQ(doc.GetGroup(0), 1);

    ASSERT_TRUE(NewDskScreenHeader(doc, "picture.scr", "RA"));
    const RawBytes plus3 = doc.GetBlockDataString(1);
    ASSERT_EQ(plus3.size(), 140u);
    // The name is padded to eight characters before the dot, so the PLUS3DOS header starts at 12
    // and, being 128 bytes long, ends at 140. The length at 23 counts that header, 6912 + 128 =
    // 7040; the one at 28 is the data alone.
    EXPECT_EQ(plus3.substr(0, 21), RawBytes("picture .scrPLUS3DOS\x1A"));
    EXPECT_EQ(WordAt(plus3, 23), 7040);
    EXPECT_EQ(WordAt(plus3, 28), 6912);
    EXPECT_EQ(WordAt(plus3, 30), 16384);
    EXPECT_EQ(static_cast<uint8_t>(plus3[139]), Plus3DosRecordChecksum(plus3));
    EXPECT_EQ(Values(doc, 1), (std::vector<std::string>{"picture.scr", "RA"}));
    EXPECT_EQ(doc.GetPauseText(1), "");
    EXPECT_EQ(doc.GetGroup(1), 2);

    // The checksum is the caller's 0x5A and is stored as given, not worked out from the record.
    ASSERT_TRUE(NewDskBrokenHeader(doc, 3, 10, 20, 30, 0x5A, "x", ""));
    EXPECT_EQ(static_cast<uint8_t>(doc.GetBlockDataString(2)[139]), 0x5A);

    // 300 becomes two zero bytes and the text Connected, while 7 further down is stored as 7 and a
    // space. The length takes four bytes: 70000 = 0x00011170 gives 70 11 01 00.
    ASSERT_TRUE(NewTrdPrintHeader(doc, 300, "letter", 70000));
    const RawBytes print = doc.GetBlockDataString(3);
    EXPECT_EQ(HexDump(print.substr(8)), HexDump(Bytes({'#', 0, 0, 0x70, 0x11, 0x01, 0x00})));
    EXPECT_EQ(Values(doc, 3), (std::vector<std::string>{"letter", "Connected", "70000"}));
    ASSERT_TRUE(NewTrdPrintHeader(doc, 7, "letter", 1000));
    EXPECT_EQ(HexDump(doc.GetBlockDataString(4).substr(8)),
              HexDump(Bytes({'#', 7, ' ', 0xE8, 0x03, 0, 0})));

    // The -1 is described as none and stored as 0. The type b appears by its code 98, the capital
    // Q below in quotes.
    ASSERT_TRUE(NewTrdCustomHeader(doc, 'b', 5, 6, -1, "odd"));
    EXPECT_EQ(Values(doc, 5), (std::vector<std::string>{"odd", "#98", "5", "6", "none"}));
    EXPECT_EQ(WordAt(doc.GetBlockDataString(5), 13), 0);
    ASSERT_TRUE(NewTrdCustomHeader(doc, 'Q', 5, 6, 7, "odd"));
    EXPECT_EQ(Values(doc, 6)[1], "\"Q\"");
}

TEST(NewBlocks, ArrayHeadersLowerTheNameAndCodeIt) {
    TSpectrumFile doc;
    // The array code adds the letter's place in the alphabet to a marker: A gives 0x80 + 1 = 0x81,
    // b further down 0x82, and the character array Z$ gives 0xC0 + 26 = 0xDA. On tape it is the
    // high byte of the word at 13.
    ASSERT_TRUE(NewTapeNumArrayHeader(doc, "A", 50, "numbers", -1));
    const RawBytes tape = doc.GetBlockDataString(0);
    EXPECT_EQ(tape[0], 1);
    EXPECT_EQ(WordAt(tape, 13), 0x8100);
    EXPECT_EQ(WordAt(tape, 15), 32768);
    EXPECT_EQ(Values(doc, 0), (std::vector<std::string>{"numbers", "a()", "50"}));
    EXPECT_EQ(doc.GetNameText(0), "DATA# \"numbers\"");

    ASSERT_TRUE(NewTrdCharArrayHeader(doc, "Z$", 9, "chars"));
    EXPECT_EQ(static_cast<uint8_t>(doc.GetBlockDataString(1)[14]), 0xDA);
    EXPECT_EQ(Values(doc, 1)[1], "z$()");

    ASSERT_TRUE(NewMgtNumArrayHeader(doc, "games", "b", 9, 30000, "arr", "H"));
    const RawBytes mgt = doc.GetBlockDataString(2);
    EXPECT_EQ(HexDump(mgt.substr(10, 13)),
              HexDump(Bytes({2, 0, 1, 0, 1, 9, 0, 0x30, 0x75, 0x82, 0xFF, 0xFF, 0xFF})));
    EXPECT_EQ(Values(doc, 2), (std::vector<std::string>{"games/arr", "b()", "9", "H", "30000"}));

    EXPECT_FALSE(NewDskCharArrayHeader(doc, "1", 9, "x", ""));  // no letter, no variable
    EXPECT_EQ(doc.BlockCount(), 3);
}

TEST(NewBlocks, MgtHeadersChooseTheirAutostartKind) {
    TSpectrumFile doc;
    // An autostart address of 0 means none and gives the plain type with four values; a non-zero
    // one selects the autostart type and is appended as a fifth value. The screens choose their
    // type in the same way.
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 32768, 100, 0, "code", "R"));
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 32768, 100, 32768, "code", ""));
    ASSERT_TRUE(NewMgtScreenHeader(doc, "", 0, "scr", ""));
    ASSERT_TRUE(NewMgtScreenHeader(doc, "", 40000, "scr", ""));
    EXPECT_EQ(doc.GetBlockType(0), mgtbyteheader);
    EXPECT_EQ(Values(doc, 0).size(), 4u);
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 21), 0);
    EXPECT_EQ(doc.GetBlockDataString(0)[11], 1);  // R
    EXPECT_EQ(doc.GetBlockType(1), mgtbyteautostartheader);
    EXPECT_EQ(Values(doc, 1), (std::vector<std::string>{"code", "32768", "100", "", "32768"}));
    EXPECT_EQ(doc.GetBlockType(2), mgtscreensheader);
    EXPECT_EQ(doc.GetBlockType(3), mgtscreensautostartheader);
    EXPECT_EQ(Values(doc, 3).back(), "40000");

    // The length needs more than 16 bits and is split: 0x012345 leaves 1 in byte 13 and 0x2345 in
    // the word at 15.
    ASSERT_TRUE(NewMgtOpentypeHeader(doc, "", "big", 0x012345, ""));
    const RawBytes open = doc.GetBlockDataString(4);
    EXPECT_EQ(open[10], 10);
    EXPECT_EQ(open[13], 1);
    EXPECT_EQ(open[14], 9);
    EXPECT_EQ(WordAt(open, 15), 0x2345);
    ASSERT_TRUE(NewMgtSubdirectory(doc, "", 12, "dir", ""));
    EXPECT_EQ(doc.GetBlockDataString(5)[16], 12);
    ASSERT_TRUE(NewMgtCustomHeader(doc, "", 19, 3, 1, 2, 3, 4, "sam", ""));
    EXPECT_EQ(Values(doc, 6)[1], "SAM Code");

    // Registers go to 23..44 in the order IY IX DE' BC' HL' AF' DE BC HL, then I and SP.
    TMgtSnapshotRegisters r;
    // The nine pairs use the bytes 0x01 to 0x12 once each, so a swapped pair or swapped halves
    // show in the dump.
    r.BC = 0x0102, r.DE = 0x0304, r.HL = 0x0506, r.AF_ = 0x0708, r.BC_ = 0x090A, r.DE_ = 0x0B0C;
    r.HL_ = 0x0D0E, r.IX = 0x0F10, r.IY = 0x1112, r.I = 0x3F, r.SP = 0xFF00;
    // Inserted at row 1, the snapshot pushes the autostart header from there to row 2.
    ASSERT_TRUE(InsertMgtSnapshotHeader(doc, true, "", "snap", r, "", 1));
    EXPECT_EQ(doc.GetBlockType(1), mgt128ksnapshotheader);
    EXPECT_EQ(doc.GetBlockType(2), mgtbyteautostartheader);
    const RawBytes snap = doc.GetBlockDataString(1);
    EXPECT_EQ(snap[10], 9);
    EXPECT_EQ(HexDump(snap.substr(23, 22)),
              HexDump(Bytes({0x12, 0x11, 0x10, 0x0F, 0x0C, 0x0B, 0x0A, 0x09, 0x0E, 0x0D, 0x08,
                             0x07, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0, 0x3F, 0x00, 0xFF})));
}

// Values bound for a 16-bit or 8-bit field are refused, never cut.
TEST(NewBlocks, ValuesThatDoNotFitTheirFieldAreRefused) {
    TSpectrumFile doc;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // 65536 is the first value past a 16-bit field and 256 the first past a byte. A length beyond
    // the data given, 3 for ab or 1 for none, is refused too. None of these refusals gives a
    // message.
    EXPECT_FALSE(NewTapeBytesHeader(doc, 65536, 10, "code", -1));
    EXPECT_FALSE(NewTapeBytesHeader(doc, -1, 10, "code", -1));
    EXPECT_FALSE(NewDskBytesHeader(doc, 70000, 10, "code", ""));
    EXPECT_FALSE(NewTrdBytesHeader(doc, 100, 65536, "code"));
    EXPECT_FALSE(NewMgtBytesHeader(doc, "", 65536, 1, 0, "code", ""));
    EXPECT_FALSE(NewTapeCustomHeader(doc, 256, 1, 2, 3, "x", -1));
    EXPECT_FALSE(NewTapeProgramHeader(doc, -1, 10, "x", -1));
    EXPECT_FALSE(NewExceptionRuleBlock(doc, 1, "x", 256));
    EXPECT_FALSE(NewExceptionRuleBlock(doc, 1, "x", -1));
    EXPECT_FALSE(NewCustomDataBlock(doc, 1, 300, "x", -1));
    EXPECT_FALSE(NewDataBlock(doc, standardblock, 3, "ab", -1, false));
    EXPECT_FALSE(NewFragmentBlock(doc, 1, "", -1));
    EXPECT_EQ(doc.BlockCount(), 0);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(NewTapeBytesHeader(doc, 65535, 1, "code", -1));
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 13), 65535);
}

TEST(NewBlocks, DataBlocks) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeBytesHeader(doc, 32768, 3, "code", 1000));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 3, "abc", 2000, true));
    EXPECT_EQ(doc.GetGroup(1), 1);
    EXPECT_EQ(doc.GetBlockDataString(1), "abc");
    EXPECT_EQ(doc.GetPauseText(1), "2000");
    ASSERT_TRUE(NewBrokenCustomDataBlock(doc, 2, 7, 9, "xy", -1));
    EXPECT_EQ(Values(doc, 2), (std::vector<std::string>{"7", "9"}));
    EXPECT_EQ(doc.GetGroup(2), 2);
    ASSERT_TRUE(NewExceptionRuleBlock(doc, 1, "r", 255));
    EXPECT_EQ(Values(doc, 3), (std::vector<std::string>{"FF"}));
    // Empty content is accepted; its data pointer is then null, so code reading the block must go
    // by the length first.
    ASSERT_TRUE(NewFileContentBlock(doc, 0, "", "empty.txt"));
    EXPECT_EQ(doc.GetBlockData(4), nullptr);
    EXPECT_EQ(doc.GetLength(4), 0);
}

TEST(NewBlocks, PictureBlocksNeedAPictureFile) {
    TSpectrumFile doc;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // The line break is dropped from the description without a space in its place, and the type is
    // lowered to jpg.
    ASSERT_TRUE(NewPictureBlock(doc, 3, "logo.jpeg", "first\nline", "JPG"));
    EXPECT_EQ(Values(doc, 0), (std::vector<std::string>{"firstline", "jpg"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(NewPictureBlock(doc, 3, "notes.txt", "", "TXT"));
    EXPECT_FALSE(NewPictureBlock(doc, 3, "", "", "PNG"));
    EXPECT_FALSE(NewPictureBlock(doc, 4, "a.png", "", "PNG"));
    EXPECT_EQ(ui.messages, (std::vector<std::string>(3, "Missing picture file content!")));
    EXPECT_EQ(doc.BlockCount(), 1);
    // A description that is too long is cut, from 300 characters to 255, rather than refused.
    ASSERT_TRUE(NewPictureBlock(doc, 1, "a.dwm", std::string(300, 'd'), "M"));
    EXPECT_EQ(Values(doc, 1)[0].size(), 255u);
    EXPECT_EQ(Values(doc, 1)[1], "dwm");
}

}  // namespace
}  // namespace vc

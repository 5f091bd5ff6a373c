// Header block records: byte layouts of every medium, header type conversion, CP/M and 8.3 names,
// array name codes.
#include <gtest/gtest.h>

#include <string>

#include "model/crc32.h"
#include "model/headerrecords.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::Hex;
using test::SameBytes;

// The casts to uint8_t come first because char may be signed: a byte such as 0x80 would otherwise
// spread ones over the upper half of the result. Low byte first, so 64 1B gives 0x1B64 = 7012. The
// caller must make sure that at + 1 still lies inside b.
uint16_t Word(const RawBytes& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST(HeaderRecords, TapeProgramHeaderBytesAndParity) {
    TTapeHeaderRecord h;
    h.type = 0;
    h.name = PadName("loader", 10);
    // 7012 is 0x1B64 and 6912 is 0x1B00, so the length and the second parameter share their high
    // byte and differ in the low one; swapped words would show up in the bytes below.
    h.length = 6912 + 100;
    h.param1 = 32768;
    h.param2 = 6912;
    RawBytes b = h.ToBytes();
    EXPECT_TRUE(SameBytes(Hex("00 6C 6F 61 64 65 72 20 20 20 20 64 1B 00 80 00 1B"), b));
    // The parity of the tape block: flag 0 contributes nothing.
    uint8_t parity = 0;
    for (char c : b) parity ^= static_cast<uint8_t>(c);
    EXPECT_EQ(XorChecksum(b), parity);

    TTapeHeaderRecord back;
    ASSERT_TRUE(TTapeHeaderRecord::FromBytes(b, back));
    // TrimName takes the blanks off before the comparison, as the record was filled with a name
    // padded to ten characters.
    EXPECT_EQ(TrimName(back.name), "loader");
    EXPECT_EQ(back.length, 7012);
    EXPECT_EQ(back.param1, 32768);
    EXPECT_EQ(back.param2, 6912);
}

TEST(HeaderRecords, NamesAreCutAndPadded) {
    EXPECT_EQ(PadName("averylongname", 10), "averylongn");
    EXPECT_EQ(PadName("ab", 8), "ab      ");
    // Blanks inside a name belong to it; the run at the end goes. A name of nothing but blanks
    // therefore becomes empty.
    EXPECT_EQ(TrimName("ab  c     "), "ab  c");
    EXPECT_EQ(TrimName("          "), "");
    TTrDosHeaderRecord t;
    t.name = PadName("averylongname", 8);
    EXPECT_EQ(t.ToBytes().substr(0, 8), "averylon");
    // Bytes 128-255 pass untouched.
    EXPECT_EQ(PadName("\xA3x", 4), "\xA3x  ");
}

TEST(HeaderRecords, Plus3ScreenHeader) {
    TPlus3DosHeaderRecord h;
    h.name = FileNameToDotted83Name("screen.scr");
    h.type = 3;
    // One call sets two fields: length becomes 6912 and fileLength 6912 + 128 = 7040 (0x1B80). The
    // 128 bytes run from the signature to the checksum; the twelve name bytes in front are not
    // counted.
    h.SetLength(6912);
    h.param1 = 16384;
    h.param2 = 32768;
    RawBytes b = h.ToBytes();
    ASSERT_EQ(b.size(), TPlus3DosHeaderRecord::Size);
    EXPECT_EQ(b.substr(0, 12), "screen  .scr");
    // The explicit length sets how many bytes are compared: eight letters and the 0x1A that closes
    // the signature.
    EXPECT_EQ(b.substr(12, 9), RawBytes("PLUS3DOS\x1A", 9));
    EXPECT_EQ(b[21], 1);
    EXPECT_EQ(b[22], 0);
    EXPECT_TRUE(SameBytes(Hex("80 1B 00 00"), b.substr(23, 4)));  // 7040
    EXPECT_EQ(b[27], 3);
    EXPECT_EQ(Word(b, 28), 6912);
    EXPECT_EQ(Word(b, 30), 16384);
    EXPECT_EQ(Word(b, 32), 32768);
    EXPECT_EQ(b.substr(34, 105), RawBytes(105, '\0'));
    unsigned sum = 0;
    // The sum starts behind the name and stops before byte 139, which holds the result itself. A
    // changed name thus leaves the checksum as it was.
    for (size_t i = 12; i < 139; ++i) sum += static_cast<uint8_t>(b[i]);
    EXPECT_EQ(static_cast<uint8_t>(b[139]), sum & 0xFF);
    EXPECT_TRUE(TPlus3DosHeaderRecord::HasSignature(b));

    TPlus3DosHeaderRecord back;
    ASSERT_TRUE(TPlus3DosHeaderRecord::FromBytes(b, back));
    EXPECT_EQ(back.fileLength, 7040u);
    EXPECT_EQ(back.length, 6912);
    EXPECT_EQ(back.checksum, static_cast<uint8_t>(sum));
    EXPECT_EQ(Dotted83NameToText(back.name), "screen.scr");

    // A broken header keeps the checksum it was given.
    h.checksum = 0x5A;
    EXPECT_EQ(static_cast<uint8_t>(h.ToBytes(true)[139]), 0x5A);
}

TEST(HeaderRecords, TrDosAndMicrodriveLayouts) {
    TTrDosHeaderRecord t;
    t.name = PadName("prog", 8);
    t.typeChar = 'B';
    t.word1 = 1300;
    t.word2 = 1100;
    t.word3 = 10;
    // Eight name bytes, the type character, then three words with the low byte first: 1300 =
    // 0x0514 gives 14 05, 1100 = 0x044C gives 4C 04 and 10 gives 0A 00.
    EXPECT_TRUE(SameBytes(Hex("70 72 6F 67 20 20 20 20 42 14 05 4C 04 0A 00"), t.ToBytes()));
    TTrDosHeaderRecord tb;
    ASSERT_TRUE(TTrDosHeaderRecord::FromBytes(t.ToBytes(), tb));
    EXPECT_EQ(tb.typeChar, 'B');
    EXPECT_EQ(tb.word3, 10);

    TMicrodriveHeaderRecord m;
    m.type = 0;
    m.length = 300;
    m.start = 23755;
    m.programLength = 200;
    // 32768 stands for "no autostart line" here, yet it is still written as 00 80. The line number
    // 10 further down is the opposite case.
    m.autostart = 32768;
    EXPECT_FALSE(m.HasAutostart());
    EXPECT_TRUE(SameBytes(Hex("00 2C 01 CB 5C C8 00 00 80"), m.ToBytes()));
    m.autostart = 10;
    TMicrodriveHeaderRecord mb;
    ASSERT_TRUE(TMicrodriveHeaderRecord::FromBytes(m.ToBytes(), mb));
    EXPECT_TRUE(mb.HasAutostart());
    EXPECT_EQ(mb.start, 23755);
}

TEST(HeaderRecords, MgtRecordOffsets) {
    TMgtHeaderRecord h;
    h.name = PadName("snap", 10);
    h.mgtType = mgtSnapshot48k;
    // Each letter sets one flag: with both given, bytes 11 and 12 are both 1.
    h.SetAttributes("RH");
    h.tapeType = 3;
    h.length = 0x1234;
    h.start = 0x4000;
    h.param = 0x8000;
    h.autostart = 0xFFFF;
    // Multiples of 0x1101 give nine different words whose two bytes also differ, so a register in
    // the wrong slot or with swapped bytes is noticed. The last one is 0x1101 * 9 = 0x9909 and
    // sits at 23 + 8 * 2 = 39.
    for (int i = 0; i < 9; ++i) h.registers[static_cast<size_t>(i)] = static_cast<uint16_t>(0x1101 * (i + 1));
    h.regI = 0x3F;
    h.regSP = 0xFF00;
    RawBytes b = h.ToBytes();
    ASSERT_EQ(b.size(), TMgtHeaderRecord::Size);
    EXPECT_EQ(b.substr(0, 10), "snap      ");
    EXPECT_EQ(b[10], 5);
    EXPECT_EQ(b[11], 1);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(b[14], 3);
    EXPECT_EQ(Word(b, 15), 0x1234);
    EXPECT_EQ(Word(b, 17), 0x4000);
    EXPECT_EQ(Word(b, 19), 0x8000);
    EXPECT_EQ(Word(b, 21), 0xFFFF);
    EXPECT_EQ(Word(b, 23), 0x1101);  // IY
    EXPECT_EQ(Word(b, 39), 0x9909);  // HL
    EXPECT_EQ(b[41], 0);
    EXPECT_EQ(static_cast<uint8_t>(b[42]), 0x3F);
    EXPECT_EQ(Word(b, 43), 0xFF00);
    EXPECT_EQ(b.substr(45), RawBytes(14, '\0'));

    TMgtHeaderRecord back;
    ASSERT_TRUE(TMgtHeaderRecord::FromBytes(b, back));
    // Comparing the rewritten bytes covers the fields of the record at once, the registers
    // included.
    EXPECT_EQ(back.ToBytes(), b);

    // The flags follow the attribute text case-sensitively.
    h.SetAttributes("rh");
    EXPECT_EQ(h.protectedFlag, 0);
    EXPECT_EQ(h.hiddenFlag, 0);
}

TEST(HeaderRecords, ShortDataIsRefused) {
    RawBytes bytes(200, 'x');
    // Lengths 0 to 59 cross the limit of four record kinds: 9, 15, 17 and 59 bytes. Longer data is
    // accepted too, the surplus being no error. The fifth kind needs 140 bytes and gets its own
    // checks after the loop.
    for (size_t n = 0; n < 60; ++n) {
        std::string_view data(bytes.data(), n);
        TTapeHeaderRecord a;
        TMicrodriveHeaderRecord b;
        TPlus3DosHeaderRecord c;
        TTrDosHeaderRecord d;
        TMgtHeaderRecord e;
        EXPECT_EQ(TTapeHeaderRecord::FromBytes(data, a), n >= 17) << n;
        EXPECT_EQ(TMicrodriveHeaderRecord::FromBytes(data, b), n >= 9) << n;
        EXPECT_FALSE(TPlus3DosHeaderRecord::FromBytes(data, c)) << n;
        EXPECT_EQ(TTrDosHeaderRecord::FromBytes(data, d), n >= 15) << n;
        EXPECT_EQ(TMgtHeaderRecord::FromBytes(data, e), n >= 59) << n;
    }
    TPlus3DosHeaderRecord c;
    EXPECT_FALSE(TPlus3DosHeaderRecord::FromBytes(std::string_view(bytes.data(), 139), c));
    // 140 bytes of 'x' are enough for FromBytes, so it does not check the signature. Code that
    // must know whether a header is really there has to ask HasSignature as well.
    EXPECT_TRUE(TPlus3DosHeaderRecord::FromBytes(std::string_view(bytes.data(), 140), c));
    // The signature takes bytes 12 to 20, so 20 bytes end one short of it.
    EXPECT_FALSE(TPlus3DosHeaderRecord::HasSignature(std::string_view(bytes.data(), 20)));
}

TEST(HeaderRecords, ConvertHeaderType) {
    struct Case {
        blocktypes from;
        uint8_t medium;
        THeaderKinds kinds;
        blocktypes expected;
    };
    // The allowed kinds form a mask with one bit per kind, and noblock means that no conversion
    // exists. That is also the answer for a block that is no header, for medium 6, and for
    // mgtbyteautostartheader even on hmMgt.
    const Case cases[] = {
        {tapecustomheader, hmMicrodrive, AllHeaderKinds, noblock},
        {mgtbyteautostartheader, hmTape, AllHeaderKinds, noblock},
        {mgtbyteautostartheader, hmMgt, AllHeaderKinds, noblock},
        {dskscreensheader, hmMgt, AllHeaderKinds, mgtscreensheader},
        {tapeprogramlineheader, hmTrDos, AllHeaderKinds, trdprogramlineheader},
        {mdralphaheader, hmPlus3Disk, AllHeaderKinds, dskalphaheader},
        {mgtcustomheader, hmTape, AllHeaderKinds, tapecustomheader},
        {trdbyteheader, hmMicrodrive, AllHeaderKinds, mdrbyteheader},
        {tapebyteheader, hmTape, AllHeaderKinds, tapebyteheader},
        // A kind outside the allowed set is no match.
        {tapebyteheader, hmMgt, static_cast<THeaderKinds>(~(1u << hkBytes)), noblock},
        {tapebyteheader, hmMgt, 1u << hkBytes, mgtbyteheader},
        {tapebrokenheader, hmTape, AllHeaderKinds, noblock},
        {standardblock, hmTape, AllHeaderKinds, noblock},
        {tapeprogramheader, 6, AllHeaderKinds, noblock},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertHeaderType(c.from, c.medium, c.kinds), c.expected)
            << c.from << " to medium " << int(c.medium);
    // Every row converts to itself on its own medium.
    for (const THeaderConversion& row : HeaderConversionTable)
        EXPECT_EQ(ConvertHeaderType(row.type, row.medium, AllHeaderKinds), row.type) << row.type;
}

TEST(HeaderRecords, HeaderTypeLists) {
    // This list is wider than the conversion table: it ends with an autostart type, while the
    // conversion above knows no target for mgtbyteautostartheader.
    EXPECT_EQ(HeaderBlockTypes.size(), 22u);
    EXPECT_EQ(HeaderBlockTypes.front(), tapeprogramheader);
    EXPECT_EQ(HeaderBlockTypes.back(), mgtscreensautostartheader);
    EXPECT_TRUE(IsHeaderBlockType(mdrbyteheader));
    EXPECT_FALSE(IsHeaderBlockType(tapenumheader));
    EXPECT_FALSE(IsHeaderBlockType(dskheaderless));
    EXPECT_EQ(HeaderBlockTypeArray().size(), 22u);
    EXPECT_EQ(DataAdditionTypeArray(), (Tblockarray{tzxturbodata, tzxpuredata}));
}

TEST(HeaderRecords, ArrayNameCodes) {
    uint8_t code = 0;
    std::string shown;
    // The code comes from the first letter alone, upper or lower case: its place in the alphabet
    // plus 0x80, or plus 0xC0 when the second argument is true. "A" gives 0x81, and "Zed" gives
    // 0xC0 + 26 = 0xDA. The shown text is the whole name in lower case.
    ASSERT_TRUE(ArrayNameCode("A", false, code, &shown));
    EXPECT_EQ(code, 0x81);
    EXPECT_EQ(shown, "a");
    ASSERT_TRUE(ArrayNameCode("Zed", true, code, &shown));
    EXPECT_EQ(code, 0xDA);
    EXPECT_EQ(shown, "zed");
    // The pointer for the shown text may be left out.
    ASSERT_TRUE(ArrayNameCode("b", true, code));
    EXPECT_EQ(code, 0xC2);
    EXPECT_EQ(ArrayLetterOfCode(0x81), 'a');
    EXPECT_EQ(ArrayLetterOfCode(0xDA), 'z');
    // Nothing is read from an empty name, and only letters name arrays.
    code = 0x55;
    // The marker 0x55 proves that a refused name leaves the output value alone. A leading blank is
    // not skipped, and a byte above 127 does not count as a letter.
    for (std::string_view bad : {"", "1", "$a", " a", "\xE9"}) {
        EXPECT_FALSE(ArrayNameCode(bad, false, code)) << bad;
        EXPECT_EQ(code, 0x55);
    }
}

TEST(HeaderRecords, CpmNames) {
    struct Case {
        const char* fileName;
        const char* cpm;
    };
    // The name is split at its last dot, so "a.b.c" becomes "a.b" and "c". Both halves are cut or
    // padded to 8 and 3 characters, and an empty half turns into blanks.
    const Case cases[] = {
        {"ABCDEF.TXT", "ABCDEF  TXT"},  {"ABCDEF", "ABCDEF     "}, {"ABCDEFGHIJ", "ABCDEFGH   "},
        {"", "           "},           {"a.b.c", "a.b     c  "}, {"disk.long", "disk    lon"},
        {".bas", "        bas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameToCpmName(c.fileName), c.cpm) << c.fileName;
        RawBytes dotted = FileNameToDotted83Name(c.fileName);
        // The dotted form is the 11-byte name with a dot put in at position 8, which makes 12
        // bytes.
        EXPECT_EQ(dotted, std::string(c.cpm).substr(0, 8) + "." + std::string(c.cpm).substr(8));
        EXPECT_EQ(DottedNameToCpmName(dotted), c.cpm);
    }
    EXPECT_EQ(CpmNameToText("GAME    BAS"), "GAME.BAS");
    // A blank extension drops the dot as well.
    EXPECT_EQ(CpmNameToText("GAME       "), "GAME");
    EXPECT_EQ(Dotted83NameToText("A B     .C  "), "A B.C");
    EXPECT_EQ(CpmNameToDottedName("GAME    BAS"), "GAME    .BAS");

    RawBytes name = "GAME    BAS";
    // The flags go into bit 7 of the three extension bytes, in argument order: read-only into byte
    // 8, system into byte 9, archive into byte 10.
    SetNameAttributes(name, true, false, true);
    EXPECT_EQ(static_cast<uint8_t>(name[8]), 'B' | 0x80);
    EXPECT_EQ(name[9], 'A');
    EXPECT_EQ(static_cast<uint8_t>(name[10]), 'S' | 0x80);
    // Bit 7 in the first eight characters is no attribute, but it has to be cleared too or the
    // name would not compare equal.
    name[0] = static_cast<char>('G' | 0x80);
    // Each variable starts as the opposite of the expected answer, so one left unwritten would
    // fail the test.
    bool readOnly = false, system = true, archive = false;
    GetNameAttributes(name, readOnly, system, archive);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(system);
    EXPECT_TRUE(archive);
    EXPECT_EQ(name, "GAME    BAS");  // all bit 7s cleared
    SetNameAttributes(name, false, true, false);
    // StripNameBits clears the bits without reporting them, for callers that need just the plain
    // name.
    StripNameBits(name);
    EXPECT_EQ(name, "GAME    BAS");
    // A short name is first brought to 11 bytes: nothing is read past its end.
    RawBytes shortName = "AB";
    GetNameAttributes(shortName, readOnly, system, archive);
    EXPECT_EQ(shortName, "AB         ");
    EXPECT_FALSE(readOnly);
}

}  // namespace
}  // namespace vc

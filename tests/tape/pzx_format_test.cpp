// PZX reader and writer: chunk bodies, both reading modes, the pulse list's encoding, every
// conversion of the writer, and the mended faults.
#include "formats/tape/pzxformat.h"

#include <functional>

#include "formats/tape/pzxpulselist.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Hex;
using test::Values;

// Frames a body as a PZX chunk: tag, 32-bit little-endian size, body. The size is taken from the
// body, so it cannot disagree with it; tests of wrong or cut sizes spell out their bytes instead
// of calling this.
RawBytes Chunk(std::string_view tag, std::string_view body) {
    ByteWriter w;
    w.bytes(tag).u32le(static_cast<uint32_t>(body.size())).bytes(body);
    return w.take();
}

// The version takes the first two bytes of the body and the text follows directly, so a header
// without text has a body of exactly two bytes.
RawBytes Header(int major = 1, int minor = 0, std::string_view text = {}) {
    ByteWriter w;
    w.u8(static_cast<uint32_t>(major)).u8(static_cast<uint32_t>(minor)).bytes(text);
    return Chunk("PZXT", w.bytes());
}

// PULS from {count, duration} entries, in the shortest encoding.
RawBytes Puls(std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
    // Written independently of TPzxPulseList, so that the writer is compared with a second encoder
    // and not with itself. Counts must stay below 0x8000, because the top bit of the word marks it
    // as a count.
    ByteWriter w;
    for (const auto& [count, duration] : entries) {
        // A duration above 65535 needs a count word even for a single pulse. Its first word is
        // 0x8000 plus the high bits, which is above 0x8000 and would otherwise be taken for a
        // count. 70000 becomes 8001, 8001, 4464, while 40000 becomes just 8000, 40000.
        if (count > 1 || duration > 65535) w.u16le(0x8000 | count);
        if (duration < 0x8000) {
            w.u16le(duration);
        } else {
            w.u16le(0x8000 | (duration >> 16)).u16le(duration & 0xFFFF);
        }
    }
    return Chunk("PULS", w.bytes());
}

RawBytes Data(std::string_view bytes, uint32_t bits, std::initializer_list<int> zero,
              std::initializer_list<int> one, int tail = 945, int level = 0) {
    // Body order is bit count, tail, the two pulse counts, the pulses of a 0 bit, those of a 1
    // bit, then the bytes. The bit count is not checked against the bytes, which lets tests build
    // chunks where the two disagree.
    ByteWriter w;
    // The top bit of the count holds the level at which the data starts, so 31 bits are left for
    // the number of bits.
    w.u32le(bits | (level ? 0x80000000u : 0)).u16le(static_cast<uint32_t>(tail));
    w.u8(static_cast<uint32_t>(zero.size())).u8(static_cast<uint32_t>(one.size()));
    for (int p : zero) w.u16le(static_cast<uint32_t>(p));
    for (int p : one) w.u16le(static_cast<uint32_t>(p));
    w.bytes(bytes);
    return Chunk("DATA", w.bytes());
}

RawBytes RomData(std::string_view bytes, int tail = 945, int lastBits = 8, int level = 0) {
    // Only the last byte may be partly used: 4 bytes with 7 last bits give 32 - 1 = 31 bits. Both
    // pulses of a bit have the same length, 855 for a 0 and 1710 for a 1.
    return Data(bytes, static_cast<uint32_t>(8 * bytes.size() - (8 - lastBits)), {855, 855},
                {1710, 1710}, tail, level);
}

RawBytes Paus(uint32_t tstates, int level = 0) {
    // The level shares the word with the duration, as in DATA, so a single chunk holds at most
    // 0x7FFFFFFF T-states.
    ByteWriter w;
    w.u32le(tstates | (level ? 0x80000000u : 0));
    return Chunk("PAUS", w.bytes());
}

// A tape block's bytes as PZX data holds them: flag, data, parity.
RawBytes TapeBytes(uint8_t flag, std::string_view data) {
    // Adds two bytes to the data, so "ab" becomes 4 bytes or 32 bits. The parity covers the flag
    // as well as the data.
    return std::string(1, static_cast<char>(flag)) + std::string(data) +
           std::string(1, static_cast<char>(test::Xor(flag, data)));
}

// Strings each ended by a zero byte, as header text holds them.
RawBytes Strings(std::initializer_list<std::string_view> texts) {
    RawBytes text;
    for (std::string_view t : texts) {
        text += t;
        // The zero is appended as a character of its own. A caller that wants an unended last
        // string adds it after the result, as the archive test does with the year.
        text += '\0';
    }
    return text;
}

RawBytes Pzx(std::initializer_list<RawBytes> chunks) {
    RawBytes file;
    for (const RawBytes& c : chunks) file += c;
    return file;
}

int Load(TSpectrumFile& doc, std::string_view file, bool compatibility, bool showErrors = false) {
    // Returns the reader's code, 0 for success. With showErrors set the reader also reports
    // through the user interface in scope, so those tests install a TScriptedUserInterface first.
    return LoadPZXFile(compatibility, doc, file, "", static_cast<int64_t>(file.size()), showErrors,
                       nullptr, nullptr);
}

RawBytes Save(TSpectrumFile& doc, bool& skipped, int expected = 0) {
    ByteWriter out;
    // A different code is recorded as a failure but does not stop the test; the bytes written so
    // far are still returned for comparison. Errors are not shown here, so no question reaches a
    // user.
    EXPECT_EQ(SavePZXFile(doc, out, skipped, false, nullptr), expected);
    return out.take();
}

RawBytes Save(TSpectrumFile& doc) {
    bool skipped;
    return Save(doc, skipped);
}

const RawBytes BareHeader = Header();

// ---- reader ----------------------------------------------------------------------------------------

TEST(PzxReader, EveryOneDotVersionIsReadAndALaterMajorRefused) {
    // Only the major number decides: 0.5 and 1.99 are read, 2.0 and 3.1 give code 5. The pause
    // after the header gives an accepted file something to read.
    struct TCase {
        int major, minor, code;
    } cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 99, 0}, {0, 5, 0}, {2, 0, 5}, {3, 1, 5}};
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(Load(doc, Pzx({Header(c.major, c.minor), Paus(7000)}), true, true), c.code)
            << c.major << "." << c.minor;
        if (c.code) EXPECT_EQ(ui.messages, std::vector<std::string>{"Unsupported PZX version!"});
    }
    TSpectrumFile doc;
    // A header body of one byte has a major number but no minor one, which is an error of its own.
    EXPECT_EQ(Load(doc, Chunk("PZXT", "\x01"), true), pzxMissingVersion);
}

TEST(PzxReader, HeaderTextBecomesArchiveInformation) {
    TSpectrumFile doc;
    TStringList options;
    // The first string is the title and the rest are name and value pairs. "Mood" is a name
    // without an archive field, so its pair yields no block and must not shift the pairs after it.
    // The year has no ending zero, and the end of the chunk closes it.
    const RawBytes file = Header(1, 0, Strings({"Manic", "Author", "Matthew", "Mood", "calm", "Year"}) + "1983");
    ASSERT_EQ(LoadPZXFile(true, doc, file, "", 0, false, nullptr, &options), 0);
    ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>(3, tzxarchiveblock)));
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[0]), "Title|Manic");
    EXPECT_EQ(Values(doc, at[1]), "Author|Matthew");
    EXPECT_EQ(Values(doc, at[2]), "Year|1983");
    // First and last block share a group, so the three entries form one archive description.
    EXPECT_EQ(doc.GetGroup(at[0]), doc.GetGroup(at[2]));
    // The options list alternates field names and values. Each value ends in byte 1, and the title
    // appears under "Game Name".
    EXPECT_EQ(options, (TStringList{"Game Name", "Manic\x01", "Author(s)", "Matthew\x01", "Year",
                                    "1983\x01"}));
    TSpectrumFile titleOnly;
    ASSERT_EQ(Load(titleOnly, Header(1, 0, Strings({"Just a title"})), false), 0);
    EXPECT_EQ(ContentTypes(titleOnly), std::vector<blocktypes>{tzxarchiveblock});
}

TEST(PzxReader, RomTimedPulsesAndDataBecomeAnOrdinaryTapeBlock) {
    // The 6912 bytes at 16384 make this the header of a screen, which the reader recognises as a
    // type of its own.
    const RawBytes header = test::TapeHeader(3, "screen", 6912, 16384, 32768);
    // The header has flag 0 and a pilot of 8063 pulses, the data flag 255 and 3223. With the ROM's
    // timing, all 8 last bits and a following pause, PULS, DATA and PAUS fold into one block each,
    // and no timing addition is left over.
    const RawBytes file = Pzx({BareHeader, Puls({{8063, 2168}, {1, 667}, {1, 735}}),
                               RomData(TapeBytes(0, header)), Paus(1000 * 3500),
                               Puls({{3223, 2168}, {1, 667}, {1, 735}}), RomData(TapeBytes(255, "data")),
                               Paus(7000)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file, true), 0);
    ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tapescreensheader, standardblock}));
    const std::vector<int> at = ContentIndexes(doc);
    // 3500000 T-states at 3500 per millisecond are 1000 ms, and 7000 are 2 ms. The pauses belong
    // to the blocks instead of standing as pause blocks.
    EXPECT_EQ(doc.GetPauseText(at[0]), "1000");
    EXPECT_EQ(doc.GetPauseText(at[1]), "2");
    // Flag and parity are taken off the bytes again.
    EXPECT_EQ(doc.GetBlockDataString(at[1]), "data");
}

// The reader picks the closest TZX form. Paired bits after a pilot give a turbo block and without
// one pure data; bits that are one sample long give a direct recording; anything else becomes
// generalized data. Turbo and pure data are held as a standard block with the bytes, followed by
// an addition with the timing, which is why such rows expect two types and an empty first value.
TEST(PzxReader, OtherTimingsBecomeTurboPureDataDirectRecordingOrGeneralizedData) {
    struct TCase {
        const char* what;
        RawBytes file;
        std::vector<blocktypes> types;
        std::vector<std::string> values;
    } cases[] = {
        {"ROM timing with 7 last bits",
         Pzx({Puls({{3223, 2168}, {1, 667}, {1, 735}}), RomData(TapeBytes(255, "ab"), 945, 7)}),
         {standardblock, tzxturbodata},
         {"", "2168|667|735|855|1710|3223|7"}},
        {"both syncs in one entry",
         Pzx({Puls({{3000, 2168}, {2, 700}}), Data(TapeBytes(255, "ab"), 32, {600, 600}, {1200, 1200}),
              Paus(35000)}),
         {standardblock, tzxturbodata},
         {"", "2168|700|700|600|1200|3000|8"}},
        {"starting high", Pzx({Puls({{1, 0}, {500, 1000}, {1, 300}, {1, 400}}),
                               Data(TapeBytes(255, "ab"), 32, {500, 500}, {900, 900})}),
         {standardblock, tzxturbodata},
         {"", "1000|300|400|500|900|500|8"}},
        {"paired bits alone", Pzx({Data(TapeBytes(255, "xy"), 30, {600, 600}, {1200, 1200})}),
         {standardblock, tzxpuredata},
         {"", "600|1200|6"}},
        {"sample bits", Pzx({Data("\xF0\x0F", 16, {79, 0}, {0, 79}), Paus(3500 * 20)}),
         {tzxdirectrecording},
         {"79|8"}},
        {"other bits", Pzx({Data("\xA5", 7, {300, 300, 300}, {600})}),
         {tzxgeneralizeddata, tzxdatasymbols, tzxdatasymbols, tzxdatastream},
         {"7|3|7|1", "0|Opposite as current|300, 300, 300", "1|Opposite as current|600, 0, 0", ""}},
    };
    // These files have no PZXT chunk, and the reader takes them all the same. In the values, {2,
    // 700} counts as two syncs of 700, the zero pulse of a high start is left out of the pilot,
    // and 30 bits in 4 bytes leave 6 in the last one. In the generalized row the 1 bit has fewer
    // pulses than the 0 bit, so its list is filled up with zeros to three.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, c.file, true), 0);
        ASSERT_EQ(ContentTypes(doc), c.types);
        const std::vector<int> at = ContentIndexes(doc);
        for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(Values(doc, at[k]), c.values[k]) << k;
        // The parts made from one signal must stay in one group, or they would count as separate
        // blocks.
        EXPECT_EQ(doc.GetGroup(at.front()), doc.GetGroup(at.back()));
    }
}

TEST(PzxReader, PulsesWithoutDataBecomeTonesAndSequencesOrOneBlock) {
    // One chunk is read in both modes. The compatible mode divides it into forms TZX has: the run
    // of 300 becomes a pure tone and the two syncs a sequence. The plain mode keeps the chunk as
    // one block, with a run written as duration times count.
    const RawBytes file = Pzx({Puls({{300, 2168}, {1, 667}, {1, 735}})});
    TSpectrumFile compatible, plain;
    ASSERT_EQ(Load(compatible, file, true), 0);
    ASSERT_EQ(Load(plain, file, false), 0);
    EXPECT_EQ(ContentTypes(compatible), (std::vector<blocktypes>{tzxpuretone, tzxgenericpulses}));
    EXPECT_EQ(Values(compatible, ContentIndexes(compatible)[0]), "300|2168");
    EXPECT_EQ(Values(compatible, ContentIndexes(compatible)[1]), "667, 735");
    EXPECT_EQ(ContentTypes(plain), std::vector<blocktypes>{tzxgenericpulses});
    EXPECT_EQ(Values(plain, ContentIndexes(plain)[0]), "2168 *300, 667, 735");

    // A sequence never holds more than 255 pulses, so it fits a TZX pulse sequence.
    TSpectrumFile split;
    // 200 + 100 pulses would pass 255, so a new block starts at the second run, and the last pulse
    // joins it: 100 + 1 = 101 pulses.
    ASSERT_EQ(Load(split, Pzx({Puls({{200, 100}, {100, 101}, {1, 5}})}), true), 0);
    EXPECT_EQ(ContentTypes(split), (std::vector<blocktypes>{tzxgenericpulses, tzxgenericpulses}));
    EXPECT_EQ(Values(split, ContentIndexes(split)[1]), "101 *100, 5");
}

// A pause shorter than a millisecond is kept as one: as 0 it would turn into "stop the tape".
TEST(PzxReader, PausesAreWholeMillisecondsAndNeverZeroForSomeTime) {
    // Durations are divided by 3500 and rounded down, but not below 1 for a time above zero. 3499
    // and 1 both give 1, and 0x7FFFFFFF / 3500 = 613566.76 gives 613566. A true zero makes no
    // block in the compatible mode; the plain mode keeps it, since it still carries a level.
    struct TCase {
        uint32_t tstates;
        int level;
        const char* compatible;  // nullptr: no block
        const char* plain;
    } cases[] = {{7000, 0, "2", "2|low"},   {3499, 1, "1", "1|high"}, {1, 0, "1", "1|low"},
                 {0, 1, nullptr, "0|high"}, {0x7FFFFFFF, 0, "613566", "613566|low"}};
    for (const TCase& c : cases) {
        const RawBytes file = Pzx({Paus(c.tstates, c.level)});
        TSpectrumFile compatible, plain;
        ASSERT_EQ(Load(compatible, file, true), 0);
        ASSERT_EQ(Load(plain, file, false), 0);
        if (c.compatible) {
            ASSERT_EQ(ContentTypes(compatible), std::vector<blocktypes>{tzxpauseblock});
            EXPECT_EQ(Values(compatible, ContentIndexes(compatible)[0]), c.compatible);
        } else {
            EXPECT_TRUE(ContentTypes(compatible).empty());
        }
        ASSERT_EQ(ContentTypes(plain), std::vector<blocktypes>{pzxpauseblock});
        EXPECT_EQ(Values(plain, ContentIndexes(plain)[0]), c.plain);
    }
}

TEST(PzxReader, DataLengthFollowsTheBitCount) {
    TSpectrumFile doc;
    // 17 bits need 3 bytes and use 1 bit of the last; 16 bits fill 2 bytes, which reads as 8 last
    // bits and not 0.
    ASSERT_EQ(Load(doc, Pzx({Data("abc", 17, {1, 2}, {3}), Data("ab", 16, {1}, {2})}), false), 0);
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[0]), "1|945|1, 2|3|low");
    EXPECT_EQ(Values(doc, at[1]), "8|945|1|2|low");
    // The byte count must match exactly: 17 bits are refused with 2 bytes and also with 4. The
    // third body announces two pulses for each bit value but holds a single pulse word.
    for (const RawBytes& bad : {Data("ab", 17, {1}, {2}), Data("abcd", 17, {1}, {2}),
                                Chunk("DATA", Hex("08 00 00 00 00 00 02 02 01 00"))}) {
        TSpectrumFile broken;
        EXPECT_EQ(Load(broken, bad, false), pzxBadDataHeader) << test::HexDump(bad);
    }
}

TEST(PzxReader, StopsBrowsePointsAndUnknownBlocks) {
    TSpectrumFile doc;
    // The word in STOP tells an unconditional stop (0) from one for 48K machines (1). An unknown
    // tag keeps its data under the tag name without the trailing space. The last 6 bytes are too
    // few for a tag and a size, and such a remainder ends the reading without an error.
    const RawBytes file = Pzx({Chunk("STOP", Hex("00 00")), Chunk("STOP", Hex("01 00")),
                               Chunk("BRWS", "Level 2"), Chunk("XYZ ", "opaque"),
                               RawBytes("PULS\x02\x00", 6)});
    ASSERT_EQ(Load(doc, file, true), 0);
    ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tzxstopblock, tzxstoptape48kblock, browsepoint,
                                                          tzxcustominfoblock}));
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[2]), "Level 2");
    EXPECT_EQ(Values(doc, at[3]), "XYZ");
    EXPECT_EQ(doc.GetBlockDataString(at[3]), "opaque");
}

// Sizes are unsigned: one near 4 GB is no negative number but a block the file does not hold.
TEST(PzxReader, BrokenFilesGiveTheUnitsMessages) {
    struct TCase {
        const char* what;
        RawBytes file;
        int code;
    } cases[] = {
        {"size beyond the file", Pzx({Paus(7000), RawBytes("PAUS\xF0\xFF\xFF\xFF\x01\x02", 10)}), 3},
        {"size at 4 GB", Pzx({RawBytes("DATA\xFF\xFF\xFF\xFF", 8)}), 3},
        {"pause of 3 bytes", Pzx({Chunk("PAUS", "abc")}), 6},
        {"stop of 1 byte", Pzx({Chunk("STOP", "a")}), 7},
        {"pulse word cut", Pzx({Chunk("PULS", Hex("05 80 01"))}), 8},
        {"pulse count without duration", Pzx({Chunk("PULS", Hex("05 80"))}), 8},
        {"bad data after pulses", Pzx({Puls({{3223, 2168}}), Chunk("DATA", "short")}), 10},
        {"bad pause after a tape block",
         Pzx({Puls({{3223, 2168}, {1, 667}, {1, 735}}), RomData(TapeBytes(255, "x")), Chunk("PAUS", "")}),
         6},
    };
    // Codes are compared as numbers and turned into the expected text by PzxMessage. Exactly one
    // message may appear, even where the fault lies in a chunk that is read ahead to complete a
    // tape block.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        TSpectrumFile doc;
        EXPECT_EQ(Load(doc, c.file, true, true), c.code);
        EXPECT_EQ(ui.messages, std::vector<std::string>{PzxMessage(c.code)});
    }
    // The tape block before the bad pause stays.
    TSpectrumFile doc;
    // Index 7 is the last row of the table, so new rows belong after it or this index has to
    // change. Blocks finished before the fault are not rolled back.
    Load(doc, cases[7].file, true);
    EXPECT_EQ(ContentTypes(doc), std::vector<blocktypes>{standardblock});
}

// ---- pulse list ------------------------------------------------------------------------------------

std::vector<uint16_t> Words(const RawBytes& bytes) {
    // Splits a PULS body into its 16-bit words, so that expectations show the encoding itself. A
    // single byte left at the end would be dropped without notice.
    std::vector<uint16_t> words;
    ByteReader r(bytes);
    while (r.has(2)) words.push_back(r.u16le());
    return words;
}

// Each row adds pulses and compares the words of the finished chunk. A count has 15 bits, so 40000
// equal pulses become runs of 32767 and 7233. A duration has 31 bits, so a longer pulse is cut in
// two with a zero pulse between them, which flips the level back and keeps the whole time at one
// level.
TEST(PzxPulseList, MergesTimeAtOneLevelAndEncodesRunsAndLongPulses) {
    struct TCase {
        const char* what;
        std::function<void(TPzxPulseList&, int&)> add;
        std::vector<uint16_t> words;
    } cases[] = {
        {"time at one level is one pulse",
         [](TPzxPulseList& p, int&) {
             // AddLevelTime names the level itself. Two stretches of 100 at level 0 leave no edge
             // between them and add up to 200, and the change to level 1 starts a new pulse.
             p.AddLevelTime(100, 0);
             p.AddLevelTime(100, 0);
             p.AddLevelTime(50, 1);
         },
         {200, 50}},
        {"a zero-length pulse flips without time",
         [](TPzxPulseList& p, int& level) {
             // AddPulse uses the current level and then flips it. The zero pulse flips it once
             // more, so both pulses of 100 are low and merge to 200, and the 30 that follows is
             // high.
             p.AddPulse(100, level);
             p.AddPulse(0, level);
             p.AddPulse(100, level);
             p.AddPulse(30, level);
         },
         {200, 30}},
        {"starting high begins with a zero pulse",
         [](TPzxPulseList& p, int& level) {
             // A PULS chunk starts low. To begin high, the list first puts out a pulse of no
             // length, which must not be lost as empty.
             level = 1;
             p.AddPulses(3, 500, level);
         },
         {0, 0x8003, 500}},
        {"40000 equal pulses", [](TPzxPulseList& p, int& level) { p.AddPulses(40000, 2168, level); },
         {0x8000 + 32767, 2168, 0x8000 + 7233, 2168}},
        {"a pulse of 70000", [](TPzxPulseList& p, int& level) { p.AddPulse(70000, level); },
         {32769, 32769, 4464}},
        {"a pulse of 40000", [](TPzxPulseList& p, int& level) { p.AddPulse(40000, level); },
         {32768, 40000}},
        {"longer than 31 bits",
         [](TPzxPulseList& p, int&) { p.AddLevelTime(int64_t{2147483647} + 10, 0); },
         {0x8001, 0xFFFF, 0xFFFF, 0, 10}},
        {"pilot and syncs",
         [](TPzxPulseList& p, int& level) { p.AddPilot(3223, 2168, 667, 735, level); },
         {0x8000 + 3223, 2168, 667, 735}},
        {"polarities",
         [](TPzxPulseList& p, int& level) {
             p.AddPulse(10, level);          // low, now high
             p.ApplyPolarity(0, level);      // nothing
             p.AddPulse(20, level);          // high, now low
             p.ApplyPolarity(1, level);      // same as current: back to high
             p.AddPulse(30, level);          // high again: 20 + 30
             p.ApplyPolarity(2, level);      // force low while low: nothing
             p.AddPulse(40, level);          // low
             p.ApplyPolarity(3, level);      // force high while high: nothing
             p.AddPulse(50, level);
         },
         {10, 50, 40, 50}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPzxPulseList pulses;
        // The level belongs to the caller and is passed by reference, so it carries over from one
        // call to the next. 0 is low.
        int level = 0;
        c.add(pulses, level);
        TPzxChunkList chunks;
        ASSERT_EQ(pulses.FlushToList(chunks), 0);
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].substr(0, 4), "PULS");
        // The first 8 bytes are the tag and the size. Only the words behind them show the
        // encoding.
        EXPECT_EQ(Words(chunks[0].substr(8)), c.words);
        // Flushing also empties the list, so that the next PULS chunk does not repeat these
        // pulses.
        EXPECT_TRUE(pulses.Empty());
    }
}

TEST(PzxPulseList, RefusesWhatNoBodyCouldHold) {
    TPzxPulseList pulses;
    int level = 0;
    // The call stores a run, not single pulses, or it would never finish. At 32767 pulses per
    // entry, 2^50 pulses need about 2^35 entries, more than a 32-bit chunk size can describe, so
    // the flush fails and adds no chunk.
    pulses.AddPulses(int64_t{1} << 50, 1000, level);
    TPzxChunkList chunks;
    EXPECT_EQ(pulses.FlushToList(chunks), pzxTooManyPulseSymbols);
    EXPECT_TRUE(chunks.empty());
}

// ---- writer ----------------------------------------------------------------------------------------

void AddStandard(TSpectrumFile& doc, std::string_view data, int pause = -1) {
    // The length is passed apart from the data. A pause of -1 means none was given, which the
    // writer turns into one second unless a timing addition with its own pause follows.
    doc.AddDataBlock(standardblock, RawBytes(data), static_cast<int>(data.size()), pause, false);
}

TEST(PzxWriter, ADocumentWithoutTapeBlocksWritesOnlyTheHeader) {
    TSpectrumFile doc;
    // The file type block describes the document and has no tape signal, so it leaves no trace in
    // the file.
    doc.AddFileTypeBlock(pzxfile, "", 0, true);
    EXPECT_TRUE(test::SameBytes(BareHeader, Save(doc)));
}

TEST(PzxWriter, ALoneStandardBlockGetsTheRomTimingAndASecondsPause) {
    TSpectrumFile doc;
    AddStandard(doc, "data");
    // The level of DATA follows from the pulses before it: 3223 + 2 syncs = 3225, an odd number,
    // so a start at low leaves the level high.
    const RawBytes expected =
        Pzx({BareHeader, Puls({{3223, 2168}, {1, 667}, {1, 735}}),
             RomData(TapeBytes(255, "data"), 945, 8, 1), Paus(1000 * 3500)});
    EXPECT_TRUE(test::SameBytes(expected, Save(doc)));

    TSpectrumFile header;
    // A header block gets the long pilot of 8063 pulses and flag 0. Its pause is 0, so the tail
    // pulse is 0 too and no PAUS chunk is written.
    header.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{10}},
                    test::TapeHeader(3, "code", 10, 32768, 32768), 17, 0, false);
    EXPECT_TRUE(test::SameBytes(
        Pzx({BareHeader, Puls({{8063, 2168}, {1, 667}, {1, 735}}),
             RomData(TapeBytes(0, test::TapeHeader(3, "code", 10, 32768, 32768)), 0, 8, 1)}),
        Save(header)));
}

// Each row: a document, what it writes, and what the compatible reader makes of that again.
struct TConversion {
    const char* what;
    std::function<void(TSpectrumFile&)> build;
    RawBytes written;  // after the bare header
    std::vector<blocktypes> readBack;
};

// Consecutive pulses gather in one PULS chunk until a block of another kind has to be written. The
// level is tracked across chunks, which decides the level bit of DATA and whether a pause needs an
// edge first. In these rows a last argument of true marks a block that belongs to the one before
// it.
TEST(PzxWriter, EveryTapeLikeBlockBecomesPulsesThatReadBack) {
    const RawBytes ab = TapeBytes(255, "ab");
    const TConversion cases[] = {
        {"turbo",
         [](TSpectrumFile& d) {
             // The pause of the addition replaces that of the standard block, so 200 ms are
             // written and not 500. 4000 + 2 pulses are even, so the data starts low. 6 last bits
             // in 4 bytes make 30 bits.
             AddStandard(d, "ab", 500);
             d.AddInfoBlockWithPause(tzxturbodata,
                                     {int64_t{2000}, int64_t{600}, int64_t{700}, int64_t{800},
                                      int64_t{1600}, int64_t{4000}, int64_t{6}},
                                     200, true);
         },
         Pzx({Puls({{4000, 2000}, {1, 600}, {1, 700}}),
              Data(ab, 30, {800, 800}, {1600, 1600}, 945, 0), Paus(200 * 3500)}),
         {standardblock, tzxturbodata}},
        {"pure data",
         [](TSpectrumFile& d) {
             // The addition without a pilot suppresses the ROM pilot and syncs. Its pause of 0
             // also overrules the default second, so neither a tail nor a PAUS chunk follows.
             AddStandard(d, "ab");
             d.AddInfoBlockWithPause(tzxpuredata, {int64_t{500}, int64_t{1000}, int64_t{8}}, 0, true);
         },
         Pzx({Data(ab, 32, {500, 500}, {1000, 1000}, 0, 0)}),
         {standardblock, tzxpuredata}},
        {"direct recording",
         [](TSpectrumFile& d) {
             // A sample becomes a bit of 100 T-states: a 0 is low and then nothing, a 1 is nothing
             // at low and then high. 4 used bits in the second byte give 8 + 4 = 12.
             d.AddBlock(tzxdirectrecording, {int64_t{100}, int64_t{4}}, RawBytes("\xF0\x80", 2), 2, 10,
                        false);
         },
         Pzx({Data("\xF0\x80", 12, {100, 0}, {0, 100}, 3500, 0), Paus(10 * 3500)}),
         {tzxdirectrecording}},
        {"tone, sequence and pulses",
         [](TSpectrumFile& d) {
             // Four blocks share one PULS chunk. The two single pulses stay apart because their
             // lengths differ, and the written list "100 *3, 200" returns as a run and a pulse.
             d.AddInfoBlock(tzxpuretone, {int64_t{300}, int64_t{2168}}, false);
             d.AddInfoBlock(tzxpulsesequence, {int64_t{667}}, false);
             d.AddInfoBlock(tzxpulsesequence, {int64_t{735}}, true);
             d.AddInfoBlock(tzxgenericpulses, {std::string("100 *3, 200")}, false);
         },
         Pzx({Puls({{300, 2168}, {1, 667}, {1, 735}, {3, 100}, {1, 200}})}),
         {tzxpuretone, tzxgenericpulses}},
        {"a TZX pause ends low",
         [](TSpectrumFile& d) {
             // The single pulse leaves the level high, while the pause has to be low. A pulse of
             // 3500 T-states, one millisecond, is put in between to make the edge, and the pause
             // keeps its full 5 ms.
             d.AddInfoBlock(tzxpuretone, {int64_t{1}, int64_t{100}}, false);
             d.AddInfoBlock(tzxpauseblock, {int64_t{5}}, false);
         },
         Pzx({Puls({{1, 100}, {1, 3500}}), Paus(5 * 3500)}),
         {tzxgenericpulses, tzxpauseblock}},
        {"PZX pause, stops and browse points",
         [](TSpectrumFile& d) {
             // Group names and texts turn into browse points, which are all the file has for them.
             // The end of a group writes nothing and does not count as skipped. The high level of
             // the pause is written but lost again in the compatible reading.
             d.AddInfoBlock(pzxpauseblock, {int64_t{3}, std::string("high")}, false);
             d.AddPlainBlock(tzxstopblock, false);
             d.AddPlainBlock(tzxstoptape48kblock, false);
             d.AddInfoBlock(tzxgroupstartblock, {std::string("Side A")}, false);
             d.AddPlainBlock(tzxgroupendblock, false);
             d.AddInfoBlock(tzxtextblock, {std::string("text")}, false);
             d.AddInfoBlock(browsepoint, {std::string("point")}, false);
         },
         Pzx({Paus(3 * 3500, 1), Chunk("STOP", Hex("00 00")), Chunk("STOP", Hex("01 00")),
              Chunk("BRWS", "Side A"), Chunk("BRWS", "text"), Chunk("BRWS", "point")}),
         {tzxpauseblock, tzxstopblock, tzxstoptape48kblock, browsepoint, browsepoint, browsepoint}},
        {"PZX data block",
         [](TSpectrumFile& d) {
             // The values are last bits, tail, pulses of a 0, pulses of a 1 and level. 3 last bits
             // in 2 bytes give 11 bits. Flag and parity are not added, since the data is already
             // what the chunk holds.
             d.AddBlock(pzxdatablock,
                        {int64_t{3}, int64_t{77}, std::string("1, 2, 3"), std::string("4"),
                         std::string("high")},
                        RawBytes("\xFF\xE0", 2), 2, -1, false);
         },
         Pzx({Data("\xFF\xE0", 11, {1, 2, 3}, {4}, 77, 1)}),
         {tzxgeneralizeddata, tzxdatasymbols, tzxdatasymbols, tzxdatastream}},
        {"CSW recording",
         [](TSpectrumFile& d) {
             // 3500000 / 35000 gives 100 T-states per sample. Runs of 1 and 2 samples become 100
             // and 200; a zero byte announces a 32-bit run length, here 16, so 1600. The high
             // start costs the leading zero pulse.
             d.AddInfoBlock(cswsetsignallevel, {std::string("high")}, false);
             d.AddBlock(cswrecordingblock, {int64_t{35000}, int64_t{3}},
                        RawBytes("\x01\x02\x00\x10\x00\x00\x00", 7), 7, 2, false);
         },
         Pzx({Puls({{1, 0}, {1, 100}, {1, 200}, {1, 1600}}), Paus(2 * 3500)}),
         {tzxgenericpulses, tzxpauseblock}},
        {"generalized data of two symbols",
         [](TSpectrumFile& d) {
             // The values are symbols, most pulses in a symbol, bits, and bits per symbol. With
             // two symbols of one bit each, the stream can be a DATA chunk. "Same as current"
             // means no edge, which is written as a zero pulse before the 1000. 12 bits need 2
             // bytes, so the third is dropped.
             d.AddInfoBlockWithPause(tzxgeneralizeddata, {int64_t{12}, int64_t{2}, int64_t{12}, int64_t{1}},
                                     0, false);
             d.AddInfoBlock(tzxdatasymbols, {int64_t{0}, std::string("Opposite as current"),
                                             std::string("500, 500")},
                            true);
             d.AddInfoBlock(tzxdatasymbols, {int64_t{1}, std::string("Same as current"),
                                             std::string("1000")},
                            true);
             d.AddDataBlock(tzxdatastream, RawBytes("\xAB\xC0\xFF", 3), 3, -1, true);
         },
         Pzx({Data("\xAB\xC0", 12, {500, 500}, {0, 1000}, 0, 0)}),
         {tzxgeneralizeddata, tzxdatasymbols, tzxdatasymbols, tzxdatastream}},
        {"generalized pilot and data",
         [](TSpectrumFile& d) {
             // Four data symbols are too many for DATA, which knows two bit values, so the stream
             // is played out as pulses and joins the pilot's chunk. 1B holds the symbols 0, 1, 2,
             // 3 at two bits each, but the block announces two, so only 100 and 200 appear.
             d.AddInfoBlockWithPause(tzxgeneralizedsync, {int64_t{2}, int64_t{1}}, 0, false);
             d.AddInfoBlock(tzxpilotsyncsymbols, {int64_t{0}, std::string("Opposite as current"),
                                                  std::string("2168")},
                            true);
             d.AddInfoBlock(tzxpilotsyncsymbols, {int64_t{1}, std::string("Opposite as current"),
                                                  std::string("667, 735")},
                            true);
             d.AddInfoBlock(tzxpilotsyncdatastream, {std::string("#0 *4, #1")}, true);
             d.AddInfoBlockWithPause(tzxgeneralizeddata, {int64_t{2}, int64_t{1}, int64_t{4}, int64_t{2}},
                                     1, true);
             for (int k = 0; k < 4; ++k)
                 d.AddInfoBlock(tzxdatasymbols,
                                {int64_t{k}, std::string(k == 3 ? "Force high" : "Opposite as current"),
                                 std::to_string(100 * (k + 1))},
                                true);
             d.AddDataBlock(tzxdatastream, RawBytes("\x1B", 1), 1, -1, true);
         },
         Pzx({Puls({{4, 2168}, {1, 667}, {1, 735}, {1, 100}, {1, 200}, {1, 3500}}), Paus(3500)}),
         {tzxgenericpulses, tzxpauseblock}},
    };
    for (const TConversion& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        c.build(doc);
        // Preset to true, so the check below also proves that the writer clears the flag.
        bool skipped = true;
        const RawBytes saved = Save(doc, skipped);
        EXPECT_FALSE(skipped);
        EXPECT_TRUE(test::SameBytes(BareHeader + c.written, saved));
        TSpectrumFile back;
        // The second half reads the result in the compatible mode. The types may differ from those
        // built, because the reader chooses its form from the signal alone.
        ASSERT_EQ(Load(back, saved, true), 0);
        EXPECT_EQ(ContentTypes(back), c.readBack);
    }
}

// The reader's own PZX-shaped blocks write back the file they came from.
TEST(PzxWriter, APzxReadWithoutCompatibilityIsWrittenBackAsItWas) {
    // The chunks sit at the limits of what the plain mode keeps: pauses are whole milliseconds,
    // since others would be rounded, and runs are already in their shortest form. The level bits
    // agree with the pulses before them, such as 3225 pulses before the first DATA. Pulses before
    // and after a chunk of another kind must stay in separate PULS chunks.
    const RawBytes file =
        Pzx({Header(1, 0, Strings({"Title here", "Publisher", "Us"})),
             Puls({{3223, 2168}, {1, 667}, {1, 735}}),
             Data(TapeBytes(255, "abc"), 37, {855, 855}, {1710, 1710}, 945, 1), Puls({{3, 500}}),
             Paus(3500 * 900, 0), Data("\x12", 5, {1, 2, 3}, {4, 5}, 0, 1), Puls({{2, 500}}),
             Paus(3500 * 4, 1), Chunk("BRWS", "here"), Chunk("STOP", Hex("01 00")),
             Puls({{1, 0}, {30000, 1}, {1, 100000}})});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file, false), 0);
    EXPECT_TRUE(test::SameBytes(file, Save(doc)));
}

TEST(PzxWriter, ArchiveInformationMergesIntoTheHeaderOnlyBeforeAnyTape) {
    TSpectrumFile doc;
    doc.AddFileTypeBlock(pzxfile, "", 0, true);
    // The title is added last but has to come first in the header text, because the format gives
    // it no name there. "Software house" is written under the format's name "Publisher".
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Author"), std::string("Me")}, false);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Software house"), std::string("Us")}, true);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Title"), std::string("Game")}, true);
    doc.AddInfoBlock(tzxpuretone, {int64_t{2}, int64_t{9}}, false);
    // Tape has been written by now, so this entry needs a second header in the middle of the file.
    // It has no title, and since the first string is read as one, "Some tape" fills the place.
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Comment"), std::string("later")}, false);
    bool skipped = true;
    EXPECT_TRUE(test::SameBytes(
        Pzx({Header(1, 0, Strings({"Game", "Author", "Me", "Publisher", "Us"})), Puls({{2, 9}}),
             Header(1, 0, Strings({"Some tape", "Comment", "later"}))}),
        Save(doc, skipped)));
    EXPECT_FALSE(skipped);
}

TEST(PzxWriter, BlocksWithoutAPulseFormAreSkippedAndReported) {
    TSpectrumFile doc;
    AddStandard(doc, "x", 0);
    // A jump has no signal and no chunk in PZX. It is left out and reported through the flag, and
    // the save still succeeds.
    doc.AddInfoBlock(tzxjumpblock, {int64_t{1}}, false);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("(0a)"), std::string("?")}, false);
    // Preset to false here, the opposite of the conversion tests, so that only the writer can have
    // set it.
    bool skipped = false;
    const RawBytes saved = Save(doc, skipped);
    EXPECT_TRUE(skipped);
    TSpectrumFile back;
    ASSERT_EQ(Load(back, saved, true), 0);
    EXPECT_EQ(ContentTypes(back), (std::vector<blocktypes>{standardblock, tzxarchiveblock}));
}

// ---- mended faults ---------------------------------------------------------------------------------

// A data block without bytes and last-bits counts outside 1..8 used to fail the whole save or make a
// chunk the reader refuses; the turbo timing of a block exploded into memory areas used to be lost;
// a pause of more than 613566 ms used to wrap.
TEST(PzxWriter, EdgeCasesStillGiveAFileTheReaderTakes) {
    struct TCase {
        const char* what;
        std::function<void(TSpectrumFile&)> build;
        RawBytes written;
    } cases[] = {
        {"no data bytes",
         [](TSpectrumFile& d) {
             // Without data there are no flag and parity bytes either. The pilot is still written,
             // and DATA follows with zero bits and no bytes, although the recording claims 8 last
             // bits.
             d.AddDataBlock(fragmentblock, std::nullopt, 0, 0, false);
             d.AddBlock(tzxdirectrecording, {int64_t{79}, int64_t{8}}, std::nullopt, 0, 0, false);
         },
         Pzx({Puls({{3223, 2168}, {1, 667}, {1, 735}}), Data("", 0, {855, 855}, {1710, 1710}, 0, 1),
              Data("", 0, {79, 0}, {0, 79}, 0, 0)})},
        {"last bits 0 and 9",
         [](TSpectrumFile& d) {
             // Last-bits values outside 1 to 8 count as 8. "a" with flag and parity is 3 bytes, so
             // both chunks hold 24 bits.
             AddStandard(d, "a");
             d.AddInfoBlockWithPause(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{0}}, 0, true);
             AddStandard(d, "b");
             d.AddInfoBlockWithPause(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{9}}, 0, true);
         },
         Pzx({Data(TapeBytes(255, "a"), 24, {855, 855}, {1710, 1710}, 0, 0),
              Data(TapeBytes(255, "b"), 24, {855, 855}, {1710, 1710}, 0, 0)})},
        {"fragments with a turbo addition",
         [](TSpectrumFile& d) {
             // Both fragments form one tape block: 3 + 4 data bytes with one flag and one parity
             // are 9 bytes or 72 bits. The addition's pause of 0 replaces the 300 of the last
             // fragment.
             d.AddDataBlock(screensblock, RawBytes("scr"), 3, -1, false);
             d.AddDataBlock(mcodeblock, RawBytes("code"), 4, 300, true);
             d.AddInfoBlockWithPause(tzxturbodata,
                                     {int64_t{1000}, int64_t{400}, int64_t{500}, int64_t{300},
                                      int64_t{600}, int64_t{2000}, int64_t{8}},
                                     0, true);
         },
         Pzx({Puls({{2000, 1000}, {1, 400}, {1, 500}}),
              Data(TapeBytes(255, "scrcode"), 72, {300, 300}, {600, 600}, 0, 0)})},
        {"a pause of 20 minutes",
         [](TSpectrumFile& d) { d.AddInfoBlock(tzxpauseblock, {int64_t{1200000}}, false); },
         Pzx({Paus(613566 * 3500), Paus(586434 * 3500)})},
    };
    // A level word holds at most 0x7FFFFFFF T-states, or 613566 whole milliseconds, so the last
    // row splits its pause: 613566 + 586434 = 1200000.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        c.build(doc);
        const RawBytes saved = Save(doc);
        EXPECT_TRUE(test::SameBytes(BareHeader + c.written, saved));
        TSpectrumFile back;
        EXPECT_EQ(Load(back, saved, true), 0);
    }
}

TEST(PzxWriter, FailuresWriteNothingAndGiveTheUnitsCodes) {
    struct TCase {
        const char* what;
        std::function<void(TSpectrumFile&)> build;
        int code;
    } cases[] = {
        {"PZX data level",
         [](TSpectrumFile& d) {
             // The level must be one of the known words. The text is checked when saving, because
             // a document block accepts any string here.
             d.AddBlock(pzxdatablock,
                        {int64_t{8}, int64_t{0}, std::string("1"), std::string("2"), std::string("middle")},
                        RawBytes("x"), 1, -1, false);
         },
         18},
        {"PZX data without 1-bit pulses",
         [](TSpectrumFile& d) {
             d.AddBlock(pzxdatablock,
                        {int64_t{8}, int64_t{0}, std::string("1"), std::string(""), std::string("low")},
                        RawBytes("x"), 1, -1, false);
         },
         23},
        {"PZX pause level",
         [](TSpectrumFile& d) { d.AddInfoBlock(pzxpauseblock, {int64_t{1}, std::string("up")}, false); }, 18},
        {"signal level",
         [](TSpectrumFile& d) { d.AddInfoBlock(cswsetsignallevel, {std::string("up")}, false); }, 18},
        {"CSW rate",
         [](TSpectrumFile& d) {
             // The rate is the divisor when samples are turned into T-states, so 0 has to be
             // refused before the division.
             d.AddBlock(cswrecordingblock, {int64_t{0}, int64_t{1}}, RawBytes("\x01", 1), 1, 0, false);
         },
         43},
        {"CSW run cut",
         [](TSpectrumFile& d) {
             // The zero byte promises four more bytes for the run length, but one follows.
             d.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{1}}, RawBytes("\x00\x01", 2), 2, 0,
                        false);
         },
         42},
        {"turbo bit pulse",
         [](TSpectrumFile& d) {
             // Bit pulses are stored as 16-bit words in DATA, so 70000 is an error and is not cut
             // down to fit.
             AddStandard(d, "ab");
             d.AddInfoBlock(tzxpuredata, {int64_t{70000}, int64_t{1}, int64_t{8}}, true);
         },
         24},
        {"generalized symbol index",
         [](TSpectrumFile& d) {
             // The stream refers to symbol 1, but only symbol 0 has been defined.
             d.AddInfoBlock(tzxgeneralizedsync, {int64_t{1}, int64_t{1}}, false);
             d.AddInfoBlock(tzxpilotsyncsymbols, {int64_t{0}, std::string("Opposite as current"),
                                                  std::string("5")}, true);
             d.AddInfoBlock(tzxpilotsyncdatastream, {std::string("#1")}, true);
         },
         38},
        {"generalized polarity",
         [](TSpectrumFile& d) {
             d.AddInfoBlock(tzxgeneralizedsync, {int64_t{1}, int64_t{1}}, false);
             d.AddInfoBlock(tzxpilotsyncsymbols, {int64_t{0}, std::string("Sideways"), std::string("5")},
                            true);
             d.AddInfoBlock(tzxpilotsyncdatastream, {std::string("#0")}, true);
         },
         26},
        {"generalized order",
         [](TSpectrumFile& d) {
             // Definitions have to come before the stream that uses them. Here the stream stands
             // first.
             d.AddInfoBlock(tzxgeneralizedsync, {int64_t{1}, int64_t{1}}, false);
             d.AddInfoBlock(tzxpilotsyncdatastream, {std::string("#0")}, true);
             d.AddInfoBlock(tzxpilotsyncsymbols, {int64_t{0}, std::string("Force low"), std::string("5")},
                            true);
         },
         31},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        // A valid block comes first, so the fault shows up when there is already something to
        // write. A writer that sent chunks out as it went would fail the check on the output.
        AddStandard(doc, "before");
        c.build(doc);
        ByteWriter out;
        // Earlier content of the output must survive a failed save unchanged, neither cleared nor
        // added to.
        out.bytes("kept");
        bool skipped;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(SavePZXFile(doc, out, skipped, true, nullptr), c.code);
        EXPECT_EQ(out.bytes(), "kept");
        EXPECT_EQ(ui.messages, std::vector<std::string>{PzxMessage(c.code)});
    }
}

TEST(PzxWriter, ACswCountMismatchIsPutToTheUserWhenErrorsAreShown) {
    for (const auto& [answer, code] :
         {std::pair<TAnswer, int>{TAnswer::Yes, 0}, {TAnswer::No, 1}, {TAnswer::Cancel, 1}}) {
        // The block claims 5 pulses but its two bytes hold 2. The user may accept that: Yes saves
        // with the real pulses and gives 0, while No and Cancel both give 1 without a further
        // message.
        TSpectrumFile doc;
        doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{5}}, RawBytes("\x01\x02", 2), 2, 0,
                     false);
        TScriptedUserInterface ui;
        ui.answers = {answer};
        TUserInterfaceScope scope(ui);
        ByteWriter out;
        bool skipped;
        EXPECT_EQ(SavePZXFile(doc, out, skipped, true, nullptr), code);
        EXPECT_EQ(ui.questions, std::vector<std::string>{
                                    "There are 2 pulses in the CSW block, but there\n\nshould be 5 "
                                    "instead. Save anyway?"});
        EXPECT_TRUE(ui.messages.empty());
    }
    // Without showing errors nobody is asked.
    TSpectrumFile doc;
    doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{5}}, RawBytes("\x01\x02", 2), 2, 0, false);
    bool skipped;
    // Nobody can confirm the difference here, so the save fails with the mismatch code.
    Save(doc, skipped, pzxCswCountMismatch);
}

TEST(PzxWriter, GeneralizedTotalsThatDisagreeAreCorrectedInTheDocument) {
    TSpectrumFile doc;
    // The totals 99, 9 and 99 are wrong on purpose. One byte at 1 bit per symbol gives 8 symbols
    // and 8 bits, and the longest symbol has 2 pulses.
    doc.AddInfoBlockWithPause(tzxgeneralizeddata, {int64_t{99}, int64_t{9}, int64_t{99}, int64_t{1}}, 0,
                              false);
    doc.AddInfoBlock(tzxdatasymbols, {int64_t{0}, std::string("Opposite as current"), std::string("5, 5")},
                     true);
    doc.AddInfoBlock(tzxdatasymbols, {int64_t{1}, std::string("Opposite as current"), std::string("9, 9")},
                     true);
    doc.AddDataBlock(tzxdatastream, RawBytes("\x55"), 1, -1, true);
    Save(doc);
    // Saving changes the source document as well: the corrected values replace the old ones, so a
    // caller must not expect its blocks to be untouched.
    EXPECT_EQ(Values(doc, 0), "8|2|8|1");
}

}  // namespace
}  // namespace vc

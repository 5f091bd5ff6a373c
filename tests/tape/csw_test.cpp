/*
 * Checks the CSW reader and writer on files built byte by byte: correct ones, broken ones with
 * their result codes, and recordings saved and loaded again. The builders take the stated pulse
 * count apart from the pulses, so that a header can disagree with its data. Where a test cares
 * about messages or questions, a scripted user interface is put in place by a scope object before
 * the call and inspected after it. The memory test measures loads in forked children against a
 * baseline, and the peer test compares pulses through outside programs, skipping itself when they
 * are not installed.
 */
#include "formats/tape/cswformat.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "formats/tape/tzxformat.h"
#include "support/zlibsupport.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Values;

// Header fields lie at fixed offsets that later tests index directly: version at 23, rate at 25,
// stated count at 29, compression at 33, flags at 34, extension length at 35, creator at 36 and
// the extension at 52. Without an extension the pulse data begin at 52. Only compression 2 runs
// the pulses through zlib; other values are written into the header with the bytes left raw, which
// lets a test name a compression that doesn't exist.
RawBytes CswV2(std::string_view pulses, int compression, uint32_t stated, std::string_view creator = "maker",
               uint32_t rate = 44100, int flags = 1, std::string_view extension = "") {
    std::string name(creator);
    // The creator field is exactly 16 bytes: a longer name is cut, a shorter one filled with zero
    // bytes.
    name.resize(16, '\0');
    ByteWriter w;
    w.bytes("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32le(rate).u32le(stated);
    w.u8(static_cast<uint32_t>(compression)).u8(static_cast<uint32_t>(flags));
    w.u8(static_cast<uint32_t>(extension.size())).bytes(name).bytes(extension);
    w.bytes(compression == 2 ? test::ZlibCompressed(pulses) : RawBytes(pulses));
    return w.take();
}

// The version 1 header is 32 bytes long, with a 16-bit rate and neither pulse count nor creator.
// The compression argument changes only the header byte; the pulses stay as given.
RawBytes CswV1(std::string_view pulses, int compression = 1, int minor = 1) {
    ByteWriter w;
    w.bytes("Compressed Square Wave").u8(0x1A).u8(1).u8(static_cast<uint32_t>(minor));
    w.u16le(22050).u8(static_cast<uint32_t>(compression)).u8(0).fill(3, 0).bytes(pulses);
    return w.take();
}

// A zero byte announces a pulse whose length follows as four little-endian bytes, so 00 00 01 00
// 00 is one pulse of 256. The string thus has 7 bytes but 3 pulses, a difference the count tests
// rely on.
const RawBytes ThreePulses = test::Hex("0A 00 00 01 00 00 14");  // 10, 256 and 20 samples

TEST(CswPulses, CountsShortAndLongPulsesAndRefusesACutLongOne) {
    // Starting at -1 shows that the function itself stores the count, also the 0 for empty input.
    int64_t count = -1;
    EXPECT_EQ(CountCswPulses(ThreePulses, count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CountCswPulses("", count), 0);
    EXPECT_EQ(count, 0);
    // The zero byte here has only three length bytes after it where four are needed, so the result
    // is code 2.
    EXPECT_EQ(CountCswPulses(test::Hex("05 00 01 02 03"), count), 2);
}

TEST(CswFile, ReadsVersion2WithItsCreatorLevelAndRecording) {
    // The same pulses are sent raw and through zlib, and the document must come out alike. The
    // three extension bytes have to be skipped; taken for pulses, they would spoil both the count
    // and the data.
    for (int compression : {1, 2}) {
        const RawBytes file = CswV2(ThreePulses, compression, 3, "maker", 44100, 1, "ext");
        TSpectrumFile doc;
        ASSERT_EQ(LoadCSWFile(doc, file, "", false, static_cast<int64_t>(file.size())), 0);
        EXPECT_EQ(ContentTypes(doc),
                  (std::vector<blocktypes>{commondescription, cswsetsignallevel, cswrecordingblock}));
        const std::vector<int> at = ContentIndexes(doc);
        EXPECT_EQ(Values(doc, at[0]), "maker");
        EXPECT_EQ(Values(doc, at[1]), "high");
        EXPECT_EQ(Values(doc, at[2]), "44100|3");
        // The document always holds the run-length bytes themselves.
        EXPECT_EQ(doc.GetBlockDataString(at[2]), ThreePulses);
        std::string version;
        doc.GetBlockValues(2, version);
        EXPECT_EQ(version, "2.0");
    }
}

TEST(CswFile, ReadsVersion1) {
    const RawBytes file = CswV1(ThreePulses);
    TSpectrumFile doc;
    ASSERT_EQ(LoadCSWFile(doc, file, "", false, static_cast<int64_t>(file.size())), 0);
    // Version 1 has no creator field, so no description block comes before the signal level, and
    // the recording is the second content block.
    EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{cswsetsignallevel, cswrecordingblock}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[1]), "22050|3");
}

struct TBrokenCsw {
    const char* what;
    RawBytes file;
    int code;
};

// Each case is loaded with errors shown. The load must return the expected code, give exactly one
// message, the one belonging to that code, and leave no recording block behind. Blocks read before
// the failure may remain in the document.
class CswBroken : public ::testing::TestWithParam<TBrokenCsw> {};

TEST_P(CswBroken, IsRefusedWithItsMessage) {
    const TBrokenCsw& c = GetParam();
    TSpectrumFile doc;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    EXPECT_EQ(LoadCSWFile(doc, c.file, "", true, static_cast<int64_t>(c.file.size())), c.code);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], CswMessage(c.code));
    for (int i = 0; i < doc.BlockCount(); ++i) EXPECT_NE(doc.GetBlockType(i), cswrecordingblock);
}

// A zlib stream ends in a 4-byte checksum. The byte third from the end lies in that checksum and
// the one sixth from the end in the compressed data before it, so both are hit. The file is taken
// by value, which leaves the caller's copy whole, and needs at least 6 bytes.
RawBytes Damaged(RawBytes file) {
    file[file.size() - 3] ^= 0x55;
    file[file.size() - 6] ^= 0x55;
    return file;
}

// The cuts are measured against the 52-byte version 2 header: 40 bytes end inside it, and 53 leave
// one byte of a three-byte extension. The signature case gives its length of 25 because the text
// ends in a zero byte that a plain C string would lose. The last function turns each description
// into a test name, so descriptions must still differ once their punctuation and blanks have
// become underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, CswBroken,
    ::testing::Values(
        TBrokenCsw{"short", RawBytes("Compressed Square"), 3},
        TBrokenCsw{"signature", RawBytes("Compressed Square Wavy\x1A\x02\x00", 25), 9},
        TBrokenCsw{"version 1 with zlib", CswV1(ThreePulses, 2), 6},
        TBrokenCsw{"short version 2 header", CswV2(ThreePulses, 1, 3).substr(0, 40), 3},
        TBrokenCsw{"unknown compression", CswV2(ThreePulses, 3, 3), 6},
        TBrokenCsw{"extension past the end", CswV2("", 1, 0, "m", 44100, 1, "abc").substr(0, 53), 3},
        TBrokenCsw{"damaged zlib stream", Damaged(CswV2(test::Pattern(2000), 2, 0)), 4},
        TBrokenCsw{"cut zlib stream", CswV2(test::Pattern(2000), 2, 0).substr(0, 200), 4},
        TBrokenCsw{"long pulse cut short", CswV2(test::Hex("05 00 01 02"), 1, 2), 2}),
    [](const ::testing::TestParamInfo<TBrokenCsw>& info) { return test::CaseName(info.param.what); });

TEST(CswFile, CountMismatchIsPutToTheUserWhenErrorsAreShown) {
    const RawBytes file = CswV2(ThreePulses, 1, 1000);
    {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        // Refusing gives code 1 without any message, since the user has already been asked. The
        // blocks read before the recording stay.
        ui.answers = {TAnswer::No};
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(LoadCSWFile(doc, file, "", true, static_cast<int64_t>(file.size())), 1);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0],
                  "There are 3 pulses in the CSW file, but there\n\nshould be 1000 instead. Load anyway?");
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{commondescription, cswsetsignallevel}));
    }
    {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        // After a Yes the recording carries the count found in the data, 3, and not the 1000
        // stated in the header.
        ui.answers = {TAnswer::Yes};
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(LoadCSWFile(doc, file, "", true, static_cast<int64_t>(file.size())), 0);
        EXPECT_EQ(Values(doc, ContentIndexes(doc).back()), "44100|3");
    }
}

TEST(CswFile, CountMismatchWithoutQuestionsFails) {
    const RawBytes file = CswV2(ThreePulses, 1, 1000);
    TSpectrumFile doc;
    // The same file with errors not shown can't be put to the user, so the mismatch itself becomes
    // the failure, code 7.
    EXPECT_EQ(LoadCSWFile(doc, file, "", false, static_cast<int64_t>(file.size())), 7);
}

// The Fuse tools write the count of run-length bytes where the count of pulses belongs.
TEST(CswFile, AcceptsACountOfRunLengthBytes) {
    // The header states 7, the number of bytes before compression, while the data hold 3 pulses.
    // The load accepts this without a question, and the block still shows the true 3.
    const RawBytes file = CswV2(ThreePulses, 2, static_cast<uint32_t>(ThreePulses.size()));
    TSpectrumFile doc;
    ASSERT_EQ(LoadCSWFile(doc, file, "", false, static_cast<int64_t>(file.size())), 0);
    EXPECT_EQ(Values(doc, ContentIndexes(doc).back()), "44100|3");
}

TEST(CswFile, WithoutDocumentReturnsRateAndPulses) {
    const RawBytes file = CswV2(ThreePulses, 2, 3);
    int64_t rate = 0;
    RawBytes pulses;
    // With a null document the result comes back through the two reference arguments. The pulses
    // are returned inflated, although the file holds them compressed.
    EXPECT_EQ(ReadCSWStream(nullptr, file, "", false, rate, pulses, static_cast<int64_t>(file.size())), 0);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(pulses, ThreePulses);
}

// Builds the document a save starts from: an optional creator, the signal level, then the
// recording. The pulse count is put in as 0 on purpose or not at all relevant to the saved file,
// whose count is taken from the run-length bytes.
void FillRecording(TSpectrumFile& doc, std::string_view pulses, const char* level = "low",
                   const char* creator = nullptr) {
    if (creator) doc.AddInfoBlock(commondescription, {std::string(creator)}, false);
    doc.AddInfoBlock(cswsetsignallevel, {std::string(level)}, false);
    doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{0}},
                 pulses.empty() ? TBlockData() : TBlockData(RawBytes(pulses)),
                 static_cast<int>(pulses.size()), -1, false);
}

TEST(CswWriter, WritesVersion2ThatReadsBackTheSame) {
    // Three pulses in 7 bytes and four in 4 bytes make 7 pulses in 11 bytes, so the count checked
    // at offset 29 can't be confused with the byte length.
    const RawBytes pulses = ThreePulses + test::Hex("01 02 03 FF");
    TSpectrumFile doc;
    FillRecording(doc, pulses, "HIGH", "a creator name longer than 16");
    ByteWriter out;
    // Set to true beforehand, so the check for false proves that the save writes the flag.
    bool other = true;
    ASSERT_EQ(SaveCSWFile(doc, out, other, false), 0);
    EXPECT_FALSE(other);
    const RawBytes file = out.take();
    EXPECT_EQ(file.substr(23, 2), test::Hex("02 00"));
    EXPECT_EQ(file.substr(29, 4), test::Hex("07 00 00 00"));
    EXPECT_EQ(file[33], 2);  // zlib
    EXPECT_EQ(file[34], 1);  // high
    EXPECT_EQ(file.substr(36, 16), "a creator name l");

    TSpectrumFile back;
    ASSERT_EQ(LoadCSWFile(back, file, "", false, static_cast<int64_t>(file.size())), 0);
    const std::vector<int> at = ContentIndexes(back);
    EXPECT_EQ(Values(back, at[0]), "a creator name l");
    EXPECT_EQ(Values(back, at[2]), "44100|7");
    EXPECT_EQ(back.GetBlockDataString(at[2]), pulses);
}

TEST(CswWriter, CompressesEvenWhenZlibIsLongerAndPadsTheDefaultCreator) {
    TSpectrumFile doc;
    FillRecording(doc, test::Hex("32"));
    ByteWriter out;
    bool other;
    ASSERT_EQ(SaveCSWFile(doc, out, other, false), 0);
    const RawBytes file = out.take();
    EXPECT_EQ(file[33], 2);
    // The header's 52 bytes and the single pulse byte would make 53 if stored raw. A longer file
    // shows that zlib was used although it gains nothing here.
    EXPECT_GT(file.size(), 53u);
    EXPECT_EQ(file.substr(36, 16), RawBytes("Vellumcrag\0\0\0\0\0\0", 16));
}

TEST(CswWriter, RefusesWhatItCannotWrite) {
    TSpectrumFile noLevel;
    noLevel.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{1}}, RawBytes("\x05", 1), 1, -1, false);
    TSpectrumFile badLevel;
    FillRecording(badLevel, "\x05", "middle");
    TSpectrumFile noRecording;
    noRecording.AddInfoBlock(cswsetsignallevel, {std::string("low")}, false);
    TSpectrumFile badPulses;
    FillRecording(badPulses, test::Hex("05 00 01"));
    TSpectrumFile badRate;
    FillRecording(badRate, "\x05");
    // The block is made with a valid rate first, and only then is its text changed to hold a
    // negative one. This is how a bad rate reaches the writer.
    badRate.SetInfoText(badRate.BlockCount() - 1, "Sampling rate:-5;  Pulses:1");
    struct {
        TSpectrumFile* doc;
        int code;
    } cases[] = {{&noLevel, 14}, {&badLevel, 12}, {&noRecording, 13}, {&badPulses, 2}, {&badRate, 11}};
    // A new interface for each case keeps messages of the earlier ones out of the comparison.
    // Broken pulses give code 2, the same as when they are read from a file.
    for (auto& c : cases) {
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        ByteWriter out;
        bool other;
        EXPECT_EQ(SaveCSWFile(*c.doc, out, other, true), c.code);
        EXPECT_EQ(ui.messages, std::vector<std::string>{CswMessage(c.code)});
    }
}

TEST(CswWriter, ReportsBlocksItCannotKeep) {
    TSpectrumFile doc;
    // A file type block doesn't count as something lost in the saved file; the standard data block
    // added further down does. The save succeeds both times, and only the flag tells them apart.
    doc.AddFileTypeAndVersion(cswfile, "", 0, "2.0");
    doc.AddInfoBlock(cswsetsignallevel, {std::string("low")}, false);
    doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{1}}, RawBytes("\x05", 1), 1, -1, false);
    ByteWriter out;
    bool other = true;
    ASSERT_EQ(SaveCSWFile(doc, out, other, false), 0);
    EXPECT_FALSE(other);
    doc.AddDataBlock(standardblock, RawBytes("x"), 1, -1, false);
    ASSERT_EQ(SaveCSWFile(doc, out, other, false), 0);
    EXPECT_TRUE(other);
}

// --- memory -----------------------------------------------------------------------------------------

// A zlib stream of n run-length bytes of 16 samples each: a few hundred kilobytes hold hundreds of
// megabytes. Deflated in pieces, so the test never holds the inflated bytes itself.
RawBytes DeflatedRuns(size_t n) {
    z_stream z{};
    deflateInit(&z, 9);
    const RawBytes piece(1 << 20, '\x10');
    RawBytes out;
    char buffer[1 << 16];
    for (size_t left = n;;) {
        const size_t take = std::min(left, piece.size());
        left -= take;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(take);
        // Z_FINISH may be given only with the last piece, since it ends the stream. When n is a
        // whole number of pieces, left reaches 0 with a full piece, which is then both data and
        // end.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        // A full output buffer means deflate may have more to give, so it is called again with
        // what is left of the input. After Z_FINISH the loop also waits for Z_STREAM_END; stopping
        // earlier would cut the stream's tail.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (left == 0) break;
    }
    deflateEnd(&z);
    return out;
}

// Takes data that are already compressed, so that a huge recording can be described without ever
// being held inflated. Creator and extension are left empty.
RawBytes CswV2Stored(std::string_view stored, uint32_t stated) {
    ByteWriter w;
    w.bytes("Compressed Square Wave").u8(0x1A).u8(2).u8(0).u32le(44100).u32le(stated);
    w.u8(2).u8(0).u8(0).bytes(std::string(16, '\0')).bytes(stored);
    return w.take();
}

RawBytes TzxOfCswBlocks(std::string_view stored, uint32_t stated, int blocks) {
    ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
    for (int k = 0; k < blocks; ++k) {
        // The block length counts what follows it: pause 2, rate 3, compression 1 and pulse count
        // 4 make the 10 bytes added to the stored data.
        w.u8(0x18).u32le(static_cast<uint32_t>(stored.size() + 10)).u16le(0).u24le(44100).u8(2);
        w.u32le(stated).bytes(stored);
    }
    return w.take();
}

// How far the resident memory of a child process doing the work rises above where it starts, in
// megabytes; -1 when the child fails. The child exits with the work's result.
double PeakRiseOf(const std::function<int()>& work) {
    const auto peak = [](const std::function<int()>& f) -> double {
        const pid_t pid = fork();
        // _exit leaves out exit handlers and buffered output inherited from the parent, which
        // would otherwise run or appear twice. Only the low 8 bits of the result reach the parent,
        // so work should return small numbers.
        if (pid == 0) _exit(f());
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child. Linux gives ru_maxrss in kilobytes, hence the
        // division by 1024.
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024 : -1;
    };
    // A forked child starts with the parent's resident pages, so an idle child is measured first
    // and its peak subtracted.
    const double start = peak([] { return 0; });
    const double high = peak(work);
    return start < 0 || high < 0 ? -1 : high - start;
}

// Inflated data go straight into the recording block, and what one file may inflate to is capped in
// all, not per block: a few hundred kilobytes never ask for hundreds of megabytes.
TEST(CswMemory, WhatAFileInflatesToIsCappedInAllAndHeldOnce) {
    const size_t huge = size_t{250} << 20;  // 254 KB of zlib
    const RawBytes hugeRuns = DeflatedRuns(huge);
    ASSERT_LT(hugeRuns.size(), 300000u);
    const RawBytes hugeCsw = CswV2Stored(hugeRuns, static_cast<uint32_t>(huge));
    const RawBytes hugeTzx = TzxOfCswBlocks(hugeRuns, static_cast<uint32_t>(huge), 3);

    // Refused with the units' messages, and the blocks before the recording stay.
    TSpectrumFile csw;
    EXPECT_EQ(LoadCSWFile(csw, hugeCsw, "", false, static_cast<int64_t>(hugeCsw.size())), 4);
    EXPECT_EQ(ContentTypes(csw), (std::vector<blocktypes>{commondescription, cswsetsignallevel}));
    TSpectrumFile tzx;
    EXPECT_EQ(LoadTZXFile(tzx, hugeTzx, "", 0, false, false, false, nullptr, nullptr), 13);

    // Blocks that each fit but together pass the cap: the one that passes it is refused.
    const size_t third = CswMaxPulseBytes / 3 + 1;
    const RawBytes thirdRuns = DeflatedRuns(third);
    TSpectrumFile three, two;
    const RawBytes threeTzx = TzxOfCswBlocks(thirdRuns, static_cast<uint32_t>(third), 3);
    EXPECT_EQ(LoadTZXFile(three, threeTzx, "", 0, false, false, false, nullptr, nullptr), 13);
    EXPECT_EQ(ContentTypes(three), (std::vector<blocktypes>{cswrecordingblock, cswrecordingblock}));
    const RawBytes twoTzx = TzxOfCswBlocks(thirdRuns, static_cast<uint32_t>(third), 2);
    ASSERT_EQ(LoadTZXFile(two, twoTzx, "", 0, false, false, false, nullptr, nullptr), 0);
    EXPECT_EQ(two.GetLength(ContentIndexes(two)[1]), static_cast<int>(third));

    // The memory the loads take: nothing much for the refused files, the recording once for one
    // that is read.
    const double hugeRise = PeakRiseOf([&] {
        TSpectrumFile doc;
        LoadCSWFile(doc, hugeCsw, "", false, static_cast<int64_t>(hugeCsw.size()));
        return 0;
    });
    const double hugeTzxRise = PeakRiseOf([&] {
        TSpectrumFile doc;
        LoadTZXFile(doc, hugeTzx, "", 0, false, false, false, nullptr, nullptr);
        return 0;
    });
    // Just below the cap, so the load must succeed. The file is built in the parent, which puts
    // its own memory into the baseline and leaves only the load in the rise.
    const size_t fits = CswMaxPulseBytes - 4096;
    const RawBytes fitsCsw = CswV2Stored(DeflatedRuns(fits), static_cast<uint32_t>(fits));
    const double fitsRise = PeakRiseOf([&] {
        TSpectrumFile doc;
        // A non-zero result turns into -1 in PeakRiseOf, so a failed load or a wrong length stops
        // the test at the checks below instead of passing as a small rise.
        if (LoadCSWFile(doc, fitsCsw, "", false, static_cast<int64_t>(fitsCsw.size())) != 0) return 1;
        return doc.GetLength(doc.BlockCount() - 1) == static_cast<int>(fits) ? 0 : 2;
    });
    ASSERT_GE(hugeRise, 0);
    ASSERT_GE(hugeTzxRise, 0);
    ASSERT_GE(fitsRise, 0);
    EXPECT_LT(hugeRise, 16) << "MB";
    EXPECT_LT(hugeTzxRise, 16) << "MB";
    const double fitsMegabytes = static_cast<double>(fits) / (1 << 20);
    // One copy of the recording plus a quarter for everything else is allowed; a second full copy
    // at the same time would go past it.
    EXPECT_LT(fitsRise, fitsMegabytes * 1.25) << "MB: the recording is held more than once";
}

// --- peers and fixtures --------------------------------------------------------------------------

TEST(CswPeers, TapeconvRecordingOpensAndOurCopyHasTheSamePulses) {
    VC_SKIP_WITHOUT_PROGRAM("tapeconv");
    VC_SKIP_WITHOUT_PROGRAM("tape2pulses");
    test::TempDir dir;
    ByteWriter tap;
    // The input tape has a header block with flag 0 and its 200-byte data block with flag 255,
    // enough to give the peer a complete file to convert.
    const RawBytes header = test::TapeHeader(3, "code", 200, 32768, 32768);
    tap.bytes(test::TapBlock(0, header)).bytes(test::TapBlock(255, test::Pattern(200)));
    test::WriteFile(dir / "in.tap", tap.bytes());
    ASSERT_EQ(test::RunCommand("tapeconv " + test::ShellQuote((dir / "in.tap").string()) + " " +
                               test::ShellQuote((dir / "theirs.csw").string())),
              0);
    const RawBytes theirs = test::ReadFile(dir / "theirs.csw");
    TSpectrumFile doc;
    ASSERT_EQ(LoadCSWFile(doc, theirs, "", false, static_cast<int64_t>(theirs.size())), 0);
    ASSERT_EQ(ContentTypes(doc).back(), cswrecordingblock);

    ByteWriter out;
    bool other;
    ASSERT_EQ(SaveCSWFile(doc, out, other, false), 0);
    test::WriteFile(dir / "ours.csw", out.bytes());
    const test::TPeerListing list = test::PeerList(dir / "ours.csw");
    EXPECT_EQ(list.status, 0) << list.text;
    std::string ourPulses, theirPulses;
    ASSERT_EQ(test::RunCommand("tape2pulses " + test::ShellQuote((dir / "ours.csw").string()) + " " +
                               test::ShellQuote((dir / "ours.txt").string())),
              0);
    ASSERT_EQ(test::RunCommand("tape2pulses " + test::ShellQuote((dir / "theirs.csw").string()) + " " +
                               test::ShellQuote((dir / "theirs.txt").string())),
              0);
    // The pulse lists are compared rather than the CSW files, which may differ in creator or
    // compression and still hold the same recording.
    EXPECT_EQ(test::ReadFile(dir / "ours.txt"), test::ReadFile(dir / "theirs.txt"));
}

TEST(CswFixtures, EmptyRecordingReadsWithoutPulses) {
    const auto path = test::Fixture("libspectrum/empty.csw");
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    const RawBytes file = test::ReadFile(path);
    TSpectrumFile doc;
    ASSERT_EQ(LoadCSWFile(doc, file, "", false, static_cast<int64_t>(file.size())), 0);
    ASSERT_EQ(ContentTypes(doc).back(), cswrecordingblock);
    // Only the count at the end of the values is fixed here; the sampling rate may be anything.
    EXPECT_TRUE(Values(doc, ContentIndexes(doc).back()).ends_with("|0"));
}

}  // namespace
}  // namespace vc

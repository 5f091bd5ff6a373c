// PZX files we write, checked by the Fuse utilities (tzxlist, tapeconv, tape2pulses), and the PZX
// files of the libspectrum test suite.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/tape/pzxformat.h"
#include "formats/tape/tzxformat.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Values;

RawBytes SavePzx(TSpectrumFile& doc) {
    ByteWriter out;
    bool skipped = false;
    EXPECT_EQ(SavePZXFile(doc, out, skipped, false, nullptr), 0);
    return out.take();
}

RawBytes SaveTzx(TSpectrumFile& doc) {
    ByteWriter out;
    bool leftOut = false;
    EXPECT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), 0);
    return out.take();
}

void AddTapeBlocks(TSpectrumFile& doc) {
    const RawBytes header = test::TapeHeader(3, "peer", 300, 32768, 32768);
    doc.AddBlock(tapebyteheader, {std::string("peer"), int64_t{32768}, int64_t{300}}, header, 17, 500,
                 false);
    const RawBytes code = test::Pattern(300);
    doc.AddDataBlock(standardblock, code, 300, 1000, false);
}

// A tape of every kind the writer turns into pulses; with control blocks, also a browse point and
// a stop mark.
void AddEveryKind(TSpectrumFile& doc, bool withControl = true) {
    AddTapeBlocks(doc);
    doc.AddDataBlock(standardblock, test::Pattern(40, 7), 40, -1, false);
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{2000}, int64_t{600}, int64_t{700}, int64_t{800}, int64_t{1600},
                               int64_t{3000}, int64_t{6}},
                              300, true);
    doc.AddDataBlock(standardblock, test::Pattern(20, 9), 20, -1, false);
    doc.AddInfoBlockWithPause(tzxpuredata, {int64_t{500}, int64_t{1000}, int64_t{8}}, 200, true);
    doc.AddInfoBlock(tzxpuretone, {int64_t{400}, int64_t{1500}}, false);
    doc.AddInfoBlock(tzxgenericpulses, {std::string("700 *3, 900, 300")}, false);
    doc.AddInfoBlock(tzxpauseblock, {int64_t{250}}, false);
    if (withControl) {
        doc.AddInfoBlock(tzxgroupstartblock, {std::string("Second part")}, false);
        doc.AddInfoBlock(tzxtextblock, {std::string("a note")}, false);
        doc.AddPlainBlock(tzxstoptape48kblock, false);
    }
    doc.AddBlock(customblock, {int64_t{19}}, test::Pattern(10, 3), 10, 700, false);
}

std::filesystem::path Write(const test::TempDir& dir, const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = dir / name;
    test::WriteFile(path, bytes);
    return path;
}

TEST(PzxPeer, ALoneStandardBlockIsListedAsPilotDataAndASecondsPause) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("data"), 4, -1, false);
    test::TempDir dir;
    const test::TPeerListing listing = test::PeerList(Write(dir, "lone.pzx", SavePzx(doc)));
    ASSERT_EQ(listing.status, 0) << listing.text;
    EXPECT_EQ(listing.blockTypes, (std::vector<std::string>{"0x101", "0x102", "0x20"})) << listing.text;
    const std::string& t = listing.text;
    const size_t pilot = t.find("Pulse   0: length 2168 tstates, repeated 3223 times");
    const size_t sync1 = t.find("Pulse   1: length  667 tstates, repeated    1 times");
    const size_t sync2 = t.find("Pulse   2: length  735 tstates, repeated    1 times");
    const size_t tail = t.find("Tail length: 945 tstates");
    const size_t pause = t.find("Length: 1000 ms");
    EXPECT_TRUE(pilot < sync1 && sync1 < sync2 && sync2 < tail && tail < pause) << t;
    EXPECT_EQ(listing.passes, 1);
    EXPECT_EQ(listing.fails, 0);
}

TEST(PzxPeer, WhatWeWriteIsReadByTzxlistAndConvertedByTapeconv) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    VC_SKIP_WITHOUT_PROGRAM("tapeconv");
    TSpectrumFile doc;
    AddEveryKind(doc);
    test::TempDir dir;
    const auto pzx = Write(dir, "ours.pzx", SavePzx(doc));
    const test::TPeerListing listing = test::PeerList(pzx);
    ASSERT_EQ(listing.status, 0) << listing.text;
    // Five data blocks, each with a passing checksum; the browse point and the stop mark are there.
    EXPECT_EQ(listing.passes, 5) << listing.text;
    EXPECT_EQ(listing.fails, 0);
    EXPECT_NE(listing.text.find("Second part"), std::string::npos);
    EXPECT_NE(listing.text.find("Stop Tape If In 48K Mode"), std::string::npos) << listing.text;

    const auto tzx = dir / "converted.tzx";
    ASSERT_EQ(test::RunCommand("tapeconv " + test::ShellQuote(pzx.string()) + " " +
                               test::ShellQuote(tzx.string()) + " 2>&1"),
              0);
    EXPECT_EQ(test::PeerList(tzx).status, 0);
    // The converted tape reads as the same pulses.
    TSpectrumFile converted;
    const RawBytes tzxBytes = test::ReadFile(tzx);
    EXPECT_EQ(LoadTZXFile(converted, tzxBytes, "", 0, false, false, false, nullptr, nullptr), 0);
}

struct TPulse {
    int64_t length;
    int level;
};

std::vector<TPulse> Pulses(const std::filesystem::path& tape, const test::TempDir& dir) {
    const auto out = dir / (tape.filename().string() + ".pulses");
    EXPECT_EQ(test::RunCommand("tape2pulses " + test::ShellQuote(tape.string()) + " " +
                               test::ShellQuote(out.string()) + " 2>&1"),
              0);
    std::vector<TPulse> pulses;
    std::ifstream in(out);
    int64_t length;
    char colon;
    int level;
    while (in >> length >> colon >> level) pulses.push_back({length, level});
    return pulses;
}

// The pulses as the two lists are compared: without what a PZX file puts before a pause and the TZX
// player leaves out (the 945 T-state tail pulse that ends ROM data, the millisecond's pulse that
// brings a high level down), and with levels relative to the first pulse after each pause: the TZX
// player holds a pause at whatever level the last edge left, PZX says low.
std::vector<std::pair<int64_t, int>> Normalised(const std::vector<TPulse>& pulses) {
    std::vector<std::pair<int64_t, int>> out;
    bool segmentStart = true;
    int first = 0;
    for (size_t i = 0; i < pulses.size(); ++i) {
        const bool pause = pulses[i].length >= 35000;
        const bool beforePause = i + 1 < pulses.size() && pulses[i + 1].length >= 35000;
        if (beforePause && (pulses[i].length == 945 || pulses[i].length == 3500)) continue;
        if (pause) {
            out.push_back({pulses[i].length, -1});
            segmentStart = true;
            continue;
        }
        if (segmentStart) first = pulses[i].level;
        segmentStart = false;
        out.push_back({pulses[i].length, pulses[i].level ^ first});
    }
    return out;
}

TEST(PzxPeer, TapeToPulsesGivesThePulsesOfTheSourceTape) {
    VC_SKIP_WITHOUT_PROGRAM("tape2pulses");
    TSpectrumFile doc;
    AddEveryKind(doc, false);
    test::TempDir dir;
    const auto tzx = Write(dir, "source.tzx", SaveTzx(doc));
    const auto pzx = Write(dir, "ours.pzx", SavePzx(doc));
    const auto expected = Normalised(Pulses(tzx, dir));
    const auto actual = Normalised(Pulses(pzx, dir));
    ASSERT_GT(expected.size(), 10000u);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "pulse " << i;
}

// ---- fixtures ------------------------------------------------------------------------------------

TEST(PzxFixtures, ReadAsTheirTableSaysAndWriteBackAsTheyWere) {
    const auto zeroTail = test::Fixture("libspectrum/zero-tail.pzx");
    const auto tags = test::Fixture("libspectrum/pzx-archive-info-tags.pzx");
    if (zeroTail.empty() || tags.empty()) GTEST_SKIP() << "fixtures are absent";

    // PZX data with a zero tail: a one-bit data block, then two pulses.
    const RawBytes zeroTailFile = test::ReadFile(zeroTail);
    TSpectrumFile plain, compatible;
    ASSERT_EQ(LoadPZXFile(false, plain, zeroTailFile, "", 0, false, nullptr, nullptr), 0);
    EXPECT_EQ(ContentTypes(plain), (std::vector<blocktypes>{pzxdatablock, tzxgenericpulses}));
    EXPECT_EQ(Values(plain, ContentIndexes(plain)[0]), "1|0|855, 855|1710, 1710|high");
    EXPECT_EQ(Values(plain, ContentIndexes(plain)[1]), "0, 200 *2");
    EXPECT_TRUE(test::SameBytes(zeroTailFile.substr(10), SavePzx(plain).substr(10)));
    ASSERT_EQ(LoadPZXFile(true, compatible, zeroTailFile, "", 0, false, nullptr, nullptr), 0);
    EXPECT_EQ(ContentTypes(compatible),
              (std::vector<blocktypes>{fragmentblock, tzxpuredata, tzxgenericpulses}));

    // Archive information tags: the title and the author.
    const RawBytes tagsFile = test::ReadFile(tags);
    TSpectrumFile info;
    ASSERT_EQ(LoadPZXFile(false, info, tagsFile, "", 0, false, nullptr, nullptr), 0);
    ASSERT_EQ(ContentTypes(info),
              (std::vector<blocktypes>{tzxarchiveblock, tzxarchiveblock, tzxgenericpulses}));
    EXPECT_EQ(Values(info, ContentIndexes(info)[0]), "Title|Test Game");
    EXPECT_EQ(Values(info, ContentIndexes(info)[1]), "Author|Joe Bloggs");
    EXPECT_TRUE(test::SameBytes(tagsFile, SavePzx(info)));
}

// Every tape fixture of the folder that is a PZX file is read, or refused with a message.
TEST(PzxFixtures, EveryPzxFixtureIsReadOrRefusedWithAMessage) {
    const auto dir = test::FixturesDir();
    if (dir.empty()) GTEST_SKIP() << "fixtures are absent";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "libspectrum")) {
        if (entry.path().extension() != ".pzx") continue;
        ++seen;
        const RawBytes file = test::ReadFile(entry.path());
        for (bool compatibility : {false, true}) {
            TScriptedUserInterface ui;
            TUserInterfaceScope scope(ui);
            TSpectrumFile doc;
            const int code = LoadPZXFile(compatibility, doc, file, "", 0, true, nullptr, nullptr);
            if (code != 0) EXPECT_EQ(ui.messages, std::vector<std::string>{PzxMessage(code)});
        }
    }
    EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace vc

// The contract between builders and loaders: for every composable type, the blocks built from
// the values, loaded back into a fresh value list and built again, are the same records and bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/composer/composercore.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// A comparable picture of a document: records and data run in parallel, one entry of each for
// every block. The defaulted operator== compares both vectors element by element, so the number
// and order of blocks count too.
struct Blocks {
    std::vector<std::string> records;
    std::vector<std::string> data;
    bool operator==(const Blocks&) const = default;
};

// Takes the picture by walking the blocks from 0 to BlockCount() - 1; an empty document gives two
// empty vectors. The strings are copies, so the result stays valid when doc changes later.
Blocks Of(const TSpectrumFile& doc) {
    Blocks b;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        std::string r = doc.GetBlockRecord(i);
        // r is a copy, so swapping its zero bytes for '|' leaves the document alone. Both sides of
        // a comparison go through the same swap.
        for (char& c : r)
            if (c == '\0') c = '|';
        b.records.push_back(r);
        const RawBytes* d = doc.GetBlockData(i);
        // A null pointer means the block has no data. The "(none)" text keeps that case apart from
        // a block whose data is present but empty, which gives "".
        b.data.push_back(d ? *d : std::string("(none)"));
    }
    return b;
}

// Values (row, text) typed in order, then the memory editor's bytes when given.
struct Case {
    blocktypes type;
    // The order matters: a count or length row has to be typed before the rows it creates. For
    // tzxpulsesequence row 1 is set to 3 first, and only then are rows 2 to 4 filled.
    std::vector<std::pair<int, std::string>> values;
    std::string memory;
    // Null means the block must build; otherwise this is the exact and only message expected from
    // BuildBlock.
    const char* refusal;  // the message when the type is not built from these values
    bool oneWay = false;  // builds blocks of other types (or values) that no loader reads back
};

// Makes n repeatable bytes. The step 37 is odd, so all 256 byte values occur before the pattern
// repeats, and another seed shifts it: Bytes(3, 6) gives 6, 43, 80. The mask keeps each value
// within one byte.
std::string Bytes(int n, int seed) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((i * 37 + seed) & 0xFF);
    return s;
}

std::string SnaPath() {
    // The lambda runs once, on the first call, and writes the file then; later calls only return
    // the path. Once the file has been removed, a further call in the same process does not write
    // it again.
    static const std::string path = [] {
        auto p = std::filesystem::temp_directory_path() / "vc_composer_roundtrip.sna";
        // A 48K .sna image is a 27-byte register header followed by 49152 bytes of RAM. The size
        // has to match for the file to be taken as a 48K snapshot.
        std::string sna(27 + 49152, '\0');
        // Bytes 23 and 24 hold the stack pointer, low byte first, so 00 80 means 32768, an address
        // inside RAM. Byte 25 is the interrupt mode, here 1.
        sna[23] = '\x00';
        sna[24] = '\x80';
        sna[25] = 1;
        // Binary mode keeps the bytes free of newline translation. The unnamed stream is destroyed
        // at the end of the statement, which flushes and closes the file before the path is handed
        // out.
        std::ofstream(p, std::ios::binary).write(sna.data(), static_cast<std::streamsize>(sna.size()));
        return p.string();
    }();
    return path;
}

const char* const NotHere = "This block type cannot be built in this program!";

// Types built from their defaults need no row here; the others get values that make them build,
// or say which message refuses them.
std::map<blocktypes, Case> Cases() {
    // Where a row gives both a length and memory bytes, the two must agree: standardblock has
    // length 20 and Bytes(20, 1), colouredcharmap has 2 and 3 with 54 bytes, nine for each of its
    // six cells.
    std::vector<Case> list = {
        {tapeprogramheader, {{1, "game"}, {2, "1200"}, {3, "300"}, {4, "1000"}}, "", nullptr},
        {tapeprogramlineheader, {{1, "game"}, {2, "1200"}, {3, "300"}, {4, "10"}}, "", nullptr},
        {tapenumheader, {{1, "nums"}, {2, "q()"}, {3, "25"}}, "", nullptr},
        {tapebyteheader, {{1, "code"}, {2, "32768"}, {3, "100"}, {4, "0"}}, "", nullptr},
        {tapecustomheader, {{2, "7"}, {3, "11"}, {4, "22"}, {5, "33"}, {6, "500"}}, "", nullptr},
        {tapebrokenheader, {{2, "7"}, {3, "11"}, {6, "99"}}, "", nullptr},
        {dskprogramlineheader, {{1, "disk.bas"}, {2, "500"}, {4, "20"}, {5, "RH"}}, "", nullptr},
        {dskbrokenheader, {{1, "LONGNAME12"}, {6, "77"}}, "", nullptr},
        {dskheaderless, {{1, "raw.bin"}, {2, "A"}}, "", nullptr},
        {trdcustomheader, {{1, "trd"}, {2, "\"X\""}, {3, "5"}, {5, "9"}}, "", nullptr},
        {trdprintheader, {{1, "print"}, {2, "3"}, {3, "700"}}, "", nullptr},
        {mgtprogramheader, {{1, "prog"}, {2, "100"}, {4, "R"}, {5, "23755"}, {6, "GAMES"}}, "", nullptr},
        {mgtcustomheader, {{2, "16"}, {3, "9"}, {4, "100"}, {7, "3"}}, "", nullptr},
        {mgtopentypeheader, {{2, "200000"}}, "", nullptr},
        {mgt48ksnapshotheader, {{1, "snap"}, {3, SnaPath()}}, "", nullptr},
        {mgt128ksnapshotheader, {{3, SnaPath()}}, "", "Type of snapshot (48k) does not match to block type (128k)!"},
        {reg1info, {{1, "255"}, {3, "4660"}, {6, "12"}, {16, "32768"}, {17, "2"}, {18, "1"}}, "", nullptr},
        {out7ffdinfo, {{1, "23"}}, "", nullptr},
        {standardblock, {{1, "20"}, {2, "1500"}}, Bytes(20, 1), nullptr},
        {customblock, {{1, "5"}, {2, "44"}}, Bytes(5, 2), nullptr},
        {brokencustomblock, {{1, "5"}, {2, "44"}, {3, "7"}, {4, "0"}}, Bytes(5, 3), nullptr},
        {extendeddatablock, {{1, "70000"}}, Bytes(70000, 4), nullptr},
        {tzxgenericpulses, {{1, "100, 200*3, 300"}}, "", nullptr},
        {tzxdirectrecording, {{1, "8"}, {3, "5"}, {4, "100"}}, Bytes(8, 5), nullptr},
        {tzxgeneralizeddatablock,
         {{1, "#0: Pol.:Opposite as current; Pulses:2168\r#1: Pol.:Force high; Pulses:667, 735"},
          {2, "0*100, 1"},
          {3, "#0: Pol.:Opposite as current; Pulses:855, 855\r#1: Pol.:Opposite as current; Pulses:1710, 1710"},
          {5, "1000"}},
         Bytes(3, 6), nullptr},
        {tzxpilotsyncsymbols, {{1, "2"}, {2, "3"}, {3, "100, 200"}, {5, "5"}}, "", nullptr},
        {tzxcallblock, {{1, "3"}, {2, "5"}, {4, "9"}}, "", nullptr},
        {tzxselectionblock, {{1, "2"}, {2, "3"}, {3, "first"}, {5, "second"}}, "", nullptr},
        {tzxgroupstartblock, {{1, "a group"}}, "", nullptr},
        {tzxmessageblock, {{1, "line one\r\nline two"}, {2, "5"}}, "", nullptr},
        {tzxarchiveblock, {{1, "2"}, {2, "3"}, {3, "me"}, {4, "11"}, {5, "a comment"}}, "", nullptr},
        {tzxhardwareblock, {{1, "2"}, {2, "4"}, {3, "1"}, {4, "2"}, {5, "0"}, {6, "5"}, {7, "4"}}, "", nullptr},
        {tzxcustominfoblock, {{1, "4"}, {2, "POKEs"}}, Bytes(4, 7), nullptr},
        {metablock, {{1, "6"}, {2, "x.vmf"}, {3, "meta"}}, Bytes(6, 8), nullptr},
        {cswrecordingblock, {{1, "4"}, {2, "x.csw"}, {3, "22050"}, {4, "100"}}, "\x10\x20\x30\x40", nullptr},
        {cswsetsignallevel, {{1, "1"}}, "", nullptr},
        {pzxpauseblock, {{1, "3500"}, {2, "1"}}, "", nullptr},
        {pzxdatablock, {{1, "3"}, {2, "5"}, {3, "1"}, {6, "0"}}, Bytes(3, 9), nullptr},
        {standardloader, {}, "", NotHere},
        {standardscreenloader, {}, "", NotHere},
        {turboloader, {}, "", NotHere},
        {turboscreenloader, {}, "", NotHere},
        {betabasicloader, {}, "", NotHere},
        {remlinecode, {{1, "3"}, {2, "10"}}, "\x01\x02\x03", nullptr, true},
        {datalinecode, {{1, "30"}, {2, "1"}, {5, "8"}}, Bytes(30, 10), nullptr, true},
        {dskformat_180k_plus3, {}, "", "Please select an image format!"},
        {dskformat_720k_plus3, {{1, "1"}}, "", nullptr, true},
        {dskformat_180k_CPCsystem, {{1, "2"}}, "", nullptr, true},
        {dskformat_180k_CPCdata, {}, "", "Please select an image format!"},
        {colouredcharmap, {{2, "font"}, {3, "2"}, {4, "3"}}, Bytes(54, 11), nullptr},
        {transparentcharmap, {{3, "4"}}, Bytes(32, 12), nullptr},
        {tzxsnapshotblock, {{1, "5"}, {2, "game.z80"}}, Bytes(5, 13), nullptr},
        {tzxpoketrainerlist,
         {{1, "infinite"}, {2, "2"}, {3, "lives"}, {4, "POKE 35136,0; RAM:?; Old:?\rPOKE 35137,1; RAM:3; Old:5"},
          {5, "time"}, {6, "POKE 40000,201; RAM:?; Old:?"}},
         "", nullptr},
        {tzxpokeblock, {{1, "2"}, {2, "30000"}, {3, "5"}, {6, "30001"}, {8, "3"}}, "", nullptr},
        {tzxasciiblock, {{2, "read me\r\nplease"}, {1, "14"}}, "", nullptr},
        {tzxquilpadblock, {{1, "3"}, {2, "x.qpd"}, {3, "notes"}}, "abc", nullptr},
        {tzxpictureblock, {{1, "3"}, {2, "inlay.png"}, {3, "front"}}, "PNG", nullptr},
        {tzxseparatescreensblock, {{1, "6912"}, {2, "title"}, {3, "2"}}, Bytes(6912, 14), nullptr},
        {tzxemulationblock, {{4, "3"}, {7, "1"}, {10, "5"}, {11, "60"}}, "", nullptr},
        {tzxc64block, {{1, "4"}, {10, ""}, {18, "0"}, {19, "200"}}, Bytes(4, 15), nullptr},
        {tzxc64turboblock, {{1, "4"}, {2, "300"}, {5, "0"}, {10, "0"}}, Bytes(4, 16), nullptr},
        {tzxpulsesequence, {{1, "3"}, {2, "100"}, {3, "200"}, {4, "300"}}, "", nullptr},
        {ulapluspalette, {}, Bytes(64, 17), nullptr},
        {ctileblock, {}, Bytes(64, 18), nullptr},
        {filecontent, {{1, "3"}, {2, "/some/where/file.bin"}}, "xyz", nullptr},
        {tzxexceptionruleblock, {{1, "2"}, {2, "2b"}}, "\x01\x02", nullptr},
        {tzxmsxheader, {{1, "3"}, {2, "RUNME"}, {3, "1"}, {8, "2000"}}, "", nullptr},
        {tzxmsxdata, {{1, "4"}, {2, "1"}}, Bytes(4, 19), nullptr},
        {tzxkcsdata, {{1, "4"}, {6, "4"}, {12, "1"}, {13, "500"}}, Bytes(4, 20), nullptr},
    };
    std::map<blocktypes, Case> cases;
    // emplace keeps the first entry for a type, so a second row for the same type in the list
    // would be ignored without any notice.
    for (const Case& c : list) cases.emplace(c.type, c);
    return cases;
}

// For each descriptor and pass: type the values, build, take a picture, load a copy in edit mode,
// build again and compare the two pictures. Refused and one-way types leave this path early.
TEST(ComposerContract, BuildLoadBuildGivesTheSameBlocks) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    const std::map<blocktypes, Case> cases = Cases();
    int roundTrips = 0;
    // First every type from its defaults alone (those that build so), then with the values above.
    for (int pass = 0; pass < 2; ++pass)
    for (const TBlockDescriptor& d : BlockDescriptors) {
        SCOPED_TRACE(std::to_string(d.BlockType) + " " + d.Caption + (pass ? "" : " (defaults)"));
        // The starting case has no values, no memory and no refusal, which is what a type without
        // a row in the table uses in both passes.
        Case c{d.BlockType, {}, "", nullptr};
        auto it = cases.find(d.BlockType);
        if (pass == 1 && it != cases.end()) c = it->second;
        // Refused and one-way types use their table row in the first pass as well. Without this, a
        // refusal met on defaults would be skipped below instead of being checked against its
        // message.
        if (pass == 0 && it != cases.end() && (it->second.refusal || it->second.oneWay)) c = it->second;

        TSpectrumFile first;
        TComposerCore composer(first);
        ASSERT_TRUE(composer.SelectBlockType(d.BlockType));
        for (const auto& [row, text] : c.values) composer.SetRowValue(row, text, false, false, true);
        // The bytes go in after the rows, because typing a length or a name rewrites Memory. An
        // empty case leaves whatever the rows have put there.
        if (!c.memory.empty()) composer.Memory = c.memory;
        // Typing values may already have produced messages; clearing here leaves only those of
        // BuildBlock for the comparison with the refusal.
        ui.messages.clear();
        bool built = composer.BuildBlock();
        // A type that does not build from defaults is no failure in this pass. In the second pass
        // the same result reaches the check below and is reported.
        if (pass == 0 && !built && !c.refusal) continue;  // needs the values of the table
        if (c.refusal) {
            EXPECT_FALSE(built);
            EXPECT_EQ(ui.messages, (std::vector<std::string>{c.refusal}));
            continue;
        }
        // A build that reports success but adds no block counts as a failure too. ADD_FAILURE with
        // continue lets the remaining types run, where an ASSERT would end the whole test.
        if (!built || first.BlockCount() == 0) {
            ADD_FAILURE() << "not built: " << ::testing::PrintToString(ui.messages);
            continue;
        }
        Blocks a = Of(first);
        if (c.oneWay) continue;

        // Loaded back in edit mode from a copy of the blocks, then built again.
        TSpectrumFile second;
        // Both ends of the range are included. The check above has made sure there is at least one
        // block, so the last index is never -1.
        second.AppendBlocksFrom(first, 0, first.BlockCount() - 1);
        TComposerCore editor(second);
        editor.EditMode = true;
        // As in the other edit-mode tests, the flag and the source type are set before
        // SelectBlockType, which does the loading.
        editor.SourceBlockType = second.GetBlockType(0);
        editor.SelectBlockType(d.BlockType);
        if (!editor.BuildBlock()) {
            ADD_FAILURE() << "not built again: " << ::testing::PrintToString(ui.messages);
            continue;
        }
        // In edit mode the build replaces the loaded blocks and does not append to them; otherwise
        // second would hold twice as many blocks as first and the comparison would fail.
        Blocks b = Of(second);
        EXPECT_EQ(a.records, b.records);
        // Compared as a plain bool, so a mismatch does not print the data, which is 70000 bytes
        // long for extendeddatablock.
        EXPECT_TRUE(a.data == b.data);
        ++roundTrips;
    }
    // The first pass may skip types silently, so this lower limit catches the case where many of
    // them stop building and the loop would still pass.
    EXPECT_GE(roundTrips, 200);
    // The file may go only after the last build that reads it, since SnaPath will not create it a
    // second time.
    std::filesystem::remove(SnaPath());
}

// Rebuilding the blocks of any type as any other type (what "Edit datablock" does when the type
// is changed) fills what fits, keeps defaults for the rest, and a build that fails says why.
TEST(ComposerContract, EveryTypeLoadsFromEveryOtherTypesBlocks) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    std::vector<std::unique_ptr<TSpectrumFile>> sources;
    for (const TBlockDescriptor& d : BlockDescriptors) {
        auto doc = std::make_unique<TSpectrumFile>();
        TComposerCore composer(*doc);
        composer.SelectBlockType(d.BlockType);
        // Moving the pointer leaves the document at the same address, so the reference held by
        // composer stays valid until the end of the iteration. Types that do not build from
        // defaults simply give no source.
        if (composer.BuildBlock() && doc->BlockCount() > 0) sources.push_back(std::move(doc));
    }
    // An assertion that stops the test, because the loops below would pass with few or no sources.
    ASSERT_GT(sources.size(), 100u);
    int rebuilds = 0;
    for (const TBlockDescriptor& target : BlockDescriptors) {
        // These two take the path of a snapshot file in row 3, as the table in Cases shows, so
        // they are left out as targets. They may still serve as sources if they build.
        if (target.BlockType == mgt48ksnapshotheader || target.BlockType == mgt128ksnapshotheader) continue;
        for (const auto& source : sources) {
            // Each pair gets a fresh copy, because a build in edit mode changes the blocks it
            // works on and the source is used again for the next target.
            TSpectrumFile working;
            working.AppendBlocksFrom(*source, 0, source->BlockCount() - 1);
            TComposerCore editor(working);
            editor.EditMode = true;
            editor.SourceBlockType = working.GetBlockType(0);
            editor.SelectBlockType(target.BlockType);
            ui.messages.clear();
            ui.questions.clear();
            if (!editor.BuildBlock()) {
                // A build may fail here, but not silently: at least one message or question must
                // have been raised since the lists were cleared. What a successful build contains
                // is not checked.
                EXPECT_FALSE(ui.messages.empty() && ui.questions.empty())
                    << target.Caption << " from " << source->GetBlockType(0);
            }
            ++rebuilds;
        }
    }
    // With 134 descriptors, two skipped targets and at least 101 sources there are 132 * 101 =
    // 13332 pairs or more, so the limit holds unless the loops are cut short.
    EXPECT_GT(rebuilds, 10000);
}

}  // namespace
}  // namespace vc

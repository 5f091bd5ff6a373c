/*
 * Builds BASIC loaders into empty documents and checks the blocks that come out: their types,
 * order, groups, descriptions and the program text listed back from the bytes. Further tests read
 * a 64-byte palette out of a TAP file made by hand, with the refusals told through a scripted user
 * interface. The last two save the loaders as TAP and TZX and compare what external listing tools
 * print, skipping when a tool is absent. The turbo checks depend on a resource that may be
 * missing, and the Beta Basic checks on a data folder that is set before the call.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include <unistd.h>
#include <string>

#include "formats/basicloaders.h"
#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "formats/screen/basickeywords.h"
#include "formats/screen/basiclisting.h"
#include "formats/screen/spectrumcolors.h"
#include "model/blocktypes.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::FindProgram;
using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

// The separator becomes a bar so that expected text can be written plainly: in a literal such as
// "\x0110" the digits would be taken into the escape.
std::string Values(const TSpectrumFile& doc, int index) {
    std::string v;
    doc.GetBlockValues(index, v);
    for (char& c : v)
        if (c == '\x01') c = '|';
    return v;
}

// Turns the bytes of a program block back into text lines in the 48K dialect and trims the blanks
// at both ends, so expected lines need no column padding.
TStringList Listing(const TSpectrumFile& doc, int index) {
    TStringList lines;
    ProgramToText(kDialect48K, doc.GetBlockDataString(index), lines, nullptr, lcmNone, true, false, false, true, 0,
                  lsPlain);
    for (std::string& l : lines) {
        // A line of blanks alone is handled too: the first erase removes everything, and in the
        // second npos + 1 wraps to 0, which erases nothing from an empty string.
        l.erase(0, l.find_first_not_of(' '));
        l.erase(l.find_last_not_of(' ') + 1);
    }
    return lines;
}

// The process id keeps test programs running side by side out of each other's files. Within one
// process the same name gives the same folder, so each test uses its own name and removes the
// folder at its end.
std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("vc-loaders-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(BasicLoaders, StandardLoaderAppendsFourBlocks) {
    TSpectrumFile doc;
    ASSERT_TRUE(AddStandardLoader(doc, 1, "loader", "name"));
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(0), tapeprogramlineheader);
    EXPECT_EQ(Values(doc, 0).substr(0, 10), "loader|10|");
    EXPECT_EQ(doc.GetBlockType(1), programblock);
    const TStringList lines = Listing(doc, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "10 BORDER 1: PAPER 1: INK 1: CLS");
    EXPECT_EQ(lines[1], "20 LOAD \"name\"");
    EXPECT_EQ(Values(doc, 2).substr(0, 7), "name|1|");
    EXPECT_EQ(doc.GetBlockType(3), programblock);
    // Each block a group of its own.
    for (int i = 1; i < 4; ++i) EXPECT_NE(doc.GetGroup(i), doc.GetGroup(i - 1));
}

// Follows the six blocks: loader program, screen and main program, each with its header. The
// listing is checked first, then the picture in block 3.
TEST(BasicLoaders, ScreenLoaderShowsTheBanner) {
    TSpectrumFile doc;
    ASSERT_TRUE(AddScreenLoader(doc, 2, "loader", "pic", "prog"));
    ASSERT_EQ(doc.BlockCount(), 6);
    EXPECT_EQ(Listing(doc, 1)[1], "20 LOAD \"pic\"SCREEN$ : INK 7: PAPER 7: LOAD \"prog\"");
    EXPECT_EQ(doc.GetBlockType(2), tapescreensheader);
    EXPECT_EQ(doc.GetBlockType(3), screensblock);
    const std::string screen = doc.GetBlockDataString(3);
    // A Spectrum screen is 6144 bytes of pixels in three thirds of 2048, then 768 attribute bytes.
    // The banner must fill the middle third, bytes 2048 to 4095, exactly.
    ASSERT_EQ(screen.size(), 6912u);
    RawBytes banner;
    ASSERT_TRUE(LoadRCDataText(10001, banner));
    ASSERT_EQ(banner.size(), 2048u);
    EXPECT_EQ(screen.substr(2048, 2048), banner);
    EXPECT_EQ(screen.substr(0, 2048), std::string(2048, '\0'));
    // The attributes start at 6144. 0x38 is paper 7 with ink 0, so the banner's set pixels show
    // black on white.
    EXPECT_EQ(screen.substr(6144), std::string(768, '\x38'));
}

TEST(BasicLoaders, TurboLoaderOrderAndTiming) {
    RawBytes code;
    // Resource 11000 holds the turbo code and is not in every build, so its absence skips the test
    // and does not fail it.
    if (!LoadRCDataText(11000, code)) GTEST_SKIP() << "built without the assembler";
    // With the start address 64036 checked below, 1360 bytes end at 65395 at the latest, inside
    // the 16-bit address space.
    EXPECT_LE(code.size(), 1360u);
    TSpectrumFile doc;
    ASSERT_TRUE(AddTurboLoader(doc, 0, "loader", "prog"));
    // Each tzxturbodata entry comes directly behind the block whose timing it carries. The first
    // four blocks have none, since the standard ROM routine has to load the BASIC program and the
    // turbo code itself.
    const blocktypes expected[] = {tapeprogramlineheader, programblock, tapebyteheader, standardblock,
                                   tapebyteheader, tzxturbodata, standardblock, tzxturbodata,
                                   tapeprogramlineheader, tzxturbodata, programblock, tzxturbodata};
    ASSERT_EQ(doc.BlockCount(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(doc.GetBlockType(i), expected[i]) << i;
    EXPECT_EQ(Values(doc, 2), "turboload|64036|" + std::to_string(code.size()));
    EXPECT_EQ(Values(doc, 5), "2165|714|714|475|951|4868|8");
    // These four indexes are the tzxturbodata blocks. Sharing a group with the block before ties
    // each one to its data, so the pair stays together.
    for (int i : {5, 7, 9, 11}) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(i - 1)) << i;
    EXPECT_EQ(doc.GetPauseText(11), "1000");
}

// Part one covers refusals, part two builds the tape and disk loaders from made-up files of
// fitting size and compares them.
TEST(BasicLoaders, BetaBasicNeedsTheUsersFiles) {
    TScriptedUserInterface ui;
    // From here to the end of the test, messages are collected in ui and not shown.
    TUserInterfaceScope scope(ui);
    const auto empty = TempDir("empty");
    SetLoaderDataFolder(empty.string());
    TSpectrumFile doc;
    // Kinds 4 and 10 are refused silently. Kind 7 gets as far as looking for its files, so it
    // produces the single message checked below, which names the missing files in one list.
    for (int kind : {4, 10}) EXPECT_FALSE(AddBetaBasicLoader(doc, kind, "p"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(AddBetaBasicLoader(doc, 7, "p"));
    // A refused call must leave the document as it was, without a half-built loader.
    EXPECT_EQ(doc.BlockCount(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("32002.bin, 32000.bin, 32001.bin"), std::string::npos) << ui.messages[0];

    // Stand-in files of the right sizes.
    const auto dir = TempDir("beta");
    // A complete BASIC line: number 0 with the high byte first, then the length with the low byte
    // first. 0x02C2 is 706, which is 705 letters and the ENTER. The explicit count of 4 is needed
    // because the text starts with zero bytes.
    const std::string lineZero = std::string("\x00\x00\xc2\x02", 4) + std::string(705, 'x') + "\r";
    WriteFile(dir / "32002.bin", lineZero);
    WriteFile(dir / "32010.bin", std::string(19082, 'a'));
    WriteFile(dir / "32011.bin", std::string(6144, 'b'));
    SetLoaderDataFolder(dir.string());
    TSpectrumFile tape, disk;
    ASSERT_TRUE(AddBetaBasicLoader(tape, 8, "mine"));
    ASSERT_TRUE(AddBetaBasicLoader(disk, 9, "mine"));
    // The folder is not tied to a document, so it is replaced once both loaders exist and before
    // the checks that may end the test early.
    SetLoaderDataFolder("");
    ASSERT_EQ(tape.BlockCount(), 9);
    ASSERT_EQ(disk.BlockCount(), 9);
    EXPECT_EQ(tape.GetBlockType(0), tapeprogramlineheader);
    EXPECT_EQ(tape.GetBlockType(2), varsblock);
    EXPECT_EQ(tape.GetGroup(2), tape.GetGroup(1));
    EXPECT_EQ(tape.GetBlockDataString(1).substr(0, lineZero.size()), lineZero);
    EXPECT_EQ(tape.GetBlockDataString(2).size(), 7u);  // rt: two letters and five bytes
    EXPECT_EQ(tape.GetBlockDataString(4), std::string(19082, 'a'));
    // The tape and disk forms carry the same bodies in blocks 4 and 6. They differ in the header
    // types and in the last block, which is longer for the disk.
    EXPECT_EQ(disk.GetBlockDataString(4), tape.GetBlockDataString(4));
    EXPECT_EQ(disk.GetBlockDataString(6), tape.GetBlockDataString(6));
    EXPECT_NE(disk.GetBlockType(0), tapeprogramlineheader);
    EXPECT_GT(disk.GetBlockDataString(8).size(), tape.GetBlockDataString(8).size());
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(empty);
}

// Makes one TAP block: a length with the low byte first, the flag, the data and a parity byte. The
// length counts flag and parity as well, so "abc" gives 5, stored as 05 00.
std::string TapBlock(uint8_t flag, const std::string& data) {
    std::string b;
    const size_t length = data.size() + 2;
    b += static_cast<char>(length & 0xFF);
    b += static_cast<char>(length >> 8);
    b += static_cast<char>(flag);
    b += data;
    // Parity starts from the flag and takes in each data byte by XOR, so XOR over flag, data and
    // parity gives 0.
    uint8_t parity = flag;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    b += static_cast<char>(parity);
    return b;
}

// The 17-byte header is type 0, a name of exactly ten characters and three words: the length, the
// autostart line and the length without variables. For 151 bytes the words are 97 00, 00 00 and 97
// 00, so the program has no variables.
std::string ProgramTap(const std::string& program) {
    std::string header = std::string(1, '\0') + "palette   ";
    for (int v : {static_cast<int>(program.size()), 0, static_cast<int>(program.size())}) {
        header += static_cast<char>(v & 0xFF);
        header += static_cast<char>(v >> 8);
    }
    return TapBlock(0, header) + TapBlock(255, program);
}

TEST(BasicLoaders, PaletteFromTap) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    RegisterFormats();
    const auto dir = TempDir("palette");
    // The program is the fixed head, 64 palette bytes and the closing ENTER. The total of 151
    // leaves 86 bytes for the head, and a change to its length stops the test at the size check.
    std::string program(PaletteLoaderHead.begin(), PaletteLoaderHead.end());
    for (int i = 0; i < 64; ++i) program += static_cast<char>(i);
    program += '\x0d';
    ASSERT_EQ(program.size(), 151u);
    WriteFile(dir / "good.tap", ProgramTap(program));
    std::array<uint8_t, 64> palette{};
    ASSERT_TRUE(LoadUlaPlusPaletteFromTap((dir / "good.tap").string(), palette)) << ::testing::PrintToString(ui.messages);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(palette[i], i);

    // Each case breaks one condition. The .tzx file holds valid TAP bytes, so its name alone
    // refuses it. The second keeps 151 bytes but ends in x, the third has 101 bytes, and the last
    // is a data block with no program header.
    struct Case {
        std::string name, bytes, message;
    } cases[] = {
        {"good.tzx", ProgramTap(program), "File must be a TAP file containing an ULA Plus palette!"},
        {"noenter.tap", ProgramTap(program.substr(0, 150) + "x"), "Basic program needs specified palette loader!"},
        {"short.tap", ProgramTap(program.substr(0, 100) + "\r"), "Basic program must have 151 bytes length!"},
        {"code.tap", TapBlock(255, "abc"), "File must contain a Basic program block!"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        WriteFile(dir / c.name, c.bytes);
        // A refused file must leave the caller's palette alone. 99 differs from the 0 a good file
        // would put in the first entry.
        palette.fill(99);
        EXPECT_FALSE(LoadUlaPlusPaletteFromTap((dir / c.name).string(), palette)) << c.name;
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        EXPECT_EQ(ui.messages.back(), c.message) << c.name;
        EXPECT_EQ(palette[0], 99) << c.name;
    }
    // A file that cannot be opened is told as the others are, not thrown at the caller.
    ui.messages.clear();
    const std::string missing = (dir / "missing.tap").string();
    EXPECT_FALSE(LoadUlaPlusPaletteFromTap(missing, palette));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Cannot open file \"" + missing + "\"."});
    EXPECT_EQ(palette[0], 99);
    std::filesystem::remove_all(dir);
}

// Every generated loader, saved as TAP, lists with the peer tool as its BASIC text says.
TEST(BasicLoadersPeer, ListbasicShowsTheLoaders) {
    const std::string listbasic = FindProgram("listbasic");
    if (listbasic.empty()) GTEST_SKIP() << "listbasic not installed";
    RegisterFormats();
    RawBytes code;
    // Kept as a flag and not used to skip the test, because the standard and screen loaders can
    // still be checked without the turbo code.
    const bool turbo = LoadRCDataText(11000, code);
    struct Case {
        std::string name;
        std::function<bool(TSpectrumFile&)> make;
        std::vector<std::string> expected;
    } cases[] = {
        {"standard", [](TSpectrumFile& d) { return AddStandardLoader(d, 3, "ldr", "game"); },
         {"10 BORDER 3: PAPER 3: INK 3: CLS", "20 LOAD \"game\"", "2 PAPER 7: INK 0"}},
        {"screen", [](TSpectrumFile& d) { return AddScreenLoader(d, 0, "ldr", "pic", "game"); },
         {"20 LOAD \"pic\"SCREEN$ : INK 7: PAPER 7: LOAD \"game\"", "30 INK 0"}},
        {"turbo", [](TSpectrumFile& d) { return AddTurboLoader(d, 5, "ldr", "game"); },
         {"1 BORDER 5: PAPER 5: INK 5: CLEAR 64035", "4 LET l=USR 64036: LOAD \"game\""}},
        {"turboscreen", [](TSpectrumFile& d) { return AddTurboScreenLoader(d, 5, "ldr", "pic", "game"); },
         {"2 LOAD \"turboload\"CODE ", "3 LET l=USR 64036: LOAD \"pic\"SCREEN$ : INK 7: PAPER 7",
          "5 LET l=USR 64036: LOAD \"game\""}},
    };
    const auto dir = TempDir("listbasic");
    for (const Case& c : cases) {
        if (!turbo && c.name.rfind("turbo", 0) == 0) continue;
        TSpectrumFile doc;
        ASSERT_TRUE(c.make(doc)) << c.name;
        // TAP has no place for the turbo additions: save without them.
        TScriptedUserInterface ui;
        // The user interface is made anew in each round, so every loader starts with the same four
        // Yes answers and none are left over from the one before.
        ui.answers.assign(4, TAnswer::Yes);
        TUserInterfaceScope scope(ui);
        RawBytes out;
        const std::string file = (dir / (c.name + ".tap")).string();
        // The writer is chosen by the .tap name, and the type it returns confirms that choice.
        ASSERT_EQ(SaveDocumentToStream(doc, file, out, nullptr, false), wendletapefile) << c.name;
        WriteFile(file, out);
        std::string listing;
        ASSERT_EQ(RunCommand(ShellQuote(listbasic) + " " + ShellQuote(file), &listing), 0) << c.name;
        // The expected texts may stand anywhere in the listing. In the turbo ones CLEAR 64035 sets
        // the top of BASIC's memory one byte below 64036, the address the USR calls enter.
        for (const std::string& line : c.expected)
            EXPECT_NE(listing.find(line), std::string::npos) << c.name << ": " << line << "\n" << listing;
    }
    std::filesystem::remove_all(dir);
}

// The turbo loaders' additions carry the turbo timing into a TZX file.
TEST(BasicLoadersPeer, TzxlistShowsTheTurboTiming) {
    const std::string tzxlist = FindProgram("tzxlist");
    if (tzxlist.empty()) GTEST_SKIP() << "tzxlist not installed";
    RawBytes code;
    if (!LoadRCDataText(11000, code)) GTEST_SKIP() << "built without the assembler";
    RegisterFormats();
    const auto dir = TempDir("tzxlist");
    // Round 0 builds the plain turbo loader, round 1 the one with a screen. Both use the same file
    // name, so the second overwrites the first.
    for (int screen = 0; screen < 2; ++screen) {
        TSpectrumFile doc;
        ASSERT_TRUE(screen ? AddTurboScreenLoader(doc, 1, "ldr", "pic", "game") : AddTurboLoader(doc, 1, "ldr", "game"));
        RawBytes out;
        const std::string file = (dir / "turbo.tzx").string();
        ASSERT_EQ(SaveDocumentToStream(doc, file, out, nullptr, false), tzxfile);
        WriteFile(file, out);
        std::string listing;
        ASSERT_EQ(RunCommand(ShellQuote(tzxlist) + " " + ShellQuote(file), &listing), 0);
        size_t turboBlocks = 0, pos = 0;
        while ((pos = listing.find("(Turbo Speed Data)", pos)) != std::string::npos) {
            ++turboBlocks;
            // Moves past the start of the match just counted. Without it find would return the
            // same position again and the loop would not end.
            ++pos;
        }
        // In the plain loader these are the blocks behind the four tzxturbodata entries at indexes
        // 5, 7, 9 and 11. As a TZX file they become turbo speed blocks.
        EXPECT_EQ(turboBlocks, screen ? 4u : 4u) << listing;
        for (const char* value : {"2165", "714", "475", "951", "4868"})
            EXPECT_NE(listing.find(value), std::string::npos) << value << "\n" << listing;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vc

// Peer checks with fuse-emulator-utils: snapshots made by snapconv read with the registers and RAM
// pages that snapdump prints, and every SNA we write reads the same in snapdump and in our reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "formats/tape/snaformat.h"
#include "formats/tape/snapshots_other.h"
#include "formats/tape/szxformat.h"
#include "formats/tape/z80format.h"
#include "model/snapshotmemory.h"
#include "snaptest.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::FindBlock;
using test::TempDir;

struct TDump {
    std::map<std::string, int> regs;   // PC, SP, AF, AF', BC, ..., I, R, IFF1, IFF2, IM
    std::map<int, std::string> pages;  // RAM page -> SHA-1
};

bool operator==(const TDump& a, const TDump& b) { return a.regs == b.regs && a.pages == b.pages; }

std::ostream& operator<<(std::ostream& os, const TDump& d) {
    for (const auto& [k, v] : d.regs) os << k << "=" << std::hex << v << std::dec << " ";
    for (const auto& [k, v] : d.pages) os << "\n  page " << k << " " << v;
    return os;
}

const char* const DumpedRegisters[] = {"PC", "SP", "AF", "AF'", "BC", "BC'", "DE", "DE'", "HL",
                                       "HL'", "IX", "IY", "I", "R", "IFF1", "IFF2", "IM"};

TDump SnapDump(const std::filesystem::path& file) {
    std::string text;
    EXPECT_EQ(test::RunCommand("snapdump " + test::ShellQuote(file.string()) + " 2>/dev/null", &text),
              0)
        << file;
    TDump d;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int page;
        char sha[41];
        if (std::sscanf(line.c_str(), "ram_page_%d size: 0x4000, sha1: %40s", &page, sha) == 2) {
            d.pages[page] = sha;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        for (const char* name : DumpedRegisters)
            if (key == name) d.regs[key] = static_cast<int>(std::stol(line.substr(colon + 1), nullptr, 0));
    }
    return d;
}

// The same view of one of our documents: the RAM page blocks, or for a 48K snapshot the pages
// 5, 2 and 0 of its 48 KB block at 4000h.
TDump OurDump(const TSpectrumFile& doc) {
    TDump d;
    const TSnapshotRegisters r = test::Registers(doc);
    d.regs = {{"PC", r.PC},         {"SP", r.SP},    {"AF", r.A << 8 | r.F},
              {"AF'", r.A_ << 8 | r.F_}, {"BC", r.BC}, {"BC'", r.BC_},
              {"DE", r.DE},         {"DE'", r.DE_},  {"HL", r.HL},
              {"HL'", r.HL_},       {"IX", r.IX},    {"IY", r.IY},
              {"I", r.I},           {"R", r.R},      {"IFF1", r.IFF1},
              {"IFF2", r.IFF2},     {"IM", r.IM}};
    for (int page = 0; page <= MaxRamPage; ++page) {
        int index;
        if (FindRamPageBlock(doc, page, index))
            d.pages[page] = test::Sha1Hex(doc.GetBlockDataString(index));
    }
    if (d.pages.empty()) {
        const int block = FindBlock(doc, standardblock);
        if (block >= 0 && doc.GetLength(block) == Ram48kSize && doc.GetAddress(block, false) == 0x4000) {
            const RawBytes memory = doc.GetBlockDataString(block);
            d.pages[5] = test::Sha1Hex(memory.substr(0, RamPageSize));
            d.pages[2] = test::Sha1Hex(memory.substr(RamPageSize, RamPageSize));
            d.pages[0] = test::Sha1Hex(memory.substr(2 * RamPageSize));
        }
    }
    return d;
}

bool LoadFile(TSpectrumFile& doc, const std::filesystem::path& path) {
    const RawBytes data = test::ReadFile(path);
    const std::string ext = path.extension().string();
    const auto size = static_cast<int64_t>(data.size());
    if (ext == ".sna") return LoadSNAFile(doc, data, "", size, false) == 0;
    if (ext == ".z80") return LoadZ80File(doc, data, "", size, false, false) == 0;
    if (ext == ".szx") return LoadSZXFile(doc, data, "", nullptr, size);
    return false;
}

// Memory that compresses in part: runs of zeros between patterned stretches.
RawBytes PeerPage(int seed) {
    RawBytes page = test::Pattern(RamPageSize, seed);
    for (int i = 0; i < RamPageSize; ++i)
        if ((i / 1000) % 2 == 0) page[i] = 0;
    return page;
}

RawBytes Source48kSna() {
    ByteWriter w;
    w.u8(0x3F).u16le(0x2758).u16le(0x369B).u16le(0x1721).u8(0x44).u8(0x00);
    w.u16le(0x5CB0).u16le(0x5CB9).u16le(0x0102).u16le(0x5C3A).u16le(0x03D4);
    w.u8(0x04).u8(0x2A).u8(0x81).u8(0x7F).u16le(0x7FFE).u8(1).u8(2);
    RawBytes memory = PeerPage(5) + PeerPage(2) + PeerPage(0);
    memory[0x7FFE - 0x4000] = 0x34;
    memory[0x7FFF - 0x4000] = 0x12;
    return w.take() + memory;
}

// A 128K Z80 (snapconv reads a 128K SNA as a Pentagon, so the 128K source is a Z80 file).
RawBytes Source128kZ80() {
    ByteWriter w;
    w.u8(0x7F).u8(0x81).u16le(0x0102).u16le(0x5CB0).u16le(0).u16le(0x6000).u8(0x3F).u8(0x2A);
    w.u8(0x04).u16le(0x5CB9).u16le(0x1721).u16le(0x369B).u16le(0x2758).u8(0x00).u8(0x44);
    w.u16le(0x5C3A).u16le(0x03D4).u8(1).u8(1).u8(1);
    w.u16le(54).u16le(0x8123).u8(4).u8(0x13).u8(0).u8(0).u8(0).fill(16, 0);
    w.fill(54 - 23, 0);
    for (int page = 0; page < 8; ++page) w.u16le(0xFFFF).u8(page + 3).bytes(PeerPage(100 + page));
    return w.take();
}

// A version 1 file, compressed, built here (snapconv writes version 3 only).
RawBytes SourceV1Z80() {
    ByteWriter w;
    w.u8(0x7F).u8(0x81).u16le(0x0102).u16le(0x5CB0).u16le(0x9876).u16le(0x7000).u8(0x3F).u8(0x2A);
    w.u8(0x24).u16le(0x5CB9).u16le(0x1721).u16le(0x369B).u16le(0x2758).u8(0x00).u8(0x44);
    w.u16le(0x5C3A).u16le(0x03D4).u8(1).u8(1).u8(2);
    RawBytes memory = PeerPage(7) + PeerPage(8) + PeerPage(9);
    // The PC on the stack, as an SNA file keeps it, so that writing one changes no page.
    memory[0x6FFE - 0x4000] = 0x76;
    memory[0x6FFF - 0x4000] = 0x98;
    RawBytes packed;
    for (size_t i = 0; i < memory.size();) {
        size_t run = 1;
        while (i + run < memory.size() && memory[i + run] == memory[i] && run < 255) ++run;
        if (run >= 5 || memory[i] == '\xED') {
            packed += RawBytes("\xED\xED", 2) + static_cast<char>(run) + memory[i];
            i += run;
        } else {
            packed += memory[i++];
        }
    }
    return w.take() + packed + RawBytes("\0\xED\xED\0", 4);
}

class SnapPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::FindProgram("snapconv").empty() || test::FindProgram("snapdump").empty())
            GTEST_SKIP() << "fuse-emulator-utils is not installed";
    }

    std::filesystem::path Write(const std::string& name, const RawBytes& data) {
        const auto path = dir / name;
        test::WriteFile(path, data);
        return path;
    }

    std::filesystem::path Convert(const std::filesystem::path& from, const std::string& name,
                                  const std::string& option = "") {
        const auto to = dir / name;
        EXPECT_EQ(test::RunCommand("snapconv " + option + " " + test::ShellQuote(from.string()) + " " +
                                   test::ShellQuote(to.string()) + " 2>/dev/null"),
                  0)
            << name;
        return to;
    }

    // Reads a peer-made file, compares it with snapdump, then writes it as SNA and checks that
    // snapdump and our reader see the same snapshot in what we wrote.
    void Check(const std::filesystem::path& file, bool writesSna = true) {
        SCOPED_TRACE(file.filename().string());
        TSpectrumFile doc;
        ASSERT_TRUE(LoadFile(doc, file));
        const TDump peer = SnapDump(file);
        ASSERT_FALSE(peer.pages.empty());
        EXPECT_EQ(OurDump(doc), peer);
        if (!writesSna) return;

        ByteWriter out;
        bool skipped;
        ASSERT_EQ(SaveSNAFile(doc, out, skipped, false), 0);
        const auto written = Write(file.stem().string() + "-ours.sna", out.bytes());
        EXPECT_EQ(SnapDump(written), peer);
        TSpectrumFile back;
        ASSERT_TRUE(LoadFile(back, written));
        EXPECT_EQ(OurDump(back), OurDump(doc));
        ByteWriter again;
        ASSERT_EQ(SaveSNAFile(back, again, skipped, false), 0);
        EXPECT_TRUE(test::SameBytes(out.bytes(), again.bytes()));
    }

    TempDir dir;
};

TEST_F(SnapPeer, Snapshots48k) {
    const auto sna = Write("source48.sna", Source48kSna());
    Check(sna);
    Check(Convert(sna, "packed48.z80"));
    Check(Convert(sna, "stored48.z80", "-n"));
    Check(Convert(sna, "state48.szx"));
}

TEST_F(SnapPeer, Snapshots128k) {
    const auto z80 = Write("source128.z80", Source128kZ80());
    Check(z80);
    Check(Convert(z80, "packed128.z80"));
    Check(Convert(z80, "stored128.z80", "-n"));
    Check(Convert(z80, "state128.szx"));
    // snapdump takes any 128K SNA for a Pentagon; the registers and pages still compare.
    Check(Convert(z80, "plain128.sna"));
}

// An SP file names its machine "48k"; saved as SNA it is a 48K snapshot with the SP file's
// registers (snapdump is not given the SP file itself: its SP reader is broken).
TEST_F(SnapPeer, Sp48kSavesAsA48kSna) {
    TSpectrumFile doc;
    const RawBytes sp = test::Sp48kFile();
    ASSERT_EQ(LoadSPFile(doc, sp, "", static_cast<int64_t>(sp.size()), false), 0);
    ByteWriter out;
    bool skipped;
    ASSERT_EQ(SaveSNAFile(doc, out, skipped, false), 0);
    EXPECT_EQ(out.size(), 27u + Ram48kSize);
    const TDump dump = SnapDump(Write("fromsp.sna", out.bytes()));
    const std::map<std::string, int> expected = {
        {"PC", 0x6A5B},   {"SP", 0x8000},  {"AF", 0x0807},  {"AF'", 0x1413}, {"BC", 0x0102},
        {"BC'", 0x0D0E},  {"DE", 0x0304},  {"DE'", 0x0F10}, {"HL", 0x0506},  {"HL'", 0x1112},
        {"IX", 0x090A},   {"IY", 0x0B0C},  {"I", 0x16},     {"R", 0x15},     {"IFF1", 1},
        {"IFF2", 1},      {"IM", 2}};
    EXPECT_EQ(dump.regs, expected);
    EXPECT_EQ(dump.pages.size(), 3u);
}

TEST_F(SnapPeer, Version1Compressed) { Check(Write("version1.z80", SourceV1Z80())); }

TEST_F(SnapPeer, StoredVersion3IsOne48kBlock) {
    const auto z80 = Convert(Write("source48.sna", Source48kSna()), "stored48.z80", "-n");
    TSpectrumFile doc;
    ASSERT_TRUE(LoadFile(doc, z80));
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 48k");
    EXPECT_EQ(test::CountBlocks(doc, standardblock), 1);
    const int block = FindBlock(doc, standardblock);
    EXPECT_EQ(doc.GetLength(block), Ram48kSize);
    EXPECT_EQ(doc.GetAddress(block, false), 0x4000);
}

TEST_F(SnapPeer, SzxEndsWithThePagedView) {
    const auto szx = Convert(Write("source48.sna", Source48kSna()), "state48.szx");
    TSpectrumFile doc;
    ASSERT_TRUE(LoadFile(doc, szx));
    EXPECT_EQ(doc.GetInfoText(doc.BlockCount() - 1),
              "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 0");
}

TEST(SnapFixtures, GzippedSnaWithBadStackPointers) {
    for (const char* name : {"sp-2000.sna.gz", "sp-ffff.sna.gz"}) {
        const auto path = test::Fixture(std::string("libspectrum/") + name);
        if (path.empty()) GTEST_SKIP() << "fixtures absent";
        // Gzip data is not an SNA file: refused with a message.
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        TSpectrumFile doc;
        EXPECT_NE(LoadSNAFile(doc, test::ReadFile(path), "", 0, true), 0) << name;
        EXPECT_EQ(ui.messages.size(), 1u) << name;
        if (test::FindProgram("gzip").empty()) continue;
        // Unpacked, each has a stack pointer outside 4000h..FFFEh.
        std::string sna;
        ASSERT_EQ(test::RunCommand("gzip -dc " + test::ShellQuote(path.string()), &sna), 0);
        TSpectrumFile unpacked;
        EXPECT_EQ(LoadSNAFile(unpacked, sna, "", 0, false), 4) << name;
    }
}

}  // namespace
}  // namespace vc

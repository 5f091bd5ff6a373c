// The turbo routine of the loaders, run in an emulated Z80: it must load a block written by our
// own TZX writer in the loaders' turbo timing byte for byte, verify it, and save blocks in that
// timing that it loads again.
#include <gtest/gtest.h>

#include <z80ex/z80ex.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/basicloaders.h"
#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "formats/screen/basictokeniser.h"
#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "resources/loaders/loaderdata.h"

namespace vc {
namespace {

constexpr uint16_t kLoadEntry = kTurboRoutineStart + 3;
constexpr uint16_t kSaveEntry = kTurboRoutineStart + 6;
constexpr uint16_t kDriver = 0x8000;
constexpr uint16_t kBuffer = 0x9000;

// A 48K machine of RAM only with a tape on EAR and MIC recorded.
class TMachine {
public:
    TMachine() : memory_(65536, 0) {
        cpu_ = z80ex_create(ReadMemory, this, WriteMemory, this, ReadPort, this, WritePort, this, ReadInt, this);
        const std::string_view code = TurboLoaderCode();
        std::copy(code.begin(), code.end(), memory_.begin() + kTurboRoutineStart);
    }
    ~TMachine() { z80ex_destroy(cpu_); }

    void LoadRom(const RawBytes& rom) {
        std::copy(rom.begin(), rom.end(), memory_.begin());
        romSize_ = rom.size();
    }
    // Runs until clock reaches until, with the 50 Hz interrupt.
    void Run(uint64_t until) {
        while (clock_ < until) {
            clock_ += static_cast<uint64_t>(z80ex_step(cpu_));
            if (clock_ >= nextFrame_) {
                const int taken = z80ex_int(cpu_);
                clock_ += static_cast<uint64_t>(taken);
                if (taken || clock_ >= nextFrame_ + 32) nextFrame_ += 69888;
            }
        }
    }
    void Boot() {
        z80ex_reset(cpu_);
        clock_ = 0;
        nextFrame_ = 69888;
    }
    uint64_t Clock() const { return clock_; }
    // Keys held: half-row address byte and bit.
    std::vector<std::pair<uint8_t, uint8_t>> keys;
    uint16_t Word(uint16_t address) const { return static_cast<uint16_t>(memory_[address] | memory_[address + 1] << 8); }

    void SetTape(const std::vector<int>& pulses, uint64_t lead) {
        edges_.clear();
        uint64_t t = lead;
        for (int p : pulses) {
            edges_.push_back(t);
            t += static_cast<uint64_t>(p);
        }
        edges_.push_back(t);
    }
    // Calls a routine: A the flag, carry for load; true when it returned with carry.
    bool Call(uint16_t entry, uint16_t address, uint16_t length, uint8_t flag, bool carry) {
        const uint8_t driver[] = {0xDD, 0x21, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                  0x11, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                  0x3E, flag, static_cast<uint8_t>(carry ? 0x37 : 0xB7),
                                  0xCD, static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8), 0x76};
        std::copy(std::begin(driver), std::end(driver), memory_.begin() + kDriver);
        z80ex_reset(cpu_);
        z80ex_set_reg(cpu_, regPC, kDriver);
        z80ex_set_reg(cpu_, regSP, 0xF000);
        z80ex_set_reg(cpu_, regIY, 0x5C3A);
        clock_ = 0;
        const uint64_t limit = 200'000'000;
        while (z80ex_get_reg(cpu_, regPC) != kDriver + 13 && clock_ < limit) clock_ += z80ex_step(cpu_);
        EXPECT_LT(clock_, limit) << "the routine did not return";
        if (carry && entry == kLoadEntry && !(z80ex_get_reg(cpu_, regAF) & 1)) {
            // flag byte or timing mismatch: nothing else to check
        }
        // With carry set on the load call the CP of the driver is not in the way: OR A cleared it.
        return (z80ex_get_reg(cpu_, regAF) & 1) != 0;
    }

    std::vector<uint8_t> memory_;
    std::vector<uint64_t> micEdges;

    // The lengths of the pulses written to MIC, in T-states.
    std::vector<int> Pulses() const {
        std::vector<int> pulses;
        for (size_t i = 1; i < micEdges.size(); ++i) pulses.push_back(static_cast<int>(micEdges[i] - micEdges[i - 1]));
        return pulses;
    }

private:
    static Z80EX_BYTE ReadMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* self) {
        return static_cast<TMachine*>(self)->memory_[addr];
    }
    static void WriteMemory(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self) {
        auto* m = static_cast<TMachine*>(self);
        if (addr >= m->romSize_) m->memory_[addr] = value;
    }
    static Z80EX_BYTE ReadPort(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* self) {
        auto* m = static_cast<TMachine*>(self);
        if (port & 1) return 0xFF;
        uint8_t row = 0x1F;
        const uint8_t high = static_cast<uint8_t>(port >> 8);
        for (const auto& [half, bit] : m->keys)
            if ((~high & ~half & 0xFF) != 0) row = static_cast<uint8_t>(row & ~bit);
        const uint64_t now = m->clock_ + static_cast<uint64_t>(z80ex_op_tstate(cpu));
        const size_t passed = static_cast<size_t>(std::upper_bound(m->edges_.begin(), m->edges_.end(), now) -
                                                  m->edges_.begin());
        return static_cast<Z80EX_BYTE>(((passed & 1) ? 0xE0 : 0xA0) | row);
    }
    static void WritePort(Z80EX_CONTEXT* cpu, Z80EX_WORD port, Z80EX_BYTE value, void* self) {
        auto* m = static_cast<TMachine*>(self);
        if (port & 1) return;
        const bool mic = (value & 0x08) != 0;
        if (mic != m->mic_) m->micEdges.push_back(m->clock_ + static_cast<uint64_t>(z80ex_op_tstate(cpu)));
        m->mic_ = mic;
    }
    static Z80EX_BYTE ReadInt(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Z80EX_CONTEXT* cpu_;
    uint64_t clock_ = 0;
    uint64_t nextFrame_ = 69888;
    size_t romSize_ = 0x4000;
    std::vector<uint64_t> edges_;
    bool mic_ = false;
};

RawBytes TestData(size_t n) {
    RawBytes d;
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        d.push_back(static_cast<char>(x >> 16));
    }
    return d;
}

// The pulses of the first turbo block (ID 11h) of a TZX file.
std::vector<int> TurboBlockPulses(const RawBytes& tzx) {
    ByteReader r(tzx);
    r.skip(10);
    while (!r.atEnd()) {
        const uint8_t id = r.u8();
        if (id == 0x11) {
            const int pilot = r.u16le(), sync1 = r.u16le(), sync2 = r.u16le(), zero = r.u16le(), one = r.u16le();
            const int count = r.u16le();
            const int lastBits = r.u8();
            r.skip(2);
            const RawBytes data = r.bytes(r.u24le());
            std::vector<int> pulses(static_cast<size_t>(count), pilot);
            pulses.push_back(sync1);
            pulses.push_back(sync2);
            for (size_t i = 0; i < data.size(); ++i) {
                const int bits = i + 1 == data.size() ? lastBits : 8;
                for (int b = 0; b < bits; ++b) {
                    const int len = (static_cast<uint8_t>(data[i]) << b) & 0x80 ? one : zero;
                    pulses.push_back(len);
                    pulses.push_back(len);
                }
            }
            return pulses;
        }
        switch (id) {
        case 0x10: r.skip(2); r.skip(r.u16le()); break;
        case 0x30: r.skip(r.u8()); break;
        case 0x32: r.skip(r.u16le()); break;
        case 0x35: r.skip(16); r.skip(r.u32le()); break;
        case 0x5A: r.skip(9); break;
        default: ADD_FAILURE() << "unexpected TZX block " << int(id); return {};
        }
    }
    return {};
}

class TurboRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        if (TurboLoaderCode().empty()) GTEST_SKIP() << "built without the assembler";
        RegisterFormats();
    }
};

TEST_F(TurboRoutine, LoadsAndVerifiesATurboBlockOfOurTzxWriter) {
    const RawBytes data = TestData(300);
    TSpectrumFile doc;
    ASSERT_TRUE(NewDataBlock(doc, standardblock, static_cast<int>(data.size()), data, -1, false));
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{kTurboPilotPulse}, int64_t{kTurboSync1}, int64_t{kTurboSync2},
                               int64_t{kTurboZeroPulse}, int64_t{kTurboOnePulse}, int64_t{kTurboPilotPulses},
                               int64_t{kTurboLastBits}},
                              0, true);
    RawBytes tzx;
    ASSERT_EQ(SaveDocumentToStream(doc, "t.tzx", tzx, nullptr, false), tzxfile);
    const std::vector<int> pulses = TurboBlockPulses(tzx);
    ASSERT_EQ(pulses.size(), 4868u + 2 + 16 * (data.size() + 2));

    TMachine m;
    m.SetTape(pulses, 20000);
    ASSERT_TRUE(m.Call(kLoadEntry, kBuffer, static_cast<uint16_t>(data.size()), 0xFF, true));
    EXPECT_EQ(RawBytes(m.memory_.begin() + kBuffer, m.memory_.begin() + kBuffer + data.size()), data);

    // Verifying the same bytes succeeds, a changed byte fails, and so does another flag.
    EXPECT_TRUE(m.Call(kLoadEntry, kBuffer, static_cast<uint16_t>(data.size()), 0xFF, false));
    m.memory_[kBuffer + 150] ^= 1;
    EXPECT_FALSE(m.Call(kLoadEntry, kBuffer, static_cast<uint16_t>(data.size()), 0xFF, false));
    m.SetTape(std::vector<int>(pulses.begin(), pulses.begin() + 4868 + 2 + 16 * 20), 20000);
    EXPECT_FALSE(m.Call(kLoadEntry, kBuffer, static_cast<uint16_t>(data.size()), 0xFF, true));
}

TEST_F(TurboRoutine, SavesInTheTurboTimingAndLoadsItBack) {
    const RawBytes data = TestData(200);
    TMachine saver;
    std::copy(data.begin(), data.end(), saver.memory_.begin() + kBuffer);
    saver.Call(kSaveEntry, kBuffer, static_cast<uint16_t>(data.size()), 0x42, false);
    std::vector<int> pulses = saver.Pulses();
    // The edge that ends the last pulse may be followed by the border colour coming back.
    ASSERT_GE(pulses.size(), 4868u + 2 + 16 * (data.size() + 2));
    ASSERT_LE(pulses.size(), 4868u + 2 + 16 * (data.size() + 2) + 1);
    pulses.resize(4868u + 2 + 16 * (data.size() + 2));
    auto near = [](int value, int wanted, double tolerance) {
        return value >= wanted * (1 - tolerance) && value <= wanted * (1 + tolerance);
    };
    for (size_t i = 0; i < 4868; ++i) ASSERT_TRUE(near(pulses[i], kTurboPilotPulse, 0.02)) << i << ": " << pulses[i];
    EXPECT_TRUE(near(pulses[4868], kTurboSync1, 0.03)) << pulses[4868];
    EXPECT_TRUE(near(pulses[4869], kTurboSync2, 0.03)) << pulses[4869];
    // Bits: each pulse within 5% of its length (the last one ends the block); the sums decode the bytes.
    RawBytes decoded;
    uint8_t byte = 0;
    for (size_t b = 0; b < 8 * (data.size() + 2); ++b) {
        const int first = pulses[4870 + 2 * b], second = pulses[4871 + 2 * b];
        const bool one = first + second > kTurboZeroPulse + kTurboOnePulse;
        const int wanted = one ? kTurboOnePulse : kTurboZeroPulse;
        EXPECT_TRUE(near(first, wanted, 0.05)) << b << ": " << first;
        if (b + 1 < 8 * (data.size() + 2)) EXPECT_TRUE(near(second, wanted, 0.05)) << b << ": " << second;
        byte = static_cast<uint8_t>(byte << 1 | (one ? 1 : 0));
        if (b % 8 == 7) decoded.push_back(static_cast<char>(byte));
    }
    uint8_t parity = 0x42;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    EXPECT_EQ(decoded, std::string(1, '\x42') + data + std::string(1, static_cast<char>(parity)));

    TMachine loader;
    loader.SetTape(pulses, 5000);
    ASSERT_TRUE(loader.Call(kLoadEntry, kBuffer, static_cast<uint16_t>(data.size()), 0x42, true));
    EXPECT_EQ(RawBytes(loader.memory_.begin() + kBuffer, loader.memory_.begin() + kBuffer + data.size()), data);
}

// The tape of a TZX file as pulses: standard and turbo blocks, the pause after each as silence.
std::vector<int> TapePulses(const RawBytes& tzx, int firstBlock) {
    std::vector<int> pulses;
    ByteReader r(tzx);
    r.skip(10);
    int index = 0;
    auto addData = [&](const RawBytes& data, int zero, int one, int lastBits) {
        for (size_t i = 0; i < data.size(); ++i) {
            const int bits = i + 1 == data.size() ? lastBits : 8;
            for (int b = 0; b < bits; ++b) {
                const int len = (static_cast<uint8_t>(data[i]) << b) & 0x80 ? one : zero;
                pulses.push_back(len);
                pulses.push_back(len);
            }
        }
    };
    while (!r.atEnd()) {
        const uint8_t id = r.u8();
        if (id == 0x10 || id == 0x11) {
            int pilot = 2168, sync1 = 667, sync2 = 735, zero = 855, one = 1710, count = 0, lastBits = 8;
            if (id == 0x11) {
                pilot = r.u16le(), sync1 = r.u16le(), sync2 = r.u16le(), zero = r.u16le(), one = r.u16le();
                count = r.u16le();
                lastBits = r.u8();
            }
            const int pause = r.u16le();
            const RawBytes data = r.bytes(id == 0x11 ? r.u24le() : r.u16le());
            if (id == 0x10) count = !data.empty() && static_cast<uint8_t>(data[0]) < 128 ? 8063 : 3223;
            if (index++ < firstBlock) continue;
            pulses.insert(pulses.end(), static_cast<size_t>(count), pilot);
            pulses.push_back(sync1);
            pulses.push_back(sync2);
            addData(data, zero, one, lastBits);
            if (pause > 0) pulses.push_back(pause * 3500);
            continue;
        }
        switch (id) {
        case 0x30: r.skip(r.u8()); break;
        case 0x32: r.skip(r.u16le()); break;
        case 0x35: r.skip(16); r.skip(r.u32le()); break;
        case 0x5A: r.skip(9); break;
        default: ADD_FAILURE() << "unexpected TZX block " << int(id); return {};
        }
    }
    return pulses;
}

RawBytes OpenRom() {
    std::ifstream in("/usr/share/spectrum-roms/opense.rom", std::ios::binary);
    if (!in) return {};
    return RawBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the ROM (which clears the memory), with withRoutine puts the routine in place, puts data at
// dataAddress and program in place as LOAD would (the areas above the program move up), sets
// the tape going a second later, types "run" and ENTER and runs for the given seconds.
void RunOnRom(TMachine& m, const RawBytes& rom, const RawBytes& program, const std::vector<int>& tape,
              int seconds, bool withRoutine, const RawBytes& data = {}, uint16_t dataAddress = 0) {
    m.LoadRom(rom);
    m.Boot();
    m.Run(3500000 * 3);
    auto type = [&m](std::initializer_list<std::pair<uint8_t, uint8_t>> typed) {
        uint64_t at = m.Clock();
        for (const auto& key : typed) {
            m.keys = {key};
            m.Run(at += 69888 * 6);
            m.keys.clear();
            m.Run(at += 69888 * 6);
        }
    };
    if (withRoutine) {
        // As the loaders do, CLEAR 64035 first: the machine stack moves below the routine.
        m.memory_[0x5CB2] = 64035 & 0xFF;
        m.memory_[0x5CB3] = 64035 >> 8;
        type({{0xFE, 0x08}, {0xBF, 0x02}, {0xFB, 0x04}, {0xFD, 0x01}, {0xFB, 0x08}, {0xBF, 0x01}});
        m.Run(m.Clock() + 3500000);
        const std::string_view code = TurboLoaderCode();
        std::copy(code.begin(), code.end(), m.memory_.begin() + kTurboRoutineStart);
    }
    std::copy(data.begin(), data.end(), m.memory_.begin() + dataAddress);
    const uint16_t prog = m.Word(0x5C53), vars = m.Word(0x5C4B);
    ASSERT_EQ(prog, vars) << "no empty program after start-up";
    const uint16_t n = static_cast<uint16_t>(program.size());
    const uint16_t stkend = m.Word(0x5C65);
    std::copy_backward(m.memory_.begin() + vars, m.memory_.begin() + stkend, m.memory_.begin() + stkend + n);
    std::copy(program.begin(), program.end(), m.memory_.begin() + prog);
    for (uint16_t sysvar : {0x5C4B, 0x5C55, 0x5C57, 0x5C59, 0x5C5B, 0x5C5D, 0x5C5F, 0x5C61, 0x5C63, 0x5C65}) {
        const uint16_t v = m.Word(sysvar);
        if (v >= vars) {
            m.memory_[sysvar] = static_cast<uint8_t>(v + n);
            m.memory_[sysvar + 1] = static_cast<uint8_t>((v + n) >> 8);
        }
    }
    m.SetTape(tape, m.Clock() + 3500000);
    const uint64_t t = m.Clock();
    // Each key held and released for six frames.
    type({{0xFB, 0x08}, {0xDF, 0x08}, {0x7F, 0x08}, {0xBF, 0x01}});
    m.Run(t + 3500000ull * static_cast<uint64_t>(seconds));
}

// The generated turbo loaders run on a free Spectrum ROM: typed RUN, the loader loads the routine
// with the ROM's LOAD, then the rest in turbo timing, and the placeholder program runs.
TEST_F(TurboRoutine, TurboLoadersRunOnTheOpenRom) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    for (int screen = 0; screen < 2; ++screen) {
        SCOPED_TRACE(screen ? "turbo SCREEN$ loader" : "turbo loader");
        TSpectrumFile doc;
        ASSERT_TRUE(screen ? AddTurboScreenLoader(doc, 1, "loader", "pic", "prog")
                           : AddTurboLoader(doc, 1, "loader", "prog"));
        RawBytes tzx;
        ASSERT_EQ(SaveDocumentToStream(doc, "t.tzx", tzx, nullptr, false), tzxfile);
        const RawBytes placeholder = doc.GetBlockDataString(doc.BlockCount() - 2);

        TMachine m;
        RunOnRom(m, rom, doc.GetBlockDataString(1), TapePulses(tzx, 2), screen ? 90 : 70, false);
        const uint16_t newProg = m.Word(0x5C53);
        EXPECT_EQ(RawBytes(m.memory_.begin() + newProg, m.memory_.begin() + newProg + placeholder.size()),
                  placeholder);
        EXPECT_EQ(m.Word(0x5C4B), newProg + placeholder.size());
        // The routine came with the ROM's own LOAD (its entry jumps; its variables have changed since).
        const RawBytes code(TurboLoaderCode());
        EXPECT_EQ(RawBytes(m.memory_.begin() + kTurboRoutineStart, m.memory_.begin() + kTurboRoutineStart + 9),
                  code.substr(0, 9));
        if (screen) {
            // The banner third of the loading screen came in turbo timing.
            const RawBytes picture = doc.GetBlockDataString(6);
            EXPECT_EQ(RawBytes(m.memory_.begin() + 0x4800, m.memory_.begin() + 0x5000), picture.substr(2048, 2048));
        }
        // The placeholder ran from its autostart line to its end: report 0 at line 2, statement 2.
        EXPECT_EQ(m.memory_[0x5C3A], 0xFF);
        EXPECT_EQ(m.Word(0x5C45), 2);
        EXPECT_EQ(m.memory_[0x5C47], 2);
    }
}

// Any statement but LOAD, VERIFY, SAVE or MERGE after the call is refused with report C, and so is
// MERGE of anything but a program; a SAVE without a name gets report F and a VERIFY of a missing
// array report 2, as from the ROM.
TEST_F(TurboRoutine, StatementsTheRoutineRefuses) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    const struct {
        const char* line;
        int report;
    } cases[] = {{"10 LET l=USR 64036: PRINT 1", 0x0B},   {"10 LET l=USR 64036: SAVE \"\" CODE 0,1", 0x0E},
                 {"10 LET l=USR 64036: SAVE \"\"", 0x0E}, {"10 LET l=USR 64036: VERIFY \"a\" DATA q()", 0x01},
                 {"10 LET l=USR 64036: SAVE \"a\" DATA q", 0x0B},   {"10 LET l=USR 64036: MERGE \"a\" CODE", 0x0B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RawBytes program;
        ASSERT_TRUE(BasicTextToProgram({c.line, "20 STOP"}, program, kDialect48K));
        TMachine m;
        RunOnRom(m, rom, program, {}, 3, true);
        // This ROM keeps bit 7 of the error number set once the report is shown.
        EXPECT_EQ(m.memory_[0x5C3A] & 0x7F, c.report);
        EXPECT_EQ(m.Word(0x5C45), 10);
    }
}

// Decodes the blocks of recorded pulses: pilot, two sync pulses, then bit pairs up to a long gap.
std::vector<RawBytes> DecodePulses(const std::vector<int>& pulses) {
    std::vector<RawBytes> blocks;
    size_t i = 0;
    while (i < pulses.size()) {
        size_t pilot = 0;
        while (i < pulses.size() && pulses[i] > 1800 && pulses[i] < 2500) ++pilot, ++i;
        if (pilot < 256 || i + 2 > pulses.size()) {
            ++i;
            continue;
        }
        i += 2;
        RawBytes block;
        uint8_t byte = 0;
        int bits = 0;
        while (i + 1 < pulses.size() && pulses[i] < 1300 && pulses[i + 1] < 1300) {
            byte = static_cast<uint8_t>(byte << 1 | (pulses[i] + pulses[i + 1] > kTurboZeroPulse + kTurboOnePulse));
            i += 2;
            if (++bits == 8) {
                block.push_back(static_cast<char>(byte));
                bits = 0;
            }
        }
        blocks.push_back(block);
    }
    return blocks;
}

// SAVE "name" CODE start,length after the call writes a header and the bytes in turbo timing.
TEST_F(TurboRoutine, SaveStatementWritesHeaderAndData) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    RawBytes program;
    ASSERT_TRUE(BasicTextToProgram({"10 LET l=USR 64036: SAVE \"shot\"CODE 32768,50: PRINT l"}, program,
                                   kDialect48K));
    const RawBytes data = TestData(50);
    TMachine m;
    RunOnRom(m, rom, program, {}, 25, true, data, 32768);
    const std::vector<int> pulses = m.Pulses();
    const std::vector<RawBytes> blocks = DecodePulses(pulses);
    ASSERT_EQ(blocks.size(), 2u);
    auto withParity = [](uint8_t flag, const RawBytes& body) {
        uint8_t parity = flag;
        for (char c : body) parity ^= static_cast<uint8_t>(c);
        return std::string(1, static_cast<char>(flag)) + body + std::string(1, static_cast<char>(parity));
    };
    const RawBytes header = std::string("\x03", 1) + "shot      " + std::string("\x32\x00\x00\x80\x00\x80", 6);
    EXPECT_EQ(blocks[0], withParity(0, header));
    EXPECT_EQ(blocks[1], withParity(0xFF, data));
    // BASIC went on after the statement: the program ended at its third statement.
    EXPECT_EQ(m.memory_[0x5C3A], 0xFF);
    EXPECT_EQ(m.Word(0x5C45), 10);
    EXPECT_EQ(m.memory_[0x5C47], 3);
}

// SAVE "name" LINE n writes the program with a program header; VERIFY "name" checks it against
// the program in memory.
TEST_F(TurboRoutine, ProgramSaveAndVerify) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    RawBytes program;
    ASSERT_TRUE(BasicTextToProgram({"10 LET l=USR 64036: SAVE \"me\" LINE 10: STOP"}, program, kDialect48K));
    TMachine saver;
    RunOnRom(saver, rom, program, {}, 25, true);
    const std::vector<int> pulses = saver.Pulses();
    const std::vector<RawBytes> blocks = DecodePulses(pulses);
    ASSERT_EQ(blocks.size(), 2u);
    const uint16_t n = static_cast<uint16_t>(program.size());
    ByteWriter header;
    header.u8(0).bytes("me        ").u16le(n).u16le(10).u16le(n);
    uint8_t parity = 0;
    for (char c : header.bytes()) parity ^= static_cast<uint8_t>(c);
    EXPECT_EQ(blocks[0], std::string(1, '\0') + header.bytes() + std::string(1, static_cast<char>(parity)));
    ASSERT_EQ(blocks[1].size(), program.size() + 2);
    EXPECT_EQ(blocks[1].substr(1, program.size()), program);
    // Report 9 at the third statement: the ROM keeps the statement after it for CONTINUE.
    EXPECT_EQ(saver.memory_[0x5C3A] & 0x7F, 8);
    EXPECT_EQ(saver.memory_[0x5C47], 4);

    // VERIFY passes against a tape of the program in memory (made by our TZX writer) and fails
    // with report R against the program saved above.
    RawBytes verifier;
    ASSERT_TRUE(BasicTextToProgram({"10 LET l=USR 64036: VERIFY \"me\": STOP"}, verifier, kDialect48K));
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeProgramLineHeader(doc, static_cast<int>(verifier.size()), 0, 10, "me", -1));
    const TBlockArgs timing = {int64_t{kTurboPilotPulse}, int64_t{kTurboSync1}, int64_t{kTurboSync2},
                               int64_t{kTurboZeroPulse}, int64_t{kTurboOnePulse}, int64_t{kTurboPilotPulses},
                               int64_t{kTurboLastBits}};
    doc.AddInfoBlockWithPause(tzxturbodata, timing, 1000, true);
    ASSERT_TRUE(NewDataBlock(doc, programblock, static_cast<int>(verifier.size()), verifier, -1, false));
    doc.AddInfoBlockWithPause(tzxturbodata, timing, 1000, true);
    RawBytes tzx;
    ASSERT_EQ(SaveDocumentToStream(doc, "v.tzx", tzx, nullptr, false), tzxfile);
    TMachine good;
    RunOnRom(good, rom, verifier, TapePulses(tzx, 0), 30, true);
    EXPECT_EQ(good.memory_[0x5C3A] & 0x7F, 8);
    EXPECT_EQ(good.memory_[0x5C47], 4);
    TMachine bad;
    RunOnRom(bad, rom, verifier, pulses, 30, true);
    EXPECT_EQ(bad.memory_[0x5C3A] & 0x7F, 0x1A);
}

// SAVE ... DATA writes a number and a character array with array headers; LOAD ... DATA brings
// them back under other names, replacing an array of that name.
TEST_F(TurboRoutine, ArraysRoundTripByData) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    RawBytes program;
    ASSERT_TRUE(BasicTextToProgram({"10 DIM a(3): LET a(2)=7: DIM b$(2,3): LET b$(1)=\"xyz\"",
                                    "20 LET l=USR 64036: SAVE \"num\" DATA a(): LET l=USR 64036: SAVE \"chr\" DATA b$()",
                                    "30 STOP"},
                                   program, kDialect48K));
    TMachine saver;
    RunOnRom(saver, rom, program, {}, 30, true);
    const std::vector<int> pulses = saver.Pulses();
    const std::vector<RawBytes> blocks = DecodePulses(pulses);
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_EQ(blocks[0].size(), 19u);
    ASSERT_EQ(blocks[2].size(), 19u);
    EXPECT_EQ(blocks[0].substr(0, 12), std::string("\0\x01" "num       ", 12));
    EXPECT_EQ(blocks[0][15], '\x81');
    EXPECT_EQ(blocks[2].substr(0, 12), std::string("\0\x02" "chr       ", 12));
    EXPECT_EQ(blocks[2][15], '\xC2');
    // A number array of three: dimensions, size and five bytes a number; characters 2 by 3.
    const uint16_t numLength = static_cast<uint16_t>(static_cast<uint8_t>(blocks[0][12]) | static_cast<uint8_t>(blocks[0][13]) << 8);
    EXPECT_EQ(numLength, 1 + 2 + 15);
    EXPECT_EQ(blocks[1].size(), numLength + 2u);
    EXPECT_EQ(blocks[3].size(), 1 + 1 + 4 + 6 + 1u);
    EXPECT_EQ(blocks[3].substr(6, 6), "xyz   ");
    EXPECT_EQ(saver.memory_[0x5C3A] & 0x7F, 8);

    RawBytes loader;
    ASSERT_TRUE(BasicTextToProgram({"10 DIM y$(9): LET l=USR 64036: LOAD \"num\" DATA x(): LET l=USR 64036: LOAD \"chr\" DATA y$()",
                                    "20 RANDOMIZE x(2)*256+CODE y$(1,3)+LEN y$(2): STOP"},
                                   loader, kDialect48K));
    TMachine m;
    RunOnRom(m, rom, loader, pulses, 40, true);
    EXPECT_EQ(m.memory_[0x5C3A] & 0x7F, 8);
    EXPECT_EQ(m.Word(0x5C45), 20);
    EXPECT_EQ(m.Word(0x5C76), 7 * 256 + 'z' + 3);
}

// MERGE of a program saved in turbo timing: its lines go in between the lines in memory, and a
// line of the same number replaces the one there; the program goes on after the statement.
TEST_F(TurboRoutine, MergeOfATurboSavedProgram) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    RawBytes saved;
    ASSERT_TRUE(BasicTextToProgram({"5 REM first", "20 REM new", "30 LET l=USR 64036: SAVE \"m\": STOP", "90 REM end"},
                                   saved, kDialect48K));
    TMachine saver;
    RunOnRom(saver, rom, saved, {}, 25, true);
    const std::vector<int> pulses = saver.Pulses();
    ASSERT_EQ(DecodePulses(pulses).size(), 2u);

    RawBytes merger;
    ASSERT_TRUE(BasicTextToProgram({"10 LET l=USR 64036: MERGE \"m\": STOP", "20 REM old", "50 REM mid"}, merger,
                                   kDialect48K));
    TMachine m;
    RunOnRom(m, rom, merger, pulses, 30, true);
    RawBytes merged;
    ASSERT_TRUE(BasicTextToProgram({"5 REM first", "10 LET l=USR 64036: MERGE \"m\": STOP", "20 REM new",
                                    "30 LET l=USR 64036: SAVE \"m\": STOP", "50 REM mid", "90 REM end"},
                                   merged, kDialect48K));
    const uint16_t prog = m.Word(0x5C53), vars = m.Word(0x5C4B);
    EXPECT_EQ(RawBytes(m.memory_.begin() + prog, m.memory_.begin() + vars), merged);
    EXPECT_EQ(m.memory_[0x5C3A] & 0x7F, 8);
    EXPECT_EQ(m.Word(0x5C45), 10);
    EXPECT_EQ(m.memory_[0x5C47], 4);
}

// MERGE brings the saved program's variables too: each replaces the one of its name (a long name
// compared whole), the others stay, and the new ones go in at the end of the variables.
TEST_F(TurboRoutine, MergeBringsTheVariables) {
    const RawBytes rom = OpenRom();
    if (rom.size() != 16384) GTEST_SKIP() << "opense-basic not installed";
    RawBytes saved;
    ASSERT_TRUE(BasicTextToProgram({"1 LET a=5: LET bc=7: LET bd=3: DIM d(2): LET s$=\"hi\"",
                                    "30 LET l=USR 64036: SAVE \"v\": STOP"},
                                   saved, kDialect48K));
    TMachine saver;
    RunOnRom(saver, rom, saved, {}, 25, true);
    const std::vector<int> pulses = saver.Pulses();
    ASSERT_EQ(DecodePulses(pulses).size(), 2u);

    RawBytes merger;
    ASSERT_TRUE(BasicTextToProgram(
        {"5 LET a=1: LET z=9: LET s$=\"old\": LET bcd=4: LET l=USR 64036: MERGE \"v\": "
         "RANDOMIZE a*10000+bc*1000+bd*100+z*10+LEN s$+d(2): STOP"},
        merger, kDialect48K));
    TMachine m;
    RunOnRom(m, rom, merger, pulses, 40, true);
    EXPECT_EQ(m.memory_[0x5C3A] & 0x7F, 8);
    EXPECT_EQ(m.Word(0x5C76), 5 * 10000 + 7 * 1000 + 3 * 100 + 9 * 10 + 2);
    // One variable of each name: a and s$ replaced in place of a second entry, bcd kept beside bc.
    int singleA = 0, strings = 0, longNames = 0;
    for (uint16_t p = m.Word(0x5C4B); m.memory_[p] != 0x80;) {
        const uint8_t first = m.memory_[p];
        const int kind = first >> 5;
        if (first == 0x61) ++singleA;
        if (kind == 2) ++strings;
        uint16_t length = 0;
        if (kind == 3) length = 6;                      // one letter, a number
        else if (kind == 7) length = 19;                // FOR variable
        else if (kind == 5) {                           // long name
            uint16_t q = p + 1;
            while (!(m.memory_[q] & 0x80)) ++q;
            length = static_cast<uint16_t>(q - p + 6);
            ++longNames;
        } else length = static_cast<uint16_t>(3 + (m.memory_[p + 1] | m.memory_[p + 2] << 8));
        ASSERT_GT(length, 0);
        p = static_cast<uint16_t>(p + length);
    }
    EXPECT_EQ(singleA, 1);
    EXPECT_EQ(strings, 1);
    EXPECT_EQ(longNames, 3) << "bcd, bc and bd";
}

}  // namespace
}  // namespace vc

// vcblocks --syntax: the syntax check of every BASIC program of a tape file.
#include <filesystem>

#include "formats/screen/basictokeniser.h"
#include "screen/basic_programs.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// The length field covers the flag and parity bytes as well as the data, hence the 2 added. Each
// block is complete in itself, so tapes are made by joining blocks.
RawBytes TapBlock(uint8_t flag, std::string_view data) {
    uint8_t parity = flag;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    ByteWriter w;
    w.u16le(static_cast<uint32_t>(data.size() + 2)).u8(flag).bytes(data).u8(parity);
    return w.take();
}

// Wraps a program as a header block (flag 0) followed by its data block (flag 0xFF). Both length
// fields hold the same value because no variables follow the program.
RawBytes ProgramOnTape(const RawBytes& program) {
    ByteWriter header;
    header.u8(0).bytes("prog      ").u16le(static_cast<uint32_t>(program.size()));
    header.u16le(10).u16le(static_cast<uint32_t>(program.size()));
    return TapBlock(0, header.bytes()) + TapBlock(0xFF, program);
}

TEST(VcblocksSyntax, OneLinePerProgram) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    test::TempDir dir;
    // Every program of the peer table passes in its dialect.
    for (const auto& c : test::BasicProgramCases()) {
        RawBytes program;
        ASSERT_TRUE(BasicTextToProgram(test::TextLines(c.text), program, c.dialect)) << c.name;
        const auto file = dir / (std::string(c.name) + ".tap");
        test::WriteFile(file, ProgramOnTape(program));
        std::string output;
        // The dialect is passed as its number and must be the one used for tokenising, since the
        // same byte can stand for different keywords in different dialects.
        EXPECT_EQ(test::RunCommand(test::ShellQuote(tool) + " --syntax -d " + std::to_string(c.dialect) + " " +
                                       test::ShellQuote(file.string()) + " 2>/dev/null",
                                   &output),
                  0)
            << c.name << ": " << output;
        EXPECT_EQ(output, "okay\n") << c.name;
    }
    RawBytes good, bad;
    ASSERT_TRUE(BasicTextToProgram({"10 PRINT 1"}, good, kDialect48K));
    ASSERT_TRUE(BasicTextToProgram({"10 PRINT 1", "20 LET =1"}, bad, kDialect48K));
    const auto file = dir / "two.tap";
    // The good program comes first and the bad one second in a single file, to show that each gets
    // its own result.
    test::WriteFile(file, ProgramOnTape(good) + ProgramOnTape(bad));
    std::string output;
    // One failing program is enough to make the exit status 1, although the other passes. No
    // dialect is given here, so the tool's default has to accept plain 48K BASIC.
    EXPECT_EQ(test::RunCommand(test::ShellQuote(tool) + " --syntax " + test::ShellQuote(file.string()) + " 2>/dev/null",
                               &output),
              1);
    EXPECT_EQ(output, "okay\n2|6|Syntax error! Expecting shortnumvariable longnumvariable stringvariable\n");
}

}  // namespace
}  // namespace vc

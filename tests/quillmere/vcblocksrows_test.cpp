// vcblocks --rows: the programs and variables areas of a tape file through Quillmere's rows.
#include <filesystem>

#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "model/crc32.h"
#include "screen/basic_programs.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using namespace std::string_literals;

// Builds one TAP block: a 16-bit length, the flag, the data and a parity byte. The length counts
// flag and parity too, so 17 bytes of header data give 19, and data may not exceed 65533 bytes.
// Parity is the XOR of flag and data, which makes the XOR of the whole block zero.
RawBytes TapBlock(uint8_t flag, std::string_view data) {
    uint8_t parity = flag;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    ByteWriter w;
    w.u16le(static_cast<uint32_t>(data.size() + 2)).u8(flag).bytes(data).u8(parity);
    return w.take();
}

TEST(VcblocksRows, ProgramAndVariablesKeepTheirBytes) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    RawBytes program;
    ASSERT_TRUE(BasicTextToProgram({"10 PRINT \"hello\": GO TO 10", "20 DIM a$(2,3)"}, program, kDialect48K));
    const RawBytes variables = EncodeStringVariable("a$", "xy") + EncodeNumericVariable("b", EncodeZXNumber(3)) +
                               EncodeStringArray("c$", "2,3", 6, "abcdef") + "\x80";
    ByteWriter header;
    header.u8(0).bytes("prog      ").u16le(static_cast<uint32_t>(program.size() + variables.size()));
    header.u16le(10).u16le(static_cast<uint32_t>(program.size()));
    test::TempDir dir;
    const auto file = dir / "prog.tap";
    test::WriteFile(file, TapBlock(0, header.bytes()) + TapBlock(0xFF, program + variables));
    std::string output;
    ASSERT_EQ(test::RunCommand(test::ShellQuote(tool) + " --rows " + test::ShellQuote(file.string()) + " 2>/dev/null",
                               &output),
              0);
    // Builds the expected report for one area, with length and CRC written twice because they must
    // be equal before and after the trip through the rows. It starts at the first bar, leaving out
    // the index, so the search does not depend on numbering.
    auto line = [](const char* kind, std::string_view bytes) {
        const std::string n = std::to_string(bytes.size()), crc = CRC32Text(CRC32OfBuffer(bytes));
        return std::string("|") + kind + "|" + n + "|" + crc + "|" + n + "|" + crc + "\n";
    };
    EXPECT_NE(output.find(line("program", program)), std::string::npos) << output;
    EXPECT_NE(output.find(line("variables", variables)), std::string::npos) << output;
}

// Every program and variables area in the shared fixtures (tapes, snapshots and the rest) comes back
// unchanged through the rows.
TEST(VcblocksRows, SharedFixturesKeepTheirBytes) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    const std::filesystem::path fixtures = test::FixturesDir();
    if (fixtures.empty()) GTEST_SKIP() << "no shared fixtures";
    int areas = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixtures)) {
        if (!entry.is_regular_file()) continue;
        std::string output;
        // The exit status is not checked here, and a fixture for which the tool prints nothing
        // simply adds no areas.
        test::RunCommand(test::ShellQuote(tool) + " --rows " + test::ShellQuote(entry.path().string()) + " 2>/dev/null",
                         &output);
        for (const std::string& line : test::TextLines(output)) {
            // index|kind|length|CRC|length|CRC: the last two as the first two.
            const size_t kind = line.find('|'), before = line.find('|', kind + 1);
            ASSERT_NE(before, std::string::npos) << line;
            // For "1|program|20|AB|20|AB" the rest is "20|AB|20|AB", and its second bar splits it
            // into two equal halves. If a bar is missing, npos + 1 wraps to 0 and the next search
            // fails as well, so the assertions catch malformed lines.
            const std::string rest = line.substr(before + 1);
            const size_t middle = rest.find('|', rest.find('|') + 1);
            ASSERT_NE(middle, std::string::npos) << line;
            EXPECT_EQ(rest.substr(0, middle), rest.substr(middle + 1)) << entry.path() << ": " << line;
            ++areas;
        }
    }
    // Without this the test would pass even if the tool had reported no area at all.
    EXPECT_GT(areas, 0);
}

}  // namespace
}  // namespace vc

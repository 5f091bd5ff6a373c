// Disk files through the load and save tables: the kind a ".dsk" is read as, and a tape saved as
// every disk family and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "model/blockformats.h"
#include "model/diskinfo.h"
#include "model/headerrecords.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::TapBlock;
using test::TapeHeader;

// Byte i is i * 5 + seed cut to 8 bits, so seed 1 gives 1, 6, 11. The files of one disk get
// different seeds, so exchanged bodies show up as a difference.
RawBytes Bytes(size_t n, int seed) {
    RawBytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 5 + seed);
    return b;
}

TEST(DiskDispatch, An819200ByteDskOpensAsImgAndSaysFileType24) {
    RegisterFormats();
    TSpectrumFile made;
    // Builds a small disk, saves it as an image and then offers the same bytes under another
    // extension.
    AddMgtFormatPreset(made, 2);
    ASSERT_TRUE(NewMgtBytesHeader(made, "", 32768, 3, 0, "code", ".."));
    ASSERT_TRUE(NewDataBlock(made, standardblock, 3, "abc", -1, false));
    RawBytes image;
    ASSERT_EQ(SaveDocumentToStream(made, "disk.img", image, nullptr, false), imgfile);
    // 80 tracks on 2 sides with 10 sectors of 512 bytes make 819200, the full size of the disk
    // however little it holds.
    ASSERT_EQ(image.size(), 819200u);

    TSpectrumFile doc;
    // The name now says .dsk, but the result must be imgfile: the extension alone does not settle
    // the kind.
    EXPECT_EQ(doc.LoadFromStream(image, "disk.dsk", static_cast<int64_t>(image.size()), 0, nullptr, false, false, false),
              imgfile);
    std::string values;
    blocktypes type;
    // The reader puts a block describing the file type at index 0, in front of the blocks of the
    // disk itself.
    ASSERT_TRUE(doc.GetBlockTypeAndValues(0, type, values));
    EXPECT_EQ(type, commonfiletypeinfo);
    EXPECT_EQ(values, "M.G.T./Disciple/PlusD files ");
    int kind = 0;
    // kind is filled by the call and has to come back as 2, the preset the disk was made with.
    EXPECT_TRUE(HasMgtFormatBlocks(doc, kind));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(doc.GetBlockDataString(doc.BlockCount() - 1), "abc");
}

// The tape's files as headers of the disk family, with the same data blocks after them.
struct TTarget {
    const char* name;
    std::function<void(TSpectrumFile&)> format;
    // The arguments after the document are the tape type byte, the file name, the length and the
    // two parameter words of the tape header, in that order.
    std::function<void(TSpectrumFile&, int, const std::string&, int, int, int)> header;
};

// Adds the format first, then walks the tape in order, so that each data block lands behind the
// header made from its tape header. Blocks of other types are passed over. A failed ASSERT here
// leaves this function alone and not the calling test, which goes on to its own checks.
void ToDisk(const TSpectrumFile& tape, TSpectrumFile& disk, const TTarget& target) {
    target.format(disk);
    for (int i = 0; i < tape.BlockCount(); ++i) {
        blocktypes t;
        std::string values;
        tape.GetBlockTypeAndValues(i, t, values);
        const RawBytes* data = tape.GetBlockData(i);
        if (t == tapeprogramlineheader || t == tapebyteheader) {
            const RawBytes& r = *data;
            // Reads a 16-bit value with the low byte first. The casts to unsigned matter: a char
            // such as 0x80 may be negative and would spoil the upper bits. In the 17-byte record
            // the type is at 0, the name at 1 to 10, and the words at 11, 13 and 15.
            auto word = [&](int at) { return static_cast<uint8_t>(r[at]) | static_cast<uint8_t>(r[at + 1]) << 8; };
            target.header(disk, r[0], TrimName(r.substr(1, 10)), word(11), word(13), word(15));
        } else if (t == standardblock) {
            ASSERT_TRUE(NewDataBlock(disk, standardblock, static_cast<int>(data->size()), *data, -1, false));
        }
    }
}

// Collects the bodies in document order and leaves out headers and format blocks, so a tape and a
// disk holding the same files give equal lists.
std::vector<RawBytes> DataOf(const TSpectrumFile& doc) {
    std::vector<RawBytes> out;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == standardblock) out.push_back(doc.GetBlockDataString(i));
    return out;
}

TEST(DiskDispatch, ATapeSavedAsEveryDiskFamilyReadsBackWithItsFiles) {
    RegisterFormats();
    const RawBytes program = Bytes(120, 1), code = Bytes(3000, 2);
    const RawBytes tap = TapBlock(0, TapeHeader(0, "prog", 120, 10, 100)) + TapBlock(0xFF, program) +
                         TapBlock(0, TapeHeader(3, "code", 3000, 32768, 32768)) + TapBlock(0xFF, code);
    TSpectrumFile tape;
    ASSERT_EQ(tape.LoadFromStream(tap, "t.tap", static_cast<int64_t>(tap.size()), 0, nullptr, false, false, false),
              wendletapefile);
    // Both bodies must come out as standard blocks, since that is the type ToDisk copies and
    // DataOf collects.
    ASSERT_EQ(DataOf(tape).size(), 2u);

    // Fits two header constructors of a family to the signature of TTarget::header. Type 0 goes to
    // the program one as p2, length - p2 and p1, here 100, 20 and 10. Any other type goes to the
    // bytes one with p1 as its start. The returned closure copies both constructors, so it
    // outlives this call.
    auto header = [](auto program, auto bytes) {
        return [=](TSpectrumFile& d, int type, const std::string& name, int length, int p1, int p2) {
            if (type == 0) ASSERT_TRUE(program(d, p2, length - p2, p1, name));
            else ASSERT_TRUE(bytes(d, p1, length, name));
        };
    };
    const TTarget targets[] = {
        {"x.trd", [](TSpectrumFile& d) { AddTrdFormatPreset(d, 1); },
         header([](TSpectrumFile& d, int p, int v, int l, const std::string& n) { return NewTrdProgramLineHeader(d, p, v, l, n); },
                [](TSpectrumFile& d, int s, int l, const std::string& n) { return NewTrdBytesHeader(d, s, l, n); })},
        {"x.scl", [](TSpectrumFile&) {},
         header([](TSpectrumFile& d, int p, int v, int l, const std::string& n) { return NewTrdProgramLineHeader(d, p, v, l, n); },
                [](TSpectrumFile& d, int s, int l, const std::string& n) { return NewTrdBytesHeader(d, s, l, n); })},
        {"x.dsk", [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 1); },
         header([](TSpectrumFile& d, int p, int v, int l, const std::string& n) { return NewDskProgramLineHeader(d, p, v, l, n, "..."); },
                [](TSpectrumFile& d, int s, int l, const std::string& n) { return NewDskBytesHeader(d, s, l, n, "..."); })},
        {"x.mgt", [](TSpectrumFile& d) { AddMgtFormatPreset(d, 1); },
         header([](TSpectrumFile& d, int p, int v, int l, const std::string& n) { return NewMgtProgramLineHeader(d, "", p, v, l, 23755, n, ".."); },
                [](TSpectrumFile& d, int s, int l, const std::string& n) { return NewMgtBytesHeader(d, "", s, l, 0, n, ".."); })},
    };
    for (const TTarget& target : targets) {
        TSpectrumFile disk;
        ToDisk(tape, disk, target);
        RawBytes stream;
        ASSERT_NE(SaveDocumentToStream(disk, target.name, stream, nullptr, false), invalidfile) << target.name;
        TSpectrumFile back;
        ASSERT_NE(back.LoadFromStream(stream, target.name, static_cast<int64_t>(stream.size()), 0, nullptr, false, false,
                                      false),
                  invalidfile)
            << target.name;
        // Comparing inside EXPECT_TRUE reports the target's name and does not print thousands of
        // bytes on failure.
        EXPECT_TRUE(DataOf(back) == DataOf(tape)) << target.name;
        // The headers name the same files: program with its line, code with its start.
        int headers = 0;
        // The block types differ between families, so each header is matched against all three and
        // compared by field: 1 is the name, trimmed because it may come back padded, and 2 is the
        // autostart line or the start address.
        for (int i = 0; i < back.BlockCount(); ++i) {
            std::string values;
            blocktypes t;
            back.GetBlockTypeAndValues(i, t, values);
            if (t == trdprogramlineheader || t == dskprogramlineheader || t == mgtprogramlineheader) {
                EXPECT_EQ(TrimName(GetField(values, 1, '\x01')), "prog") << target.name;
                EXPECT_EQ(GetField(values, 2, '\x01'), "10") << target.name;
                ++headers;
            }
            if (t == trdbyteheader || t == dskbyteheader || t == mgtbyteheader) {
                EXPECT_EQ(GetField(values, 2, '\x01'), "32768") << target.name;
                ++headers;
            }
        }
        // One program and one code header. Without this count a disk read back with no headers
        // would pass, since none of the checks in the loop would run.
        EXPECT_EQ(headers, 2) << target.name;
    }
}

// vcblocks --save opens a disk file as the block editor does (its blocks exploded) and writes it in
// the family's other forms.
TEST(DiskDispatch, BlockListToolConvertsBetweenDiskFiles) {
    // The tool is a separate program from the build folder, so a build without it skips the test.
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    RegisterFormats();
    struct TCase {
        const char* from;
        const char* to;
        std::function<void(TSpectrumFile&)> build;
    };
    // Each body length matches its header: a program of 300 bytes with 40 of variables has a block
    // of 340. Two rows change the container, while the .dsk and .mgt rows read and write the same
    // kind through the tool.
    const TCase cases[] = {
        {"in.trd", "out.scl",
         [](TSpectrumFile& d) {
             AddTrdFormatPreset(d, 1);
             NewTrdProgramLineHeader(d, 300, 40, 10, "prog");
             NewDataBlock(d, standardblock, 340, Bytes(340, 1), -1, false);
             NewTrdBytesHeader(d, 16384, 6912, "screen");
             NewDataBlock(d, standardblock, 6912, Bytes(6912, 2), -1, false);
         }},
        {"in.scl", "out.$b",
         [](TSpectrumFile& d) {
             NewTrdProgramLineHeader(d, 300, 40, 10, "prog");
             NewDataBlock(d, standardblock, 340, Bytes(340, 1), -1, false);
         }},
        {"in.dsk", "out.dsk",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             NewDskProgramLineHeader(d, 300, 40, 10, "prog", "...");
             NewDataBlock(d, standardblock, 340, Bytes(340, 1), -1, false);
             NewDskBytesHeader(d, 32768, 20000, "code", "...");
             NewDataBlock(d, standardblock, 20000, Bytes(20000, 3), -1, false);
         }},
        {"in.mgt", "out.mgt",
         [](TSpectrumFile& d) {
             AddMgtFormatPreset(d, 1);
             NewMgtProgramLineHeader(d, "", 300, 40, 10, 23755, "prog", "..");
             NewDataBlock(d, standardblock, 340, Bytes(340, 1), -1, false);
         }},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        c.build(doc);
        RawBytes in;
        ASSERT_NE(SaveDocumentToStream(doc, c.from, in, nullptr, false), invalidfile) << c.from;
        // Made anew in each round, so an output file left by an earlier case cannot stand in for
        // one the tool failed to write.
        test::TempDir dir;
        test::WriteFile(dir / c.from, in);
        std::string errors;
        // The order of the redirections counts: errors first go where the output went, then the
        // output itself is thrown away. The captured text thus holds the tool's error messages
        // alone.
        ASSERT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " + test::ShellQuote((dir / c.to).string()) + " " +
                                       test::ShellQuote((dir / c.from).string()) + " 2>&1 >/dev/null",
                                   &errors),
                  0)
            << c.from << " " << errors;
        const RawBytes out = test::ReadFile(dir / c.to);
        TSpectrumFile back;
        ASSERT_NE(back.LoadFromStream(out, c.to, static_cast<int64_t>(out.size()), 0, nullptr, false, false, false),
                  invalidfile)
            << c.to;
        // Compared with the document the input was built from and not with a reading of the input,
        // so a loss in the first save shows up as well.
        EXPECT_TRUE(DataOf(back) == DataOf(doc)) << c.from << " -> " << c.to;
    }
}

}  // namespace
}  // namespace vc

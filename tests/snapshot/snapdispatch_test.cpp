/*
 * Checks the route through the format tables: once the formats are registered, each snapshot kind
 * finds its reader, and a document can load a file by name and save it through the writer found
 * for its kind. Registration must come first, so both tests do it themselves.
 */
#include <gtest/gtest.h>

#include "formats/tape/snaformat.h"
#include "formats/tape/snapshots_other.h"
#include "formats/tape/szxformat.h"
#include "formats/tape/z80format.h"
#include "model/formatregistry.h"
#include "snaptest.h"
#include "support/testsupport.h"

namespace vc {
namespace {

void RegisterSnapshots() {
    RegisterZ80Formats();
    RegisterSnaFormat();
    RegisterSzxFormat();
    RegisterOtherSnapshotFormats();
}

TEST(SnapshotDispatch, EveryKindHasItsReader) {
    RegisterSnapshots();
    for (filetypes kind : {z80file, sltfile, snafile, szxfile, achfile, snpfile, sitfile, semfile,
                           snxfile, spfile, zxfile, prgfile, rawfile})
        EXPECT_NE(FindReader(kind), nullptr) << kind;
    EXPECT_NE(FindWriter(snafile), nullptr);
}

TEST(SnapshotDispatch, LoadsThroughTheDocumentAndSavesThroughTheTable) {
    RegisterSnapshots();
    ByteWriter header;
    header.fill(23, 0).u16le(0x8000).u8(1).u8(7);
    RawBytes memory = test::Pattern(Ram48kSize, 4);
    // Offset 4000h is address 8000h, where SP points, so the loader pops 00h 12h as PC 1200h.
    memory[0x4000] = 0x00;
    memory[0x4001] = 0x12;
    const RawBytes file = header.bytes() + memory;

    TSpectrumFile doc;
    EXPECT_EQ(doc.LoadFromStream(file, "GAME.SNA", static_cast<int64_t>(file.size()), 0x1234ABCD,
                                 nullptr, false, false, false),
              snafile);
    EXPECT_EQ(test::Registers(doc).PC, 0x1200);
    EXPECT_EQ(doc.GetInfoText(1).find("CRC:1234ABCD"), doc.GetInfoText(1).find("CRC:"));

    RawBytes out;
    TSaveRequest request{doc, out, "GAME.SNA", snafile};
    EXPECT_EQ(FindWriter(snafile)(request), 0);
    EXPECT_TRUE(test::SameBytes(file, out));
    EXPECT_FALSE(request.blocksLeftOut);

    TSpectrumFile broken;
    // A reader's failure reaches the caller as invalidfile, whatever its own code was.
    EXPECT_EQ(broken.LoadFromStream(file.substr(0, 100), "GAME.SNA", 100, 0, nullptr, false, false,
                                    false),
              invalidfile);
    TSpectrumFile szx;
    // The length is given because the last byte is zero, which would otherwise end the string
    // early. A bare header is already accepted.
    const std::string_view header8("ZXST\x01\x04\x01\0", 8);
    EXPECT_EQ(szx.LoadFromStream(header8, "x.szx", 8, 0, nullptr, false, false, false), szxfile);
}

}  // namespace
}  // namespace vc

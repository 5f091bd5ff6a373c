// Disk format information blocks, their presets, and the new images made from them.
#include <gtest/gtest.h>

#include "formats/disk/diskdocument.h"
#include "formats/disk/dskformat.h"
#include "formats/disk/dskimage.h"
#include "formats/disk/mgtimage.h"
#include "formats/disk/trdimage.h"
#include "model/diskinfo.h"

namespace vc {
namespace {

// Preset numbers are not type numbers: DSK preset 2 reads back as type 3, while TRD preset 4 and
// MGT preset 2 keep their numbers.
TEST(DiskFormatBlocks, PresetsReadBackWithTheirValuesAndKind) {
    TSpectrumFile doc;
    ASSERT_TRUE(AddDskFormatPreset(doc, 2, 0));
    int type = -1, kind = -1;
    TDiskFormatValues v;
    ASSERT_TRUE(GetDskFormat(doc, type, v, kind));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(v.Sides, 2);
    EXPECT_EQ(v.Tracks, 80);
    // 256 directory entries of 32 bytes each make the 8192 bytes, so the two expected values have
    // to change together.
    EXPECT_EQ(v.DirectorySize, 8192);
    EXPECT_EQ(v.DirectoryEntries, 256);
    // The FILE TYPE block alone in its group, the disk type opening the group of the others.
    EXPECT_NE(doc.GetGroup(0), doc.GetGroup(1));
    for (int i = 2; i < doc.BlockCount(); ++i) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(1));

    // Block 0 is the FILE TYPE block. Deleting it leaves the disk type and the values readable,
    // but the kind falls back from 0 to 1.
    doc.DeleteBlock(0);
    ASSERT_TRUE(GetDskFormat(doc, type, v, kind));
    EXPECT_EQ(kind, 1);  // extended without a FILE TYPE block

    TSpectrumFile trd, mgt;
    ASSERT_TRUE(AddTrdFormatPreset(trd, 4));
    ASSERT_TRUE(GetTrdFormat(trd, type, v));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(v.Blocks, 640);
    ASSERT_TRUE(AddMgtFormatPreset(mgt, 2));
    ASSERT_TRUE(GetMgtFormat(mgt, type, v));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(v.ReservedTracks, 4);
}

TEST(DiskFormatBlocks, OutOfRangePresetsAndBadValuesAreRefused) {
    TSpectrumFile doc;
    EXPECT_FALSE(AddTrdFormatPreset(doc, 5));
    EXPECT_FALSE(AddDskFormatPreset(doc, 0, 0));
    EXPECT_FALSE(AddMgtFormatPreset(doc, 3));
    // A refused preset must leave the document untouched. A partly written one would show up here
    // as a block count above 0.
    EXPECT_EQ(doc.BlockCount(), 0);

    // The other values agree with each other: 2 sides * 80 tracks * 16 sectors = 2560 sectors, and
    // 16 * 256 = 4096 bytes of reserved track. That leaves 2040 as the reason for the refusal; 128
    // entries of 16 bytes would need 2048.
    TDiskFormatValues v{2, 80, 16, 256, 256, 2560, 4096, 1, 2040, 128};
    AddTrdFormatBlocks(doc, 1, v);
    int type = 0;
    EXPECT_FALSE(GetTrdFormat(doc, type, v));  // 2040 is no multiple of 16

    // Each pass writes one family's blocks with the same bad values and then asks all three
    // readers. This covers the family's own reader and the two that must not take another family's
    // blocks as theirs.
    for (int family = 0; family < 3; ++family) {
        TSpectrumFile three;
        // Three sides is the bad value. The rest describes a two-sided disk: 2 * 80 * 10 = 1600
        // sectors, and 4 reserved tracks of 10 * 512 bytes make 20480.
        const TDiskFormatValues bad{3, 80, 10, 512, 512, 1600, 20480, 4, 20480, 80};
        if (family == 0) AddDskFormatBlocks(three, 0, 0, bad);
        if (family == 1) AddTrdFormatBlocks(three, 1, bad);
        if (family == 2) AddMgtFormatBlocks(three, 1, bad);
        int kind = 0;
        TDiskFormatValues out;
        EXPECT_FALSE(GetDskFormat(three, type, out, kind)) << family;
        EXPECT_FALSE(GetTrdFormat(three, type, out)) << family;
        EXPECT_FALSE(GetMgtFormat(three, type, out)) << family;
    }
}

TEST(NewDiskImages, TrDosImageOfType1HasItsSystemSector) {
    TSpectrumFile doc;
    NewTrdImage(doc, 1);
    auto* image = dynamic_cast<TTRDimage*>(doc.DiskImage());
    ASSERT_NE(image, nullptr);
    RawBytes bytes;
    image->GetImageBytes(bytes);
    // 2 sides * 80 tracks * 16 sectors * 256 bytes = 655360.
    ASSERT_EQ(bytes.size(), 655360u);
    // Offset 2048 is 8 * 256, the start of the ninth sector of track 0, where TR-DOS keeps its
    // disk information.
    EXPECT_EQ(static_cast<uint8_t>(bytes[2048 + 0xE3]), 0x16);
    // The free sector count is stored low byte first: 0xF0, 0x09 gives 0x09F0 = 2544, which is
    // 2560 less the 16 sectors of the system track. Without the casts a signed char 0xF0 would
    // extend to a negative int and spoil the OR.
    EXPECT_EQ(static_cast<uint8_t>(bytes[2048 + 0xE5]) | static_cast<uint8_t>(bytes[2048 + 0xE6]) << 8, 2544);
    EXPECT_EQ(bytes.substr(2048 + 0xF5, 8), "VELMCRAG");
    EXPECT_EQ(bytes[2048 + 0xE2], 1);
    EXPECT_EQ(bytes[2048 + 0xE7], 0x10);
    EXPECT_TRUE(IsTrdDocument(doc));
    EXPECT_FALSE(IsDskDocument(doc));
}

TEST(NewDiskImages, DocumentFamilyComesFromBlocksOrTheImage) {
    TSpectrumFile doc;
    NewMgtImage(doc, 2);
    EXPECT_TRUE(IsImgDocument(doc));
    EXPECT_FALSE(IsMgtDocument(doc));
    RawBytes bytes;
    CommonDiskImage(doc)->GetImageBytes(bytes);
    // 2 sides * 80 tracks * 10 sectors * 512 bytes = 819200.
    EXPECT_EQ(bytes.size(), 819200u);

    TSpectrumFile blocks;
    AddMgtFormatPreset(blocks, 1);
    EXPECT_TRUE(IsMgtDocument(blocks));
    EXPECT_FALSE(IsImgDocument(blocks));
    TSpectrumFile dsk;
    AddDskFormatPreset(dsk, 1, 0);
    EXPECT_TRUE(IsDskDocument(dsk));
}

// Every DSK kind of format block the reader writes (all four presets, and a disk without a
// specification taken as a +3 one) reads back as format values, so the document saves again.
TEST(NewDiskImages, EveryDskFormatTheReaderDescribesSavesBack) {
    for (int preset = 1; preset <= 4; ++preset)
        for (int kind = 0; kind <= 1; ++kind) {
            TSpectrumFile doc;
            ASSERT_TRUE(AddDskFormatPreset(doc, preset, kind));
            RawBytes stream;
            bool leftOut = false;
            ASSERT_EQ(SaveDSKFile(doc, stream, leftOut, false, nullptr), 0) << preset;
            TSpectrumFile back;
            ASSERT_EQ(LoadDSKFile(back, stream, "", 0, false, nullptr), 0);
            RawBytes again;
            EXPECT_EQ(SaveDSKFile(back, again, leftOut, false, nullptr), 0) << preset << " " << kind;
            // Comparing whole streams also catches format details lost on loading that still allow
            // a successful save.
            EXPECT_TRUE(again == stream);
        }
    // A +3 disk whose first sector holds no specification.
    TSpectrumFile doc;
    NewDskImage(doc, 0, 0);
    auto* image = static_cast<TDSKImage*>(doc.DiskImage());
    // The specification sits in the first 16 bytes of the first sector. Overwriting them with 0xE5
    // leaves the loader nothing to read the format from, so it has to assume one.
    for (int i = 0; i < 16; ++i) image->Disk->Sides[0]->Tracks[0]->Sectors[0]->SetByte(i, 0xE5);
    RawBytes raw;
    ASSERT_EQ(image->SaveToStream(raw, false, 2), 0);
    TSpectrumFile assumed;
    ASSERT_EQ(LoadDSKFile(assumed, raw, "", 0, false, nullptr), 0);
    int type = -1;
    ASSERT_TRUE(HasDskFormatBlocks(assumed, type));
    RawBytes again;
    bool leftOut = false;
    EXPECT_EQ(SaveDSKFile(assumed, again, leftOut, false, nullptr), 0);
    // The block count is rounded down: 39 tracks after the reserved one hold 39 * 9 * 512 = 179712
    // bytes, which is 175 whole blocks of 1024. The directory is 64 entries * 32 bytes = 2048.
    TDiskFormatValues v{1, 40, 9, 512, 1024, 175, 4608, 1, 2048, 64};
    TSpectrumFile typed;
    AddDskFormatBlocks(typed, 0, 4, v);
    EXPECT_TRUE(HasDskFormatBlocks(typed, type));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(SaveDSKFile(typed, again, leftOut, false, nullptr), 0);
}

}  // namespace
}  // namespace vc

// What every disk image class answers alike: its directory bytes lie where its directory areas
// say, a block is the slice of the image bytes that its offset names, and the image bytes go back
// in unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "disk_helpers.h"
#include "formats/disk/mgtimage.h"
#include "formats/disk/trdimage.h"

namespace vc::test {
namespace {

// Fills one image of each class with generated bytes and checks that its size, geometry, directory
// and block answers agree with those bytes. Trd, Mgt and Dsk hide how each image is built, so the
// parameterised test sees just a Tcommondiskimage. The generator starts from a fixed seed, which
// makes a failure repeatable, and takes bits 16 to 23 of its state because the low bits of such a
// generator have short cycles. The directory areas hold generated bytes too, so no check may rely
// on meaningful entries.
RawBytes Pattern(size_t size) {
    RawBytes bytes(size, '\0');
    uint32_t seed = 77;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

struct TImageCase {
    std::string name;
    // A factory and not a finished image: gtest copies its parameter values, and a unique_ptr
    // cannot be copied.
    std::function<std::unique_ptr<Tcommondiskimage>()> make;
};

std::unique_ptr<Tcommondiskimage> Trd(int geometry) {
    auto image = std::make_unique<TTRDimage>();
    // The geometry comes first because the fill length is asked of the image: BlockCount blocks of
    // 256 bytes.
    image->SetGeometry(geometry);
    image->SetImageBytes(Pattern(static_cast<size_t>(image->BlockCount()) * 256));
    return image;
}

std::unique_ptr<Tcommondiskimage> Mgt(uint8_t kind) {
    auto image = std::make_unique<TMGTimage>(kind);
    image->SetImageBytes(Pattern(MgtImageSize));
    return image;
}

std::unique_ptr<Tcommondiskimage> Dsk(int preset) {
    auto image = FormattedDsk(preset);
    RawBytes bytes;
    image->GetImageBytes(bytes);
    image->SetImageBytes(Pattern(bytes.size()));
    return image;
}

class DiskImageContract : public ::testing::TestWithParam<TImageCase> {};

TEST_P(DiskImageContract, AreasBlocksAndBytesAgree) {
    auto image = GetParam().make();
    RawBytes bytes;
    image->GetImageBytes(bytes);
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), image->ImageSize());
    // At most, not equal: bytes may lie outside the numbered blocks, while the geometry product
    // below must account for every byte.
    EXPECT_LE(int64_t{image->BlockCount()} * image->BlockSize(), image->ImageSize());
    EXPECT_EQ(image->Tracks() * image->Sides() * image->SectorsPerTrack() * image->SectorSize(),
              static_cast<int>(bytes.size()));

    int sectionCount = 0, sectionSize = 0;
    const int directorySize = image->DirectorySize(sectionCount, sectionSize);
    EXPECT_EQ(sectionCount * sectionSize, directorySize);
    EXPECT_EQ(image->EntryCount() * image->EntrySize(), directorySize);
    RawBytes directory;
    image->ReadDirectoryBytes(sectionCount, sectionSize, directory);
    Tdisksections sections;
    image->DirectorySections(sections);
    RawBytes fromSections;
    // Sections are joined in the order given, so that order must be the directory's own. substr
    // throws for an offset past the end of the image.
    for (const Tdisksection& s : sections) fromSections += bytes.substr(static_cast<size_t>(s.Offset), static_cast<size_t>(s.Length));
    EXPECT_TRUE(SameBytes(fromSections, directory));

    for (int32_t b = image->FirstDataBlock(); b < image->BlockCount(); b += 37) {
        RawBytes block;
        ASSERT_TRUE(image->ReadBlock(b, block)) << "block " << b;
        ASSERT_TRUE(block == bytes.substr(static_cast<size_t>(image->BlockOffset(b)), static_cast<size_t>(image->BlockSize())))
            << "block " << b;
    }
    RawBytes block;
    EXPECT_FALSE(image->ReadBlock(image->BlockCount() + 40, block));

    image->SetImageBytes(bytes);
    RawBytes again;
    image->GetImageBytes(again);
    EXPECT_TRUE(again == bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Images, DiskImageContract,
    ::testing::Values(TImageCase{"dsk_plus3_180k", [] { return Dsk(0); }},
                      TImageCase{"dsk_plus3_720k", [] { return Dsk(3); }},
                      TImageCase{"dsk_cpc_system", [] { return Dsk(1); }},
                      TImageCase{"trd_ds80", [] { return Trd(1); }}, TImageCase{"trd_ss40", [] { return Trd(4); }},
                      TImageCase{"mgt", [] { return Mgt(1); }}, TImageCase{"img", [] { return Mgt(2); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vc::test

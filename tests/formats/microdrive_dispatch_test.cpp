// A cartridge image shorter than a full loop opens through the load dispatch as it does through the
// reader.
#include "formats/formats.h"
#include "model/blockformats.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

TEST(MicrodriveDispatch, WriteProtectedFixtureOpens) {
    const auto path = test::Fixture("libspectrum/writeprotected.mdr");
    if (path.empty()) GTEST_SKIP() << "fixture absent";
    RegisterFormats();
    const RawBytes image = test::ReadFile(path);
    TSpectrumFile doc;
    ASSERT_EQ(doc.LoadFromStream(image, "writeprotected.mdr", static_cast<int64_t>(image.size()), 0,
                                 nullptr, false, false, false),
              microdrivefile);
    ASSERT_GT(doc.BlockCount(), 0);
    std::string values;
    ASSERT_EQ(doc.GetBlockType(doc.BlockCount() - 1), writeprotection);
    ASSERT_TRUE(doc.GetBlockValues(doc.BlockCount() - 1, values));
    EXPECT_EQ(values, "Yes");
}

}  // namespace
}  // namespace vc

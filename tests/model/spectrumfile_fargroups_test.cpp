// Group numbers far beyond the block count (set by an edit or read from a file) are counted apart
// from the dense ones; the largest number must stay right as numbers move between the two.
#include <algorithm>
#include <climits>

#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

TEST(SpectrumFileGroups, FarGroupNumbersKeepTheLargestRight) {
    TSpectrumFile doc;
    unsigned seed = 777;
    auto random = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const int far[] = {5000, 70000, 1 << 20, INT_MAX - 1, INT_MAX};
    for (int step = 0; step < 4000; ++step) {
        const int count = doc.BlockCount();
        const int index = count > 0 ? random(count) : 0;
        switch (random(8)) {
            case 0:
            case 1: doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, random(2) == 0); break;
            case 2: doc.SetGroup(index, far[random(5)]); break;
            case 3: doc.SetGroup(index, random(3000)); break;
            case 4: doc.ShiftGroupNumbers(index, random(2) ? random(9000) - 4500 : 1); break;
            case 5: doc.DeleteBlock(index); break;
            case 6: doc.InsertDataBlock(index, romblock, RawBytes("i"), 1, -1); break;
            case 7: if (random(200) == 0) doc.Clear(); break;
        }
        int max = 0;
        for (int i = 0; i < doc.BlockCount(); ++i) max = std::max(max, doc.GetGroup(i));
        ASSERT_EQ(doc.MaxGroupNumber(), max) << "step " << step;
    }
}

// A far number counted apart, then reached by the dense numbers as blocks come: it moves over and
// stays the largest until a block passes it.
TEST(SpectrumFileGroups, FarGroupNumberStaysLargestWhenTheDenseOnesReachIt) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
    doc.SetGroup(0, 9000);
    for (int k = 1; k <= 2400; ++k) {
        doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
        doc.SetGroup(k, 4 * k);
        ASSERT_EQ(doc.MaxGroupNumber(), std::max(9000, 4 * k)) << "block " << k;
    }
    while (doc.BlockCount() > 1) doc.DeleteBlock(doc.BlockCount() - 1);
    EXPECT_EQ(doc.MaxGroupNumber(), 9000);
}

}  // namespace
}  // namespace vc

#include <gtest/gtest.h>

#include "model/selection.h"
#include "model/spectrumfile.h"

namespace vc {
namespace {

// A block keeps its identity wherever edits of the list move it; a copy of it is another block.
TEST(BlockIdentity, FollowsTheBlockAndNotItsPlace) {
    TSpectrumFile doc;
    for (int i = 0; i < 4; ++i) doc.AddDataBlock(programblock, RawBytes(3, static_cast<char>('a' + i)), 3, 0, false);
    const uint64_t third = doc.GetBlockIdentity(2);
    ASSERT_NE(third, 0u);
    EXPECT_NE(doc.GetBlockIdentity(1), third);

    doc.InsertDataBlock(0, varsblock, RawBytes("x"), 1, 0);
    EXPECT_EQ(doc.FindBlockByIdentity(third), 3);
    doc.DeleteBlock(1);
    EXPECT_EQ(doc.FindBlockByIdentity(third), 2);
    doc.ReplaceBlock(2, doc.GetBlockRecord(2), RawBytes("new"));
    EXPECT_EQ(doc.FindBlockByIdentity(third), 2);

    // Copies pasted before it are new blocks, even a copy of the block itself.
    TSpectrumFile clip;
    doc.AppendBlockTo(clip, 2, true, false);
    TPlainBlockList list;
    doc.SetListView(&list);
    list.SetItemCount(doc.BlockCount());
    int at = 0;
    PasteBlocks(doc, clip, at, true, true, false);
    EXPECT_EQ(doc.FindBlockByIdentity(third), 3);
    EXPECT_NE(doc.GetBlockIdentity(0), third);
    doc.SetListView(nullptr);

    EXPECT_EQ(doc.GetBlockIdentity(99), 0u);
    EXPECT_EQ(doc.FindBlockByIdentity(0), -1);
}

}  // namespace
}  // namespace vc

// Block searches: types, screens and viewable blocks (cyclic), screen lengths, blocks a writer
// cannot store, the block icon, and the two line-end routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/blockimages.h"
#include "model/blocksearch.h"
#include "model/iconscaling.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// The data really has the given length, since some of the searches go by size as well as by type.
void Add(TSpectrumFile& doc, blocktypes type, int length) {
    doc.AddDataBlock(type, RawBytes(static_cast<size_t>(length), 'x'), length, -1, false);
}

TEST(BlockSearch, TypesAndLocating) {
    TSpectrumFile doc;
    // These two calls leave three information blocks in front, so the first mltscreensblock gets
    // index 3.
    doc.AddFileTypeBlock(screenfile, "", 6912, true);
    doc.AddInfoBlock(commonversioninfo, {std::string("1")}, false);
    Add(doc, mltscreensblock, 3);
    Add(doc, standardblock, 3);
    Add(doc, mltscreensblock, 3);
    int index = -1;
    EXPECT_TRUE(FindBlockOfType(doc, 0, mltscreensblock, index));
    EXPECT_EQ(index, 3);
    // The start index is where the search begins, so 4 passes over the match at 3. The document
    // has 6 blocks, which makes the start of 6 below one past the end.
    EXPECT_TRUE(FindBlockOfType(doc, 4, mltscreensblock, index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(FindBlockOfType(doc, 6, mltscreensblock, index));
    EXPECT_TRUE(FindBlockOfTypes(doc, 0, {romblock, standardblock}, index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(FindBlockOfTypes(doc, 0, {romblock}, index));

    EXPECT_EQ(LocateBlockOfType(doc, mltscreensblock, false), 3);
    EXPECT_TRUE(IsMltDocument(doc));
    // With false the type must be the first content behind the file information. The standardblock
    // at 4 comes after a mltscreensblock and is found only with true.
    EXPECT_EQ(LocateBlockOfType(doc, standardblock, false), -1);
    EXPECT_EQ(LocateBlockOfType(doc, standardblock, true), 4);

    TSpectrumFile screenFirst;
    Add(screenFirst, screensblock, 3);
    Add(screenFirst, mltscreensblock, 3);
    EXPECT_EQ(LocateBlockOfType(screenFirst, mltscreensblock, false), -1);
    EXPECT_FALSE(IsMltDocument(screenFirst));

    // File information never counts as content.
    EXPECT_TRUE(HasOtherBlocks(doc, {mltscreensblock}));
    EXPECT_FALSE(HasOtherBlocks(doc, {mltscreensblock, standardblock}));
    // The last argument is one more type to disregard: with mltscreensblock and standardblock both
    // set aside nothing remains, while an empty list leaves the mltscreensblock blocks.
    EXPECT_FALSE(HasOtherBlocksBesides(doc, {mltscreensblock}, standardblock));
    EXPECT_TRUE(HasOtherBlocksBesides(doc, {}, standardblock));
}

TEST(BlockSearch, ScreensCycle) {
    TSpectrumFile doc;
    Add(doc, screensblock, 6912);   // 0
    Add(doc, standardblock, 100);   // 1
    Add(doc, pixelsscreenblock, 6144);  // 2
    Add(doc, standardblock, 6912);  // 3: a screen only when lengths are checked
    Add(doc, tzxseparatescreensblock, 6913);  // 4
    EXPECT_EQ(FindFirstScreenBlock(doc, false), 0);
    // The search wraps at both ends: forward from 4 leads to 0, and backward from 0 leads to 4.
    EXPECT_EQ(FindNextScreenBlock(doc, 4, false, 1), 0);
    EXPECT_EQ(FindNextScreenBlock(doc, 0, false, -1), 4);
    EXPECT_EQ(FindNextScreenBlock(doc, 2, false, 1), 4);
    // With the length check on, the standardblock at 3 counts because of its 6912 bytes; without
    // it the search goes on to 4.
    EXPECT_EQ(FindNextScreenBlock(doc, 2, true, 1), 3);
    EXPECT_EQ(FindNextScreenBlock(doc, 1, false, 1), 2);
    // A start outside the document is returned unchanged, so callers can get -1 or 9 back and must
    // not take the result for a valid index.
    EXPECT_EQ(FindNextScreenBlock(doc, -1, false, 1), -1);
    EXPECT_EQ(FindNextScreenBlock(doc, 9, false, 1), 9);

    TSpectrumFile one;
    Add(one, standardblock, 1);
    Add(one, screensblock, 6912);
    Add(one, standardblock, 1);
    // With a single screen the search comes round to its own start. Without any screen, as at the
    // end of this test, the start is returned too, so the result alone does not prove that a
    // screen was found.
    EXPECT_EQ(FindNextScreenBlock(one, 1, false, 1), 1);
    EXPECT_EQ(FindNextScreenBlock(one, 1, false, -1), 1);
    EXPECT_EQ(FindNextScreenBlock(one, 0, false, 1), 1);
    TSpectrumFile none;
    Add(none, standardblock, 1);
    EXPECT_EQ(FindFirstScreenBlock(none, true), -1);
    EXPECT_EQ(FindNextScreenBlock(none, 0, false, 1), 0);
}

TEST(BlockSearch, ViewableBlocks) {
    TSpectrumFile doc;
    Add(doc, standardblock, 6144);  // 0
    Add(doc, standardblock, 10);    // 1
    Add(doc, screensblock, 6912);   // 2
    Add(doc, romblock, 6912);       // 3
    // Block 0 has 6144 bytes, but its target length of 6912 makes it viewable.
    doc.SetTargetLength(0, 6912);
    const Tblockarray types = ScreenBlockTypeArray();
    // Without the length check blocks 0 and 2 count. With it the romblock at 3 is added for its
    // 6912 bytes, and then even an empty type list gives 3.
    EXPECT_EQ(CountViewableBlocks(doc, false, types), 2);
    EXPECT_EQ(CountViewableBlocks(doc, true, types), 3);
    EXPECT_EQ(CountViewableBlocks(doc, true, {}), 3);
    // The position counts from 1, so 0 finds nothing, 1 gives the first viewable block and the
    // count itself gives the last.
    EXPECT_EQ(GetViewableBlock(doc, 0, true, types), -1);
    EXPECT_EQ(GetViewableBlock(doc, 1, true, types), 0);
    EXPECT_EQ(GetViewableBlock(doc, CountViewableBlocks(doc, true, types), true, types), 3);
    EXPECT_EQ(GetViewableBlock(doc, 4, true, types), -1);
    EXPECT_EQ(FindFirstViewableBlock(doc, false, {romblock}), 0);
    EXPECT_EQ(FindNextViewableBlock(doc, 0, false, {romblock}, 1), 3);
}

TEST(BlockSearch, MarkScreenLengths) {
    TSpectrumFile doc;
    Add(doc, standardblock, 6144);
    Add(doc, standardblock, 6144);
    Add(doc, standardblock, 6144);
    Add(doc, standardblock, 6976);
    Add(doc, standardblock, 612);
    doc.SetTargetLength(1, 6912);
    doc.SetTargetLength(2, 100);
    // A block of a listed length gets the target 6912 unless it already has one: the 100 of block
    // 2 is kept.
    MarkScreenLengths(doc, "6144");
    EXPECT_EQ(doc.GetTargetLength(0), 6912);
    EXPECT_EQ(doc.GetTargetLength(1), 6912);
    EXPECT_EQ(doc.GetTargetLength(2), 100);
    EXPECT_EQ(doc.GetTargetLength(3), -1);
    // "," separates like ";"; letters are dropped, so the digits around one join into one number.
    MarkScreenLengths(doc, " 69,76 ; 6a12");
    // 69 and 76 are two numbers and must not be taken for 6976, while 6a12 becomes 612 and marks
    // block 4.
    EXPECT_EQ(doc.GetTargetLength(3), -1);
    EXPECT_EQ(doc.GetTargetLength(4), 6912);
    MarkScreenLengths(doc, "6b976");
    EXPECT_EQ(doc.GetTargetLength(3), 6912);
}

TEST(BlockSearch, TextRoutines) {
    std::string text = "\rx\r\ny\r";
    // Adds a line feed where a carriage return has none; the pair that is already complete must
    // not get a second one.
    ExpandCarriageReturns(text);
    EXPECT_EQ(text, "\r\nx\r\ny\r\n");
    text = "a\nb\n\nc";
    RemoveLineFeeds(text);
    EXPECT_EQ(text, "abc");
    text.clear();
    ExpandCarriageReturns(text);
    EXPECT_EQ(text, "");
}

// Stands in for a real image list: it has no pixels, and rendering just takes over the new size.
class FakePictures : public TScalableImageList {
public:
    int Width() const override { return size; }
    int Height() const override { return size; }
    void RenderFromOriginals(int, int newSize) override { size = newSize; }
    int size = 16;
};

// Records the drawing calls instead of painting, so that a test can check the arguments of each.
class FakeCanvas : public TBlockIconCanvas {
public:
    void DrawImage(const TScalableImageList& images, int index, int x, int y, bool enabled) override {
        calls.push_back({&images, index, x, y, enabled});
    }
    struct Call {
        const TScalableImageList* images;
        int index, x, y;
        bool enabled;
    };
    std::vector<Call> calls;
};

TEST(BlockSearch, DrawBlockIcon) {
    TSpectrumFile doc;
    FakeCanvas canvas;
    // As long as the document has no pictures, drawing an icon does nothing.
    DrawBlockIcon(doc, canvas, 1, 2, metablock);
    EXPECT_TRUE(canvas.calls.empty());
    auto pictures = std::make_unique<FakePictures>();
    // The address has to be taken before the move, which leaves the unique_ptr empty; it serves to
    // check that the same list reaches the canvas.
    const TScalableImageList* list = pictures.get();
    doc.BlkImages().SetPictures(std::move(pictures));
    DrawBlockIcon(doc, canvas, 3, 4, metablock);
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].images, list);
    EXPECT_EQ(canvas.calls[0].index, 159);
    EXPECT_EQ(canvas.calls[0].x, 3);
    EXPECT_EQ(canvas.calls[0].y, 4);
    EXPECT_TRUE(canvas.calls[0].enabled);
}

}  // namespace
}  // namespace vc

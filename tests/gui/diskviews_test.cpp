// The disk views offscreen: the cake's colours at known angles and the usage it is given, the
// block grid's geometry, cells and clicks, and the content view's texts, areas and links over a
// small +3 image; every byte view there refuses changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/byteeditor.h"
#include "controls/formresizing.h"
#include "dialogs/composer/composercore.h"
#include "dialogs/composer/composerentries.h"
#include "formats/disk/diskdocument.h"
#include "formats/disk/dskimage.h"
#include "formats/disk/mgtimage.h"
#include "model/bytes.h"
#include "model/formatregistry.h"
#include "model/selection.h"
#include "model/userinterface.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "tarnwick/mainform.h"
#include "tarnwick_fixture.h"
#include "tarnwick/cakediagram.h"
#include "tarnwick/diskblockgrid.h"
#include "tarnwick/diskproperties.h"
#include "tarnwick/diskviews.h"

namespace vc {
namespace {

// Two pairs of a top colour and its darker side colour. Within a pair the bright channels differ
// by 127, far beyond what Near lets pass, so a sample that lands on the wrong surface fails.
const QColor Blue(0, 0, 0xFF), Navy(0, 0, 0x80), Aqua(0, 0xFF, 0xFF), Teal(0, 0x80, 0x80);

// Builds one 32-byte directory entry: a zero byte, the name, extent, two zeros, record count, then
// one byte for each block number. The first part takes 16 bytes, so at most 16 block numbers fit.
// The name must be exactly 11 characters, space-filled by the caller, because nothing here pads it
// and a shorter one would shift every later field.
RawBytes Entry(std::string_view name11, uint8_t extent, uint8_t records, std::initializer_list<int> blocks) {
    ByteWriter w;
    w.u8(0).bytes(name11).u8(extent).u8(0).u8(0).u8(records);
    for (int b : blocks) w.u8(static_cast<uint32_t>(b));
    // The unused block slots stay zero; block 0 belongs to the directory, so zero can stand for no
    // block.
    w.fill(32 - w.size(), 0);
    return w.take();
}

// A 180K +3 disk (64 entries, blocks of 1K, directory in blocks 0 and 1) with entries written
// from entry 0 on and each file block filled with its block number.
std::unique_ptr<TDSKImage> PlusThreeDisk(const std::vector<RawBytes>& entries) {
    auto image = NewFormattedDskImage(0, 0);
    RawBytes bytes;
    // The bytes are changed in a local buffer and handed back whole below; the replacements keep
    // its length, so the offsets asked from the image stay right while the buffer is edited.
    image->GetImageBytes(bytes);
    const size_t directory = static_cast<size_t>(image->AreaOffset(1));
    // Entry i lies 32 * i bytes into the directory; entry 3, for example, starts 96 bytes in.
    for (size_t i = 0; i < entries.size(); ++i) bytes.replace(directory + 32 * i, 32, entries[i]);
    // Starts after the directory blocks, so the entries just written survive, and stops before a
    // block that would not fit whole in the image. The fill lets a test recognise a block by its
    // bytes: block 5 holds 1024 times the value 5.
    for (int32_t b = image->FirstDataBlock(); image->BlockOffset(b) + 1024 <= static_cast<int64_t>(bytes.size()); ++b)
        bytes.replace(static_cast<size_t>(image->BlockOffset(b)), 1024, RawBytes(1024, static_cast<char>(b)));
    image->SetImageBytes(bytes);
    // Must follow SetImageBytes, since the file list has to come from the entries written above
    // and not from the empty directory of the new disk.
    image->ReadDirectory();
    return image;
}

// ABC.BIN in blocks 2 to 4; NAME.EXT in three extents (blocks 5 to 20, 21 to 36, 37).
std::unique_ptr<TDSKImage> SampleDisk() {
    // Sixteen blocks are as many as one entry can name, so a longer file needs further entries
    // with the same name and a higher extent.
    std::initializer_list<int> first = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::initializer_list<int> second = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    // The record counts agree with the block lists at 128 bytes a record: 24 records are 3072
    // bytes or 3 blocks, 128 records are 16 blocks, and 8 records are 1 block. A new entry should
    // keep this relation, because the tests check sizes as well as block counts.
    return PlusThreeDisk({Entry("ABC     BIN", 0, 24, {2, 3, 4}), Entry("NAME    EXT", 0, 128, first),
                          Entry("NAME    EXT", 1, 128, second), Entry("NAME    EXT", 2, 8, {37})});
}

// Compares channel by channel: a difference of 7 passes and 8 fails. Alpha is ignored.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

// ---- The cake ----

class CakeDiagram : public ::testing::Test {
protected:
    // FaceAt and SideAt repeat the size 200 by 240 and the 20 percent, so they must change
    // together with these values. Without a legend the side is 240 * 20 / 100 = 48 pixels deep.
    void SetUp() override {
        cake.resize(200, 240);
        cake.SetCakeHeightPercent(20);
        cake.SetLegend(false);
    }
    // Segments are drawn in the order they are added, each starting at the angle where the one
    // before it ended. Tests keep the returned pointer while they add more segments, so a segment
    // must stay at its address as the list grows.
    TSegment* Add(int angle, const QColor& face, const QColor& side) {
        TSegment* s = cake.AddSegment();
        s->SetAngle(angle);
        s->SetFaceColor(face);
        s->SetSideColor(side);
        return s;
    }
    // A point of the top face at an angle, halfway out from the centre.
    QColor FaceAt(const QImage& image, int angle) const {
        // Angles run clockwise from 12 o'clock, so 90 and 270 are the right and left ends of the
        // rim and their midpoint is the centre of the ellipse. Halfway from there to the rim keeps
        // the sample clear of the outline and of the point where the slices meet.
        const QPointF centre = (cake.RimPoint(90, 200, 240) + cake.RimPoint(270, 200, 240)) / 2;
        const QPointF p = (cake.RimPoint(angle, 200, 240) + centre) / 2;
        return image.pixelColor(p.toPoint());
    }
    // A point of the side below the rim at an angle, halfway down.
    QColor SideAt(const QImage& image, int angle) const {
        // Screen y grows downwards, so the sample lies 24 pixels under the rim. This hits the side
        // for angles on the front half, between 90 and 270; at the back the same step down lands
        // on the top face. The depth uses the full height and so holds without a legend.
        const QPointF rim = cake.RimPoint(angle, 200, 240);
        const double depth = 240 * 20 / 100.0;
        return image.pixelColor(QPointF(rim.x(), rim.y() + depth / 2).toPoint());
    }
    TCakeDiagram cake;
};

// The first segment has no width, so Blue covers 0 to 180 and Aqua 180 to 360. The samples at 45,
// 135, 225 and 315 each lie 45 degrees from the nearer boundary, where blending at the edges
// cannot reach them.
TEST_F(CakeDiagram, SlicesAndSidePiecesLieAtTheirAngles) {
    Add(0, Qt::white, Qt::white);  // legend only
    Add(180, Blue, Navy);
    Add(180, Aqua, Teal);
    const QImage image = cake.Render();
    EXPECT_EQ(image.size(), QSize(200, 240));
    EXPECT_TRUE(Near(FaceAt(image, 45), Blue));
    EXPECT_TRUE(Near(FaceAt(image, 135), Blue));
    EXPECT_TRUE(Near(FaceAt(image, 225), Aqua));
    EXPECT_TRUE(Near(FaceAt(image, 315), Aqua));
    // The front half of the side: 90 .. 180 belongs to the first slice, 180 .. 270 to the second.
    EXPECT_TRUE(Near(SideAt(image, 135), Navy));
    EXPECT_TRUE(Near(SideAt(image, 225), Teal));
    // No legend: the lowered rim at 6 o'clock reaches the bottom.
    EXPECT_EQ(cake.LegendHeight(), 0);
    // With the 48 pixels of the side added, the lowest point should come to 238, two pixels above
    // the bottom edge; the tolerance of one pixel covers rounding.
    EXPECT_NEAR(cake.RimPoint(180, 200, 240).y() + 240 * 0.2, 238, 1.0);
}

// The second slice runs from 300 to 420, which is 60 degrees past 12 o'clock. Its samples at 330,
// 0 and 45 cover both parts of the wrap, and 90 is already back in the first slice.
TEST_F(CakeDiagram, ASliceAcrossTwelveWrapsAndHasNoSide) {
    // The cake's own colours are greys unlike either segment, so a spot painted with them cannot
    // pass for a slice.
    cake.SetFaceColor(QColor(0xC0, 0xC0, 0xC0));
    cake.SetSideColor(QColor(0x80, 0x80, 0x80));
    Add(300, Qt::white, Qt::white);
    Add(120, Blue, Navy);  // 300 .. 420 degrees
    const QImage image = cake.Render();
    EXPECT_TRUE(Near(FaceAt(image, 330), Blue));
    EXPECT_TRUE(Near(FaceAt(image, 0), Blue));
    EXPECT_TRUE(Near(FaceAt(image, 45), Blue));
    EXPECT_TRUE(Near(FaceAt(image, 90), Qt::white));
    // The side keeps the first segment's colour and the cake's own; nothing of the wrapped slice.
    EXPECT_TRUE(Near(SideAt(image, 180), Qt::white));
}

// Checks the legend texts, the height the legend takes, and that the cake shrinks to leave room
// for it.
TEST_F(CakeDiagram, LegendLinesSitBelowTheCakeInOrder) {
    cake.SetLegend(true);
    TSegment* total = Add(0, QColor(0xF0, 0xF0, 0xF0), Qt::gray);
    total->SetText(QStringLiteral("total entries (%s)"));
    total->SetShowLegend(true);
    TSegment* used = Add(90, Blue, Navy);
    used->SetText(QStringLiteral("used entries (%s)"));
    used->SetDisplayValue(QStringLiteral("16"));
    used->SetShowLegend(true);
    // A legend text gets a leading space, and its %s is replaced by the display value. The total
    // segment was given no value, so its placeholder stays as written.
    EXPECT_EQ(total->LegendText(), QStringLiteral(" total entries (%s)"));
    EXPECT_EQ(used->LegendText(), QStringLiteral(" used entries (16)"));
    const int h = QFontMetrics(cake.font()).height();
    // Two segments show a legend, and each line takes the font height plus one pixel.
    EXPECT_EQ(cake.LegendHeight(), 2 * (h + 1));
    const QImage image = cake.Render();
    // The last line is lowest; its square is in the segment's face colour.
    int found = 0;
    // The x position of the square is not known here, so the middle of the bottom line is scanned
    // from the left until the face colour turns up. The found position also ends the loop, so zero
    // means that nothing was found.
    for (int x = 0; x < 200 && !found; ++x)
        if (Near(image.pixelColor(x, 240 - h / 2), Blue)) found = x;
    EXPECT_GT(found, 0) << "the used square on the bottom line";
    // With a legend the side's depth is 20 percent of the height that is left, not of the full
    // 240, and the lowered rim has to end above the first legend line.
    EXPECT_LT(cake.RimPoint(180, 200, 240).y() + (240 - cake.LegendHeight()) * 0.2, 240 - cake.LegendHeight());
}

// ---- Disk properties ----

TEST(DiskProperties, EntriesAndBytesOfAPlusThreeDisk) {
    std::vector<RawBytes> entries;
    // Sixteen files of 8 records each take one block apiece, blocks 2 to 17, which gives the 16384
    // used bytes expected below.
    for (int i = 0; i < 16; ++i) {
        // The formatted name is exactly the 11 characters Entry needs, plus the terminator; two
        // digits are enough for 0 to 15.
        char name[12];
        std::snprintf(name, sizeof name, "FILE%02d  BIN", i);
        entries.push_back(Entry(name, 0, 8, {2 + i}));
    }
    auto image = PlusThreeDisk(entries);
    ASSERT_EQ(image->EntryCount(), 64);
    TDiskPropertiesForm form;
    form.Fill(*image);
    TCakeDiagram* fat = form.FATCakeDiagram();
    // The first segment carries the total for the legend and has no width. The others share the
    // circle by entries: 16 of 64 gives 90 degrees and 48 of 64 gives 270.
    ASSERT_EQ(fat->SegmentCount(), 3);
    EXPECT_EQ(fat->Segment(0)->Angle(), 0);
    EXPECT_EQ(fat->Segment(1)->Angle(), 90);
    EXPECT_EQ(fat->Segment(2)->Angle(), 270);
    EXPECT_EQ(fat->Segment(0)->LegendText(), QStringLiteral(" total entries (64)"));
    EXPECT_EQ(fat->Segment(1)->LegendText(), QStringLiteral(" used entries (16)"));
    EXPECT_EQ(fat->Segment(2)->LegendText(), QStringLiteral(" free entries (48)"));

    TCakeDiagram* bytes = form.ImageCakeDiagram();
    ASSERT_EQ(bytes->SegmentCount(), 4);
    const int64_t size = image->ImageSize();
    // The directory begins at byte 4608 and takes two blocks of 1024 bytes, so 6656 bytes are not
    // available to files.
    const int64_t reserved = 4608 + 2048;
    EXPECT_EQ(bytes->Segment(0)->DisplayValue(), QString::number(size));
    EXPECT_EQ(bytes->Segment(1)->LegendText(), QStringLiteral(" reserved+FAT size (%1 bytes)").arg(reserved));
    EXPECT_EQ(bytes->Segment(2)->LegendText(), QStringLiteral(" used image size (16384 bytes)"));
    EXPECT_EQ(bytes->Segment(3)->DisplayValue(), QString::number(size - reserved - 16384));
    // The reserved and used angles are cut down to whole degrees. The free slice gets what is left
    // of 360 instead of a division of its own, since three rounded-down angles could leave a gap
    // in the circle.
    EXPECT_EQ(bytes->Segment(1)->Angle(), static_cast<int>(reserved * 360 / size));
    EXPECT_EQ(bytes->Segment(2)->Angle(), static_cast<int>(16384 * 360 / size));
    EXPECT_EQ(bytes->Segment(3)->Angle(), 360 - bytes->Segment(1)->Angle() - bytes->Segment(2)->Angle());

    // Painted: the used quarter from 12 to 3 o'clock, the free rest.
    fat->resize(200, 260);
    const QImage picture = fat->Render();
    // The same sampling as FaceAt in the cake fixture, but for a widget 260 pixels high.
    auto faceAt = [&](int angle) {
        const QPointF centre = (fat->RimPoint(90, 200, 260) + fat->RimPoint(270, 200, 260)) / 2;
        return picture.pixelColor(((fat->RimPoint(angle, 200, 260) + centre) / 2).toPoint());
    };
    EXPECT_TRUE(Near(faceAt(45), Blue));
    EXPECT_TRUE(Near(faceAt(180), Aqua));
    EXPECT_TRUE(Near(faceAt(300), Aqua));
}

TEST(DiskProperties, AnImageClaimingMoreThanItHoldsKeepsEveryAngleWithinTheCake) {
    auto image = SampleDisk();
    // Files naming far more blocks than the image has (a broken directory can do this).
    for (int i = 0; i < 4; ++i)
        image->Files.push_back(std::make_unique<Tcommondiskfile>(RawBytes(), 1, Tblocknumbers(200, 5), false));
    // The premise of the test: unless the files claim more than the image holds, the limits on the
    // angles are not reached. The directory is not read again after the files are added, as that
    // would rebuild the list without them.
    ASSERT_GT(image->UsedBytes(image->BlockSize()), image->ImageSize());
    const TDiskUsage u = DiskUsageOf(*image);
    for (int angle : {u.UsedEntriesAngle, u.FreeEntriesAngle, u.ReservedAngle, u.UsedAngle, u.FreeAngle}) {
        EXPECT_GE(angle, 0);
        EXPECT_LE(angle, 360);
    }
    // The claimed use would come to more than a full turn, so its angle stops at 360, and the
    // negative free size gives 0 degrees. The sizes themselves are not limited.
    EXPECT_EQ(u.UsedAngle, 360);
    EXPECT_EQ(u.FreeAngle, 0);
    EXPECT_LT(u.FreeSize, 0) << "the value still tells what the image claims";
}

TEST(DiskProperties, NoImageShowsTheErrorBox) {
    TScriptedUserInterface ui;
    // Declared after ui so that it is destroyed first and the scripted interface outlives the
    // scope that refers to it.
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    ShowDiskPropertiesOf(doc, nullptr);
    ShowDiskImageOf(doc, nullptr);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"File must be a disk format!", "File must be a disk format!"}));
}

// ---- The block grid ----

TEST(DiskBlockGrid, RowsColumnsAndCells) {
    // The grid counts its header row and header column among its own rows and columns, while the
    // Qt model under it does not; the checks below go back and forth between the two.
    TDiskBlockGrid grid;
    struct TCase {
        int blocks, stored, rows;
    };
    // Rows are the blocks divided by 16, rounded up, plus the header row: 17 blocks need 2 + 1 = 3
    // rows and 180 need 12 + 1 = 13. A count below 1 is stored as 1, so the grid keeps at least
    // one row of blocks.
    for (const TCase& c : {TCase{16, 16, 2}, TCase{17, 17, 3}, TCase{0, 1, 2}, TCase{-5, 1, 2}, TCase{180, 180, 13}}) {
        grid.SetBlockCount(c.blocks);
        EXPECT_EQ(grid.BlockCount(), c.stored) << c.blocks;
        EXPECT_EQ(grid.RowCount(), c.rows) << c.blocks;
        EXPECT_EQ(grid.model()->rowCount(), c.rows - 1) << c.blocks;
    }
    EXPECT_EQ(grid.ColumnCount(), 17);
    grid.SetBlockCount(17);
    int column = 0;
    int row = 0;
    // Cells are counted with the headers: block 16 is in column 16 % 16 + 1 = 1 and row 16 / 16 +
    // 1 = 2. Block 15 still ends the row before, in column 16.
    ASSERT_TRUE(grid.CellOfBlock(16, column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
    ASSERT_TRUE(grid.CellOfBlock(15, column, row));
    EXPECT_EQ(column, 16);
    EXPECT_EQ(row, 1);
    // Block numbers start at 0, so with 17 blocks the number 17 is the first one without a cell.
    EXPECT_FALSE(grid.CellOfBlock(17, column, row));
    EXPECT_FALSE(grid.CellOfBlock(-1, column, row));
    // The way back: (2 - 1) * 16 + (1 - 1) = 16. Column 0 holds the row headers and gives -1. The
    // method is static and so cannot check its answer against a grid's block count.
    EXPECT_EQ(TDiskBlockGrid::BlockOfCell(1, 2), 16);
    EXPECT_EQ(TDiskBlockGrid::BlockOfCell(0, 2), -1);
    // The model's sections are counted from 0 without the headers. A column shows its offset
    // within the row, and a row shows the number of its first block, 1 * 16 = 16 here.
    EXPECT_EQ(grid.model()->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("+15"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("16"));

    // The inset grows with the cell but is 2 for both 10 and 16, so small cells still keep a
    // margin around the block.
    for (auto [size, inset] : {std::pair{26, 3}, std::pair{10, 2}, std::pair{16, 2}, std::pair{39, 4}}) {
        grid.SetCellSize(size);
        EXPECT_EQ(grid.Inset(), inset) << size;
        EXPECT_GE(grid.DefaultColumnWidth(), size);
        EXPECT_GE(grid.DefaultRowHeight(), size);
        EXPECT_EQ(grid.horizontalHeader()->defaultSectionSize(), grid.DefaultColumnWidth());
    }
    const QFontMetrics fm(grid.font());
    // The header column is as wide as the block count written out, here 17, plus 4 pixels.
    EXPECT_EQ(grid.FixedColumnWidth(), fm.horizontalAdvance(QStringLiteral("17")) + 4);
}

// The steps build on each other, so their order matters: every setter is checked against the
// selection left by the calls before it.
TEST(DiskBlockGrid, SelectionStaysInsideTheBlocks) {
    TDiskBlockGrid grid;
    grid.SetBlockCount(20);
    grid.SetSelectedMin(5);
    grid.SetSelectedMax(9);
    EXPECT_EQ(grid.SelectedMin(), 5);
    EXPECT_EQ(grid.SelectedCount(), 5);
    EXPECT_EQ(grid.SelectedMax(), 9);
    // Setting the end changes the count and keeps the start. 40 is cut to the last block, 19,
    // which makes the selection 5 to 19, or 15 blocks.
    grid.SetSelectedMax(40);
    EXPECT_EQ(grid.SelectedMax(), 19);
    grid.SetSelectedMin(18);
    EXPECT_EQ(grid.SelectedMin(), 5) << "no room for 15 blocks from 18";
    // An empty selection fits anywhere, so the start is now held back by the block count alone: 30
    // becomes 20, one past the last block. With 15 blocks selected, a start that did not fit was
    // refused and the old one kept.
    grid.SetSelectedCount(0);
    grid.SetSelectedMin(30);
    EXPECT_EQ(grid.SelectedMin(), 20);
    // An end before the start gives an empty selection, not a negative count.
    grid.SetSelectedMax(-3);
    EXPECT_EQ(grid.SelectedCount(), 0);
}

TEST(DiskBlockGrid, CellsDrawTheirKindAndAskForEveryCellOfTheLastRow) {
    TDiskBlockGrid grid;
    grid.SetBlockCount(17);
    grid.SetCellSize(26);
    std::set<int> asked;
    // For cells after the last block the handler leaves the type as it was passed in, so drawing
    // block 20 shows what the grid assumes by itself.
    grid.OnGetBlockType = [&](TDiskBlockGrid&, int block, TDiskBlockType& type, QString& text, bool& selected) {
        asked.insert(block);
        if (block < 17) type = block == 3 ? dbreserved : dbused;
        if (block == 4) text = QStringLiteral("1");
        if (block == 5) selected = true;
    };
    QImage image(26, 26, QImage::Format_RGB32);
    auto draw = [&](int block) {
        // Black makes a pixel that the cell does not paint stand out from the base colour expected
        // there.
        image.fill(Qt::black);
        QPainter p(&image);
        grid.DrawBlockCell(p, QRect(0, 0, 26, 26), block);
    };
    const QColor base = grid.palette().color(QPalette::Base);
    draw(2);
    EXPECT_EQ(image.pixelColor(1, 1), base);
    EXPECT_EQ(image.pixelColor(13, 13), grid.UsedColor);
    // A cell of 26 has an inset of 3, so the outline runs at x = 3 and x = 2 still shows the
    // background.
    EXPECT_EQ(image.pixelColor(3, 13), grid.palette().color(QPalette::WindowText)) << "the outline at the inset";
    EXPECT_EQ(image.pixelColor(2, 13), base);
    draw(3);
    EXPECT_EQ(image.pixelColor(13, 13), grid.ReservedColor);
    draw(5);
    EXPECT_EQ(image.pixelColor(1, 1), grid.palette().color(QPalette::Highlight));
    draw(20);
    EXPECT_EQ(image.pixelColor(13, 13), base) << "dbnone leaves the cell plain";

    // Grabbing the widget paints it without showing it. Seventeen blocks fill two rows of 16
    // cells, so the handler must be asked for 0 to 31, including the 15 cells that have no block.
    grid.resize(600, 200);
    grid.grab();
    for (int b = 0; b < 32; ++b) EXPECT_TRUE(asked.count(b)) << b;
}

TEST(DiskBlockGrid, ClicksReportBlocksButNotHeaders) {
    TDiskBlockGrid grid;
    grid.SetBlockCount(40);
    grid.resize(600, 300);
    grid.show();
    // Lets the pending layout finish, so that BlockRect gives the final positions for the clicks.
    QApplication::processEvents();
    std::vector<int> clicked, doubled;
    grid.OnBlockClick = [&](TDiskBlockGrid&, int b) { clicked.push_back(b); };
    grid.OnBlockDblClick = [&](TDiskBlockGrid&, int b) { doubled.push_back(b); };
    // Sends a press and a release straight to the widget. Delivery is synchronous, so the handlers
    // have run by the time the call returns.
    auto click = [](QWidget* w, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(w, &release);
    };
    click(grid.viewport(), grid.BlockRect(21).center());
    // This click and the next land on the first column's and the first row's header; neither may
    // add a block to the list.
    click(grid.horizontalHeader()->viewport(), QPoint(grid.DefaultColumnWidth() / 2, 3));
    click(grid.verticalHeader()->viewport(), QPoint(3, grid.DefaultRowHeight() / 2));
    EXPECT_EQ(clicked, std::vector<int>{21});
    // Passing true reports the position as a double click, which goes to the other handler.
    grid.ClickAt(grid.BlockRect(33).center(), true);
    EXPECT_EQ(doubled, std::vector<int>{33});
    grid.FocusBlock(35);
    // The current index counts without headers, so block 35 is row 2 and column 3: 2 * 16 + 3.
    EXPECT_EQ(grid.currentIndex().row() * 16 + grid.currentIndex().column(), 35);
}

// ---- The content views ----

class DiskContent : public ::testing::Test {
protected:
    void SetUp() override {
        image = SampleDisk();
        form.Open(*image);
    }
    QString Caption(int row) const { return form.FileList()->topLevelItem(row)->text(0); }
    void Select(int row) { form.FileList()->setCurrentItem(form.FileList()->topLevelItem(row)); }
    // Resets the results before asking, so that a value left from an earlier block cannot pass for
    // an answer.
    void Kind(int block, TDiskBlockType& type, QString& text, bool& selected) const {
        type = dbnone;
        text.clear();
        selected = false;
        form.GetBlockType(block, type, text, selected);
    }

    // Declared before the form so that it is destroyed after it; the form is opened on this image
    // and needs it until then.
    std::unique_ptr<TDSKImage> image;
    Tdiskimagecontentform form;
};

TEST_F(DiskContent, EntriesListWithTheirPartNumbers) {
    // The list has one row for each of the 64 directory entries, used or not, so a row number is
    // also an entry number. A file with several extents fills several rows and gets part numbers;
    // ABC.BIN has one extent and so no number.
    ASSERT_EQ(form.FileList()->topLevelItemCount(), 64);
    EXPECT_EQ(Caption(0), QStringLiteral("ABC.BIN"));
    EXPECT_EQ(Caption(1), QStringLiteral("NAME.EXT (1)"));
    EXPECT_EQ(Caption(2), QStringLiteral("NAME.EXT (2)"));
    EXPECT_EQ(Caption(3), QStringLiteral("NAME.EXT (3)"));
    EXPECT_EQ(Caption(4), QStringLiteral("<empty>"));
    EXPECT_EQ(form.BlockGrid()->BlockCount(), 180);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Disk image content..."));
    // Gives the place of a block in a file's list, counted from 1, and skips numbers below the
    // first data block, the last argument. In {0, 2, 3, 4} the 0 does not count, so block 4 is
    // third. 0 means that the block is not part of the file, as for 9, or lies below the first
    // data block.
    EXPECT_EQ(Tdiskimagecontentform::BlockFileNumber(4, {0, 2, 3, 4}, 2), 3);
    EXPECT_EQ(Tdiskimagecontentform::BlockFileNumber(0, {0, 2, 3, 4}, 2), 0);
    EXPECT_EQ(Tdiskimagecontentform::BlockFileNumber(9, {2, 3}, 2), 0);
}

// Follows one selection through the three places that show it: the status line, the coloured areas
// of the byte view and the cells of the block grid.
TEST_F(DiskContent, SelectingAFileMarksItsBlocksAndBytes) {
    const int fixed = form.FixedAreaCount();
    Tdisksections system;
    image->SystemSections(system);
    // The fixed areas are the directory and system sections, which stay whatever is selected. A
    // file's areas come on top of this number.
    EXPECT_EQ(fixed, 1 + static_cast<int>(system.size())) << "one directory section, no reserved entries";
    const TByteTable& table = form.ByteEditor1()->Table();
    EXPECT_EQ(table.DataSize(), image->ImageSize());
    EXPECT_EQ(table.AreaAt(4608)->CellColor(), 0xFFFF00u);

    Select(0);
    EXPECT_EQ(form.StatusBar2()->currentMessage(),
              QStringLiteral("Selected file: \"ABC.BIN\",  Used size: 3072,  Used blocks: 3"));
    // Each block gets an area of its own, even though blocks 2, 3 and 4 follow one another.
    EXPECT_EQ(table.AreaCount(), fixed + 3);
    for (int32_t b : {2, 3, 4}) {
        // A byte 100 into the block shows that the area covers its inside and not just its first
        // byte.
        const TByteArea* area = table.AreaAt(static_cast<int>(image->BlockOffset(b)) + 100);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->CellColor(), 0x0000FFu);
        EXPECT_EQ(area->TextColor(), 0xFFFFFFu);
    }
    // Block 5 is in use, but by the other file, so it has no area while ABC.BIN is selected.
    EXPECT_EQ(table.AreaAt(static_cast<int>(image->BlockOffset(5))), nullptr);
    TDiskBlockType type;
    QString text;
    bool selected;
    for (int b : {2, 3, 4}) {
        Kind(b, type, text, selected);
        EXPECT_EQ(type, dbused);
        EXPECT_TRUE(selected);
        // The text is the block's place in the selected file, so blocks 2, 3 and 4 show 1, 2 and
        // 3.
        EXPECT_EQ(text, QString::number(b - 1));
    }
    Kind(5, type, text, selected);
    EXPECT_EQ(type, dbused);
    EXPECT_FALSE(selected);
    Kind(100, type, text, selected);
    EXPECT_EQ(type, dbfree);
    Kind(0, type, text, selected);
    EXPECT_EQ(type, dbreserved);
    EXPECT_FALSE(selected);
    // The image has blocks 0 to 179, so 180 is the first number past the end.
    Kind(180, type, text, selected);
    EXPECT_EQ(type, dbnone);

    // Another file: the first one's areas go, the directory's stays.
    Select(3);
    // Row 3 is the last extent of NAME.EXT with the single block 37, so one area replaces the
    // three of ABC.BIN. The directory's area keeps index 0.
    EXPECT_EQ(table.AreaCount(), fixed + 1);
    EXPECT_EQ(table.Area(0)->Start(), 4608);
    EXPECT_EQ(table.Area(0)->CellColor(), 0xFFFF00u);
    EXPECT_EQ(form.StatusBar2()->currentMessage(),
              QStringLiteral("Selected file: \"NAME.EXT (3)\",  Used size: 1024,  Used blocks: 1"));
}

TEST_F(DiskContent, ClickingBlocksSelectsTheirFileOrTheReservedArea) {
    // Block 22 lies in the second extent, blocks 21 to 36, so the click selects that entry's row
    // and not the first row of the file.
    form.BlockClick(22);
    EXPECT_EQ(form.SelectedRow(), 2);
    EXPECT_TRUE(form.StatusBar2()->currentMessage().startsWith(QStringLiteral("Selected file: \"NAME.EXT (2)\"")));
    // A free block belongs to no entry, so the click clears the selection and the status line with
    // it.
    form.BlockClick(100);
    EXPECT_EQ(form.SelectedRow(), -1);
    EXPECT_TRUE(form.StatusBar2()->currentMessage().isEmpty());
    // Blocks 0 and 1 hold the directory. They are marked and numbered together like the blocks of
    // a file, but no row of the list is selected.
    form.BlockClick(1);
    EXPECT_TRUE(form.ReservedMarked());
    TDiskBlockType type;
    QString text;
    bool selected;
    for (int b : {0, 1}) {
        Kind(b, type, text, selected);
        EXPECT_EQ(type, dbreserved);
        EXPECT_TRUE(selected);
        EXPECT_EQ(text, QString::number(b + 1));
    }
    // The reserved mark and a selected file exclude each other, so choosing a file takes the mark
    // away.
    form.BlockClick(3);
    EXPECT_FALSE(form.ReservedMarked());
    EXPECT_EQ(form.SelectedRow(), 0);
}

TEST_F(DiskContent, DoubleClickShowsOneBlock) {
    RawBytes shown;
    int first = -1, last = -1;
    // The hook receives the bytes with the first and last block number. For a double click both
    // numbers are the same.
    form.ShowBlockHook = [&](const RawBytes& bytes, int f, int l) {
        shown = bytes;
        first = f;
        last = l;
    };
    form.BlockDblClick(5);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 5);
    // The fill from PlusThreeDisk shows that the bytes come from block 5 and that exactly one
    // block was read.
    EXPECT_EQ(shown, RawBytes(1024, '\x05'));

    TBlockContentForm block;
    block.Fill(shown, 5, 5);
    EXPECT_EQ(block.windowTitle(), QStringLiteral("Block no. 5 ..."));
    EXPECT_EQ(block.ByteEditor()->Table().DataSize(), 1024);
    block.Fill(RawBytes(2048, 'x'), 5, 6);
    EXPECT_EQ(block.windowTitle(), QStringLiteral("Blocks no. 5 to 6 ..."));
}

TEST_F(DiskContent, ClosingLetsGoOfTheImage) {
    Select(0);
    form.Close();
    // The grid stores at least one block, so a closed form shows 1 and not 0.
    EXPECT_EQ(form.BlockGrid()->BlockCount(), 1);
    EXPECT_EQ(form.ByteEditor1()->Table().DataSize(), 0);
    EXPECT_EQ(form.ByteEditor1()->Table().AreaCount(), 0);
    EXPECT_EQ(form.FileList()->topLevelItemCount(), 0);
    TDiskBlockType type = dbnone;
    QString text;
    bool selected = false;
    // A block number that was valid while the image was open must now leave the type at dbnone.
    form.GetBlockType(5, type, text, selected);
    EXPECT_EQ(type, dbnone);
}

// An MGT directory lies in four separate sections, unlike the single one of the +3 disk, so this
// checks that rebuilding the areas for a new selection keeps them all.
TEST(DiskContentMgt, EveryDirectorySectionKeepsItsAreaThroughSelections) {
    TMGTimage image(1);
    // An image of zeros has no files, so every row is empty and every data block is free.
    image.ImageBytes.assign(MgtImageSize, '\0');
    image.ReadDirectory();
    Tdisksections directory, system;
    image.DirectorySections(directory);
    image.SystemSections(system);
    ASSERT_EQ(directory.size(), 4u);
    Tdiskimagecontentform form;
    form.Open(image);
    const TByteTable& table = form.ByteEditor1()->Table();
    ASSERT_EQ(form.FixedAreaCount(), static_cast<int>(directory.size() + system.size()));
    // The directory sections come first in the table and in their own order, so area i belongs to
    // section i. A failed ASSERT leaves the lambda but not the test.
    auto expectSections = [&](const char* when) {
        ASSERT_GE(table.AreaCount(), form.FixedAreaCount()) << when;
        for (size_t i = 0; i < directory.size(); ++i) {
            EXPECT_EQ(table.Area(static_cast<int>(i))->Start(), directory[i].Offset) << when;
            EXPECT_EQ(table.Area(static_cast<int>(i))->CellColor(), 0xFFFF00u) << when;
        }
    };
    form.FileList()->setCurrentItem(form.FileList()->topLevelItem(0));
    EXPECT_EQ(form.StatusBar2()->currentMessage(), QStringLiteral("Selected file: \"<empty>\""));
    expectSections("selected");
    // A free data block clears the selection, which is the second way the areas are rebuilt.
    form.BlockClick(image.FirstDataBlock() + 10);
    EXPECT_EQ(form.SelectedRow(), -1);
    expectSections("deselected");
    form.BlockClick(0);
    expectSections("reserved marked");
}

// Every road to a change of the bytes, in both read-only byte views.
void ExpectNoByteChanges(TByteEditor& editor) {
    TScriptedUserInterface ui;
    // Every question is answered with yes, and the queries below supply valid input, so a refusal
    // has to come from the editor and not from a cancelled dialog.
    ui.answers = {TAnswer::Yes, TAnswer::Yes};
    TUserInterfaceScope scope(ui);
    test::TempDir dir;
    const std::string file = (dir / "in.bin").string();
    test::WriteFile(file, RawBytes(10, 'z'));
    editor.resize(600, 300);
    editor.show();
    QApplication::processEvents();
    const RawBytes before = editor.Table().DataBlock();
    // With no bytes to begin with, the comparison at the end would prove little.
    ASSERT_FALSE(before.empty());
    editor.InputQuery = [](const QString&, const QString&, QString& text) {
        text = QStringLiteral("7");
        return true;
    };
    editor.SequenceQuery = [](int, const QString&, int& repetitions, RawBytes& bytes) {
        repetitions = 2;
        bytes = "ab";
        return true;
    };
    // The file exists and holds 10 bytes, so a failing insert, add or open cannot be blamed on the
    // path.
    editor.FileQuery = [&](bool) { return QString::fromStdString(file); };
    editor.Table().SetSelStart(3);
    editor.Table().SetSelStop(3);
    // Sends the press and the release with the same text; keys such as Return and Delete are sent
    // without any.
    auto key = [&](int k, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(&editor, &release);
    };
    key(Qt::Key_5, QStringLiteral("5"));
    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    key(Qt::Key_Backspace);
    editor.ChangeValue();
    EXPECT_FALSE(editor.Table().CanChangeValue(3));
    EXPECT_FALSE(editor.Table().ApplyChangeAnswer(3, "7"));
    EXPECT_FALSE(editor.DeleteSelection());
    EXPECT_FALSE(editor.InsertBuffer(ics_small));
    EXPECT_FALSE(editor.AddBuffer(ics_small));
    EXPECT_FALSE(editor.InsertFile(false));
    EXPECT_FALSE(editor.AddFile());
    EXPECT_FALSE(editor.OpenFile(false));
    EXPECT_FALSE(editor.Table().InsertBytes("xy"));
    EXPECT_FALSE(editor.Table().AddBytes("xy"));
    // The keys and ChangeValue return nothing that is checked, so a change made by them would show
    // up here.
    EXPECT_EQ(editor.Table().DataBlock(), before);
    editor.hide();
}

TEST_F(DiskContent, NoByteChangesInEitherByteView) {
    {
        // The inner block ends this trace before the second view is tested, so a failure names the
        // right one.
        SCOPED_TRACE("image bytes");
        ExpectNoByteChanges(*form.ByteEditor1());
    }
    TBlockContentForm block;
    block.Fill(RawBytes(1024, '\x05'), 5, 5);
    SCOPED_TRACE("block bytes");
    ExpectNoByteChanges(*block.ByteEditor());
}

// ---- The main window's disk menu ----

class DiskMenu : public test::TarnwickFormsTest {
protected:
    // Triggers an action and closes the dialog it opens; the dialog's caption, empty for none.
    QString Run(const char* name) {
        QString caption;
        // The timer has to be set before the action is triggered: a modal dialog keeps trigger
        // from returning, and the timer fires inside the dialog's own event loop, reads it and
        // closes it.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                caption = modal->windowTitle();
                if (TCustomDialogResizing* r = TCustomDialogResizing::OfWindow(modal)) scaling = r->IconScaling();
                modal->close();
            }
        });
        QAction* action = W().Action(QString::fromLatin1(name));
        EXPECT_TRUE(action->isEnabled()) << name;
        action->trigger();
        // Without a dialog the timer is still waiting here. It must run before the return, because
        // it refers to the local caption.
        QApplication::processEvents();
        return caption;
    }
    // The icon size of the last dialog that Run closed. It starts at medium, which no check
    // expects, so small or large must have been read from a dialog.
    Ticonscaling scaling = ics_medium;
};

TEST_F(DiskMenu, BothViewsOpenForADiskDocumentOnly) {
    // The new document is not a disk yet, so both actions report an error and open nothing.
    EXPECT_TRUE(Run("ShowDiskProperties").isEmpty());
    EXPECT_TRUE(Run("ShowDiskImageAction").isEmpty());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"File must be a disk format!", "File must be a disk format!"}));
    ui.messages.clear();
    NewDskImage(W().SpectrumFile(), 0, 0);
    W().SpectrumFile().SetModified(false);
    EXPECT_EQ(Run("ShowDiskProperties"), QStringLiteral("Disk properties ..."));
    EXPECT_EQ(Run("ShowDiskImageAction"), QStringLiteral("Disk image content..."));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(scaling, ics_small);
    // Made on demand, the views take the main window's size.
    W().ApplyIconScaling(ics_large);
    EXPECT_EQ(Run("ShowDiskProperties"), QStringLiteral("Disk properties ..."));
    EXPECT_EQ(scaling, ics_large);
    EXPECT_EQ(Run("ShowDiskImageAction"), QStringLiteral("Disk image content..."));
    EXPECT_EQ(scaling, ics_large);
}

// Compares the properties of the document still open after saving with those of the same file read
// back, for three disk formats.
TEST_F(DiskMenu, PropertiesRightAfterSavingANewDiskShowItAsWritten) {
    ASSERT_TRUE(FindReader(wendletapefile) && FindWriter(dskfile));
    RawBytes data(3000, '\x5A');
    const std::string tape = (files / "in.tap").string();
    // A tape file of two blocks, the header and its 3000 bytes of data, enough to need more than
    // two blocks of 1K.
    test::WriteFile(tape, test::TapBlock(0, test::TapeHeader(3, "code", 3000, 32768, 32768)) + test::TapBlock(0xFF, data));
    // The legends of both cakes, read while the dialog is open.
    auto legends = [&] {
        std::vector<std::string> texts;
        // As in Run, the timer reads and closes the dialog from within its event loop. Each text
        // is joined with the angle, so one comparison covers both.
        QTimer::singleShot(0, [&] {
            if (auto* form = dynamic_cast<TDiskPropertiesForm*>(QApplication::activeModalWidget())) {
                for (TCakeDiagram* cake : {form->FATCakeDiagram(), form->ImageCakeDiagram()})
                    for (int i = 0; i < cake->SegmentCount(); ++i)
                        texts.push_back(cake->Segment(i)->LegendText().toStdString() + " " +
                                        std::to_string(cake->Segment(i)->Angle()));
                form->close();
            }
        });
        W().Action(QStringLiteral("ShowDiskProperties"))->trigger();
        QApplication::processEvents();
        return texts;
    };
    struct Case {
        const char* name;
        blocktypes format;
        int headers;        // the header changer's group
        const char* first;  // the format block's first value, when it needs one
    } cases[] = {
        {"new.dsk", dskformat_180k_plus3, 2, "1"},
        {"new.trd", trdformat_ds80tracks, 3, nullptr},
        {"new.mgt", mgtformat, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tape's code file with the disk's headers and a disk format in front: a new disk.
        W().OpenFile(true, tape, true);
        SelectBlockRange(W().SpectrumFile(), 0, W().SpectrumFile().BlockCount() - 1);
        // The callback chooses the group of headers and returns true to accept the change.
        ASSERT_TRUE(ChangeBlockHeaders(0, W().SpectrumFile(), wendletapefile, [&](int& group) {
            group = c.headers;
            return true;
        }, nullptr));
        {
            // The format block is built in a document of its own and then pasted at position 0,
            // ahead of the file's blocks.
            TSpectrumFile format;
            TComposerCore core(format);
            ASSERT_TRUE(core.SelectBlockType(c.format));
            if (c.first) core.SetRowValue(1, c.first, false, false, true);
            ASSERT_TRUE(core.BuildBlock()) << (ui.messages.empty() ? "" : ui.messages.back());
            int at = 0;
            PasteBlocks(W().SpectrumFile(), format, at, false, false, false);
        }
        const std::string disk = (files / c.name).string();
        W().FileDialogHook = [&](const TFileDialogSetup&, bool) { return disk; };
        // Set again for each format, because answers used up by one save are not there for the
        // next.
        ui.answers = {TAnswer::Yes, TAnswer::Yes};
        ASSERT_TRUE(W().SaveAs()) << (ui.messages.empty() ? "" : ui.messages.back());
        // Read before the file is opened again, while the document is still the one that was
        // saved.
        const std::vector<std::string> saved = legends();
        W().OpenFile(true, disk, true);
        const std::vector<std::string> reopened = legends();
        // Three segments of the entries cake and four of the image cake. Index 5 is therefore the
        // third of the image cake, the used size.
        ASSERT_EQ(reopened.size(), 7u);
        // Two equal lists could both report an empty disk, so the used size is checked on its own
        // as well.
        EXPECT_EQ(reopened[5].find("used image size (0 bytes)"), std::string::npos) << reopened[5];
        EXPECT_EQ(saved, reopened);
    }
}

// ---- Sizes ----

// Every visible widget lies inside the form and no label's text is cut.
void ExpectFits(QWidget* form, const std::string& what) {
    SCOPED_TRACE(what);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Skips separate windows, which have their own place on the screen, and widgets that would
        // stay hidden even with the form shown.
        if (w->isWindow() || !w->isVisibleTo(form)) continue;
        // Nested widgets have positions relative to their parents, so the corner is mapped to the
        // form before the comparison.
        const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
        EXPECT_TRUE(form->rect().contains(r)) << w->metaObject()->className() << " " << w->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
    }
}

TEST(DiskViewSizes, DialogsFitAtEverySize) {
    auto image = SampleDisk();
    const char* const names[] = {"Small", "Medium", "Large"};
    // The number of the scaling also indexes names and cells, so both arrays must follow the order
    // of the enumeration and have an entry for each of its values.
    for (int s = 0; s < IconScalingCount; ++s) {
        const auto scaling = static_cast<Ticonscaling>(s);
        TDiskPropertiesForm properties;
        properties.Fill(*image);
        properties.DialogResizer()->SetIconScaling(scaling);
        properties.show();
        QApplication::processEvents();
        ExpectFits(&properties, std::string("properties ") + names[s]);
        // The two panels share the width; one pixel is allowed for an odd number that cannot be
        // halved.
        EXPECT_NEAR(properties.FATPanel()->width(), properties.ImagePanel()->width(), 1);
        for (TCakeDiagram* cake : {properties.FATCakeDiagram(), properties.ImageCakeDiagram()})
            EXPECT_LE(cake->LegendWidth(), cake->width()) << names[s] << ": legend cut";

        Tdiskimagecontentform content;
        content.Open(*image);
        content.DialogResizer()->SetIconScaling(scaling);
        content.show();
        QApplication::processEvents();
        ExpectFits(&content, std::string("content ") + names[s]);
        // The cell is 26 at Small, one and a half times that at Medium and twice that at Large.
        const int cells[] = {26, 39, 52};
        EXPECT_EQ(content.BlockGrid()->CellSize(), cells[s]) << names[s];
        TDiskBlockGrid* grid = content.BlockGrid();
        EXPECT_GE(grid->viewport()->width(), grid->DefaultColumnWidth() * 16) << names[s] << ": all columns in view";
        // Going back must give 26 again, so the size has to be worked out from the base and not
        // from the last scaled value, where rounding could add up.
        content.DialogResizer()->SetIconScaling(ics_small);
        EXPECT_EQ(content.BlockGrid()->CellSize(), 26) << "back at Small";
        content.Close();
    }
}

}  // namespace
}  // namespace vc

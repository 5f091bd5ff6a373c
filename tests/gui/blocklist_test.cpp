// Large edits in Tarnwick's block list: 20,000 blocks pasted into and deleted from a list of
// 100,000 rows, with the selection following, in well under the time a user would wait.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "controls/blocklistview.h"
#include "model/selection.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/qt/blockclipboard.h"
#include "platform/registry.h"
#include "support/testsupport.h"
#include "tarnwick_fixture.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

using TarnwickLargeEdits = test::TarnwickFormsTest;

// Runs large and scattered edits through the main form's paste and delete actions and the list
// view's selection calls. After an edit the document, the view's row count and the selection must
// agree, since the view follows the document and the edits work on the selected rows. Blocks to
// paste travel by the clipboard from a second TSpectrumFile. The time limits cover the event
// processing after an action too, so work the view puts off is counted.
TEST_F(TarnwickLargeEdits, TwentyThousandBlocksPastedIntoAHundredThousandAndDeletedAgain) {
    TSpectrumFile& doc = W().SpectrumFile();
    // The pair BeginUpdate and EndUpdate brackets the filling, so the list need not follow 100,000
    // single additions.
    doc.BeginUpdate();
    doc.Reserve(120000);
    // The last argument is true for odd i and ties the block to the one before, so rows 60000 and
    // 60001 form one group.
    for (int i = 0; i < 100000; ++i)
        doc.AddDataBlock(standardblock, RawBytes(4, static_cast<char>(i)), 4, -1, i % 2 == 1);
    doc.EndUpdate();
    const int groups = doc.MaxGroupNumber();
    TSpectrumFile copied;
    // These blocks are ungrouped, so each brings a group number of its own; that is where the
    // 20,000 added to groups below comes from.
    for (int i = 0; i < 20000; ++i) copied.AddDataBlock(mcodeblock, RawBytes(16, 'c'), 16, 500, false);
    ASSERT_TRUE(CopyBlocksToClipboard(copied));
    W().show();
    QApplication::processEvents();
    TBlocksListView* view = W().BlocksListView();
    SelectBlock(doc, 60001);  // inside a group: the blocks go before it

    QElapsedTimer timer;
    timer.start();
    W().Action(QStringLiteral("EditPasteAction"))->trigger();
    QApplication::processEvents();
    // Read after processEvents, or the view's queued updates would fall outside the measured time.
    const qint64 pasteMs = timer.elapsed();
    ASSERT_EQ(doc.BlockCount(), 120000);
    EXPECT_EQ(view->model()->rowCount(), 120000);
    EXPECT_EQ(view->SelectedCount(), 20000);
    // The selected row was 60001, but the paste must not split its group: it goes in at 60000, and
    // the old row 60000 moves to 60000 + 20000 = 80000.
    EXPECT_EQ(view->FirstSelectedRow(), 60000);
    EXPECT_EQ(doc.GetBlockType(60000), mcodeblock);
    EXPECT_EQ(doc.GetBlockType(80000), standardblock);
    EXPECT_EQ(doc.MaxGroupNumber(), groups + 20000);

    QAction* remove = W().Action(QStringLiteral("EditDeleteAction"));
    ASSERT_TRUE(remove->isEnabled());
    timer.restart();
    remove->trigger();
    QApplication::processEvents();
    const qint64 deleteMs = timer.elapsed();
    EXPECT_EQ(doc.BlockCount(), 100000);
    EXPECT_EQ(view->model()->rowCount(), 100000);
    // With the pasted rows gone, one row stays selected, at the place where the first deleted one
    // stood.
    EXPECT_EQ(view->SelectedRowList(), std::vector<int>{60000});
    EXPECT_EQ(doc.MaxGroupNumber(), groups);
    for (int i : {59999, 60000, 99999}) EXPECT_EQ(doc.GetBlockType(i), standardblock);
    // Each takes a fraction of a second; row by row they took minutes.
    EXPECT_LT(pasteMs, 3000);
    EXPECT_LT(deleteMs, 3000);
    W().hide();
}

TEST_F(TarnwickLargeEdits, TheListTakesAScatteredSelectionInOneStep) {
    TSpectrumFile& doc = W().SpectrumFile();
    for (int i = 0; i < 10; ++i) doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    TBlocksListView* view = W().BlocksListView();
    // Nine flags for ten rows: the missing last one counts as not selected, which the resize to
    // ten below spells out for the comparison.
    std::vector<bool> flags = {true, true, false, true, false, false, true, true, true};
    view->SetSelectedFlags(flags, 10);
    EXPECT_EQ(view->SelectedRowList(), (std::vector<int>{0, 1, 3, 6, 7, 8}));
    flags.resize(10, false);
    EXPECT_EQ(view->SelectedFlags(10), flags);
    EXPECT_TRUE(view->IsSelected(7));
    EXPECT_FALSE(view->IsSelected(9));
    // Deleting the scattered rows leaves the row where the first one stood selected.
    EXPECT_EQ(DeleteSelectedBlocks(doc, true, false), 6);
    EXPECT_EQ(view->model()->rowCount(), 4);
    EXPECT_EQ(view->SelectedRowList(), std::vector<int>{0});
    // An empty flag list clears the selection.
    view->SetSelectedFlags({}, 4);
    EXPECT_EQ(view->SelectedCount(), 0);
    // Brings the actions' enabled states up to date with the selection just cleared, before one of
    // them is read.
    W().setbuttonstates();
    EXPECT_FALSE(W().Action(QStringLiteral("EditDeleteAction"))->isEnabled());
}

TEST_F(TarnwickLargeEdits, ClipboardBlockDataWithoutBlocksPastesNothing) {
    TSpectrumFile empty;
    // Copying no blocks still puts block data on the clipboard, so ClipboardHasBlocks says yes.
    // The paste itself has to notice that there is nothing to add.
    ASSERT_TRUE(CopyBlocksToClipboard(empty));
    ASSERT_TRUE(ClipboardHasBlocks());
    TSpectrumFile target;
    EXPECT_FALSE(PasteBlocksFromClipboard(target));
    EXPECT_EQ(target.BlockCount(), 0);
    TSpectrumFile& doc = W().SpectrumFile();
    doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
    // Resets the flag after the setup, so that the check below speaks of the paste alone.
    doc.SetModified(false);
    W().Action(QStringLiteral("EditPasteAction"))->trigger();
    EXPECT_EQ(doc.BlockCount(), 1);
    EXPECT_FALSE(doc.Modified);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vc

// The file window on screen: which create actions its host's block types show, the edited row's
// look, double-clicks and the refused commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QToolBar>
#include <QWindow>
#include <QTabBar>
#include <QTemporaryDir>

#include "controls/blocklistview.h"
#include "model/newblocks.h"
#include "platform/registry.h"
#include "quillmere/files/filelistform.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

// The editor behind this window is just the string content_: loading a block copies it there,
// storing copies it back. The document holds two tape programs, "ab" in rows 0 and 1 and "cd" in
// rows 2 and 3, each a header followed by its data.
class FileListForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        // The form is a member and is already built when SetUp runs, so this directory serves what
        // it reads or stores from here on.
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        TFileWindow& w = form_.Window();
        w.OnCanStore = [](blocktypes, const TBlockInfo&) { return true; };
        // Only program blocks can be edited, so of the four rows just 1 and 3 can be opened.
        w.OnIsEditableBlock = [](blocktypes t, const RawBytes*, const TBlockInfo&, int) { return t == programblock; };
        w.OnStoreEditorContent = [this](blocktypes, RawBytes& s, const TBlockInfo&) {
            s = content_;
            return true;
        };
        w.OnLoadBlockIntoEditor = [this](blocktypes, const RawBytes& s, const TBlockInfo&) {
            content_ = s;
            return true;
        };
        TSpectrumFile& doc = form_.Document();
        NewTapeProgramHeader(doc, 2, 0, "one", 0);
        NewDataBlock(doc, programblock, 2, "ab", 0, true);
        NewTapeProgramHeader(doc, 2, 0, "two", 0);
        NewDataBlock(doc, programblock, 2, "cd", 0, true);
        // The blocks were added straight to the document, so the list is told its row count here;
        // selecting and locating rows depend on it.
        form_.List()->SetItemCount(doc.BlockCount());
        form_.resize(700, 300);
    }
    void TearDown() override { SetSettingsDirectory({}); }
    // A name without an action counts as not shown, instead of reaching through a null pointer.
    bool Shown(const char* name) { return form_.Action(name) && form_.Action(name)->isVisible(); }
    bool Enabled(const char* name) {
        // The states are brought up to date with the current selection first, so a test can call
        // this right after Select. The name must belong to an existing action.
        form_.RefreshActions();
        return form_.Action(name)->isEnabled();
    }
    void Select(int row) {
        // One flag for each block with a single one set, so this replaces the selection and does
        // not extend it. The row must be below the block count.
        std::vector<bool> flags(static_cast<size_t>(form_.Document().BlockCount()), false);
        flags[static_cast<size_t>(row)] = true;
        form_.List()->SetSelectedFlags(flags, static_cast<int>(flags.size()));
    }

    QTemporaryDir settings_;
    TScriptedUserInterface ui_;
    // Declared after ui_, which it refers to, and before form_, so that the scripted answers are
    // in place for the form's whole life.
    TUserInterfaceScope scope_{ui_};
    Tfilelistform form_;
    RawBytes content_;
};

TEST_F(FileListForm, TheHostsBlockTypesChooseTheCreateActions) {
    EXPECT_EQ(form_.windowTitle(), "File window ...");
    form_.SetEditableBlockTypes({programblock});
    for (const char* a : {"CreateProgramHeaderAction", "CreateProgramBlockAction", "CreateVariablesBlockAction"})
        EXPECT_TRUE(Shown(a)) << a;
    for (const char* a : {"CreateScreensHeaderAction", "CreateScreensBlockAction", "CreateColouredCharMapAction",
                          "CreateCtileBlockAction", "TransformAction", "HeaderChangerAction"})
        EXPECT_FALSE(Shown(a)) << a;
    form_.Window().OnGetFileType = [] { return wendletapefile; };
    form_.Window().OnConfirmLeave = [] { return true; };
    // The new list replaces the old one and does not add to it, so the program actions shown
    // before are hidden again, as checked below.
    form_.SetEditableBlockTypes({screensblock, colouredcharmap, ctileblock});
    for (const char* a : {"CreateScreensHeaderAction", "CreateScreensBlockAction", "CreateColouredCharMapAction",
                          "CreateTransparentCharMapAction", "TransformAction", "CreateCtileBlockAction",
                          "CreateBtileBlockAction", "HeaderChangerAction"})
        EXPECT_TRUE(Shown(a)) << a;
    EXPECT_FALSE(Shown("CreateProgramBlockAction"));
    EXPECT_FALSE(form_.Action("CreateTimexScreensBlockAction")->isEnabled());

    EXPECT_EQ(form_.Tabs()->count(), 1);
    form_.SetShowVisualBlocks(true);
    // An ASSERT, because the text of tab 1 can only be asked for when there is a second tab.
    ASSERT_EQ(form_.Tabs()->count(), 2);
    EXPECT_EQ(form_.Tabs()->tabText(1), "visual blocks list");
}

TEST_F(FileListForm, DoubleClickOpensAndTheEditedRowIsYellow) {
    // The list has to be laid out on screen before its row rectangles and pixels mean anything.
    form_.show();
    const QModelIndex row3 = form_.List()->model()->index(3, 1);
    // Sends the view's own signal with the index, so no mouse position is needed.
    emit form_.List()->doubleClicked(row3);
    EXPECT_EQ(form_.Window().EditedIndex(), 3);
    EXPECT_EQ(content_, "cd");
    // Not selected, the edited row shows its own background.
    Select(0);
    form_.RefreshActions();
    const QRect r = form_.List()->visualRect(row3);
    const QImage shot = form_.List()->viewport()->grab().toImage();
    // Sampled one pixel below the row's top edge, at its middle, to meet the background and not
    // the text.
    EXPECT_EQ(QColor(shot.pixel(r.center().x(), r.top() + 1)), QColor(Qt::yellow));
    const QRect r1 = form_.List()->visualRect(form_.List()->model()->index(2, 1));
    EXPECT_NE(QColor(shot.pixel(r1.center().x(), r1.top() + 1)), QColor(Qt::yellow));
    // The edited row carries its mark in the first column, selected or not; no other row does.
    auto marked = [this](int row) {
        // Only the cell in the first column is grabbed, so the scan starts at 0, 0 and a yellow
        // background in other columns plays no part.
        const QRect cell = form_.List()->visualRect(form_.List()->model()->index(row, 0));
        const QImage image = form_.List()->viewport()->grab(cell).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == EditedMarkColour) return true;
        return false;
    };
    EXPECT_TRUE(marked(3));
    // Selected, the row can no longer be told by its background, so the mark has to do it.
    Select(3);
    form_.RefreshActions();
    EXPECT_TRUE(marked(3)) << "also while selected";
    for (int row : {0, 1, 2}) EXPECT_FALSE(marked(row)) << row;
    form_.hide();
}

// Above its owner (a tool window of it) but not above everything: the program's modal dialogs
// and other programs come over it.
TEST(FileListWindow, IsAToolWindowOfItsOwnerAndNotAboveAllWindows) {
    QWidget owner;
    owner.setGeometry(20, 20, 300, 200);
    owner.show();
    // Declared after its parent and therefore destroyed first. In the other order the owner would
    // try to delete a child that lives on the stack.
    Tfilelistform form(&owner);
    // Qt::Tool is made of several bits and testFlag asks for all of them, so a plain window would
    // not pass.
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form.show();
    // The native window exists only once the form has been shown, so its owner can be compared no
    // earlier.
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(form.windowHandle()->transientParent(), owner.windowHandle());
    form.hide();
}

TEST(FileListWindow, OpensBesideItsOwnerNeverOverItsMenuAndFirstRows) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        QRect owner;
        QSize size;
    };
    const int w = area.width(), h = area.height();
    // Each owner leaves room for one solution only. In an area 800 wide, "right" ends at 380 and
    // leaves 420 for a window of 300, and "left" starts at 420. "below" leaves 40 at each side but
    // two thirds of the height, "narrower" leaves 400 for a window that wants 500, and the last
    // leaves 10, so overlapping cannot be avoided.
    const Case cases[] = {
        {"right", QRect(area.left(), area.top(), w / 2 - 20, h / 2), QSize(300, 200)},
        {"left", QRect(area.left() + w / 2 + 20, area.top(), w / 2 - 40, h / 2), QSize(300, 200)},
        {"below", QRect(area.left() + 40, area.top(), w - 80, h / 3), QSize(300, 200)},
        {"narrower", QRect(area.left(), area.top() + 20, w - 400, h - 40), QSize(500, 200)},
        {"over the lower part", QRect(area.left(), area.top(), w - 10, h - 10), QSize(300, 200)},
    };
    for (const Case& c : cases) {
        // Owner and form are made anew for each case, because a window that already has a place
        // keeps it, as the end of this test shows.
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        Tfilelistform form(&owner);
        form.resize(c.size);
        form.show();
        // The frames are compared, not the contents, so title bars and borders may not overlap
        // either.
        const QRect got = form.frameGeometry(), of = owner.frameGeometry();
        const std::string where = c.where;
        EXPECT_TRUE(area.contains(got)) << where;
        if (where == "right") EXPECT_GT(got.left(), of.right()) << where;
        if (where == "left") EXPECT_LT(got.right(), of.left()) << where;
        if (where == "below") EXPECT_GT(got.top(), of.bottom()) << where;
        if (where == "narrower") {
            EXPECT_FALSE(got.intersects(of)) << where;
            EXPECT_LT(got.width(), c.size.width()) << where;
        }
        // When overlapping is unavoidable, the upper third of the owner stays free: for a frame
        // 790 high, the window starts at least 263 below its top.
        if (where == "over the lower part") EXPECT_GE(got.top(), of.top() + of.height() / 3) << where;
        EXPECT_TRUE(form.isVisible());
        form.hide();
    }
    // A place the host gave (the one it stored) is kept.
    QWidget owner;
    owner.setGeometry(area.left(), area.top(), 200, 150);
    owner.show();
    Tfilelistform form(&owner);
    // This sets a position, where the cases above only set a size. The place overlaps the owner
    // and is kept all the same.
    form.setGeometry(area.left() + 30, area.top() + 40, 250, 180);
    form.show();
    EXPECT_EQ(form.geometry(), QRect(area.left() + 30, area.top() + 40, 250, 180));
    form.hide();
}

TEST(FileListWindow, WindowColumnsAndToolbarIconsGrowWithTheSize) {
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    Tfilelistform form(&owner);
    form.resize(300, 200);
    // Taken before any scaling, as the base for the comparison below.
    const int column = form.List()->columnWidth(1);
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("FileToolbar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    form.SetIconScaling(ics_medium);  // before the first show: applied then
    form.show();
    // Medium is one and a half times the base: 300 by 200 becomes 450 by 300, and icons grow from
    // 16 to 24.
    EXPECT_EQ(form.size(), QSize(450, 300));
    EXPECT_EQ(form.List()->columnWidth(1), column * 3 / 2);
    EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    // The block pictures come in the toolbar's size, not stretched from the small ones.
    EXPECT_EQ(form.Action("CreateProgramHeaderAction")->icon().actualSize(QSize(24, 24)), QSize(24, 24));
    // QIcon does not enlarge its pixmaps, so getting 32 for a request of 32 shows that the picture
    // exists in that size.
    EXPECT_EQ(form.Action("CreateProgramHeaderAction")->icon().pixmap(QSize(32, 32)).size(), QSize(32, 32));
    // While shown, a new size keeps the window's place.
    form.move(10, 300);
    const QPoint place = form.pos();
    form.SetIconScaling(ics_large);
    // Large is twice the base size of 300 by 200, not twice the medium size, which would give 900
    // by 600.
    EXPECT_EQ(form.size(), QSize(600, 400));
    EXPECT_EQ(form.pos(), place);
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    form.hide();
}

TEST_F(FileListForm, TheEditedBlockIsNeitherDeletedNorCutNorHandedToAnotherProgram) {
    form_.Window().SelectAndOpenBlock(1);
    Select(1);
    EXPECT_FALSE(Enabled("DeleteAction"));
    EXPECT_FALSE(Enabled("EditCutAction"));
    EXPECT_TRUE(Enabled("EditCopyAction"));
    // Called directly, past the disabled actions: the methods refuse by themselves, each with its
    // own message, and all four blocks stay.
    form_.Delete();
    form_.Cut();
    EXPECT_EQ(ui_.messages, (std::vector<std::string>{EditedBlockNotDeletableMessage, EditedBlockNotDeletableMessage}));
    EXPECT_EQ(form_.Document().BlockCount(), 4);
    // Another block may go elsewhere, but the program is not known here.
    Select(3);
    EXPECT_TRUE(Enabled("DeleteAction"));
    ui_.messages.clear();
    form_.ModifyWithModule(3);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"This function needs Dapplewisp version 2.0 or higher on your system."});
    // Quillmere's own window never offers itself.
    form_.RefreshActions();
    EXPECT_FALSE(form_.Action("ModifyWithQuillmereAction")->isVisible());
}

TEST_F(FileListForm, CopiedBlocksPasteBeforeTheSelectedGroupAndTheEditedBlockStays) {
    form_.Window().SelectAndOpenBlock(3);
    form_.List()->SetSelectedFlags({true, true, false, false}, 4);
    form_.Copy();
    form_.RefreshActions();
    ASSERT_TRUE(form_.Action("EditPasteAction")->isEnabled());
    // Row 3 is the second row of its group, and the paste goes before the whole group at row 2, so
    // header and program are not torn apart.
    Select(3);
    form_.Paste();
    TSpectrumFile& doc = form_.Document();
    ASSERT_EQ(doc.BlockCount(), 6);
    // Two blocks came in before row 3, so the edited block is now row 5. Rows 2 and 3 are the
    // pasted copies.
    EXPECT_EQ(form_.Window().EditedIndex(), 5);
    EXPECT_EQ(doc.GetBlockDataString(5), "cd");
    content_ = "new";
    ASSERT_TRUE(form_.Window().StoreEditorContent());
    EXPECT_EQ(doc.GetBlockDataString(5), "new");
    // Row 3 is where the edited block used to be. With the old index, the store would have
    // overwritten the pasted program there.
    EXPECT_EQ(doc.GetBlockDataString(3), "ab");
}

TEST_F(FileListForm, ClosingOnlyHides) {
    bool told = false;
    form_.OnClose = [&told] { told = true; };
    form_.show();
    // The form ignores the close event and hides itself, so close() returns false although the
    // window is gone from the screen.
    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(told);
    EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace vc::quill

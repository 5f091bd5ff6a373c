// The file window on screen: which create actions its host's block types show, the edited row's
// look, double-clicks and the refused commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>

#include "controls/blocklistview.h"
#include "model/newblocks.h"
#include "platform/registry.h"
#include "quillmere/files/filelistform.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

class FileListForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        TFileWindow& w = form_.Window();
        w.OnCanStore = [](blocktypes, const TBlockInfo&) { return true; };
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
        form_.List()->SetItemCount(doc.BlockCount());
        form_.resize(700, 300);
    }
    void TearDown() override { SetSettingsDirectory({}); }
    bool Shown(const char* name) { return form_.Action(name) && form_.Action(name)->isVisible(); }
    bool Enabled(const char* name) {
        form_.RefreshActions();
        return form_.Action(name)->isEnabled();
    }
    void Select(int row) {
        std::vector<bool> flags(static_cast<size_t>(form_.Document().BlockCount()), false);
        flags[static_cast<size_t>(row)] = true;
        form_.List()->SetSelectedFlags(flags, static_cast<int>(flags.size()));
    }

    QTemporaryDir settings_;
    TScriptedUserInterface ui_;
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
    form_.SetEditableBlockTypes({screensblock, colouredcharmap, ctileblock});
    for (const char* a : {"CreateScreensHeaderAction", "CreateScreensBlockAction", "CreateColouredCharMapAction",
                          "CreateTransparentCharMapAction", "TransformAction", "CreateCtileBlockAction",
                          "CreateBtileBlockAction", "HeaderChangerAction"})
        EXPECT_TRUE(Shown(a)) << a;
    EXPECT_FALSE(Shown("CreateProgramBlockAction"));
    EXPECT_FALSE(form_.Action("CreateTimexScreensBlockAction")->isEnabled());

    EXPECT_EQ(form_.Tabs()->count(), 1);
    form_.SetShowVisualBlocks(true);
    ASSERT_EQ(form_.Tabs()->count(), 2);
    EXPECT_EQ(form_.Tabs()->tabText(1), "visual blocks list");
}

TEST_F(FileListForm, DoubleClickOpensAndTheEditedRowIsYellow) {
    form_.show();
    const QModelIndex row3 = form_.List()->model()->index(3, 1);
    emit form_.List()->doubleClicked(row3);
    EXPECT_EQ(form_.Window().EditedIndex(), 3);
    EXPECT_EQ(content_, "cd");
    // Not selected, the edited row shows its own background.
    Select(0);
    form_.RefreshActions();
    const QRect r = form_.List()->visualRect(row3);
    const QImage shot = form_.List()->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(r.center().x(), r.top() + 1)), QColor(Qt::yellow));
    const QRect r1 = form_.List()->visualRect(form_.List()->model()->index(2, 1));
    EXPECT_NE(QColor(shot.pixel(r1.center().x(), r1.top() + 1)), QColor(Qt::yellow));
}

TEST_F(FileListForm, TheEditedBlockIsNeitherDeletedNorCutNorHandedToAnotherProgram) {
    form_.Window().SelectAndOpenBlock(1);
    Select(1);
    EXPECT_FALSE(Enabled("DeleteAction"));
    EXPECT_FALSE(Enabled("EditCutAction"));
    EXPECT_TRUE(Enabled("EditCopyAction"));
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
    Select(3);
    form_.Paste();
    TSpectrumFile& doc = form_.Document();
    ASSERT_EQ(doc.BlockCount(), 6);
    EXPECT_EQ(form_.Window().EditedIndex(), 5);
    EXPECT_EQ(doc.GetBlockDataString(5), "cd");
    content_ = "new";
    ASSERT_TRUE(form_.Window().StoreEditorContent());
    EXPECT_EQ(doc.GetBlockDataString(5), "new");
    EXPECT_EQ(doc.GetBlockDataString(3), "ab");
}

TEST_F(FileListForm, ClosingOnlyHides) {
    bool told = false;
    form_.OnClose = [&told] { told = true; };
    form_.show();
    EXPECT_FALSE(form_.close());
    EXPECT_TRUE(told);
    EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace vc::quill

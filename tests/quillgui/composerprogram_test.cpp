// The composer as Quillmere's file window runs it: every loader type it offers builds, and lists
// with the peer tool as its BASIC text says.
#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QSpinBox>
#include <QTabBar>

#include <QAction>
#include <QListWidget>

#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "controls/blocklistview.h"
#include "model/newblocks.h"
#include "model/userinterface.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "support/loaderlistings.h"
#include "support/modaldriver.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

using namespace vc::test;

// Quillmere's window in BASIC mode with its file window; what it tells or asks is answered by a
// script.
class QuillComposer : public QuillWindowFixture {
protected:
    void TearDown() override {
        quill_.reset();
        QuillWindowFixture::TearDown();
    }
    TQuillFiles& Quill() {
        quill_ = std::make_unique<TQuillFiles>(Form(emBasic), false);
        return *quill_;
    }
    TFileWindow& Window() { return Quill().FileWindow().Window(); }

    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    std::unique_ptr<TQuillFiles> quill_;
};

TEST_F(QuillComposer, FileWindowBuildsEveryLoaderType) {
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    TempDir data, files;
    WriteBetaBasicFiles(data.path());
    TDataHome home(data.path());
    TFileWindow& window = Window();
    ExpectEveryLoaderListed(window.Document(), [&window] { window.ComposeNewBlocks(); }, files / "loader.tap", ui);
}

// The header composer of a new file opens on the tab of the file's own format, and the recently
// used types of another format's file are not offered there.
TEST_F(QuillComposer, HeaderComposerOpensOnTheTabOfTheFilesFormat) {
    TFileWindow& window = Window();
    AddRecentBlockType(dskprogramheader);  // a +3 disk was made before
    struct Case {
        filetypes file;
        const char* tab;
        blocktypes offered;
    } cases[] = {
        {trdfile, "TRD", trdprogramheader},
        {wendletapefile, "TAP", tapeprogramheader},
        {tzxfile, "TZX", tapeprogramheader},
        {dskfile, "DSK", dskprogramheader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        QString tab;
        std::vector<int> types;
        WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
            tab = form->Tabs()->tabText(form->Tabs()->currentIndex());
            for (int i = 0; i < form->TypeCombo()->count(); ++i)
                types.push_back(form->TypeCombo()->itemData(i, Qt::UserRole).toInt());
            form->reject();
        });
        window.AddProgramHeaderAndBlock(true, awHeader, false, c.file);
        EXPECT_EQ(tab, QString::fromLatin1(c.tab));
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), static_cast<int>(c.offered));
        for (int t : types) EXPECT_TRUE(t == c.offered || t == c.offered + 1) << t;
    }
}

// The header changer of the file window is one form for the window's life: opened for a file of
// no medium it keeps the choice made in the previous call.
TEST_F(QuillComposer, HeaderChangerKeepsThePreviousChoice) {
    Tfilelistform& files = Quill().FileWindow();
    NewTapeProgramHeader(files.Document(), 0, 0, "loader", 0);
    files.List()->SetItemCount(files.Document().BlockCount());
    files.List()->SetSelectedFlags({true}, 1);
    files.RefreshActions();
    QAction* change = files.Action("HeaderChangerAction");
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    QString before, chosen;
    WhenShown<THeaderChangerForm>([&](THeaderChangerForm* changer) {
        changer->List()->setCurrentRow(2);  // TRD/SCL headers, then cancelled
        changer->reject();
    });
    change->trigger();
    WhenShown<THeaderChangerForm>([&](THeaderChangerForm* changer) {
        before = changer->List()->currentItem() ? changer->List()->currentItem()->text() : QString();
        changer->reject();
    });
    change->trigger();
    EXPECT_EQ(before, QStringLiteral("TRD/SCL headers"));
}

// The BASIC editor's composer opens in decimal every time, without the start address and the
// byte search of the block editor's.
TEST_F(QuillComposer, ComposerOpensInDecimalWithoutAddressOrSearch) {
    TFileWindow& window = Window();
    std::vector<std::string> modes;
    for (int call = 0; call < 2; ++call) {
        WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
            modes.push_back(form->GetDisplayModeText());
            EXPECT_FALSE(form->StartAddressEdit()->isVisibleTo(form));
            EXPECT_FALSE(form->FindBytesAction()->isVisible());
            EXPECT_FALSE(form->FindNextAction()->isVisible());
            form->SetDisplayModeText("Hex");  // the user switches, then cancels
            form->reject();
        });
        window.ComposeNewBlocks();
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"Dec", "Dec"}));
}

}  // namespace
}  // namespace vc::quill

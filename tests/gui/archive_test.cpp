// Tarnwick opens a member of a compressed archive in place through the member dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include <QIcon>
#include <QPushButton>
#include <QTreeView>

#include "model/filetypetable.h"
#include "platform/commandline.h"
#include "suite/archive/archivefile.h"
#include "suite/archiveform.h"
#include "support/archivewriter.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "tarnwick_fixture.h"
#include "tarnwick/mainform.h"

namespace vc {
namespace {

// Builds small tapes in memory, packs them into archives in the fixture's folder and opens these
// through the main form. The modal member dialog is answered by TOpenZipFileForm::ExecHook, which
// gets the filled form, looks at it, picks a row and returns the dialog result; it has to be set
// before the open starts. What came of it is then read from the document name, the block count and
// the messages and questions gathered in ui. The last test needs no archive: it drives the
// clean-up of the unzip folder with a plain widget.
RawBytes Tap(const std::string& name) {
    return test::TapBlock(0x00, test::TapeHeader(3, name, 3, 32768, 32768)) + test::TapBlock(0xFF, "abc");
}

// A TAP block and the body of a TZX block 0x10 share the same layout, a two-byte little-endian
// length and then the data. So each block is copied with its length field, behind the id and a
// pause of 0x03E8 = 1000 ms. A block whose length field says 19 copies 21 bytes and moves pos on
// by 21.
RawBytes Tzx(const RawBytes& tap) {
    // The literals used here hold no zero byte; one would end the text early, as a string made
    // from a plain literal stops there.
    RawBytes tzx = "ZXTape!\x1A\x01\x14";
    // The bound keeps both length bytes inside the tape; a single byte left at the end is dropped.
    for (size_t pos = 0; pos + 2 <= tap.size();) {
        // Without the casts a byte from 0x80 up would be negative where char is signed, and spoil
        // the length.
        size_t length = static_cast<uint8_t>(tap[pos]) | static_cast<uint8_t>(tap[pos + 1]) << 8;
        tzx += "\x10\xE8\x03";
        tzx += tap.substr(pos, 2 + length);
        pos += 2 + length;
    }
    return tzx;
}

class ArchiveOpen : public test::TarnwickFormsTest {
protected:
    // The hook is static and its lambdas hold references to locals of the test that set it. Left
    // in place, it would run in a later test with those locals gone.
    void TearDown() override {
        TOpenZipFileForm::ExecHook = nullptr;
        test::TarnwickFormsTest::TearDown();
    }
};

TEST_F(ArchiveOpen, ZipListsMembersSortedAndOpensOneInPlace) {
    const std::string zip = (files / "games.zip").string();
    // The members go in unsorted, with one of a type the dialog must leave out. Mixed case tells
    // the orders apart: by plain character codes B.TAP would come before a.tzx.
    ASSERT_TRUE(test::WriteTestArchive(zip, test::ArchiveKind::zip,
                                       {{"B.TAP", Tap("bee")}, {"notes.xyz", "x"}, {"a.tzx", Tzx(Tap("ay"))}}));
    std::vector<std::string> shown;
    bool okBeforeClick = true, okAfterClick = false, iconsShown = true;
    TOpenZipFileForm::ExecHook = [&](TOpenZipFileForm& form) {
        for (int r = 0; r < form.RowCount(); ++r) {
            const QModelIndex index = form.DetailsView()->model()->index(r, 0);
            shown.push_back(index.data().toString().toStdString());
            iconsShown = iconsShown && !index.data(Qt::DecorationRole).value<QIcon>().isNull();
        }
        // Read before a row is chosen: the dialog must open with nothing to accept.
        okBeforeClick = form.OkButton()->isEnabled();
        form.SelectRow(0);
        okAfterClick = form.OkButton()->isEnabled();
        return int(QDialog::Accepted);
    };
    W().OpenFile(true, zip, true);
    EXPECT_EQ(shown, (std::vector<std::string>{"a.tzx", "B.TAP"}));
    EXPECT_FALSE(okBeforeClick);
    EXPECT_TRUE(okAfterClick);
    EXPECT_TRUE(iconsShown);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(W().DocumentName().GetDisplayName(), "[{ZIP}a.tzx]");
    EXPECT_TRUE(W().DocumentName().InArchive());
    EXPECT_GE(W().SpectrumFile().BlockCount(), 2);
    EXPECT_FALSE(W().SpectrumFile().Modified);

    // A member has no folder: leaving it asks to keep it in the temp file folder, changed or not.
    ui.answers = {TAnswer::Cancel};
    // The document is unmodified, yet the question comes; the answer Cancel makes the call return
    // false, so the caller must not go on.
    EXPECT_FALSE(W().ConfirmSaveChanges(1));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("it will be stored in the temp file folder"), std::string::npos);

    // Cancelling the dialog leaves the document as it is and asks nothing.
    TOpenZipFileForm::ExecHook = [](TOpenZipFileForm&) { return int(QDialog::Rejected); };
    W().OpenFile(true, zip, true);
    EXPECT_EQ(W().DocumentName().GetDisplayName(), "[{ZIP}a.tzx]");
    EXPECT_EQ(ui.questions.size(), 1u);
}

TEST_F(ArchiveOpen, AnArchiveNamedOnTheCommandLineOpensThroughTheMemberDialog) {
    const std::string zip = (files / "one.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, test::ArchiveKind::zip, {{"GAME.TAP", Tap("game")}}));
    int shown = 0;
    TOpenZipFileForm::ExecHook = [&](TOpenZipFileForm& form) {
        ++shown;
        form.SelectRow(0);
        return int(QDialog::Accepted);
    };
    // The arguments must be in place before ApplicationActivate, which is the call that opens them
    // here.
    SetCommandLineArguments(std::vector<std::string>{zip});
    W().ApplicationActivate();
    EXPECT_EQ(shown, 1);
    // gtest evaluates the streamed text only when the check fails, so front() is reached only with
    // a message there.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(W().DocumentName().GetDisplayName(), "[{ZIP}GAME.TAP]");
    EXPECT_GE(W().SpectrumFile().BlockCount(), 2);
}

TEST_F(ArchiveOpen, FoldersShowAmongTheMembersButOnlyMembersOpen) {
    const std::string zip = (files / "games.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(zip, test::ArchiveKind::zip, {{"games/", ""}, {"games/b.tap", Tap("bee")}}));
    std::vector<std::string> shown;
    bool folderChosen = true, memberChosen = false;
    TOpenZipFileForm::ExecHook = [&](TOpenZipFileForm& form) {
        // Rows are read in the order shown: row 0 is the folder and row 1 the member that the
        // steps below rely on.
        for (int r = 0; r < form.RowCount(); ++r)
            shown.push_back(form.DetailsView()->model()->index(r, 0).data().toString().toStdString());
        form.SelectRow(0);
        folderChosen = form.OkButton()->isEnabled();
        form.DetailsView()->doubleClicked(form.DetailsView()->model()->index(0, 0));  // does not choose it
        form.SelectRow(1);
        memberChosen = form.OkButton()->isEnabled();
        // In the icon styles a click selects the name alone.
        for (int style : {0, 1, 2}) {
            form.SetViewStyle(style);
            // Clearing first makes the OK button's state come from the selection made in this
            // style, not from the one before.
            form.DetailsView()->selectionModel()->clear();
            // No Rows flag is given, so just the cell in column 0 is selected, and that has to be
            // enough for OK.
            form.DetailsView()->selectionModel()->select(form.DetailsView()->model()->index(1, 0),
                                                        QItemSelectionModel::ClearAndSelect);
            memberChosen = memberChosen && form.OkButton()->isEnabled();
        }
        // Had the double click on the folder accepted the form, result() would be Accepted and the
        // hook would return Rejected. The member would then not open and the document name below
        // would be wrong.
        return int(form.result() == QDialog::Accepted ? QDialog::Rejected : QDialog::Accepted);
    };
    W().OpenFile(true, zip, true);
    EXPECT_EQ(shown, (std::vector<std::string>{"games/", "games/b.tap"}));
    EXPECT_FALSE(folderChosen);
    EXPECT_TRUE(memberChosen);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(W().DocumentName().GetDisplayName(), "[{ZIP}b.tap]");
}

TEST_F(ArchiveOpen, RefusalsGiveTheirMessages) {
    int dialogs = 0;
    TOpenZipFileForm::ExecHook = [&](TOpenZipFileForm& form) {
        ++dialogs;
        form.SelectRow(0);
        return int(QDialog::Accepted);
    };
    const std::string docs = (files / "docs.zip").string();
    ASSERT_TRUE(test::WriteTestArchive(docs, test::ArchiveKind::zip, {{"notes.xyz", "x"}}));
    W().OpenFile(true, docs, true);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"No compressed file found!"}));

    ui.messages.clear();
    const std::string bomb = (files / "bomb.zip").string();
    // The contents are empty beside a size of 256 << 20 = 268,435,456 bytes, so the test needs no
    // large file to get the refusal.
    ASSERT_TRUE(test::WriteTestArchive(bomb, test::ArchiveKind::zip, {{"big.tap", "", 0, 256u << 20}}));
    W().OpenFile(true, bomb, true);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{MemberTooLargeMessage}));

    ui.messages.clear();
    const std::string locked = (files / "locked.zip").string();
    // A condition, not an assertion: where the encrypted archive can't be written, this step is
    // left out and the checks after it still run.
    if (test::WriteTestArchive(locked, test::ArchiveKind::encryptedzip, {{"game.tap", Tap("x")}})) {
        W().OpenFile(true, locked, true);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"Compressed file is password-protected!"}));
    }
    // The count is one whether or not the locked archive was written, so a password-protected
    // archive is refused before its members are shown.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(W().SpectrumFile().BlockCount(), 0);
    EXPECT_TRUE(ui.questions.empty());
}

// At the end the unzip folder goes, the caption telling of it; with no folder made the caption stays.
TEST(UnzipFolderAtEnd, CaptionTellsOfTheDeletion) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    // A folder left by an earlier test in the same process would change the caption in the first
    // half, so it goes first.
    ClearUnzipFolder();
    ClearUnzipFolderShowing(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwick"));
    // Asking for the path makes the folder. The path is kept, since it is needed after the
    // clean-up to look for the folder on disk.
    const std::string folder = UnzipFolder();
    ASSERT_FALSE(folder.empty());
    // With a file inside, the deletion has to cope with a folder that is not empty.
    test::WriteFile(folder + "/member.tap", "x");
    EXPECT_TRUE(HasUnzipFolder());
    ClearUnzipFolderShowing(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwick (deleting temporary files...)"));
    EXPECT_FALSE(HasUnzipFolder());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vc

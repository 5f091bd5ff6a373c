/*
 * Drives Tarnwick's main window the way a user would: starting it with arguments, opening, saving,
 * exporting, copying, dropping and closing. The window tests write small tape files into a
 * temporary folder, act on the window and then check the block list, the labels, the messages and
 * questions kept by the scripted interface, and the files on disk. A modal dialog blocks the call
 * that opens it, so its answer is queued with a zero timer before that call. Tests that need a
 * format which is not registered skip themselves. The file filter and the confirmation form are
 * also tested without a window.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/blocklistview.h"
#include "controls/pathtext.h"
#include "dialogs/confirmationform.h"
#include "formats/disk/diskdocument.h"
#include "model/bytes.h"
#include "model/formatregistry.h"
#include "model/saferegistry.h"
#include "model/selection.h"
#include "platform/commandline.h"
#include "platform/qt/blockclipboard.h"
#include "platform/qt/qtuserinterface.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "tarnwick_fixture.h"
#include "dialogs/aboutform.h"
#include "tarnwick/aboutpicture.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// A CODE header "name" and its data of the given length.
RawBytes TapWithCode(const std::string& name, int length) {
    RawBytes data;
    // Byte i is i * 7 cut to eight bits, so the data varies and a shifted or truncated copy shows
    // up.
    for (int i = 0; i < length; ++i) data.push_back(static_cast<char>(i * 7));
    // Flag 0x00 marks a tape header and 0xFF the data that belongs to it. Type 3 in the header is
    // CODE, with the length and the load address 32768.
    return test::TapBlock(0x00, test::TapeHeader(3, name, static_cast<uint16_t>(length), 32768, 32768)) +
           test::TapBlock(0xFF, data);
}

// The same blocks as standard speed data blocks of a TZX file.
RawBytes TzxFromTap(const RawBytes& tap) {
    RawBytes tzx = "ZXTape!";
    // The end-of-text byte completes the signature; the next two are the version, 1.20.
    tzx += "\x1A\x01\x14";
    // A TAP block is a two-byte length followed by that many bytes, flag and checksum included. A
    // TZX block of type 0x10 holds the same thing after its id and a pause (E8 03 is 1000 ms), so
    // length and bytes are copied in one piece. The condition stops the loop when fewer than two
    // bytes remain.
    for (size_t pos = 0; pos + 2 <= tap.size();) {
        // The casts keep bytes above 0x7F from being extended with their sign. For 300 data bytes
        // the two are 2E 01: 46 + 256 = 302, the data plus flag and checksum.
        size_t length = static_cast<uint8_t>(tap[pos]) | static_cast<uint8_t>(tap[pos + 1]) << 8;
        tzx += "\x10\xE8\x03";
        tzx += tap.substr(pos, 2 + length);
        pos += 2 + length;
    }
    return tzx;
}

class TarnwickWindow : public test::TarnwickFormsTest {
protected:
    // The arguments must be set first, because ApplicationActivate reads them and opens the file
    // they name. The list holds no program name.
    void Start(std::vector<std::string> arguments) {
        SetCommandLineArguments(std::move(arguments));
        W().ApplicationActivate();
    }
    QString Cell(int row, int column) {
        QAbstractItemModel* model = W().BlocksListView()->model();
        return model->data(model->index(row, column)).toString();
    }
    int Rows() { return W().BlocksListView()->model()->rowCount(); }
    // Gives the first row whose name column contains the text, or -1, so callers check for at
    // least 0 before they use the row.
    int RowNamed(const QString& part) {
        for (int r = 0; r < Rows(); ++r)
            if (Cell(r, 1).contains(part)) return r;
        return -1;
    }
    std::string WriteTap(const std::string& name, const std::string& blockName, int length) {
        std::string path = (files / name).string();
        test::WriteFile(path, TapWithCode(blockName, length));
        return path;
    }
    // Asks for both a reader and a writer, since most callers write a tape and save it again.
    bool HaveTapeFormats() { return FindReader(wendletapefile) && FindWriter(wendletapefile); }
};

TEST_F(TarnwickWindow, InOrlinspireReadsAndWritesItsOwnSettingsKey) {
    {
        // The key is filled before Start because the window reads its settings on activation. Some
        // values are deliberately out of range, to show that each one falls back to its default on
        // its own.
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag\\Tarnwick\\InOrlinspire\\Settings", true));
        reg.WriteBool("CreateBackupFiles", false);
        reg.WriteInteger("ConfirmOverwritingFiles", 7);
        reg.WriteInteger("ConfirmOverwritingBackupFiles", 3);
        reg.WriteInteger("UndoRange", 1);
        reg.WriteString("IconScaling", "medium");
        reg.WriteString("AutoExpandValues", "6144");
        reg.CloseKey();
        // The plain key holds another value for the same name, so reading the wrong key would show
        // up as 1234.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag\\Tarnwick\\Settings", true));
        reg.WriteString("AutoExpandValues", "1234");
        reg.CloseKey();
    }
    // This switch selects variant 2, the one whose settings lie under InOrlinspire.
    Start({"/INORLINSPIRE=yes"});
    EXPECT_EQ(W().StartVariant(), 2);
    const TTarnwickSettings& s = W().Settings();
    EXPECT_FALSE(s.CreateBackupFiles);
    EXPECT_EQ(s.ConfirmOverwritingFiles, 2) << "7 is outside 0..3 and is ignored";
    EXPECT_EQ(s.ConfirmOverwritingBackupFiles, 3);
    EXPECT_EQ(s.UndoRange, 20) << "a limit of 1 is ignored";
    EXPECT_EQ(s.AutoExpandValues, "6144");
    EXPECT_EQ(s.IconScaling, ics_medium);
    EXPECT_EQ(W().BlocksListView()->iconSize(), QSize(24, 24));
    W().Settings().MovingCursor = 1;
    // Closing is what writes the settings, so the registry is read back after it.
    EXPECT_TRUE(W().close()) << (ui.questions.empty() ? "" : ui.questions[0]);

    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\InOrlinspire\\Settings"));
    EXPECT_EQ(reg.ReadIntegerDefault("MovingCursor", -1), 1);
    EXPECT_EQ(reg.ReadIntegerDefault("ConfirmOverwritingFiles", -1), 2);
    // The name was stored as "medium" above: reading ignores case and writing uses the form
    // "Medium".
    EXPECT_EQ(reg.ReadStringDefault("IconScaling", ""), "Medium");
    EXPECT_FALSE(reg.ReadStringDefault("BlockColumnWidths", "").empty());
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\InOrlinspire"));
    EXPECT_FALSE(reg.ReadStringDefault("Path", "").empty());
    EXPECT_TRUE(reg.KeyExists("\\Software\\Vellumcrag\\Tarnwick\\InOrlinspire\\Settings\\Bars"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\Settings"));
    // The default of -1 comes back when a value does not exist, so this shows that closing wrote
    // nothing here.
    EXPECT_EQ(reg.ReadIntegerDefault("MovingCursor", -1), -1) << "the plain key is left alone";
    EXPECT_EQ(reg.ReadStringDefault("AutoExpandValues", ""), "1234");
}

TEST_F(TarnwickWindow, DefaultsStayWithoutASettingsKey) {
    Start({});
    EXPECT_EQ(W().StartVariant(), 0);
    EXPECT_TRUE(W().Settings().CreateBackupFiles);
    // This default of 2 is also what the out-of-range 7 falls back to in the test above.
    EXPECT_EQ(W().Settings().ConfirmOverwritingFiles, 2);
    EXPECT_EQ(W().Settings().ConfirmOverwritingBackupFiles, 1);
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Tarnwick    "));
    EXPECT_EQ(W().LinesInfoLabel()->text(), QStringLiteral("0 lines"));
}

TEST_F(TarnwickWindow, TapeNamedOnTheCommandLineShowsOneRowPerBlock) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    struct Case { const char* file; bool tzx; } cases[] = {{"game.tap", false}, {"game.tzx", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Rebuilds the forms so that the second file meets a fresh window. The temporary folders
        // and ui are members and carry over from one case to the next.
        TearDown();
        SetUp();
        std::string path = (files / c.file).string();
        RawBytes tap = TapWithCode("hello", 300);
        test::WriteFile(path, c.tzx ? TzxFromTap(tap) : tap);
        int undoBefore = W().UndoSteps();
        Start({path});
        // The header row is looked up by its name; the data block has no name of its own and is
        // expected in the row right after it.
        int header = RowNamed(QStringLiteral("hello"));
        ASSERT_GE(header, 0) << "no row for the header";
        ASSERT_LT(header + 1, Rows());
        // Lengths are shown without the flag and checksum bytes: the file stores 19 and 302 bytes
        // for these two blocks.
        EXPECT_EQ(Cell(header, 3), QStringLiteral("17")) << "length of the header block";
        EXPECT_EQ(Cell(header + 1, 3), QStringLiteral("300")) << "length of the data block";
        EXPECT_EQ(Cell(header, 0).size(), 4) << "group number as four digits";
        EXPECT_EQ(Cell(header + 1, 7).size(), 8) << "CRC as 8 hex digits";
        EXPECT_EQ(W().BlocksListView()->model()->data(W().BlocksListView()->model()->index(header, 0),
                                                      Qt::DecorationRole).isNull(), false);
        EXPECT_EQ(W().LinesInfoLabel()->text(), QStringLiteral("%1 lines").arg(Rows()));
        EXPECT_EQ(W().FileTypeInfoLabel()->text(), c.tzx ? QStringLiteral("*.tzx-file") : QStringLiteral("*.tap-file"));
        EXPECT_TRUE(W().windowTitle().startsWith(QStringLiteral("Tarnwick    [")));
        EXPECT_EQ(W().PathLabel()->Caption(), QString::fromStdString(path));
        EXPECT_FALSE(W().SpectrumFile().Modified);
        EXPECT_EQ(W().UndoSteps(), undoBefore) << "a command-line open keeps the history";
        EXPECT_EQ(W().LastUsedFiles().Items().value(0), QString::fromStdString(path));
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(TarnwickWindow, SelectedRowsShowInTheLinesLabel) {
    TSpectrumFile& doc = W().SpectrumFile();
    doc.BeginUpdate();
    for (int i = 0; i < 5; ++i) doc.AddDataBlock(standardblock, RawBytes(10, 'x'), 10, -1, false);
    doc.EndUpdate();
    // Rows 0 to 2 are three blocks. One selected block is not counted in the label, which then
    // shows the total of five again.
    SelectBlockRange(doc, 0, 2);
    // Labels and actions do not follow the selection by themselves here; this call brings them up
    // to date.
    W().setbuttonstates();
    EXPECT_EQ(W().LinesInfoLabel()->text(), QStringLiteral("3 selected"));
    SelectBlock(doc, 1);
    W().setbuttonstates();
    EXPECT_EQ(W().LinesInfoLabel()->text(), QStringLiteral("5 lines"));
    EXPECT_EQ(W().ModifiedInfoLabel()->text(), QStringLiteral("modified"));
    EXPECT_TRUE(W().Action(QStringLiteral("FileSaveAction"))->isEnabled());
    EXPECT_TRUE(W().Action(QStringLiteral("ExportAsBinAction"))->isEnabled());
    EXPECT_TRUE(W().Action(QStringLiteral("EditDeleteAction"))->isEnabled());
    EXPECT_TRUE(W().Action(QStringLiteral("EditCutAction"))->isEnabled());
    EXPECT_EQ(W().Action(QStringLiteral("EditModifyAction"))->isEnabled(), W().ActionStates().modifiable)
        << "the composer's actions follow the selection";
    // The total is fixed on purpose, so adding or removing an action has to change this number
    // too.
    EXPECT_EQ(W().Actions().size(), 54u);
}

TEST_F(TarnwickWindow, SaveAsTapIsReadByThePeerAndRenamesTheDocument) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string source = WriteTap("in.tap", "hello", 200);
    Start({source});
    std::string target = (files / "out.tap").string();
    // The hook takes the place of the file dialog: it receives the setup the dialog would get, and
    // the path it returns counts as the user's choice.
    W().FileDialogHook = [&](const TFileDialogSetup& setup, bool save) {
        EXPECT_TRUE(save);
        EXPECT_NE(setup.Filter.find("Simple tape files (*.tap;*.blk)"), std::string::npos);
        EXPECT_EQ(setup.Filter.find("Z80"), std::string::npos) << "only writable kinds are offered";
        return target;
    };
    ASSERT_TRUE(W().SaveAs()) << (ui.messages.empty() ? "" : ui.messages[0]);
    // Reading and writing again must give the same bytes, since nothing was edited.
    EXPECT_TRUE(test::SameBytes(test::ReadFile(source), test::ReadFile(target)));
    EXPECT_EQ(W().DocumentName().FileName(), target);
    EXPECT_FALSE(W().SpectrumFile().Modified);
    EXPECT_EQ(W().LastUsedFiles().Items().value(0), QString::fromStdString(target));
    // The checks above need no outside program, so they have already run when the rest is skipped.
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    std::string out;
    ASSERT_EQ(test::RunCommand("tzxlist " + test::ShellQuote(target), &out), 0) << out;
    EXPECT_NE(out.find("hello"), std::string::npos) << out;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
}

TEST_F(TarnwickWindow, SaveAsPreselectsTheDocumentsKindAndABareNameTakesTheChosenFilters) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    // What the dialog shows first: the document's own kind, also where a later kind shares its extension.
    struct Preselect {
        const char* what;
        std::function<void(Tmainform&)> make;
        const char* filter;
    } preselects[] = {
        {"TAP", [&](Tmainform& w) { w.OpenFile(true, WriteTap("in.tap", "tape", 20), true); },
         "Simple tape files (*.tap *.blk)"},
        {"new +3 disk", [](Tmainform& w) {
             w.FileNew();
             NewDskImage(w.SpectrumFile(), 0, 0);
         },
         "+3 Disk image files (*.dsk)"},
    };
    for (const Preselect& c : preselects) {
        SCOPED_TRACE(c.what);
        c.make(W());
        QString preselected;
        // No hook is set here, so a real file dialog opens. The timer fires inside the dialog's
        // own event loop, notes the filter and rejects the dialog; otherwise SaveAs would not
        // return.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                preselected = dialog->selectedNameFilter();
                dialog->reject();
            }
        });
        EXPECT_FALSE(W().SaveAs());
        EXPECT_EQ(preselected.toStdString(), c.filter);
        // Clears the modified mark, so that opening the next case's document raises no save
        // question.
        W().SpectrumFile().SetModified(false);
    }

    // A TAP document saved as "sgt3" with the TZX filter chosen: sgt3.tzx, written as TZX.
    W().OpenFile(true, WriteTap("sgt.tap", "sgt", 300), true);
    const std::string bare = (files / "sgt3").string();
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectNameFilter(QStringLiteral("Complex tape files (*.tzx *.tsx)"));
            dialog->selectFile(QString::fromStdString(bare));
            // QFileDialog keeps accept protected while QDialog has it public. The call is virtual
            // and still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        }
    });
    ASSERT_TRUE(W().SaveAs()) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_TRUE(ui.questions.empty()) << ui.questions.front();
    // A .tap file here would mean that the document's old kind had won over the chosen filter.
    EXPECT_FALSE(fs::exists(bare + ".tap"));
    ASSERT_TRUE(fs::exists(bare + ".tzx"));
    // The signature shows that the contents are TZX too, not just the extension.
    EXPECT_EQ(test::ReadFile(bare + ".tzx").substr(0, 8), RawBytes("ZXTape!\x1A", 8));
    EXPECT_EQ(W().DocumentName().FileName(), bare + ".tzx");
    EXPECT_EQ(W().DocumentName().FileType(), tzxfile);
}

TEST_F(TarnwickWindow, TheLeftOutBlocksQuestionOffersYesAndCancel) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    W().OpenFile(true, WriteTap("in.tap", "code", 30), true);
    // The text block cannot be stored in a TAP file, which is what raises the question.
    W().SpectrumFile().AddInfoBlock(tzxtextblock, {std::string("note")}, false);  // no TAP form
    // The real message boxes replace the scripted interface, because the offered buttons are what
    // is checked.
    TQtUserInterface dialogs(&W());
    SetUserInterface(&dialogs);
    const std::string target = (files / "out.tap").string();
    // Cancel has to come first: Yes creates the target, after which its absence could no longer be
    // checked.
    for (QMessageBox::StandardButton press : {QMessageBox::Cancel, QMessageBox::Yes}) {
        QMessageBox::StandardButtons offered;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                offered = box->standardButtons();
                box->button(press)->click();
            }
        });
        EXPECT_EQ(W().SaveToFile(target), press == QMessageBox::Yes);
        EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::Cancel);
        EXPECT_EQ(fs::exists(target), press == QMessageBox::Yes);
    }
    // dialogs is destroyed at the end of this test, before TearDown runs, so the scripted
    // interface is put back in time.
    SetUserInterface(&ui);
}

TEST_F(TarnwickWindow, SavingOverAnExistingFileKeepsTheOldOneAsBackup) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string path = WriteTap("x.tap", "first", 100);
    RawBytes old = test::ReadFile(path);
    Start({path});
    ASSERT_GE(RowNamed(QStringLiteral("first")), 0);
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(5, 's'), 5, -1, false);
    ASSERT_TRUE(W().SaveToFile(path)) << (ui.messages.empty() ? "" : ui.messages[0]);
    // The backup takes the file's name with its extension replaced, so x.tap becomes x.bak.
    std::string backup = (files / "x.bak").string();
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_TRUE(test::SameBytes(old, test::ReadFile(backup)));
    EXPECT_NE(test::ReadFile(path), old);
    EXPECT_TRUE(ui.messages.empty());

    // With x.bak there and a stored backup answer of 1 the question is asked anyway.
    W().Settings().ConfirmOverwritingBackupFiles = 1;
    RawBytes second = test::ReadFile(path);
    bool asked = false;
    // This question comes from the confirmation form and not from the scripted interface, so it
    // needs a queued click.
    QTimer::singleShot(0, [&] {
        asked = ConfirmationForm()->isVisible();
        ConfirmationForm()->YesButton()->click();
    });
    ASSERT_TRUE(W().SaveToFile(path));
    EXPECT_TRUE(asked);
    // The backup now holds the file as it was before this save, not the first version any more.
    EXPECT_TRUE(test::SameBytes(second, test::ReadFile(backup)));

    // Declining leaves both files.
    QTimer::singleShot(0, [&] { ConfirmationForm()->NoButton()->click(); });
    EXPECT_FALSE(W().SaveToFile(path));
    // The answer is taken before anything is moved, so the backup is the same as after the
    // previous save.
    EXPECT_TRUE(test::SameBytes(second, test::ReadFile(backup)));
}

TEST_F(TarnwickWindow, WithoutBackupsAStoredYesOverwritesSilently) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string path = WriteTap("y.tap", "yes", 50);
    Start({path});
    W().Settings().CreateBackupFiles = false;
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes("again", 5), 5, -1, false);
    // No click is queued for the confirmation form, so the save has to get by on the stored
    // answer, which is 2 by default.
    ASSERT_TRUE(W().SaveToFile(path));
    EXPECT_FALSE(fs::exists(files / "y.bak"));
    EXPECT_NE(test::ReadFile(path).find("again"), std::string::npos);
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(TarnwickWindow, AFailedWriteLeavesTheOldFileIntact) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string big = WriteTap("big.tap", "big", 20000);
    fs::create_directory(files / "target");
    std::string target = (files / "target" / "old.tap").string();
    test::WriteFile(target, TapWithCode("old", 10));
    RawBytes old = test::ReadFile(target);
    Start({big});
    // Without a backup, the target is the one file that may be in the folder afterwards.
    W().Settings().CreateBackupFiles = false;
    // The file size limit makes the write fail part way, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and the program can report it.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit, since an ordinary process could not raise the hard one again.
    // The tape of some 20000 bytes does not fit into 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved_ok = W().SaveToFile(target);
    // The limit applies to the whole process, so it is lifted before the checks, whose output may
    // go to a file as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "Disk writing error! File not saved.\r\nThe file is too large to be written here.");
    EXPECT_TRUE(test::SameBytes(old, test::ReadFile(target)));
    int entries = 0;
    for (const auto& e : fs::directory_iterator(files / "target")) (void)e, ++entries;
    // The single entry is old.tap itself.
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(TarnwickWindow, KindsWithoutWriterAreRefusedWithTheirExtension) {
    Start({});
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(4, 'a'), 4, -1, false);
    std::string path = (files / "snap.z80").string();
    // The kind is taken from the extension of the name, and without a writer the save is refused
    // before a file is created.
    EXPECT_FALSE(W().SaveToFile(path));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "*.z80-files cannot be saved directly! Try saving to another file format.");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TarnwickWindow, NewAsksToSaveAChangedDocument) {
    Start({});
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(4, 'a'), 4, -1, false);
    // The scripted answer is used up by one question, so it is set again before the second
    // FileNew.
    ui.answers = {TAnswer::Cancel};
    W().FileNew();
    EXPECT_EQ(W().SpectrumFile().BlockCount(), 1);
    ui.answers = {TAnswer::No};
    W().FileNew();
    // Both calls asked: after Cancel the document was still there and still changed.
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions[1], "Your file has been changed. Do you want to save it?");
    EXPECT_EQ(W().SpectrumFile().BlockCount(), 0);
    EXPECT_FALSE(W().SpectrumFile().Modified);
}

TEST_F(TarnwickWindow, AHundredThousandBlocksFillOnlyTheVisibleRows) {
    TSpectrumFile& doc = W().SpectrumFile();
    doc.BeginUpdate();
    for (int i = 0; i < 100000; ++i) doc.AddDataBlock(standardblock, RawBytes(3, 'z'), 3, -1, false);
    doc.EndUpdate();
    W().show();
    QApplication::processEvents();
    TBlocksListView* view = W().BlocksListView();
    ASSERT_EQ(view->model()->rowCount(), 100000);
    QElapsedTimer timer;
    timer.start();
    // RowsFilled is a running count, so the value from before the scrolling is subtracted.
    long long before = view->BlockModel()->RowsFilled();
    for (int step = 0; step < 20; ++step) {
        view->scrollTo(view->model()->index(step * 5000, 0));
        // repaint paints at once, whereas update could merge several scroll positions into one
        // painting.
        view->viewport()->repaint();
    }
    view->scrollToBottom();
    view->viewport()->repaint();
    QApplication::processEvents();
    long long filled = view->BlockModel()->RowsFilled() - before;
    // There are 20 scroll steps and one jump to the bottom, each allowed 200 rows: 4200 at most,
    // against 100000 if the whole list were filled.
    EXPECT_LT(filled, 21 * 200) << "only the rows on screen are asked for";
    EXPECT_LT(timer.elapsed(), 3000);
    W().hide();
}

TEST_F(TarnwickWindow, BlocksCopiedToTheClipboardPasteIntoAnotherDocument) {
    TSpectrumFile& doc = W().SpectrumFile();
    doc.AddDataBlock(standardblock, RawBytes("\x01\x02\x03", 3), 3, 1000, false);
    // The last two arguments differ from those of the block above, so that the records compared
    // below differ in more than their data.
    doc.AddDataBlock(standardblock, RawBytes("\x04\x05", 2), 2, -1, true);
    doc.AddDataBlock(mcodeblock, RawBytes("\x06", 1), 1, -1, false);
    SelectBlockRange(doc, 0, 1);
    W().setbuttonstates();
    QAction* copy = W().Action(QStringLiteral("EditCopyAction"));
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    ASSERT_TRUE(ClipboardHasBlocks());
    EXPECT_TRUE(W().Action(QStringLiteral("EditPasteAction"))->isEnabled());
    TSpectrumFile other;
    ASSERT_TRUE(PasteBlocksFromClipboard(other));
    ASSERT_EQ(other.BlockCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The record and the data are compared separately, as the clipboard has to carry both.
        EXPECT_EQ(other.GetBlockRecord(i), doc.GetBlockRecord(i));
        EXPECT_TRUE(test::SameBytes(doc.GetBlockDataString(i), other.GetBlockDataString(i)));
    }
    // Paste in the window appends the two blocks after the selected one.
    SelectBlock(doc, 2);
    W().Action(QStringLiteral("EditPasteAction"))->trigger();
    EXPECT_EQ(doc.BlockCount(), 5);
}

TEST(QtFileFilter, WindowsFiltersBecomeQtFilters) {
    // The Windows form is a list of pairs, description|patterns, with patterns separated by
    // semicolons.
    QStringList entries;
    QString filter = QtFileFilter("All tape files (*.tap;*.tzx)|*.tap;*.tzx|Bifrost*ZXodus ctile files (*.ctile)|*.ctile;*.cti|All files (*.*)|*.*", &entries);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], QStringLiteral("All tape files (*.tap *.tzx)"));
    // The patterns in brackets are rebuilt from the second half of the pair, so *.cti appears
    // although the description does not mention it. The asterisk inside the name stays.
    EXPECT_EQ(entries[1], QStringLiteral("Bifrost*ZXodus ctile files (*.ctile *.cti)"));
    EXPECT_EQ(filter, entries.join(QStringLiteral(";;")));
}

TEST(ConfirmationForm, RememberedAnswersAndTheCheckBox) {
    TConfirmationForm form;
    // Any stored answer other than cfAsk is returned without showing the form; no click is queued
    // here, so a form that did open would block.
    uint8_t remembered = cfYes;
    EXPECT_EQ(form.Execute(QStringLiteral("Overwrite?"), remembered, QStringLiteral("Confirmation..."), 0, -1), cfYes);
    EXPECT_FALSE(form.isVisible());

    // The ticked box stores just a real answer, yes or no. Cancelling or closing gives cfAsk and
    // stores nothing, even with the tick, so the question comes again next time. Without the tick
    // a yes holds for this one time.
    struct Case { const char* button; bool tick; uint8_t answer; uint8_t stored; } cases[] = {
        {"YesButton", true, cfYes, cfYes}, {"NoButton", true, cfNo, cfNo},
        {"CancelButton", true, cfAsk, cfAsk}, {"YesButton", false, cfYes, cfAsk},
        {"close", true, cfAsk, cfAsk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        remembered = cfAsk;
        bool okHidden = false;
        QTimer::singleShot(0, [&] {
            // Visibility can be checked only while the form is open, so the result is kept for
            // after Execute.
            okHidden = !form.OKButton()->isVisible() && form.YesButton()->isVisible();
            form.DontAskAgainCheckBox()->setChecked(c.tick);
            if (std::string(c.button) == "close") form.reject();
            else form.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(form.Execute(QStringLiteral("Question?"), remembered, QStringLiteral("Confirmation..."), 0, -1), c.answer);
        EXPECT_EQ(remembered, c.stored);
        EXPECT_TRUE(okHidden);
    }
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Confirmation..."));
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("Question?"));
    remembered = cfAsk;
    QTimer::singleShot(0, [&] { form.OKButton()->click(); });
    // The fourth argument picks the buttons: 0 gave Yes and No above, 1 gives OK. The last one is
    // the help context.
    EXPECT_EQ(form.Execute(QStringLiteral("Done."), remembered, QStringLiteral("Info"), 1, 77), cfOK);
    EXPECT_EQ(form.HelpContext(), 77);
}

}  // namespace
}  // namespace vc

namespace vc {
namespace {

TEST_F(TarnwickWindow, DroppedFilesOpenTheFirstOneOnly) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    Start({});
    std::string first = WriteTap("first.tap", "one", 10);
    std::string second = WriteTap("second.tap", "two", 10);
    auto drop = [&](const QList<QUrl>& urls) {
        W().OpenDroppedFiles(urls);
    };
    drop({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_GE(RowNamed(QStringLiteral("one")), 0);
    EXPECT_LT(RowNamed(QStringLiteral("two")), 0);
    EXPECT_EQ(W().DocumentName().FileName(), first);
    // This file was never written, so the drop fails with one message and the document opened by
    // the first drop is kept.
    drop({QUrl::fromLocalFile(QString::fromStdString((files / "gone.tap").string()))});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Cannot load dropped file!");
    EXPECT_GE(RowNamed(QStringLiteral("one")), 0) << "the document stays";
}

TEST_F(TarnwickWindow, ClosingAChangedDocumentAsksFirst) {
    Start({});
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(4, 'a'), 4, -1, false);
    // Cancel has to stop the closing itself, which close reports by returning false.
    ui.answers = {TAnswer::Cancel};
    EXPECT_FALSE(W().close());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Your file has been changed. Do you want to save it?");
    ui.answers = {TAnswer::No};
    EXPECT_TRUE(W().close());
}

TEST_F(TarnwickWindow, ARelativeNameOnTheCommandLineKeepsItsFolder) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string path = WriteTap("rel.tap", "rel", 10);
    fs::path before = fs::current_path();
    fs::current_path(files.path());
    Start({"rel.tap", "/WRITEPROTECTION=on"});
    // The folder is changed back before the checks. It belongs to the whole process, and a name
    // kept relative would no longer lead to the file.
    fs::current_path(before);
    EXPECT_TRUE(W().WriteProtection());
    EXPECT_EQ(W().DocumentName().FileName(), path);
    EXPECT_TRUE(W().close()) << "no temp-folder question for a file with a folder";
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(TarnwickWindow, ExportingAScreenSizedBlockWritesItsBytes) {
    Start({});
    RawBytes screen;
    // 6912 is the size of a Spectrum screen: 6144 bytes of pixels and 768 of attributes. Each byte
    // is its index cut to eight bits.
    for (int i = 0; i < 6912; ++i) screen.push_back(static_cast<char>(i));
    W().SpectrumFile().AddDataBlock(standardblock, screen, 6912, -1, false);
    SelectBlock(W().SpectrumFile(), 0);
    // The export actions are refreshed by hand after the selection, so that the states checked
    // below belong to this block.
    W().UpdateExportActions(0);
    EXPECT_TRUE(W().Action(QStringLiteral("ExportAsScrAction"))->isEnabled());
    EXPECT_FALSE(W().Action(QStringLiteral("ExportAsGIFAction"))->isEnabled());
    std::string target = (files / "picture.scr").string();
    W().FileDialogHook = [&](const TFileDialogSetup& setup, bool) {
        EXPECT_EQ(setup.DefaultExtension, "scr");
        return target;
    };
    W().Action(QStringLiteral("ExportAsScrAction"))->trigger();
    EXPECT_TRUE(test::SameBytes(screen, test::ReadFile(target)));
}

TEST_F(TarnwickWindow, AboutBoxShowsTheCompactVersion) {
    // The version is registered for the running program before the box is asked for. Its zero
    // parts at the end are dropped, and the line break in the expected text makes sure nothing
    // follows "2.4".
    RegisterProgramFileVersion(QCoreApplication::applicationFilePath(), "2.4.0.0");
    Start({});
    Taboutform* about = Aboutform();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->VersionLabel()->text().startsWith(QStringLiteral("version 2.4\n")));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Tarnwick ..."));
    EXPECT_EQ(about->Image()->pixmap().size(), QSize(512, 128));
}

}  // namespace
}  // namespace vc

namespace vc {
namespace {

TEST_F(TarnwickWindow, ABrokenFileLeavesAnEmptyUnnamedDocument) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string good = WriteTap("good.tap", "good", 10);
    Start({good});
    ASSERT_GE(RowNamed(QStringLiteral("good")), 0);
    // A block length that runs past the end of the file.
    std::string broken = (files / "broken.tzx").string();
    // The block claims 0x7FFF = 32767 bytes and the file ends after one. The size 16 is given
    // because the data contains a zero byte, where a plain literal would end.
    test::WriteFile(broken, RawBytes("ZXTape!\x1A\x01\x14\x10\xE8\x03\xFF\x7F\x00", 16));
    W().OpenFile(true, broken, true);
    EXPECT_FALSE(ui.messages.empty()) << "the reader says what is wrong";
    // The previous document is gone too: a failed read leaves an empty one and not the half-read
    // or the old blocks.
    EXPECT_EQ(W().SpectrumFile().BlockCount(), 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(W().DocumentName().FileName(), "");
    EXPECT_FALSE(W().ProgressBar()->isVisible());
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Tarnwick    "));
}

}  // namespace
}  // namespace vc

namespace vc {
namespace {

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The order in which a folder lists its entries is not defined, so they are sorted to be
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// An uncompressed version 1 Z80 snapshot: the 30-byte header and 48K of memory.
RawBytes Z80Snapshot() {
    // The zeros leave the compression flag clear, so the memory is read as it stands: 30 + 49152
    // bytes.
    RawBytes z80(30, '\0');
    z80[6] = 0x00;
    z80[7] = static_cast<char>(0x80);  // PC 8000h: a version 1 file
    z80 += RawBytes(49152, '\x11');
    return z80;
}

TEST_F(TarnwickWindow, ACancelledSaveAsLeavesNameKindAndCaption) {
    if (!FindReader(z80file)) GTEST_SKIP() << "the Z80 format is not built yet";
    std::string path = (files / "snap.z80").string();
    test::WriteFile(path, Z80Snapshot());
    Start({path});
    ASSERT_GT(Rows(), 0) << (ui.messages.empty() ? "" : ui.messages[0]);
    const QString caption = W().windowTitle(), kind = W().FileTypeInfoLabel()->text();
    EXPECT_EQ(kind, QStringLiteral("*.z80-file"));
    int dialogs = 0;
    W().FileDialogHook = [&](const TFileDialogSetup& setup, bool) {
        ++dialogs;
        EXPECT_EQ(setup.DefaultExtension, "tzx") << "a kind without writer offers TZX";
        // An empty name is how the hook says that the dialog was cancelled.
        return std::string();
    };
    for (const char* action : {"FileSaveAsAction", "FileExportAsAction"}) {
        SCOPED_TRACE(action);
        W().Action(QString::fromLatin1(action))->trigger();
        EXPECT_EQ(W().DocumentName().FileName(), path);
        EXPECT_EQ(W().DocumentName().FileType(), z80file);
        EXPECT_EQ(W().windowTitle(), caption);
        EXPECT_EQ(W().FileTypeInfoLabel()->text(), kind);
    }
    EXPECT_EQ(dialogs, 2);
    // Ctrl+S still names the snapshot's own kind and writes nothing.
    W().SpectrumFile().SetModified(true);
    W().setbuttonstates();
    W().Action(QStringLiteral("FileSaveAction"))->trigger();
    EXPECT_EQ(dialogs, 2) << "the name needs no dialog";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "*.z80-files cannot be saved directly! Try saving to another file format.");
    // No file beside the snapshot may appear, neither a TZX nor a backup.
    EXPECT_EQ(Entries(files.path()), std::vector<std::string>{"snap.z80"});
}

TEST_F(TarnwickWindow, SavesThatCannotBeWrittenSayWhyAndLeaveNothing) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    Start({});
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(5, 's'), 5, -1, false);
    fs::create_directory(files / "folder.tap");
    // Opening a FIFO for writing waits for a reader, so the save has to recognise it beforehand or
    // this test would hang.
    ASSERT_EQ(::mkfifo((files / "pipe.tap").c_str(), 0644), 0);
    const std::string error = "Disk writing error! File not saved.\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {"folder.tap", error + "The name is a folder."},
        {"pipe.tap", error + "The name is a FIFO."},
        {"missing/x.tap", error + "The folder does not exist."},
        {"noextension", "The file name has no extension! Add the extension of the file format to save in, for example .tzx."},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        EXPECT_FALSE(W().SaveToFile((files / name).string()));
        EXPECT_EQ(ui.messages, std::vector<std::string>{message});
    }
    EXPECT_TRUE(ui.questions.empty());
    // The two entries are those made above, so no temporary file, backup or missing folder was
    // created along the way.
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"folder.tap", "pipe.tap"}));
    EXPECT_TRUE(fs::is_empty(files / "folder.tap"));
}

TEST_F(TarnwickWindow, AReadOnlyFileSavedByRootStaysReadOnly) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    std::string path = WriteTap("ro.tap", "ro", 20);
    RawBytes old = test::ReadFile(path);
    ::chmod(path.c_str(), 0444);
    Start({path});
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(5, 's'), 5, -1, false);
    bool saved = W().SaveToFile(path);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Holds in both cases: the refused save leaves the file alone, and the successful one gives
    // the new file the old mode.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // The folder is writable, so an ordinary user could replace the file in spite of its mode; the
    // refusal has to come from looking at the mode. Root is not held back by it and goes on to the
    // checks below.
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Disk writing error! File not saved.\r\nThe file is read-only."});
        EXPECT_TRUE(test::SameBytes(old, test::ReadFile(path)));
        return;
    }
    ASSERT_TRUE(saved) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_NE(test::ReadFile(path), old);
    EXPECT_TRUE(test::SameBytes(old, test::ReadFile(files / "ro.bak")));
}

TEST_F(TarnwickWindow, ASaveOntoAFullDiskLeavesTheFileAndItsBackup) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    fs::create_directory(files / "small");
    const std::string mountPoint = (files / "small").string();
    // Mounting needs privileges the test may not have. The file system holds 32768 bytes, too few
    // for the block of 50000 added below.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=32k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        std::string path;
        // Runs on every way out of the test, early returns included, and before the fixture
        // removes the folder. MNT_DETACH lets go of the mount even while something in it is open.
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string path = (files / "small" / "x.tap").string();
    test::WriteFile(path, TapWithCode("first", 100));
    test::WriteFile(files / "small" / "x.bak", TapWithCode("older", 100));
    const RawBytes old = test::ReadFile(path), oldBackup = test::ReadFile(files / "small" / "x.bak");
    Start({path});
    // A stored yes keeps the confirmation form from opening, as no click is queued for it.
    W().Settings().ConfirmOverwritingBackupFiles = cfYes;
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(50000, 'b'), 50000, -1, false);
    EXPECT_FALSE(W().SaveToFile(path));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Disk writing error! File not saved.\r\nThe disk is full."});
    EXPECT_TRUE(test::SameBytes(old, test::ReadFile(path)));
    // The older backup counts as well: a save that moved x.tap over x.bak before writing would
    // have lost it.
    EXPECT_TRUE(test::SameBytes(oldBackup, test::ReadFile(files / "small" / "x.bak")));
    EXPECT_EQ(Entries(files / "small"), (std::vector<std::string>{"x.bak", "x.tap"}));
}

TEST_F(TarnwickWindow, AKindWithoutReaderIsToldAndTheDocumentStays) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    if (FindReader(asmfile)) GTEST_SKIP() << "assembler sources have a reader now";
    std::string good = WriteTap("good.tap", "good", 10);
    Start({good});
    const int rows = Rows();
    ASSERT_GT(rows, 0);
    // The change makes the document one that would need a save question, so its absence at the end
    // shows that the kind is checked first.
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(5, 's'), 5, -1, false);
    const std::pair<const char*, const char*> cases[] = {
        {"source.asm", "*.asm-files cannot be opened! There is no reader for this file type."},
        {"README", "The file name has no extension, so its file type is unknown!"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        test::WriteFile(files / name, "  org 32768\n");
        W().OpenFile(true, (files / name).string(), true);
        EXPECT_EQ(ui.messages, std::vector<std::string>{message});
        EXPECT_EQ(W().SpectrumFile().BlockCount(), rows + 1);
        EXPECT_EQ(W().DocumentName().FileName(), good);
    }
    EXPECT_TRUE(ui.questions.empty()) << "nothing to open, so no save question";
}

TEST_F(TarnwickWindow, ATapeCutInsideABlockEndsUnexpectedly) {
    if (!FindReader(tzxfile)) GTEST_SKIP() << "the TZX format is not built yet";
    const RawBytes head("ZXTape!\x1A\x01\x14", 10);
    const RawBytes turbo("\x11\x78\x08\x9B\x02\xDF\x02\x57\x03\xAE\x06\x7F\x1F\x08\xE8\x03", 16);
    const RawBytes pure("\x14\x57\x03\xAE\x06\x08\xE8\x03", 8);
    // Each row ends early at a different place. 0x13 is 19 bytes with 6 present, the turbo block
    // claims 0x20 = 32 and has 3, and the pure data block has two of the three bytes of its
    // length. The sizes are given because of the zero bytes inside.
    const std::pair<const char*, RawBytes> cases[] = {
        {"standard, inside the length", RawBytes("\x10\xE8\x03\x13", 4)},
        {"standard, inside the data", RawBytes("\x10\xE8\x03\x13\x00\x00\x03hello", 11)},
        {"turbo, inside the data", turbo + RawBytes("\x20\x00\x00\xFF\x01\x02", 6)},
        {"pure data, inside the length", pure + RawBytes("\x20\x00", 2)},
    };
    Start({});
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        const std::string path = (files / "cut.tzx").string();
        test::WriteFile(path, head + body);
        W().OpenFile(true, path, true);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Unexpected end of file!"});
        // The cut block is not kept, not even with the bytes that were there.
        EXPECT_EQ(W().SpectrumFile().BlockCount(), 0);
    }
}

TEST_F(TarnwickWindow, ANameThatIsNotUtf8OpensAndSavesUnderItsBytes) {
    if (!HaveTapeFormats()) GTEST_SKIP() << "the TAP format is not built yet";
    // The bytes E9 FF do not form valid UTF-8, so a name that passed through a text conversion
    // would come back changed.
    const std::string path = WriteTap("t\xe9\xff.tap", "bytes", 30);
    const RawBytes old = test::ReadFile(path);
    const char* argv[] = {"tarnwick", path.c_str(), nullptr};
    // This form takes the arguments as main does, with the program name first, and so hands over
    // the raw bytes of the path.
    SetCommandLineArguments(2, argv);
    W().ApplicationActivate();
    ASSERT_GE(RowNamed(QStringLiteral("bytes")), 0) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_EQ(W().DocumentName().FileName(), path);
    W().SpectrumFile().AddDataBlock(standardblock, RawBytes(5, 's'), 5, -1, false);
    ASSERT_TRUE(W().Save()) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_TRUE(test::SameBytes(old, test::ReadFile(files / "t\xe9\xff.bak")));
    EXPECT_NE(test::ReadFile(path), old);
    // Just two names may exist; a third would be the same name written in another encoding.
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"t\xe9\xff.bak", "t\xe9\xff.tap"}));

    // A drop carries the bytes percent-encoded.
    const std::string dropped = WriteTap("d\xfe.tap", "dropped", 10);
    // The slashes are left out of the encoding so that the URL still has its folders.
    W().OpenDroppedFiles({QUrl::fromEncoded("file://" + QByteArray::fromStdString(dropped).toPercentEncoding("/"))});
    EXPECT_GE(RowNamed(QStringLiteral("dropped")), 0) << (ui.messages.empty() ? "" : ui.messages.back());
    EXPECT_EQ(W().DocumentName().FileName(), dropped);
}

}  // namespace
}  // namespace vc

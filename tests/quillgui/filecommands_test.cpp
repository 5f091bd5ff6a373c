// Quillmere's file commands, clipboard, inserts and embedded objects in the window, offscreen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <memory>

#include "formats/formats.h"
#include "model/filetypetable.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/tools/printpreview.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/quillmainform.h"
#include "suite/archive/archivefile.h"
#include "suite/archiveform.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// The caret is part of the row text: a one-byte item standing where the caret is. An expected row
// such as "keep" + kCur therefore checks the text and the caret position in one comparison.
const std::string kCur(1, static_cast<char>(item::Cursor));

// Directly in the program's private temporary folder.
bool InUnzipFolder(const std::string& path) {
    // Appending a dummy name and taking the parent gives the folder in one form, with or without a
    // trailing slash: "/t/u/" becomes "/t/u//x", then "/t/u/x", then "/t/u". The path under test
    // is not normalised, so one that lies in a subfolder or still holds ".." does not match.
    return std::filesystem::path(path).parent_path() == std::filesystem::path(UnzipFolder() + "/x").lexically_normal().parent_path();
}

// Each test gets a new window, an empty settings folder and a second folder for its documents.
// Messages and questions go to ui_, which records them and replies with the answers a test has put
// there beforehand, so nothing waits for a user.
class QuillFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        ASSERT_TRUE(files_.isValid());
        // Set before the window is built, so that whatever settings its construction reads come
        // from the empty folder and not from the user's own.
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
    }
    void TearDown() override {
        // These hooks are static and outlive the window. A test's lambda may hold references to
        // its local variables, so a hook left in place would reach dead variables from the next
        // test.
        TFileCommands::FileNameHook = nullptr;
        TFileCommands::OpenUrlHook = nullptr;
        TOpenZipFileForm::ExecHook = nullptr;
        // The window is destroyed while the settings directory still points to the temporary
        // folder, so anything stored on the way out lands there.
        form_.reset();
        SetSettingsDirectory({});
        SetCommandLineArguments(std::vector<std::string>{});
    }
    std::string File(const std::string& name) const { return files_.filePath(QString::fromStdString(name)).toStdString(); }
    TFileCommands& Commands() { return form_->FileCommands(); }
    TEditorDocument& Doc() { return form_->Document(); }
    // The rows must bring their own cursor item, which is why the tests here add kCur to one of
    // them. Relayout follows at once so that the window's layout belongs to the new rows.
    void SetRows(const TStringList& rows) {
        Doc().SetRows(rows);
        form_->Relayout();
    }

    // Members are destroyed in reverse order: scope_ refers to ui_ and so is declared after it,
    // and the folders come first so that they are removed last.
    QTemporaryDir settings_, files_;
    std::unique_ptr<Tmainform> form_;
    TScriptedUserInterface ui_;
    TUserInterfaceScope scope_{ui_};
};

TEST_F(QuillFiles, UnsupportedExtensionIsToldAndNothingIsLoaded) {
    // The file really exists, so the refusal below can only come from its extension.
    test::WriteFile(File("notes.xyz"), "abc");
    SetRows({"keep" + kCur});
    Commands().OpenDocument(File("notes.xyz"));
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"File extension .xyz not supported. File not loaded!"});
    EXPECT_EQ(Doc().Rows[0], "keep" + kCur);
}

// A file that is gone (a recent-file entry, a name on the command line) is told, as Tarnwick
// tells it, and the document stays.
TEST_F(QuillFiles, AMissingFileIsToldAndTheDocumentStays) {
    SetRows({"keep" + kCur});
    const std::string name = File("gone.tap");
    Commands().OpenDocument(name);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Cannot open file \"" + name + "\"."});
    EXPECT_EQ(Doc().Rows[0], "keep" + kCur);
}

TEST_F(QuillFiles, SaveAsQpdWithATabSaysNotAllContentsAndTakesTheName) {
    SetRows({"a\tb" + kCur});
    // Set by hand so that the check after saving shows the flag being cleared, not merely never
    // set.
    Doc().Modified = true;
    const std::string name = File("TABS.QPD");  // the extension in any case
    // The tab causes a message, but the save still counts as done: the result is true, the file
    // exists, the window takes the name and the document is no longer modified.
    ASSERT_TRUE(Commands().SaveDocumentAs(name));
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Not all contents could be saved to QPD format!"});
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(form_->DocumentName().FileName(), name);
    EXPECT_EQ(form_->DocumentName().FileType(), qpdfile);
    EXPECT_FALSE(Doc().Modified);
    // The name just saved comes first in the list. value(0) gives an empty string for an empty
    // list, so a missing entry fails the comparison instead of stopping the test.
    EXPECT_EQ(form_->LastUsedFiles().Items().value(0).toStdString(), name);
    // Save as with a container extension outside the file window is refused.
    EXPECT_FALSE(Commands().SaveDocumentAs(File("x.tap")));
    EXPECT_EQ(ui_.messages.back(), "Illegal file extension. File not saved.");
}

TEST_F(QuillFiles, AnOlderDocumentsNumberedSetsAreItsCodePages) {
    SetRows({"abc" + kCur});
    ASSERT_TRUE(Commands().SaveDocumentAs(File("old.qpd")));
    Commands().OpenDocument(File("old.qpd"));
    const std::string& builtIn = form_->BuiltInCharset();
    // 256 codes of 8 bytes each make 2048, so code 128 starts at byte 1024, where the comparisons
    // below split the sets. This must be an ASSERT because substr throws when the start lies past
    // the end.
    ASSERT_EQ(builtIn.size(), 2048u);
    const std::string* dos = FindFontData(Commands().Fonts(), SystemDosSetName);
    const std::string* russian = FindFontData(Commands().Fonts(), RussianSetName);
    ASSERT_NE(dos, nullptr);
    ASSERT_NE(russian, nullptr);
    // Codes below 128 stay the built-in set's; above, each set draws its own code page.
    EXPECT_EQ(dos->substr(0, 1024), builtIn.substr(0, 1024));
    EXPECT_NE(dos->substr(1024), builtIn.substr(1024));
    // Compares the two sets with each other: if both were filled from the same code page, the
    // check against the built-in set would not notice it.
    EXPECT_NE(russian->substr(1024), dos->substr(1024));
}

TEST_F(QuillFiles, OpenedDocumentComesBackAndTheSaveQuestionNamesIt) {
    // The second row starts with an INK item, code 16 with its parameter 2, so the round trip
    // covers control bytes as well as text.
    SetRows({"10 PRINT" + kCur, "\x10\x02" "red"s});
    ASSERT_TRUE(Commands().SaveDocumentAs(File("prog.qme")));
    // A fresh window opens it from the command line at its first activation.
    form_ = std::make_unique<Tmainform>();
    // The arguments are set after the window is built and still take effect, because they are read
    // at the first activation.
    SetCommandLineArguments(std::vector<std::string>{File("prog.qme")});
    form_->FirstActivation();
    ASSERT_EQ(Doc().Rows.size(), 2u);
    // The cursor stood after PRINT when the file was saved and now stands at the start of the
    // first row: its place is not restored from the file.
    EXPECT_EQ(Doc().Rows[0], kCur + "10 PRINT");
    EXPECT_EQ(Doc().Rows[1], "\x10\x02" "red"s);
    EXPECT_FALSE(Doc().Modified);
    EXPECT_EQ(form_->DocumentName().FileName(), File("prog.qme"));
    Doc().Modified = true;
    ui_.answers = {TAnswer::Cancel};
    // QWidget::close returns false when the close event is ignored, which is how Cancel shows up
    // here.
    EXPECT_FALSE(form_->close()) << "Cancel keeps the window open";
    ASSERT_EQ(ui_.questions.size(), 1u);
    // The question gives the bare file name, without the folder the document was saved in.
    EXPECT_EQ(ui_.questions[0], "prog.qme\r\nhas been changed. Do you want to save it?");
    // Without a name the question says so.
    Commands().NewDocument(qmefile, emText);
    Doc().Modified = true;
    ui_.answers = {TAnswer::Cancel};
    // False tells the caller to stop what it was about to do. True, as after No below, lets it go
    // on, even though nothing has been saved.
    EXPECT_FALSE(Commands().AskSaveChanges());
    EXPECT_EQ(ui_.questions.back(), "Your file has been changed. Do you want to save it?");
    // Yes saves under the name; No leaves.
    ui_.answers = {TAnswer::No};
    EXPECT_TRUE(Commands().AskSaveChanges());
}

TEST_F(QuillFiles, OnlyTheFirstDroppedFileOpens) {
    test::WriteFile(File("one.txt"), "first\r\nfile");
    test::WriteFile(File("two.txt"), "second");
    Commands().OpenDroppedFiles({QString::fromStdString(File("one.txt")), QString::fromStdString(File("two.txt"))});
    EXPECT_EQ(Doc().Rows, (TStringList{kCur + "first", "file"}));
    EXPECT_EQ(form_->DocumentName().FileName(), File("one.txt"));
    // This list has a single entry, so the earlier drop of two files said nothing about the one it
    // ignored. A missing dropped file also has its own message, different from the one
    // OpenDocument gives.
    Commands().OpenDroppedFiles({QString::fromStdString(File("gone.txt"))});
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Cannot load dropped file!"});
}

TEST_F(QuillFiles, ClipboardCarriesThePrivateFormatAndPlainText) {
    SetRows({"r1", "r2", "abcde", "\x10\x02" "row 4"s, "xyz" + kCur});
    // The last 2 bytes of row 3 to the first byte of row 5.
    Doc().SelectionStart = {4, 2};
    // Columns count from 1, rows from 0, and the end is not included: {4, 2} is the d of the third
    // row, and {2, 4} stops before the y of the fifth, so x is the last byte taken.
    Doc().SelectionEnd = {2, 4};
    // The argument chooses the action: 0 copies and leaves the rows alone, 1, used further down,
    // also removes the selection.
    ASSERT_TRUE(Commands().CopyCutDeleteSelection(0));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray block = data->data(QString::fromLatin1(QuillmereClipboardMimeType));
    // The block starts with its length as four bytes, lowest first: "de" and its break are 4, the
    // INK item 2, "row 4" and its break 7, and x is 1, together 14 or 0E. The literal is split
    // before "de" because d would be read as another hex digit, and the s suffix keeps the zero
    // bytes.
    EXPECT_TRUE(test::SameBytes("\x0E\x00\x00\x00" "de\r\n\x10\x02" "row 4\r\nx"s, block.toStdString()));
    EXPECT_EQ(data->text().toStdString(), "de\r\nrow 4\r\nx") << "INK only in the private form";
    // Cut joins the rest of row 3 and of row 5.
    ASSERT_TRUE(Commands().CopyCutDeleteSelection(1));
    EXPECT_EQ(Doc().Rows, (TStringList{"r1", "r2", "abc" + kCur + "yz"}));
    EXPECT_TRUE(Doc().Modified);
    // Pasting puts the three rows back, selected.
    Commands().PasteFromClipboard();
    // The caret ends up behind the last pasted byte, between x and the "yz" that the cut had left.
    EXPECT_EQ(Doc().Rows, (TStringList{"r1", "r2", "abcde", "\x10\x02" "row 4"s, "x" + kCur + "yz"}));
    EXPECT_TRUE(Doc().HasSelection());
    // Plain text from another program: a carriage return, a line feed or both start a row.
    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("p\rq\nr\r\ns"));
    // The clipboard takes ownership of the object, so it is not deleted here. It also replaces the
    // earlier content, so no private format is left and pasting has to use the text.
    QGuiApplication::clipboard()->setMimeData(plain);
    SetRows({kCur});
    Commands().PasteFromClipboard();
    EXPECT_EQ(Doc().Rows, (TStringList{"p", "q", "r", "s" + kCur}));
}

TEST_F(QuillFiles, InsertsControlCodesScreensAndFileObjects) {
    SetRows({kCur});
    // Each number becomes a pair, the prefix 0F and then the code itself: 16 gives 0F 10 and 2
    // gives 0F 02. Without the prefix the two codes would act as a colour change.
    Commands().InsertControlCodes(QStringLiteral("16 2"));
    EXPECT_EQ(Doc().Rows[0], "\x0F\x10\x0F\x02"s + kCur) << "literal characters, not an INK item";
    // 300 does not fit in a byte, so the row stays exactly as it was.
    Commands().InsertControlCodes(QStringLiteral("300"));
    EXPECT_EQ(Doc().Rows[0], "\x0F\x10\x0F\x02"s + kCur);
    // A screen is 6144 bytes of pixels (32 bytes for each of 192 lines) and 768 attributes (one
    // for each of 32 by 24 cells), together 6912.
    std::string screen(6912, '\0');
    screen[0] = '\x80';  // the top left pixel of the top left cell
    test::WriteFile(File("pic.scr"), screen);
    SetRows({kCur});
    Commands().InsertScreenFile(File("pic.scr"), false, 1);
    // The 33rd row is the one after the last picture row's break. The size checked next leaves no
    // room for the cursor item in the first row.
    ASSERT_EQ(Doc().Rows.size(), 33u) << "turned a quarter: 32 rows of 24 cells";
    // A cell takes 9 bytes in the row, one lead byte and eight pixel lines, so 24 cells make 216.
    // The last cell starts at 23 * 9 = 207 and its top line is byte 208, where the leftmost pixel
    // 80 has become the rightmost, 01.
    EXPECT_EQ(Doc().Rows[0].size(), 24u * 9u);
    // A quarter turn clockwise takes the top left pixel of the top left cell to the top right of the
    // row's last cell.
    EXPECT_EQ(static_cast<uint8_t>(Doc().Rows[0][23 * 9 + 1]), 0x01);
    test::WriteFile(File("picture.jpeg"), "JPEGDATA");
    SetRows({kCur});
    // The object keeps at most three letters of the extension, in capitals: "jpeg" becomes "JPE".
    Commands().InsertFileObject(File("picture.jpeg"));
    EXPECT_EQ(Doc().Rows[0], MakeEmbeddedFileItem("JPE", "JPEGDATA") + kCur);
    Commands().InsertFileObject(File("none.bin"));
    EXPECT_EQ(ui_.messages.back(), "File does not exist!");
}

TEST_F(QuillFiles, EmbeddedObjectIsOnlyShownAfterAskingNeverRun) {
    const std::string object = MakeEmbeddedFileItem("EXE", "MZ\x90\x00"s);
    SetRows({"a" + object + kCur});
    Doc().SelectionStart = {2, 0};
    // The object starts in column 2, behind the a, and the end column is the first one after it,
    // so the selection covers the whole item and nothing else.
    Doc().SelectionEnd = {2 + static_cast<int>(object.size()), 0};
    std::string found;
    ASSERT_TRUE(Commands().FindSelectedObject(found));
    EXPECT_EQ(found, object);
    std::vector<QUrl> opened;
    // Stands in for the desktop: the address is recorded and success reported, so no viewer
    // starts. It holds a reference to opened and is cleared in TearDown.
    TFileCommands::OpenUrlHook = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    ui_.answers = {TAnswer::No};
    Commands().ExecuteObject();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0], "Open the embedded file \"embedded.exe\" with the desktop's viewer?");
    ui_.answers = {TAnswer::Yes};
    Commands().ExecuteObject();
    ASSERT_EQ(opened.size(), 1u);
    const std::string path = opened[0].toLocalFile().toStdString();
    EXPECT_EQ(std::filesystem::path(path).filename(), "embedded.exe");
    EXPECT_TRUE(InUnzipFolder(path)) << path;
    EXPECT_EQ(test::ReadFile(path), "MZ\x90\x00"s);
    // The object is a program by its extension, so its file must come out without the execute
    // permission for the owner.
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none) << "never made runnable";
    // Save object as writes the file bytes alone.
    Commands().SaveObjectAs(File("copy.bin"));
    // The object from above is still selected. The copy holds its four file bytes without the item
    // around them.
    EXPECT_EQ(test::ReadFile(File("copy.bin")), "MZ\x90\x00"s);
    // An object whose extension holds other characters is written under letters and digits only.
    const std::string odd = MakeEmbeddedFileItem("./.", "x");
    SetRows({odd + kCur});
    Doc().SelectionStart = {1, 0};
    Doc().SelectionEnd = {1 + static_cast<int>(odd.size()), 0};
    ui_.answers = {TAnswer::Yes};
    Commands().ExecuteObject();
    ASSERT_EQ(opened.size(), 2u);
    // No letter or digit is left of "./.", so the extension and its dot are both dropped. Joined
    // unfiltered, it would have put a path separator into the file name.
    EXPECT_EQ(std::filesystem::path(opened[1].toLocalFile().toStdString()).filename(), "embedded");
}

TEST_F(QuillFiles, ArchiveMemberIsExtractedUnderItsBaseNameOnly) {
    if (test::FindProgram("zip").empty()) GTEST_SKIP() << "zip is not installed";
    // A member stored with a path that climbs out of the folder.
    std::filesystem::create_directories(File("deep/inner"));
    test::WriteFile(File("deep/inner/doc.txt"), "from the archive");
    const std::string zip = File("pack.zip");
    // Run from inside the folder, so that zip receives the name with its leading "..". The paths
    // are quoted because the temporary folder's name may hold characters the shell treats
    // specially.
    ASSERT_EQ(test::RunCommand("cd " + test::ShellQuote(File("deep/inner")) + " && zip -q " + test::ShellQuote(zip) +
                               " ../inner/doc.txt"),
              0);
    // Takes the place of running the dialog: it picks the first member and reports acceptance, as
    // a user would.
    TOpenZipFileForm::ExecHook = [](TOpenZipFileForm& form) {
        form.SelectRow(0);
        return static_cast<int>(QDialog::Accepted);
    };
    Commands().OpenDocument(zip);
    EXPECT_EQ(Doc().Rows, (TStringList{kCur + "from the archive"}));
    EXPECT_TRUE(form_->DocumentName().InArchive());
    const std::string opened = form_->DocumentName().FileName();
    EXPECT_EQ(std::filesystem::path(opened).filename(), "doc.txt");
    // The base name alone would also fit a file in some subfolder, so the parent folder is checked
    // as well.
    EXPECT_TRUE(InUnzipFolder(opened)) << opened;
}

TEST_F(QuillFiles, PrintPreviewSeesTheListingWithoutItsCaret) {
    SetRows({"one" + kCur, "two"});
    int rows = 0;
    // Called in place of the preview dialog while PrintPreview is still running. This is the only
    // moment when the callbacks can be tried and the document seen as it is printed.
    TFileCommands::PrintHook = [&](TPrintPreviewDialog&, const TPrintCallbacks& callbacks) {
        // The callbacks measure with a painter, which needs a device; the image serves only for
        // that and its pixels are not looked at.
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter canvas(&image);
        while (callbacks.OnRowHeight(canvas, rows, QRect(), QRect(), 0) >= 0) ++rows;
        EXPECT_GT(callbacks.OnDocumentWidth(canvas, QRect()), 0);
        EXPECT_EQ(Doc().Rows[0], "one") << "printed without the cursor item";
    };
    Commands().PrintPreview();
    // TearDown does not clear this hook, and the lambda refers to the local rows, so it is removed
    // here.
    TFileCommands::PrintHook = nullptr;
    // OnRowHeight answers for rows 0 and 1 and returns a negative value for row 2, which ends the
    // count.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(Doc().Rows[0], "one" + kCur);
}

TEST_F(QuillFiles, FontNamesAreFoundWhateverTheirCase) {
    const std::string set(2048, '\xFF');
    form_->Painter().fontData = {{"*MINE.CHR", set}};
    // The item gives the length of the name before the name itself: 09 for the nine characters of
    // "*mine.chr". The A after it is the text to be drawn, and the s suffix keeps the zero byte.
    SetRows({"\x1E\x00\x09*mine.chrA"s + kCur});
    const auto pieces = form_->Painter().Walk(Doc(), 0, true);
    // Starts as false, so the test also fails when the walk yields no piece with the text A.
    bool glyphs = false;
    for (const auto& piece : pieces)
        if (piece.text == "A") glyphs = piece.fontData != nullptr;
    EXPECT_TRUE(glyphs) << "the set drawn for a name in other case";
}

TEST_F(QuillFiles, EmbeddedScreensGetAPreviewAndPicturesShowThemselves) {
    // The fixture does not register the formats, so it is done here, before the insert that makes
    // the preview.
    RegisterFormats();
    std::string screen(6912, '\0');
    // The attributes follow the 6144 pixel bytes. 38 is black ink on white paper; left at zero,
    // ink and paper would both be black.
    std::fill(screen.begin() + 6144, screen.end(), '\x38');
    test::WriteFile(File("pic.scr"), screen);
    SetRows({kCur});
    Commands().InsertFileObject(File("pic.scr"));
    // Refers into the document's rows and so must not be used after the next SetRows. Further down
    // the row is fetched again.
    const std::string& row = Doc().Rows[0];
    ASSERT_EQ(row.substr(0, 4), "\x17:1:");
    EXPECT_FALSE(EmbeddedPreviewBytes(row).empty());
    auto pieces = form_->Painter().Walk(Doc(), 0, true);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0].kind, dkPicture);
    EXPECT_EQ(pieces[0].picture.size(), QSize(256, 192));
    EXPECT_EQ(pieces[0].w, 256);
    // Saved files hold the plain form, the window keeps the preview.
    ASSERT_TRUE(Commands().SaveDocumentAs(File("with.qme")));
    std::string text;
    TFontDataList fonts;
    // The file is parsed directly instead of being opened in the window, so the text is what was
    // written: the plain item, with neither preview nor cursor.
    ASSERT_TRUE(ParseQmeFile(test::ReadFile(File("with.qme")), text, fonts));
    EXPECT_EQ(text, MakeEmbeddedFileItem("SCR", screen));
    EXPECT_EQ(Doc().Rows[0].substr(0, 4), "\x17:1:");
    // A PNG object is drawn as itself, at its own size.
    QImage png(20, 10, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    // The picture is encoded into memory, so the 20 by 10 found below has to come from the
    // embedded bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    SetRows({MakeEmbeddedFileItem("PNG", bytes.toStdString()) + kCur});
    pieces = form_->Painter().Walk(Doc(), 0, true);
    EXPECT_EQ(pieces[0].picture.size(), QSize(20, 10));
    // Anything else is a box naming its extension.
    SetRows({MakeEmbeddedFileItem("ZIP", "PK") + kCur});
    pieces = form_->Painter().Walk(Doc(), 0, true);
    EXPECT_TRUE(pieces[0].picture.isNull());
    EXPECT_EQ(pieces[0].text, "ZIP");
    EXPECT_EQ(pieces[0].w, 32);
}

}  // namespace
}  // namespace vc::quill

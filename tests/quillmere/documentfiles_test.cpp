// Quillmere's document files (qme, qpd, qpl, text), the item-text insertion, the private clipboard
// block and embedded objects.
#include <filesystem>

#include "model/userinterface.h"
#include "quillmere/editor/documentfiles.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// Runs documents through the whole file path and back: Doc turns rows into a TEditorDocument,
// WriteOwnFile puts it on disk, and ReadBack reads the file and rebuilds rows from its item text
// through InsertItemText. Messages and questions go to a scripted user interface, so what the user
// would be told is compared along with the bytes. Other tests hand broken or foreign bytes
// straight to the parsers, or drive pasting, the clipboard block, embedded objects and the font
// folder scan without that path. The caret is itself a byte in a row, kCur, so expected rows
// either contain it or have it erased before the comparison.
const std::string kCur(1, static_cast<char>(item::Cursor));
const std::string kSet(2048, '\x55');

// A font item is 0x1E, a zero byte, the length of the name in one byte, then the name: Font("*S")
// gives 1E 00 02 '*' 'S'. The s suffix is needed because a plain literal would end at the zero
// byte.
std::string Font(const std::string& name) { return "\x1E\x00"s + static_cast<char>(name.size()) + name; }

TEditorDocument Doc(const TStringList& rows) {
    TEditorDocument doc;
    doc.SetRows(rows);
    return doc;
}

class TempFolder {
public:
    // Must be created inside a running test, because current_test_info() is null outside one.
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("quilldocs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name. The round-trip loop
        // also relies on an empty folder, since it makes one per case under the same name and
        // expects no overwrite question.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Reads a written file back the way opening does: the reader of the type, then the item-text
// insertion into an empty document, caret to the start.
TStringList ReadBack(const std::string& file, filetypes type, TFontDataList& fonts) {
    // Only the qpd reader fills codes; for the other types it stays empty on its way to
    // InsertItemText. The kind has to match the file type, as it decides how control items and row
    // breaks in the text are understood.
    std::string text, codes;
    int kind = itsPlainText;
    bool ok = false;
    switch (type) {
        case qmefile: ok = ReadQmeFile(file, text, fonts); kind = itsOwnItems; break;
        case qpdfile: ok = ReadQpdFile(file, text, codes, fonts, kSet); kind = itsQuilpadDocument; break;
        case qplfile: ok = ReadWholeFile(file, text); kind = itsQuilpadLibrary; break;
        default: ok = ReadWholeFile(file, text); break;
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns rows.
    EXPECT_TRUE(ok);
    TEditorDocument doc;
    InsertItemText(doc, text, itpDocumentStart, ukRestart, codes, kind, &fonts, kSet);
    TStringList rows = doc.Rows;
    rows[0].erase(0, 1);  // the cursor item at the start
    return rows;
}

// One document to write and read back. Where expected differs from rows, the format drops or adds
// something on the way, and message tells whether the user hears of it.
struct RoundTrip {
    const char* name;
    filetypes type;
    TStringList rows;
    TStringList expected;
    const char* message;  // after the write, "" for none
};

TEST(DocumentFiles, EachWritableTypeReadsBackWhatItKeeps) {
    // Literals are split after a hex escape when the next character is a hex digit; "\x1CAB"
    // written in one piece would be read as a single, longer escape.
    const std::string ink = "\x10\x02"s, style = "\x1B\x05\x01"s, block = "\x1C" "ABCDEFGH"s;
    // Both items hold row-break values as data: 0x0A inside the hidden number, 0x0D 0x0A inside
    // the object. The qme case therefore also shows that such bytes do not split a row.
    const std::string hidden = "\x0E\x00\x00\x0A\x00\x00"s, object = MakeEmbeddedFileItem("scr", "\x0D\x0A\x00"s);
    const std::string numerator = MakeNumerator(kNumeratorStart, 10);
    // A loss is not reported in every case: the first qpd case drops the hidden number after "B"
    // with an empty message, while a dropped TAB in the last qpd case does give one.
    const RoundTrip cases[] = {
        {"qme keeps every item and the font", qmefile,
         {numerator + "10 " + ink + "\xF5" "1" + hidden, Font("*MYSET") + style + object, ""},
         {numerator + "10 " + ink + "\xF5" "1" + hidden, Font("*MYSET") + style + object, ""}, ""},
        {"qpd keeps colours, styles, blocks and 8x8 sets", qpdfile,
         {Font("*MYSET") + "A" + ink + style + block, "\x16\x01" "B" + hidden, "\x16\x00" "C"s},
         {Font("*MYSET") + "A" + ink + style + block, "\x16\x01" "B", "\x16\x00" "C"s}, ""},
        {"qpd starts a body without font with the system set", qpdfile,
         {"A\x10\x03", "B"}, {Font(SystemDosSetName) + "A\x10\x03", "B"}, ""},
        {"qpd drops a TAB and says so", qpdfile,
         {"A\tB"}, {Font(SystemDosSetName) + "AB"}, "Not all contents could be saved to QPD format!"},
        {"qpl keeps colours and drops fonts", qplfile,
         {Font("*MYSET") + "A" + ink, "B" + block}, {"A" + ink, "B" + block},
         "Not all contents could be saved to QPL format!"},
        {"text keeps TAB and tokens", textfile, {"10 \xF5\t\"x\"", "", "z"}, {"10 \xF5\t\"x\"", "", "z"}, ""},
        {"text drops colours and says so", textfile, {"A" + ink + "B"}, {"AB"},
         "Not all contents could be saved as Text format!"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.File("doc");
        TFontDataList fonts = {{"*MYSET", kSet}};
        TEditorDocument doc = Doc(c.rows);
        TScriptedUserInterface ui;
        {
            TUserInterfaceScope scope(ui);
            ASSERT_TRUE(WriteOwnFile(doc, fonts, file, c.type, true));
        }
        EXPECT_EQ(ui.messages, std::string(c.message).empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{c.message});
        EXPECT_TRUE(ui.questions.empty()) << "no overwrite question for a new file";
        TFontDataList readFonts;
        const TStringList rows = ReadBack(file, c.type, readFonts);
        // Has to stop the test on a mismatch, since the loop below indexes expected by the number
        // of rows read.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(test::SameBytes(c.expected[i], rows[i])) << "row " << i;
        // ReadBack takes sets from the file for these two types only; the qpl and text branches
        // read nothing but the text.
        if (c.type == qmefile || c.type == qpdfile) {
            const std::string* set = FindFontData(readFonts, "*myset");
            ASSERT_NE(set, nullptr) << "the set travels with the document, found whatever its case";
            EXPECT_EQ(*set, kSet);
        }
    }
}

TEST(DocumentFiles, OverwriteAsksAndAFailedWriteLeavesTheOldFile) {
    TempFolder folder;
    const std::string file = folder.File("old.qpd");
    test::WriteFile(file, "old contents");
    TEditorDocument doc = Doc({"x" + kCur});
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // One scripted answer for the one question expected. The No makes WriteOwnFile return false
    // without a message, so the list compared further down starts with the write error.
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(WriteOwnFile(doc, {}, file, qpdfile, true));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"File already exists. Overwrite it?"});
    // A row the older format cannot hold: nothing is written, the old file stays whole.
    TEditorDocument big = Doc({std::string(70000, 'a') + kCur});
    EXPECT_FALSE(WriteOwnFile(big, {}, file, qpdfile, false));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Error during writing file!"});
    // A writer that emptied the file before finding the row too long would fail here.
    EXPECT_EQ(test::ReadFile(file), "old contents");
    // A folder that does not exist gives the second message; the type after it, which WriteOwnFile
    // does not write, gives the third.
    EXPECT_FALSE(WriteOwnFile(doc, {}, folder.File("missing/dir/x.qme"), qmefile, false));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_FALSE(WriteOwnFile(doc, {}, folder.File("x.tap"), wendletapefile, false));
    EXPECT_EQ(ui.messages.back(), "Illegal file extension. File not saved.");
    // The document keeps its one cursor item.
    EXPECT_EQ(doc.Rows[0], "x" + kCur);
}

TEST(DocumentFiles, ForeignAndBrokenDocumentsAreNotOpened) {
    TFontDataList fonts;
    std::string text, codes;
    TEditorDocument doc = Doc({"A" + kCur, "B"});
    const std::string good = BuildQmeFile({Font("*S") + "A", "B"}, {{"*S", kSet}});
    // The parser returns rows as one text joined by a lone CR, the form that ItemTextToRows splits
    // again for own items.
    ASSERT_TRUE(ParseQmeFile(good, text, fonts));
    EXPECT_EQ(text, Font("*S") + "A\rB");
    // A font entry naming a Windows font (neither "#" nor "*").
    std::string windowsFont = QmeSignature() + "\x01\x00\x00\x00"s + "\x05" "Arial" + std::string(8, '\0') + "\x00\x00\x00\x00"s;
    EXPECT_FALSE(ParseQmeFile(windowsFont, text, fonts));
    // Every cut of a good file is refused without reading past its end.
    for (size_t n = 1; n < good.size(); ++n) EXPECT_FALSE(ParseQmeFile(good.substr(0, n), text, fonts)) << n;
    // FF FF 00 00 is 65535 with the low byte first, and no data follows it, so a reader that
    // believed the length would run past the end.
    std::string bigChx = QmeSignature() + "\x01\x00\x00\x00"s + "\x02#C" + "\xFF\xFF\x00\x00"s;
    EXPECT_FALSE(ParseQmeFile(bigChx, text, fonts)) << "a CHX length of 65535";
    EXPECT_TRUE(ParseQmeFile("", text, fonts));
    EXPECT_TRUE(text.empty());

    std::string qpd;
    bool lossy = false;
    ASSERT_TRUE(BuildQpdFile({"Q"}, {{"*MINE", kSet}}, qpd, lossy));
    std::string later = qpd;
    // The version text is replaced by one of the same six-byte length, so nothing behind it moves.
    later.replace(52, 6, "V.2.10");
    // Emptied so that the sets found below come from this parse and not from the qme files before
    // it.
    fonts.clear();
    EXPECT_TRUE(ParseQpdFile(later, text, codes, fonts, kSet)) << "another version is read";
    EXPECT_EQ(text, "Q");
    EXPECT_EQ(codes, "*MINE");
    EXPECT_NE(FindFontData(fonts, RussianSetName), nullptr);
    std::string badCode = qpd;
    // The place is counted from the end of the file, so it depends on the document having been
    // built with one set of 2048 bytes.
    badCode[qpd.size() - 2082] = 20;  // a font code below 32
    EXPECT_FALSE(ParseQpdFile(badCode, text, codes, fonts, kSet));
    std::string other = qpd;
    other[0] = 'X';
    EXPECT_FALSE(ParseQpdFile(other, text, codes, fonts, kSet));
    // Unlike the qme loop, this one claims a refusal only for cuts shorter than 63 bytes; longer
    // cuts are not tested.
    for (size_t n = 1; n < 63; ++n) EXPECT_FALSE(ParseQpdFile(qpd.substr(0, n), text, codes, fonts, kSet)) << n;
}

TEST(ItemText, SourcesKeepTheirOwnItems) {
    bool embedded = false;
    // In "x\r\r\ny" the first CR ends "x" and the following CR LF ends an empty row, which gives
    // "x", "", "y".
    EXPECT_EQ(ItemTextToRows("ab\r\ncd\nx\r\r\ny\n\nz", itsPlainText, "", embedded),
              (TStringList{"ab", "cd", "x", "", "y", "", "z"}))
        << "CR LF, CR and LF each end one row";
    EXPECT_EQ(ItemTextToRows("a\nb", itsOwnItems, "", embedded), (TStringList{"ab"}))
        << "own items break rows only at CR";
    // The parameter bytes must go with their lead byte: 0x10 takes one more byte along and 0x0E
    // five. The TAB is no control item here and stays.
    EXPECT_EQ(ItemTextToRows("a\x10\x02" "b\x0E\x00\x00\x01\x00\x00\tc"s, itsPlainText, "", embedded),
              (TStringList{"ab\tc"}))
        << "control items are dropped whole from plain text";
    // Font number 1 becomes a font item naming the set. The style bytes 0x42 and 0x41 come out as
    // 0x02 and 0x01, each less 0x40, and a 16 01 item follows them.
    EXPECT_EQ(ItemTextToRows("\x19\x01" "A\x1B\x42\x41" "B"s, itsQuilpadDocument, "", embedded),
              (TStringList{Font(RussianSetName) + "A\x1B\x02\x01\x16\x01" "B"s}));
    // Codes from 0x20 on index the list of names split at '|': 0x21 is the second, *TWO, and 0x20
    // the first, *ONE. In a library, as the next check shows, the font code is dropped.
    EXPECT_EQ(ItemTextToRows("\x19\x21" "x\x19\x20"s, itsQuilpadDocument, "*ONE|*TWO", embedded),
              (TStringList{Font("*TWO") + "x" + Font("*ONE")}));
    EXPECT_EQ(ItemTextToRows("\x19\x21" "x"s, itsQuilpadLibrary, "", embedded), (TStringList{"x"}));
    const std::string object = MakeEmbeddedFileItem("jpeg", "\x0D\x0D"s);
    EXPECT_EQ(object.substr(1, 3), "JPE");
    EXPECT_EQ(ItemTextToRows("a" + object + "\r" "b\x18"s, itsOwnItems, "", embedded),
              (TStringList{"a" + object, "b"}))
        << "row breaks inside an object's bytes are bytes; the cursor item never arrives";
    EXPECT_TRUE(embedded);
    // The item announces 255 bytes and brings none, so the text ends after "ok" and no part of the
    // item is kept.
    EXPECT_EQ(ItemTextToRows("ok\x17" "SCR\xFF\x00\x00\x00"s, itsOwnItems, "", embedded), (TStringList{"ok"}))
        << "an item cut short ends the text";
}

// Rows pasted into the first, a middle or the last row: the rows around them stay, and every row is
// measured as a fresh layout of the same rows measures it.
TEST(ItemText, PastedRowsAreLaidOutLikeAFreshDocument) {
    const TStringList before{"first", "middle", "last"};
    for (int caretRow = 0; caretRow < 3; ++caretRow) {
        TStringList rows = before;
        // The caret goes behind the second byte. For the middle row the result is "mione", "two
        // two" and "three three threeddle": the first pasted row joins the text before the caret,
        // the last one the text after it.
        rows[static_cast<size_t>(caretRow)].insert(2, kCur);
        TEditorDocument doc = Doc(rows);
        doc.LayoutRows();
        InsertItemText(doc, "one\r\ntwo two\r\nthree three three", itpAfter, ukPaste, "", itsPlainText);
        TStringList expected = before;
        const std::string& row = before[static_cast<size_t>(caretRow)];
        expected[static_cast<size_t>(caretRow)] = row.substr(0, 2) + "one";
        expected.insert(expected.begin() + caretRow + 1, {"two two", "three three three" + row.substr(2)});
        TStringList got = doc.Rows;
        for (std::string& r : got)
            if (const size_t at = r.find(kCur); at != std::string::npos) r.erase(at, 1);
        EXPECT_EQ(got, expected) << caretRow;
        // Built from doc.Rows with the cursor byte still in place, so that both layouts measure
        // the same bytes.
        TEditorDocument fresh = Doc(doc.Rows);
        fresh.LayoutRows();
        ASSERT_EQ(doc.RowLayouts.size(), doc.Rows.size());
        for (size_t i = 0; i < doc.Rows.size(); ++i) {
            EXPECT_EQ(doc.RowLayouts[i].rowWidth, fresh.RowLayouts[i].rowWidth) << caretRow << " " << i;
            EXPECT_EQ(doc.RowLayouts[i].layoutValid, 1) << caretRow << " " << i;
        }
    }
}

TEST(ItemText, SeveralRowsGoInAtTheCaretSelected) {
    TEditorDocument doc = Doc({"head", "ab" + kCur + "cd", "tail"});
    InsertItemText(doc, "1\r\n2\r\n3", itpSelect, ukPaste, "", itsOwnItems);
    EXPECT_EQ(doc.Rows, (TStringList{"head", "ab1", "2", "3" + kCur + "cd", "tail"}));
    TEditorPosition from, to;
    ASSERT_TRUE(doc.GetSelectionRange(from, to));
    // Positions are {column, row}, columns counted from 1 and rows from 0: {3, 1} stands before
    // the pasted "1" in "ab1", {2, 3} right behind the "3".
    EXPECT_EQ(from, (TEditorPosition{3, 1}));
    EXPECT_EQ(to, (TEditorPosition{2, 3}));
    EXPECT_TRUE(doc.Modified);
    // An older document whose body starts with a font number gets no system set in front.
    TEditorDocument old = Doc({kCur});
    TFontDataList fonts;
    InsertItemText(old, "\x19\x01" "Z"s, itpDocumentStart, ukIgnore, "", itsQuilpadDocument, &fonts, kSet);
    EXPECT_EQ(old.Rows[0], kCur + Font(RussianSetName) + "Z");
    // The system set is still registered in the font list, although no row names it.
    EXPECT_NE(FindFontData(fonts, SystemDosSetName), nullptr);
}

TEST(Clipboard, PartialSelectionAcrossRows) {
    TEditorDocument doc = Doc({"r1", "r2", "abcde", "row 4", "xyz" + kCur});
    // The last 2 bytes of row 3 to the first byte of row 5.
    const std::string text = SelectedItemText(doc, {4, 2}, {2, 4});
    EXPECT_EQ(text, "de\r\nrow 4\r\nx");
    const std::string block = PrivateClipboardBlock(text);
    // The block is a four-byte length, low byte first, then the text: 2 + 2 + 5 + 2 + 1 = 12 =
    // 0x0C.
    EXPECT_TRUE(test::SameBytes("\x0C\x00\x00\x00" "de\r\nrow 4\r\nx"s, block));
    EXPECT_EQ(PrivateClipboardText(block), text);
    EXPECT_EQ(PrivateClipboardText("\xFF\xFF\xFF\xFF" "abc"s), "") << "a negative length";
    EXPECT_EQ(PrivateClipboardText("\x10\x00\x00\x00" "abc"s), "abc") << "never past the block";
    EXPECT_EQ(PrivateClipboardText("\x01"), "");
    std::string plain;
    RowsToPlainText("a\x10\x02\xF5\r\n\tb\x0E\x00\x00\x01\x00\x00"s, plain);
    EXPECT_EQ(plain, "a\xF5\r\n\tb") << "INK only in the private form; the token stays a byte";
    // Pasting the private text back gives the same rows.
    TEditorDocument target = Doc({kCur});
    InsertItemText(target, PrivateClipboardText(block), itpSelect, ukPaste, "", itsOwnItems);
    EXPECT_EQ(target.Rows, (TStringList{"de", "row 4", "x" + kCur}));
}

TEST(EmbeddedObjects, NamesAndFormsAreSafe) {
    EXPECT_EQ(EmbeddedFileName("SCR"), "embedded.scr");
    // Characters that could form a path are dropped, and with no letters left the name gets no dot
    // either.
    EXPECT_EQ(EmbeddedFileName("/.."), "embedded");
    EXPECT_EQ(EmbeddedFileName("e x"), "embedded.ex");
    // The preview form: 23 ":1:" f, extension, p, pictures, flag, f file bytes, p preview bytes.
    std::string preview = "\x17:1:\x03\x00\x00\x00" "TAP\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00" "abcPP"s;
    std::string extension, bytes;
    ASSERT_TRUE(EmbeddedFileParts(preview, extension, bytes));
    EXPECT_EQ(extension, "tap");
    EXPECT_EQ(bytes, "abc");
    EXPECT_FALSE(EmbeddedFileParts(preview.substr(0, 20), extension, bytes));
    TEditorDocument doc = Doc({"x" + preview + kCur});
    EXPECT_TRUE(StripObjectPreviews(doc));
    EXPECT_EQ(doc.Rows[0], "x" + MakeEmbeddedFileItem("tap", "abc") + kCur);
    // Spectrum kinds get the preview form back; common pictures and other files stay plain.
    std::vector<std::string> asked;
    // Records what the renderer is asked for; the extension arrives in lower case although the
    // item stores it in capitals.
    const auto render = [&](const std::string& extension, const std::string& bytes) {
        asked.push_back(extension + ":" + bytes);
        return std::string("JPEG");
    };
    const std::string png = MakeEmbeddedFileItem("png", "p"), zip = MakeEmbeddedFileItem("zip", "z");
    doc.SetRows({"x" + MakeEmbeddedFileItem("tap", "abc") + png + zip + kCur});
    EXPECT_TRUE(BuildObjectPreviews(doc, render));
    EXPECT_EQ(asked, std::vector<std::string>{"tap:abc"});
    const std::string built = MakePreviewFileItem("TAP", "abc", "JPEG");
    EXPECT_EQ(doc.Rows[0], "x" + built + png + zip + kCur);
    EXPECT_EQ(EmbeddedPreviewBytes(built), "JPEG");
    EXPECT_TRUE(EmbeddedFileParts(built, extension, bytes));
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(EmbeddedPreviewBytes(png), "");
}

TEST(Fonts, FontFilesAreFoundWhateverTheCaseOfTheirExtension) {
    TempFolder folder;
    test::WriteFile(folder.File("Mine.CHR"), kSet);
    test::WriteFile(folder.File("short.ch8"), "abc");
    // The s suffix keeps the two zero bytes of the file head, which a plain literal would lose.
    std::string chx = "CHX\0\0"s + std::string(512, '\0');
    chx[5 + 64] = 5;
    test::WriteFile(folder.File("big.Chx"), chx + "\x00\x01\x01" + std::string(9, '\0'));
    test::WriteFile(folder.File("nospace.chx"), "CHX\0\0"s + std::string(520, '\0'));
    // File("") yields the folder path with a separator at its end. Two of the four files are left
    // out: short.ch8 has 3 bytes, and nospace.chx has nothing but zeros after its head.
    const TFontDataList fonts = ScanFontFolder(folder.File(""));
    ASSERT_EQ(fonts.size(), 2u);
    // Names are put in capitals, with '#' in front for chx and '*' for chr. The order is fixed
    // too, although a folder may list its files in any order.
    EXPECT_EQ(fonts[0].first, "#BIG.CHX");
    EXPECT_EQ(fonts[1].first, "*MINE.CHR");
    EXPECT_NE(FindFontData(fonts, "*mine.chr"), nullptr);
}

}  // namespace
}  // namespace vc::quill

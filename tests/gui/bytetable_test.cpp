// The byte editor's table without a widget: captions, rows and texts by display mode, status
// texts, areas clamped to the buffer, the change box answers, edits with their selections and a
// denied editor that keeps its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/bytetable.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Tests TByteTable, which holds the editor's bytes, selection, areas and display mode and needs no
// widget. Positions count from 0, a row holds eight bytes, and -1 stands for no selection. Start
// and stop are set apart and may run backwards; Selection gives them in order or reports an empty
// range. Edits pass through the On... hooks, which can alter or refuse them, and questions and
// messages go to a scripted interface that the test puts in place by a scope.
RawBytes Count(int n) {
    RawBytes bytes;
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST(ByteTable, RowsCaptionsAndCellTexts) {
    TByteTable t;
    RawBytes nine = Count(9);
    nine[0] = 32;
    nine[1] = 65;
    // The value must read 200 and not -56, so the table has to treat bytes as unsigned.
    nine[8] = static_cast<char>(200);
    t.SetDataBlock(nine);
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.ValueText(1, 0), "200");
    // Row 1 holds byte 8 alone; the seven cells beyond the end stay blank.
    for (int k = 1; k < 8; ++k) EXPECT_EQ(t.ValueText(1, k), "") << k;
    EXPECT_EQ(t.RowText(1), ".");
    EXPECT_EQ(t.RowText(0).substr(0, 2), ".A") << "a blank shows as a dot";

    t.SetStartAddress(16384);
    t.SetDisplayMode(bd_hexadecimal);
    EXPECT_EQ(t.RowCaption(0), "4000");
    EXPECT_EQ(t.RowCaption(1), "4008");
    EXPECT_EQ(t.ValueText(0, 1), "41");
    EXPECT_EQ(t.ValueText(0, 2), "02");
    t.SetDisplayMode(bd_ascii);
    // A blank would not be seen in its cell, so the character mode gives its code.
    EXPECT_EQ(t.ValueText(0, 0), "#32");
    EXPECT_EQ(t.ValueText(0, 1), "A");
    t.SetDisplayMode(bd_decimal);
    EXPECT_EQ(t.RowCaption(1), "16392");
    // A row past the end has no caption, not an address.
    EXPECT_EQ(t.RowCaption(2), "");
}

TEST(ByteTable, StatusTexts) {
    TByteTable t;
    EXPECT_EQ(t.StatusText(), "empty");
    t.SetDataBlock(Count(9));
    t.SetStartAddress(16384);
    t.SetDisplayMode(bd_hexadecimal);
    EXPECT_EQ(t.StatusText(), "9 bytes");
    t.SetSelStart(8);
    t.SetSelStop(8);
    // 16384 + 8 is 16392, in hexadecimal 4008: the status counts from the start address and
    // follows the display mode.
    EXPECT_EQ(t.StatusText(), "9 bytes;  selected byte(s): 4008");
    t.SetSelStart(2);  // the range runs backwards from 8 to 2 only in its ends
    t.SetDisplayMode(bd_decimal);
    EXPECT_EQ(t.StatusText(), "9 bytes;  selected byte(s): 16386...16392 (=7 bytes)");
}

TEST(ByteTable, SelectionIsClampedAndAnInvalidOneCountsAsEmpty) {
    TByteTable t;
    t.SetSelStart(3);
    EXPECT_EQ(t.SelStart(), -1) << "no bytes: no selection";
    t.SetDataBlock(Count(9));
    // Too large a position becomes the last byte, 8, and a negative one becomes -1.
    t.SetSelStart(14);
    t.SetSelStop(-7);
    EXPECT_EQ(t.SelStart(), 8);
    EXPECT_EQ(t.SelStop(), -1);
    // Set to 5 so that the 0 and -1 below are seen to be written. With these a loop from min to
    // max runs not once.
    int min = 5;
    int max = 5;
    EXPECT_FALSE(t.Selection(min, max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, -1);
    t.SelectAll();
    EXPECT_TRUE(t.Selection(min, max));
    EXPECT_EQ(max, 8);
    EXPECT_TRUE(t.SelectionDirty());
    t.SetDataBlock(Count(9));  // same bytes: nothing changes
    EXPECT_EQ(t.SelStop(), 8);
    RawBytes other = Count(9);
    other[0] = 1;
    t.SetDataBlock(other);  // same length: the selection stays
    EXPECT_EQ(t.SelStop(), 8);
    // A new length drops the selection, as its positions may no longer exist.
    t.SetDataBlock(Count(4));
    EXPECT_EQ(t.SelStart(), -1);
    EXPECT_EQ(t.SelStop(), -1);
}

TEST(ByteTable, AreasStayInsideTheBuffer) {
    TByteTable t;
    t.SetDataBlock(Count(16));
    TByteArea* a = t.AddArea();
    EXPECT_EQ(t.AreaAt(0), nullptr) << "an area of count 0 colours nothing";
    a->SetStart(4);
    // The stop belongs to the area: 9 - 4 + 1 = 6 bytes.
    a->SetStop(9);
    EXPECT_EQ(a->Count(), 6);
    EXPECT_EQ(t.AreaAt(9), a);
    EXPECT_EQ(t.AreaAt(10), nullptr);
    // From byte 4 to the end of 16 there is room for 12.
    a->SetCount(100);
    EXPECT_EQ(a->Count(), 12);
    // The start is moved back to the last byte, which leaves room for one.
    a->SetStart(40);
    EXPECT_EQ(a->Start(), 15);
    EXPECT_EQ(a->Count(), 1);
    TByteArea* b = t.AddArea();
    b->SetStart(10);
    b->SetCount(6);
    b->SetCellColor(0x00FF00);
    // Area a covers byte 15 and b covers 10 to 15, so both claim this byte.
    EXPECT_EQ(t.AreaAt(15), a) << "the first area in order wins";
    EXPECT_EQ(t.AreaAt(12), b);
    t.SetDataBlock(Count(12));  // areas of a shrunk buffer colour only what is still a valid range
    // b still says 10 to 15, which no longer fits into 12 bytes, so it colours nothing, not even
    // byte 11.
    EXPECT_EQ(t.AreaAt(11), nullptr);

    TByteTable copy;
    // With 13 bytes, b is cut to 13 - 10 = 3. That it is not 2 shows that t kept the full count of
    // 6 when its own buffer shrank to 12.
    copy.SetDataBlock(Count(13));
    copy.AssignAreas(t);
    ASSERT_EQ(copy.AreaCount(), 2);
    EXPECT_EQ(copy.Area(1)->Start(), 10);
    EXPECT_EQ(copy.Area(1)->Count(), 3) << "cut to the buffer it now marks";
    EXPECT_NE(copy.Area(1)->CellColor(), 0x00FF00u) << "colours are not copied";
}

TEST(ByteTable, ChangeBoxAnswers) {
    struct Case {
        TByteDisplayMode mode;
        const char* answer;
        int expected;  // -1: nothing changes
    };
    // Blanks around a decimal number are ignored, but in character mode a blank is an answer, code
    // 32. There a single character or # with a code is taken, and two characters are refused.
    const std::vector<Case> cases = {
        {bd_decimal, "200", 200},  {bd_decimal, " 7 ", 7},    {bd_decimal, "256", -1},
        {bd_decimal, "", -1},      {bd_decimal, "abc", -1},   {bd_decimal, "-1", -1},
        {bd_hexadecimal, "ff", 255}, {bd_hexadecimal, "", -1}, {bd_hexadecimal, "xyz", -1},
        {bd_hexadecimal, "100", -1}, {bd_ascii, "A", 65},      {bd_ascii, " ", 32},
        {bd_ascii, "#200", 200},   {bd_ascii, "AB", -1},      {bd_ascii, "", -1},
    };
    for (const Case& c : cases) {
        TByteTable t;
        // No case expects a 5, so an unchanged byte can't pass for a changed one.
        t.SetDataBlock(RawBytes(4, '\x05'));
        t.SetDisplayMode(c.mode);
        t.SetSelStart(2);
        t.SetSelStop(2);
        int changes = 0;
        t.OnDatablockChanged = [&] { ++changes; };
        bool done = t.ApplyChangeAnswer(2, c.answer);
        EXPECT_EQ(done, c.expected >= 0) << c.answer;
        EXPECT_EQ(static_cast<uint8_t>(t.DataBlock()[2]), c.expected >= 0 ? c.expected : 5) << c.answer;
        EXPECT_EQ(changes, c.expected >= 0 ? 1 : 0) << c.answer;
    }
}

TEST(ByteTable, ChangeBoxTexts) {
    TByteTable t;
    t.SetDataBlock(RawBytes(20, '\x2A'));
    t.SetStartAddress(100);
    t.SetDisplayMode(bd_hexadecimal);
    EXPECT_EQ(t.ChangeCaption(), "Change value (hexadecimal)");
    // 17 is 11 in hexadecimal.
    EXPECT_EQ(t.ChangePrompt(17), "new value for address 11:") << "the start address is not added";
    EXPECT_EQ(t.ChangeDefault(17), "2A");
    t.SetDisplayMode(bd_ascii);
    EXPECT_EQ(t.ChangeDefault(17), "*");
    EXPECT_FALSE(t.CanChangeValue(17)) << "no selection of one byte";
    t.SetSelStart(17);
    t.SetSelStop(17);
    EXPECT_TRUE(t.CanChangeValue(17));
    t.SetDenied(true);
    EXPECT_FALSE(t.CanChangeValue(17));
}

TEST(ByteTable, InsertAndAddSelectWhatCameIn) {
    TByteTable t;
    t.SetDataBlock(Count(8));
    t.SetSelStart(4);
    t.SetSelStop(6);
    // Bytes 4 to 6 are selected, but insertion replaces none of them: six bytes go in before byte
    // 4, making 14, and the selection moves to the new ones, 4 to 9.
    ASSERT_TRUE(t.InsertBytes(RawBytes("\x01\x02\x01\x02\x01\x02", 6)));
    EXPECT_EQ(t.DataSize(), 14);
    EXPECT_EQ(t.SelStart(), 4);
    EXPECT_EQ(t.SelStop(), 9);
    // The slice starts one byte before the insertion and ends one after it, so both seams are
    // checked.
    EXPECT_EQ(t.DataBlock().substr(3, 8), RawBytes("\x03\x01\x02\x01\x02\x01\x02\x04", 8));

    ASSERT_TRUE(t.AddBytes("xy"));
    EXPECT_EQ(t.SelStart(), 14);
    EXPECT_EQ(t.SelStop(), 15);

    // A refused change leaves buffer and selection as they were.
    t.OnDatablockChanging = [](RawBytes&, bool& can) { can = false; };
    // The result is true although the hook refused, so it does not tell whether bytes came in; the
    // size, still 14 + 2 = 16, does.
    EXPECT_TRUE(t.AddBytes("zz"));
    EXPECT_EQ(t.DataSize(), 16);
    EXPECT_EQ(t.SelStart(), 14);

    TByteTable none;
    none.SetDataBlock(Count(3));
    EXPECT_FALSE(none.InsertBytes("a")) << "insert needs a selection";
}

TEST(ByteTable, DeleteAsksAndOnlyYesDeletes) {
    for (TAnswer answer : {TAnswer::No, TAnswer::Cancel, TAnswer::Yes}) {
        // A fresh interface for each answer, so the count of questions starts from none.
        TScriptedUserInterface ui;
        ui.answers = {answer};
        TUserInterfaceScope scope(ui);
        TByteTable t;
        t.SetDataBlock(Count(8));
        // A backward selection from 5 to 2 takes the bytes 2 to 5 with both ends, leaving 0, 1, 6
        // and 7.
        t.SetSelStart(5);
        t.SetSelStop(2);
        bool deleted = t.DeleteSelection();
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0], "Do you really want to delete the selected bytes?");
        if (answer == TAnswer::Yes) {
            EXPECT_TRUE(deleted);
            EXPECT_EQ(t.DataBlock(), RawBytes("\x00\x01\x06\x07", 4));
            EXPECT_EQ(t.SelStart(), -1);
        } else {
            EXPECT_FALSE(deleted);
            EXPECT_EQ(t.DataSize(), 8);
            EXPECT_EQ(t.SelStart(), 5);
            EXPECT_EQ(t.SelStop(), 2);
        }
    }
}

TEST(ByteTable, ADeniedTableLosesNoBytes) {
    TScriptedUserInterface ui;
    ui.answers = {TAnswer::Yes};
    TUserInterfaceScope scope(ui);
    TByteTable t;
    t.SetDataBlock(Count(8));
    // Selected before the table is denied, so the refusals can't be put down to a missing
    // selection.
    t.SelectAll();
    t.SetDenied(true);
    EXPECT_FALSE(t.DeleteSelection());
    EXPECT_TRUE(ui.questions.empty()) << "not even asked";
    EXPECT_FALSE(t.InsertBytes("ab"));
    EXPECT_FALSE(t.AddBytes("ab"));
    EXPECT_FALSE(t.ReplaceBytes("ab"));
    EXPECT_FALSE(t.ApplyChangeAnswer(0, "9"));
    EXPECT_EQ(t.DataBlock(), Count(8));
}

TEST(ByteTable, SizeChangesPadWithZerosAndMayBeRefused) {
    TByteTable t;
    t.SetDataBlock("ab");
    t.SelectAll();
    // Growing changes the length, so the selection goes as with a new buffer.
    t.SetDataSize(4);
    EXPECT_EQ(t.DataBlock(), RawBytes("ab\0\0", 4));
    EXPECT_EQ(t.SelStart(), -1);
    // The hook gets the wanted size by reference and may put another in its place: 10 is asked for
    // and 1 is made, cutting the buffer to its first byte.
    t.OnDatablockSizeChanging = [](int& n, bool&) { n = 1; };
    t.SetDataSize(10);
    EXPECT_EQ(t.DataSize(), 1);
    EXPECT_EQ(*t.DataPointer(), 'a');
}

TEST(ByteTable, FileErrorsAreReportedNotThrown) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    test::TempDir dir;
    RawBytes bytes;
    EXPECT_FALSE(ReadBytesFromFile((dir / "missing.bin").string(), false, bytes));
    EXPECT_FALSE(ReadBytesFromFile(dir.path().string(), false, bytes)) << "a folder is no file";
    EXPECT_FALSE(WriteBytesToFile((dir / "no/such/folder/x.bin").string(), "abc"));
    // One message for each failure, and the count is the same at the end, as the calls that
    // succeed report nothing.
    EXPECT_EQ(ui.messages.size(), 3u);

    const std::string name = (dir / "lines.txt").string();
    ASSERT_TRUE(WriteBytesToFile(name, "a\nb\r\n"));
    ASSERT_TRUE(ReadBytesFromFile(name, true, bytes));
    // The flag takes out line feeds only, so the carriage return stays.
    EXPECT_EQ(bytes, "ab\r");
    // Reading replaces what bytes held. The text comes back unchanged, so writing does not
    // translate line ends either.
    ASSERT_TRUE(ReadBytesFromFile(name, false, bytes));
    EXPECT_EQ(bytes, "a\nb\r\n");
    EXPECT_EQ(ui.messages.size(), 3u);
}

}  // namespace
}  // namespace vc

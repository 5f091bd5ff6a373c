// Loaders: values filled from existing blocks, also across media.
#include <gtest/gtest.h>

#include "dialogs/composer/composercore.h"
#include "model/newblocks.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Members are built in this order and destroyed in reverse. scope takes ui and core takes doc, so
// each must stay below what it refers to. A test fills doc, calls LoadAs and reads the rows by
// number, counted from 1.
class ComposerLoad : public ::testing::Test {
protected:
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TComposerCore core{doc};

    // Rebuild the blocks of doc as target.
    void LoadAs(blocktypes target) {
        // The edit flag and the source type go first because SelectBlockType is the step that
        // fills the rows from doc; set later, they would miss that load.
        core.EditMode = true;
        core.SourceBlockType = doc.GetBlockType(0);
        core.SelectBlockType(target);
    }
};

TEST_F(ComposerLoad, ProgramWithLineToDiskProgramDropsTheLine) {
    ASSERT_TRUE(NewTapeProgramLineHeader(doc, 1200, 300, 10, "game", 1000));
    LoadAs(dskprogramheader);
    EXPECT_EQ(core.Value(1), "GAME    .   ");
    EXPECT_EQ(core.Value(2), "1200");
    EXPECT_EQ(core.Value(3), "300");
    // No attribute is set, so each of the three flag places shows a dot.
    EXPECT_EQ(core.Value(4), "...");
    ASSERT_TRUE(core.BuildBlock());
    EXPECT_EQ(doc.GetBlockType(0), dskprogramheader);
}

TEST_F(ComposerLoad, HeaderFamiliesAcrossMedia) {
    ASSERT_TRUE(NewTrdBytesHeader(doc, 32768, 100, "code"));
    LoadAs(tapescreensheader);
    EXPECT_EQ(core.Value(1), "code      ");
    EXPECT_EQ(core.Value(2), "");  // the pause keeps its default

    doc.Clear();
    ASSERT_TRUE(NewTapeScreenHeader(doc, "pic", -1));
    LoadAs(mgtbyteheader);
    // The header was made from a name alone; the rows show the screen's address 16384 and its
    // length 6912, which is 6144 pixel bytes plus 768 attribute bytes.
    EXPECT_EQ(core.Value(2), "16384");
    EXPECT_EQ(core.Value(3), "6912");

    doc.Clear();
    ASSERT_TRUE(NewMgtProgramHeader(doc, "GAMES", 100, 0, 23755, "MENU", "R"));
    LoadAs(mgtprogramheader);
    EXPECT_EQ(core.Value(1), "MENU      ");
    EXPECT_EQ(core.Value(6), "GAMES");
    EXPECT_EQ(core.Value(4), "R.");
    EXPECT_EQ(core.Memory, "MENU      ");

    doc.Clear();
    ASSERT_TRUE(NewTapeCustomHeader(doc, 7, 11, 22, 33, "custom", 1000));
    LoadAs(tapecustomheader);
    // JoinValues(2) joins row 2 up to the last row with \x01 between them. The literals are split
    // because a hex escape takes every hex digit that follows it, so \x0111 would be read as one
    // character.
    EXPECT_EQ(core.JoinValues(2), "7\x01" "11\x01" "22\x01" "33\x01" "1000");
}

TEST_F(ComposerLoad, RawNameBytesComeBackUnchanged) {
    // A control code in a name is shown as "?" but the header keeps its byte.
    ASSERT_TRUE(NewTapeBytesHeader(doc, 0, 1, std::string("ab\x01" "cd", 5), -1));
    std::string before = doc.GetBlockDataString(0);
    LoadAs(tapebyteheader);
    EXPECT_EQ(core.Value(1).substr(0, 5), "ab?cd");
    ASSERT_TRUE(core.BuildBlock());
    EXPECT_EQ(doc.GetBlockDataString(0), before);
}

TEST_F(ComposerLoad, PickListValuesFromDescriptions) {
    doc.AddInfoBlock(tzxhardwareblock, {std::string("Joystick"), std::string("Kempston"), std::string("runs & uses")},
                     false);
    LoadAs(tzxhardwareblock);
    // One group of three texts gives count 1, and the texts turn back into list ids: Joystick is
    // 4, Kempston is 0 within the joystick list, "runs & uses" is 2.
    EXPECT_EQ(core.Value(1), "1");
    EXPECT_EQ(core.Value(2), "4");
    EXPECT_EQ(core.Value(3), "0");
    EXPECT_EQ(core.Value(4), "2");

    // An MSX header at 2400 baud: its timing, and the baud row chosen again from it.
    doc.Clear();
    TComposerCore builder(doc);
    builder.SelectBlockType(tzxmsxheader);
    builder.SetRowValue(3, "1", false, false, true);
    ASSERT_TRUE(builder.BuildBlock());
    LoadAs(tzxmsxheader);
    EXPECT_EQ(core.JoinValues(3), "1\x01" "729\x01" "365\x01" "365\x01" "63488\x01" "1200");
}

TEST_F(ComposerLoad, MarkersStandForDataAlreadyLoaded) {
    doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{4}}, std::string("\x10\x20\x30\x40"), 4, -1, false);
    LoadAs(cswrecordingblock);
    // The block was added without a file name, so row 2 shows a marker while the four bytes
    // themselves sit in Memory.
    EXPECT_EQ(core.Value(2), "{loaded CSW data}");
    EXPECT_EQ(core.Memory, "\x10\x20\x30\x40");

    doc.Clear();
    doc.AddBlock(tzxsnapshotblock, {std::string("Z80")}, std::string("abc"), 3, -1, false);
    LoadAs(tzxsnapshotblock);
    // The marker ends in the block's own type text, and BuildBlock accepts it although no such
    // file was ever named.
    EXPECT_EQ(core.Value(2), "{loaded file}.Z80");
    EXPECT_TRUE(core.BuildBlock());
}

}  // namespace
}  // namespace vc

/*
 * Writes settings of several types under one key and reads them back through calls that carry a
 * default. The default comes back when the value is missing, when its stored type cannot serve as
 * the one asked for, and when no key is open. The fixture points the settings at a temporary
 * directory for each test and resets them afterwards.
 */
#include "model/saferegistry.h"

#include "support/testsupport.h"

namespace vc {
namespace {

class SafeRegistry : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsDirectory(dir_.path()); }
    void TearDown() override { SetSettingsDirectory({}); }
    test::TempDir dir_;
};

TEST_F(SafeRegistry, ReadersFallBackToTheDefault) {
    {
        // The writer is destroyed at the end of this block, before the second object opens the
        // same key for reading.
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag\\Tarnwick\\Settings", true));
        reg.WriteString("UndoRange", "25");  // an integer stored as text
        reg.WriteInteger("ConfirmOverwritingFiles", 2);
        reg.WriteBool("AutoExpand", false);
        reg.WriteString("IconScaling", "Large");
        reg.WriteBinaryData("MainWindow", "\x01\x02");
    }
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vellumcrag\\Tarnwick\\Settings"));
    // The text 25 is not parsed: the default 20 comes back.
    EXPECT_EQ(reg.ReadIntegerDefault("UndoRange", 20), 20);
    EXPECT_EQ(reg.ReadIntegerDefault("ConfirmOverwritingFiles", 0), 2);
    EXPECT_EQ(reg.ReadIntegerDefault("Missing", -3), -3);
    EXPECT_EQ(reg.ReadIntegerDefault("MainWindow", 9), 9);
    EXPECT_FALSE(reg.ReadBoolDefault("AutoExpand", true));
    EXPECT_TRUE(reg.ReadBoolDefault("IconScaling", true));
    EXPECT_TRUE(reg.ReadBoolDefault("ConfirmOverwritingFiles", false));  // a non-zero integer
    EXPECT_EQ(reg.ReadStringDefault("IconScaling", "Small"), "Large");
    EXPECT_EQ(reg.ReadStringDefault("ConfirmOverwritingFiles", "x"), "x");
    EXPECT_EQ(reg.ReadStringDefault("Missing", "Small"), "Small");

    TSafeRegistry closed;  // no key open
    EXPECT_EQ(closed.ReadIntegerDefault("UndoRange", 4), 4);
    EXPECT_EQ(closed.ReadStringDefault("IconScaling", "Small"), "Small");
    EXPECT_TRUE(closed.ReadBoolDefault("AutoExpand", true));
}

}  // namespace
}  // namespace vc

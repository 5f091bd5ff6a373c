// The shared disk model: files with their block lists, the owning file list, entry states and the
// one message table of the disk formats.
#include <gtest/gtest.h>

#include "formats/disk/diskimage.h"
#include "model/userinterface.h"

namespace vc::test {
namespace {

// Pins down how the shared disk classes treat edge cases: indexes out of range, zero block
// numbers, ownership on delete and message codes without a text. The tests build the model objects
// directly, with no disk image behind them, and TTestDirectory supplies empty overrides so that
// the state kept by the base directory class can be tested alone. The last test routes messages to
// a scripted user interface, to tell a silent result from a reported one.
TEST(DiskModel, BlockListsTrimAndResize) {
    // With the last argument true, zeros at the end go and the inner zero stays; with false all
    // five numbers are kept.
    EXPECT_EQ(Tcommondiskfile("", 1, {5, 0, 7, 0, 0}, true).Blocks, (Tblocknumbers{5, 0, 7}));
    EXPECT_TRUE(Tcommondiskfile("", 1, {0, 0}, true).Blocks.empty());
    EXPECT_EQ(Tcommondiskfile("", 1, {5, 0, 7, 0, 0}, false).BlockCount(), 5);

    Tcommondiskfile file("", 1, {4}, false);
    file.SetBlockCount(3, 9);
    EXPECT_EQ(file.Blocks, (Tblocknumbers{4, 9, 9}));
    file.SetBlockCount(1, 9);
    EXPECT_EQ(file.Blocks, (Tblocknumbers{4}));
    EXPECT_EQ(file.GetBlock(-1), 0);
    EXPECT_EQ(file.GetBlock(1), 0);
    file.SetBlock(1, 3);
    file.SetBlock(-1, 3);
    EXPECT_EQ(file.Blocks, (Tblocknumbers{4}));
    file.AppendBlocks(Tcommondiskfile("", 1, {1, 2}, false));
    EXPECT_EQ(file.Blocks, (Tblocknumbers{4, 1, 2}));
}

TEST(DiskModel, FileListOwnsItsFiles) {
    Tcommondiskfiles list;
    EXPECT_EQ(list.Add(std::make_unique<Tcommondiskfile>("a", 1, Tblocknumbers{}, false)), 1);
    EXPECT_EQ(list.Add(std::make_unique<Tcommondiskfile>("b", 1, Tblocknumbers{}, false)), 2);
    EXPECT_EQ(list.Items(2), nullptr);
    EXPECT_EQ(list.Delete(2, false), nullptr);
    // Passing true hands the deleted file back to the caller; b then moves down to index 0.
    std::unique_ptr<Tcommondiskfile> kept = list.Delete(0, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Data, "a");
    EXPECT_EQ(list.Items(0)->Data, "b");
    Tcommondiskfiles other;
    other.Add(std::move(kept));
    list.Assign(other);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(other.Count(), 1);
}

class TTestDirectory : public Tcommondiskdirectory {
public:
    void ReadDirectory() override {}
    int EntryCount() const override { return 0; }
    int DirectoryBlockCount(int&, int&) const override { return 0; }
    void DirectorySections(Tdisksections&) const override {}
    int DirectorySize(int&, int&) const override { return 0; }
    void ReadDirectoryBytes(int&, int&, RawBytes&) const override {}
    void DecodeEntry(std::string_view, int, RawBytes&, int32_t&, bool&) const override {}
    int EntrySize() const override { return 0; }
};

TEST(DiskModel, EntryStates) {
    TTestDirectory d;
    d.SetStatusCount(4, de_free);
    d.SetStatus(0, de_reserved);
    d.SetStatus(1, de_fileok);
    d.SetStatus(9, de_fileok);
    // Index 9 lies past the four entries: the write was dropped and the read answers de_reserved.
    EXPECT_EQ(d.GetStatus(9), de_reserved);
    EXPECT_EQ(d.UsedEntries(), 2);
    // Entries 0 and 1 were in use and lie within the new count, so a result of 0 shows that the
    // states are reset and not just cut off.
    d.SetStatusCount(2, de_free);
    EXPECT_EQ(d.UsedEntries(), 0);
    d.Add(std::make_unique<Tcommondiskfile>("", 1, Tblocknumbers{1, 2, 3}, false));
    EXPECT_EQ(d.UsedBytes(512), 1536);
}

TEST(DiskModel, MessagesByCode) {
    EXPECT_EQ(DiskFormatMessages.size(), 38u);
    EXPECT_EQ(DiskFormatMessage(0), "");
    EXPECT_EQ(DiskFormatMessage(2), "Internal error!");
    EXPECT_EQ(DiskFormatMessage(5), DiskFormatMessage(38));
    EXPECT_EQ(DiskFormatMessage(39), "Cannot write SAM-files!");
    EXPECT_EQ(DiskFormatMessage(40), "");
    EXPECT_EQ(DiskFormatMessage(22, 4096, 6144),
              "Not enough free space on the disk image!\r\n4096 bytes free, but 6144 bytes needed. Saving aborted.");

    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // The code comes back whatever the flag; false keeps it silent, and code 1 shows nothing even
    // with true.
    EXPECT_EQ(ReportDiskFormatResult(1, true), 1);
    EXPECT_EQ(ReportDiskFormatResult(6, false), 6);
    EXPECT_TRUE(ui.messages.empty());
    ReportDiskFormatResult(34, true);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Bad file length!"});
}

}  // namespace
}  // namespace vc::test

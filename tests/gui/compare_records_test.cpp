// The record comparison behind "Compare files": each block of one document matches the first block
// of the other whose record is the same but for the case of ASCII letters.
#include <gtest/gtest.h>

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "tarnwick/compareform.h"

namespace vc {
namespace {

// The comparison as a pass over the other document for each block.
std::vector<int> FirstMatches(const TSpectrumFile& a, const TSpectrumFile& b, bool pause, bool skip) {
    std::vector<int> matches(static_cast<size_t>(b.BlockCount()), -1);
    for (int i = 0; i < b.BlockCount(); ++i) {
        const std::string record = NormaliseRecord(b.GetBlockRecord(i), pause, skip);
        for (int j = 0; j < a.BlockCount(); ++j)
            if (SameTextIgnoringCase(NormaliseRecord(a.GetBlockRecord(j), pause, skip), record)) {
                matches[static_cast<size_t>(i)] = j;
                break;
            }
    }
    return matches;
}

// Blocks of a few names in either case, pauses and skips, many of them repeated.
void Fill(TSpectrumFile& doc, int count, uint32_t seed) {
    const char* const names[] = {"Game", "GAME", "game", "Loader", "LOADER", "Screen\xe9", "SCREEN\xc9"};
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        doc.AddBlock(customblock, {int64_t{r % 3}}, RawBytes(4, static_cast<char>(r % 5)), 4,
                     static_cast<int>(r % 2) * 1000, false);
        doc.SetNameText(doc.BlockCount() - 1, names[(r >> 4) % std::size(names)]);
        if ((r >> 8) % 4 == 0) doc.SetSkip(doc.BlockCount() - 1, 3);
    }
}

TEST(CompareRecords, EachBlockMatchesTheFirstEqualBlockButForTheCaseOfAsciiLetters) {
    for (int round = 0; round < 8; ++round) {
        TSpectrumFile a, b;
        Fill(a, 300, 11 + round);
        Fill(b, 250, 97 + round);
        const bool pause = round % 2 == 0, skip = round % 4 < 2;
        std::vector<int> matches;
        CompareDocuments(a, b, pause, skip, matches);
        EXPECT_EQ(matches, FirstMatches(a, b, pause, skip)) << "round " << round;
    }
    // A letter outside ASCII is not folded: "Screen\xe9" and "SCREEN\xc9" stay apart.
    TSpectrumFile a, b;
    a.AddBlock(customblock, {int64_t{0}}, RawBytes(1, 'x'), 1, -1, false);
    b.AddBlock(customblock, {int64_t{0}}, RawBytes(1, 'x'), 1, -1, false);
    a.SetNameText(0, "SCREEN\xc9");
    b.SetNameText(0, "screen\xe9");
    std::vector<int> matches;
    EXPECT_EQ(CompareDocuments(a, b, true, true, matches), "1 line(s) unequal");
    b.SetNameText(0, "screen\xc9");
    EXPECT_EQ(CompareDocuments(a, b, true, true, matches), "1 line(s) equal at same position");
}

// Two big files compare in one pass over each.
TEST(CompareRecords, BigDocumentsCompareInOnePass) {
    TSpectrumFile a, b;
    Fill(a, 100000, 5);
    Fill(b, 100000, 6);
    std::vector<int> matches;
    const std::string status = CompareDocuments(a, b, true, true, matches);
    ASSERT_EQ(matches.size(), 100000u);
    for (size_t i = 0; i < matches.size(); i += 9973) {
        ASSERT_GE(matches[i], 0);
        EXPECT_TRUE(SameTextIgnoringCase(NormaliseRecord(a.GetBlockRecord(matches[i]), true, true),
                                         NormaliseRecord(b.GetBlockRecord(static_cast<int>(i)), true, true)));
    }
    EXPECT_FALSE(status.empty());
}


// Each row of the dialog's lists shows the mark of its own state, also where many rows share a
// block type and a mark.
TEST(CompareRecords, EveryRowShowsTheMarkOfItsState) {
    TSpectrumFile a, b;
    auto add = [](TSpectrumFile& doc, blocktypes type, const char* name) {
        doc.AddBlock(type, {int64_t{0}}, RawBytes(4, 'x'), 4, 1000, false);
        doc.SetNameText(doc.BlockCount() - 1, name);
    };
    for (const char* name : {"A", "B", "C"}) add(a, customblock, name);
    add(a, standardblock, "D");
    for (const char* name : {"A", "C", "B", "E"}) add(b, customblock, name);
    add(b, standardblock, "D");
    Tcomparefileform form;
    std::vector<int> states;
    std::vector<QImage> pictures;
    Tcomparefileform::ExecHook = [&](Tcomparefileform& f) {
        for (int row = 0; row < f.destListView->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = f.destListView->topLevelItem(row);
            states.push_back(item->data(0, Qt::UserRole).toInt());
            pictures.push_back(item->icon(0).pixmap(QSize(32, 16)).toImage());
        }
        return int(QDialog::Accepted);
    };
    form.Execute(a, b, "b", "a");
    Tcomparefileform::ExecHook = nullptr;
    ASSERT_EQ(states, (std::vector<int>{2, 1, 1, 0, 1}));
    EXPECT_EQ(pictures[1], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[4]);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[3], pictures[0]);
    EXPECT_NE(pictures[3], pictures[1]);
}

}  // namespace
}  // namespace vc

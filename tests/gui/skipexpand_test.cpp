// Tarnwick's address, skip and expand command: enabled by a selected block with data, the values of
// the address settings form written back as one undo step, a cancel changing nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <vector>

#include "controls/blocklistview.h"
#include "dialogs/composersubforms.h"
#include "model/undohistory.h"
#include "tarnwick_fixture.h"
#include "tarnwick/mainform.h"

namespace vc {
namespace {

class TarnwickSkipExpand : public test::TarnwickFormsTest {
protected:
    TSpectrumFile& Doc() { return W().SpectrumFile(); }
    QAction* Action() { return W().Action(QStringLiteral("EditSkipExpandAction")); }
    void Select(int row) {
        std::vector<bool> flags(static_cast<size_t>(Doc().BlockCount()), false);
        if (row >= 0) flags[static_cast<size_t>(row)] = true;
        W().BlocksListView()->SetSelectedFlags(flags, Doc().BlockCount());
        W().setbuttonstates();
    }
    // Triggers the action and answers the form once it is shown.
    void RunWith(const std::function<void(Tskipexpandform&)>& answer) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<Tskipexpandform*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            answered = true;
            answer(*form);
        });
        Action()->trigger();
        EXPECT_TRUE(answered);
    }
};

TEST_F(TarnwickSkipExpand, FollowsTheSelectedBlocksData) {
    Doc().AddDataBlock(mcodeblock, RawBytes(50, 'x'), 50, -1, false);
    Doc().AddInfoBlock(tzxtextblock, {"text"}, false);
    W().setbuttonstates();
    Select(-1);
    EXPECT_FALSE(Action()->isEnabled());
    Select(0);
    EXPECT_TRUE(Action()->isEnabled());
    Select(1);
    EXPECT_FALSE(Action()->isEnabled());
}

TEST_F(TarnwickSkipExpand, WritesTheNormalisedValuesBackAsOneUndoStep) {
    Doc().AddDataBlock(mcodeblock, RawBytes(50, 'x'), 50, -1, false);
    Doc().SetAddress(0, 32768);
    Doc().SetModified(false);
    W().setbuttonstates();
    Select(0);
    const std::string before = Doc().GetBlockRecord(0);

    // Cancelled: nothing changes and the document stays unmodified.
    RunWith([](Tskipexpandform& f) {
        EXPECT_EQ(f.Field(0)->text(), QStringLiteral("32768"));
        f.Field(1)->setText(QStringLiteral("7"));
        f.reject();
    });
    EXPECT_EQ(Doc().GetBlockRecord(0), before);
    EXPECT_FALSE(Doc().Modified);

    // Expand 20 with skip 30 lowers the skip to 20; an address above 65535 is held at 65535
    // and the expand then fits the address space.
    RunWith([](Tskipexpandform& f) {
        f.Field(0)->setText(QStringLiteral("70000"));
        f.Field(2)->setText(QStringLiteral("20"));
        f.Field(1)->setText(QStringLiteral("30"));
        f.accept();
    });
    EXPECT_EQ(Doc().GetAddress(0, false), 65535);
    EXPECT_EQ(Doc().GetTargetLength(0), 1);
    EXPECT_EQ(Doc().GetSkip(0), 1);
    EXPECT_TRUE(Doc().Modified);

    W().Undo();
    EXPECT_EQ(Doc().GetBlockRecord(0), before);

    // An emptied expand field turns expanding off.
    Select(0);
    RunWith([](Tskipexpandform& f) {
        f.Field(0)->setText(QStringLiteral("16384"));
        f.Field(1)->setText(QStringLiteral("-10"));
        f.Field(2)->setText(QString());
        f.accept();
    });
    EXPECT_EQ(Doc().GetAddress(0, false), 16384);
    EXPECT_EQ(Doc().GetSkip(0), -10);
    EXPECT_EQ(Doc().GetTargetLength(0), -1);
}

}  // namespace
}  // namespace vc

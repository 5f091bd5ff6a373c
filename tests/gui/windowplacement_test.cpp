#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "controls/blocklistview.h"
#include "controls/listcolumns.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "support/testsupport.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

// Three columns A, B, C of 50, 60 and 70 pixels in their first order.
struct ColumnView {
    ColumnView() : model(1, 3) {
        model.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        view.setModel(&model);
        for (int i = 0; i < 3; ++i) view.setColumnWidth(i, 50 + 10 * i);
    }
    QHeaderView* Header() { return view.horizontalHeader(); }
    // Display order and widths, "C70 A50 B-" (- hidden).
    std::string Shown() {
        std::string text;
        for (int visual = 0; visual < 3; ++visual) {
            int logical = Header()->logicalIndex(visual);
            if (!text.empty()) text += ' ';
            text += static_cast<char>('A' + logical);
            text += Header()->isSectionHidden(logical) ? std::string("-")
                                                       : std::to_string(Header()->sectionSize(logical));
        }
        return text;
    }
    QStandardItemModel model;
    QTableView view;
};

TEST(ColumnWidthsText, MovedAndHiddenColumnsComeBackOnTheirColumns) {
    ColumnView before;
    before.Header()->hideSection(1);
    before.Header()->moveSection(2, 0);
    ASSERT_EQ(before.Shown(), "C70 A50 B-");
    const std::string text = GetColumnWidthsText(&before.view);
    EXPECT_EQ(text, "2:70|0:50|1:0");
    ColumnView after;  // the next start: first order
    SetColumnWidthsText(&after.view, text);
    EXPECT_EQ(after.Shown(), "C70 A50 B-");
    EXPECT_EQ(GetColumnWidthsText(&after.view), text);
}

TEST(ColumnWidthsText, OldPlainTextsAndBrokenFields) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"80|0|90", "A80 B- C90"},          // stored before the order was kept
        {"2:90|0:40", "C90 A40 B60"},       // fewer fields: the rest follow in their order
        {"1:0|1:75|x", "A50 B75 C70"},      // a column named twice ends where it was named last
        {"7:30|-1:40|0:zz|", "A50 B60 C70"},  // no such column, no width: nothing changes
        {"", "A50 B60 C70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColumnView columns;
        SetColumnWidthsText(&columns.view, c.text);
        EXPECT_EQ(columns.Shown(), c.shown);
    }
    ColumnView unmoved;
    unmoved.Header()->hideSection(2);
    EXPECT_EQ(GetColumnWidthsText(&unmoved.view), "50|60|0") << "the first order keeps the plain form";
}

// Program starts and ends against one settings folder.
class MainWindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsDirectory(settings.path());
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override {
        forms.reset();
        SetSettingsDirectory({});
    }
    Tmainform& Start() {
        forms = std::make_unique<TTarnwickForms>();
        forms->Mainform()->show();
        QCoreApplication::processEvents();  // the first activation reads the settings
        EXPECT_TRUE(forms->Mainform()->FirstActivationDone());
        return *forms->Mainform();
    }
    void Stop() {
        EXPECT_TRUE(forms->Mainform()->close());
        forms.reset();
    }
    static QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::TempDir settings;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    std::unique_ptr<TTarnwickForms> forms;
};

TEST_F(MainWindowPlacement, FirstStartCentresAndTenRestartsKeepThePlace) {
    Tmainform& first = Start();
    const QPoint centre = first.frameGeometry().center();
    EXPECT_LE((centre - FreeArea().center()).manhattanLength(), 2);
    first.setGeometry(QRect(123, 77, 640, 420));
    const QRect frame = first.frameGeometry();
    const QRect client = first.geometry();
    Stop();
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run));
        Tmainform& w = Start();
        EXPECT_EQ(w.frameGeometry(), frame);
        EXPECT_EQ(w.geometry(), client);
        Stop();
    }
}

TEST_F(MainWindowPlacement, AMaximisedWindowComesBackMaximisedOverItsNormalPlace) {
    Tmainform& first = Start();
    first.setGeometry(QRect(140, 90, 600, 400));
    const QRect normal = first.geometry();
    first.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(first.isMaximized());
    Stop();
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\Settings"));
        EXPECT_EQ(reg.ReadIntegerDefault("MainWindowState", -1), 2);
    }
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run));
        Tmainform& w = Start();
        EXPECT_TRUE(w.isMaximized());
        EXPECT_EQ(w.normalGeometry(), normal);
        if (run == 2) {
            w.showNormal();
            QCoreApplication::processEvents();
            EXPECT_EQ(w.geometry(), normal);
        }
        Stop();
    }
}

TEST_F(MainWindowPlacement, BlockListColumnsComeBackInTheirOrder) {
    Tmainform& first = Start();
    QHeaderView* header = first.BlocksListView()->horizontalHeader();
    header->moveSection(header->visualIndex(7), 0);  // "CRC:" first
    header->hideSection(1);
    header->resizeSection(2, 222);
    std::vector<int> order;
    for (int visual = 0; visual < header->count(); ++visual) order.push_back(header->logicalIndex(visual));
    Stop();
    Tmainform& w = Start();
    header = w.BlocksListView()->horizontalHeader();
    std::vector<int> restored;
    for (int visual = 0; visual < header->count(); ++visual) restored.push_back(header->logicalIndex(visual));
    EXPECT_EQ(restored, order);
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(2), 222);
    EXPECT_FALSE(header->isSectionHidden(7));
    Stop();
}

TEST_F(MainWindowPlacement, OldSettingsOffTheScreenAreBroughtBack) {
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag\\Tarnwick\\Settings", true));
        reg.WriteInteger("MainWindowState", 0);
        reg.WriteInteger("MainWindowLeftPos", 5000);
        reg.WriteInteger("MainWindowTopPos", -3000);
        reg.WriteInteger("MainWindowWidth", 9000);
        reg.WriteInteger("MainWindowHeight", 300);
        reg.CloseKey();
    }
    Tmainform& w = Start();
    EXPECT_TRUE(FreeArea().contains(w.frameGeometry()));
    EXPECT_EQ(w.height(), 300);
    Stop();
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\Settings"));
    EXPECT_FALSE(reg.ReadBinaryData("MainWindowGeometry").empty());
}

}  // namespace
}  // namespace vc

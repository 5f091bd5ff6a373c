/*
 * Checks that column orders, column widths and window places survive being stored and read back.
 * The column tests pass stored texts to a small table and compare what it then displays. The
 * restart tests run the whole program repeatedly against one temporary settings folder, so each
 * run has to be stopped before the next one reads what it stored. The late framing tests replace
 * the source of frame margins, show a window without a frame, add the frame and wait until the
 * window has been placed again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/blocklistview.h"
#include "controls/listcolumns.h"
#include "model/saferegistry.h"
#include "model/textfields.h"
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
        // Walks the visual positions and looks up the column at each, so a hidden column still
        // appears at its place in the order.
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
    // The view does not own the model. Declared first, the model is built before the view and
    // outlives it.
    QStandardItemModel model;
    QTableView view;
};

TEST(ColumnWidthsText, MovedAndHiddenColumnsComeBackOnTheirColumns) {
    ColumnView before;
    before.Header()->hideSection(1);
    // Both arguments are visual positions. Hidden B still holds position 1, so moving C from 2 to
    // 0 pushes A to 1 and B to 2.
    before.Header()->moveSection(2, 0);
    ASSERT_EQ(before.Shown(), "C70 A50 B-");
    const std::string text = GetColumnWidthsText(&before.view);
    // Once the order has changed, each field is column:width in display order, and a hidden column
    // is stored with width 0.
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
    // Each case gets a fresh table, so a column the text does not set shows its starting width of
    // 50, 60 or 70.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColumnView columns;
        SetColumnWidthsText(&columns.view, c.text);
        EXPECT_EQ(columns.Shown(), c.shown);
    }
    ColumnView unmoved;
    unmoved.Header()->hideSection(2);
    // Hiding a column does not count as moving it, so the text stays a plain list of widths with 0
    // for the hidden one.
    EXPECT_EQ(GetColumnWidthsText(&unmoved.view), "50|60|0") << "the first order keeps the plain form";
}

// The stored number is the shown width divided by the factor of the size: 2 for Large, 1.5 for
// Medium, 1 when no size is given. So 45 shows as 90 at Large, and reading 90 and 50 back as
// Medium gives 60 and 33, the latter rounded from 33.3.
TEST(ColumnWidthsText, WidthsAreKeptAtTheSmallSize) {
    ColumnView columns;
    SetColumnWidthsText(&columns.view, "2:45|0:25|1:0", ics_large);
    EXPECT_EQ(columns.Shown(), "C90 A50 B-");
    EXPECT_EQ(GetColumnWidthsText(&columns.view, ics_large), "2:45|0:25|1:0");
    EXPECT_EQ(GetColumnWidthsText(&columns.view, ics_medium), "2:60|0:33|1:0");
    EXPECT_EQ(GetColumnWidthsText(&columns.view), "2:90|0:50|1:0");
    // A hidden column shown again from the chooser gets the 100 pixels of the Small size, scaled.
    QMenu chooser;
    ShowColumnChooser(&chooser, &columns.view, nullptr, false);
    // The chooser's entries follow the columns' own numbers and not the display order C A B, so
    // entry 1 is B.
    ToggleColumnOfItem(chooser.actions()[1], &columns.view, ics_large);
    EXPECT_EQ(columns.Shown(), "C90 A50 B200");
}

// Program starts and ends against one settings folder.
class MainWindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsDirectory(settings.path());
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override {
        // The forms go while the settings still point to the temporary folder, so nothing they do
        // on destruction can reach another one.
        forms.reset();
        SetSettingsDirectory({});
    }
    // Begins one program run. The returned reference is valid only until Stop, which destroys the
    // form, so tests copy what they want to compare later. Calling this twice without Stop would
    // build the second set of forms while the first still exists.
    Tmainform& Start() {
        forms = std::make_unique<TTarnwickForms>();
        forms->Mainform()->show();
        QCoreApplication::processEvents();  // the first activation reads the settings
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(forms->Mainform()->FirstActivationDone());
        return *forms->Mainform();
    }
    // Ends a run by closing the window and then destroying the forms. Tests look at the stored
    // settings only after this.
    void Stop() {
        EXPECT_TRUE(forms->Mainform()->close());
        forms.reset();
    }
    static QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Members are destroyed in reverse order: the forms first, then the scope, then the user
    // interface the scope refers to, and the folder last.
    test::TempDir settings;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    std::unique_ptr<TTarnwickForms> forms;
};

TEST_F(MainWindowPlacement, FirstStartCentresAndTenRestartsKeepThePlace) {
    Tmainform& first = Start();
    const QPoint centre = first.frameGeometry().center();
    // Halving odd sizes can shift the centre by a pixel on each axis, hence a distance of 2.
    EXPECT_LE((centre - FreeArea().center()).manhattanLength(), 2);
    first.setGeometry(QRect(123, 77, 640, 420));
    const QRect frame = first.frameGeometry();
    const QRect client = first.geometry();
    Stop();
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run));
        Tmainform& w = Start();
        // Every restart is compared with the first run and not with the one before, so a shift of
        // even one pixel per run could not go unnoticed. Frame and client area are both checked,
        // since confusing them would move the window by the size of its title bar or border.
        EXPECT_EQ(w.frameGeometry(), frame);
        EXPECT_EQ(w.geometry(), client);
        Stop();
    }
}

TEST_F(MainWindowPlacement, AMaximisedWindowComesBackMaximisedOverItsNormalPlace) {
    Tmainform& first = Start();
    first.setGeometry(QRect(140, 90, 600, 400));
    // Taken before maximising, because afterwards geometry() returns the maximised rectangle.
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
    // The first restart is closed while still maximised, without ever having shown its normal
    // size. The second proves that the normal place survives such a run too, and then really
    // returns to it.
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
    // moveSection expects visual positions, so column 7 is first translated to the place it has
    // now.
    header->moveSection(header->visualIndex(7), 0);  // "CRC:" first
    header->hideSection(1);
    header->resizeSection(2, 222);
    std::vector<int> order;
    for (int visual = 0; visual < header->count(); ++visual) order.push_back(header->logicalIndex(visual));
    Stop();
    Tmainform& w = Start();
    // The earlier header was destroyed by Stop, so the pointer has to be fetched again from the
    // new window.
    header = w.BlocksListView()->horizontalHeader();
    std::vector<int> restored;
    for (int visual = 0; visual < header->count(); ++visual) restored.push_back(header->logicalIndex(visual));
    EXPECT_EQ(restored, order);
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionSize(2), 222);
    EXPECT_FALSE(header->isSectionHidden(7));
    Stop();
}

TEST_F(MainWindowPlacement, BlockListColumnsGrowWithTheSize) {
    auto widths = [](Tmainform& w) {
        std::vector<int> list;
        QHeaderView* header = w.BlocksListView()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) list.push_back(header->sectionSize(c));
        return list;
    };
    auto scaled = [](std::vector<int> list, double factor) {
        // lround rounds halves away from zero, so 112.5 becomes 113.
        for (int& width : list) width = static_cast<int>(std::lround(width * factor));
        return list;
    };
    // Writes the size directly to the settings between two runs, so that the next start picks it
    // up. The lambda returns nothing, which ASSERT_TRUE needs.
    auto setSize = [](const char* size) {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag\\Tarnwick\\Settings", true));
        reg.WriteString("IconScaling", size);
        reg.CloseKey();
    };
    const std::vector<int> small = widths(Start());
    Stop();  // the widths are stored now
    setSize("Large");
    Tmainform& large = Start();
    EXPECT_EQ(widths(large), scaled(small, 2.0)) << "stored widths are those of the Small size";
    large.BlocksListView()->horizontalHeader()->resizeSection(3, 150);
    Stop();
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\Settings"));
        // Column 3 is field 4 because GetField counts from 1. Its 150 pixels at Large are stored
        // as 150 / 2 = 75.
        EXPECT_EQ(GetField(reg.ReadStringDefault("BlockColumnWidths", ""), 4, '|'), "75");
    }
    setSize("Medium");
    // Doubled widths halve back without loss, so the other columns still follow from their first
    // widths and only the resized one needs its own value.
    std::vector<int> expected = scaled(small, 1.5);
    expected[3] = 113;  // 75 x 1.5 rounded
    EXPECT_EQ(widths(Start()), expected);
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
    // Only what does not fit is changed: the width of 9000 has to shrink, while the height of 300
    // stays.
    EXPECT_EQ(w.height(), 300);
    Stop();
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Tarnwick\\Settings"));
    // Closing also stores the geometry value, which was not among the numbers written above.
    EXPECT_FALSE(reg.ReadBinaryData("MainWindowGeometry").empty());
}

// A window manager that frames a window only after it has been shown, as X11 window managers do:
// no frame before, then a title bar of 20 pixels and thin borders.
class LateFraming : public ::testing::Test {
protected:
    static constexpr QMargins Frame{1, 20, 1, 5};
    void SetUp() override {
        // A widget has a frame only while its address is in the set; until then its margins are
        // zero.
        SetFrameMarginsSource([this](const QWidget& w) { return framed.count(&w) ? Frame : QMargins(); });
        SetSettingsDirectory(settings.path());
    }
    void TearDown() override {
        // The installed function captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        SetFrameMarginsSource(nullptr);
        SetSettingsDirectory({});
    }
    // The window is shown and framed; it is placed again within a second.
    void ShowAndFrame(QWidget& w) {
        w.show();
        QCoreApplication::processEvents();
        // Added only after the show events have been handled, so the window first meets them
        // without a frame.
        framed.insert(&w);
        QElapsedTimer clock;
        clock.start();
        // The child object of this name exists while the window still waits to be placed again.
        // Short event loops let its timers run; after a second the wait ends without an error, and
        // the caller's checks decide.
        while (w.findChild<QObject*>(QStringLiteral("vcScreenFitter")) && clock.elapsed() < 1000) {
            QEventLoop wait;
            QTimer::singleShot(10, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    // Adds the simulated margins to the client area, since frameGeometry() knows nothing of them.
    static QRect FrameOf(const QWidget& w) { return w.geometry().marginsAdded(Frame); }
    static QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::TempDir settings;
    std::set<const QWidget*> framed;
};

TEST_F(LateFraming, AStoredPlaceIsFittedWithItsTitleBarOnTheScreen) {
    const QRect area = FreeArea();
    struct Case {
        const char* what;
        bool numbersOnly;   // settings written before the geometry was kept
        bool shownAtLoad;   // a main window is on the screen when its place is read, a tool window not
        QRect frame;        // the stored frame
    } cases[] = {
        {"above the top", true, true, QRect(100, -15, 400, 300)},
        {"taller than the screen", true, true, QRect(100, 40, 400, area.height() + 100)},
        {"hidden while read", true, false, QRect(100, -15, 400, 300)},
        {"geometry above the top", false, true, QRect(100, -15, 400, 300)},
        {"geometry taller than the screen", false, false, QRect(100, 40, 400, area.height() + 100)},
        {"on the screen", true, true, QRect(120, 60, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The place as an earlier run stored it, from a window framed as here.
            QWidget before;
            framed.insert(&before);
            // For the frame at 100,-15 of 400 x 300 the client area is 101,5 of 398 x 275. It
            // starts below the top edge while the title bar lies above it, so a check of the
            // client area alone would miss the problem.
            before.setGeometry(c.frame.marginsRemoved(Frame));
            TSafeRegistry reg;
            ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag\\Test", true));
            if (c.numbersOnly) {
                // The cases share one key, so a geometry saved by an earlier case would otherwise
                // still be there when only numbers are meant to be read.
                reg.DeleteValue("WinGeometry");
                reg.WriteInteger("WinState", 0);
                reg.WriteInteger("WinLeftPos", c.frame.left());
                reg.WriteInteger("WinTopPos", c.frame.top());
                // The position stored is that of the frame but the size is that of the client
                // area: 2 is the left and right border, 25 the title bar and the bottom border.
                reg.WriteInteger("WinWidth", c.frame.width() - 2);
                reg.WriteInteger("WinHeight", c.frame.height() - 25);
            } else {
                SaveWindowPosition(reg, &before, "Win");
            }
            reg.CloseKey();
            // The set holds plain addresses. The next widget may get the same one and would then
            // count as framed before it is shown.
            framed.erase(&before);
        }
        QWidget w;
        if (c.shownAtLoad) {
            w.show();
            QCoreApplication::processEvents();
        }
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Test"));
        ASSERT_TRUE(LoadWindowPosition(reg, &w, "Win"));
        ShowAndFrame(w);
        EXPECT_TRUE(area.contains(FrameOf(w))) << "frame " << FrameOf(w).x() << "," << FrameOf(w).y() << " "
                                               << FrameOf(w).width() << "x" << FrameOf(w).height();
        // The cases go over the screen only at the top or bottom, so fitting must not move the
        // window sideways.
        EXPECT_EQ(FrameOf(w).left(), c.frame.left()) << "the stored left edge is kept";
        if (area.contains(c.frame)) {
            EXPECT_EQ(FrameOf(w), c.frame) << "a place on the screen is kept exactly";
        }
        framed.clear();
    }
}

TEST_F(LateFraming, AFirstStartCentresTheFramedWindow) {
    SetCommandLineArguments(std::vector<std::string>{});
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TTarnwickForms forms;
    Tmainform& w = *forms.Mainform();
    ShowAndFrame(w);
    EXPECT_TRUE(w.FirstActivationDone());
    // Measured on the frame: with 20 pixels above and 5 below, centring the client area instead
    // would put the frame's centre about 7 pixels too high.
    EXPECT_LE((FrameOf(w).center() - FreeArea().center()).manhattanLength(), 2);
}

}  // namespace
}  // namespace vc

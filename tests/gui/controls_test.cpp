/*
 * Exercises the small GUI helpers under controls: icon scaling, image lists, path and version
 * texts, help dispatch, recent files, column widths and edit field colours. Tests build their own
 * widgets and models, drive a helper through its public calls, and then read back sizes, texts,
 * pixels or callback counts. The widgets need a running QApplication, which no test here creates.
 * Some calls change state shared by the whole process, such as the settings directory, the header
 * font and the current user interface, so tests that point the settings at a temporary folder
 * reset them before they end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/blockicons.h"
#include "controls/editfields.h"
#include "controls/formresizing.h"
#include "controls/listcolumns.h"
#include "controls/pathtext.h"
#include "controls/staticimagelist.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
namespace {

TEST(IconScalingTexts, StoredTextsAndFontHeights) {
    EXPECT_EQ(TextToIconScaling("large"), ics_large);
    EXPECT_EQ(TextToIconScaling("MEDIUM"), ics_medium);
    // Unknown and empty texts fall back to small, so a stored value that cannot be read still
    // gives a usable scaling.
    EXPECT_EQ(TextToIconScaling("Huge"), ics_small);
    EXPECT_EQ(TextToIconScaling(""), ics_small);
    EXPECT_EQ(IconScalingToText(ics_small), "Small");
    EXPECT_EQ(IconScalingToText(ics_large), "Large");
    EXPECT_EQ(ScaledFontHeight(ics_medium), 19);
    // -19.5 rounds half to even; -13 * 2 is exact.
    EXPECT_EQ(ScaleFontHeightBetween(-13, ics_small, ics_medium), -20);
    EXPECT_EQ(ScaleFontHeightBetween(-13, ics_small, ics_large), -26);
    // The way back divides by 1.5: -19 / 1.5 = -12.67, which rounds to -13. The sign of the height
    // is kept in both directions.
    EXPECT_EQ(ScaleFontHeightBetween(-19, ics_medium, ics_small), -13);
}

TEST(DialogResizing, ScalingBeforeTheFirstShowIsPendingAndTheLastOneWins) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QTableView(&dialog);
    auto* model = new QStandardItemModel(1, 2, view);
    view->setModel(model);
    view->setColumnWidth(0, 100);
    layout->addWidget(view);
    TDialogResizing resizer(&dialog);
    std::vector<Ticonscaling> after;
    resizer.OnAfterScaling = [&](Ticonscaling s) { after.push_back(s); };
    resizer.SetIconScaling(ics_medium);
    // Before the dialog is shown a request is only remembered. Medium, medium, large therefore
    // leaves the scaling at small with no callback, and the show then applies large in one step.
    resizer.SetIconScaling(ics_medium);
    resizer.SetIconScaling(ics_large);
    EXPECT_EQ(resizer.IconScaling(), ics_small);
    EXPECT_TRUE(after.empty());
    dialog.show();
    EXPECT_EQ(resizer.IconScaling(), ics_large);
    EXPECT_EQ(after, std::vector<Ticonscaling>{ics_large});
    EXPECT_EQ(dialog.font().pixelSize(), 24);
    // Large is twice small, so the 100 pixels set before the show become 200. Medium never touched
    // the width, or it would show here as a further factor.
    EXPECT_EQ(view->columnWidth(0), 200);
    EXPECT_EQ(view->iconSize(), QSize(32, 32));
    // Once active, a new scaling applies at once; the same scaling changes nothing.
    resizer.SetIconScaling(ics_medium);
    // Scaling is relative to the one in force: 200 * 1.5 / 2 = 150. Multiplying the present width
    // by 1.5 alone would give 300.
    EXPECT_EQ(view->columnWidth(0), 150);
    resizer.SetIconScaling(ics_medium);
    // Two callbacks in all: large at the show and the first medium. The repeated medium adds none.
    EXPECT_EQ(after.size(), 2u);
    // This call names no dialog, yet the resizer made above follows it at once.
    SetIconScalingOfAllDialogs(ics_small);
    EXPECT_EQ(resizer.IconScaling(), ics_small);
    dialog.hide();
}

// A table on a page not shown whose header has the desktop's font for headers: scaled, the header
// takes the table's new font like the table itself (it kept the desktop's small one).
TEST(DialogResizing, HeadersOfAHiddenPageFollowTheScaling) {
    QFont headerFont = QApplication::font();
    headerFont.setPointSize(9);
    // A font set for the class QHeaderView takes precedence over what a header would inherit from
    // its table. Without this line the header would simply follow the view's font and the test
    // would prove little.
    QApplication::setFont(headerFont, "QHeaderView");
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* pages = new QStackedWidget(&dialog);
    // The first page added to a QStackedWidget becomes the current one, so this empty page keeps
    // the table's page hidden throughout.
    pages->addWidget(new QWidget);
    auto* page = new QWidget;
    auto* view = new QTableView(page);
    view->setModel(new QStandardItemModel(1, 2, view));
    pages->addWidget(page);
    layout->addWidget(pages);
    TDialogResizing resizer(&dialog);
    resizer.SetIconScaling(ics_large);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(view->font().pixelSize(), 24);
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 24);
    dialog.hide();
    // The class font belongs to the whole process, so headers get the application's general font
    // again before other tests run.
    QApplication::setFont(QApplication::font(), "QHeaderView");
}

TEST(StaticImageList, ResamplingGoesThroughTheSmallSizeAndOddListsStay) {
    // Sizes are worked out from the small size: 32 at large is 16 at small, and 16 * 1.5 = 24 at
    // medium. 48 from small to large doubles to 96. A list of 20 stays at 20 instead of growing to
    // 40, and equal scalings leave 16 alone.
    struct Case {
        int size;
        Ticonscaling from, to;
        int expected;
    } cases[] = {{32, ics_large, ics_medium, 24}, {48, ics_small, ics_large, 96},
                 {20, ics_small, ics_large, 20}, {16, ics_small, ics_small, 16}};
    for (const Case& c : cases) {
        TStaticImageList list(c.size);
        QPixmap image(c.size, c.size);
        image.fill(Qt::red);
        list.Add(image);
        // Adding the image may itself report changes, so the count is taken after it. The rescale
        // must then add exactly one, although both the list's width and its image change.
        int before = list.ChangesReported();
        RescaleSquareImageList(list, c.from, c.to);
        EXPECT_EQ(list.Width(), c.expected) << c.size;
        EXPECT_EQ(list.Image(0).width(), c.expected) << c.size;
        if (c.expected != c.size) EXPECT_EQ(list.ChangesReported(), before + 1) << "one change";
    }
}

TEST(StaticImageList, StatesChangesAndGreyPixels) {
    TStaticImageList list(16);
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    list.Add(red);
    list.Add(red);
    list.Add(red);
    // Each character of the text stands for the image at the same index. Two X's make images 0 and
    // 1 checkable and leave image 2 an ordinary one.
    list.SetCheckableIcons(QStringLiteral("XX"));
    int changes = list.ChangesReported();
    list.SetCheckableIcons(QStringLiteral("XX"));
    EXPECT_EQ(list.ChangesReported(), changes) << "the same text reports no change";
    EXPECT_TRUE(list.IsCheckable(1));
    EXPECT_FALSE(list.IsCheckable(2));
    // An unchecked checkable image is grey: red 255 gives 77 * 255 shr 8 = 76.
    QImage grey = list.StatePixmap(0, true, false).toImage();
    EXPECT_EQ(qRed(grey.pixel(5, 5)), 76);
    EXPECT_EQ(qGreen(grey.pixel(5, 5)), 76);
    // An ordinary image is drawn as it is when unchecked; a disabled checkable one is embossed.
    EXPECT_EQ(list.StatePixmap(2, true, false).toImage().pixel(5, 5), QColor(255, 0, 0).rgb());
    QImage disabled = list.StatePixmap(0, false, false).toImage();
    // The embossed picture must differ both from the grey of an unchecked image (76) and from the
    // original red, so that the three states can be told apart.
    EXPECT_NE(qRed(disabled.pixel(5, 5)), 76);
    EXPECT_NE(disabled.pixel(5, 5), QColor(255, 0, 0).rgb());
    QImage white(1, 1, QImage::Format_ARGB32);
    white.fill(Qt::white);
    MakeGreyImage(white);
    // White has to stay 255, which checks that the channel weights add up high enough: a sum of
    // 255 would give 255 * 255 shr 8 = 254.
    EXPECT_EQ(qRed(white.pixel(0, 0)), 255);
    // Two update levels: only the last end reports.
    changes = list.ChangesReported();
    list.BeginUpdate();
    list.BeginUpdate();
    list.SetDrawBorder(true);
    list.EndUpdate();
    // The inner EndUpdate leaves one level open, so the border change is still held back. The
    // outer one reports it, as a single change.
    EXPECT_EQ(list.ChangesReported(), changes);
    list.EndUpdate();
    EXPECT_EQ(list.ChangesReported(), changes + 1);
}

TEST(BlockIcons, EveryTypeHasItsPictureAtEverySize) {
    TBlockIconList icons(16);
    for (int size : {16, 24, 32}) {
        // Each size is rendered from the originals at 16 and not from the size before, so 32 is
        // not a blow-up of the 24 pixel pictures.
        icons.RenderFromOriginals(16, size);
        QImage tapeHeader = icons.Picture(tapeprogramheader).toImage();
        QImage data = icons.Picture(standardblock).toImage();
        // Images of different sizes compare as unequal, so the sizes are checked before the
        // pictures are compared.
        ASSERT_EQ(tapeHeader.width(), size);
        EXPECT_EQ(icons.Picture(wtileblock).width(), size);
        EXPECT_NE(tapeHeader, data) << "categories look different";
    }
    // The list still holds size 32 here, the last one the loop rendered.
    EXPECT_NE(icons.Picture(tapeprogramheader).toImage(), icons.Picture(tapebyteheader).toImage())
        << "kinds of one category carry their own sign";
}

TEST(PathText, ShortensFoldersAndReportsRealChanges) {
    QFont font;
    font.setPixelSize(13);
    QFontMetrics metrics(font);
    QString path = QStringLiteral("/home/user/games/spectrum/tapes/a very long folder/game.tzx");
    // The width is measured with the same font instead of being a fixed number, so the result does
    // not depend on the fonts installed. It leaves room for the last folder and the file name,
    // with 2 pixels to spare.
    int width = metrics.horizontalAdvance(QStringLiteral("/.../a very long folder/game.tzx")) + 2;
    QString shown = MinimizePath(path, metrics, width);
    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("game.tzx")));
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    // A path that already fits comes back unchanged.
    EXPECT_EQ(MinimizePath(QStringLiteral("/a/b.tap"), metrics, 1000), QStringLiteral("/a/b.tap"));
    EXPECT_TRUE(MinimizePathKeepDelimiter(path + u'/', metrics, width).endsWith(u'/'));
    // Backslash paths keep their drive and their own delimiter. The room is one pixel more than
    // the expected text, so all three folders have to go.
    EXPECT_EQ(MinimizePath(QStringLiteral("C:\\games\\tapes\\deep\\x.tap"), metrics,
                           metrics.horizontalAdvance(QStringLiteral("C:\\...\\x.tap")) + 1),
              QStringLiteral("C:\\...\\x.tap"));

    TPathText label;
    int changes = 0;
    label.OnChange = [&] { ++changes; };
    label.SetCaption(path);
    label.SetCaption(path);
    // Setting the caption it already has does not call OnChange.
    EXPECT_EQ(changes, 1);
}

TEST(Versions, ComparisonsAndTexts) {
    TVersionNumber a, b, top;
    ASSERT_TRUE(ParseVersionText("1.2", a));
    ASSERT_TRUE(ParseVersionText("1.10", b));
    // Parts compare as numbers: 2 is less than 10, whereas a comparison of the texts would put
    // "1.10" first.
    EXPECT_TRUE(VersionLess(a, b));
    EXPECT_TRUE(VersionGreaterOrEqual(a, a));
    // With the top bit set, a signed comparison would see a negative number and put this version
    // below 1.10. The parts must compare unsigned.
    top.ms = 0x80000000u;
    EXPECT_TRUE(VersionGreater(top, b));
    struct Case { const char* version; const char* text; const char* compact; } cases[] = {
        {"2.4.0.0", "2.4", "2.4"}, {"2.4.3.0", "2.4.3", "2.4.3"}, {"2.4.0.5", "2.4.0.5", "2.4.0.5"},
        {"3.0.1.0", "3.0.1", "3.0.1"}, {"0.0.0.0", "", "0.0"}};
    for (const Case& c : cases) {
        TVersionNumber v;
        ASSERT_TRUE(ParseVersionText(c.version, v));
        EXPECT_EQ(VersionToText(v), c.text) << c.version;
        EXPECT_EQ(CompactVersionText(v), c.compact) << c.version;
    }
    // The test creates no such file; the version comes from this registration. The flag chooses
    // the short form or all four parts, and a path never registered gives an empty text.
    RegisterProgramFileVersion(QStringLiteral("/tmp/some-program"), "2.4.3.0");
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/tmp/some-program"), true), "2.4.3");
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/tmp/some-program"), false), "2.4.3.0");
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/tmp/other"), true), "");
}

TEST(HelpDispatch, WithoutAHelpFileTheUserIsTold) {
    TScriptedUserInterface ui;
    // For the life of the scope, messages go to the scripted interface, which records them for the
    // checks below.
    TUserInterfaceScope scope(ui);
    SetApplicationHelpFile(QStringLiteral("/nonexistent/tarnwick.chm"));
    bool callHelp = true;
    EXPECT_FALSE(DispatchHelp(0, 5, callHelp));
    EXPECT_FALSE(callHelp);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], NoHelpMessage);
}

TEST(RecentFiles, SavedAndLoadedThroughTheSettingsStore) {
    test::TempDir dir;
    SetSettingsDirectory(dir.path());
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag\\Test\\Settings", true));
        // The stored count is 3 but entry 2 is missing. Loading skips the gap and goes on to entry
        // 3, which gives two files.
        reg.WriteInteger("LastUsedFiles", 3);
        reg.WriteString("LastUsedFile1", "/a/one.tap");
        reg.WriteString("LastUsedFile3", "/a/three.tap");
        reg.CloseKey();
    }
    TMRUList list;
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vellumcrag\\Test\\Settings"));
        LoadMRUList(reg, list);
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items()[1], QStringLiteral("/a/three.tap"));
    list.Add(QStringLiteral("/a/three.tap"));
    EXPECT_EQ(list.Items()[0], QStringLiteral("/a/three.tap")) << "a used file moves to the top";
    EXPECT_EQ(list.Count(), 2);

    QMenu menu;
    FillMRUMenu(&menu, nullptr, list, nullptr);
    ASSERT_EQ(menu.actions().size(), 4);  // two paths, a separator, the clear item
    EXPECT_EQ(menu.actions()[3]->text(), QStringLiteral("&Clear last used files list"));
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    QString name;
    // The first item is /a/three.tap after the move to the top. It does not exist on disk, so the
    // call fails with a message.
    EXPECT_FALSE(GetMRUFileOfItem(menu.actions()[0], list, name));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "The file does not exist!");
    EXPECT_EQ(list.Count(), 2) << "a vanished file stays in the list";
    // The clear item goes through the same function. It empties the list and returns false, since
    // it names no file to open.
    EXPECT_FALSE(GetMRUFileOfItem(menu.actions()[3], list, name));
    EXPECT_EQ(list.Count(), 0);
    SetSettingsDirectory({});
}

TEST(ListColumns, ChooserWidthsTextAndWindowPosition) {
    QTableView view;
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Name:"), QStringLiteral("Info::"), QStringLiteral("Size")});
    view.setModel(&model);
    view.setColumnWidth(0, 50);
    view.setColumnWidth(1, 60);
    view.setColumnWidth(2, 70);
    QMenu menu;
    ShowColumnChooser(&menu, &view, nullptr, false);
    ASSERT_EQ(menu.actions().size(), 3);
    // One trailing colon is removed, not all: "Name:" becomes "Name" and "Info::" becomes "Info:".
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Name"));
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Info:"));
    EXPECT_EQ(menu.actions()[2]->objectName(), QStringLiteral("AC_2"));
    ToggleColumnOfItem(menu.actions()[1], &view);  // checked: hide
    EXPECT_EQ(GetColumnWidthsText(&view), "50|0|70");
    // Filling the menu again brings its check marks up to date, and the next toggle goes by the
    // mark of the item it is given.
    ShowColumnChooser(&menu, &view, nullptr, false);
    EXPECT_FALSE(menu.actions()[1]->isChecked());
    ToggleColumnOfItem(menu.actions()[1], &view);  // unchecked: show with 100
    // The width from before hiding (60) is not remembered; a column shown again gets 100.
    EXPECT_EQ(view.columnWidth(1), 100);
    SetColumnWidthsText(&view, "80|x");
    EXPECT_EQ(GetColumnWidthsText(&view), "80|100|70") << "short and unreadable fields keep widths";
    SetColumnWidthsText(&view, "");
    EXPECT_EQ(GetColumnWidthsText(&view), "80|100|70");
    // The section order becomes 2, 0, 1. Once it differs from the model's order, each field
    // carries its column index before the width.
    view.horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(GetColumnWidthsText(&view), "2:70|0:80|1:100") << "display order, with the columns";

    test::TempDir dir;
    SetSettingsDirectory(dir.path());
    QWidget window;
    window.resize(300, 200);
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag\\Test", true));
        reg.WriteInteger("MainWindowState", 5);
        reg.WriteInteger("MainWindowLeftPos", 10);
        reg.WriteInteger("MainWindowTopPos", 20);
        reg.WriteInteger("MainWindowWidth", 400);
        reg.WriteInteger("MainWindowHeight", 250);
        // This window has a state but no position: state 2 maximises it, and its size stays as it
        // was.
        reg.WriteInteger("OtherState", 2);
        reg.CloseKey();
    }
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vellumcrag\\Test"));
    LoadWindowPosition(reg, &window, "MainWindow");
    EXPECT_EQ(window.size(), QSize(400, 250)) << "state 5 ignored, position still restored";
    QWidget other;
    other.resize(300, 200);
    LoadWindowPosition(reg, &other, "Other");
    EXPECT_TRUE(other.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(other.size(), QSize(300, 200)) << "a missing LeftPos ends the restore";
    SetSettingsDirectory({});
}

}  // namespace
}  // namespace vc

namespace vc {
namespace {

TEST(EditFields, DisablingGreysTheEditAndEnablingRestoresIt) {
    QWidget companion;
    QLineEdit edit;
    // Both colours are read from the application's palette for line edits before anything changes
    // the edit: Base for the enabled field, Button for the greyed one.
    const QColor window = QApplication::palette(&edit).color(QPalette::Active, QPalette::Base);
    const QColor face = QApplication::palette(&edit).color(QPalette::Active, QPalette::Button);
    DisableEditField(&companion, &edit);
    EXPECT_FALSE(companion.isEnabled());
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base), face);
    EnableEditField(&companion, &edit);
    EXPECT_TRUE(companion.isEnabled());
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), window);
    // The companion may be null; the edit is then disabled on its own.
    DisableEditField(nullptr, &edit);  // no companion
    EXPECT_FALSE(edit.isEnabled());
}

}  // namespace
}  // namespace vc

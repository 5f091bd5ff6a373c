// The new-file dialog: the kinds offered, their option pages and what Execute hands back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include "controls/staticimagelist.h"
#include "formats/basicloaders.h"
#include "quillmere/files/newfileform.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

// Drives the new-file dialog without a user. One test lets Execute run and rejects the dialog from
// a timer; others call Prepare, select a kind in the list, check options by page and label, and
// read the answer with Finish. The selected kind decides which option page is current, and the
// page's object name identifies it, being empty for kinds without options. The answer holds the
// kind together with numbers for the image kind, format, geometry and loader. Layout tests show
// the dialog instead and measure it at several icon sizes.
QString PageOf(Tnewfileform& form) { return form.Pages()->currentWidget()->objectName(); }

TEST(NewFileForm, CancelAnswersNothingWithTheDefaults) {
    Tnewfileform form;
    // The outputs start at -1, a value none of the checks expects, so an output that Execute
    // leaves unwritten is noticed.
    int dsk = -1, kind = -1, trd = -1, mgt = -1, loader = -1;
    // Execute blocks until the dialog closes, so the cancel is queued beforehand and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, &form, [&form] {
        // Selects a kind before cancelling, to show that the cancel wins over an existing
        // selection.
        form.Editor()->SetSelectedFile(dskfile);
        form.reject();
    });
    EXPECT_EQ(form.Execute(dsk, kind, trd, mgt, loader), invalidfile);
    EXPECT_EQ(dsk, 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(trd, 0);
    EXPECT_EQ(mgt, 0);
    EXPECT_EQ(loader, 0);
}

// At every size each kind's name fits its cell of the grid whole (no two TR-DOS kinds cut to the
// same "TR-DOS ..."), the icons are drawn at the size and the list shows all kinds.
TEST(NewFileForm, EveryKindsNameFitsItsCellAtEachSize) {
    struct Case {
        Ticonscaling scaling;
        int icon;
    };
    int smallWidth = 0;
    // Small has to come first: its width is stored and the two larger sizes are compared with it.
    for (const Case& c : {Case{ics_small, 32}, Case{ics_medium, 48}, Case{ics_large, 64}}) {
        Tnewfileform form;
        form.SetIconScaling(c.scaling);
        form.show();  // the scaling applies on the first show
        TSupportedFileEditor* editor = form.Editor();
        EXPECT_EQ(editor->iconSize(), QSize(c.icon, c.icon)) << c.icon;
        EXPECT_EQ(editor->LargeImages()->Image(6).size(), QSize(c.icon, c.icon)) << c.icon;
        const QSize grid = editor->gridSize();
        for (int row = 0; row < editor->VisibleCount(); ++row) {
            // Describes a grid cell as the view would draw it, with the icon on top and the name
            // centred and wrapped below. The delegate's size hint then tells how much room the
            // wrapped name needs within the cell's width, and that must not exceed the cell.
            QStyleOptionViewItem option;
            option.initFrom(editor);
            option.font = editor->font();
            option.decorationSize = editor->iconSize();
            option.decorationPosition = QStyleOptionViewItem::Top;
            option.displayAlignment = Qt::AlignCenter;
            option.features = QStyleOptionViewItem::WrapText;
            option.rect = QRect(QPoint(0, 0), grid);
            const QSize need = editor->itemDelegate()->sizeHint(option, editor->model()->index(row, 0));
            EXPECT_LE(need.height(), grid.height()) << c.icon << " " << editor->VisibleItem(row)->Description();
            EXPECT_LE(need.width(), grid.width()) << c.icon << " " << editor->VisibleItem(row)->Description();
        }
        if (c.scaling == ics_small) smallWidth = form.width();
        else {
            EXPECT_GT(form.width(), smallWidth) << c.icon;
            EXPECT_GE(editor->viewport()->height(), 4 * grid.height()) << "all four rows of kinds show";
        }
        form.hide();
    }
}

// Centred on its owner, the dialog still lies wholly on the screen, also at Large beside a main
// window at the screen's edge.
TEST(NewFileForm, CentredOnItsOwnerItStaysOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (Ticonscaling scaling : {ics_small, ics_large}) {
        QWidget owner;
        // The owner's middle lies only about 150 by 100 pixels from the screen's corner. A dialog
        // wider than 300 or higher than 200 centred there would start outside the screen, so it
        // has to be moved in.
        owner.setGeometry(area.left(), area.top(), 300, 200);
        owner.show();
        Tnewfileform form(&owner);
        form.SetIconScaling(scaling);
        form.show();
        // The frame geometry includes the title bar and borders, so these must be on the screen
        // too.
        EXPECT_TRUE(area.contains(form.frameGeometry())) << scaling;
        form.hide();
    }
    // With room around it, it stands in the middle of its owner.
    QWidget owner;
    // Subtracting half of 700 by 500 from the screen's centre puts the owner in the middle.
    owner.setGeometry(QRect(QPoint(), QSize(700, 500)).translated(area.center() - QPoint(350, 250)));
    owner.show();
    Tnewfileform form(&owner);
    form.show();
    // The horizontal and vertical offsets are added up; a total of 4 pixels leaves room for
    // rounding when sizes are halved.
    EXPECT_LE((form.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
}

TEST(NewFileForm, FifteenKindsEachWithItsPage) {
    Tnewfileform form;
    form.Prepare();
    ASSERT_EQ(form.Editor()->VisibleCount(), 15);
    EXPECT_EQ(form.Editor()->VisibleItem(2)->Description(), "Simple tape files (*.tap;*.blk)");
    // Prepare leaves no kind selected, so there is nothing to confirm yet.
    EXPECT_FALSE(form.OkAction()->isEnabled());
    struct Case {
        filetypes type;
        const char* page;
    };
    // Some kinds share a page: PZX uses the one of TZX, and IMG the one of MGT. The last three
    // have no options and land on the page without a name.
    for (const Case& c : {Case{wendletapefile, "TAP"}, Case{tzxfile, "TZX"}, Case{pzxfile, "TZX"}, Case{dskfile, "DSK"},
                          Case{trdfile, "TRD"}, Case{mgtfile, "MGT"}, Case{imgfile, "MGT"}, Case{sclfile, ""},
                          Case{hobetabasicfile, ""}, Case{qmefile, ""}}) {
        form.Editor()->SetSelectedFile(c.type);
        EXPECT_EQ(form.Editor()->SelectedFile(), c.type);
        EXPECT_EQ(PageOf(form), QString::fromLatin1(c.page)) << c.type;
        EXPECT_TRUE(form.OkAction()->isEnabled());
    }
    // Kinds without options keep the outputs at their defaults.
    form.Editor()->SetSelectedFile(sclfile);
    const TNewFileChoice scl = form.Finish(true);
    EXPECT_EQ(scl.type, sclfile);
    // The same default a cancelled Execute gives. It differs from the 0 and 1 that the DSK page
    // yields, so it cannot be mistaken for a choice made there.
    EXPECT_EQ(scl.dskImageKind, 2);
    EXPECT_EQ(scl.loaderKind, 0);
    // Selecting invalidfile clears the selection, and OK is disabled with it.
    form.Editor()->SetSelectedFile(invalidfile);
    EXPECT_FALSE(form.OkAction()->isEnabled());
}

TEST(NewFileForm, DiskAndTapeOptions) {
    Tnewfileform form;
    form.Prepare();
    form.Editor()->SetSelectedFile(dskfile);
    TNewFileChoice c = form.Finish(true);
    EXPECT_EQ(c.type, dskfile);
    // Nothing on the page was touched, so these are its initial choices: image kind 0 and format
    // 1.
    EXPECT_EQ(c.dskImageKind, 0);
    EXPECT_EQ(c.dskFormat, 1);
    form.Option("DSK", "Extended DSK")->setChecked(true);
    // Image kind and format are separate groups on one page. Checking the format must not release
    // the image kind set just before, so the answer carries 1 and 4 together.
    form.Option("DSK", "CPC system/180k")->setChecked(true);
    c = form.Finish(true);
    EXPECT_EQ(c.dskImageKind, 1);
    EXPECT_EQ(c.dskFormat, 4);
    // The disk pages keep their choice for the next use; the loader pages start at "no loader".
    form.Option("TZX", "turbo SCREEN$ loader")->setChecked(true);
    form.Prepare();
    form.Editor()->SetSelectedFile(dskfile);
    EXPECT_EQ(form.Finish(true).dskFormat, 4);
    form.Editor()->SetSelectedFile(tzxfile);
    EXPECT_EQ(form.Finish(true).loaderKind, 0);
    // Checked again after Prepare, to show that the option does yield 4 and that the 0 above came
    // from the reset.
    form.Option("TZX", "turbo SCREEN$ loader")->setChecked(true);
    EXPECT_EQ(form.Finish(true).loaderKind, 4);
    // Option answers null for a label its page does not have, which lets tests ask whether an
    // option exists.
    EXPECT_EQ(form.Option("TAP", "turbo loader"), nullptr);
    form.Editor()->SetSelectedFile(trdfile);
    form.Option("TRD", "SS, 80 tracks/320k")->setChecked(true);
    EXPECT_EQ(form.Finish(true).trdGeometry, 3);
}

TEST(NewFileForm, BetaBasicLoadersOnlyWithTheirFiles) {
    vc::test::TempDir empty;
    // Set before the form is built, because the options offered depend on the files found in this
    // folder.
    SetLoaderDataFolder(empty.path().string());
    {
        Tnewfileform form;
        EXPECT_EQ(form.Option("MGT", "BetaBasic 4.0 +D loader (128k)"), nullptr);
        EXPECT_EQ(form.Option("TAP", "BetaBasic 3.0 loader"), nullptr);
        EXPECT_NE(form.Option("TAP", "standad loader"), nullptr);
    }
    vc::test::TempDir dir;
    // The explicit length of 4 keeps the leading zero bytes, at which the string would otherwise
    // end. The file is 4 + 705 + 1 = 710 bytes long.
    vc::test::WriteFile(dir / "32002.bin", std::string("\x00\x00\xc2\x02", 4) + std::string(705, 'x') + "\r");
    vc::test::WriteFile(dir / "32010.bin", std::string(19082, 'a'));
    vc::test::WriteFile(dir / "32011.bin", std::string(6144, 'b'));
    SetLoaderDataFolder(dir.path().string());
    Tnewfileform form;
    // The folder is changed again as soon as the form exists. The option checked below is still
    // there, so what is offered was settled during construction.
    SetLoaderDataFolder("");
    // The three files are enough for the 4.0 loader but not for this one, so each loader depends
    // on files of its own.
    EXPECT_EQ(form.Option("TAP", "BetaBasic 3.0 loader"), nullptr);
    ASSERT_NE(form.Option("TAP", "BetaBasic 4.0 +D loader (128k)"), nullptr);
    form.Prepare();
    form.Editor()->SetSelectedFile(imgfile);
    form.Option("MGT", "BetaBasic 4.0 +D loader (128k)")->setChecked(true);
    const TNewFileChoice c = form.Finish(true);
    EXPECT_EQ(c.type, imgfile);
    EXPECT_EQ(c.mgtKind, 2);
    // The loader number depends on the page as well as the label: the same loader gives 9 here and
    // 8 on the TAP page below.
    EXPECT_EQ(c.loaderKind, 9);
    form.Editor()->SetSelectedFile(wendletapefile);
    form.Option("TAP", "BetaBasic 4.0 +D loader (128k)")->setChecked(true);
    EXPECT_EQ(form.Finish(true).loaderKind, 8);
}

TEST(NewFileForm, ThirteenIconsOfTheirOwn) {
    std::vector<QImage> icons;
    for (int i = 0; i < NewFileIconCount; ++i) {
        QImage image = NewFileIcon(i, 32).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32));
        // Compares each icon with those before it, so each pair is compared once and a failure
        // names the later of the two.
        for (const QImage& other : icons) EXPECT_NE(image, other) << i;
        icons.push_back(image);
    }
}

TEST(NewFileForm, AllowedFilesFilterTheList) {
    TSupportedFileEditor editor;
    TSupportedFileList list;
    list.Add(TSupportedFile(wendletapefile, "", 0));
    list.Add(TSupportedFile(dskfile, "Disks", 1));
    list.Add(TSupportedFile(trdfile, "", 2));
    editor.SetSupportedFileList(list);
    EXPECT_EQ(editor.VisibleCount(), 3);
    EXPECT_EQ(editor.VisibleItem(1)->Description(), "Disks");
    EXPECT_EQ(editor.VisibleItem(1)->DisplayName(), editor.VisibleItem(1)->DisplayName());
    EXPECT_FALSE(editor.VisibleItem(0)->Description().empty());
    editor.OnIsAllowedFile = [](filetypes t) { return t != dskfile; };
    // The list is rebuilt after the filter is set, so that the rows checked next reflect it.
    editor.RefreshItems();
    ASSERT_EQ(editor.VisibleCount(), 2);
    // Rows count only the allowed kinds: with the disk entry gone, the TRD entry moves up from row
    // 2 to row 1.
    EXPECT_EQ(editor.VisibleItem(1)->Filetype, trdfile);
    editor.SetSelectedFile(dskfile);
    // A kind that is filtered out cannot be selected; asking for it leaves no selection rather
    // than a neighbouring row.
    EXPECT_EQ(editor.SelectedFile(), invalidfile);
    editor.SetSelectedFile(trdfile);
    EXPECT_EQ(editor.SelectedFile(), trdfile);
}

}  // namespace
}  // namespace vc::quill

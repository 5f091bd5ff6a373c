// The block selection dialog: preselection, the screen exception to the accepted types, OK and
// Cancel, the caller's columns, and the thumbnail page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "controls/visualblocks.h"
#include "dialogs/composersubforms.h"
#include "formats/formats.h"
#include "model/spectrumfile.h"

namespace vc {
namespace {

struct SelectBlockDialog : ::testing::Test {
    TSpectrumFile doc;
    Tselectblockform form{nullptr};

    void SetUp() override {
        RegisterFormats();
        doc.AddDataBlock(standardblock, RawBytes(100, '\x01'), 100, -1, false);
        RawBytes screen(6912, '\0');
        for (int i = 6144; i < 6912; ++i) screen[static_cast<size_t>(i)] = static_cast<char>(7 << 3);
        doc.AddDataBlock(standardblock, screen, 6912, -1, false);
        doc.AddDataBlock(tapebyteheader, RawBytes(17, '\0'), 17, -1, false);
    }

    // Runs the dialog, doing `step` once it is shown; `step` closes it.
    bool Run(int& group, const Tblockarray& types, bool pictures, std::function<void()> step,
             const QAbstractItemView* columns = nullptr) {
        QTimer::singleShot(0, &form, step);
        return form.Execute(columns, doc, types, group, pictures);
    }
};

TEST_F(SelectBlockDialog, PreselectionAcceptedTypesOkAndCancel) {
    // A group no block has: nothing selected, OK off; Cancel keeps the caller's value.
    int group = 999;
    bool okEnabled = true;
    QTreeWidgetItem* current = reinterpret_cast<QTreeWidgetItem*>(1);
    EXPECT_FALSE(Run(group, {}, false, [&] {
        okEnabled = form.OkButton()->isEnabled();
        current = form.List()->currentItem();
        form.reject();
    }));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(group, 999);

    // Only byte headers accepted, yet the 6912-byte block can be chosen; the 100-byte one cannot.
    const Tblockarray headers{tapebyteheader};
    group = doc.GetGroup(0);
    EXPECT_TRUE(Run(group, headers, false, [&] {
        okEnabled = form.OkButton()->isEnabled();
        form.List()->setCurrentItem(form.List()->topLevelItem(1));
        form.OkButton()->click();
    }));
    EXPECT_FALSE(okEnabled) << "the preselected 100-byte block is not acceptable";
    EXPECT_EQ(group, doc.GetGroup(1));

    // OK on an unacceptable row gives -1; a double click there keeps the dialog open.
    group = doc.GetGroup(0);
    bool stillOpen = false;
    EXPECT_TRUE(Run(group, headers, false, [&] {
        emit form.List()->itemDoubleClicked(form.List()->topLevelItem(0), 0);
        stillOpen = form.isVisible();
        form.accept();
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(group, -1);

    // A double click on an acceptable row chooses it and closes.
    group = doc.GetGroup(2);
    EXPECT_TRUE(Run(group, headers, false, [&] {
        emit form.List()->itemDoubleClicked(form.List()->currentItem(), 0);
        if (form.isVisible()) form.reject();
    }));
    EXPECT_EQ(group, doc.GetGroup(2));
}

TEST_F(SelectBlockDialog, CopiesTheCallersColumnsAndOffersThePicturePage) {
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels({"Group", "Name", "Info", "Length"});
    model.setHeaderData(3, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    QTableView caller;
    caller.setModel(&model);
    caller.horizontalHeader()->resizeSection(1, 137);

    int group = doc.GetGroup(0);
    int tabs = 0, columns = 0, width = 0, rowAfterThumbnail = -1, pageAfterTab = -1;
    EXPECT_TRUE(Run(group, {}, true, [&] {
        tabs = form.Tabs()->count();
        columns = form.List()->columnCount();
        width = form.List()->columnWidth(1);
        // The only thumbnail is the screen: choosing it selects its row.
        TVisualBlocksView* view = form.Thumbnails();
        view->setCurrentIndex(view->model()->index(0, 0));
        rowAfterThumbnail = form.List()->indexOfTopLevelItem(form.List()->currentItem());
        form.Tabs()->setCurrentIndex(1);
        pageAfterTab = form.Thumbnails()->isVisibleTo(&form) ? 1 : 0;
        form.OkButton()->click();
    }, &caller));
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(width, 137);
    EXPECT_EQ(form.List()->headerItem()->text(3), QStringLiteral("Length"));
    EXPECT_EQ(rowAfterThumbnail, 1);
    EXPECT_EQ(pageAfterTab, 1);
    EXPECT_EQ(group, doc.GetGroup(1));

    // The tab chosen last stays; without the offer there is one tab.
    EXPECT_TRUE(Run(group, {}, true, [&] { tabs = form.Tabs()->currentIndex(); form.accept(); }));
    EXPECT_EQ(tabs, 1);
    EXPECT_TRUE(Run(group, {}, false, [&] { tabs = form.Tabs()->count(); form.accept(); }));
    EXPECT_EQ(tabs, 1);
}

}  // namespace
}  // namespace vc

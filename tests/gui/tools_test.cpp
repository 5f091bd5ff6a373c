// The options dialog, comparing and importing files in Tarnwick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <QSplitter>
#include <QStackedWidget>

#include <QAction>
#include <QProgressBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "dialogs/composersubforms.h"
#include "model/selection.h"
#include "model/newblocks.h"
#include "dialogs/composer/composerentries.h"
#include "model/undohistory.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "tarnwick_fixture.h"
#include "tarnwick/compareform.h"
#include "tarnwick/importform.h"
#include "tarnwick/mainform.h"
#include "tarnwick/optionsform.h"
#include "tarnwick/toolactions.h"

namespace vc {
namespace {

// Drives the options, compare and import dialogs and the header changer of Tarnwick's main window,
// and checks what they do to its document and settings. Code builds small tape files in memory and
// Write puts them on disk for the commands to open by path. A test sets a form's static ExecHook,
// which receives the form and whose return value serves as the dialog's result, then runs the
// command. The hook works the controls and copies what it sees into locals, which the test checks
// once the command has returned. The fixture collects messages in ui.messages and takes scripted
// replies from ui.answers.
RawBytes Code(const std::string& name, const std::string& data) {
    return test::TapBlock(0x00, test::TapeHeader(3, name, static_cast<uint16_t>(data.size()), 32768, 32768)) +
           test::TapBlock(0xFF, data);
}

class Tools : public test::TarnwickFormsTest {
protected:
    // The hooks are static and hold lambdas that capture the locals of a test by reference. They
    // are cleared before the base class tears down, so that no later dialog calls into a stack
    // frame that is gone.
    void TearDown() override {
        Toptionsform::ExecHook = nullptr;
        Tcomparefileform::ExecHook = nullptr;
        Timportfileform::ExecHook = nullptr;
        test::TarnwickFormsTest::TearDown();
    }
    // Puts the bytes under the fixture's directory and returns the full path as a string, the form
    // in which the open, compare and import commands take it. Writing the same name again within a
    // test would replace the earlier file's contents under that path.
    std::string Write(const std::string& name, const RawBytes& bytes) {
        const std::string path = (files / name).string();
        test::WriteFile(path, bytes);
        return path;
    }
};

// Compares field by field, so a setting that is not listed here can change without the cancel test
// noticing. A new setting has to be added to the chain.
bool SameSettings(const TTarnwickSettings& a, const TTarnwickSettings& b) {
    return a.AutoExplodeFiles == b.AutoExplodeFiles && a.PZXCompatibilityMode == b.PZXCompatibilityMode &&
           a.ImplodeTZXGroups == b.ImplodeTZXGroups && a.ExplodeMetablocksEnter == b.ExplodeMetablocksEnter &&
           a.ExplodeMetablocksDblClick == b.ExplodeMetablocksDblClick &&
           a.See6912BytesBlocksAsScreen == b.See6912BytesBlocksAsScreen &&
           a.AutoSelectFirstScreen == b.AutoSelectFirstScreen && a.AutoExpand == b.AutoExpand &&
           a.AutoExpandValues == b.AutoExpandValues && a.MovingCursor == b.MovingCursor &&
           a.PressingENTER == b.PressingENTER && a.MouseClick == b.MouseClick &&
           a.MouseDoubleClick == b.MouseDoubleClick && a.ConfirmOverwritingFiles == b.ConfirmOverwritingFiles &&
           a.ConfirmOverwritingBackupFiles == b.ConfirmOverwritingBackupFiles &&
           a.CreateBackupFiles == b.CreateBackupFiles && a.UndoRange == b.UndoRange && a.IconScaling == b.IconScaling;
}

// The check boxes are flipped from whatever state they are in, so the accept test expects the
// negation of the earlier value and not a fixed one. The other controls get fixed values. The text
// "1, 2 ;x" is deliberately untidy: it has to arrive in the settings character for character,
// neither parsed nor trimmed.
void ChangeEveryPage(Toptionsform& f) {
    f.UndoRangeEdit->setValue(57);
    f.autoexplodefiles_CheckBox->toggle();
    f.autoexpand_CheckBox->toggle();
    f.autoexpandvalues_Edit->setText(QStringLiteral("1, 2 ;x"));
    f.createbackupfiles->toggle();
    f.overwritefilesComboBox->setCurrentIndex(0);
    f.mousedblclick_ComboBox->setCurrentIndex(2);
    f.metablock_enter_checkbox->toggle();
    f.LayoutButtonLarge->setChecked(true);
}

TEST_F(Tools, OptionsBackupsEnableOnlyTheirQuestionAndCancelKeepsEverything) {
    TTarnwickSettings settings;
    const TTarnwickSettings before = settings;
    // The display size travels beside the settings, as a second reference handed to Execute.
    // SameSettings therefore says nothing about this variable, and it needs a check of its own
    // after the cancelled and the accepted run.
    Ticonscaling scaling = ics_small;
    // Each flag starts at the opposite of the value expected further down. If the hook never ran,
    // the expectations would fail instead of passing on leftover values.
    bool backupAtStart = false, overwriteAtStart = true, backupAfter = true, overwriteAfter = false;
    bool valuesEditFollows = false;
    Toptionsform::ExecHook = [&](Toptionsform& f) {
        backupAtStart = f.overwritebackupfilesComboBox->isEnabled();
        overwriteAtStart = f.overwritefilesComboBox->isEnabled();
        // The click switches backups off, which has to swap the two questions: the one for backup
        // files is disabled and the one for ordinary files enabled. A second click puts backups on
        // again before the remaining controls are changed.
        f.createbackupfiles->click();
        backupAfter = f.overwritebackupfilesComboBox->isEnabled();
        overwriteAfter = f.overwritefilesComboBox->isEnabled();
        f.createbackupfiles->click();
        f.autoexpand_CheckBox->click();
        // The box starts ticked, so one click clears it and the edit field beside it has to be
        // disabled. The flag records that disabled state, hence the negation.
        valuesEditFollows = !f.autoexpandvalues_Edit->isEnabled();
        ChangeEveryPage(f);
        return int(QDialog::Rejected);
    };
    {
        // The inner scope destroys the rejected form before the accepting one is built, so the
        // edits made in it cannot reach the second run except through the settings, which have to
        // be unchanged.
        Toptionsform form;
        EXPECT_FALSE(form.Execute(settings, scaling));
    }
    EXPECT_TRUE(backupAtStart);
    EXPECT_FALSE(overwriteAtStart);
    EXPECT_FALSE(backupAfter);
    EXPECT_TRUE(overwriteAfter);
    EXPECT_TRUE(valuesEditFollows);
    EXPECT_TRUE(SameSettings(settings, before));
    EXPECT_EQ(scaling, ics_small);

    Toptionsform::ExecHook = [&](Toptionsform& f) {
        ChangeEveryPage(f);
        return int(QDialog::Accepted);
    };
    // A new form starts from the unchanged settings, so one toggle gives exactly the negated
    // value. Had the cancelled run leaked its change, the second toggle would bring the value back
    // to the old one and the checks below would fail.
    Toptionsform form;
    ASSERT_TRUE(form.Execute(settings, scaling));
    EXPECT_EQ(settings.UndoRange, 57);
    EXPECT_EQ(settings.AutoExplodeFiles, !before.AutoExplodeFiles);
    EXPECT_EQ(settings.AutoExpandValues, "1, 2 ;x");
    EXPECT_EQ(settings.CreateBackupFiles, !before.CreateBackupFiles);
    EXPECT_EQ(settings.ConfirmOverwritingFiles, 0);
    EXPECT_EQ(settings.MouseDoubleClick, 2);
    EXPECT_EQ(scaling, ics_large);
}

TEST_F(Tools, OptionsActionTellsOfTheNewDisplaySizeOnce) {
    Toptionsform::ExecHook = [](Toptionsform& f) {
        f.LayoutButtonLarge->setChecked(true);
        f.UndoRangeEdit->setValue(5);
        return int(QDialog::Accepted);
    };
    // The first run switches to the large icons and so has to tell of the restart. The second run
    // chooses the same size again, finds it already set and must stay silent, which leaves the
    // message count at one.
    OptionsActionExecute(W());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"You changed the display size. Change will be done\rafter restart of program!"});
    EXPECT_EQ(W().Settings().IconScaling, ics_large);
    EXPECT_EQ(W().Settings().UndoRange, 5);
    OptionsActionExecute(W());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(Tools, CompareWithItselfAndWithAReorderedCopy) {
    const RawBytes one = Code("one", "11111"), two = Code("two", "2222222");
    const std::string a = Write("a.tap", one + two);
    const std::string b = Write("b.tap", two + one);
    W().OpenFile(true, a, true);
    const int blocks = W().SpectrumFile().BlockCount();
    // The two code files give four tape blocks, a header and data each. Two more rows stand before
    // them, so the six rows of the reordered comparison divide into 1 equal in place, 6 - 2 = 4
    // moved and 1 unequal.
    ASSERT_GE(blocks, 4);
    std::string sourceStatus, destStatus, caption;
    // One hook serves all three comparisons of this test. It overwrites the same strings on each
    // run, so they have to be checked before the next compare command is issued.
    Tcomparefileform::ExecHook = [&](Tcomparefileform& f) {
        sourceStatus = f.SourceFileStatusBar->text().toStdString();
        destStatus = f.DestFileStatusBar->text().toStdString();
        caption = f.DestFileText->text().toStdString();
        return int(QDialog::Accepted);
    };
    CompareActionExecute(W(), a);
    EXPECT_EQ(sourceStatus, std::to_string(blocks) + " line(s) equal at same position");
    EXPECT_EQ(destStatus, sourceStatus);
    EXPECT_EQ(caption, "[" + a + "]");

    // The file type block stays in place, the file info block (the file's CRC) differs, the tape
    // blocks moved.
    CompareActionExecute(W(), b);
    EXPECT_EQ(sourceStatus, "1 line(s) equal at same position; " + std::to_string(blocks - 2) +
                                " line(s) equal at different position; 1 line(s) unequal");
    EXPECT_EQ(destStatus, sourceStatus);

    // A repeated block matches the first of its kind.
    const std::string c = Write("c.tap", one + one);
    W().OpenFile(true, c, true);
    CompareActionExecute(W(), c);
    // The rows are file type, file info, header, data, header, data. Rows 0 to 3 match themselves;
    // rows 4 and 5 repeat rows 2 and 3 and match those earlier ones, which counts as a different
    // position even though the file is compared with itself.
    EXPECT_EQ(sourceStatus, "4 line(s) equal at same position; 2 line(s) equal at different position");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Tools, CompareFollowsAMatchOnClickAndKeyReleaseAndSplitsTheHeight) {
    const RawBytes one = Code("one", "11111"), two = Code("two", "2222222");
    const std::string a = Write("a.tap", one + two);
    const std::string b = Write("b.tap", two + one);
    W().OpenFile(true, a, true);
    int destAfterClick = -1, sourceAfterKey = -1, destSelectedAfterSelect = -1;
    QList<int> sizes;
    Tcomparefileform::ExecHook = [&](Tcomparefileform& f) {
        const int last = f.sourceListView->topLevelItemCount() - 1;  // the data of "two"
        // The entry at a source row is the row of its match in the other list. With the tapes
        // swapped, the data of "two" stand in row 5 here and in row 3 of the compare file. A
        // negative entry would mean no match and must not be used as a row below.
        const int match = f.SourceMatches[last];
        EXPECT_GE(match, 0);
        // Only selecting a row follows nothing; a click does.
        f.sourceListView->setCurrentItem(f.sourceListView->topLevelItem(last));
        destSelectedAfterSelect = static_cast<int>(f.destListView->selectedItems().size());
        emit f.sourceListView->itemClicked(f.sourceListView->topLevelItem(last), 0);
        // The selection is read only if it holds exactly one row, since front() on an empty list
        // is undefined. Otherwise the variable keeps -1 and the next expectation fails cleanly.
        if (f.destListView->selectedItems().size() == 1)
            destAfterClick = f.destListView->indexOfTopLevelItem(f.destListView->selectedItems().front());
        EXPECT_EQ(destAfterClick, match);
        // A key released in the compare file's list follows its current row's match back.
        f.destListView->setCurrentItem(f.destListView->topLevelItem(match));
        // The source row is still selected from the click part. Without clearing it, the check
        // after the key event would find that old selection and pass even if the key did nothing.
        f.sourceListView->clearSelection();
        // sendEvent delivers the event before it returns and does not take ownership, so an event
        // on the stack is right here; postEvent would need one on the heap.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(f.destListView, &release);
        if (f.sourceListView->selectedItems().size() == 1)
            sourceAfterKey = f.sourceListView->indexOfTopLevelItem(f.sourceListView->selectedItems().front());
        f.resize(700, 600);
        // A visible widget gets its resize event at once, while a hidden one gets it only on being
        // shown. The form has to be on screen for the second resize to act on the splitter
        // straight away.
        f.show();
        // Starts from a lopsided split, so that equal heights after the resize can only come from
        // the form dividing the space anew. Keeping the proportion of 100 to 500 would leave the
        // lists far apart.
        f.findChild<QSplitter*>()->setSizes({100, 500});  // as if dragged
        f.resize(700, 801);
        sizes = f.findChild<QSplitter*>()->sizes();
        return int(QDialog::Accepted);
    };
    CompareActionExecute(W(), b);
    EXPECT_EQ(destSelectedAfterSelect, 0);
    EXPECT_GE(destAfterClick, 0);
    // The source list has one row for each document block in the same order, so its last row is
    // the document's last block.
    EXPECT_EQ(sourceAfterKey, W().SpectrumFile().BlockCount() - 1);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
}

TEST_F(Tools, OptionsPagesGetTheWidth) {
    // Both widths start at zero, so the expectation on the tree fails if the hook is never called.
    // The page is measured against the tree and not in fixed pixels: with a tree 160 wide it has
    // to be wider than 3 * 160 / 2 = 240.
    int tree = 0, page = 0;
    Toptionsform::ExecHook = [&](Toptionsform& f) {
        f.show();
        QApplication::processEvents();
        tree = f.SettingsTree->width();
        page = f.SettingsPageList->width();
        return int(QDialog::Rejected);
    };
    OptionsActionExecute(W());
    Toptionsform::ExecHook = nullptr;
    EXPECT_GT(tree, 150);
    EXPECT_GT(page, 3 * tree / 2);
}

TEST_F(Tools, OptionsDialogHasTheWindowsSizeWithNothingCut) {
    // Indexed by the scaling's number, so the array needs an entry, in the same order, for each
    // value below IconScalingCount.
    const char* const names[] = {"Small", "Medium", "Large"};
    std::vector<int> widths;
    for (int s = 0; s < IconScalingCount; ++s) {
        const auto scaling = static_cast<Ticonscaling>(s);
        SCOPED_TRACE(names[s]);
        W().ApplyIconScaling(scaling);
        // A size chosen for the next start does not change the dialog's.
        W().Settings().IconScaling = scaling == ics_large ? ics_small : ics_large;
        Toptionsform::ExecHook = [&](Toptionsform& f) {
            f.show();
            QApplication::processEvents();
            if (scaling != ics_small) EXPECT_EQ(f.font().pixelSize(), ScaledFontHeight(scaling));
            widths.push_back(f.width());
            // visualItemRect gives coordinates of the viewport, so containment in the viewport's
            // own rectangle means that the entry is wholly visible without scrolling.
            const QRect room = f.SettingsTree->viewport()->rect();
            for (QTreeWidgetItemIterator it(f.SettingsTree); *it; ++it)
                EXPECT_TRUE(room.contains(f.SettingsTree->visualItemRect(*it))) << (*it)->text(0).toStdString();
            for (int page = 0; page < f.SettingsPageList->count(); ++page) {
                // A stacked widget shows only its current page. Each page is therefore made
                // current and the pending layout events are run before its controls are measured.
                f.SettingsPageList->setCurrentIndex(page);
                QApplication::processEvents();
                for (QWidget* w : f.SettingsPageList->currentWidget()->findChildren<QWidget*>()) {
                    // The run-file table's cell button is made to fit its cell.
                    if (!w->isVisibleTo(&f) || qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget()))
                        continue;
                    if (qobject_cast<QAbstractButton*>(w)) {
                        EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
                    }
                    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                        // Measures the text as one line in the label's own font against the space
                        // inside its margins. Empty labels were passed over above.
                        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                            << label->text().toStdString();
                    }
                }
            }
            const QRect area = f.screen()->availableGeometry();
            // On a screen narrower than the dialog's smallest width no layout could fit, so the
            // limit is tested only where it can be met. The frame is measured, since title bar and
            // borders have to fit into the available area too.
            if (f.minimumSizeHint().width() <= area.width()) {
                EXPECT_LE(f.frameGeometry().width(), area.width());
                EXPECT_LE(f.frameGeometry().height(), area.height());
            }
            return int(QDialog::Rejected);
        };
        OptionsActionExecute(W());
    }
    ASSERT_EQ(widths.size(), 3u);
    // Only the step from small to medium has to widen the dialog. Large may come out as wide as
    // medium, because the checks in the hook also hold the frame to the screen's area.
    EXPECT_GT(widths[1], widths[0]) << "the dialog grows with the font";
    EXPECT_GE(widths[2], widths[1]);
}

TEST_F(Tools, CompareShowsBothListsWhenFirstShown) {
    const std::string a = Write("a.tap", Code("one", "11111"));
    W().OpenFile(true, a, true);
    QList<int> sizes;
    Tcomparefileform::ExecHook = [&](Tcomparefileform& f) {
        f.show();
        QApplication::processEvents();
        sizes = f.findChild<QSplitter*>()->sizes();
        return int(QDialog::Accepted);
    };
    CompareActionExecute(W(), a);
    ASSERT_EQ(sizes.size(), 2);
    // Two collapsed lists would have equal heights too, so the minimum is needed to give the
    // comparison of the halves a meaning.
    EXPECT_GT(sizes[1], 50);
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
}

TEST_F(Tools, ImportListHasTheMainListsColumnsWithRoomForTheTickInTheFirst) {
    const std::string b = Write("b.tap", Code("two", "2222222"));
    for (Ticonscaling scaling : {ics_small, ics_large}) {
        W().ApplyIconScaling(scaling);
        // An unusual width is given to one column of the main list, so that the import list can
        // match it only by copying the present widths and not by using the same defaults.
        W().BlocksListView()->setColumnWidth(2, 123);
        std::vector<int> shown;
        int needed = 0;  // what the first row's tick, icon and number take
        Timportfileform::ExecHook = [&](Timportfileform& f) {
            for (int c = 0; c < f.sourceListView->columnCount(); ++c) shown.push_back(f.sourceListView->columnWidth(c));
            // Asks the list's own delegate how much room the first cell needs. initFrom takes font
            // and state from the viewport, but the icon size has to be supplied from the list, or
            // the result would not fit the icons it draws.
            QStyleOptionViewItem option;
            option.initFrom(f.sourceListView->viewport());
            option.widget = f.sourceListView;
            option.decorationSize = f.sourceListView->iconSize();
            const QModelIndex first = f.sourceListView->model()->index(0, 0);
            needed = f.sourceListView->itemDelegate()->sizeHint(option, first).width();
            return int(QDialog::Rejected);
        };
        ImportFileActionExecute(W(), b);
        const QHeaderView* main = W().BlocksListView()->horizontalHeader();
        ASSERT_EQ(shown.size(), static_cast<size_t>(main->count()));
        // The first column is at least 16 pixels wider than in the main list and may grow further
        // if the row's content needs it, so this is a lower bound. The other columns have to agree
        // exactly.
        EXPECT_GE(shown[0], main->sectionSize(0) + 16);
        EXPECT_GE(shown[0], needed) << "the block number shows whole";
        for (int c = 1; c < main->count(); ++c) EXPECT_EQ(shown[static_cast<size_t>(c)], main->sectionSize(c)) << c;
    }
}

TEST_F(Tools, ImportWithEveryRecordUntickedInsertsNothing) {
    const std::string a = Write("a.tap", Code("one", "11111"));
    const std::string b = Write("b.tap", Code("two", "2222222") + Code("three", "333"));
    W().OpenFile(true, a, true);
    const int before = W().SpectrumFile().BlockCount();
    std::string status;
    Timportfileform::ExecHook = [&](Timportfileform& f) {
        f.SetAllTicked(false);
        status = f.UpdateStatus();
        return int(QDialog::Accepted);
    };
    ImportFileActionExecute(W(), b);
    EXPECT_EQ(status, "all blocks unchecked");
    EXPECT_EQ(W().SpectrumFile().BlockCount(), before);
    // Accepting the dialog registers an import with the undo history even when no block was
    // ticked, although the block count stays the same.
    EXPECT_EQ(W().LastUndoReason(), urImportFile);

    // The last two records (header and data of "three") ticked, nothing selected: appended at the end.
    Timportfileform::ExecHook = [&](Timportfileform& f) {
        f.SetAllTicked(false);
        // The list has six rows: two for the file itself and four from the tape. The ticks go to
        // rows 4 and 5, which gives the "2 block(s) of 6" expected below.
        f.SetTicked(f.sourceListView->topLevelItemCount() - 2, true);
        f.SetTicked(f.sourceListView->topLevelItemCount() - 1, true);
        status = f.UpdateStatus();
        return int(QDialog::Accepted);
    };
    W().BlocksListView()->clearSelection();
    ImportFileActionExecute(W(), b);
    EXPECT_EQ(status, "2 block(s) of 6 checked");
    EXPECT_EQ(W().SpectrumFile().BlockCount(), before + 2);
    // The old blocks take the indexes up to before - 1, so the first appended one stands at index
    // before. Finding "three" in its record shows that the ticked pair was taken and that its
    // header came first.
    EXPECT_NE(W().SpectrumFile().GetBlockRecord(before).find("three"), std::string::npos);

    // A file of an openable kind that its reader rejects: only "File could not be opened!".
    ui.messages.clear();
    const std::string bad = Write("bad.tzx", "not a tape");
    ImportFileActionExecute(W(), bad);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"File could not be opened!"});
}

TEST_F(Tools, ImportOfAFileOfManyBlocksTicksAndCountsThemInAFractionOfASecond) {
    RawBytes tape;
    // Every round adds a header and its data, so the tape has 20000 blocks. The names repeat after
    // a hundred rounds, from c0 to c99.
    for (int i = 0; i < 10000; ++i) tape += Code("c" + std::to_string(i % 100), "data");
    const std::string big = Write("big.tap", tape);
    const int before = W().SpectrumFile().BlockCount();
    std::vector<std::string> status;
    qint64 fillMs = -1, tickMs = -1;
    QElapsedTimer timer;
    Timportfileform::ExecHook = [&](Timportfileform& f) {
        // Read first in the hook, so that it covers the reading of the file and the filling of the
        // list, but none of the status or tick work. The timer is started directly before the
        // command for the same reason.
        fillMs = timer.elapsed();
        status.push_back(f.UpdateStatus());
        timer.restart();
        f.SetAllTicked(false);
        status.push_back(f.UpdateStatus());
        f.SetAllTicked(true);
        tickMs = timer.elapsed();
        status.push_back(f.UpdateStatus());
        return int(QDialog::Accepted);
    };
    timer.start();
    ImportFileActionExecute(W(), big);
    // Also proves that the hook ran. If it had not, both times would still be -1 and would pass
    // the limits below.
    EXPECT_EQ(status, (std::vector<std::string>{"all blocks checked", "all blocks unchecked", "all blocks checked"}));
    EXPECT_GE(W().SpectrumFile().BlockCount(), before + 20000);
    // The status counts the rows once a fill or a select all is done, not once for every tick.
    EXPECT_LT(fillMs, 3000);
    EXPECT_LT(tickMs, 3000);
}

// A TZX file of one turbo block: its data and, joined to them, the turbo timing addition.
RawBytes TurboTzx(const std::string& data) {
    // The length is given explicitly and counts the signature and the block's identifier. The loop
    // below then adds the timings with the low byte first: 2168 is 0x0878 and is written as 78 08.
    RawBytes tzx("ZXTape!\x1a\x01\x14\x11", 11);
    for (const int timing : {2168, 667, 735, 855, 1710, 3223}) {
        tzx += static_cast<char>(timing & 0xFF);
        tzx += static_cast<char>(timing >> 8);
    }
    // TapBlock starts with a two-byte length that this format does not have, so it is cut off. For
    // "abc" five bytes remain: the flag, three data bytes and the checksum.
    const RawBytes block = test::TapBlock(0xFF, data).substr(2);
    tzx += std::string{'\x08', '\xE8', '\x03'};  // all bits of the last byte, pause 1000 ms
    // The length field has three bytes, low byte first, and only the lowest is filled in, so the
    // block must stay below 256 bytes. The braces build the string from single characters, which
    // keeps the zero bytes that a string literal would end at.
    tzx += std::string{static_cast<char>(block.size()), '\0', '\0'};
    return tzx + block;
}

TEST_F(Tools, ALoneTurboAdditionImportedStaysAGroupOfItsOwn) {
    const std::string a = Write("a.tap", Code("one", "11111") + Code("two", "22"));
    const std::string turbo = Write("turbo.tzx", TurboTzx("abc"));
    Timportfileform::ExecHook = [&](Timportfileform& f) {
        f.SetAllTicked(false);
        f.SetTicked(f.sourceListView->topLevelItemCount() - 1, true);  // the timing addition alone
        return int(QDialog::Accepted);
    };
    // Appended after the last group, and inserted before the selected group's header.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        // Opening the file again gives each round the same six blocks, so the second one does not
        // see the block added by the first.
        W().OpenFile(true, a, true);
        TSpectrumFile& doc = W().SpectrumFile();
        const int before = doc.BlockCount();
        const int header = before - 2;  // the header of "two"
        if (selected) W().BlocksListView()->SetSelectedFlags([&] {
            std::vector<bool> flags(static_cast<size_t>(before), false);
            flags[static_cast<size_t>(header)] = true;
            return flags;
        }(), before);
        else W().BlocksListView()->clearSelection();
        ImportFileActionExecute(W(), turbo);
        ASSERT_EQ(doc.BlockCount(), before + 1);
        // With six blocks before the import, the header of "two" is row 4. The addition lands in
        // row 4 when that header is selected and in row 6 when nothing is.
        const int added = selected ? header : before;
        EXPECT_EQ(doc.GetBlockType(added), tzxturbodata);
        EXPECT_NE(doc.GetGroup(added), doc.GetGroup(added - 1)) << "not joined to the group before";
        // A following block exists only when the addition was inserted in the middle; after an
        // append, the next index would be past the end.
        if (selected) EXPECT_NE(doc.GetGroup(added), doc.GetGroup(added + 1));
    }
}

TEST_F(Tools, TheHeaderChangerOffersToSaveChangesFirst) {
    const std::string a = Write("a.tap", Code("one", "11111"));
    W().OpenFile(true, a, true);
    TSpectrumFile& doc = W().SpectrumFile();
    // Marks the document as changed without an edit, which is enough to make the command ask about
    // saving.
    doc.SetModified(true);
    std::vector<bool> flags(static_cast<size_t>(doc.BlockCount()), false);
    flags[static_cast<size_t>(doc.BlockCount() - 2)] = true;
    W().BlocksListView()->SetSelectedFlags(flags, doc.BlockCount());
    W().setbuttonstates();
    QAction* action = W().Action(QStringLiteral("HeaderChangerAction"));
    ASSERT_TRUE(action->isEnabled());
    // The changer, when it opens, is closed at once.
    bool opened = false;
    auto watch = [&] {
        // trigger() does not return while a modal dialog is open, so the timer is armed
        // beforehand. Its shot runs inside the dialog's own event loop, finds the form and rejects
        // it.
        QTimer::singleShot(0, [&] {
            if (auto* d = dynamic_cast<THeaderChangerForm*>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
    };
    struct Case {
        TAnswer answer;
        bool opens;
    };
    for (const Case& c : {Case{TAnswer::Cancel, false}, Case{TAnswer::No, true}}) {
        ui.questions.clear();
        ui.answers = {c.answer};
        opened = false;
        watch();
        action->trigger();
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_NE(ui.questions[0].find("has been changed. Do you want to save it?"), std::string::npos);
        EXPECT_EQ(opened, c.opens);
        // After Cancel no dialog has run an event loop, so the timer is still waiting. Running it
        // here, while no dialog is open, keeps it from reaching into the next case.
        QApplication::processEvents();
    }
}

TEST_F(Tools, TheHeaderChangerRewritesTenThousandHeadersInTheirPlacesInAFractionOfASecond) {
    TSpectrumFile& doc = W().SpectrumFile();
    doc.BeginUpdate();
    for (int file = 0; file < 10000; ++file) {
        // The names repeat after a thousand files, so each occurs ten times. The stated length of
        // 4 agrees with "data", and the last argument of the next call joins the data to this
        // header's group.
        ASSERT_TRUE(NewTapeBytesHeader(doc, 32768, 4, "f" + std::to_string(file % 1000), -1));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 4, "data", -1, true));
    }
    doc.EndUpdate();
    SelectBlockRange(doc, 0, doc.BlockCount() - 1);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, wendletapefile, [](int& group) {
        group = 3;  // TR-DOS
        return true;
    }, nullptr));
    const qint64 changeMs = timer.elapsed();
    ASSERT_EQ(doc.BlockCount(), 20000);
    for (int i : {0, 9998, 19998}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.GetBlockType(i), trdbyteheader);
        // Groups count from 1 and each holds two blocks, so row 9998 belongs to group 9998 / 2 + 1
        // = 5000. The three rows checked are the first header, one in the middle and the last.
        EXPECT_EQ(doc.GetGroup(i), i / 2 + 1);
        EXPECT_EQ(doc.GetGroup(i + 1), doc.GetGroup(i)) << "the data stay with their header";
        EXPECT_EQ(doc.GetBlockDataString(i + 1), "data");
    }
    // Each header is replaced where it stands; moving every later row for each took half a minute.
    EXPECT_LT(changeMs, 3000);
}

TEST_F(Tools, CompareAndImportShowTheMainListsColumnsAndIcons) {
    const std::string a = Write("a.tap", Code("one", "11111"));
    W().OpenFile(true, a, true);
    bool checked = false;
    Tcomparefileform::ExecHook = [&](Tcomparefileform& f) -> int {
        checked = true;
        for (QTreeWidget* list : {f.sourceListView, f.destListView}) {
            EXPECT_EQ(list->columnCount(), W().BlocksListView()->model()->columnCount());
            EXPECT_EQ(list->headerItem()->text(4).toStdString(), "Address:");
            EXPECT_EQ(list->columnWidth(0), W().BlocksListView()->columnWidth(0) + 16);
            // An ASSERT macro returns void and cannot be used in a hook that returns an int. The
            // failure is added by hand and the list skipped, since the code below needs a last
            // row.
            if (list->topLevelItemCount() == 0) {
                ADD_FAILURE() << "no rows";
                continue;
            }
            QTreeWidgetItem* row = list->topLevelItem(list->topLevelItemCount() - 1);
            EXPECT_FALSE(row->icon(0).isNull());
            EXPECT_EQ(row->text(1), W().BlocksListView()->model()->index(list->topLevelItemCount() - 1, 1).data().toString());
            // Address, skip, expand and pause are left out of the comparison: struck out in red.
            for (int c : {4, 5, 6, 8}) {
                EXPECT_TRUE(row->font(c).strikeOut()) << c;
                EXPECT_EQ(row->foreground(c).color(), QColor(Qt::red)) << c;
            }
            EXPECT_FALSE(row->font(3).strikeOut());
        }
        // Taking the pause into the comparison has to bring back only column 8; the address in
        // column 4 stays struck out.
        f.ComparePauseAction->setChecked(true);
        QTreeWidgetItem* row = f.sourceListView->topLevelItem(0);
        EXPECT_FALSE(row->font(8).strikeOut());
        EXPECT_TRUE(row->font(4).strikeOut());
        EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), 2);
        EXPECT_TRUE(W().ProgressBar()->isHidden());
        return int(QDialog::Accepted);
    };
    CompareActionExecute(W(), a);
    // The expectations inside the hook count for nothing if the dialog never opens, so the flag
    // makes that case fail. It is reset before the import half, which relies on it in the same
    // way.
    EXPECT_TRUE(checked);

    checked = false;
    Timportfileform::ExecHook = [&](Timportfileform& f) {
        checked = true;
        EXPECT_EQ(f.sourceListView->columnCount(), W().BlocksListView()->model()->columnCount());
        EXPECT_EQ(f.sourceListView->headerItem()->text(1).toStdString(), "Block type/name:");
        for (int r = 0; r < f.sourceListView->topLevelItemCount(); ++r)
            EXPECT_FALSE(f.sourceListView->topLevelItem(r)->icon(0).isNull()) << r;
        return int(QDialog::Rejected);
    };
    ImportFileActionExecute(W(), a);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vc

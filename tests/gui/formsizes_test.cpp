/*
 * Shows dialogs and menus at each icon scaling and measures the widgets that result, rather than
 * the values that were set. Both dialog tests hand an open form to the same geometry check, which
 * walks its child widgets; one shows the form itself, the other measures from a timer while the
 * dialog runs. The menu test builds the whole set of program forms on a temporary settings folder
 * and compares menu heights, fonts and icon metrics between Small and Large.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

#include <memory>
#include <string>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "dialogs/confirmationform.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "support/testsupport.h"
#include "dialogs/aboutform.h"
#include "tarnwick/aboutpicture.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

// Indexed by the numeric value of Ticonscaling, so it needs an entry for each value below
// IconScalingCount, in the same order.
const char* const ScalingNames[] = {"Small", "Medium", "Large"};

// Everything the form shows lies inside it, without overlapping a neighbour, at least as large as
// it asks to be; label texts are not cut.
void ExpectFitsContent(QWidget* form, const std::string& what) {
    SCOPED_TRACE(what);
    const QRect area = form->rect();
    const auto widgets = form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Hidden children keep stale geometry, and child windows are placed on their own, so
        // neither takes part.
        if (w->isWindow() || !w->isVisibleTo(form)) continue;
        const std::string name = w->metaObject()->className() + (" " + w->objectName().toStdString());
        // A nested widget's position is relative to its parent; mapTo brings it into the form's
        // coordinates so it can be compared with area.
        const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area.contains(r)) << name << " lies outside the form";
        if (w->hasHeightForWidth())
            EXPECT_GE(w->height(), w->heightForWidth(w->width())) << name;
        if (qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
            EXPECT_GE(w->height(), w->sizeHint().height()) << name;
        }
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QRect room = label->contentsRect();
            const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
            // The rectangle has the label's real width but a practically unlimited height, so
            // wrapped text reports the full height it needs. The width check below still catches a
            // single word too long to wrap.
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                   flags, label->text());
            EXPECT_LE(needed.height(), room.height()) << name << ": text cut";
            EXPECT_LE(needed.width(), room.width()) << name << ": text cut";
        }
        for (QWidget* other : widgets) {
            // Only siblings are compared: their geometry() shares one coordinate system, while a
            // child naturally lies on top of its parent.
            if (other == w || other->parentWidget() != w->parentWidget() || other->isWindow() ||
                !other->isVisibleTo(form))
                continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << name << " overlaps " << other->metaObject()->className() << " "
                << other->objectName().toStdString();
        }
    }
}

TEST(FormSizes, AboutBoxFitsItsTextAtEverySize) {
    RegisterProgramFileVersion(QCoreApplication::applicationFilePath(), "2.4.3.0");
    for (int s = 0; s < IconScalingCount; ++s) {
        const auto scaling = static_cast<Ticonscaling>(s);
        // First shown at the size, and changed to it while open.
        for (bool whileOpen : {false, true}) {
            Taboutform form;
            form.SetAboutInfo(LoadAboutPicture(), QStringLiteral("Tarnwick"));
            // In the second pass the form opens at Small and the call after show() does the
            // resizing; in the first pass that call just repeats the same scaling.
            form.DialogResizer()->SetIconScaling(whileOpen ? ics_small : scaling);
            form.show();
            form.DialogResizer()->SetIconScaling(scaling);
            // Lets pending layout and resize events run before anything is measured.
            QCoreApplication::processEvents();
            ExpectFitsContent(&form, std::string(ScalingNames[s]) + (whileOpen ? " while open" : ""));
            EXPECT_EQ(form.width(), 512) << "the picture keeps its width";
            EXPECT_EQ(form.Image()->height(), 128);
            if (scaling == ics_small) EXPECT_EQ(form.size(), QSize(512, 235));
            else EXPECT_GT(form.height(), 235);
            form.DialogResizer()->SetIconScaling(ics_small);
            EXPECT_EQ(form.size(), QSize(512, 235)) << "back at Small the box has its first size";
            form.hide();
        }
    }
}

TEST(FormSizes, ConfirmationFormFitsItsMessageAtEverySize) {
    const QString message = QStringLiteral(
        "The file \"game.tzx\" already exists in this folder. Do you want to overwrite it?");
    for (int s = 0; s < IconScalingCount; ++s) {
        const auto scaling = static_cast<Ticonscaling>(s);
        // One form serves both modes and the short message, so a size left over from an earlier
        // run would show up in the next check.
        TConfirmationForm form;
        form.DialogResizer()->SetIconScaling(scaling);
        for (int mode : {0, 1}) {
            bool checked = false;
            // Queued before Execute, this fires inside the dialog's own event loop, measures the
            // open form and then closes it so that Execute returns. The flag proves that the check
            // really ran.
            QTimer::singleShot(0, [&] {
                ExpectFitsContent(&form, std::string(ScalingNames[s]) + " mode " + std::to_string(mode));
                checked = true;
                form.reject();
            });
            uint8_t remembered = cfAsk;
            form.Execute(message, remembered, QStringLiteral("Confirmation..."), mode, -1);
            EXPECT_TRUE(checked);
        }
        // A short message afterwards gives a smaller box that still fits.
        QTimer::singleShot(0, [&] {
            ExpectFitsContent(&form, std::string(ScalingNames[s]) + " short");
            form.reject();
        });
        uint8_t remembered = cfAsk;
        form.Execute(QStringLiteral("Done."), remembered, QStringLiteral("Info"), 1, -1);
    }
}

TEST(FormSizes, PopupMenusFollowTheMainWindowsSize) {
    test::TempDir settings;
    SetSettingsDirectory(settings.path());
    SetCommandLineArguments(std::vector<std::string>{});
    {
        // The inner block destroys the forms before the settings directory is reset and the
        // temporary folder goes away.
        TTarnwickForms forms;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        Tmainform& w = *forms.Mainform();
        auto menuHeight = [](QMenu* menu) { return menu->sizeHint().height(); };
        QMenu* file = w.MainMenu()->actions().at(0)->menu();
        ASSERT_NE(file, nullptr);
        const int smallHeight = menuHeight(file);
        w.ApplyIconScaling(ics_large);
        const auto menus = w.findChildren<QMenu*>();
        // Guards against a loop over an empty list, which would pass without checking anything.
        ASSERT_GE(menus.size(), 5);
        for (QMenu* menu : menus) {
            SCOPED_TRACE(menu->title().toStdString());
            EXPECT_EQ(menu->font().pixelSize(), 24);
            EXPECT_EQ(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), 32);
        }
        // Font and icons grow from 13 to 24 and from 16 to 32 pixels, so a factor of 1.5 leaves
        // room for spacing that does not scale: a menu 200 high must become more than 300.
        EXPECT_GT(menuHeight(file), smallHeight * 3 / 2);
        // A menu made later (the toolbar menu of the window) takes the size when it is polished.
        std::unique_ptr<QMenu> later(w.createPopupMenu());
        ASSERT_NE(later, nullptr);
        later->ensurePolished();
        EXPECT_EQ(later->font().pixelSize(), 24);
        EXPECT_EQ(later->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, later.get()), 32);
        const int largeHeight = menuHeight(file);
        w.ApplyIconScaling(ics_small);
        EXPECT_EQ(file->font().pixelSize(), 13);
        EXPECT_EQ(file->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, file), 16);
        EXPECT_LT(menuHeight(file), largeHeight * 2 / 3);
    }
    SetSettingsDirectory({});
}

}  // namespace
}  // namespace vc

// The composer as Tarnwick runs it: every loader type it offers builds, and lists with the peer
// tool as its BASIC text says.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>

#include "controls/databasegrid.h"

#include "dialogs/composerform.h"
#include "support/loaderlistings.h"
#include "support/modaldriver.h"
#include "tarnwick_fixture.h"

namespace vc::test {
namespace {

TEST_F(TarnwickFormsTest, ComposerBuildsEveryLoaderType) {
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    TempDir data;
    WriteBetaBasicFiles(data.path());
    TDataHome home(data.path());
    ExpectEveryLoaderListed(
        W().SpectrumFile(), [this] { W().Action(QStringLiteral("EditComposeAction"))->trigger(); }, files / "loader.tap",
        ui);
}

void Press(int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "a control has the focus";
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to, &release);
    QApplication::processEvents();
}

void Type(const QString& text) {
    for (QChar c : text) Press(Qt::Key_unknown, QString(c));
}

// A block composed and added with keys alone: the loading colour picked from its list by typing,
// a name typed, Tab on through the memory editor to the underlined "Add", and Space.
TEST_F(TarnwickFormsTest, ComposerIsFinishedWithKeysAlone) {
    bool added = false, reached = false;
    WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
        form->activateWindow();
        QApplication::processEvents();
        form->SelectType(standardloader);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form->ValueList()) << "the values take the focus";
        Type(QStringLiteral("re"));  // the colour's list: "red"
        Press(Qt::Key_Return);
        Press(Qt::Key_Return);  // on to the loader's name
        Type(QStringLiteral("ldr"));
        Press(Qt::Key_Return);
        EXPECT_EQ(form->Core().Value(1), "2");
        EXPECT_EQ(form->Core().Value(2).substr(0, 4), "ldr ");
        // Tab visits the memory editor's commands and reaches the closing actions.
        QWidget* add = nullptr;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(form->ClosingAction(ca_closeadd))) add = w;
        ASSERT_NE(add, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(add);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A)) << "Add has its underlined letter";
        for (int i = 0; i < 60 && QApplication::focusWidget() != add; ++i) Press(Qt::Key_Tab);
        reached = QApplication::focusWidget() == add;
        if (reached) Press(Qt::Key_Space, QStringLiteral(" "));
        added = form->Built();
        if (form->isVisible()) form->reject();
    });
    W().Action(QStringLiteral("EditComposeAction"))->trigger();
    EXPECT_TRUE(reached) << "Tab reaches the Add button";
    ASSERT_TRUE(added);
    ASSERT_GT(W().SpectrumFile().BlockCount(), 0);
    EXPECT_EQ(W().SpectrumFile().GetBlockType(0), tapeprogramlineheader);
}

}  // namespace
}  // namespace vc::test

/*
 * Builds the options dialog in code and carries values between its controls and a settings object
 * of the caller. The constructor puts a tree on the left and a stack of pages on the right, and a
 * tree item turns to the page whose index it carries. Execute is the way in: it loads the
 * controls, runs the dialog and, after OK, copies the values back into the same object. The
 * run-file page takes no part in that exchange. Execute neither saves nor applies what it changed;
 * that is left to the caller.
 */
#include "quillmere/window/optionsform.h"

#include <cmath>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/formresizing.h"
#include "suite/runfileform.h"

namespace vc::quill {

// Empty by default, so Execute runs the real modal loop. Being static, a hook set here serves
// every options dialog until it is cleared again.
Toptionsform::TExecHook Toptionsform::ExecHook;

namespace {

// The range goes in before the value, because a QSpinBox clamps a value to the range in force and
// a fresh box only spans 0 to 99: a 1000 set first would arrive as 99.
QSpinBox* Spin(QWidget* parent, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// Leaves the box without a selection. Adding items to an empty combo box selects the first one,
// and Execute would then take that family for the user's choice; it reads an index of -1 as no
// font chosen.
QComboBox* FontCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->addItems(QFontDatabase::families());
    c->setCurrentIndex(-1);
    return c;
}

// Compares the whole name without regard to case. A family that is not installed gives -1, which
// clears the selection, and Execute then leaves the stored name alone.
void SelectFont(QComboBox* combo, const std::string& name) {
    combo->setCurrentIndex(combo->findText(QString::fromLocal8Bit(name.c_str()), Qt::MatchFixedString));
}

}  // namespace

Toptionsform::Toptionsform(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("optionsform"));
    setWindowTitle(QStringLiteral("options ..."));
    SettingsTree = new QTreeWidget(this);
    SettingsTree->setHeaderHidden(true);
    SettingsPageList = new QStackedWidget(this);

    // Editor settings.
    auto* editor = new QWidget(SettingsPageList);
    editor->setObjectName(QStringLiteral("EditorSettingsPage"));
    auto* el = new QVBoxLayout(editor);
    el->addWidget(new QLabel(QStringLiteral("Editor settings:"), editor));
    auto* undo = new QFormLayout;
    // The start values given to the boxes here only stand until Execute loads the caller's
    // settings over them.
    UndoRangeEdit = Spin(editor, 2, 100, 20);
    undo->addRow(QStringLiteral("Undo range:"), UndoRangeEdit);
    el->addLayout(undo);
    auto* text = new QGroupBox(QStringLiteral("Text mode numerators:"), editor);
    auto* tl = new QFormLayout(text);
    TextModeNumeratorStartEdit = Spin(text, 0, 9999, 1);
    TextModeNumeratorIncrementEdit = Spin(text, 1, 1000, 1);
    tl->addRow(QStringLiteral("- Numerator start value:"), TextModeNumeratorStartEdit);
    tl->addRow(QStringLiteral("- Numerator increment value:"), TextModeNumeratorIncrementEdit);
    el->addWidget(text);
    auto* basic = new QGroupBox(QStringLiteral("Basic editing mode numerators:"), editor);
    auto* bl = new QFormLayout(basic);
    BasicModeNumeratorStartEdit = Spin(basic, 0, 9999, 10);
    BasicModeNumeratorIncrementEdit = Spin(basic, 1, 1000, 10);
    bl->addRow(QStringLiteral("- Numerator start value:"), BasicModeNumeratorStartEdit);
    bl->addRow(QStringLiteral("- Numerator increment value:"), BasicModeNumeratorIncrementEdit);
    el->addWidget(basic);
    ImplodeTZXGroups_checkbox = new QCheckBox(QStringLiteral("Implode TZX groups when loading TZX files"), editor);
    ImplodeTZXGroups_checkbox->setChecked(true);
    el->addWidget(ImplodeTZXGroups_checkbox);
    el->addStretch();
    // The stack numbers its pages by the order they are added: editor settings 0, display 1,
    // applications 2. The tree items below store these numbers, so a page added in between needs
    // them changed as well.
    SettingsPageList->addWidget(editor);

    // Display.
    auto* display = new QWidget(SettingsPageList);
    display->setObjectName(QStringLiteral("DisplayOptionsPage"));
    auto* dl = new QVBoxLayout(display);
    auto* layoutBox = new QGroupBox(QStringLiteral("Layout style:"), display);
    auto* ll = new QVBoxLayout(layoutBox);
    // Radio buttons under one parent exclude each other. That lets Execute check a single button
    // to set the size, and test Medium and Large to read it back.
    LayoutButtonSmall = new QRadioButton(QStringLiteral("Small icons (16 x 16 pixels) and fonts"), layoutBox);
    LayoutButtonMedium = new QRadioButton(QStringLiteral("Medium icons (24 x 24 pixels) and fonts"), layoutBox);
    LayoutButtonLarge = new QRadioButton(QStringLiteral("Large icons (32 x 32 pixels) and fonts"), layoutBox);
    LayoutButtonSmall->setChecked(true);
    ll->addWidget(LayoutButtonSmall);
    ll->addWidget(LayoutButtonMedium);
    ll->addWidget(LayoutButtonLarge);
    dl->addWidget(layoutBox);
    // combo and size are references to the dialog's own fields, so each call both builds a group
    // and fills the two pointers that Execute uses later.
    auto fontBox = [&](const char* title, QComboBox*& combo, QSpinBox*& size) {
        auto* box = new QGroupBox(QString::fromLatin1(title), display);
        auto* h = new QHBoxLayout(box);
        combo = FontCombo(box);
        size = Spin(box, 1, 100, 16);
        h->addWidget(combo, 1);
        h->addWidget(new QLabel(QStringLiteral("Font size:"), box));
        h->addWidget(size);
        dl->addWidget(box);
    };
    fontBox("Default text editing font:", TextEditingFontCombobox, TextEditingFontSizeEdit);
    fontBox("Default Basic editing font:", BasicEditingFontCombobox, BasicEditingFontSizeEdit);
    UseWindowsCursorCheckbox = new QCheckBox(QStringLiteral("Use simple cursor in Windows mode"), display);
    dl->addWidget(UseWindowsCursorCheckbox);
    dl->addStretch();
    SettingsPageList->addWidget(display);

    // Applications: the run-file settings, which write themselves when the program ends.
    ExecutionOptions = new TExecutionOptionsForm(SettingsPageList);
    ExecutionOptions->setObjectName(QStringLiteral("ApplicationsPage"));
    SettingsPageList->addWidget(ExecutionOptions);

    // The number beside each title is the index of its page in the stack. A branch and its child
    // carry the same index, so choosing either shows the same page; nullptr marks the branch that
    // has no child.
    const std::pair<const char*, int> tops[] = {{"General options", 0}, {"View settings", 1}, {"Applications", 2}};
    const char* const children[] = {"Editor settings", "Display", nullptr};
    for (size_t i = 0; i < 3; ++i) {
        auto* top = new QTreeWidgetItem(SettingsTree, {QString::fromLatin1(tops[i].first)});
        top->setData(0, Qt::UserRole, tops[i].second);
        if (children[i]) (new QTreeWidgetItem(top, {QString::fromLatin1(children[i])}))->setData(0, Qt::UserRole, tops[i].second);
    }
    SettingsTree->expandAll();
    connect(SettingsTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Qt passes a null item when the tree no longer has a current one; the page on show then
        // stays.
        if (item) SettingsPageList->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(SettingsTree);
    splitter->addWidget(SettingsPageList);
    // 169 and 392 add up to 561, the width given to the dialog below, so the splitter starts with
    // about these shares.
    splitter->setSizes({169, 392});
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(561, 360);
    // Its fonts and controls follow the icon scaling like every dialog's; the tree widens with its
    // texts.
    resizer_ = new TDialogResizing(this);
    // At a factor of 1.5 the tree gets 254 pixels (169 * 1.5 = 253.5, rounded) and the pages take
    // what is left of the splitter, but are asked for no less than 392.
    resizer_->OnBeforeScaling = [splitter](Ticonscaling, Ticonscaling scaling) {
        const int tree = static_cast<int>(std::lround(169 * ScaleFactorOf(scaling)));
        splitter->setSizes({tree, std::max(392, splitter->width() - tree)});
    };
}

// Loads every control it later reads back, so nothing left from an earlier run of the same dialog
// slips into the settings. The table below points into the caller's object, which therefore has to
// stay alive until the dialog ends.
bool Toptionsform::Execute(TQuillSettings& s) {
    ImplodeTZXGroups_checkbox->setChecked(s.ImplodeTZXGroups);
    UseWindowsCursorCheckbox->setChecked(s.UseWindowsCursor);
    // A spin box shows a stored value outside its range at the nearest end (an undo range of 0, no
    // limit, as 2): the value is taken back only when the user changed what the box showed.
    const std::pair<QSpinBox*, int*> spins[] = {
        {UndoRangeEdit, &s.UndoRange},
        {TextModeNumeratorStartEdit, &s.NumeratorStartTextMode},
        {TextModeNumeratorIncrementEdit, &s.AutoNumerateIncrementTextMode},
        {BasicModeNumeratorStartEdit, &s.NumeratorStartBASICMode},
        {BasicModeNumeratorIncrementEdit, &s.AutoNumerateIncrementBASICMode},
        {TextEditingFontSizeEdit, &s.StandardTextFontHeight},
        {BasicEditingFontSizeEdit, &s.StandardBasicFontHeight},
    };
    // Holds what each box showed after clamping. A stored undo range of 0 is shown as 2; if the
    // box still says 2 after OK, the 0 stays, and if it says 30, then 30 is stored.
    int shown[std::size(spins)];
    for (size_t i = 0; i < std::size(spins); ++i) {
        spins[i].first->setValue(*spins[i].second);
        shown[i] = spins[i].first->value();
    }
    SelectFont(TextEditingFontCombobox, s.StandardTextFontName);
    SelectFont(BasicEditingFontCombobox, s.StandardBasicFontName);
    (s.IconScaling == ics_medium  ? LayoutButtonMedium
     : s.IconScaling == ics_large ? LayoutButtonLarge
                                  : LayoutButtonSmall)
        ->setChecked(true);

    // A hook answers with a dialog result code just as exec() does, so it must return
    // QDialog::Accepted for the values to be written back.
    const int result = ExecHook ? ExecHook(*this) : exec();
    if (result != QDialog::Accepted) return false;

    s.ImplodeTZXGroups = ImplodeTZXGroups_checkbox->isChecked();
    s.UseWindowsCursor = UseWindowsCursorCheckbox->isChecked();
    for (size_t i = 0; i < std::size(spins); ++i)
        if (spins[i].first->value() != shown[i]) *spins[i].second = spins[i].first->value();
    s.IconScaling = LayoutButtonMedium->isChecked() ? ics_medium : LayoutButtonLarge->isChecked() ? ics_large : ics_small;
    // A font only when one is chosen: a saved name that is not installed is kept.
    if (TextEditingFontCombobox->currentIndex() >= 0)
        s.StandardTextFontName = TextEditingFontCombobox->currentText().toLocal8Bit().toStdString();
    // The name goes back in the local 8-bit encoding, the same one SelectFont decodes, so a name
    // survives the round trip through the settings.
    if (BasicEditingFontCombobox->currentIndex() >= 0)
        s.StandardBasicFontName = BasicEditingFontCombobox->currentText().toLocal8Bit().toStdString();
    return true;
}

}  // namespace vc::quill

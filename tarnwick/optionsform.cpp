/*
 * Builds the options dialog and carries the settings through it in both directions. The
 * constructor stacks seven pages beside a tree whose items hold page numbers, so selecting an item
 * switches the page. Execute fills the controls from the caller's settings, runs the dialog and
 * copies the values back only if it was accepted. Combo box positions are the stored setting
 * values, which makes the order of their entries part of the settings format. Sizing is separate:
 * once the dialog is shown, and again after a rescale while it is visible, FitToScaling recomputes
 * its size, the tree width and its position.
 */
#include "tarnwick/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/formresizing.h"
#include "controls/listcolumns.h"
#include "suite/runfileform.h"

namespace vc {

// Shared by all instances. While it is set, Execute calls it instead of exec(), and its return
// value is treated as the dialog result, so it must return QDialog::Accepted for the settings to
// be written.
Toptionsform::TExecHook Toptionsform::ExecHook;

namespace {

// Size before scaling. FitToScaling multiplies it by the scale factor, so a factor of 1.5 would
// ask for 1380 x 630 before the screen and layout limits apply.
constexpr QSize DesignSize(920, 420);

// The position of an entry is the number Execute stores, so inserting or reordering items changes
// the meaning of settings already saved. New entries belong at the end.
QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(parent);
    for (const char* i : items) c->addItem(QString::fromLatin1(i));
    return c;
}

// Appends a page to the stack and hands its layout back through the reference, replacing the one
// of the page before. The page's index is simply its place in the order of these calls. A null
// title leaves out the heading label.
QWidget* Page(QStackedWidget* pages, const char* title, QVBoxLayout*& layout) {
    auto* page = new QWidget(pages);
    layout = new QVBoxLayout(page);
    if (title) layout->addWidget(new QLabel(QString::fromLatin1(title), page));
    pages->addWidget(page);
    return page;
}

}  // namespace

// The pages are created in the order 0 editor, 1 blocks, 2 screens, 3 saving, 4 keyboard and
// mouse, 5 display, 6 applications. The node table further down refers to these numbers, so a page
// inserted in between shifts them and the table must be changed with it.
Toptionsform::Toptionsform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    SettingsTree = new QTreeWidget(this);
    SettingsTree->setHeaderHidden(true);
    SettingsPageList = new QStackedWidget(this);
    QVBoxLayout* l = nullptr;

    QWidget* editor = Page(SettingsPageList, "Editor settings:", l);
    auto* undoPanel = new QGroupBox(QStringLiteral("Undo range:"), editor);
    auto* undoLayout = new QHBoxLayout(undoPanel);
    UndoRangeEdit = new QSpinBox(undoPanel);
    // The spin box clamps what it is given: a stored UndoRange of 1 appears as 2, and 2 is what OK
    // then writes back.
    UndoRangeEdit->setRange(2, 100);
    UndoRangeEdit->setValue(20);
    undoLayout->addWidget(UndoRangeEdit);
    l->addWidget(undoPanel);
    l->addStretch();

    QWidget* block = Page(SettingsPageList, "Block settings", l);
    autoexplodefiles_CheckBox = new QCheckBox(QStringLiteral("automatically explode datablocks, if possible"), block);
    PZXcompatibilitymode_CheckBox = new QCheckBox(QStringLiteral("enable compatibility mode for PZX file loading"), block);
    implodetzxgroups_checkbox = new QCheckBox(QStringLiteral("implode group blocks when loading TZX files"), block);
    for (QWidget* w : {static_cast<QWidget*>(autoexplodefiles_CheckBox), static_cast<QWidget*>(PZXcompatibilitymode_CheckBox),
                       static_cast<QWidget*>(implodetzxgroups_checkbox)})
        l->addWidget(w);
    l->addStretch();

    QWidget* screen = Page(SettingsPageList, nullptr, l);
    seescreens_CheckBox = new QCheckBox(QStringLiteral("see 6912 bytes blocks as screens"), screen);
    autoexpand_CheckBox = new QCheckBox(QStringLiteral("auto-expand following blocks to 6912:"), screen);
    autoexpandvalues_Edit = new QLineEdit(screen);
    autoexpandvalues_Edit->setToolTip(QStringLiteral("enter values, separated by semicolons"));
    autoselectscreen_CheckBox = new QCheckBox(QStringLiteral("auto-select first screen block"), screen);
    for (QWidget* w : {static_cast<QWidget*>(seescreens_CheckBox), static_cast<QWidget*>(autoexpand_CheckBox),
                       static_cast<QWidget*>(autoexpandvalues_Edit), static_cast<QWidget*>(autoselectscreen_CheckBox)})
        l->addWidget(w);
    l->addStretch();
    // This only reacts to a change of the check box. Execute therefore sets the edit's enabled
    // state itself when it fills the dialog.
    connect(autoexpand_CheckBox, &QCheckBox::toggled, autoexpandvalues_Edit, &QWidget::setEnabled);

    QWidget* save = Page(SettingsPageList, "Save file options:", l);
    createbackupfiles = new QCheckBox(QStringLiteral("auto-create backup files when saving"), save);
    // Index 0 asks, 1 refuses and 2 overwrites. With the default settings this box starts at 2,
    // "always yes", and the one for backup files at 1, "always no".
    overwritefilesComboBox = Combo(save, {"let the user decide", "always no", "always yes"});
    overwritebackupfilesComboBox = Combo(save, {"let the user decide", "always no", "always yes"});
    l->addWidget(createbackupfiles);
    l->addWidget(new QLabel(QStringLiteral("overwrite files when saving?"), save));
    l->addWidget(overwritefilesComboBox);
    l->addWidget(new QLabel(QStringLiteral("overwrite backup files when saving?"), save));
    l->addWidget(overwritebackupfilesComboBox);
    l->addStretch();
    connect(createbackupfiles, &QCheckBox::toggled, this, [this] { UpdateSaveEnabling(); });

    QWidget* keys = Page(SettingsPageList, "Keyboard/mouse cursor movement:", l);
    auto* form = new QFormLayout;
    movingcursor_ComboBox = Combo(keys, {"only selects the block", "shows block with Lanternfen"});
    pressingEnter_ComboBox = Combo(keys, {"does nothing", "edits the block", "shows the block with Lanternfen"});
    mouseclick_ComboBox = Combo(keys, {"only selects the block", "shows the block with Lanternfen"});
    mousedblclick_ComboBox = Combo(keys, {"does nothing", "edits the block", "shows the block with Lanternfen"});
    form->addRow(QStringLiteral("moving cursor:"), movingcursor_ComboBox);
    form->addRow(QStringLiteral("pressing Enter:"), pressingEnter_ComboBox);
    form->addRow(QStringLiteral("mouse click:"), mouseclick_ComboBox);
    form->addRow(QStringLiteral("mouse double click:"), mousedblclick_ComboBox);
    l->addLayout(form);
    l->addWidget(new QLabel(QStringLiteral("Handling meta blocks:"), keys));
    metablock_enter_checkbox = new QCheckBox(QStringLiteral("pressing Enter explodes meta blocks"), keys);
    metablock_dblclick_checkbox = new QCheckBox(QStringLiteral("mouse double click explodes meta blocks"), keys);
    l->addWidget(metablock_enter_checkbox);
    l->addWidget(metablock_dblclick_checkbox);
    l->addStretch();

    QWidget* display = Page(SettingsPageList, "Layout style:", l);
    // Radio buttons with the same parent exclude each other, so checking one in Execute clears the
    // other two without further code.
    LayoutButtonSmall = new QRadioButton(QStringLiteral("Small icons (16 x 16 pixels) and fonts"), display);
    LayoutButtonMedium = new QRadioButton(QStringLiteral("Medium icons (24 x 24 pixels) and fonts"), display);
    LayoutButtonLarge = new QRadioButton(QStringLiteral("Large icons (32 x 32 pixels) and fonts"), display);
    l->addWidget(LayoutButtonSmall);
    l->addWidget(LayoutButtonMedium);
    l->addWidget(LayoutButtonLarge);
    l->addStretch();

    // Becomes page 6. Execute neither fills this page nor reads it back; it handles only the
    // controls of the pages before it.
    ExecutionOptions = new TExecutionOptionsForm(SettingsPageList);
    SettingsPageList->addWidget(ExecutionOptions);

    // Tree nodes and their pages (index into the page list).
    struct Node {
        const char* caption;
        int page;
        std::initializer_list<std::pair<const char*, int>> children;
    };
    // A top node has a page of its own as well as its children: "File options" opens page 1, the
    // same as its first child, while pages 2 and 3 are reached only through the other children.
    const Node nodes[] = {
        {"General options", 0, {{"Editor settings", 0}}},
        {"File options", 1, {{"Block settings", 1}, {"Automatic screen block detection", 2}, {"Save file options", 3}}},
        {"Datablock options", 4, {{"Keyboard/Mouse cursor movement", 4}}},
        {"View settings", 5, {{"Display", 5}}},
        {"Applications", 6, {}},
    };
    for (const Node& n : nodes) {
        auto* top = new QTreeWidgetItem(SettingsTree, {QString::fromLatin1(n.caption)});
        // The page number travels with the item as user data, so the selection handler needs no
        // lookup by caption or position.
        top->setData(0, Qt::UserRole, n.page);
        for (const auto& [caption, page] : n.children)
            (new QTreeWidgetItem(top, {QString::fromLatin1(caption)}))->setData(0, Qt::UserRole, page);
    }
    SettingsTree->expandAll();
    connect(SettingsTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The current item can be null, for example when the tree is emptied; the page then stays
        // as it is.
        if (item) SettingsPageList->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    auto* splitter = new QSplitter(this);
    splitter_ = splitter;
    splitter->addWidget(SettingsTree);
    splitter->addWidget(SettingsPageList);
    // The pages get the room (the run-file table is wide); the tree keeps what its captions need.
    splitter->setStretchFactor(1, 1);
    // Needs the tree to be in the splitter already, since it addresses it by index. Without it the
    // user could drag the tree to zero width and lose the navigation.
    splitter->setCollapsible(0, false);
    splitter->setSizes({270, 620});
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
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(DesignSize);
    resizer_ = new TDialogResizing(this);
    resizer_->OnAfterScaling = [this](Ticonscaling) {
        // The resizer fits the dialog to its layout after this; the scaled size follows then.
        if (isVisible()) QTimer::singleShot(0, this, [this] { FitToScaling(); });
    };
}

// The first fitting happens here rather than in the constructor because the window frame, which
// FitToScaling subtracts from the screen size, is not known before the window is shown.
void Toptionsform::showEvent(QShowEvent* event) {
    // The resizer has applied a pending scaling by now.
    QDialog::showEvent(event);
    FitToScaling();
}

// Works in a fixed order: tree width first, then the dialog size, then the split, and centring
// last because it depends on the final size.
void Toptionsform::FitToScaling() {
    SettingsTree->resizeColumnToContents(0);
    // Caption width plus both frame edges plus room for a vertical scroll bar, so that captions
    // are not cut off when the bar appears.
    SettingsTree->setMinimumWidth(SettingsTree->columnWidth(0) + 2 * SettingsTree->frameWidth() +
                                  SettingsTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    const long double factor = ScaleFactorOf(resizer_->IconScaling());
    QSize size(static_cast<int>(DesignSize.width() * factor), static_cast<int>(DesignSize.height() * factor));
    if (QScreen* screen = this->screen()) {
        // The available area must hold the frame too. With 1280 x 720 available and a frame of 16
        // x 39, the limit is 1264 x 681, so a wanted 1380 x 630 becomes 1264 x 630.
        const QSize frame = frameGeometry().size() - this->size();
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    // Applied after the screen limit so that it wins: on a very small screen the dialog may exceed
    // the screen rather than squeeze its controls below their minimum.
    size = size.expandedTo(layout()->totalMinimumSize());
    resize(size);
    const int tree = SettingsTree->minimumWidth();
    // Read after the resize, so the pages get what the new width leaves beside the tree and the
    // handle; the maximum keeps that from going negative.
    splitter_->setSizes({tree, std::max(0, splitter_->width() - tree - splitter_->handleWidth())});
    CentreWindowOnScreen(this);
}

// A disabled box keeps its selection, and Execute still writes it back, so switching backups on
// and off does not lose either answer.
void Toptionsform::UpdateSaveEnabling() {
    // Backups on: only the backup question applies; off: only the overwrite question.
    overwritebackupfilesComboBox->setEnabled(createbackupfiles->isChecked());
    overwritefilesComboBox->setEnabled(!createbackupfiles->isChecked());
}

// Returns false without touching either argument unless the dialog was accepted. The scaling is a
// separate in-out argument; s.IconScaling is neither read nor written here, which lets the caller
// compare old and new.
bool Toptionsform::Execute(TTarnwickSettings& s, Ticonscaling& iconScaling) {
    UndoRangeEdit->setValue(s.UndoRange);
    autoexplodefiles_CheckBox->setChecked(s.AutoExplodeFiles);
    PZXcompatibilitymode_CheckBox->setChecked(s.PZXCompatibilityMode);
    implodetzxgroups_checkbox->setChecked(s.ImplodeTZXGroups);
    seescreens_CheckBox->setChecked(s.See6912BytesBlocksAsScreen);
    autoexpand_CheckBox->setChecked(s.AutoExpand);
    autoexpandvalues_Edit->setText(QString::fromLatin1(s.AutoExpandValues.c_str()));
    // Setting an unchecked box to unchecked emits no toggled signal, so with AutoExpand off the
    // edit would otherwise stay enabled in a new dialog.
    autoexpandvalues_Edit->setEnabled(s.AutoExpand);
    autoselectscreen_CheckBox->setChecked(s.AutoSelectFirstScreen);
    createbackupfiles->setChecked(s.CreateBackupFiles);
    overwritefilesComboBox->setCurrentIndex(s.ConfirmOverwritingFiles);
    overwritebackupfilesComboBox->setCurrentIndex(s.ConfirmOverwritingBackupFiles);
    movingcursor_ComboBox->setCurrentIndex(s.MovingCursor);
    pressingEnter_ComboBox->setCurrentIndex(s.PressingENTER);
    mouseclick_ComboBox->setCurrentIndex(s.MouseClick);
    mousedblclick_ComboBox->setCurrentIndex(s.MouseDoubleClick);
    metablock_enter_checkbox->setChecked(s.ExplodeMetablocksEnter);
    metablock_dblclick_checkbox->setChecked(s.ExplodeMetablocksDblClick);
    (iconScaling == ics_medium  ? LayoutButtonMedium
     : iconScaling == ics_large ? LayoutButtonLarge
                                : LayoutButtonSmall)
        ->setChecked(true);
    // Called directly for the same reason: with CreateBackupFiles off, the check box does not
    // change and its signal never fires.
    UpdateSaveEnabling();

    const int result = ExecHook ? ExecHook(*this) : exec();
    if (result != QDialog::Accepted) return false;

    s.UndoRange = UndoRangeEdit->value();
    s.AutoExplodeFiles = autoexplodefiles_CheckBox->isChecked();
    s.PZXCompatibilityMode = PZXcompatibilitymode_CheckBox->isChecked();
    s.ImplodeTZXGroups = implodetzxgroups_checkbox->isChecked();
    s.See6912BytesBlocksAsScreen = seescreens_CheckBox->isChecked();
    s.AutoExpand = autoexpand_CheckBox->isChecked();
    // The list is stored as typed, without checking the numbers here. Characters outside Latin-1
    // do not survive the conversion.
    s.AutoExpandValues = autoexpandvalues_Edit->text().toLatin1().toStdString();
    s.AutoSelectFirstScreen = autoselectscreen_CheckBox->isChecked();
    s.CreateBackupFiles = createbackupfiles->isChecked();
    // A combo box reports -1 when nothing is selected, which would become 255 in the cast; the
    // maximum turns it into 0, "let the user decide".
    s.ConfirmOverwritingFiles = static_cast<uint8_t>(std::max(0, overwritefilesComboBox->currentIndex()));
    s.ConfirmOverwritingBackupFiles = static_cast<uint8_t>(std::max(0, overwritebackupfilesComboBox->currentIndex()));
    s.MovingCursor = movingcursor_ComboBox->currentIndex();
    s.PressingENTER = pressingEnter_ComboBox->currentIndex();
    s.MouseClick = mouseclick_ComboBox->currentIndex();
    s.MouseDoubleClick = mousedblclick_ComboBox->currentIndex();
    s.ExplodeMetablocksEnter = metablock_enter_checkbox->isChecked();
    s.ExplodeMetablocksDblClick = metablock_dblclick_checkbox->isChecked();
    iconScaling = LayoutButtonMedium->isChecked() ? ics_medium : LayoutButtonLarge->isChecked() ? ics_large : ics_small;
    return true;
}

}  // namespace vc

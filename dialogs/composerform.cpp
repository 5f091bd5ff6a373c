/*
 * Runs the data block composer as a modal dialog: a category tab fills the block type list, the
 * chosen type fills the value list, and a memory editor beside it holds the bytes. The values, the
 * bytes and the building belong to the core; the form shows them and passes edits back, with
 * filling_ set while its own refreshes must not count as edits. Prepare has to run before the
 * dialog is shown, because it hands the request to the core and fills the tabs, which selects the
 * first type. Closing with anything but Cancel copies the bytes back and succeeds only when the
 * core builds the block.
 */
#include "dialogs/composerform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "controls/blockicons.h"
#include "controls/byteeditor.h"
#include "controls/bytesequence.h"
#include "controls/databasegrid.h"
#include "controls/formresizing.h"
#include "dialogs/composer/composerdialogs.h"
#include "dialogs/composersubforms.h"
#include "formats/basicloaders.h"
#include "formats/tape/cswformat.h"
#include "model/binaryarray.h"

namespace vc {

namespace {

// Latin-1 gives each byte from 0 to 255 one character and back, so values pass through the widgets
// byte for byte. The length is passed along so that a zero byte does not end the text.
QString Latin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

// Toolbar buttons take no focus of their own; these are reached with Tab like other buttons.
void TabReachable(QToolBar* bar, QAction* action) {
    // The bar makes the button when the action is added, so this has to come after addAction; for
    // an action that is not in the bar there is no button and nothing happens.
    if (QWidget* button = bar->widgetForAction(action)) button->setFocusPolicy(Qt::TabFocus);
}

// A +3 name: whatever the 8.3 normalisation can take, normalised first ("game.bin" becomes
// "GAME    .BIN", "HELLO.BAS" keeps its third letter).
class TDskNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The text is good when its normalised form has the full 12 characters: 8 of name, the dot and
    // 3 of extension. There is no intermediate state, so a keystroke that leads to anything else
    // is refused at once.
    State validate(QString& input, int&) const override {
        const std::string text = Bytes(input);
        return text.size() <= 12 && DskNameText(text).size() == 12 ? Acceptable : Invalid;
    }
    void fixup(QString& input) const override { input = Latin(DskNameText(Bytes(input))); }
};

// Splits at CR and at LF and drops empty lines, so a CR LF pair ends one line, not two. The
// sequence editor takes the number of lines as the number of symbols defined.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!cur.empty()) lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace

// The block type list's rows are as high as its icons, whatever the text would need.
class TTypeItemDelegate : public QStyledItemDelegate {
public:
    // The combo box is also the delegate's parent and deletes it, so combo_ stays valid as long as
    // the delegate lives.
    explicit TTypeItemDelegate(QComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The icon size is read anew on each call, so the rows follow when the scaling changes it.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), combo_->iconSize().height());
    }

private:
    QComboBox* combo_;
};

// The hues start at 200 degrees and lie 22 or 23 degrees apart: tab 8 gets 8 * 360 / 16 + 200 =
// 380, wrapped round to 20. The picture is drawn for the size asked, so it has to be made again
// when the icon size changes.
QPixmap CategoryTabImage(int tab, int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // One hue per category, with the tab's number as a mark so each image differs.
    const QColor c = QColor::fromHsv((tab * 360 / CategoryTabCount + 200) % 360, 150, 200);
    g.setPen(c.darker(160));
    g.setBrush(c);
    const qreal s = size;
    if (tab == 0) {  // recently used: a clock
        g.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        g.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.2));
        g.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.75, s / 2));
    } else {
        g.drawRoundedRect(QRectF(1, 2, s - 2, s - 4), s / 6, s / 6);
        QFont f = g.font();
        // Half the picture, but at least 6 pixels: a 16 pixel image gets a digit height of 8.
        f.setPixelSize(std::max(6, size / 2));
        f.setBold(true);
        g.setFont(f);
        g.setPen(Qt::white);
        g.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::number(tab));
    }
    return p;
}

// Builds the widgets and their connections; the tabs, types and values are filled later by
// Prepare. The core and the request are kept by reference and must outlive the form.
Tdatablockcomposerform::Tdatablockcomposerform(QWidget* owner, TComposerCore& core, TComposerRequest& request,
                                               bool basicEditor)
    : QDialog(owner), core_(core), request_(request), basicEditor_(basicEditor) {
    setWindowTitle(QStringLiteral("Datablock composer"));
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    // The tabs scroll; they do not decide the form's width.
    tabs_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    outer->addWidget(tabs_);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("select block:"), this));
    typeCombo_ = new QComboBox(this);
    typeCombo_->setIconSize(QSize(16, 16));
    typeCombo_->setItemDelegate(new TTypeItemDelegate(typeCombo_));
    typeCombo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    typeRow->addWidget(typeCombo_, 1);
    outer->addLayout(typeRow);

    splitter_ = new QSplitter(this);
    auto* left = new QWidget(splitter_);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    valueLabel_ = new QLabel(QStringLiteral("Value editor:"), left);
    lv->addWidget(valueLabel_);
    valueList_ = new TDatabaseGrid(left);
    valueList_->setObjectName(QStringLiteral("valuelist"));
    valueList_->setTabKeyNavigation(false);  // Tab goes on to the memory editor and the buttons
    refList_ = new TDatabaseLookupCombo(left);
    refList_->setObjectName(QStringLiteral("reflist_ComboBox"));
    refList_->hide();
    searchFileButton_ = new QToolButton(left);
    searchFileButton_->setObjectName(QStringLiteral("searchfilebutton"));
    searchFileButton_->setText(QStringLiteral("..."));
    searchFileButton_->setFocusPolicy(Qt::TabFocus);
    searchFileButton_->hide();
    connect(searchFileButton_, &QToolButton::clicked, this, [this] { SearchFileButtonClick(); });
    // Has to follow the making of refList_ and searchFileButton_, since it hands both to the grid,
    // which places them over the current cell.
    SetUpValueList();
    lv->addWidget(valueList_, 1);
    splitter_->addWidget(left);

    memoryPanel_ = new QWidget(splitter_);
    auto* mv = new QVBoxLayout(memoryPanel_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(new QLabel(QStringLiteral("Memory editor:"), memoryPanel_));
    // The memory editor's commands on two rows, so all of them stay in view beside a row of bytes.
    auto* memBar = new QToolBar(memoryPanel_);
    auto* memBar2 = new QToolBar(memoryPanel_);
    mv->addWidget(memBar);
    mv->addWidget(memBar2);
    byteEditor_ = new TByteEditor(memoryPanel_);
    byteEditor_->SetTextPreviewFontName(QStringLiteral("Courier"));
    mv->addWidget(byteEditor_, 1);
    auto* status = new QStatusBar(memoryPanel_);
    status->setSizeGripEnabled(false);
    status->showMessage(QStringLiteral("empty"));
    byteEditor_->SetStatusBar(status);
    mv->addWidget(status);
    splitter_->addWidget(memoryPanel_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    outer->addWidget(splitter_, 1);

    // Memory editor actions.
    auto* modeMenu = new QMenu(this);
    // An action group is exclusive by default, so checking one display mode unchecks the other
    // two.
    auto* modeGroup = new QActionGroup(this);
    decimal_ = modeMenu->addAction(QStringLiteral("&Decimal"));
    hexadecimal_ = modeMenu->addAction(QStringLiteral("&Hexadecimal"));
    ascii_ = modeMenu->addAction(QStringLiteral("&ASCII"));
    for (QAction* a : {decimal_, hexadecimal_, ascii_}) {
        a->setCheckable(true);
        modeGroup->addAction(a);
    }
    // setChecked sends no triggered signal, so this only marks the menu entry. SetDisplayModeText
    // uses trigger instead, which marks the entry and switches the table as well.
    decimal_->setChecked(true);
    connect(decimal_, &QAction::triggered, this, [this] { byteEditor_->Table().SetDisplayMode(bd_decimal); });
    connect(hexadecimal_, &QAction::triggered, this, [this] { byteEditor_->Table().SetDisplayMode(bd_hexadecimal); });
    connect(ascii_, &QAction::triggered, this, [this] { byteEditor_->Table().SetDisplayMode(bd_ascii); });
    auto* modeButton = new QToolButton(memBar);
    modeButton->setText(QStringLiteral("Display Mode"));
    modeButton->setToolTip(QStringLiteral("changes the view of the bytes"));
    modeButton->setMenu(modeMenu);
    modeButton->setPopupMode(QToolButton::InstantPopup);
    memBar->addWidget(modeButton);
    modeButton->setFocusPolicy(Qt::TabFocus);
    auto memAction = [&](QToolBar* bar, const char* text, const char* hint) {
        QAction* a = bar->addAction(QString::fromLatin1(text));
        a->setToolTip(QString::fromLatin1(hint));
        TabReachable(bar, a);
        return a;
    };
    openFile_ = memAction(memBar, "Open", "reads a file content into the memory editor");
    insertFile_ = memAction(memBar, "Ins. file", "inserts a file content before the selection");
    addFile_ = memAction(memBar, "Add file", "adds the content of a file to the end of the memory editor");
    insertBuffer_ = memAction(memBar, "Ins. buffer", "inserts a buffer before the selection");
    addBuffer_ = memAction(memBar, "Add buffer", "adds a buffer to the end of the memory editor");
    deleteSelection_ = memAction(memBar2, "Delete", "deletes the current selection");
    saveSelection_ = memAction(memBar2, "Save", "saves the current selection to disk");
    startAddress_ = new QSpinBox(memBar2);
    startAddress_->setRange(0, 65535);
    startAddress_->setToolTip(QStringLiteral("start address"));
    // A widget in a toolbar is shown and hidden through the action that addWidget returns, not by
    // its own setVisible, so that action is kept for the BASIC editor's case below.
    startAddressAction_ = memBar2->addWidget(startAddress_);
    connect(startAddress_, &QSpinBox::valueChanged, this, [this](int v) { byteEditor_->Table().SetStartAddress(v); });
    findBytes_ = memAction(memBar2, "Find bytes ...", "find a sequence of bytes");
    findBytes_->setIconText(findBytes_->text());  // a tool button would drop the "..."
    findNext_ = memAction(memBar2, "Find next", "find next occurrence of the last search sequence");
    findNext_->setShortcut(QKeySequence(Qt::Key_F3));
    findBytes_->setShortcut(QKeySequence::Find);
    // With this context the shortcuts work while the focus is inside a widget that holds the
    // actions. That is why both are also added to the memory panel: F3 then works from the byte
    // grid and not only from the toolbar.
    for (QAction* a : {findBytes_, findNext_}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    memoryPanel_->addActions({findBytes_, findNext_});

    // Asked at the moment of each command, because the descriptor changes with the chosen block
    // type. Without a descriptor nothing is stripped.
    auto strip = [this] {
        const TBlockDescriptor* d = core_.Descriptor();
        return d && d->StripLineFeeds;
    };
    connect(openFile_, &QAction::triggered, this, [this, strip] {
        const TBlockDescriptor* d = core_.Descriptor();
        if (!d) return;
        byteEditor_->OpenFilter = QString::fromLatin1(MemoryEditorFilters[d->FileFilter]);
        byteEditor_->OpenFile(strip());
    });
    connect(insertFile_, &QAction::triggered, this, [this, strip] {
        byteEditor_->OpenFilter = QStringLiteral("All files (*.*)|*.*");
        byteEditor_->InsertFile(strip());
    });
    connect(addFile_, &QAction::triggered, this, [this] {
        byteEditor_->OpenFilter = QStringLiteral("All files (*.*)|*.*");
        byteEditor_->AddFile();
    });
    connect(insertBuffer_, &QAction::triggered, this, [this] {
        byteEditor_->InsertBuffer(static_cast<Ticonscaling>(request_.IconScaling));
    });
    connect(addBuffer_, &QAction::triggered, this, [this] {
        byteEditor_->AddBuffer(static_cast<Ticonscaling>(request_.IconScaling));
    });
    connect(deleteSelection_, &QAction::triggered, this, [this] { byteEditor_->DeleteSelection(); });
    connect(saveSelection_, &QAction::triggered, this, [this] { byteEditor_->SaveSelection(); });
    connect(findBytes_, &QAction::triggered, this, [this] {
        if (byteEditor_->Table().DataSize() == 0) return;
        int a = 0, b = -1;
        // Selected bytes replace the last searched sequence as the proposal. The dialog edits a
        // copy, which reaches lastSearch_ through FindBytes when it is confirmed.
        if (byteEditor_->Table().Selection(a, b)) byteEditor_->Table().SelectedBytes(lastSearch_);
        Teditbytesform form(this);
        RawBytes bytes = lastSearch_;
        const TByteDisplayMode mode = byteEditor_->Table().DisplayMode();
        if (!form.Execute(QStringLiteral("Find bytes ..."), mode == bd_hexadecimal ? 1 : mode == bd_ascii ? 2 : 0,
                          bytes, false, true))
            return;
        FindBytes(bytes);
    });
    connect(findNext_, &QAction::triggered, this, [this] { FindNext(); });

    // Memory editor events: limits by the value kinds, CSW decoding, length rows.
    byteEditor_->Table().OnDatablockChanging = [this](RawBytes& content, bool& canChange) {
        // Set by SearchFileButtonClick while it opens a CSW file. The stream is replaced by its
        // decoded pulses before AcceptMemoryContent below sees it, so that the limits apply to
        // what will really be stored.
        if (readingCsw_) {
            int64_t rate = 0;
            RawBytes pulses;
            if (ReadCSWStream(nullptr, content, "", true, rate, pulses,
                              static_cast<int64_t>(content.size())) != 0) {
                // A nonzero result means that the stream could not be decoded; the raw file bytes
                // must not pass for pulses, so the content becomes empty.
                content.clear();
            } else {
                content = pulses;
                int row = 0;
                std::string text;
                // The rate found in the stream fills the row of that label; a block type without
                // such a row goes without it.
                if (core_.FindRowOfLabel("sampling rate", row, text)) core_.SetRowInt(row, rate);
            }
        }
        canChange = AcceptMemoryContent(core_, content);
    };
    byteEditor_->Table().OnDatablockSizeChanging = [this](int& size, bool&) {
        // The cut size goes back through the reference, so a request above the core's limit is
        // reduced and not refused.
        size = static_cast<int>(LimitMemorySize(core_, size));
    };
    byteEditor_->Table().OnDatablockChanged = [this] { MemoryChanged(); };
    byteEditor_->OnSelectionChanged = [this](TByteEditor&, bool, int, int) { SelectionChanged(); };

    // Closing actions.
    toolbar_ = new QToolBar(this);
    showEditor_ = toolbar_->addAction(QStringLiteral("Memory editor"));
    showEditor_->setCheckable(true);
    showEditor_->setChecked(true);
    showEditor_->setToolTip(QStringLiteral("toggles the display of the Memory editor"));
    showEditor_->setIconText(QStringLiteral("&Memory editor"));
    // triggered comes from the user and not from setChecked, so the two methods can set the check
    // mark themselves without being called again.
    connect(showEditor_, &QAction::triggered, this, [this](bool on) { on ? ShowMemoryEditor() : HideMemoryEditor(); });
    toolbar_->addSeparator();
    TabReachable(toolbar_, showEditor_);
    // Each closing action has its underlined letter (the button's mnemonic), reached with Alt.
    auto closeAction = [&](const char* text, const char* hint, TComposerClosingAction a) {
        // The button takes its caption from the icon text, where the & marks the Alt letter; the
        // action's own text is kept without it.
        QAction* act = toolbar_->addAction(QString::fromLatin1(text).remove(QLatin1Char('&')));
        act->setIconText(QString::fromLatin1(text));
        if (hint) act->setToolTip(QString::fromLatin1(hint));
        connect(act, &QAction::triggered, this, [this, a] { Close(a); });
        TabReachable(toolbar_, act);
        return act;
    };
    // All the closing actions are made here once; SelectBlockType then shows those that suit the
    // type and the mode.
    ok_ = closeAction("&OK", nullptr, ca_ok);
    insert_ = closeAction("&Insert", "inserts the composed datablock before the selected datablock(s)", ca_closeinsert);
    add_ = closeAction("&Add", "adds the composed datablock at the end of the existing datablocks", ca_closeadd);
    connect_ = closeAction("Co&nnect", "connects the composed datablock to the selected datablock", ca_closeconnect);
    addFirst_ = closeAction("Add &first", "adds the composed datablock at the beginning of the existing datablocks", ca_closeaddfirst);
    cancel_ = closeAction("Cancel", nullptr, ca_cancel);
    help_ = toolbar_->addAction(QStringLiteral("Help"));
    help_->setIconText(QStringLiteral("&Help"));
    help_->setToolTip(QStringLiteral("shows help about current data block"));
    TabReachable(toolbar_, help_);
    connect(help_, &QAction::triggered, this, [this] { ShowHelp(); });
    outer->addWidget(toolbar_);

    // Removing and adding tabs or items moves the current index and sends these signals. They are
    // ignored while filling_ is set, and the filling method calls PageChange or ComboChange itself
    // when the contents are complete.
    connect(tabs_, &QTabBar::currentChanged, this, [this] {
        if (!filling_) PageChange();
    });
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) ComboChange();
    });

    resizer_ = new TDialogResizing(this);
    // The block type list is left out of the automatic scaling: its item height follows the icons.
    resizer_->OnCanScale = [this](QObject* component, Ticonscaling scaling, bool& allow) {
        if (component != typeCombo_) return;
        allow = false;
        const int icon = IconSizeOf(scaling);
        typeCombo_->setIconSize(QSize(icon, icon));
    };
    // Rows of several lines and the "..." follow the scaled row height.
    resizer_->OnAfterScaling = [this](Ticonscaling) {
        // Before a type is selected there are no rows to lay out again.
        if (core_.RowCount() >= 1) ShowRows();
    };
    // The height of 480 is also the designed height that showEvent multiplies by the scale factor;
    // the two belong together.
    resize(760, 480);
    for (QAction* a : {openFile_, insertFile_, insertBuffer_, addFile_, addBuffer_, deleteSelection_, saveSelection_})
        a->setEnabled(false);
    findNext_->setEnabled(false);
    // The start address is hidden through its toolbar action. Hiding the two search actions also
    // takes their shortcuts out of use.
    if (basicEditor_)
        for (QAction* a : {startAddressAction_, findBytes_, findNext_}) a->setVisible(false);
}

Tdatablockcomposerform::~Tdatablockcomposerform() = default;

// Any other value, ca_cancel among them, gives the Cancel action, so the result is not null.
QAction* Tdatablockcomposerform::ClosingAction(TComposerClosingAction a) const {
    switch (a) {
        case ca_ok: return ok_;
        case ca_closeinsert: return insert_;
        case ca_closeadd: return add_;
        case ca_closeconnect: return connect_;
        case ca_closeaddfirst: return addFirst_;
        default: return cancel_;
    }
}

// Understands the three words that GetDisplayModeText gives, so the mode that Run leaves in the
// request can be handed in again. Case does not matter, and an unknown or empty text keeps the
// present mode.
void Tdatablockcomposerform::SetDisplayModeText(const std::string& text) {
    const QString t = QString::fromStdString(text).toLower();
    if (t == QLatin1String("hex")) hexadecimal_->trigger();
    else if (t == QLatin1String("dec")) decimal_->trigger();
    else if (t == QLatin1String("char")) ascii_->trigger();
}

std::string Tdatablockcomposerform::GetDisplayModeText() const {
    switch (byteEditor_->Table().DisplayMode()) {
        case bd_hexadecimal: return "Hex";
        case bd_ascii: return "Char";
        default: return "Dec";
    }
}

void Tdatablockcomposerform::HideMemoryEditor() {
    // While the dialog itself is not shown, isVisible is false for its children too; isHidden
    // tells whether the panel was hidden on purpose. In that case there is no width to give back.
    if (!memoryPanel_->isVisible() && !isVisible() && memoryPanel_->isHidden()) {
        showEditor_->setChecked(false);
        return;
    }
    // Measured before the panel is hidden. The window shrinks by the panel and the splitter
    // handle, but not below 420: a window of 760 with a panel of 400 and a handle of 5 would come
    // to 355 and gets 420.
    const int w = memoryPanel_->width() + splitter_->handleWidth();
    memoryPanel_->hide();
    if (isVisible()) resize(std::max(420, width() - w), height());
    showEditor_->setChecked(false);
}

void Tdatablockcomposerform::ShowMemoryEditor() {
    // A second call finds the panel shown already and does not widen the window again.
    if (memoryPanel_->isHidden()) {
        if (isVisible()) resize(width() + 340, height());
        memoryPanel_->show();
    }
    showEditor_->setChecked(true);
}

// Works in two passes: the first finds the categories that have something to compose and the one
// to open, the second adds their tabs. tabPages_ records the category number of each tab, since
// left out categories make the tab index differ from it.
void Tdatablockcomposerform::FillTabs() {
    filling_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabPages_.clear();
    std::vector<bool> visible(CategoryTabCount, false);
    // The recently used types that can be composed here; others of another file's make stay out.
    bool recent = false;
    for (blocktypes t : RecentBlockTypes()) recent = recent || BlockTypeInArray(t, request_.ComposableTypes);
    visible[0] = request_.ShowRecentlyUsed && recent;
    int open = -1;
    for (const TBlockDescriptor& d : BlockDescriptors) {
        // PageChange applies the same test of type, tab bits and caption. The two have to agree,
        // or a tab could open with nothing to list.
        if (!BlockTypeInArray(d.BlockType, request_.ComposableTypes) || d.Tabs == 0 || !d.Caption || !*d.Caption)
            continue;
        for (int t = 0; t < CategoryTabCount; ++t)
            if (d.Tabs & (1u << t)) {
                visible[t] = true;
                // The search goes on after a match, so a type listed on several tabs opens the
                // last of them: with bits 2 and 5 set it is tab 5.
                if (d.BlockType == request_.PreselectedBlockType) open = t;
            }
    }
    // Without a type to preselect: the tab of the file's own format.
    if (open < 0 && request_.OpenTab >= 0 && request_.OpenTab < CategoryTabCount && visible[request_.OpenTab])
        open = request_.OpenTab;
    int openIndex = -1;
    for (int t = 0; t < CategoryTabCount; ++t) {
        if (!visible[t]) continue;
        tabs_->addTab(QIcon(CategoryTabImage(t, tabs_->iconSize().height())), QString::fromLatin1(CategoryTabs[t]));
        tabPages_.push_back(t);
        // Translates the category into a tab position: with categories 0, 3 and 5 visible,
        // category 5 is at index 2.
        if (t == open) openIndex = tabs_->count() - 1;
    }
    filling_ = false;
    // If the wanted tab is already current, setCurrentIndex sends no signal. PageChange is
    // therefore called directly, so that the type list is filled in either case.
    tabs_->setCurrentIndex(openIndex >= 0 ? openIndex : 0);
    PageChange();
}

void Tdatablockcomposerform::PageChange() {
    const int index = tabs_->currentIndex();
    // With no tabs at all the current index is -1 and the type list stays as it is.
    if (index < 0 || index >= static_cast<int>(tabPages_.size())) return;
    const int page = tabPages_[index];
    Tblockarray types;
    for (const TBlockDescriptor& d : BlockDescriptors)
        if (BlockTypeInArray(d.BlockType, request_.ComposableTypes) && d.Tabs != 0 && d.Caption && *d.Caption &&
            (d.Tabs & (1u << page)))
            IncludeBlockType(d.BlockType, types);
    // The recently used page goes on even with an empty set, because FillBlockTypeCombo takes its
    // types from the recent list and not from this argument.
    if (!types.empty() || page == 0) FillBlockTypeCombo(types);
}

void Tdatablockcomposerform::FillBlockTypeCombo(const Tblockarray& types) {
    filling_ = true;
    typeCombo_->clear();
    const int index = tabs_->currentIndex();
    // The recent page keeps the order of the recent list and starts at its first entry. Other
    // pages follow the descriptor table and start at the preselected type if they list it.
    const bool recent = index >= 0 && index < static_cast<int>(tabPages_.size()) && tabPages_[index] == 0;
    int select = 0;
    auto add = [this](const TBlockDescriptor& d) {
        typeCombo_->addItem(QIcon(DrawBlockIconPixmap(d.BlockType, typeCombo_->iconSize().height())),
                            QString::number(d.BlockType) + QLatin1Char('|') + QString::fromLatin1(d.Caption));
        typeCombo_->setItemData(typeCombo_->count() - 1, QString::fromLatin1(d.Caption), Qt::DisplayRole);
        // The type number travels with the item, so ComboChange and SelectType do not depend on
        // the caption or on the position in the list.
        typeCombo_->setItemData(typeCombo_->count() - 1, static_cast<int>(d.BlockType), Qt::UserRole);
    };
    if (recent) {
        for (blocktypes t : RecentBlockTypes())
            if (const TBlockDescriptor* d = FindBlockDescriptor(t); d && BlockTypeInArray(t, request_.ComposableTypes))
                add(*d);
    } else {
        for (const TBlockDescriptor& d : BlockDescriptors)
            if (BlockTypeInArray(d.BlockType, types)) {
                add(d);
                if (d.BlockType == preselected_) select = typeCombo_->count() - 1;
            }
    }
    filling_ = false;
    // The first item added to an empty combo box becomes current by itself, so setting index 0
    // again sends no signal; hence the direct ComboChange. An empty list gets -1, which
    // ComboChange ignores.
    typeCombo_->setCurrentIndex(typeCombo_->count() > 0 ? select : -1);
    ComboChange();
    typeCombo_->setEnabled(typeCombo_->count() > 1);
}

void Tdatablockcomposerform::ComboChange() {
    if (typeCombo_->currentIndex() < 0) return;
    // Has to be set before SelectBlockType, which reads the type from the core.
    core_.CurrentBlockType = static_cast<blocktypes>(typeCombo_->currentData(Qt::UserRole).toInt());
    SelectBlockType();
    if (isVisible() && valueList_->isVisible()) valueList_->setFocus();
}

void Tdatablockcomposerform::SelectType(blocktypes type) {
    int at = typeCombo_->findData(static_cast<int>(type), Qt::UserRole);
    if (at < 0) {
        // Another tab lists it: open the first that does.
        const TBlockDescriptor* d = FindBlockDescriptor(type);
        if (!d) return;
        // Category 0 is passed over, as its list depends on recent use and not on the tab bits.
        for (size_t i = 0; i < tabPages_.size(); ++i)
            if (tabPages_[i] != 0 && (d->Tabs & (1u << tabPages_[i]))) {
                // Set before the tab changes: the change runs PageChange and FillBlockTypeCombo,
                // which then selects this type straight away instead of the page's first.
                preselected_ = type;
                tabs_->setCurrentIndex(static_cast<int>(i));
                break;
            }
        at = typeCombo_->findData(static_cast<int>(type), Qt::UserRole);
    }
    if (at >= 0) typeCombo_->setCurrentIndex(at);
}

void Tdatablockcomposerform::SelectBlockType() {
    // Everything starts disabled. UpdateFileActions and SelectionChanged enable again what the
    // descriptor and the selection allow, so nothing is left over from the type before.
    for (QAction* a : {openFile_, insertFile_, insertBuffer_, addFile_, addBuffer_, deleteSelection_, saveSelection_})
        a->setEnabled(false);
    // When the core cannot take the type, the bytes of the one before are cleared and the rest of
    // the form is left alone.
    if (!core_.SelectBlockType(core_.CurrentBlockType)) {
        byteEditor_->Table().SetDataBlock({});
        return;
    }
    const TBlockDescriptor* d = core_.Descriptor();
    const uint8_t flags = DescriptorActions(*d);
    const bool edit = core_.EditMode;
    // In edit mode OK is the one action that finishes the block. Otherwise the descriptor's flags
    // decide: a field of 0 is read as 2 | 4 = 6, which shows Add and Insert.
    ok_->setVisible(edit);
    insert_->setVisible(!edit && (flags & ca_insert));
    add_->setVisible(!edit && (flags & ca_add));
    connect_->setVisible(!edit && (flags & ca_connect));
    addFirst_->setVisible(!edit && (flags & ca_addfirst));
    UpdateFileActions();
    // The bytes come from the core here; without the flag MemoryChanged would treat them as an
    // edit and hand them back.
    filling_ = true;
    byteEditor_->Table().SetDataBlock(core_.Memory);
    filling_ = false;
    ShowRows();
    // The value cell of row 1 takes the focus.
    if (core_.RowCount() >= 1) {
        // ShowRows keeps the current row number from the type before, so the move to row 1 has to
        // come after it.
        FocusValueCell(1);
        if (isVisible()) valueList_->setFocus();
    }
}

void Tdatablockcomposerform::UpdateFileActions() {
    const TBlockDescriptor* d = core_.Descriptor();
    if (!d) return;
    // Filter 0 leaves the file actions disabled. With a filter, rule 0 allows Open, Add file and
    // Add buffer, rule 2 allows Open alone and rule 1 none of them.
    if (d->FileFilter != 0) {
        openFile_->setEnabled(d->FileRule != 1);
        addFile_->setEnabled(d->FileRule == 0);
        addBuffer_->setEnabled(d->FileRule == 0);
    }
}

// The value list: "Parameter:" never edited, "Value:" edited by the kind of each row - typed,
// picked from the kind's list in the combo box over the cell, or through the "..." button.
void Tdatablockcomposerform::SetUpValueList() {
    TDatabaseTable& t = valueList_->Table();
    t.SetDatabaseColumns("Parameter:|Value:");
    t.SetDeniedColumns("Parameter:");
    // Every pick-list cell shows its item's text; the owner says which cells those are.
    t.AlwaysPerformLookUp = true;
    t.WrapText = true;  // the lines of a text value shown as lines
    valueList_->SetLookUpCombobox(refList_);
    valueList_->SetButton(searchFileButton_);
    // A row is at least 22 high and never lower than the combo box, which has to fit into the
    // cell.
    valueList_->verticalHeader()->setDefaultSectionSize(std::max(22, refList_->sizeHint().height()));
    // The designed widths of the two columns; FitToContent starts from the same 134 and 192 and
    // scales them.
    valueList_->setColumnWidth(0, 134);
    valueList_->setColumnWidth(1, 192);
    // The values take what the names leave.
    valueList_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Lets eventFilter see the viewport being resized, so that the name column is fitted again.
    valueList_->viewport()->installEventFilter(this);
    // It never scrolls sideways: the parameter names stay in view.
    valueList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the scroll bar does not stop the view from scrolling to bring a cell into sight, so
    // any sideways movement is set back to 0.
    connect(valueList_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0) valueList_->horizontalScrollBar()->setValue(0);
    });
    t.OnOwnerLookUpPossible = [this](int col, int row, const std::string&, const std::string&, bool& possible) {
        possible = col == 1 && row >= 1 && row <= core_.RowCount() && core_.RowEditor(row) == ve_picklist;
    };
    t.OnLookUpColumnChange = [this](const std::string&, int col, int row, TDatabaseTable*& grid, std::string& result) {
        if (col != 1 || row < 1 || row > core_.RowCount() || core_.RowEditor(row) != ve_picklist) return;
        // The grid receives a pointer to the form's cached table, not a copy; pickLists_ keeps the
        // table alive.
        grid = &PickListTable(row);
        result = "Value";
    };
    t.OnCellValueChanged = [this](int col, int row, const std::string&, const std::string& value) {
        // ShowRows writes the cells too, and filling_ keeps those writes from being taken for
        // typing. A typed value goes to the core first and is then shown again in the form the
        // core gave it.
        if (col != 1 || filling_ || row < 1 || row > core_.RowCount()) return;
        core_.NormaliseValue(1, row, value);
        RowEdited();
    };
    valueList_->OnCellPositionChanged = [this](const std::string&, int col, int row) { CellPositionChanged(col, row); };
    valueList_->OnGetCellColor = [this](int, int row, bool, QColor& colour) {
        if (row < 1 || row > core_.RowCount()) return;
        // A colour of 0 leaves the row as the grid paints it. Other values are red, green and blue
        // from the top byte down: 0xFF8000 gives 255, 128, 0.
        if (const uint32_t rgb = RowColourRgb(core_.RowColour(row)))
            colour = QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    // While a value is half typed the dialog cannot end; the cell's mask decides what can be typed.
    valueList_->OnEditorCreated = [this](int, int row, QWidget* editor) {
        EnableClosingActions(false);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || row < 1 || row > core_.RowCount()) return;
        // A disk name is checked by whether it can be normalised and not character by character,
        // so it gets its own validator in place of a mask. Both validators are children of the
        // cell's editor and are deleted with it.
        if (core_.RowKind(row) == vk_DSKNAME) edit->setValidator(new TDskNameValidator(edit));
        else if (const TEditMask mask = core_.EditMask(row); !mask.Empty()) edit->setValidator(new TMaskValidator(mask, edit));
    };
    valueList_->OnEditorClosed = [this](int, int) { EnableClosingActions(true); };
}

// Makes each pick list table on first use and keeps it in pickLists_. The map holds pointers, so a
// reference given out earlier stays valid when further tables are added.
TDatabaseTable& Tdatablockcomposerform::PickListTable(int row) {
    const int kind = core_.RowKind(row);
    int key = kind;
    TPickList list;
    if (kind == vk_HARDWAREID) {
        // One list per hardware type: the ids of the type chosen in the row's own group.
        int type = 0;
        core_.FindHardwareTypeOfRow(row, type);
        // The offset keeps these lists clear of the value kinds, which end at 77: hardware type 3
        // is kept under 1003.
        key = 1000 + type;
        if (!pickLists_.count(key)) list = HardwareIdPickList(type);
    } else if (!pickLists_.count(key)) {
        list = PickList(kind);
    }
    // For a key not seen before this puts in an empty pointer, which is filled just below; list
    // was prepared above for the same case.
    std::unique_ptr<TDatabaseTable>& table = pickLists_[key];
    if (!table) {
        table = std::make_unique<TDatabaseTable>();
        table->SetDatabaseColumns("ID|Value");
        table->SetPrimaryKeyColumn("ID");
        for (const auto& [id, text] : list) table->AddRecord(std::to_string(id) + "|" + text);
    }
    return *table;
}

void Tdatablockcomposerform::CellPositionChanged(int col, int row) {
    if (row < 1 || row > core_.RowCount()) return;
    if (col == 0) {
        // Moving to the value cell brings another position change, this time for column 1, and
        // that one sets up the columns.
        FocusValueCell(row);  // the parameter column is never the current one
        return;
    }
    TDatabaseTable& t = valueList_->Table();
    const TValueEditor editor = core_.RowEditor(row);
    // Button, lookup and denied columns hold for the whole table, while the editor differs from
    // row to row, so they are switched whenever the current row changes. A button-only or fixed
    // row also denies typing in the value column.
    t.SetButtonColumns(editor == ve_button || editor == ve_buttononly ? "Value:" : "");
    t.SetLookupColumns(editor == ve_picklist ? "Value:" : "");
    t.SetDeniedColumns(editor == ve_buttononly || editor == ve_fixed ? "Parameter:|Value:" : "Parameter:");
}

void Tdatablockcomposerform::FocusValueCell(int row) {
    if (row < 1 || row > valueList_->model()->rowCount()) return;
    // Rows count from 1 in the core and from 0 in the model, so row 1 is model row 0.
    valueList_->setCurrentIndex(valueList_->model()->index(row - 1, 1));
}

// Copies labels and values from the core into the grid, then restores the current row and sets up
// its editor. It is called after every change that can touch the rows, because one value may alter
// others.
void Tdatablockcomposerform::ShowRows() {
    const int n = core_.RowCount();
    const bool any = n >= 1;
    valueList_->setVisible(any);
    valueLabel_->setVisible(any);
    if (!any) return;  // the rows of the type before stay, hidden
    TDatabaseTable& t = valueList_->Table();
    // Taken before the record count changes, which may move the current cell.
    const int current = CurrentRow();
    filling_ = true;
    if (t.RecordCount() != n) t.SetRecordCount(n);
    for (int r = 1; r <= n; ++r) {
        // An id beyond the devices of the row's hardware type becomes 0.
        if (core_.RowKind(r) == vk_HARDWAREID) {
            int type = 0;
            std::string text;
            core_.FindHardwareTypeOfRow(r, type);
            const int id = QString::fromStdString(core_.Value(r)).toInt();
            // The value is written only when it is not "0" already, so a list whose id 0 is
            // missing does not cause a write each time the rows are shown.
            if (!PickListText(HardwareIdPickList(type), id, text) && core_.Value(r) != "0")
                core_.SetRowValue(r, "0", false, false, false);
        }
        t.SetCell(0, r, core_.Label(r));
        t.SetCell(1, r, core_.Value(r));
        const int rowHeight = valueList_->verticalHeader()->defaultSectionSize();
        const bool tall = core_.Row(r).HeightLines > 1.5;
        valueList_->setRowHeight(r - 1, tall ? TextRowHeight(core_.Value(r), rowHeight, valueList_->fontMetrics().height())
                                             : rowHeight);
    }
    filling_ = false;
    // The "..." is a square at the right end of the cell.
    searchFileButton_->setFixedWidth(valueList_->verticalHeader()->defaultSectionSize());
    // Without a current row, CurrentRow gives 0 and row 1 is taken; a row past the new end becomes
    // the last one.
    FocusValueCell(std::clamp(current, 1, n));
    // Called directly because the current cell may be the same as before while the kind of its row
    // has changed. The lookup list is filled after that, and the cell editors are placed last,
    // when FitToContent has settled the column widths.
    CellPositionChanged(1, CurrentRow());
    valueList_->FillLookupCombo();
    FitToContent();
    valueList_->PlaceCellEditors();
}

void Tdatablockcomposerform::RowEdited() {
    ShowRows();
    // A value can change the bytes as well. The memory editor is loaded again only in that case.
    if (core_.Memory != byteEditor_->Table().DataBlock()) {
        filling_ = true;
        byteEditor_->Table().SetDataBlock(core_.Memory);
        filling_ = false;
    }
}

// Takes a result from a sub-editor or file dialog straight to the core, as button-only cells
// cannot be typed in, and then returns to the same row.
void Tdatablockcomposerform::StoreValue(int row, const std::string& text) {
    core_.SetRowValue(row, text, false, false, true);
    RowEdited();
    FocusValueCell(row);
}

void Tdatablockcomposerform::MemoryChanged() {
    // Done before the test of filling_, since bytes loaded by the form also decide whether there
    // is something to search.
    UpdateFindNext();
    if (filling_) return;
    // The core needs the new bytes before its MemoryChanged runs. ShowRows follows, so that values
    // the core derives from them appear.
    core_.Memory = byteEditor_->Table().DataBlock();
    core_.MemoryChanged();
    ShowRows();
}

void Tdatablockcomposerform::SelectionChanged() {
    const TBlockDescriptor* d = core_.Descriptor();
    int a = 0, b = -1;
    // These actions work at or on the selection, so they need one, and they need a type that
    // permits all file actions (rule 0).
    const bool on = d && d->FileRule == 0 && byteEditor_->Table().Selection(a, b);
    for (QAction* act : {insertFile_, insertBuffer_, deleteSelection_, saveSelection_}) act->setEnabled(on);
}

int Tdatablockcomposerform::CurrentRow() const {
    // No current cell gives row -1, hence 0, which callers read as none. The upper check leaves
    // out grid rows that stay from an earlier type while the list is hidden.
    const int r = valueList_->currentIndex().row() + 1;
    return r >= 1 && r <= core_.RowCount() ? r : 0;
}

void Tdatablockcomposerform::FindBytes(const RawBytes& bytes) {
    lastSearch_ = bytes;
    UpdateFindNext();
    TByteTable& t = byteEditor_->Table();
    int a = 0, b = -1;
    // The search starts one byte after the start of the selection, not after its end, so
    // overlapping matches are found: in 1, 1, 1 the sequence 1, 1 is found at 0 and then at 1.
    const int from = t.Selection(a, b) ? a + 1 : 0;
    const size_t at = lastSearch_.empty() ? std::string::npos : t.DataBlock().find(lastSearch_, from);
    if (at == std::string::npos) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Sequence not found!"));
        return;
    }
    t.SetSelStart(static_cast<int>(at));
    // The end of a selection is its last byte: 3 bytes found at 10 select 10 to 12. An empty
    // sequence has been turned away above, so the end does not fall before the start.
    t.SetSelStop(static_cast<int>(at + lastSearch_.size() - 1));
    byteEditor_->ScrollToByte(static_cast<int>(at));
}

// Goes on from the selection that the last match left and stops at the end of the bytes without
// starting over at the beginning.
void Tdatablockcomposerform::FindNext() {
    TByteTable& t = byteEditor_->Table();
    if (lastSearch_.empty() || t.DataSize() == 0) return;
    int a = 0, b = -1;
    const int from = t.Selection(a, b) ? a + 1 : 0;
    const size_t at = t.DataBlock().find(lastSearch_, from);
    if (at == std::string::npos) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("No further occurrences found!"));
        return;
    }
    t.SetSelStart(static_cast<int>(at));
    t.SetSelStop(static_cast<int>(at + lastSearch_.size() - 1));
    byteEditor_->ScrollToByte(static_cast<int>(at));
}

void Tdatablockcomposerform::SearchFileButtonClick() {
    const int row = CurrentRow();
    const TBlockDescriptor* d = core_.Descriptor();
    if (!row || !d) return;
    const int kind = core_.RowKind(row);
    const std::string value = core_.Value(row);
    // Edits a list held as text in one cell: the text becomes blocks in a temporary file, a second
    // composer edits those, and the result is written back as text. On cancel the temporary file
    // is dropped and the cell keeps its value.
    auto nested = [&](blocktypes type, const char* caption, bool poke) {
        TSpectrumFile temp;
        int count = 0, largest = 0;
        if (poke)
            TComposerCore::AddPokesFromText(temp, value);
        else
            TComposerCore::AddSymbolDefinitions(type, temp, value, count, largest);
        TComposerRequest r;
        r.IconScaling = request_.IconScaling;
        r.SourceBlockType = type;
        r.DocumentFile = request_.DocumentFile;
        r.Caption = caption;
        r.ComposableTypes = {type};
        r.EditMode = true;
        // Mode 0 hides both the memory editor and its toggle in the nested window.
        r.MemoryEditorMode = 0;
        TComposerClosingAction action = ca_cancel;
        if (!ExecuteComposer(temp, r, action)) return;
        StoreValue(row, poke ? TComposerCore::FormatPokeList(temp, 0, temp.BlockCount() - 1)
                             : TComposerCore::FormatSymbolList(type, temp, 0, temp.BlockCount() - 1));
    };
    switch (kind) {
        case vk_READ: {
            byteEditor_->OpenFilter = QString::fromLatin1(MemoryEditorFilters[d->FileFilter]);
            // Switches the decoding in OnDatablockChanging on for this one file. It is reset right
            // after the call, whether or not a file was opened, so that later edits are not taken
            // for CSW streams.
            readingCsw_ = d->FileFilter == CswFileFilter;
            byteEditor_->OpenDefaultExt.clear();
            const bool ok = byteEditor_->OpenFile(d->StripLineFeeds);
            readingCsw_ = false;
            if (ok) StoreValue(row, Bytes(QFileInfo(byteEditor_->LastOpenedFile()).fileName()));
            break;
        }
        case vk_BLOCK: {
            // The group is picked from the document's own list, so without a document or its view
            // there is nothing to choose from.
            if (!request_.DocumentFile || !request_.DocumentFile->ListView()) return;
            int group = QString::fromStdString(value).toInt();
            Tselectblockform form(this);
            if (form.Execute(dynamic_cast<const QAbstractItemView*>(request_.DocumentFile->ListView()),
                             *request_.DocumentFile, {}, group, false))
                StoreValue(row, std::to_string(group));
            break;
        }
        case vk_POKES: nested(tzxpokeblock, "Editing POKES...", true); break;
        case vk_PULSESYMBOL: nested(tzxpilotsyncsymbols, "Editing Pilot/Sync symbols...", false); break;
        case vk_DATASYMBOL: nested(tzxdatasymbols, "Editing data symbols...", false); break;
        case vk_DSKATTR:
        case vk_MGTATTR: {
            std::string letters = value;
            TEditFileAttributesForm form(this);
            form.SetIconScaling(static_cast<Ticonscaling>(request_.IconScaling));
            if (form.Execute(letters, true, true, kind == vk_DSKATTR)) StoreValue(row, letters);
            break;
        }
        case vk_PULSESEQUENCE:
        case vk_PULSESEQUENCE255:
        case vk_PILOTSYMBOLSEQ:
        case vk_DATASYMBOLSEQ: {
            std::string text = value;
            std::vector<std::string> names;
            const std::vector<std::string>* symbols = nullptr;
            int bits = 0;
            // A symbol sequence refers to symbols by number, so their definitions are read from
            // another row of the same block. Plain pulse sequences skip this and leave symbols
            // null.
            if (kind == vk_PILOTSYMBOLSEQ || kind == vk_DATASYMBOLSEQ) {
                int r = 0;
                std::string lines;
                const char* label = kind == vk_PILOTSYMBOLSEQ ? "pilot/sync symbols" : "data symbols";
                if (!core_.FindRowOfLabel(label, r, lines)) return;
                names = SplitLines(lines);
                const size_t need = kind == vk_PILOTSYMBOLSEQ ? 1 : 2;
                if (names.size() < need) {
                    QMessageBox::information(this, windowTitle(),
                                             kind == vk_PILOTSYMBOLSEQ
                                                 ? QStringLiteral("There must be at least one pilot/sync symbol!")
                                                 : QStringLiteral("There must be at least two data symbols!"));
                    return;
                }
                if (kind == vk_DATASYMBOLSEQ) {
                    bits = SymbolBits(static_cast<int>(names.size()));
                    // The number of whole symbols the bytes can hold: 10 bytes at 2 bits per
                    // symbol give 80 / 2 = 40.
                    const int64_t most = static_cast<int64_t>(core_.Memory.size()) * 8 / bits;
                    int count = -1;
                    // The last byte may have unused bits, so the count in the cell is used when it
                    // fits: "{37 total symbols}" with room for 40 lists 37. A missing count, one
                    // below 1 or one too large is replaced by the full 40.
                    if (std::sscanf(value.c_str(), "{%d total symbols}", &count) != 1 || count < 1 || count > most)
                        count = static_cast<int>(most);
                    int32_t minValue = 0, maxValue = 0;
                    SymbolStreamToList(core_.Memory, count, bits, minValue, maxValue, text);
                    // The data can hold numbers beyond the defined symbols: three symbols leave
                    // the value 3 free in 2 bits. Such a number gets a name like #3, so the editor
                    // can still show it.
                    for (int n = static_cast<int>(names.size()); n <= maxValue; ++n)
                        names.push_back(std::string(1, '#').append(std::to_string(n)));
                }
                symbols = &names;
            }
            TPulseSequenceEditorForm form(this);
            form.SetIconScaling(static_cast<Ticonscaling>(request_.IconScaling));
            const bool tzx = kind == vk_PULSESEQUENCE;
            const int limit = kind == vk_PULSESEQUENCE255 ? 255 : 0;
            const bool writeRepeats = kind == vk_PULSESEQUENCE || kind == vk_PILOTSYMBOLSEQ;
            const bool readRepeats = kind != vk_DATASYMBOLSEQ;
            if (!form.Execute(text, limit, writeRepeats, readRepeats, tzx, symbols)) return;
            // Data symbols are kept as packed bits in the memory, and the cell shows just their
            // count. They are packed with the same bits per symbol they were read with.
            if (kind == vk_DATASYMBOLSEQ) {
                RawBytes packed;
                SymbolListToStream(text, bits, packed);
                core_.Memory = packed;
                filling_ = true;
                byteEditor_->Table().SetDataBlock(packed);
                filling_ = false;
                // Items are separated by commas, so "0,1,1" has two commas and three items; empty
                // text needs its own case, since it would count as one.
                const int items = text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), ',')) + 1;
                StoreValue(row, std::string(1, '{').append(std::to_string(items)).append(" total symbols}"));
            } else {
                StoreValue(row, text);
            }
            break;
        }
        case vk_Z80SNA:
        case vk_ULAPALETTE: {
            const QString filter = kind == vk_Z80SNA ? QStringLiteral("snapshot files (*.z80 *.sna);;all files (*)")
                                                     : QStringLiteral("tape files (*.tap);;all files (*)");
            const QString name = QFileDialog::getOpenFileName(this, windowTitle(), Latin(value), filter);
            if (name.isEmpty()) return;
            if (kind == vk_ULAPALETTE) {
                std::array<uint8_t, 64> palette{};
                // When the file gives no palette, neither the bytes nor the value change.
                if (!LoadUlaPlusPaletteFromTap(name.toLocal8Bit().toStdString(), palette)) return;
                RawBytes bytes(palette.begin(), palette.end());
                // filling_ is not set here: the palette is a real edit, and MemoryChanged has to
                // carry it to the core before the name is stored below.
                byteEditor_->Table().SetDataBlock(bytes);
            }
            // A palette shows its file's name; a snapshot keeps its path, which the build reads.
            StoreValue(row, Bytes(kind == vk_ULAPALETTE ? QFileInfo(name).fileName() : name));
            break;
        }
        case vk_ULABYTES: {
            RawBytes bytes = byteEditor_->Table().DataBlock();
            // The palette editors work in place on exactly 64 bytes; any other amount of data
            // opens nothing.
            if (bytes.size() != 64) return;
            uint8_t* palette = reinterpret_cast<uint8_t*>(bytes.data());
            bool ok = false;
            // When this hook is set it takes the place of the built-in palette form. Both change
            // the local copy, which goes back to the memory editor only after confirmation.
            if (PaletteEditor) {
                ok = PaletteEditor(this, palette);
            } else {
                TPaletteEditorForm form(this);
                ok = form.EditULAPlusPalette(palette);
            }
            if (ok) byteEditor_->Table().SetDataBlock(bytes);
            break;
        }
        default: break;
    }
}

// Static, so a replacement holds for every composer window; while unset, the built-in palette form
// and the desktop's file opening are used.
Tdatablockcomposerform::TPaletteEditor Tdatablockcomposerform::PaletteEditor;
Tdatablockcomposerform::THelpViewer Tdatablockcomposerform::HelpViewer;

// Help about the block type: its topic in the data block help file beside the program, numbered by
// the type; a beep where there is no such help.
void Tdatablockcomposerform::ShowHelp() {
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/datablocks.chm");
    const int context = static_cast<int>(core_.CurrentBlockType);
    const bool shown = HelpViewer ? HelpViewer(file, context)
                                  : QFileInfo::exists(file) && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!shown) QApplication::beep();
}

// Find next has something to find only with bytes to search and a sequence searched before.
void Tdatablockcomposerform::UpdateFindNext() {
    findNext_->setEnabled(byteEditor_->Table().DataSize() > 0 && !lastSearch_.empty());
}

void Tdatablockcomposerform::EnableClosingActions(bool enabled) {
    // Cancel is included: a value being typed has to be finished or dropped before the dialog can
    // end. closeEvent covers the window's own close button.
    for (QAction* a : {ok_, insert_, add_, connect_, addFirst_, cancel_}) a->setEnabled(enabled);
}

void Tdatablockcomposerform::Close(TComposerClosingAction action) {
    closing_ = action;
    if (action == ca_cancel) {
        reject();
        return;
    }
    // The build works on the core's copy of the bytes, so the editor's present content is handed
    // over first.
    core_.Memory = byteEditor_->Table().DataBlock();
    // When the build fails the dialog stays open with all its values, and built_ remains false.
    if (!core_.BuildBlock()) return;
    // Connecting a block does not put its type into the recently used list.
    if (action != ca_closeconnect) AddRecentBlockType(core_.CurrentBlockType);
    built_ = true;
    accept();
}

void Tdatablockcomposerform::closeEvent(QCloseEvent* event) {
    if (valueList_->Editing()) {
        QApplication::beep();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tdatablockcomposerform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (valueList_->isVisible()) valueList_->setFocus();
    // After the resizer's own sizing: the scaled form never gets larger than the screen.
    QTimer::singleShot(0, this, [this] {
        const QScreen* screen = this->screen();
        if (!screen) return;
        FitToContent();
        const QRect area = screen->availableGeometry();
        // Room for the names and values, and beside them for a whole row of the memory editor.
        const int left = labelWidth_ + valueWidth_ + 2 * valueList_->frameWidth() +
                         valueList_->verticalScrollBar()->sizeHint().width();
        const QMargins margins = layout()->contentsMargins();
        // The least width that shows the value list and, when the panel is not hidden, the memory
        // editor beside it with the handle between them.
        int want = left + margins.left() + margins.right();
        if (!memoryPanel_->isHidden()) want += splitter_->handleWidth() + memoryPanel_->minimumSizeHint().width();
        // Within the screen: at most 95 of its hundred, all of it when a whole row needs it.
        const int w = std::min(std::max({std::min(width(), area.width() * 95 / 100), want, minimumSizeHint().width()}),
                               area.width());
        // The designed height grown with the scaling, so as many values show at every size.
        const int designed = static_cast<int>(480 * ScaleFactorOf(resizer_->IconScaling()));
        // At least half the screen and at most nine tenths of it: on an available height of 1080
        // at scale factor 1 the form gets max(480, 540, 480) = 540, and it could not pass 972.
        const int h = std::min(std::max({height(), area.height() / 2, designed}), area.height() * 9 / 10);
        if (w != width() || h != height()) {
            resize(w, h);
            // The form is centred again only when its size has changed; otherwise it stays where
            // it was opened.
            move(area.center() - rect().center());
        }
        // Once the layout has the new width: the names and values first, the memory editor the rest.
        QTimer::singleShot(0, this, [this, left] {
            if (!memoryPanel_->isHidden()) splitter_->setSizes({left, std::max(1, splitter_->width() - left)});
        });
    });
}

bool Tdatablockcomposerform::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed here and still goes on to the usual handling.
    if (watched == valueList_->viewport() && event->type() == QEvent::Resize) FitLabelColumn();
    return QDialog::eventFilter(watched, event);
}

// Works out the widths that the rest of the layout uses: the name and value columns, the least
// width of the list and that of the memory editor. It runs again whenever the rows are shown, as
// other labels need other widths.
void Tdatablockcomposerform::FitToContent() {
    // The parameter names whole, at least the designed width.
    const QFontMetrics metrics(valueList_->font());
    const double factor = static_cast<double>(ScaleFactorOf(resizer_->IconScaling()));
    // The designed 134 times the scale factor is the starting point, 201 at a factor of 1.5; a
    // longer label then widens it.
    labelWidth_ = static_cast<int>(std::lround(134 * factor));
    for (int r = 1; r <= core_.RowCount(); ++r)
        labelWidth_ = std::max(labelWidth_, metrics.horizontalAdvance(Latin(core_.Label(r))) + 2 * metrics.averageCharWidth());
    valueWidth_ = static_cast<int>(std::lround(192 * factor));
    // Given less room than that, the names give way first, down to half the list.
    const int values = 12 * metrics.averageCharWidth();
    // With names of 134 and characters 7 wide this is min(134 + 84, 268) = 218. The second term
    // matters for short names, where twelve characters would be more than the names themselves.
    valueList_->parentWidget()->setMinimumWidth(std::min(labelWidth_ + values, 2 * labelWidth_) +
                                                2 * valueList_->frameWidth());
    // The memory editor's columns as wide as their content needs, never below the small size's
    // widths: scaled by the factor alone they would take the whole screen at the large size.
    const QFontMetrics bytes(byteEditor_->font());
    const int pad = bytes.averageCharWidth() + 4;
    byteEditor_->setColumnWidth(0, std::max(60, bytes.horizontalAdvance(QStringLiteral("address")) + pad));
    for (int c = 1; c <= 8; ++c)
        byteEditor_->setColumnWidth(c, std::max(40, bytes.horizontalAdvance(QStringLiteral("#255")) + pad));
    QFont preview(byteEditor_->TextPreviewFontName());
    // A font whose size is set in points reports a pixel size of -1, and 13 is used then.
    preview.setPixelSize(byteEditor_->font().pixelSize() > 0 ? byteEditor_->font().pixelSize() : 13);
    byteEditor_->setColumnWidth(9, std::max(110, QFontMetrics(preview).horizontalAdvance(QString(8, QLatin1Char('W'))) + pad));
    // A whole row of the memory editor: the address, the eight bytes and their text.
    int row = 2 * byteEditor_->frameWidth() + byteEditor_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < byteEditor_->model()->columnCount(); ++c) row += byteEditor_->columnWidth(c);
    // On a screen too small for it the row scrolls, so that the window still fits.
    if (const QScreen* screen = this->screen()) {
        const QMargins margins = layout()->contentsMargins();
        const int room = screen->availableGeometry().width() - margins.left() - margins.right() -
                         splitter_->handleWidth() - valueList_->parentWidget()->minimumWidth();
        // The room left can be small or even negative on a narrow screen, so the width does not go
        // below twelve characters.
        row = std::max(std::min(row, room), 12 * bytes.averageCharWidth());
    }
    byteEditor_->setMinimumWidth(row);
    FitLabelColumn();
}

void Tdatablockcomposerform::FitLabelColumn() {
    int label = labelWidth_;
    // The names get at most three fifths of the list: 300 pixels leave them 180. A width of 0
    // means that the list has no layout yet, and the full name width is kept.
    if (const int room = valueList_->viewport()->width(); room > 0) label = std::min(label, room * 3 / 5);
    // Setting the same width again is avoided, since this also runs on each resize of the
    // viewport.
    if (label > 0 && label != valueList_->columnWidth(0)) valueList_->setColumnWidth(0, label);
}

void Tdatablockcomposerform::keyPressEvent(QKeyEvent* event) {
    // Enter in the value list goes to the next value, as in a form; Escape cancels.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // On a button Enter presses it; elsewhere it goes on to the next value.
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); button && isAncestorOf(button)) {
            // Toolbar buttons can have the focus here, and Enter then works like a click. The test
            // of isAncestorOf keeps this to buttons of this window.
            button->click();
            return;
        }
        // On the last value Enter does nothing more. It is not passed on to QDialog either, where
        // it could press a default button.
        if (CurrentRow() >= 1 && CurrentRow() < core_.RowCount()) FocusValueCell(CurrentRow() + 1);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tdatablockcomposerform::Run(TComposerClosingAction& action) {
    Prepare();
    // Being accepted is not enough; built_ shows that Close got as far as a finished block.
    const bool ok = exec() == QDialog::Accepted && built_;
    action = closing_;
    // The display mode goes back to the caller after a cancel too, so the choice of view is kept.
    request_.DisplayMode = GetDisplayModeText();
    return ok;
}

// Resets the result and applies the request. FillTabs comes last because it selects a block type
// at once, and that needs the edit mode, the preselected type and the icon sizes to be set.
void Tdatablockcomposerform::Prepare() {
    closing_ = ca_cancel;
    built_ = false;
    core_.EditMode = request_.EditMode;
    core_.SourceBlockType = request_.SourceBlockType;
    if (!request_.Caption.empty()) setWindowTitle(Latin(request_.Caption));
    preselected_ = request_.PreselectedBlockType;
    startAddress_->setValue(0);
    // The BASIC editor's memory editor opens in decimal every time.
    SetDisplayModeText(basicEditor_ ? std::string("Dec") : request_.DisplayMode);
    // Mode 0 removes the memory editor together with its toggle; mode 1 starts with it hidden but
    // lets the user open it. Any other mode leaves it shown.
    if (request_.MemoryEditorMode == 0) {
        showEditor_->setVisible(false);
        HideMemoryEditor();
    } else if (request_.MemoryEditorMode == 1) {
        showEditor_->setVisible(true);
        HideMemoryEditor();
    }
    const Ticonscaling scaling = static_cast<Ticonscaling>(request_.IconScaling);
    resizer_->SetIconScaling(scaling);
    const int icon = IconSizeOf(scaling);
    // Set before FillTabs, which draws the tab pictures and block icons at these sizes.
    tabs_->setIconSize(QSize(icon, icon));
    typeCombo_->setIconSize(QSize(icon, icon));
    FillTabs();
}

void InstallComposerWindow(QWidget* owner, bool basicEditor) {
    // The runner may be called long after this returns. If the owner has been destroyed by then,
    // the guarded pointer is null and the form opens without a parent instead of using a dead one.
    QPointer<QWidget> guard(owner);
    ComposerRunner() = [guard, basicEditor](TComposerCore& core, TComposerRequest& request,
                                            TComposerClosingAction& action) {
        // Each call makes its own form, so a nested composer started from the "..." button runs
        // beside the outer one without sharing its state.
        Tdatablockcomposerform form(guard, core, request, basicEditor);
        return form.Run(action);
    };
}

}  // namespace vc

/*
 * Builds a tool window with a toolbar over two pages, a row list of all blocks and a page of block
 * pictures, both showing the one document held by window_. Toolbar handlers mostly pass the work
 * on to window_. Changes to the document, selection or clipboard only set needsRefresh_, and an
 * idle timer turns that flag into one call of RefreshActions. The constructor makes the widgets
 * before the actions, since later calls look the actions up by name. Showing and scaling both end
 * in FollowScaling, which sets size and place.
 */
#include "quillmere/files/filelistform.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/barprogress.h"
#include "controls/blockicons.h"
#include "controls/deferredicon.h"
#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "controls/visualblocks.h"
#include "dialogs/composer/composerentries.h"
#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "model/blockimages.h"
#include "platform/qt/blockclipboard.h"
#include "suite/externalappform.h"
#include "suite/suitemessaging.h"

namespace vc::quill {

namespace {

// The edited row's mark: a small filled triangle.
QPixmap EditedMark(int size) {
    // The corners are fractions of size, so the mark scales with the icons: at size 16 they are
    // (4, 3.2), (12.8, 8) and (4, 12.8), a triangle pointing right.
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor::fromRgb(EditedMarkColour));
    g.setPen(Qt::NoPen);
    const QPointF pts[3] = {{size * 0.25, size * 0.2}, {size * 0.8, size * 0.5}, {size * 0.25, size * 0.8}};
    g.drawPolygon(pts, 3);
    return p;
}

// The edited row on yellow, rows the host cannot edit in grey text. The first column keeps room for
// the edited row's mark left of the block icon, so the mark shows also while the row is selected
// and the highlight hides the yellow.
class TFileRowDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps a reference to the window, so each paint asks for the current edited row
    // and a change of it needs only a repaint.
    TFileRowDelegate(TFileWindow& window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}

    // Column 0 is painted in two parts: a strip as wide as MarkWidth with background and highlight
    // only, then the normal cell shifted right by the same width. Other columns go straight to the
    // base class.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Filling a copy through initStyleOption gives the strip the same yellow background as the
        // rest of the row.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int mark = MarkWidth(opt);
        QStyleOptionViewItem markCell = opt;
        // A column dragged narrower than the mark must not let the strip paint into the next
        // column.
        markCell.rect.setWidth(std::min(mark, opt.rect.width()));
        markCell.text.clear();
        markCell.icon = QIcon();
        // The strip keeps its background and selection state but loses icon and text, which would
        // otherwise be drawn twice.
        markCell.features &= ~QStyleOptionViewItem::HasDecoration;
        markCell.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &markCell, painter, widget);
        if (index.row() == window_.EditedIndex()) {
            // The mark is centred in the strip: with 16 pixel icons and a row 20 high, the strip
            // is 18 wide and the triangle starts 1 pixel in and 2 down.
            const int size = std::min(opt.decorationSize.width(), opt.rect.height());
            painter->drawPixmap(markCell.rect.left() + (mark - size) / 2, opt.rect.top() + (opt.rect.height() - size) / 2,
                                EditedMark(size));
        }
        // This starts from the untouched option, not from opt, because the base paint calls
        // initStyleOption itself.
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + mark);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    // Column 0 asks for the extra strip that paint takes away from it, so fitting the column to
    // its contents does not cut the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 0) size.rwidth() += MarkWidth(option);
        return size;
    }

protected:
    // The grey is set after the black, so an edited row that is not editable shows grey text on
    // yellow. Only the Text colour changes; the colour for highlighted text is left alone.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == window_.EditedIndex()) {
            option->backgroundBrush = QColor(Qt::yellow);
            // Black is forced because the text colour of a dark palette could be unreadable on
            // yellow.
            option->palette.setColor(QPalette::Text, Qt::black);
        }
        if (!window_.IsEditable(index.row()))
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
    }

private:
    // The icon width plus a gap of 2 pixels. The constructor widens column 0 by the same sum, so
    // change both together.
    static int MarkWidth(const QStyleOptionViewItem& option) { return option.decorationSize.width() + 2; }

    TFileWindow& window_;
};

}  // namespace

// A tool window of its owner: the window manager keeps it above the main window, while the program's
// modal dialogs (opened later, over the main window) come above it and other programs may cover it.
Tfilelistform::Tfilelistform(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("filelistform"));
    setWindowTitle(QString::fromLatin1(FileWindowCaption));
    setProperty("helpContext", 100);
    InstallHelpShortcut(this);
    resize(720, 360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("FileToolbar"));
    toolbar_->setIconSize(QSize(IconSizeOf(ics_small), IconSizeOf(ics_small)));
    layout->addWidget(toolbar_);

    // The order of the pages must match the order of the tabs, list first and pictures second,
    // since the tab index is used directly as the page index.
    pages_ = new QStackedWidget(this);
    auto* listPage = new QWidget(pages_);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new TBlocksListView(listPage);
    list_->setObjectName(QStringLiteral("BlocksListView"));
    listLayout->addWidget(list_, 1);
    listInfo_ = new QLabel(QStringLiteral("Double-click to change current block"), listPage);
    listInfo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a narrow window cuts it
    listLayout->addWidget(listInfo_);
    progress_ = new QProgressBar(listPage);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(10);
    progress_->setVisible(false);
    listLayout->addWidget(progress_);
    // window_ gets only a plain pointer; the form owns the object, and the destructor takes the
    // pointer back.
    barProgress_ = std::make_unique<TBarProgress>(progress_);
    window_.Progress = barProgress_.get();
    pages_->addWidget(listPage);

    auto* visualPage = new QWidget(pages_);
    auto* visualLayout = new QVBoxLayout(visualPage);
    visualLayout->setContentsMargins(0, 0, 0, 0);
    visual_ = new TVisualBlocksView(visualPage);
    visual_->setObjectName(QStringLiteral("VisualBlocksView"));
    // These four sizes are the ones SetIconScaling computes for a factor of 1, so keep them in
    // step.
    visual_->SetIconWidth(120);
    visual_->SetIconHeight(96);
    visual_->SetSpacingWidth(16);
    visual_->SetSpacingHeight(20);
    visualLayout->addWidget(visual_, 1);
    visualInfo_ = new QLabel(QStringLiteral("Single-click to change current block"), visualPage);
    visualInfo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    visualLayout->addWidget(visualInfo_);
    pages_->addWidget(visualPage);
    layout->addWidget(pages_, 1);

    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->addTab(QStringLiteral("all blocks list"));
    layout->addWidget(tabs_);
    // An empty tab bar reports index -1, which the range test drops.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0 && tab < pages_->count()) pages_->setCurrentIndex(tab);
    });

    icons_ = std::make_unique<TBlockIconList>(16);
    // The plain pointer has to be taken before the move below, which hands the icon list to the
    // document and leaves icons_ empty. The list view then shares the icons without owning them.
    blockIcons_ = icons_.get();
    TSpectrumFile& doc = window_.Document();
    doc.BlkImages().SetPictures(std::move(icons_));
    list_->SetIcons(blockIcons_);
    list_->SetDocument(&doc);
    // A view does not take ownership of its delegate, so the list is also given as its parent and
    // deletes it.
    list_->setItemDelegate(new TFileRowDelegate(window_, list_));
    // The first column holds the edited row's mark as well as the icon and the number.
    list_->setColumnWidth(0, list_->columnWidth(0) + list_->iconSize().width() + 2);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    visual_->SetSpectrumFile(&doc);
    // The callback captures this form, so the destructor must clear it before the form is gone.
    doc.OnModified = [this](TSpectrumFile&) { DocumentChanged(); };
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) window_.SelectAndOpenBlock(index.row());
        needsRefresh_ = true;
    });
    // A selection change decides which actions are enabled, but is only noted here; dragging over
    // many rows then costs one refresh per timer tick.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { needsRefresh_ = true; });
    // A negative block number means there is nothing to open, yet the actions are still refreshed.
    visual_->OnSelectVisualBlock = [this](TVisualBlocksView&, int, int block) {
        if (block >= 0) window_.SelectAndOpenBlock(block);
        needsRefresh_ = true;
    };

    // The composer for new blocks is the block composer dialog of the BASIC editor, owned by this window.
    InstallComposerWindow(this, true);
    // The dialog returns its results through index and added, which are passed on by reference.
    // Scaling, display mode and file type are read at each call, so later changes to them take
    // effect.
    window_.OnComposeBlocks = [this](const std::string& caption, const Tblockarray& types, int& index, int& added) {
        return ComposeNewDatablock(composerDisplayMode_, static_cast<int>(scaling_), window_.Document(), 2, types,
                                   index, added, false, caption, CategoryTabOfFileType(window_.ComposingFor()));
    };

    CreateActions();
    resizer_ = new TDialogResizing(this);

    // Another program can change the clipboard at any time, and the Paste action depends on its
    // content.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { needsRefresh_ = true; });
    // The timer looks at the flag every 50 ms, so a burst of changes within one interval leads to
    // a single refresh.
    idle_ = new QTimer(this);
    idle_->setInterval(50);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (needsRefresh_) RefreshActions();
    });
    idle_->start();
    // This has to follow CreateActions, because it finds the actions by name. With no types given,
    // the actions for new blocks stay hidden until the host names its types.
    SetEditableBlockTypes({});
    RefreshActions();
}

// Undoes the links the constructor made, so that neither the window object nor the document calls
// into widgets being destroyed.
Tfilelistform::~Tfilelistform() {
    window_.Progress = nullptr;
    window_.Document().OnModified = nullptr;
    list_->SetDocument(nullptr);
}

// Returns null for an unknown name, so callers test the result before use.
QAction* Tfilelistform::Action(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Each action is stored under its name, which must be unique: a second one would replace the first
// in actions_. The action is returned so that the caller can add a shortcut.
QAction* Tfilelistform::AddAction(const char* name, const QString& caption, const char* hint, const QIcon& icon,
                                  std::function<void()> handler) {
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromLatin1(hint));
    a->setStatusTip(QString::fromLatin1(hint));
    // The flag is set after the handler whatever it did, so handlers need not ask for a refresh
    // themselves.
    connect(a, &QAction::triggered, this, [this, handler] {
        handler();
        needsRefresh_ = true;
    });
    toolbar_->addAction(a);
    // Adding it to the form as well ties the shortcut to the whole window and not just to the
    // toolbar.
    addAction(a);
    actions_[name] = a;
    return a;
}

void Tfilelistform::CreateActions() {
    // The pictures are made when the window first shows them, not when Quillmere starts.
    // The block pictures in the sizes of the three scalings, so the toolbar shows them at its size.
    auto block = [](blocktypes t) {
        const int ordinal = static_cast<int>(t);
        return DeferredIcon([ordinal] {
            QIcon icon;
            for (Ticonscaling s : {ics_small, ics_medium, ics_large}) icon.addPixmap(DrawBlockIconPixmap(ordinal, IconSizeOf(s)));
            return icon;
        });
    };
    // The picture may be asked for much later, so the form is held by a QPointer, with the
    // application's style as fallback once the form is gone.
    auto standard = [form = QPointer<Tfilelistform>(this)](QStyle::StandardPixmap sp) {
        return DeferredIcon([form, sp] { return (form ? form->style() : QApplication::style())->standardIcon(sp); });
    };
    auto theme = [](const QString& name) { return DeferredIcon([name] { return QIcon::fromTheme(name); }); };
    // The lambdas below capture w by reference; it names the member object, not a local copy, so
    // they stay valid after this method returns.
    TFileWindow& w = window_;
    // Relies on new blocks being appended: with 5 blocks before and one added, the count is 6 and
    // row 5 is opened. Call it only after the block has been added.
    auto openLast = [this] { window_.SelectAndOpenBlock(window_.Document().BlockCount() - 1); };

    AddAction("EditCopyAction", QStringLiteral("&Copy"), "copies the current selected datablock to the clipboard",
              theme(QStringLiteral("edit-copy")), [this] { Copy(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    AddAction("EditCutAction", QStringLiteral("Cu&t"), "cuts the current selected block to the clipboard",
              theme(QStringLiteral("edit-cut")), [this] { Cut(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    AddAction("EditPasteAction", QStringLiteral("&Paste"), "pastes the content of the clipboard at the end of the list",
              theme(QStringLiteral("edit-paste")), [this] { Paste(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    toolbar_->addSeparator();
    AddAction("CreateProgramHeaderAction", QString(), "adds a new program header at the end of the list",
              block(tapeprogramheader), [&w, openLast] {
                  // The same call serves the header and the datablock action; awHeader or awBlock
                  // chooses between them.
                  w.AddProgramHeaderAndBlock(false, awHeader, true, invalidfile);
                  openLast();
              });
    AddAction("CreateScreensHeaderAction", QString(), "adds a new SCREEN$ header at the end of the list",
              block(tapescreensheader), [&w, openLast] {
                  w.AddScreenHeaderAndBlock(false, awHeader, true, 1, invalidfile, false);
                  openLast();
              });
    AddAction("CreateProgramBlockAction", QString(), "adds a new, empty program datablock at the end of the list",
              block(programblock), [&w, openLast] {
                  w.AddProgramHeaderAndBlock(false, awBlock, true, invalidfile);
                  openLast();
              });
    AddAction("CreateVariablesBlockAction", QString(), "adds a new, empty variables datablock at the end of the list",
              block(varsblock), [&w, openLast] {
                  w.AddVariablesHeaderAndBlock(false, awBlock, true, invalidfile);
                  openLast();
              });
    AddAction("CreateScreensBlockAction", QString(), "adds a new, empty SCREEN$ datablock at the end of the list",
              block(screensblock), [&w, openLast] {
                  w.AddScreenHeaderAndBlock(false, awBlock, true, 1, invalidfile, false);
                  openLast();
              });
    AddAction("CreateTimexScreensBlockAction", QString(), "adds a new, empty Timex screen datablock at the end of the list",
              block(timexhicolorscreensblock), [&w, openLast] {
                  // The host may not have set OnGetFileType, so it is tested before the call;
                  // without it the value 3 is used, as for every type but mltfile.
                  const bool mlt = w.OnGetFileType && w.OnGetFileType() == mltfile;
                  w.AddScreenHeaderAndBlock(false, awBlock, true, mlt ? 7 : 3, invalidfile, false);
                  openLast();
              });
    AddAction("CreateCharMapHeaderAction", QString(), "adds a new image format header", block(imageformatdescription),
              [&w, openLast] {
                  w.AddCharMapHeaderAndBlock(false, awHeader, true, false, -1, -1, std::string());
                  openLast();
              });
    AddAction("CreateColouredCharMapAction", QString(), "adds a new, empty coloured image", block(colouredcharmap),
              [&w, openLast] {
                  w.AddCharMapHeaderAndBlock(false, awBlock, true, false, -1, -1, std::string());
                  openLast();
              });
    AddAction("CreateTransparentCharMapAction", QString(), "adds a new, transparent image", block(transparentcharmap),
              [&w, openLast] {
                  w.AddCharMapHeaderAndBlock(false, awBlock, true, true, -1, -1, std::string());
                  openLast();
              });
    AddAction("TransformAction", QString(), "change image type from coloured to transparent and vice versa",
              standard(QStyle::SP_BrowserReload), [&w] { w.TransformSelectedBlock(); });
    AddAction("CreateCtileBlockAction", QString(), "adds a new, empty Bifrost*ColorTile datablock at the end of the list",
              block(ctileblock), [&w, openLast] {
                  w.AddCtileBlocks(false, true, 1, 56);
                  openLast();
              });
    AddAction("CreateBtileBlockAction", QString(), "adds a new, empty Nirvana color tile datablock at the end of the list",
              block(btileblock), [&w, openLast] {
                  w.AddBtileBlocks(false, true, 1, 56);
                  openLast();
              });
    toolbar_->addSeparator();
    AddAction("DeleteAction", QString(), "deletes the selected datablock", standard(QStyle::SP_TrashIcon),
              [this] { Delete(); });
    toolbar_->addSeparator();
    AddAction("MoveDownAction", QString(), "moves the current selection down", standard(QStyle::SP_ArrowDown),
              [&w] { w.MoveSelectionDown(); });
    AddAction("MoveUpAction", QString(), "moves the current selection up", standard(QStyle::SP_ArrowUp),
              [&w] { w.MoveSelectionUp(); });
    toolbar_->addSeparator();
    AddAction("ExplodeAction", QStringLiteral("Explode block"), "explodes the selected meta block", block(metablock),
              [&w] { w.ExplodeSelectedBlock(); });
    toolbar_->addSeparator();
    AddAction("ComposeAction", QString(), "creates a new datablock with the datablock composer",
              standard(QStyle::SP_FileDialogNewFolder), [&w] { w.ComposeNewBlocks(); });
    AddAction("AddTurboDataAction", QString(), "appends a turbo data to the datablock",
              standard(QStyle::SP_MediaSeekForward), [this] {
                  // The window is notified only when the dialog returns true.
                  if (AppendTurboDatablock(static_cast<int>(scaling_), window_.Document())) window_.Notify();
              });
    AddAction("ModifyAction", QString(), "modifies the selected datablock", standard(QStyle::SP_FileDialogDetailedView),
              [this] {
                  if (EditSelectedDatablock(composerDisplayMode_, static_cast<int>(scaling_), window_.Document()))
                      window_.Notify();
              });
    AddAction("ModifyWithQuillmereAction", QString(), "modifies the datablock with Quillmere", block(programblock),
              [this] { ModifyWithModule(4); });
    AddAction("ModifyWithDapplewispAction", QString(), "modifies the datablock with Dapplewisp", block(screensblock),
              [this] { ModifyWithModule(3); });
    toolbar_->addSeparator();
    AddAction("HeaderChangerAction", QString(), "opens the header changer", block(dskprogramheader), [this] {
        TFileWindow& fw = window_;
        // Both callbacks are needed: one gives the file type, the other lets the host refuse.
        // Nothing is changed when it refuses.
        if (!fw.OnGetFileType || !fw.OnConfirmLeave) return;
        const filetypes type = fw.OnGetFileType();
        if (!fw.OnConfirmLeave()) return;
        // One header changer for the window's life, so it keeps the choice of the last call.
        if (!headerChanger_) headerChanger_ = new THeaderChangerForm(this);
        THeaderChangerForm* changer = headerChanger_;
        // The form is kept between calls, so the current scaling has to be given to it each time.
        changer->SetIconScaling(scaling_);
        TProgressbarForm progress(this);
        if (ChangeBlockHeaders(static_cast<int>(scaling_), fw.Document(), type,
                               [changer](int& group) { return changer->Execute(group); }, &progress))
            fw.Notify();
    });
}

// Shows the creation actions in groups according to the types the host can edit. The host must set
// OnGetFileType and OnConfirmLeave before this call, because the header changer's visibility is
// decided only here.
void Tfilelistform::SetEditableBlockTypes(const Tblockarray& types) {
    window_.SetEditableBlockTypes(types);
    const bool screens = BlockTypeInArray(screensblock, types);
    const bool programs = BlockTypeInArray(programblock, types);
    const bool maps = BlockTypeInArray(colouredcharmap, types) || BlockTypeInArray(transparentcharmap, types);
    const bool tiles = BlockTypeInArray(ctileblock, types);
    auto show = [this](const char* name, bool on) {
        if (QAction* a = Action(name)) a->setVisible(on);
    };
    show("CreateScreensHeaderAction", screens);
    show("CreateScreensBlockAction", screens);
    show("CreateTimexScreensBlockAction", screens);
    show("CreateProgramHeaderAction", programs);
    show("CreateProgramBlockAction", programs);
    show("CreateVariablesBlockAction", programs);
    show("CreateCharMapHeaderAction", maps);
    show("CreateColouredCharMapAction", maps);
    show("CreateTransparentCharMapAction", maps);
    show("TransformAction", maps);
    show("CreateCtileBlockAction", tiles);
    show("CreateBtileBlockAction", tiles);
    // Visible and enabled are decided separately: with screensblock but not
    // timexhicolorscreensblock in the list, the Timex action shows but is greyed. RefreshActions
    // does not touch this state.
    if (QAction* a = Action("CreateTimexScreensBlockAction"))
        a->setEnabled(BlockTypeInArray(timexhicolorscreensblock, types));
    show("HeaderChangerAction", window_.OnGetFileType && window_.OnConfirmLeave);
}

void Tfilelistform::SetVisualBlockTypes(const Tblockarray& types) { visual_->SetBlockTypes(types); }

// Rebuilds the tabs and goes back to the list page, so a page whose tab has gone cannot stay in
// view.
void Tfilelistform::SetShowVisualBlocks(bool value) {
    if (value == showVisualBlocks_) return;
    showVisualBlocks_ = value;
    // Removing and adding tabs would otherwise switch pages on the way. As the signal is blocked,
    // the page is set by hand at the end.
    QSignalBlocker block(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->addTab(QStringLiteral("all blocks list"));
    if (value) tabs_->addTab(QStringLiteral("visual blocks list"));
    tabs_->setCurrentIndex(0);
    pages_->setCurrentIndex(0);
}

void Tfilelistform::SetVisualInfoVisible(bool visible) { visualInfo_->setVisible(visible); }

// The geometry and the old scaling are read before the resizer runs, since it may change both and
// FollowScaling needs the values from before.
void Tfilelistform::SetIconScaling(Ticonscaling scaling) {
    scaling_ = scaling;
    const QRect before = geometry();
    const Ticonscaling was = resizer_->IconScaling();
    resizer_->SetIconScaling(scaling);
    // Before the first show the resizer only remembers the scaling; it is applied then.
    if (resizer_->IconScaling() != was) FollowScaling(before, was, false);
    window_.Document().SetIconScaling(scaling);
    // Adding 0.5 before the cast rounds to the nearest pixel: at medium the spacing of 16 by 20
    // becomes 24 by 30 and the icons of 120 by 96 become 180 by 144.
    const double f = scaling == ics_large ? 2.0 : scaling == ics_medium ? 1.5 : 1.0;
    visual_->SetSpacingWidth(static_cast<int>(16 * f + 0.5));
    visual_->SetSpacingHeight(static_cast<int>(20 * f + 0.5));
    visual_->SetIconWidth(static_cast<int>(120 * f + 0.5));
    visual_->SetIconHeight(static_cast<int>(96 * f + 0.5));
}

// Only a change from hidden to shown gets special treatment. The first show goes beside the owner
// unless the host has already placed the window; later shows keep the last place.
void Tfilelistform::setVisible(bool visible) {
    if (!visible || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    const QRect before = geometry();
    // Qt sets WA_Moved once a window has been given a position. It is read before showing, since
    // the resizer moves the window during the show and the flag would then say nothing about the
    // host.
    const bool place = !shownBefore_ && !testAttribute(Qt::WA_Moved);
    const bool hostSized = !shownBefore_ && testAttribute(Qt::WA_Moved);
    const Ticonscaling was = resizer_->IconScaling();
    QWidget::setVisible(true);  // the resizer applies a pending scaling now, and centres the window
    shownBefore_ = true;
    if (hostSized) setGeometry(before);  // a place the host gave (the one it stored) stays
    else FollowScaling(before, was, place);
}

// Scales the size from before by the ratio of new to old scaling, then places the window: a ratio
// of 1.5 turns 720 by 360 into 1080 by 540. An unchanged scaling gives 1 and keeps the size, apart
// from the limits below.
void Tfilelistform::FollowScaling(const QRect& before, Ticonscaling was, bool besideOwner) {
    const double ratio = static_cast<double>(ScaleFactorOf(resizer_->IconScaling()) / ScaleFactorOf(was));
    QSize size(static_cast<int>(std::lround(before.width() * ratio)), static_cast<int>(std::lround(before.height() * ratio)));
    // The minimum is applied first and the screen limit second, so on a small screen the screen
    // wins.
    size = size.expandedTo(minimumSizeHint());
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // Leaves 16 by 40 pixels of the screen free, as the size does not include the window frame:
    // 1920 by 1040 available allows at most 1904 by 1000.
    if (screen) size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    if (besideOwner) {
        setGeometry(PlaceBesideOwner(size));
        return;
    }
    QRect r(before.topLeft(), size);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // std::clamp requires that the upper bound is not below the lower one; the inner max
        // ensures this for a window wider than the screen, which then starts at the left edge.
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height())));
    }
    setGeometry(r);
}

// Returns the geometry without the frame, as setGeometry expects, while the fitting is done with
// the frame included. The size may come back smaller when no side has enough room.
QRect Tfilelistform::PlaceBesideOwner(QSize size) const {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen) return QRect(pos(), size);
    const QRect area = screen->availableGeometry();
    // Without a visible owner the window is centred; the max with 0 keeps its top left corner on
    // the screen when it is larger than the area.
    if (!owner || !owner->isVisible()) {
        return QRect(area.left() + std::max(0, (area.width() - size.width()) / 2),
                     area.top() + std::max(0, (area.height() - size.height()) / 2), size.width(), size.height());
    }
    // The differences between these two rectangles give the thickness of the owner's frame on each
    // side.
    const QRect of = owner->frameGeometry();
    const QRect og = owner->geometry();
    // This window's frame taken to be as thick as the owner's.
    const QMargins frame(og.left() - of.left(), og.top() - of.top(), of.right() - og.right(), of.bottom() - og.bottom());
    auto inner = [&frame](const QRect& outer) { return outer.marginsRemoved(frame); };
    QSize outer = size.grownBy(frame);
    // Beside the owner's frame, moved along its edge as far as the screen needs.
    const int top = std::clamp(of.top(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1));
    // QRect's right and bottom are the last pixels inside, hence the +1: for an area from 0 to
    // 1919 and a width of 722 the largest left is 1198, which ends exactly at 1919.
    const int left = std::clamp(of.left(), area.left(), std::max(area.left(), area.right() - outer.width() + 1));
    // The order is the order of preference, and the first place that lies wholly on the screen is
    // taken.
    const QRect candidates[4] = {
        QRect(QPoint(of.right() + 1, top), outer),             // right
        QRect(QPoint(of.left() - outer.width(), top), outer),  // left
        QRect(QPoint(left, of.bottom() + 1), outer),           // below
        QRect(QPoint(left, of.top() - outer.height()), outer)  // above
    };
    for (const QRect& c : candidates)
        if (area.contains(c)) return inner(c);
    // No side holds the full window, so the wider of left and right is used with a reduced width.
    // With 500 pixels right of the owner and 100 left, a window 722 wide is cut to 500 and placed
    // right.
    const int roomRight = area.right() - of.right(), roomLeft = of.left() - area.left();
    constexpr int kNarrowest = 360;  // the first columns still show
    // The min lets a window that is itself narrower than 360 still use a side that holds it.
    if (std::max(roomLeft, roomRight) >= std::min(kNarrowest, outer.width())) {
        outer.setWidth(std::min(outer.width(), std::max(roomLeft, roomRight)));
        // Equal room on both sides goes to the right. The width is cut before this line because
        // the left position depends on it.
        const int x = roomRight >= roomLeft ? of.right() + 1 : of.left() - outer.width();
        return inner(QRect(QPoint(x, top), outer));
    }
    // Over the owner's lower part: its menu bar and first rows stay in sight.
    const int lowest = og.top() + og.height() / 3;
    // The window sits at the bottom of the screen but never starts above the owner's upper third.
    // With a screen bottom of 1039 and lowest at 330, a height of 391 gives y = 649, while 800
    // gives y = 330 and is cut to 710.
    const int y = std::max(lowest, area.bottom() - outer.height() + 1);
    return inner(QRect(QPoint(left, y), QSize(outer.width(), std::min(outer.height(), area.bottom() - y + 1))));
}

// The row count is updated at once, so the list does not ask for rows that are gone; the rest can
// wait for the timer.
void Tfilelistform::DocumentChanged() {
    list_->SetItemCount(window_.Document().BlockCount());
    needsRefresh_ = true;
}

// The flag is cleared first, so a change reported during the refresh is kept for the next tick
// instead of being lost.
void Tfilelistform::RefreshActions() {
    needsRefresh_ = false;
    visual_->Update();
    list_->viewport()->update();
    const TFileWindowActions a = window_.ActionStates(ClipboardHasBlocks());
    auto set = [this](const char* name, bool on) {
        if (QAction* act = Action(name)) act->setEnabled(on);
    };
    set("EditCopyAction", a.copy);
    set("EditCutAction", a.cut);
    set("EditPasteAction", a.paste);
    set("DeleteAction", a.del);
    set("MoveUpAction", a.moveUp);
    set("MoveDownAction", a.moveDown);
    set("ModifyAction", a.modify);
    set("ExplodeAction", a.explode);
    set("TransformAction", a.transform);
    set("AddTurboDataAction", a.addTurboData);
    set("HeaderChangerAction", a.headerChanger);
    set("ComposeAction", true);
    // These two are hidden, not greyed, when the block does not suit them.
    if (QAction* q = Action("ModifyWithQuillmereAction")) q->setVisible(a.modifyWithBasicEditor);
    if (QAction* d = Action("ModifyWithDapplewispAction")) d->setVisible(a.modifyWithPictureEditor);
}

// The selection is gathered in a temporary document. If it is empty, the clipboard keeps its old
// content.
void Tfilelistform::Copy() {
    TSpectrumFile copy;
    window_.CopySelection(copy);
    if (copy.BlockCount() > 0) CopyBlocksToClipboard(copy);
}

// The edited block may not be deleted, so the test comes before the copy: a refused cut leaves
// both the list and the clipboard unchanged.
void Tfilelistform::Cut() {
    if (window_.EditedBlockInSelection()) {
        UserInterface().ShowMessage(EditedBlockNotDeletableMessage);
        return;
    }
    Copy();
    Delete();
}

// The clipboard is read into a temporary document first, so window_ is not touched when nothing
// could be read from it.
void Tfilelistform::Paste() {
    TSpectrumFile clip;
    if (PasteBlocksFromClipboard(clip)) window_.PasteBlocks(clip);
}

void Tfilelistform::Delete() { window_.DeleteSelection(); }

// Works on the first selected row only and does nothing without a selection. A module whose
// program cannot be found leads to a message.
void Tfilelistform::ModifyWithModule(int module) {
    const int row = list_->FirstSelectedRow();
    if (row < 0) return;
    std::string path;
    if (!GetModuleExePath(module, path)) {
        std::string text = ModuleMissingMessage;
        // The message text must contain %s, because replace throws if find returns npos.
        text.replace(text.find("%s"), 2, GetModuleDisplayName(module));
        UserInterface().ShowMessage(text);
        return;
    }
    TExternalApplicationForm dialog(this, scaling_);
    // The external program changes the document through the pointer given below, so the window is
    // told each time a block has been replaced.
    dialog.OnBlockReplaced = [this] { window_.Notify(); };
    dialog.Execute(path, module, row, &window_.Document());
}

// Closing only hides the window, so its place, its tabs and the header changer's last choice
// survive until it is shown again. OnClose runs after hiding and is optional.
void Tfilelistform::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (OnClose) OnClose();
}

}  // namespace vc::quill

/*
 * Runs the editor's main window, joining the document, the row painter, the menus and the stored
 * settings. A command changes the document, Relayout measures the rows, and a bit set in
 * repaintRequest_ makes the idle work paint them into an off-screen image that the paint box
 * copies to the screen. Bit 1 of that request also scrolls the caret into view, while bit 2 only
 * repaints. A key goes through KeyDown first, and its text reaches KeyPress only if KeyDown left
 * it unhandled. Settings are read at the first activation, once the command line has fixed the
 * start mode, and written once at closing.
 */
#include "quillmere/window/quillmainform.h"

#include <cmath>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "controls/colourgrids.h"
#include "controls/formresizing.h"
#include "formats/screen/basickeywords.h"
#include "formats/screen/basicnumber.h"
#include "controls/listcolumns.h"
#include "controls/pathtext.h"
#include "model/filetypetable.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "quillmere/editor/keywordhelp.h"
#include "quillmere/editor/syntaxcheck.h"
#include "quillmere/window/analysisform.h"
#include "quillmere/window/builtincharset.h"
#include "quillmere/tools/chartools.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/mainbars.h"
#include "quillmere/window/mainextras.h"
#include "quillmere/window/sinclairkeys.h"
#include "quillmere/window/virtualkeyboard.h"
#include "suite/externalappform.h"
#include "suite/suitemessaging.h"

namespace vc::quill {
namespace {

// The document, the settings and file names use std::string in the local 8-bit encoding, and these
// two convert at the border to Qt. Q reads up to the first zero byte, so it suits names and texts
// but not rows of items, which may hold zeros.
std::string S(const QString& s) { return s.toLocal8Bit().toStdString(); }
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
// The caret is itself an item in the text of its row. Even an empty document therefore has one
// row, holding this byte.
const char kCursorItem = static_cast<char>(item::Cursor);

}  // namespace

// Sub key 0 takes the program's path, 1 the settings, window places and recent files, and 2 the
// layout of the toolbars. Reading and writing both build their keys here, so they meet in the same
// place.
std::string QuillmereModuleKey(int startMode, int subKey) {
    // The suite finds the program's "Path" under the module's own key, so every setting lives there.
    return GetModuleSettingsKey(smQuillmere, subKey, startMode);
}

// Turns a Spectrum screen into rows of 8 x 8 block items, each row ended by '\r', the last one
// included. A plain block takes 9 bytes (code and eight pixel lines), a coloured one 10 with its
// attribute. A quarter or three-quarter turn gives 32 rows of 24 blocks instead of 24 rows of 32.
// With a wrong size only error is written and items stays as it was.
bool ScreenToBlockItems(const std::string& screen, bool coloured, int rotation, std::string& items,
                        std::string& error) {
    // 6912 bytes are 6144 of pixels and 768 attributes, one for each of the 32 x 24 cells. The
    // index sums below rely on this exact size.
    if (screen.size() != 6912) {
        error = "Screen file must be standard ZX-Spectrum format!";
        return false;
    }
    auto cell = [&](int col, int row, uint8_t out[8]) {
        const int third = row / 8, r = row % 8;
        for (int line = 0; line < 8; ++line)
            out[line] = static_cast<uint8_t>(screen[static_cast<size_t>(third * 2048 + line * 256 + r * 32 + col)]);
    };
    auto turn = [](uint8_t b[8]) {  // a quarter clockwise: new (x, y) = old (y, 7 - x)
        // Built in a second array, because every new line gathers one column from all eight old
        // lines. The old top left pixel ends at the top right.
        uint8_t t[8] = {};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (b[7 - x] & (0x80 >> y)) t[y] |= static_cast<uint8_t>(0x80 >> x);
        std::copy(t, t + 8, b);
    };
    auto put = [&](int col, int row) {
        uint8_t b[8];
        cell(col, row, b);
        for (int i = 0; i < rotation; ++i) turn(b);
        items += static_cast<char>(coloured ? item::ColouredBlock8x8 : item::Block8x8);
        items.append(reinterpret_cast<const char*>(b), 8);
        // The attributes follow the pixels in plain row order. A turn moves a cell but does not
        // change its colours, so the byte is copied as it is.
        if (coloured) items += screen[static_cast<size_t>(6144 + row * 32 + col)];
    };
    items.clear();
    // Keeps the number of quarter turns in 0 to 3: 5 becomes 1 and -1 becomes 3. put sees the
    // reduced value too, since it captures rotation by reference.
    rotation &= 3;
    // put turns the pixels inside a cell, and the order of the loops turns the grid of cells to
    // match. For one quarter clockwise the first row of the result is the left column of the
    // screen read from the bottom up.
    if (rotation == 0)
        for (int row = 0; row < 24; ++row, items += '\r')
            for (int col = 0; col < 32; ++col) put(col, row);
    else if (rotation == 1)
        for (int col = 0; col < 32; ++col, items += '\r')
            for (int row = 23; row >= 0; --row) put(col, row);
    else if (rotation == 2)
        for (int row = 23; row >= 0; --row, items += '\r')
            for (int col = 31; col >= 0; --col) put(col, row);
    else
        for (int col = 31; col >= 0; --col, items += '\r')
            for (int row = 0; row < 24; ++row) put(col, row);
    return true;
}

// ---- the paint box ------------------------------------------------------------------------------

TEditorView::TEditorView(Tmainform* form) : QWidget(form), form_(form) {
    setObjectName(QStringLiteral("PaintBox1"));
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole widget with the buffer, so Qt need not clear the background
    // first, which could show as flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 64);
}

void TEditorView::paintEvent(QPaintEvent*) {
    // Painting normally just copies the buffer. When its size does not fit the widget it is
    // painted afresh, and without yielding to held keys, so that no part is left undrawn.
    if (form_->BackBuffer().size() != size()) form_->RepaintEditor(false);
    QPainter p(this);
    p.drawImage(0, 0, form_->BackBuffer());
}

void TEditorView::resizeEvent(QResizeEvent*) {
    // The layout comes first because it hands the painter the new width and height of the view,
    // against which the rows are measured.
    form_->Relayout();
    form_->RepaintEditor(false);
}

void TEditorView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) form_->MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}
void TEditorView::mouseMoveEvent(QMouseEvent* e) {
    form_->MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}
void TEditorView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) form_->MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}

// ---- creation -----------------------------------------------------------------------------------

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QString::fromLatin1(QuillmereWindowTitle));
    clock_.start();
    documentName_ = std::make_unique<TSpectrumFileName>([this](TSpectrumFileName&) { FileNameChanged(); });
    documentName_->SetFileType(qmefile);  // the editor's own document

    // The built-in set, with "quillmere.chr" of the program folder laid over it.
    builtInCharset_ = vc::quill::BuiltInCharset();
    QFile chr(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmere.chr"));
    // At most 2048 bytes are read however long the file is. When it cannot be opened the built-in
    // set stays in use unchanged.
    if (chr.open(QIODevice::ReadOnly)) builtInCharset_ = CharsetWithOverride(chr.read(2048).toStdString());
    painter_.builtInCharset = builtInCharset_;
    // The document asks the painter for the measures of its rows. The destructor takes this
    // pointer back.
    doc_.SetMetrics(&painter_);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("EditorPanel"));
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    view_ = new TEditorView(this);
    hBar_ = new QScrollBar(Qt::Horizontal, central);
    hBar_->setObjectName(QStringLiteral("ScrollBar1"));
    vBar_ = new QScrollBar(Qt::Vertical, central);
    vBar_->setObjectName(QStringLiteral("ScrollBar2"));
    grid->addWidget(view_, 0, 0);
    grid->addWidget(vBar_, 0, 1);
    grid->addWidget(hBar_, 1, 0);
    setCentralWidget(central);
    view_->setFocus();
    // A move of a bar by the user repaints at once instead of waiting for the idle work.
    // UpdateScrollBars and ScrollCaretIntoView block these signals while they set the bars;
    // otherwise a repaint, which ends by updating the bars, could start another one.
    connect(hBar_, &QScrollBar::valueChanged, this, [this](int v) {
        painter_.hOffset = v;
        RepaintEditor(false);
    });
    connect(vBar_, &QScrollBar::valueChanged, this, [this](int v) {
        vOffset_ = v;
        RepaintEditor(false);
    });

    // The order counts from here on: CreateActions calls into fileCommands_, the bars are built
    // over actions the menus already hold, and the resizer is given the image list of the bars.
    fileCommands_ = new TFileCommands(*this);
    CreateActions();
    CreateStatusBar();
    extras_ = new TMainExtras(*this);
    bars_ = new TMainBars(*this);
    resizer_ = new TMainformResizing(this);
    resizer_->AddImageList(&bars_->Images());
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        SizeColourPickers(IconSizeOf(scaling));
        bars_->AfterScaling(scaling);
        extras_->AfterScaling(scaling);
    };
    resize(738, 533);

    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(200);
    // Asks for a repaint with bit 2 only, so a view scrolled away from the caret stays put while
    // colours flash. The timer's own event passes the application's event filter, which arms the
    // idle work that answers the request.
    connect(flashTimer_, &QTimer::timeout, this, [this] {
        painter_.flashPhase = !painter_.flashPhase;
        repaintRequest_ |= 2;
    });
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setInterval(60);
    // Scrolls while a selection is dragged near or beyond an edge, faster the farther out the
    // mouse is. In a view 400 pixels high, y = 410 moves the bar by 410 - 395 = 15 every 60 ms,
    // and y = 2 moves it back by 3. MouseMove stores positions outside the view for this purpose.
    connect(scrollTimer_, &QTimer::timeout, this, [this] {
        if (!painter_.mouseSelecting) return;
        const int w = view_->width(), h = view_->height();
        if (mouseX_ <= 4) hBar_->setValue(hBar_->value() - (5 - mouseX_));
        else if (mouseX_ > w - 5) hBar_->setValue(hBar_->value() + mouseX_ - (w - 5));
        if (mouseY_ <= 4) vBar_->setValue(vBar_->value() - (5 - mouseY_));
        else if (mouseY_ > h - 5) vBar_->setValue(vBar_->value() + mouseY_ - (h - 5));
    });
    scrollTimer_->start();
    // Idle work: a pending repaint runs when the event queue is empty.
    // Idle work runs once after each batch of events (the event filter arms it), not on a clock, so
    // an idle window sleeps and a key's repaint follows at once.
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, &Tmainform::OnIdle);
    idleTimer_->start();
    // Installed on the application, not on this window, because the key table and the idle work
    // need the events of every window of the program.
    qApp->installEventFilter(this);

    // Comes after everything is made, since setting the mode touches the menus, the token actions,
    // the painter and the scaling of the status button.
    SetEditorMode(emText);
    ApplyViewSettings();
    FileNameChanged();
}

Tmainform::~Tmainform() {
    // Goes first, so that events sent while the window is torn down no longer reach eventFilter.
    qApp->removeEventFilter(this);
    // The document and the painter are destroyed one after the other, so the document lets go of
    // the painter beforehand.
    doc_.SetMetrics(nullptr);
}

// Fills the menu bar and ties each action to its command. The object names are more than labels:
// the toolbars look up the window's actions by name, so renaming one here cuts it off there.
void Tmainform::CreateActions() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* fresh = file->addMenu(QStringLiteral("&New"));
    newMenu_ = fresh;
    for (auto [caption, mode] : {std::pair{"&Basic program", emBasic}, std::pair{"&Variables listing", emVariables},
                                 std::pair{"&Text", emText}})
        fresh->addAction(QString::fromLatin1(caption), this, [this, mode] {
            // A false answer from AskSaveChanges stops the command before anything is replaced,
            // just as it stops the closing of the window.
            if (fileCommands_->AskSaveChanges()) fileCommands_->NewDocument(qmefile, mode);
        });
    file->addSeparator();
    QAction* exitAction = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exitAction->setObjectName(QStringLiteral("ExitAction"));
    fileCommands_->AddFileActions(file, exitAction);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setToolTipsVisible(true);  // the undo and redo hints; items without a hint show none
    undoAction_ = edit->addAction(QStringLiteral("&Undo"), this, [this] {
        // An undo step may change the number and the size of rows, so they are laid out before the
        // repaint is asked for. Bit 1 then brings the caret back into view.
        doc_.UndoStep();
        Relayout();
        repaintRequest_ |= 1;
    });
    redoAction_ = edit->addAction(QStringLiteral("&Redo"), this, [this] {
        doc_.RedoStep();
        Relayout();
        repaintRequest_ |= 1;
    });
    undoAction_->setObjectName(QStringLiteral("EditUndoAction"));
    redoAction_->setObjectName(QStringLiteral("EditRedoAction"));
    edit->addAction(QStringLiteral("Select &all"), this, [this] {
        doc_.SelectAll();
        // Only bit 2: the rows keep their measures, and the view should not jump to the caret
        // because everything became selected.
        repaintRequest_ |= 2;
    })->setObjectName(QStringLiteral("EditSelectAllAction"));
    fileCommands_->AddEditActions(edit);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    showColoursAction_ = viewMenu->addAction(QStringLiteral("Show &colours"));
    showColoursAction_->setObjectName(QStringLiteral("ShowColoursAction"));
    showColoursAction_->setCheckable(true);
    // The checkable actions listen to triggered and not to toggled. setChecked, which
    // ApplyViewSettings and UpdateStatus use to show a state, emits only toggled, so showing a
    // state does not run the command again.
    connect(showColoursAction_, &QAction::triggered, this, [this](bool on) { SetShowColours(on); });
    showControlCodesAction_ = viewMenu->addAction(QStringLiteral("Show control c&odes"));
    showControlCodesAction_->setObjectName(QStringLiteral("ShowControlCodesAction"));
    showControlCodesAction_->setCheckable(true);
    connect(showControlCodesAction_, &QAction::triggered, this, [this](bool on) { SetShowControlCodes(on); });
    basicFontAction_ = viewMenu->addAction(QStringLiteral("Toggle &Basic font"));
    basicFontAction_->setObjectName(QStringLiteral("BasicFontAction"));
    basicFontAction_->setCheckable(true);
    connect(basicFontAction_, &QAction::triggered, this, [this](bool on) { SetUseSinclairFont(on); });
    QAction* raster = viewMenu->addAction(QStringLiteral("Show raster &jump on 8x8 blocks"));
    raster->setObjectName(QStringLiteral("ShowRasterJumpAction"));
    raster->setCheckable(true);
    connect(raster, &QAction::triggered, this, [this](bool on) {
        settings_.ShowRasterJumpsFor8x8Blocks = on;
        ApplyViewSettings();
    });
    QMenu* wide = viewMenu->addMenu(QStringLiteral("&Wideness"));
    QMenu* small = viewMenu->addMenu(QStringLiteral("S&mallness"));
    auto* wideGroup = new QActionGroup(this);
    auto* smallGroup = new QActionGroup(this);
    for (int f = 0; f <= 1; ++f) {
        QAction* w = wide->addAction(f ? QStringLiteral("* 2") : QStringLiteral("* 1.5"), this, [this, f] {
            settings_.WidenessFactor = f;
            ApplyViewSettings();
        });
        QAction* m = small->addAction(f ? QStringLiteral("* 0.5") : QStringLiteral("* 0.67"), this, [this, f] {
            settings_.SmallnessFactor = f;
            ApplyViewSettings();
        });
        w->setCheckable(true);
        m->setCheckable(true);
        wideGroup->addAction(w);
        smallGroup->addAction(m);
    }
    // The stored factor is also the place of its entry in the menu, 0 for the first and 1 for the
    // second. The entries must keep this order, and ReadSettings lets no other value through.
    connect(wide, &QMenu::aboutToShow, this, [this, wide] { wide->actions()[settings_.WidenessFactor]->setChecked(true); });
    connect(small, &QMenu::aboutToShow, this, [this, small] { small->actions()[settings_.SmallnessFactor]->setChecked(true); });
    QMenu* zoom = viewMenu->addMenu(QStringLiteral("&Zoom"));
    auto* zoomGroup = new QActionGroup(this);
    for (int z = 1; z <= 8; ++z) {
        QAction* a = zoom->addAction(QStringLiteral("%1 %").arg(z * 100), this, [this, z] { SetZoom(z); });
        a->setCheckable(true);
        zoomGroup->addAction(a);
        // Slot 0 belongs to 100 %, so the action of zoom z is found at z - 1.
        zoomActions_[static_cast<size_t>(z - 1)] = a;
    }

    basicEditMenu_ = menuBar()->addMenu(QStringLiteral("&Basic Edit"));
    replaceTokensAction_ = basicEditMenu_->addAction(QStringLiteral("&Replace tokens at editing"));
    replaceTokensAction_->setObjectName(QStringLiteral("ReplaceTokensAction"));
    replaceTokensAction_->setCheckable(true);
    connect(replaceTokensAction_, &QAction::triggered, this, [this](bool on) {
        settings_.ReplaceTokensAtEditing = on;
        doc_.ReplaceTokens = on;
    });
    forceLetterModeAction_ = basicEditMenu_->addAction(QStringLiteral("&Force letter mode"));
    forceLetterModeAction_->setObjectName(QStringLiteral("ForceLetterModeAction"));
    forceLetterModeAction_->setCheckable(true);
    connect(forceLetterModeAction_, &QAction::triggered, this, [this](bool on) {
        settings_.ForceLetterMode = on;
        ApplyViewSettings();
    });
    sinclairKeyboardAction_ = basicEditMenu_->addAction(QStringLiteral("Emulate &Sinclair keyboard"));
    sinclairKeyboardAction_->setObjectName(QStringLiteral("SinclairKeyboardAction"));
    sinclairKeyboardAction_->setCheckable(true);
    connect(sinclairKeyboardAction_, &QAction::triggered, this, [this](bool on) {
        // This setting changes no measure of the rows, so the status update is enough and no row
        // is laid out again.
        settings_.EmulateSinclairKeyboard = on;
        UpdateStatus();  // the edit shortcuts follow at once
    });
    AddSyntaxActions(*this, basicEditMenu_);

    QMenu* tokens = menuBar()->addMenu(QStringLiteral("&Tokens"));
    static const char* const names[5] = {"", "&48K BASIC", "&128K BASIC", "Beta BASIC &3", "Beta BASIC &4"};
    for (int d = 1; d <= 4; ++d) {
        // In text mode, choosing the dialect that already holds at the caret passes 0 and so turns
        // it off. In BASIC and variables mode there is always a dialect, so the same choice simply
        // sets it again.
        QAction* a = tokens->addAction(QString::fromLatin1(names[d]), this, [this, d] { SetDialect(doc_.EditorMode == emText && painter_.caret.state.dialect == d ? 0 : d); });
        a->setCheckable(true);
        static const char* const tokenNames[5] = {"", "Tokens48kAction", "Tokens128kAction", "TokensBeta3Action", "TokensBeta4Action"};
        a->setObjectName(QString::fromLatin1(tokenNames[d]));
        tokenActions_[static_cast<size_t>(d)] = a;
    }

    QMenu* attributes = menuBar()->addMenu(QStringLiteral("&Attributes"));
    QToolBar* colourBar = addToolBar(QStringLiteral("Color attribute bar"));
    colourBar->setObjectName(QStringLiteral("ColourBar"));
    // The pickers of the bar hold the colours to apply; the caret's state shows in them.
    colourGrid_ = new TSpectrumColourGrid(colourBar);
    colourGrid_->setToolTip(QStringLiteral("select INK and PAPER colour"));
    brightGrid_ = new TSpectrumBrightFlash(colourBar);
    brightGrid_->SetMode(false);
    brightGrid_->setToolTip(QStringLiteral("select BRIGHT effect"));
    flashGrid_ = new TSpectrumBrightFlash(colourBar);
    flashGrid_->SetMode(true);
    flashGrid_->setToolTip(QStringLiteral("select FLASH effect"));
    colourGrid_->SetBrightGrid(brightGrid_);
    colourGrid_->SetFlashGrid(flashGrid_);
    colourBar->addWidget(colourGrid_);
    colourBar->addWidget(brightGrid_);
    colourBar->addWidget(flashGrid_);
    // A start size for small icons; the pickers are sized again after each change of scaling.
    SizeColourPickers(IconSizeOf(ics_small));
    colourGrid_->OnColourClick = [this](TSpectrumColourGrid&, QToolButton*, Tcolourclickkinds kind) {
        ColourGridColourClick(kind == cck_paper);
    };
    brightGrid_->OnColourClick = [this](TSpectrumBrightFlash&) { EffectClick(item::Bright, brightGrid_->Effect()); };
    flashGrid_->OnColourClick = [this](TSpectrumBrightFlash&) { EffectClick(item::Flash, flashGrid_->Effect()); };
    QMenu* inkMenu = attributes->addMenu(QStringLiteral("&Ink"));
    QMenu* paperMenu = attributes->addMenu(QStringLiteral("&Paper"));
    // The entry after the eight colours stands for transparent. The picker knows it as -1, and
    // SetAttributeAtCursor turns that into 8.
    for (int c = 0; c <= 8; ++c) {
        const QString label = c < 8 ? QString::number(c) : QStringLiteral("8 (transparent)");
        const int value = c < 8 ? c : -1;
        inkMenu->addAction(QStringLiteral("Ink &") + label, this, [this, value] {
            // The picker has to hold the colour before the click is run, because
            // ColourGridColourClick takes no colour but reads both of them from the picker.
            colourGrid_->SetInkColour(value);
            ColourGridColourClick(false);
        })->setObjectName(QStringLiteral("Ink%1Action").arg(c));
        paperMenu->addAction(QStringLiteral("Paper &") + label, this, [this, value] {
            colourGrid_->SetPaperColour(value);
            ColourGridColourClick(true);
        })->setObjectName(QStringLiteral("Paper%1Action").arg(c));
    }
    QMenu* bright = attributes->addMenu(QStringLiteral("&Bright"));
    QMenu* flash = attributes->addMenu(QStringLiteral("&Flash"));
    for (int v : {0, 1, 8}) {
        const QString label = v < 8 ? QString::number(v) : QStringLiteral("8 (transparent)");
        const int effect = v < 8 ? v : -1;
        bright->addAction(QStringLiteral("Bright &") + label, this, [this, effect] {
            // The picker is set as well, so it shows the same effect as the menu entry just
            // chosen.
            brightGrid_->SetEffect(effect);
            EffectClick(item::Bright, effect);
        })->setObjectName(QStringLiteral("Bright%1Action").arg(v));
        flash->addAction(QStringLiteral("Flash &") + label, this, [this, effect] {
            flashGrid_->SetEffect(effect);
            EffectClick(item::Flash, effect);
        })->setObjectName(QStringLiteral("Flash%1Action").arg(v));
    }
    // INVERSE toggles: it shows the caret's state and sets the other one.
    QAction* inverse = attributes->addAction(QStringLiteral("In&verse"));
    inverse->setObjectName(QStringLiteral("InverseAction"));
    inverse->setCheckable(true);
    connect(inverse, &QAction::triggered, this, [this](bool on) { SetAttributeAtCursor(item::Inverse, on ? 1 : 0); });
    QMenu* styles = attributes->addMenu(QStringLiteral("&Text style"));
    static const char* const styleNames[7] = {"&Italic", "&Underline", "&Bold", "&High", "&Low", "&Wide", "&Small"};
    static const char* const styleActionNames[7] = {"ItalicAction",   "UnderlineAction", "BoldAction", "UpperTextAction",
                                                    "LowerTextAction", "WideAction",     "SmallAction"};
    // The place in the list is the bit in the style byte: Italic 0x01, Underline 0x02, Bold 0x04,
    // High 0x08, Low 0x10, Wide 0x20, Small 0x40. Reordering the names would change what the
    // stored style items mean.
    for (int b = 0; b < 7; ++b) {
        QAction* a = styles->addAction(QString::fromLatin1(styleNames[b]));
        a->setObjectName(QString::fromLatin1(styleActionNames[b]));
        a->setCheckable(true);
        styleActions_[static_cast<size_t>(b)] = a;
        connect(a, &QAction::triggered, this, [this, b](bool on) {
            if (doc_.EditorMode != emText) {
                // In BASIC and variables mode Small is the base style of the whole document.
                doc_.SmallStyle = on;
                // The base style goes into the size of the whole text, so no earlier measure of a
                // row holds any longer.
                for (auto& l : doc_.RowLayouts) l.layoutValid = 0;
                Relayout();
                repaintRequest_ |= 1;
                return;
            }
            const uint8_t bit = static_cast<uint8_t>(1 << b);
            // High and Low exclude each other.
            uint8_t mask = bit;
            // Switching High on passes mask 0x18 with value 0x08, which sets High and clears Low
            // in one step. Switching it off passes only its own bit and leaves Low alone.
            if (on && (b == 3 || b == 4)) mask |= static_cast<uint8_t>(b == 3 ? 0x10 : 0x08);
            SetStyle(mask, on ? bit : 0);
        });
    }
    // Normal is checked while no style is in force at the caret.
    QAction* normal = styles->addAction(QStringLiteral("&Normal"), this, [this] { SetStyle(127, 0); });
    normal->setObjectName(QStringLiteral("NormalTextAction"));
    normal->setCheckable(true);
    QMenu* insert = menuBar()->addMenu(QStringLiteral("&Insert"));
    insert->addAction(QStringLiteral("Insert &number code..."), this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Enter integer or floating point number"),
                                                   QStringLiteral("Enter integer or floating point number:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok) InsertNumberCode(text);
    })->setObjectName(QStringLiteral("InsertNumberCodeAction"));
    fileCommands_->AddInsertActions(insert);
    InstallCharacterTools(*this, viewMenu, insert);
    CreateDialogCommands(edit, viewMenu);
}

// Makes the fields that UpdateStatus and FileNameChanged fill. Both look for a label made here and
// return early while it is missing, so they may be called before this has run.
void Tmainform::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto label = [&](const char* name, int width) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(width);
        // Sunken fields, so that texts of neighbouring fields never run into each other.
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        bar->addWidget(l);
        return l;
    };
    xyInfoLabel_ = label("XYInfoLabel", 110);
    modifiedInfoLabel_ = label("ModifiedInfoLabel", 60);
    fileTypeInfoLabel_ = label("FileTypeInfoLabel", 70);
    basicModeInfoLabel_ = label("BasicModeInfoLabel", 80);
    syntaxHelpButton_ = new QToolButton(bar);
    syntaxHelpButton_->setObjectName(QStringLiteral("SyntaxHelpButton"));
    // The menu is not attached here. UpdateStatus gives it to the button while there are two or
    // more help entries and takes it away otherwise.
    syntaxHelpPopup_ = new QMenu(syntaxHelpButton_);
    syntaxHelpButton_->setPopupMode(QToolButton::InstantPopup);
    syntaxHelpButton_->hide();
    bar->addWidget(syntaxHelpButton_);
    pathLabel_ = new TPathText(bar);
    pathLabel_->setObjectName(QStringLiteral("PathLabel"));
    bar->addWidget(pathLabel_, 1);
    // Long work (the syntax check) shows its progress here.
    progressBar_ = new QProgressBar(bar);
    progressBar_->setObjectName(QStringLiteral("main_ProgressBar"));
    progressBar_->setMaximumHeight(bar->sizeHint().height());
    progressBar_->hide();
    bar->addPermanentWidget(progressBar_, 1);
    connect(syntaxHelpPopup_, &QMenu::aboutToShow, this, [this] {
        // Filled anew each time it opens, because the entries change with the keyword at the
        // caret.
        syntaxHelpPopup_->clear();
        for (const QString& e : syntaxHelpEntries_)
            syntaxHelpPopup_->addAction(e, this, [this, e] { syntaxHelpButton_->setText(e); });
    });
}

// ---- life cycle ---------------------------------------------------------------------------------

void Tmainform::changeEvent(QEvent* event) {
    // Settings and the file of the command line wait for the window to become active for the first
    // time. Later activations come through here as well, and FirstActivation then returns at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        flashTimer_->start();
        FirstActivation();
    }
    QMainWindow::changeEvent(event);
}

// Works in a fixed order: the command line decides the start mode, the start mode picks the
// registry keys and whether the window may be placed, and the file is opened last, into a window
// that has its settings.
void Tmainform::FirstActivation() {
    if (!firstActivation_) return;
    // Cleared before the work starts, since opening a file may show dialogs and activate the
    // window again, and PlaceWindowFromSettings does nothing while it is still set.
    firstActivation_ = false;
    std::string value;
    if (GetCommandLineParameter("WRITEPROTECTION", value) && Q(value).toUpper() == u"ON") writeProtection_ = true;
    // Hosted or inside the launcher, floating toolbars stay above every form.
    if (GetCommandLineParameter("ASDIALOG", value) && Q(value).toUpper() == u"YES") {
        // Start mode 1 is the dialog of a host, 2 a run from the launcher. When both parameters
        // are given, this branch wins.
        startMode_ = 1;
        SetToolbarsFloatingMode(this, 1);
        FileNameChanged();
    } else if (GetCommandLineParameter("INORLINSPIRE", value) && Q(value).toUpper() == u"YES") {
        startMode_ = 2;
        SetToolbarsFloatingMode(this, 1);
    }
    ReadSettings();
    fileCommands_->OpenCommandLineFile();
}

// Reads the settings, the window places and the recent files from one key and the layout of the
// toolbars from another. A missing value keeps what settings_ already holds, and without the key
// the defaults stand. Numbers that serve as an index are checked before they are taken.
void Tmainform::ReadSettings() {
    TSafeRegistry reg;
    bool placed = false;
    if (reg.OpenKeyReadOnly("\\" + QuillmereModuleKey(startMode_, 1))) {
        TQuillSettings& s = settings_;
        s.ReplaceTokensAtEditing = reg.ReadBoolDefault("ReplaceTokensAtEditing", s.ReplaceTokensAtEditing);
        s.ForceLetterMode = reg.ReadBoolDefault("ForceLetterMode", s.ForceLetterMode);
        s.UseSinclairFont = reg.ReadBoolDefault("UseSinclairFont", s.UseSinclairFont);
        s.ShowRasterJumpsFor8x8Blocks = reg.ReadBoolDefault("ShowRasterJumpsFor8x8Blocks", s.ShowRasterJumpsFor8x8Blocks);
        s.EmulateSinclairKeyboard = reg.ReadBoolDefault("EmulateSinclairKeyboard", s.EmulateSinclairKeyboard);
        int v = reg.ReadIntegerDefault("WidenessFactor", s.WidenessFactor);
        // Other values are passed over, because the factor is used as an index into a menu with
        // two entries.
        if (v >= 0 && v <= 1) s.WidenessFactor = v;
        v = reg.ReadIntegerDefault("SmallnessFactor", s.SmallnessFactor);
        if (v >= 0 && v <= 1) s.SmallnessFactor = v;
        s.AutoNumerateIncrementTextMode = reg.ReadIntegerDefault("AutoNumerateIncrementTextMode", s.AutoNumerateIncrementTextMode);
        s.AutoNumerateIncrementBASICMode = reg.ReadIntegerDefault("AutoNumerateIncrementBASICMode", s.AutoNumerateIncrementBASICMode);
        s.NumeratorStartTextMode = reg.ReadIntegerDefault("NumeratorStartTextMode", s.NumeratorStartTextMode);
        s.NumeratorStartBASICMode = reg.ReadIntegerDefault("NumeratorStartBASICMode", s.NumeratorStartBASICMode);
        s.IconScaling = TextToIconScaling(reg.ReadStringDefault("IconScaling", "Small"));
        resizer_->SetIconScaling(s.IconScaling);
        v = reg.ReadIntegerDefault("UndoRange", s.UndoRange);
        // 0 means no limit. 1 and negative numbers are ignored and leave the range that was there.
        if (v > 1 || v == 0) s.UndoRange = v;
        doc_.Undo.SetRange(s.UndoRange);
        s.StandardTextFontName = reg.ReadStringDefault("StandardTextFontName", s.StandardTextFontName);
        s.StandardTextFontHeight = reg.ReadIntegerDefault("StandardTextFontHeight", s.StandardTextFontHeight);
        s.StandardBasicFontName = reg.ReadStringDefault("StandardBasicFontName", s.StandardBasicFontName);
        s.StandardBasicFontHeight = reg.ReadIntegerDefault("StandardBasicFontHeight", s.StandardBasicFontHeight);
        s.ImplodeTZXGroups = reg.ReadBoolDefault("ImplodeTZXGroups", s.ImplodeTZXGroups);
        s.UseWindowsCursor = reg.ReadBoolDefault("UseWindowsCursor", s.UseWindowsCursor);
        v = reg.ReadIntegerDefault("Zoom", s.Zoom);
        // The zoom picks its action at zoom - 1 among eight, so a stored 0 or 9 would reach
        // outside the list.
        if (v >= 1 && v <= 8) s.Zoom = v;
        // Hosted, the window is the host's to place: it docks it into its dialog, and a place of
        // our own (or its fitting to the screen after the docking) would move it out of view there.
        if (startMode_ != 1) placed = LoadWindowPosition(reg, this, "MainWindow");
        // The file window may not exist yet. PlaceWindowFromSettings can read its place once it
        // has been made.
        if (QWidget* files = FileWindowIfMade()) LoadWindowPosition(reg, files, "FileWindow");
        LoadWindowPosition(reg, keyboardForm_, "KeyboardWindow");
        LoadMRUList(reg, lastUsedFiles_);
        reg.CloseKey();
    }
    if (!placed && startMode_ != 1) CentreWindowOnScreen(this);
    // The autonumber items take the values of the settings (text mode starts at 1 by 1).
    doc_.Autonumber = {settings_.NumeratorStartTextMode, settings_.AutoNumerateIncrementTextMode,
                       settings_.NumeratorStartBASICMode, settings_.AutoNumerateIncrementBASICMode};
    TSafeRegistry bars;
    if (bars.OpenKeyReadOnly("\\" + QuillmereModuleKey(startMode_, 2))) {
        try {
            // Qt finds the bars of a stored layout by their object names, so the bars must exist
            // by now and keep their names between runs. A layout that cannot be read is passed
            // over, and the bars stay as they were made.
            const std::string layout = bars.ReadBinaryData("Layout");
            if (!layout.empty()) restoreState(QByteArray(layout.data(), static_cast<qsizetype>(layout.size())));
        } catch (...) {
        }
    }
    // Until this call most of the values sit only in settings_; it hands them to the painter, the
    // document and the check marks.
    ApplyViewSettings();
}

// Asks for the window without making it. The answer is nullptr while the container has no Window
// callback, and may be nullptr when it has one.
QWidget* Tmainform::FileWindowIfMade() const {
    return fileCommands_ && fileCommands_->Container.Window ? fileCommands_->Container.Window() : nullptr;
}

// Serves tool windows that are made after the settings were read. It reads the stored place again
// from the same key, and false tells the caller that none was applied.
bool Tmainform::PlaceWindowFromSettings(QWidget* window, const std::string& prefix) {
    // Before the first activation the settings are still to be read; they place it then.
    if (firstActivation_ || !window) return false;
    TSafeRegistry reg;
    if (!reg.OpenKeyReadOnly("\\" + QuillmereModuleKey(startMode_, 1))) return false;
    const bool placed = LoadWindowPosition(reg, window, prefix);
    reg.CloseKey();
    return placed;
}

// Writes the path, the settings and the layout of the toolbars under three keys. The value names
// must stay the same as in ReadSettings, or a value falls back to its default at the next start.
// An exception skips whatever was still to be written.
void Tmainform::WriteSettings() {
    TSafeRegistry reg;
    try {
        if (reg.OpenKey("\\" + QuillmereModuleKey(startMode_, 0), true)) {
            reg.WriteString("Path", S(QCoreApplication::applicationFilePath()));
            reg.CloseKey();
        }
        if (reg.OpenKey("\\" + QuillmereModuleKey(startMode_, 1), true)) {
            const TQuillSettings& s = settings_;
            reg.WriteBool("ReplaceTokensAtEditing", s.ReplaceTokensAtEditing);
            reg.WriteBool("ForceLetterMode", s.ForceLetterMode);
            reg.WriteBool("UseSinclairFont", s.UseSinclairFont);
            reg.WriteBool("ShowRasterJumpsFor8x8Blocks", s.ShowRasterJumpsFor8x8Blocks);
            reg.WriteBool("EmulateSinclairKeyboard", s.EmulateSinclairKeyboard);
            reg.WriteInteger("WidenessFactor", s.WidenessFactor);
            reg.WriteInteger("SmallnessFactor", s.SmallnessFactor);
            reg.WriteInteger("AutoNumerateIncrementTextMode", s.AutoNumerateIncrementTextMode);
            reg.WriteInteger("AutoNumerateIncrementBASICMode", s.AutoNumerateIncrementBASICMode);
            reg.WriteInteger("NumeratorStartTextMode", s.NumeratorStartTextMode);
            reg.WriteInteger("NumeratorStartBASICMode", s.NumeratorStartBASICMode);
            reg.WriteInteger("UndoRange", s.UndoRange);
            reg.WriteString("StandardTextFontName", s.StandardTextFontName);
            reg.WriteInteger("StandardTextFontHeight", s.StandardTextFontHeight);
            reg.WriteString("StandardBasicFontName", s.StandardBasicFontName);
            reg.WriteInteger("StandardBasicFontHeight", s.StandardBasicFontHeight);
            reg.WriteBool("ImplodeTZXGroups", s.ImplodeTZXGroups);
            reg.WriteBool("UseWindowsCursor", s.UseWindowsCursor);
            reg.WriteInteger("Zoom", s.Zoom);
            reg.WriteString("IconScaling", IconScalingToText(s.IconScaling));
            // The counterpart of the test in ReadSettings: a hosted window has the place its host
            // gave it, and storing that would misplace it later.
            if (startMode_ != 1) SaveWindowPosition(reg, this, "MainWindow");
            // A file window never shown has no place of its own: the one stored stays.
            if (QWidget* files = FileWindowIfMade(); files && files->windowHandle())
                SaveWindowPosition(reg, files, "FileWindow");
            SaveWindowPosition(reg, keyboardForm_, "KeyboardWindow");
            SaveMRUList(reg, lastUsedFiles_);
            reg.CloseKey();
        }
        if (reg.OpenKey("\\" + QuillmereModuleKey(startMode_, 2), true)) {
            const QByteArray layout = saveState();
            reg.WriteBinaryData("Layout", std::string_view(layout.constData(), static_cast<size_t>(layout.size())));
            reg.CloseKey();
        }
    } catch (...) {
        // Settings that cannot be written are lost; the program still ends.
    }
}

// The question about unsaved changes comes before anything else, so a refused close leaves the
// settings and the tool windows untouched.
void Tmainform::closeEvent(QCloseEvent* event) {
    if (!fileCommands_->AskSaveChanges()) {
        event->ignore();
        return;
    }
    // A window can be closed more than once in its life, but the settings are written only the
    // first time. It happens before the tool windows are hidden below, so they are stored as the
    // user left them.
    if (!settingsWritten_) {
        settingsWritten_ = true;
        WriteSettings();
    }
    // The window's own tool windows (virtual keyboard, analysis, file window, search) go with it:
    // left open, they kept the program running with no main window.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isWindow() && w->isVisible()) w->hide();
    event->accept();
    if (OnClosed) OnClosed();
}

void Tmainform::FileNameChanged() {
    // The labels follow every change of name or type, also after a syntax check has replaced the
    // unchecked state (Save as must not leave the old type and path on show).
    if (!fileTypeInfoLabel_) return;  // the name is set before the status bar exists
    const TSpectrumFileName& name = *documentName_;
    // A hosted editor works on a block and not on a file, so no type or name is shown. It returns
    // before the window title would be set from the file name.
    if (startMode_ == 1) {
        fileTypeInfoLabel_->setText(QString());
        pathLabel_->SetCaption(QStringLiteral("Editing datablock from main program..."));
        return;
    }
    const filetypes type = name.FileType();
    // The type is used as an index into the table, so it is held against both ends first. The
    // first extension in the table names the type in the label.
    fileTypeInfoLabel_->setText(type > 0 && type < FileTypeCount && FileTypeTable[type].ExtensionCount > 0
                                    ? QStringLiteral("*.") + QString::fromLatin1(FileTypeTable[type].Extensions[0]) +
                                          QStringLiteral("-file")
                                    : QString());
    pathLabel_->SetCaption(Q(name.FileName()));
    QString caption = QString::fromLatin1(QuillmereWindowTitle);
    // The name is cut in the middle to 400 pixels, which keeps the start of the path and the file
    // name readable.
    if (name.HasFileName())
        caption += u'[' + fontMetrics().elidedText(Q(name.FileName()), Qt::ElideMiddle, 400) + u']';
    setWindowTitle(caption);
}

// -1 means not checked since the last change, 0 that the check passed, and a value above 0 an
// error, which is how UpdateStatus reads it. Each key and mouse press sets -1, so an unchanged
// value returns before the costly status update.
void Tmainform::SetSyntaxState(int value) {
    if (value == syntaxState_) return;
    syntaxState_ = value;
    painter_.syntaxState = value;
    UpdateStatus();
}

// ---- modes and view -----------------------------------------------------------------------------

void Tmainform::NewDocument(int mode) {
    // An empty document is a single row with only the cursor item in it, so the caret has a place
    // from the start. SetEditorMode comes last, because it lays out the new rows.
    doc_.ClearRows();
    doc_.SetRows(TStringList{std::string(1, kCursorItem)});
    doc_.RecordUndoStep(ukRestart);
    doc_.Modified = false;
    SetEditorMode(mode);
}

// Switches between text, BASIC and variables mode. The dialect and the mode are stored in the
// document before ApplyViewSettings runs, since that call picks the cell height and the base font
// by the mode. It always resets the base style and the dialect, so a document does not inherit
// them from the one before.
void Tmainform::SetEditorMode(int mode) {
    basicEditMenu_->menuAction()->setVisible(mode != emText);
    for (size_t b = 0; b < styleActions_.size(); ++b) {
        if (!styleActions_[b]) continue;
        // Bit 6 is Small, the one style that also has a meaning outside text mode, as the base
        // style of the document.
        styleActions_[b]->setEnabled(mode == emText || b == 6);
        if (mode != emText && b == 6) styleActions_[b]->setChecked(false);
    }
    doc_.SmallStyle = false;
    // Text begins without a dialect; the other modes cannot do without one and begin with the
    // first, 48K BASIC.
    dialect_ = mode == emText ? 0 : 1;
    for (int d = 1; d <= 4; ++d) tokenActions_[static_cast<size_t>(d)]->setChecked(d == dialect_);
    doc_.StartDialect = static_cast<uint8_t>(dialect_ ? dialect_ : 1);
    // No dialect has this number, so LoadSyntaxHelp reads its file again. It would otherwise skip
    // the work when the dialect stays the same, though variables mode takes its help from another
    // file.
    loadedHelpDialect_ = -1;
    doc_.EditorMode = mode;
    ApplyViewSettings();
    doc_.SetEditorMode(mode);
    LoadSyntaxHelp(dialect_);
    Relayout();
    repaintRequest_ |= 1;
}

// Outside text mode the dialect belongs to the whole document. In text mode it is an item in the
// text: it is laid over the selection if there is one, and otherwise set at the caret for what is
// typed next.
void Tmainform::SetDialect(int dialect) {
    dialect_ = dialect;
    for (int d = 1; d <= 4; ++d) tokenActions_[static_cast<size_t>(d)]->setChecked(d == dialect);
    if (doc_.EditorMode != emText) {
        doc_.StartDialect = static_cast<uint8_t>(dialect ? dialect : 1);
        // The layout of a row also records the dialect its text starts with, so a new start
        // dialect makes all of them stale.
        for (auto& l : doc_.RowLayouts) l.layoutValid = 0;
        Relayout();
        LoadSyntaxHelp(dialect);
    } else if (doc_.HasSelection()) {
        ApplyAttributeToSelection(item::Dialect, static_cast<uint8_t>(dialect));
    } else if (doc_.CaretValid()) {
        // A dialect item right before the caret takes the new dialect; else one goes in where the
        // caret's dialect differs.
        std::string row = doc_.Rows[static_cast<size_t>(doc_.CaretRow)];
        // The index of the item to the left of the caret in this row, negative when there is none.
        // A dialect item has two bytes, its code and the dialect, so the value to change is the
        // byte after it.
        const int before = doc_.ItemBeforeCaret();
        if (before >= 0 && static_cast<uint8_t>(row[static_cast<size_t>(before)]) == item::Dialect &&
            ItemLength(row, static_cast<size_t>(before)) == 2) {
            if (static_cast<uint8_t>(row[static_cast<size_t>(before) + 1]) != dialect) {
                doc_.RecordUndoStep(ukTokenType);
                row[static_cast<size_t>(before) + 1] = static_cast<char>(dialect);
                doc_.SetRow(doc_.CaretRow, row, true);
                doc_.Modified = true;
                Relayout();
            }
        } else if (painter_.caret.state.dialect != dialect) {
            doc_.InsertAtCursor(std::string{static_cast<char>(item::Dialect), static_cast<char>(dialect)}, ukTokenType);
            Relayout();
        }
    }
    repaintRequest_ |= 1;
}

// Carries the settings over to the painter, the document and the check marks of the menus, then
// has every row measured again, since zoom, fonts and factors all bear on the size of a row.
// Commands that change a view setting store it first and then call this.
void Tmainform::ApplyViewSettings() {
    TViewSettings& v = painter_.view;
    const TQuillSettings& s = settings_;
    v.zoom = s.Zoom;
    v.wideness = s.WidenessFactor;
    v.smallness = s.SmallnessFactor;
    v.rasterJumps = s.ShowRasterJumpsFor8x8Blocks;
    v.useWindowsCursor = s.UseWindowsCursor;
    v.forceLetterMode = s.ForceLetterMode;
    v.textFontName = Q(s.StandardTextFontName);
    v.textFontHeight = s.StandardTextFontHeight;
    v.basicFontName = Q(s.StandardBasicFontName);
    v.basicFontHeight = s.StandardBasicFontHeight;
    doc_.ReplaceTokens = s.ReplaceTokensAtEditing;
    doc_.UseSinclairFont = s.UseSinclairFont;
    doc_.StandardTextFontName = s.StandardTextFontName;
    doc_.StandardBasicFontName = s.StandardBasicFontName;
    // Zoom multiplies the height chosen for the current mode: a text height of 16 at zoom 3 gives
    // cells of 48 pixels.
    doc_.StandardCellHeight = (doc_.EditorMode == emText ? s.StandardTextFontHeight : s.StandardBasicFontHeight) * s.Zoom;
    // Entry 0 is the base font, which depends on the mode and on the fonts just set, so it is
    // renewed while the other entries stay.
    if (!doc_.FontNames.empty()) doc_.FontNames[0] = doc_.BaseFontName();
    // Colours and control codes are kept in the painter's view and not in settings_, so these two
    // marks come from there.
    showColoursAction_->setChecked(v.showColours);
    showControlCodesAction_->setChecked(v.showControlCodes);
    basicFontAction_->setChecked(s.UseSinclairFont);
    replaceTokensAction_->setChecked(s.ReplaceTokensAtEditing);
    forceLetterModeAction_->setChecked(s.ForceLetterMode);
    sinclairKeyboardAction_->setChecked(s.EmulateSinclairKeyboard);
    // The eight actions form an exclusive group, so checking one clears the mark of the others.
    zoomActions_[static_cast<size_t>(s.Zoom - 1)]->setChecked(true);
    for (auto& l : doc_.RowLayouts) l.layoutValid = 0;
    Relayout();
    repaintRequest_ |= 1;
}

void Tmainform::SetZoom(int zoom) {
    // Refuses values outside 1 to 8, since ApplyViewSettings uses the zoom as an index, and skips
    // measuring all rows when nothing changes.
    if (zoom == settings_.Zoom || zoom < 1 || zoom > 8) return;
    settings_.Zoom = zoom;
    ApplyViewSettings();
}

void Tmainform::SetShowColours(bool on) {
    if (painter_.view.showColours == on) return;
    painter_.view.showColours = on;
    ApplyViewSettings();
}

void Tmainform::SetShowControlCodes(bool on) {
    if (painter_.view.showControlCodes == on) return;
    painter_.view.showControlCodes = on;
    ApplyViewSettings();
}

void Tmainform::SetUseSinclairFont(bool on) {
    settings_.UseSinclairFont = on;
    ApplyViewSettings();
}

// The window and the painter each keep a copy of the mode, so it should be changed here and not in
// one of them. 0 is normal, 1 the mode that Ctrl with Shift switches and that ends after one key,
// 2 graphics.
void Tmainform::SetCursorMode(int mode) { cursorMode_ = painter_.cursorMode = mode; }
void Tmainform::SetCapsLock(bool on) { capsLock_ = painter_.capsLock = on; }
// The state adds 1 for Ctrl, the SYMBOL SHIFT, and 2 for Shift, the CAPS SHIFT, so 3 means both
// are held.
void Tmainform::SetShiftDisplay(int state) {
    if (state == shiftDisplay_) return;
    shiftDisplay_ = state;
    UpdateStatus();
}

// ---- layout and painting ------------------------------------------------------------------------

void Tmainform::Relayout() {
    // A program read into the rows brings the dialect it was found to use: the token actions, the
    // syntax help and the virtual keyboard follow the document.
    if (doc_.EditorMode != emText && doc_.StartDialect != dialect_ && doc_.StartDialect >= 1 && doc_.StartDialect <= 4) {
        // Set directly and not through SetDialect, which would invalidate every row and call this
        // method again.
        dialect_ = doc_.StartDialect;
        for (int d = 1; d <= 4; ++d) tokenActions_[static_cast<size_t>(d)]->setChecked(d == dialect_);
        LoadSyntaxHelp(dialect_);
        SyncKeyboardForm();
    }
    // Drops the caret record of the earlier layout. While a selection is dragged there is no caret
    // in the text, and readers can tell that by caret.found.
    painter_.caret = TCaretRecord{};
    // Number margin: the widest "%d " of the autonumbered rows.
    int margin = 0;
    if (doc_.EditorMode == emText) {
        // The numbers counted in one walk down the rows: each row's own count would walk up to the
        // start of its run, for every numbered row again.
        const QFont font = painter_.MarginFont();
        // Measured again in another font, and forgotten once far more numbers were met than rows hold.
        if (font != marginFont_ || marginNumberWidths_.size() > 2 * doc_.Rows.size() + 1024) {
            // With 100 rows the store may grow to 2 * 100 + 1024 = 1224 widths before it is
            // emptied.
            marginFont_ = font;
            marginNumberWidths_.clear();
        }
        const QFontMetrics fm(font);
        const std::vector<int> numbers = AutoNumbers(doc_, 0, static_cast<int>(doc_.Rows.size()) - 1);
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (!HasNumerator(doc_.Rows[i])) continue;
            // Each number is measured once per font. Typing in a long document would otherwise
            // measure every margin number again on each layout.
            auto [width, added] = marginNumberWidths_.try_emplace(numbers[i], 0);
            if (added) width->second = fm.horizontalAdvance(QStringLiteral("%1 ").arg(numbers[i]));
            margin = std::max(margin, width->second);
        }
    }
    if (margin != painter_.marginWidth) {
        // The text starts to the right of the margin, so a new margin makes all row layouts stale.
        // While it stays the same, rows that were already measured keep their layout.
        painter_.marginWidth = margin;
        for (auto& l : doc_.RowLayouts) l.layoutValid = 0;
    }
    // 400 and 640 stand in while there is no view to ask.
    painter_.viewHeight = view_ ? view_->height() : 400;
    painter_.bufferWidth = view_ ? view_->width() : 640;
    doc_.LayoutRows();
}

// Paints the rows in view into buffer_ and lets the view copy it. The caret's row comes first,
// then the row the caret has left, then the others. An interruptible run stops among the others
// while a key is held, so held keys stay fluent. It returns false when it stopped early or was
// called during another repaint, and OnIdle then keeps its request.
bool Tmainform::RepaintEditor(bool interruptible) {
    if (repaintDepth_ != 0) return false;
    ++repaintDepth_;
    const QSize size = view_->size();
    // Never smaller than 1 x 1, because a QPainter cannot work on an image without pixels.
    if (buffer_.size() != size) buffer_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    painter_.bufferWidth = buffer_.width();
    bool complete = true;
    {
        QPainter p(&buffer_);
        int top = 0;
        // The top of each row, in pixels from the start of the document. Rows above the view are
        // summed too, since the rows in view start where those end.
        std::vector<int> tops(doc_.Rows.size());
        for (size_t i = 0; i < doc_.Rows.size(); ++i) {
            tops[i] = top;
            top += doc_.RowLayouts[i].rowHeight;
        }
        const int bottom = vOffset_ + buffer_.height();
        // A row counts as soon as one pixel line of it falls into the view. With an offset of 100,
        // a row at 90 that is 20 high ends at 110 and is painted at y = -10.
        auto visible = [&](size_t i) { return tops[i] + doc_.RowLayouts[i].rowHeight > vOffset_ && tops[i] < bottom; };
        // The margin numbers of the rows in view, counted once for them all.
        if (painter_.marginWidth > 0) {
            int first = -1, last = -1;
            for (size_t i = 0; i < tops.size(); ++i)
                if (visible(i)) {
                    if (first < 0) first = static_cast<int>(i);
                    last = static_cast<int>(i);
                }
            // The numbers start with the first row in view, so the painter is told which row that
            // is.
            painter_.marginFirstRow = first;
            painter_.marginNumbers = AutoNumbers(doc_, first, last);
        }
        const int caretRow = doc_.CaretRow;
        if (caretRow >= 0 && visible(static_cast<size_t>(caretRow)))
            painter_.PaintRow(p, doc_, caretRow, tops[static_cast<size_t>(caretRow)] - vOffset_);
        // The row the caret has just left still shows the cursor letter: it goes with the caret row,
        // also while held keys leave the rest for later.
        const int leftRow = paintedCaretRow_;
        if (leftRow != caretRow && leftRow >= 0 && leftRow < static_cast<int>(doc_.Rows.size()) &&
            visible(static_cast<size_t>(leftRow)))
            painter_.PaintRow(p, doc_, leftRow, tops[static_cast<size_t>(leftRow)] - vOffset_);
        paintedCaretRow_ = caretRow;
        const qint64 now = clock_.elapsed();
        for (size_t i = 0; i < doc_.Rows.size(); ++i) {
            if (static_cast<int>(i) == caretRow || static_cast<int>(i) == leftRow || !visible(i)) continue;
            if (interruptible) {
                bool held = false;
                // A key counts as held for one second after its last press, and auto-repeat keeps
                // renewing that time. If a release is never seen, the rows therefore wait for a
                // second at most.
                for (const TKeyState& k : keys_) held = held || (k.held && now - k.time < 1000);
                if (held) {
                    complete = false;
                    break;
                }
            }
            painter_.PaintRow(p, doc_, static_cast<int>(i), tops[i] - vOffset_);
        }
        // Clears the space below the last row. An interrupted pass leaves it as it is, and the
        // pass that completes the picture fills it.
        if (complete && top - vOffset_ < buffer_.height())
            p.fillRect(QRect(0, top - vOffset_, buffer_.width(), buffer_.height() - (top - vOffset_)),
                       palette().color(QPalette::Window));
        painter_.marginNumbers.clear();  // they hold for this repaint only
    }
    view_->update();
    --repaintDepth_;
    UpdateScrollBars();
    UpdateStatus();
    return complete;
}

// Sets each bar to the part of the document that does not fit: 1000 pixels of rows in a view of
// 400 scroll from 0 to 600. Where everything fits, the bar is switched off and its offset goes
// back to 0.
void Tmainform::UpdateScrollBars() {
    int docWidth = 0, docHeight = 0;
    for (const auto& l : doc_.RowLayouts) {
        docWidth = std::max(docWidth, l.rowWidth);
        docHeight += l.rowHeight;
    }
    // A new range can move the value of a bar, and its signal would then start a repaint from the
    // end of a repaint.
    const QSignalBlocker bh(hBar_), bv(vBar_);
    if (buffer_.width() < docWidth) {
        hBar_->setEnabled(true);
        hBar_->setRange(0, docWidth - buffer_.width());
        hBar_->setPageStep(buffer_.width() / 2);
        hBar_->setSingleStep(4);
    } else {
        hBar_->setRange(0, 0);
        hBar_->setEnabled(false);
        painter_.hOffset = 0;
    }
    if (buffer_.height() < docHeight) {
        vBar_->setEnabled(true);
        vBar_->setRange(0, docHeight - buffer_.height());
        vBar_->setPageStep(buffer_.height() / 2);
        // One step of the bar moves by the height of the caret's row, or by 16 pixels while no row
        // holds the caret. Ctrl with the up and down keys uses the same step.
        vBar_->setSingleStep(doc_.CaretRow >= 0 ? std::max(1, doc_.RowLayouts[static_cast<size_t>(doc_.CaretRow)].rowHeight) : 16);
    } else {
        vBar_->setRange(0, 0);
        vBar_->setEnabled(false);
        vOffset_ = 0;
    }
}

// Moves the offsets just as far as the caret needs and not at all when it is in view. With a view
// of 400 at offset 0, a caret row from 390 to 410 gives offset 10.
void Tmainform::ScrollCaretIntoView() {
    if (doc_.CaretRow < 0) return;
    int top = 0;
    for (int i = 0; i < doc_.CaretRow; ++i) top += doc_.RowLayouts[static_cast<size_t>(i)].rowHeight;
    const int bottom = top + doc_.RowLayouts[static_cast<size_t>(doc_.CaretRow)].rowHeight;
    int h = painter_.hOffset, v = vOffset_;
    if (painter_.caret.x0 < h) h = painter_.caret.x0;
    else if (painter_.caret.x1 > h + buffer_.width()) h = painter_.caret.x1 - buffer_.width();
    if (top < v) v = top;
    else if (bottom > v + buffer_.height()) v = bottom - buffer_.height();
    painter_.hOffset = std::max(0, h);
    vOffset_ = std::max(0, v);
    // The ranges come first: setValue is clamped to the range in force, so a caret in a row just
    // added at the end would not be reached with the old one.
    UpdateScrollBars();
    const QSignalBlocker bh(hBar_), bv(vBar_);
    hBar_->setValue(painter_.hOffset);
    vBar_->setValue(vOffset_);
}

// Runs once after a batch of events, so several changes in one batch cost one repaint. Bit 1
// scrolls the caret into view first; a request with only bit 2, such as the flashing, leaves the
// view where it is. The request is cleared only when the repaint was complete.
void Tmainform::OnIdle() {
    SyncKeyboardForm();
    if (!repaintRequest_) return;
    const int request = repaintRequest_;
    if (request & 1) ScrollCaretIntoView();
    if (RepaintEditor(true)) repaintRequest_ = 0;
    else idleTimer_->start(10);  // yielded to a held key: the rest follows shortly
}

// Brings labels, hints, check marks, pickers and the syntax button in line with the document and
// the caret. It runs after every repaint, so it must not ask for one itself, or the window would
// never come to rest.
void Tmainform::UpdateStatus() {
    if (!xyInfoLabel_) return;
    // A hosted editing dialog edits the block it was given and nothing else.
    newMenu_->menuAction()->setEnabled(startMode_ != 1);
    // The hints name the step an undo or redo would take; none when there is nothing to take.
    auto hint = [](const char* prefix, int kind) {
        return kind == ukIgnore ? QString() : QString::fromLatin1(prefix) + QString::fromStdString(UndoKindText(kind));
    };
    undoAction_->setToolTip(hint("Undo: ", doc_.UndoHintKind()));
    redoAction_->setToolTip(hint("Redo: ", doc_.RedoHintKind()));
    xyInfoLabel_->setText(QStringLiteral("Col:%1, Row:%2").arg(painter_.caret.column).arg(doc_.CaretRow + 1));
    basicModeInfoLabel_->setText(doc_.EditorMode == emBasic       ? QStringLiteral("Basic mode")
                                 : doc_.EditorMode == emVariables ? QStringLiteral("Vars mode")
                                                                  : QStringLiteral("Text mode"));
    modifiedInfoLabel_->setText(doc_.Modified ? QStringLiteral("Modified") : QString());
    // The actions show the state at the caret.
    if (painter_.caret.found && doc_.EditorMode == emText) {
        // Bit b of the style byte belongs to action b. Outside text mode the marks are left alone,
        // since Small and the dialect then describe the whole document and not the caret.
        for (size_t b = 0; b < styleActions_.size(); ++b)
            if (styleActions_[b]) styleActions_[b]->setChecked((painter_.caret.state.textStyle >> b) & 1);
        for (int d = 1; d <= 4; ++d) tokenActions_[static_cast<size_t>(d)]->setChecked(painter_.caret.state.dialect == d);
    }
    if (painter_.caret.found) {
        // The Spectrum packs the colours into one byte: INK in bits 0 to 2, PAPER in 3 to 5,
        // BRIGHT in 6, FLASH in 7. So 0x56 shows as INK 6, PAPER 2, BRIGHT 1, FLASH 0.
        const uint8_t attribute = painter_.caret.state.attribute;
        colourGrid_->SetInkColour(attribute & 7);
        colourGrid_->SetPaperColour((attribute >> 3) & 7);
        brightGrid_->SetEffect((attribute >> 6) & 1);
        flashGrid_->SetEffect(attribute >> 7);
    }
    // The first case that applies sets the caption: held shift keys, then, while the document is
    // unchecked, a remark, a string or the keyword at the caret, and otherwise the result of the
    // syntax check.
    QString caption;
    QString style;
    const Trowlayout& s = painter_.caret.state;
    if (shiftDisplay_ == 1) {
        caption = QStringLiteral("Symbol Shift");
        style = QStringLiteral("color: red; font-weight: bold");
    } else if (shiftDisplay_ == 2) {
        caption = QStringLiteral("Caps Shift");
        style = QStringLiteral("font-weight: bold");
    } else if (shiftDisplay_ == 3) {
        caption = QStringLiteral("Symbol+Caps");
        style = QStringLiteral("font-weight: bold");
    } else if (syntaxState_ < 0) {
        if (painter_.caret.found && s.afterRem) {
            caption = QStringLiteral("REM [<remarks>]");
            style = QStringLiteral("color: green; font-style: italic");
        } else if (painter_.caret.found && s.inString) {
            // The column is the place in a screen line of 32 characters. A stringPosition of 41
            // shows as position 40, column 8.
            caption = QStringLiteral("String Pos: %1 (col=%2)").arg(s.stringPosition - 1).arg((s.stringPosition - 1) % 32);
            style = QStringLiteral("color: blue");
        } else if (doc_.EditorMode != emText && painter_.caret.found) {
            // The keyword of the token (or the word) before the caret.
            const QString keyword = QString::fromStdString(KeywordAtCaret(doc_, dialect_));
            if (!keyword.isEmpty()) {
                // The help lines are searched only when the keyword changes, as this runs after
                // every repaint. LoadSyntaxHelp empties the remembered keyword, so new help lines
                // are searched even for the same word.
                if (keyword != lastHelpKeyword_) {
                    lastHelpKeyword_ = keyword;
                    syntaxHelpEntries_.clear();
                    // A help line marks its keywords with braces. The search includes them, so
                    // PRINT does not find a line that only has LPRINT. The line is a copy because
                    // the braces are taken out of it for display.
                    for (QString line : syntaxHelpLines_)
                        if (line.contains(u'{' + keyword + u'}')) syntaxHelpEntries_ << line.remove(u'{').remove(u'}');
                }
                if (!syntaxHelpEntries_.isEmpty()) caption = syntaxHelpEntries_.first();
                style = QStringLiteral("color: fuchsia; font-weight: bold; font-style: italic");
            }
        }
    } else if (syntaxState_ > 0) {
        caption = syntaxMessage_;
        style = QStringLiteral("color: red; font-weight: bold");
    } else if (syntaxState_ == 0) {
        caption = doc_.EditorMode == emBasic       ? QStringLiteral("Basic program okay!")
                  : doc_.EditorMode == emVariables ? QStringLiteral("Variables listing okay!")
                                                   : QStringLiteral("Internal error!");
        style = QStringLiteral("color: green");
    }
    syntaxHelpButton_->setText(caption);
    syntaxHelpButton_->setStyleSheet(style);
    // With a single entry the caption already shows all there is, so the button gets its arrow and
    // menu from two entries on.
    const bool arrow = syntaxHelpEntries_.size() >= 2;
    syntaxHelpButton_->setMenu(arrow ? syntaxHelpPopup_ : nullptr);
    // The button is as wide as its caption and its arrow, so the whole message shows.
    syntaxHelpButton_->ensurePolished();
    const int arrowWidth = arrow ? static_cast<int>(std::lround(13 * ScaleFactorOf(resizer_->IconScaling()))) : 0;
    const int width = std::max(QFontMetrics(syntaxHelpButton_->font()).horizontalAdvance(caption) + arrowWidth + 8,
                               syntaxHelpButton_->sizeHint().width());
    // Set only when it differs, which spares the status bar a new layout after every repaint.
    if (syntaxHelpButton_->minimumWidth() != width || syntaxHelpButton_->maximumWidth() != width)
        syntaxHelpButton_->setFixedWidth(width);
    syntaxHelpButton_->setVisible(!caption.isEmpty());
    // The constructor makes the bars after the status bar, so there may be none yet.
    if (bars_) bars_->UpdateActions();
}

// Collects the syntax help for a dialect from a grammar file beside the program, taking just the
// lines that open with a help tag. Dialect 1 takes the 48 lines and 2 the 128 lines as well; 3
// takes the BB3 lines and 4 the BB4 lines as well. The dialect is remembered before the file is
// opened, so a missing file is not tried again until the dialect or the mode changes.
void Tmainform::LoadSyntaxHelp(int dialect) {
    if (dialect == loadedHelpDialect_) return;
    loadedHelpDialect_ = dialect;
    syntaxHelpLines_.clear();
    syntaxHelpEntries_.clear();
    lastHelpKeyword_.clear();
    const int mode = doc_.EditorMode;
    if (mode == emText || dialect < 1 || dialect > 4) return;
    const QString name = mode == emVariables ? QStringLiteral("Spectrum variables.grm")
                         : dialect <= 2      ? QStringLiteral("Spectrum 48k+128k.grm")
                                             : QStringLiteral("Spectrum BB3+BB4.grm");
    QFile f(QCoreApplication::applicationDirPath() + u'/' + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Latin1);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (mode == emVariables) {
            // The tag has five characters, and the text after it is kept; lines without it are
            // skipped in variables mode.
            if (line.startsWith(QStringLiteral("!$VAR"))) syntaxHelpLines_ << line.mid(5).trimmed();
            continue;
        }
        if (line.startsWith(QStringLiteral("!$48")) && dialect <= 2) syntaxHelpLines_ << line.mid(4).trimmed();
        else if (line.startsWith(QStringLiteral("!$128")) && dialect == 2) syntaxHelpLines_ << line.mid(5).trimmed();
        else if (line.startsWith(QStringLiteral("!$BB3")) && dialect >= 3) syntaxHelpLines_ << line.mid(5).trimmed();
        else if (line.startsWith(QStringLiteral("!$BB4")) && dialect == 4) syntaxHelpLines_ << line.mid(5).trimmed();
    }
}

// ---- editing commands ---------------------------------------------------------------------------

void Tmainform::InsertText(const std::string& items) {
    // Takes items and not just characters, so tokens and hidden numbers come in through here as
    // well as typed text.
    doc_.InsertAtCursor(items, ukInsertText);
    // The insertion laid the rows out; only the number margin of text mode may need another pass.
    if (doc_.EditorMode == emText) Relayout();
    repaintRequest_ |= 1;
}

// With icons of 16 pixels the colour grid becomes 108 x 24, from (16 + 8) * 4.5, and the two
// effect pickers 24 x 22.
void Tmainform::SizeColourPickers(int icon) {
    colourGrid_->setFixedSize(static_cast<int>(std::lround((icon + 8) * 4.5)), icon + 8);
    for (TSpectrumBrightFlash* picker : {brightGrid_, flashGrid_}) {
        picker->setFixedSize(icon + 8, icon + 6);
        picker->SetGlyphSize(icon);
    }
}

// paper tells which half of the grid was clicked. That decides what a selection gets; without a
// selection the colours are compared with those at the caret.
void Tmainform::ColourGridColourClick(bool paper) {
    if (!doc_.CaretValid()) return;
    const int ink = colourGrid_->InkColour(), paperColour = colourGrid_->PaperColour();
    if (doc_.HasSelection()) {
        const int value = paper ? paperColour : ink;
        // Transparent comes as -1 and falls outside this range, so a selection keeps its colours
        // then.
        if (value >= 0 && value <= 7) ApplyAttributeToSelection(paper ? item::Paper : item::Ink, static_cast<uint8_t>(value));
        return;
    }
    // Without a selection the caret takes whichever of the two differs, INK first.
    const uint8_t attribute = painter_.caret.state.attribute;
    // UpdateStatus keeps the picker at the caret's colours, so normally only the colour just
    // chosen differs from them. With INK 0 on PAPER 7 at the caret, a click on PAPER 5 leaves INK
    // equal and sets PAPER.
    if ((attribute & 7) != ink) SetAttributeAtCursor(item::Ink, ink);
    else if (((attribute >> 3) & 7) != paperColour) SetAttributeAtCursor(item::Paper, paperColour);
}

// Serves BRIGHT and FLASH alike, with code telling which. A selection takes 0 or 1; transparent,
// which comes as -1, leaves it unchanged.
void Tmainform::EffectClick(uint8_t code, int effect) {
    if (!doc_.CaretValid()) return;
    if (doc_.HasSelection()) {
        if (effect == 0 || effect == 1) ApplyAttributeToSelection(code, static_cast<uint8_t>(effect));
        return;
    }
    SetAttributeAtCursor(code, effect);
}

// Sets a colour or effect for what is typed next, or for the selection if there is one. At the
// caret it prefers to change an item that stands right before it, so trying out several colours
// leaves one item and not a row of them.
void Tmainform::SetAttributeAtCursor(uint8_t code, int value) {
    if (!doc_.CaretValid()) return;
    // The Spectrum's own number for transparent is 8.
    if (value < 0) value = 8;
    if (doc_.HasSelection()) {
        // INK and PAPER take 0 to 7, the other attributes 0 or 1.
        const int limit = code == item::Ink || code == item::Paper ? 8 : 2;
        if (value < limit) ApplyAttributeToSelection(code, static_cast<uint8_t>(value));
        return;
    }
    // The item just before the caret of the same code takes the new value (the last bytes of a
    // longer item, a number or a block, are no item of their own).
    std::string row = doc_.Rows[static_cast<size_t>(doc_.CaretRow)];
    const int before = doc_.ItemBeforeCaret();
    if (before >= 0 && static_cast<uint8_t>(row[static_cast<size_t>(before)]) == code &&
        ItemLength(row, static_cast<size_t>(before)) == 2) {
        const size_t at = static_cast<size_t>(before) + 1;
        // The item already says so: without this return an undo step would be recorded for no
        // change.
        if (static_cast<uint8_t>(row[at]) == value) return;
        doc_.RecordUndoStep(ukColour);
        row[at] = static_cast<char>(value);
        doc_.SetRow(doc_.CaretRow, row, true);
        doc_.Modified = true;
        Relayout();
        repaintRequest_ |= 1;
        return;
    }
    const int limit = code == item::Ink || code == item::Paper ? 8 : 2;
    if (value >= limit) return;
    const Trowlayout& s = painter_.caret.state;
    const int current = code == item::Ink      ? s.attribute & 7
                        : code == item::Paper  ? (s.attribute >> 3) & 7
                        : code == item::Flash  ? s.attribute >> 7
                        : code == item::Bright ? (s.attribute >> 6) & 1
                                               : s.inverse;
    // The value already holds at the caret, so a new item would have no effect and only lengthen
    // the row.
    if (current == value) return;
    doc_.InsertAtCursor(std::string{static_cast<char>(code), static_cast<char>(value)}, ukColour);
    Relayout();
    repaintRequest_ |= 1;
}

// Reads a screen file and inserts it at the caret as rows of blocks. Both failures, an unreadable
// file and a wrong size, show a message before the document is touched.
void Tmainform::InsertScreenAsBlocks(const QString& fileName, bool coloured, int rotation) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        UserInterface().ShowMessage("Error reading file!");
        return;
    }
    const QByteArray bytes = f.readAll();
    std::string items, error;
    if (!ScreenToBlockItems(bytes.toStdString(), coloured, rotation, items, error)) {
        UserInterface().ShowMessage(error);
        return;
    }
    // Rows of the result become rows of the document.
    size_t start = 0;
    // Each part up to '\r' goes in at the caret, and SplitRow then opens the next row. As the last
    // row is ended by '\r' too, the caret finishes on a row of its own below the picture, and the
    // loop ends with start at the size.
    while (start < items.size()) {
        const size_t end = items.find('\r', start);
        doc_.InsertAtCursor(items.substr(start, end - start), ukInsertObject);
        if (end == std::string::npos) break;
        doc_.SplitRow(false);
        start = end + 1;
    }
    Relayout();
    repaintRequest_ |= 1;
}

// Gives the selection one value for one kind of item: colours, effects, INVERSE, character set or
// dialect. An item goes in at the start, items of the same code inside are removed, and a closing
// item hands the old value back to what follows. Take "abcd" with "bc" selected, INK 2 chosen and
// INK 0 before: it becomes a, INK 2, b, c, INK 0, d. Positions count from 1, so the byte index is
// the position less 1.
void Tmainform::ApplyAttributeToSelection(uint8_t code, uint8_t value) {
    TEditorPosition from, to;
    if (!doc_.GetSelectionRange(from, to)) return;
    doc_.RecordUndoStep(code == item::Dialect ? ukTokenType : code == item::CharacterSet ? ukCharacterSet : ukColour);
    // The caret is a byte in the text, so it is taken out while the rows are rewritten.
    // RestoreCursorItem puts it back at the end of the selection.
    doc_.RemoveCursorItem();
    // A row's layout holds the state at the beginning of that row. The walk below carries it on to
    // the start of the selection.
    const Trowlayout& start = doc_.RowLayouts[static_cast<size_t>(from.row)];
    uint8_t previous = code == item::Ink            ? start.attribute & 7
                       : code == item::Paper        ? (start.attribute >> 3) & 7
                       : code == item::Flash        ? start.attribute >> 7
                       : code == item::Bright       ? (start.attribute >> 6) & 1
                       : code == item::Inverse      ? start.inverse
                       : code == item::CharacterSet ? start.characterSet
                                                    : start.dialect;
    const auto isCode = [&](const std::string& r, size_t p) {
        return p < r.size() && static_cast<uint8_t>(r[p]) == code && p + 1 < r.size();
    };
    // The value before the selection.
    std::string first = doc_.Rows[static_cast<size_t>(from.row)];
    // Moves from item to item and not byte by byte, because a byte inside a number or a block can
    // have the same value as the code.
    for (size_t p = 0; p + 1 < static_cast<size_t>(from.pos) && p < first.size(); p += static_cast<size_t>(ItemLength(first, p)))
        if (isCode(first, p)) previous = static_cast<uint8_t>(first[p + 1]);
    // Follows the end of the selection as items are put into or taken out of the last row; the
    // caret and the selection are set from it afterwards.
    int endPos = to.pos;
    for (int r = from.row; r <= to.row; ++r) {
        std::string row = doc_.Rows[static_cast<size_t>(r)];
        // The first row starts at the selection, the rows between and the last one at their
        // beginning.
        size_t p = r == from.row ? static_cast<size_t>(from.pos - 1) : 0;
        if (r == from.row) {
            if (isCode(row, p)) row[p + 1] = static_cast<char>(value);
            else {
                row.insert(p, std::string{static_cast<char>(code), static_cast<char>(value)});
                if (r == to.row) endPos += 2;
            }
            p += 2;
        }
        const size_t end = r == to.row ? static_cast<size_t>(endPos - 1) : row.size();
        // Shrinks by two with each removed item, since the text behind it moves up. p stays where
        // it is then, because the next item has just moved to that place.
        size_t limit = end;
        while (p < limit && p < row.size()) {
            if (isCode(row, p)) {
                // What follows the selection keeps the value this item gave it.
                previous = static_cast<uint8_t>(row[p + 1]);
                row.erase(p, 2);
                limit -= 2;
                if (r == to.row) endPos -= 2;
            } else {
                p += static_cast<size_t>(ItemLength(row, p));
            }
        }
        if (r == to.row) {
            const size_t at = std::min(static_cast<size_t>(endPos - 1), row.size());
            if (isCode(row, at)) row[at + 1] = static_cast<char>(previous);
            else row.insert(at, std::string{static_cast<char>(code), static_cast<char>(previous)});
            endPos += 2;
        }
        doc_.SetRow(r, row, false);
    }
    doc_.RestoreCursorItem({endPos, to.row});
    doc_.SelectionStart = from;
    doc_.SelectionEnd = {endPos, to.row};
    // Later rows begin with the state that earlier ones leave, so they are measured again as well
    // as the changed ones.
    doc_.InvalidateRowsFrom(from.row);
    doc_.Modified = true;
    Relayout();
    repaintRequest_ |= 1;
}

// Works like ApplyAttributeToSelection, but a style item has three bytes: code, mask and value.
// The mask names the bits the item sets, and the others pass through unchanged. Items inside the
// selection therefore lose just the bits covered by the new mask and may stay for the rest.
void Tmainform::ApplyStyleToSelection(uint8_t mask, uint8_t value) {
    TEditorPosition from, to;
    if (!doc_.GetSelectionRange(from, to)) return;
    doc_.RecordUndoStep(ukTextStyle);
    doc_.RemoveCursorItem();
    const auto isStyle = [](const std::string& r, size_t p) {
        return p + 2 < r.size() && static_cast<uint8_t>(r[p]) == item::TextStyle;
    };
    // Replaces the bits under the mask and keeps the others: style 0x05 with mask 0x04 and value 0
    // becomes 0x01.
    const auto merge = [](uint8_t style, uint8_t m, uint8_t v) { return static_cast<uint8_t>((style & ~m) | (v & m)); };
    uint8_t previous = doc_.RowLayouts[static_cast<size_t>(from.row)].textStyle;
    const std::string& first = doc_.Rows[static_cast<size_t>(from.row)];
    for (size_t p = 0; p + 1 < static_cast<size_t>(from.pos) && p < first.size(); p += static_cast<size_t>(ItemLength(first, p)))
        if (isStyle(first, p)) previous = merge(previous, static_cast<uint8_t>(first[p + 1]), static_cast<uint8_t>(first[p + 2]));
    int endPos = to.pos;
    for (int r = from.row; r <= to.row; ++r) {
        std::string row = doc_.Rows[static_cast<size_t>(r)];
        size_t p = r == from.row ? static_cast<size_t>(from.pos - 1) : 0;
        if (r == from.row) {
            if (isStyle(row, p)) {
                // A style item already at the start is widened to cover the new bits too, so that
                // two do not stand side by side.
                row[p + 1] = static_cast<char>(static_cast<uint8_t>(row[p + 1]) | mask);
                row[p + 2] = static_cast<char>(merge(static_cast<uint8_t>(row[p + 2]), mask, value));
            } else {
                row.insert(p, std::string{static_cast<char>(item::TextStyle), static_cast<char>(mask), static_cast<char>(value)});
                if (r == to.row) endPos += 3;
            }
            p += 3;
        }
        size_t limit = r == to.row ? static_cast<size_t>(endPos - 1) : row.size();
        while (p < limit && p < row.size()) {
            if (!isStyle(row, p)) {
                p += static_cast<size_t>(ItemLength(row, p));
                continue;
            }
            const uint8_t m = static_cast<uint8_t>(row[p + 1]), v = static_cast<uint8_t>(row[p + 2]);
            // The end keeps the style these items gave what follows the selection.
            previous = merge(previous, m, v);
            // An item that also sets other bits keeps those. With mask 0x04, an item of mask 0x06
            // and value 0x06 stays as mask 0x02 and value 0x02. An item wholly under the mask has
            // nothing left to say and is erased below, and mask 127 covers all seven styles.
            if (mask != 127 && m != 0 && m != mask && (m & ~mask)) {
                row[p + 1] = static_cast<char>(m & ~mask);
                row[p + 2] = static_cast<char>(v & ~mask);
                p += 3;
            } else {
                row.erase(p, 3);
                limit -= 3;
                if (r == to.row) endPos -= 3;
            }
        }
        if (r == to.row) {
            const size_t at = std::min(static_cast<size_t>(endPos - 1), row.size());
            if (isStyle(row, at)) {
                row[at + 1] = static_cast<char>(static_cast<uint8_t>(row[at + 1]) | mask);
                row[at + 2] = static_cast<char>(merge(static_cast<uint8_t>(row[at + 2]), mask, previous));
            } else {
                // Hands back just the bits under the mask, because the selection changed no
                // others.
                row.insert(at, std::string{static_cast<char>(item::TextStyle), static_cast<char>(mask),
                                           static_cast<char>(previous & mask)});
                endPos += 3;
            }
        }
        doc_.SetRow(r, row, false);
    }
    doc_.RestoreCursorItem({endPos, to.row});
    doc_.SelectionStart = from;
    doc_.SelectionEnd = {endPos, to.row};
    doc_.InvalidateRowsFrom(from.row);
    doc_.Modified = true;
    Relayout();
    repaintRequest_ |= 1;
}

// Sets the bits of value under mask, at the caret or over the selection. Without a selection it
// returns when the caret already has that style, changes the style item right before the caret if
// there is one, and otherwise inserts a new item.
void Tmainform::SetStyle(uint8_t mask, uint8_t value) {
    if (!doc_.CaretValid()) return;
    if (doc_.HasSelection()) {
        ApplyStyleToSelection(mask, value);
        return;
    }
    const uint8_t current = painter_.caret.state.textStyle;
    if ((current & mask) == (value & mask)) return;
    std::string row = doc_.Rows[static_cast<size_t>(doc_.CaretRow)];
    const int before = doc_.ItemBeforeCaret();
    doc_.RecordUndoStep(ukTextStyle);
    if (before >= 0 && static_cast<uint8_t>(row[static_cast<size_t>(before)]) == item::TextStyle &&
        ItemLength(row, static_cast<size_t>(before)) == 3) {
        // The style item just before the caret takes the change; one that changes nothing goes.
        const size_t at = static_cast<size_t>(before);
        const uint8_t m = static_cast<uint8_t>(row[at + 1]) | mask;
        // Folds the change into the item: mask and value 0x01 (Italic on) with Bold switched on
        // become mask and value 0x05.
        const uint8_t v = static_cast<uint8_t>((static_cast<uint8_t>(row[at + 2]) & ~mask) | (value & mask));
        row[at + 1] = static_cast<char>(m);
        row[at + 2] = static_cast<char>(v);
        doc_.SetRow(doc_.CaretRow, row, true);
        doc_.Modified = true;
        Relayout();
        // The state before the item equals what it now sets: the item is not needed.
        uint8_t stateBefore = doc_.RowLayouts[static_cast<size_t>(doc_.CaretRow)].textStyle;
        // Replays the style items of the row up to this one, starting from the style at the row's
        // beginning, to learn what would hold without it.
        for (size_t p = 0; p < at; p += static_cast<size_t>(ItemLength(row, p)))
            if (static_cast<uint8_t>(row[p]) == item::TextStyle && p + 2 < row.size())
                stateBefore = static_cast<uint8_t>((static_cast<uint8_t>(row[p + 2]) & static_cast<uint8_t>(row[p + 1])) |
                                                   (stateBefore & ~static_cast<uint8_t>(row[p + 1])));
        // Bold switched on and straight off again leaves an item with mask 0x04 and value 0. If
        // the text before it was not bold, the item changes nothing and its three bytes go.
        if (((stateBefore & ~m) | (v & m)) == stateBefore) {
            row.erase(at, 3);
            doc_.SetRow(doc_.CaretRow, row, true);
            Relayout();
        }
        repaintRequest_ |= 1;
        return;
    }
    doc_.InsertAtCursor(std::string{static_cast<char>(item::TextStyle), static_cast<char>(mask), static_cast<char>(value)},
                        ukTextStyle);
    Relayout();
    repaintRequest_ |= 1;
}

// Inserts a number as its hidden five-byte form, six bytes with the item code. The text must be a
// number as a whole, with a point for decimals whatever the language of the system. False means
// that a message was shown and nothing was inserted.
bool Tmainform::InsertNumberCode(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        UserInterface().ShowMessage("Illegal number!");
        return false;
    }
    const RawBytes bytes = EncodeZXNumber(value);
    // Any other length says that the value has no form in the Spectrum's number format.
    if (bytes.size() != 5) {
        UserInterface().ShowMessage("Number could not be converted into ZX-Spectrum format!");
        return false;
    }
    // The bytes may include zeros, so they are added by range and not as a C string.
    std::string items(1, static_cast<char>(item::HiddenNumber));
    items.append(bytes.begin(), bytes.end());
    InsertText(items);
    return true;
}

// Draws one row for printing by way of an image of its own, then scales it into the destination.
// The painter is shared with the screen: its offset and width are changed for this row and put
// back, or the next repaint would use the printer's values.
void Tmainform::PrintDrawRow(QPainter& canvas, int row, const QRect& destination, int sourceHeight, int sourceWidth) {
    if (row < 0 || row >= static_cast<int>(doc_.Rows.size()) || sourceWidth <= 0 || sourceHeight <= 0) return;
    const int hOffset = painter_.hOffset, width = painter_.bufferWidth;
    QImage image(sourceWidth, sourceHeight, QImage::Format_RGB32);
    // Prints from the left edge of the row, however far the window is scrolled.
    painter_.hOffset = 0;
    painter_.bufferWidth = sourceWidth;
    {
        QPainter p(&image);
        painter_.PaintRow(p, doc_, row, 0);
    }
    painter_.hOffset = hOffset;
    painter_.bufferWidth = width;
    canvas.drawImage(destination, image);
}

// Gives the height of the last layout, in the same pixels PrintDocumentWidth counts in, or -1 when
// there is no such row.
int Tmainform::PrintRowHeight(int row) const {
    if (row < 0 || row >= static_cast<int>(doc_.RowLayouts.size())) return -1;
    return doc_.RowLayouts[static_cast<size_t>(row)].rowHeight;
}

// The width of the widest row, or 0 for a document without rows; a printout needs it to fit all
// rows at one scale.
int Tmainform::PrintDocumentWidth() const {
    int width = 0;
    for (const auto& l : doc_.RowLayouts) width = std::max(width, l.rowWidth);
    return width;
}

// ---- keyboard -----------------------------------------------------------------------------------

bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
    // Any event but those of the idle timer itself arms the idle work. Without that exception the
    // timer would wake itself for ever and the window would never sleep.
    if (idleTimer_ && watched != idleTimer_ && !idleTimer_->isActive()) idleTimer_->start(0);
    // The key table sees every key of the application, auto-repeat included.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Uses Qt's key code where the platform gives no native one. The low byte is the slot, so
        // two keys may share one, which is enough for RepaintEditor: it asks whether some key is
        // held, not which.
        const quint32 vk = k->nativeVirtualKey() ? k->nativeVirtualKey() : static_cast<quint32>(k->key());
        TKeyState& state = keys_[vk & 0xFF];
        if (event->type() == QEvent::KeyPress) {
            state.held = true;
            state.time = clock_.elapsed();
        } else if (!k->isAutoRepeat()) {
            // Reached only by a real release. Auto-repeat may send releases between its presses,
            // and they must not make a held key look free.
            state.held = false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// With Shift a digit key arrives as the symbol above it; the Spectrum keyboard needs the digit.
int DigitOfShiftedKey(int key) {
    // The place in the list is the digit: ')' stands for 0, '!' for 1, '@' for 2, as on a US
    // keyboard. Any other key comes back unchanged.
    static const int symbols[10] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign,
                                    Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                    Qt::Key_Asterisk, Qt::Key_ParenLeft};
    for (int d = 0; d < 10; ++d)
        if (symbols[d] == key) return Qt::Key_0 + d;
    return key;
}

// Runs one key in two stages: KeyDown handles commands and the emulated keyboard, and KeyPress
// inserts the typed text unless KeyDown set keyHandled_.
void Tmainform::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (event->modifiers() & Qt::ShiftModifier) key = DigitOfShiftedKey(key);
    KeyDown(key, event->modifiers());
    // Alt with a letter belongs to the menus, not to the text.
    const bool alt = (event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier);
    // Windows reports AltGr as Ctrl with Alt, and some layouts need it to type characters such as
    // '@', so that pair still gets through as text.
    if (!keyHandled_ && !alt) KeyPress(event->text());
}

void Tmainform::keyReleaseEvent(QKeyEvent* event) { KeyUp(event->key(), event->modifiers()); }

void Tmainform::KeyDown(int key, Qt::KeyboardModifiers mods) {
    // A key may change the text, so the result of an earlier syntax check no longer stands.
    SetSyntaxState(-1);
    keyHandled_ = false;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    // The Spectrum keyboard is emulated only where the caret stands in text that has a dialect;
    // elsewhere the keys type plainly.
    const bool emulate = settings_.EmulateSinclairKeyboard && painter_.caret.state.dialect != 0;
    SetShiftDisplay(emulate ? (ctrl ? 1 : 0) + (shift ? 2 : 0) : 0);
    // Stays true for the keys handled by the cases below, which then share one layout and repaint
    // at the end. Letters and digits clear it, as their text is inserted by TranslateKey or
    // KeyPress, which see to that themselves.
    bool moved = true;
    switch (key) {
        case Qt::Key_Backspace: doc_.DeleteBackward(); break;
        case Qt::Key_Tab:
            if (painter_.caret.state.dialect == 0) InsertText(std::string(1, static_cast<char>(item::Tab)));
            // Set even where no tab item goes in, so the character of the key does not follow
            // through KeyPress.
            keyHandled_ = true;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: doc_.SplitRow(shift); keyHandled_ = true; break;
        case Qt::Key_Shift:
            // Ctrl and Shift together switch the mode, whichever of the two goes down last; the
            // case below handles the other order.
            if (ctrl) SetCursorMode(cursorMode_ == 1 ? 0 : 1);
            break;
        case Qt::Key_Control:
            if (shift) SetCursorMode(cursorMode_ == 1 ? 0 : 1);
            break;
        case Qt::Key_CapsLock: SetCapsLock(!capsLock_); break;
        case Qt::Key_PageUp: doc_.CaretPageUp(shift); break;
        case Qt::Key_PageDown: doc_.CaretPageDown(shift); break;
        case Qt::Key_Home: ctrl ? doc_.CaretToDocumentStart(shift) : doc_.CaretHome(shift); break;
        case Qt::Key_End:
            if (ctrl) doc_.CaretToDocumentEnd(shift);
            else doc_.CaretEnd(shift);
            break;
        case Qt::Key_Left: doc_.CaretLeftWrap(shift); break;
        case Qt::Key_Right: doc_.CaretRightWrap(shift); break;
        case Qt::Key_Up:
            if (ctrl) vBar_->setValue(vBar_->value() - vBar_->singleStep());
            else doc_.CaretUp(shift, false, false);
            break;
        case Qt::Key_Down:
            if (ctrl) vBar_->setValue(vBar_->value() + vBar_->singleStep());
            else doc_.CaretDown(shift, false, false);
            break;
        case Qt::Key_Delete: doc_.DeleteForward(); break;
        case 65533: SetAttributeAtCursor(item::Inverse, 1); break;
        case 65534: SetAttributeAtCursor(item::Inverse, 0); break;
        default:
            moved = false;
            if (((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) && emulate)
                TranslateKey(key, mods);
    }
    // These keys can carry a character of their own. Delete may bring 127, which the test for
    // codes below 32 in KeyPress would let into the text.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter) keyHandled_ = true;
    if (moved) {
        Relayout();
        repaintRequest_ |= 1;
    }
}

// Works out what a letter or digit gives on the Spectrum's keyboard from the shift key, the cursor
// mode and the caret, and then inserts the text or runs the editing action. The key counts as
// handled even if it gives nothing, so its plain character is not typed as well.
void Tmainform::TranslateKey(int key, Qt::KeyboardModifiers mods) {
    keyHandled_ = true;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    // 0 is the plain key, 1 Shift and 2 Ctrl; with both held, Shift wins.
    int shiftIndex = shift ? 1 : ctrl ? 2 : 0;
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Caps Lock acts like Shift on plain letters and leaves digits alone.
    if (capsLock_ && shiftIndex == 0 && letter) shiftIndex = 1;
    const int mode = cursorMode_;
    // 0 is letter mode, 1 keyword mode, 2 the mode for one key and 3 graphics. The caret's keyword
    // mode counts only while neither of the other two is on.
    const int modeIndex = mode == 1 ? 2 : mode == 2 ? 3 : painter_.caret.state.keywordMode ? 1 : 0;
    int action = -1;
    std::string text;
    bool inserted = false;
    // True means that the key gives text, which may be empty; false means that action names what
    // to do.
    if (TranslateSinclairKey(key, shiftIndex, modeIndex, action, text)) {
        if (!text.empty()) {
            InsertText(text);
            inserted = true;
        }
    } else {
        switch (action) {
            case saLeaveGraphics: SetCursorMode(0); break;
            case saEnterGraphics: SetCursorMode(2); break;
            case saDeleteLeft: doc_.DeleteBackward(); break;
            case saToggleCaps: SetCapsLock(!capsLock_); break;
            case saCaretLeft: doc_.CaretLeftWrap(false); break;
            case saCaretDown: doc_.CaretDown(false, false, false); break;
            case saCaretUp: doc_.CaretUp(false, false, false); break;
            case saCaretRight: doc_.CaretRightWrap(false); break;
        }
        Relayout();
        repaintRequest_ |= 1;
    }
    const int dialect = painter_.caret.state.dialect;
    // Judged by the mode in force before the key. The mode for one key ends here, and in dialects
    // 3 and 4 graphics also ends after one inserted character.
    if (mode == 1 || (mode == 2 && inserted && dialect >= 3)) SetCursorMode(0);
}

// Inserts typed text that KeyDown left over. A first byte below 32 is a control character, such as
// Ctrl with a letter gives, and is not text. keyHandled_ is set at the end, so the same key cannot
// insert twice.
void Tmainform::KeyPress(const QString& text) {
    if (keyHandled_ || text.isEmpty()) return;
    const QByteArray bytes = text.toLatin1();
    if (static_cast<uint8_t>(bytes[0]) < 32) return;
    SetSyntaxState(-1);
    InsertText(bytes.toStdString());
    keyHandled_ = true;
    if (cursorMode_ == 1) SetCursorMode(0);
}

// Which key was released does not matter: the display is worked out afresh from the modifiers, by
// the same rule as in KeyDown.
void Tmainform::KeyUp(int, Qt::KeyboardModifiers mods) {
    const bool emulate = settings_.EmulateSinclairKeyboard && painter_.caret.state.dialect != 0;
    SetShiftDisplay(emulate ? ((mods & Qt::ControlModifier) ? 1 : 0) + ((mods & Qt::ShiftModifier) ? 2 : 0) : 0);
}

// ---- mouse --------------------------------------------------------------------------------------

TEditorPosition Tmainform::PositionAtPoint(int x, int y) {
    // Walks down the row heights to the row under the point. The position returned counts from 1;
    // beyond the last item it is one past the end, so a row of 5 bytes gives 6. Below the last row
    // both values are -1.
    const int docY = y + vOffset_;
    int top = 0;
    for (size_t i = 0; i < doc_.Rows.size(); ++i) {
        const int h = doc_.RowLayouts[i].rowHeight;
        if (docY >= top && docY < top + h) {
            const int hit = painter_.HitTest(doc_, static_cast<int>(i), x + painter_.hOffset);
            return {hit > 0 ? hit : static_cast<int>(doc_.Rows[i].size()) + 1, static_cast<int>(i)};
        }
        top += h;
    }
    return {-1, -1};
}

// Starts a selection. The cursor item leaves the text for the time of the drag, so positions do
// not shift around it, and MouseUp puts it back. When the caret is already out of the text, the
// press does nothing further.
void Tmainform::MouseDown(int x, int y) {
    SetSyntaxState(-1);
    mouseX_ = x;
    mouseY_ = y;
    if (!doc_.CaretValid()) {
        anchor_ = {-1, -1};
        return;
    }
    painter_.mouseSelecting = true;
    // Holds the caret's old place for now, so a press below the last row leaves the caret where it
    // was.
    anchor_ = doc_.RemoveCursorItem();
    Relayout();
    // Found only after the new layout: without the cursor byte the items behind it stand one place
    // earlier.
    const TEditorPosition at = PositionAtPoint(x, y);
    if (at.row >= 0) anchor_ = at;
    // Both ends at one point make an empty selection, which MouseMove then widens.
    doc_.SelectionStart = anchor_;
    doc_.SelectionEnd = anchor_;
    RepaintEditor(true);
}

void Tmainform::MouseMove(int x, int y) {
    // Stored before any test, because the scroll timer needs the position outside the view too.
    mouseX_ = x;
    mouseY_ = y;
    if (!painter_.mouseSelecting) return;
    // Outside the view the selection stands still while the timer goes on scrolling.
    if (x < 0 || x >= view_->width() || y < 0 || y > view_->height()) return;
    TEditorPosition at = PositionAtPoint(x, y);
    if (at.row < 0) {
        // Below the last row the selection runs to the end of the last row, the last valid anchor.
        if (doc_.Rows.empty()) return;
        const int last = static_cast<int>(doc_.Rows.size()) - 1;
        at = {static_cast<int>(doc_.Rows[static_cast<size_t>(last)].size()) + 1, last};
    }
    // anchor_ follows the moving end, since that is where MouseUp puts the caret. The fixed end
    // stays in SelectionStart.
    doc_.SelectionEnd = anchor_ = at;
    RepaintEditor(true);
}

void Tmainform::MouseUp(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    painter_.mouseSelecting = false;
    // The caret goes back only if it was taken out and anchor_ names a place in an existing row.
    if (!doc_.CaretValid() && anchor_.row >= 0 && anchor_.row < static_cast<int>(doc_.Rows.size()) && anchor_.pos > 0) {
        // Both ends are kept aside and set again once the caret is back in the text, so the
        // selection comes out of RestoreCursorItem as the drag left it.
        const TEditorPosition start = doc_.SelectionStart, end = doc_.SelectionEnd;
        doc_.RestoreCursorItem(anchor_);
        doc_.SelectionStart = start;
        doc_.SelectionEnd = end;
    }
    Relayout();
    repaintRequest_ |= 1;
}

}  // namespace vc::quill

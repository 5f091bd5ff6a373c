/*
 * Builds the editor window's toolbars, the actions and menus that go with them, and their small
 * pictures, then keeps enabled states, ticks and shortcuts in step with the document. Tables drive
 * it: one maps action names to picture makers, one lays out the bars, one lists the Ctrl
 * shortcuts, and the action's object name is the key joining them. The constructor registers the
 * pictures, creates the missing actions, then the bars that look those actions up, and sets the
 * icons last. After that UpdateActions reads the document, the painter's caret record and the file
 * commands and pushes the result into the actions. Actions made elsewhere later join through
 * AddToBar, and AfterScaling widens the status fields when the scaling changes.
 */
#include "quillmere/window/mainbars.h"

#include <cmath>
#include <functional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "controls/staticimagelist.h"
#include "dialogs/aboutform.h"
#include "model/filetypetable.h"
#include "quillmere/tools/chartools.h"
#include "quillmere/tools/chxglyphs.h"
#include "quillmere/window/builtincharset.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

namespace {

// Caption of the first entry in the Toolbars menu. It stands for the menu bar, which is no
// QToolBar and so is not among bars_.
const QString kMenuBarTitle = QStringLiteral("Main menu bar");

// A letter as the style it stands for, black on a light face.
QPixmap StylePicture(const QString& letters, bool bold, bool italic, bool underline) {
    // A new pixmap has undefined content, so it is cleared before painting; the transparent fill
    // also leaves the corners outside the rounded face see-through.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(110, 110, 110));
    p.setBrush(QColor(250, 250, 240));
    // The half-pixel offset puts the one-pixel outline on pixel centres, so that antialiasing does
    // not smear it over two pixels.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font(QStringLiteral("DejaVu Serif"));
    // Two letters such as "Hi" have to share the 16 pixels and get 8-pixel type; a single letter
    // gets 12.
    font.setPixelSize(letters.size() > 1 ? 8 : 12);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return pixmap;
}

// An 8x8 block: a little pattern, transparent (on the face) or in its colours.
QPixmap BlockPicture(bool coloured) {
    static const uint8_t pattern[8] = {0x3C, 0x42, 0xA5, 0x81, 0xA5, 0x99, 0x42, 0x3C};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (coloured) p.fillRect(0, 0, 16, 16, QColor(0, 0, 215));
    else p.fillRect(0, 0, 16, 16, QColor(235, 235, 235));
    p.setPen(Qt::NoPen);
    // Bit 7 of a pattern byte is the leftmost pixel, hence 0x80 >> x. Each set bit becomes a 2x2
    // square, so 8 bits fill the 16 pixels: x = 7 paints columns 14 and 15.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (pattern[y] & (0x80 >> x)) p.fillRect(x * 2, y * 2, 2, 2, coloured ? QColor(255, 255, 0) : Qt::black);
    // A one-pixel outline reaches one pixel further than the rectangle's size, so 15 by 15 frames
    // the full 16x16 picture. It is drawn last to stay on top of the pattern.
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 15, 15);
    return pixmap;
}

// INVERSE: paper and ink swapped, half and half.
QPixmap InversePicture() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // The right half is turned black before the letters, so that the same letter can stand black
    // on white at the left and white on black at the right.
    p.fillRect(8, 0, 8, 16, Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 8, 16), Qt::AlignCenter, QStringLiteral("i"));
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, 8, 16), Qt::AlignCenter, QStringLiteral("i"));
    p.setPen(QColor(90, 90, 90));
    p.drawRect(0, 0, 15, 15);
    return pixmap;
}

// Colours shown: the Spectrum's bright colours in four fields.
QPixmap ColoursPicture() {
    // No clearing is needed here: the four 8x8 fields together cover the whole pixmap.
    QPixmap pixmap(16, 16);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 8, 8, QColor(255, 0, 0));
    p.fillRect(8, 0, 8, 8, QColor(0, 255, 0));
    p.fillRect(0, 8, 8, 8, QColor(0, 0, 255));
    p.fillRect(8, 8, 8, 8, QColor(255, 255, 0));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(0, 0, 15, 15);
    return pixmap;
}

// The 8x8 raster over a block.
QPixmap RasterPicture() {
    QPixmap pixmap = BlockPicture(false);
    QPainter p(&pixmap);
    p.setPen(QColor(220, 40, 40));
    // Lines at 4, 8 and 12. As a block pixel is two picture pixels wide, a raster field spans two
    // of them; the outer frame comes from the block picture.
    for (int i = 4; i < 16; i += 4) {
        p.drawLine(i, 0, i, 15);
        p.drawLine(0, i, 15, i);
    }
    return pixmap;
}

// The virtual keyboard: a dark board with rows of keys.
QPixmap KeyboardPicture() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(0, 3, 16, 10, QColor(40, 40, 40));
    // The middle row is shifted by one pixel through row & 1. Its last key starts at 1 + 4 * 3 + 1
    // = 14 and ends at 15, just inside the picture; the rows start at 4, 7 and 10.
    for (int row = 0; row < 3; ++row)
        for (int key = 0; key < 5; ++key) p.fillRect(1 + key * 3 + (row & 1), 4 + row * 3, 2, 2, QColor(220, 220, 220));
    // The four stripes in the corner, as on the machine.
    const QColor stripes[4] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255)};
    // Single pixels at x = 10 to 13 in row 12, the board's bottom row, which the keys leave free
    // since their last row ends at 11.
    for (int i = 0; i < 4; ++i) p.fillRect(10 + i, 12, 1, 1, stripes[i]);
    return pixmap;
}

// Asks the style in use at the time of the call, so it needs a running QApplication; the picture
// makers delay the call until the picture is wanted.
QPixmap Standard(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp).pixmap(16, 16); }

// The picture of each action of the bars (and of the menus that show them), by the action's name.
const std::map<QString, std::function<QPixmap()>>& Pictures() {
    using P = std::function<QPixmap()>;
    // These three helpers return a maker and paint nothing yet. The makers keep the bare character
    // pointer, so pass string literals, which outlive them; a pointer into a temporary string
    // would dangle.
    auto sign = [](QColor c, const char* s) { return P([c, s] { return SignPicture(c, QString::fromUtf8(s)); }); };
    auto style = [](const char* s, bool b, bool i, bool u) {
        return P([s, b, i, u] { return StylePicture(QString::fromLatin1(s), b, i, u); });
    };
    auto standard = [](QStyle::StandardPixmap sp) { return P([sp] { return Standard(sp); }); };
    // Built once on the first call. The keys must equal the object names of the actions letter for
    // letter, since SetPicture finds the picture by that name; an action without an entry keeps
    // the icon it has.
    static const std::map<QString, P> pictures = {
        {QStringLiteral("FileNewAction"), standard(QStyle::SP_FileIcon)},
        {QStringLiteral("FileOpenAction"), standard(QStyle::SP_DialogOpenButton)},
        {QStringLiteral("FileSaveAction"), standard(QStyle::SP_DialogSaveButton)},
        {QStringLiteral("FileSaveAsAction"), sign(QColor(40, 90, 200), "S+")},
        {QStringLiteral("PrintPreviewAction"), sign(QColor(80, 90, 110), "Pr")},
        {QStringLiteral("RunFileAction"), standard(QStyle::SP_MediaPlay)},
        {QStringLiteral("EditCutAction"), sign(QColor(180, 60, 60), "X")},
        {QStringLiteral("EditCopyAction"), sign(QColor(60, 140, 60), "Cp")},
        {QStringLiteral("EditPasteAction"), sign(QColor(60, 100, 160), "Pa")},
        {QStringLiteral("ItalicAction"), style("I", false, true, false)},
        {QStringLiteral("UnderlineAction"), style("U", false, false, true)},
        {QStringLiteral("BoldAction"), style("B", true, false, false)},
        {QStringLiteral("UpperTextAction"), style("Hi", true, false, false)},
        {QStringLiteral("LowerTextAction"), style("Lo", true, false, false)},
        {QStringLiteral("WideAction"), style("W", false, false, false)},
        {QStringLiteral("SmallAction"), style("s", false, false, false)},
        {QStringLiteral("NormalTextAction"), style("N", false, false, false)},
        {QStringLiteral("InverseAction"), P(InversePicture)},
        {QStringLiteral("InsertTransparentBlockAction"), P([] { return BlockPicture(false); })},
        {QStringLiteral("InsertColouredBlockAction"), P([] { return BlockPicture(true); })},
        {QStringLiteral("Tokens48kAction"), sign(QColor(170, 40, 40), "48")},
        {QStringLiteral("Tokens128kAction"), sign(QColor(40, 40, 170), "128")},
        {QStringLiteral("TokensBeta3Action"), sign(QColor(120, 40, 150), "B3")},
        {QStringLiteral("TokensBeta4Action"), sign(QColor(150, 40, 120), "B4")},
        {QStringLiteral("FontAction"), style("F", true, true, false)},
        {QStringLiteral("InsertSpecialCharacterAction"), sign(QColor(30, 120, 120), "Ch")},
        {QStringLiteral("BasicFontAction"), sign(QColor(20, 20, 20), "ZX")},
        {QStringLiteral("ReplaceTokensAction"), sign(QColor(170, 110, 20), "Tk")},
        {QStringLiteral("ForceLetterModeAction"), sign(QColor(20, 130, 160), "L")},
        {QStringLiteral("SinclairKeyboardAction"), sign(QColor(60, 60, 60), "SS")},
        {QStringLiteral("SyntaxCheckAction"), sign(QColor(30, 140, 60), "\u2713")},
        {QStringLiteral("ScanVariablesAction"), sign(QColor(30, 100, 140), "Sc")},
        {QStringLiteral("HelpContextAction"), standard(QStyle::SP_DialogHelpButton)},
        {QStringLiteral("AboutAction"), standard(QStyle::SP_MessageBoxInformation)},
        {QStringLiteral("EditSearchReplaceAction"), sign(QColor(90, 70, 150), "Fi")},
        {QStringLiteral("KeyboardAction"), P(KeyboardPicture)},
        {QStringLiteral("OptionsAction"), sign(QColor(100, 100, 110), "O")},
        {QStringLiteral("EditUndoAction"), standard(QStyle::SP_ArrowBack)},
        {QStringLiteral("EditRedoAction"), standard(QStyle::SP_ArrowForward)},
        {QStringLiteral("AutonumerateAction"), sign(QColor(160, 90, 30), "#+")},
        {QStringLiteral("AutonumerateStartAction"), sign(QColor(160, 90, 30), "#1")},
        {QStringLiteral("ShowColoursAction"), P(ColoursPicture)},
        {QStringLiteral("ShowControlCodesAction"), sign(QColor(110, 110, 110), "\u00b6")},
        {QStringLiteral("ShowRasterJumpAction"), P(RasterPicture)},
        {QStringLiteral("ShowFileAction"), standard(QStyle::SP_FileDialogListView)},
    };
    return pictures;
}

// A bar of the layout table. The actions are given by object name and are resolved in CreateBars,
// so a name that finds no action there is passed over and the rest of the bar is still built.
struct TBarEntry {
    const char* title;
    Qt::ToolBarArea area;
    std::vector<const char*> actions;  // "|" a separator, "#zoom" the zoom box
    // Starts a new line of bars in the dock, but takes effect just when the entry before it
    // belongs to the same dock.
    bool breakBefore = false;
};

// The top dock's bars, then the left dock's, in their order.
const std::vector<TBarEntry>& BarLayout() {
    // The order of entries is the order in which the bars are docked, and bars of one dock must
    // stand together, because a break is decided by comparing with the previous entry. The colour
    // bar has no actions here: CreateBars takes over the window's existing bar with its content.
    static const std::vector<TBarEntry> layout = {
        {"File bar", Qt::TopToolBarArea,
         {"FileOpenAction", "FileSaveAction", "FileSaveAsAction", "|", "PrintPreviewAction", "RunFileAction"}},
        {"Clipboard bar", Qt::TopToolBarArea, {"EditCutAction", "EditCopyAction", "EditPasteAction"}},
        {"Text style bar", Qt::TopToolBarArea,
         {"ItalicAction", "UnderlineAction", "BoldAction", "UpperTextAction", "LowerTextAction", "WideAction",
          "SmallAction", "|", "NormalTextAction"}},
        {"Color attribute bar", Qt::TopToolBarArea, {}, true},
        {"Pixel mode bar", Qt::TopToolBarArea, {"InverseAction", "|", "InsertTransparentBlockAction", "InsertColouredBlockAction"}},
        {"Token mode bar", Qt::TopToolBarArea, {"Tokens48kAction", "Tokens128kAction", "TokensBeta3Action", "TokensBeta4Action"}},
        {"View bar 2", Qt::TopToolBarArea, {"#zoom"}},
        {"Font bar", Qt::LeftToolBarArea, {"FontAction", "InsertSpecialCharacterAction", "BasicFontAction"}},
        {"Basic mode bar", Qt::LeftToolBarArea,
         {"ReplaceTokensAction", "ForceLetterModeAction", "SinclairKeyboardAction", "|", "SyntaxCheckAction",
          "ScanVariablesAction"}},
        {"Help bar", Qt::LeftToolBarArea, {"HelpContextAction", "AboutAction"}},
        {"Tools bar", Qt::LeftToolBarArea, {"EditSearchReplaceAction", "KeyboardAction", "OptionsAction"}},
        {"Undo redo bar", Qt::LeftToolBarArea, {"EditUndoAction", "EditRedoAction"}, true},
        {"Numerator bar", Qt::LeftToolBarArea, {"AutonumerateAction", "AutonumerateStartAction"}},
        {"View bar", Qt::LeftToolBarArea,
         {"ShowColoursAction", "ShowControlCodesAction", "ShowRasterJumpAction", "ShowFileAction"}},
    };
    return layout;
}

// The edit shortcuts: Ctrl with these keys on these actions.
struct TEditShortcut {
    const char* action;
    // The bare key without a modifier; SetEditShortcuts adds Ctrl.
    int key;
};
// An entry whose action does not exist yet is skipped and is picked up when AddToBar registers the
// action.
const TEditShortcut kEditShortcuts[] = {
    {"FileNewAction", Qt::Key_N},        {"FileOpenAction", Qt::Key_O},  {"FileSaveAction", Qt::Key_S},
    {"EditCopyAction", Qt::Key_C},       {"EditCutAction", Qt::Key_X},   {"EditPasteAction", Qt::Key_V},
    {"EditSelectAllAction", Qt::Key_A},  {"EditSearchReplaceAction", Qt::Key_F},
    {"InverseAction", Qt::Key_I},        {"Ink0Action", Qt::Key_0},      {"Ink1Action", Qt::Key_1},
    {"Ink2Action", Qt::Key_2},           {"Ink3Action", Qt::Key_3},      {"Ink4Action", Qt::Key_4},
    {"Ink5Action", Qt::Key_5},           {"Ink6Action", Qt::Key_6},      {"Ink7Action", Qt::Key_7},
    {"EditUndoAction", Qt::Key_Z},       {"EditRedoAction", Qt::Key_Y},
};

QMenu* MenuOfBar(QMenuBar* bar, const QString& title) {
    // Compares the full caption including the ampersand, so "&Insert" matches and "Insert" does
    // not. Changing a menu's caption therefore makes the callers skip their additions to it, as
    // they take null for a missing menu.
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

void SetEnabled(QAction* action, bool on) {
    // A null action is allowed, so callers can pass the result of Action() straight in.
    if (action) action->setEnabled(on);
}

void SetChecked(QAction* action, bool on) {
    // Setting the tick from code emits toggled but not triggered. The handlers here listen to
    // triggered, so showing the state at the caret does not run the command again and change the
    // document.
    if (action && action->isChecked() != on) action->setChecked(on);
}

// Text in the built-in 8x8 set at (x, y), each of its pixels a square of scale.
void DrawSinclairText(QPainter& p, const std::string& set, int x, int y, int scale, const QByteArray& text,
                      const QColor& ink, const QColor& paper = Qt::transparent) {
    // The text is first drawn at its natural size and then enlarged by drawImage. Without the
    // painter's smooth transform hint the enlargement keeps hard square pixels, so do not set that
    // hint on a painter passed in here.
    QImage cells;
    DrawTextWithFont(cells, set, std::string_view(text.constData(), static_cast<size_t>(text.size())), ink, paper);
    p.drawImage(QRect(x, y, cells.width() * scale, cells.height() * scale), cells);
}

}  // namespace

QPixmap QuillmereAboutPicture() {
    QPixmap pixmap(512, 128);
    QPainter p(&pixmap);
    // A Spectrum screen: a cyan border round white paper with a listing on it.
    p.fillRect(pixmap.rect(), QColor(0, 205, 205));
    const QRect paper(12, 10, 488, 108);
    p.fillRect(paper, QColor(240, 240, 232));
    // At scale 2 a character is 16 pixels wide and high. The two listing rows start at 76 and 96,
    // so the second ends at 112, above the paper's lower edge at 118.
    const std::string set = BuiltInCharset();
    DrawSinclairText(p, set, 24, 76, 2, QByteArrayLiteral("10 PRINT \"HELLO\""), QColor(0, 0, 0));
    DrawSinclairText(p, set, 24, 96, 2, QByteArrayLiteral("20 GO TO 10"), QColor(0, 0, 0));
    // The cursor letter in flash colours.
    DrawSinclairText(p, set, 24 + 11 * 16, 96, 2, QByteArrayLiteral("K"), Qt::white, Qt::black);
    // The title comes after the listing, in a box from y = 12 to 72 that ends above the first
    // listing row at 76.
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(46);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(QColor(20, 30, 110));
    p.drawText(QRect(24, 12, 330, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmere"));
    // A quill over the paper: a curved vane and its shaft.
    p.setRenderHint(QPainter::Antialiasing);
    // Two curves from the lower tip to the top right and back make the vane; closeSubpath joins
    // the return end at (384, 110) to the start at (372, 112). Coordinates are absolute in the
    // 512x128 picture.
    QPainterPath vane;
    vane.moveTo(372, 112);
    vane.cubicTo(392, 70, 430, 30, 486, 16);
    vane.cubicTo(470, 48, 440, 84, 384, 110);
    vane.closeSubpath();
    // The gradient runs between the vane's own start and top points, so it has to be moved
    // together with the path.
    QLinearGradient feather(372, 112, 486, 16);
    feather.setColorAt(0, QColor(90, 60, 40));
    feather.setColorAt(1, QColor(230, 200, 150));
    p.setPen(QPen(QColor(70, 50, 30), 1));
    p.setBrush(feather);
    p.drawPath(vane);
    // The shaft is drawn over the filled vane and starts a little below and left of it, so that
    // its end sticks out as the nib.
    p.setPen(QPen(QColor(60, 40, 20), 2));
    p.drawLine(QPointF(366, 122), QPointF(480, 22));
    // The suite's four stripes in the corner.
    DrawSuiteStripes(p, QPointF(300, 118), 10, 30);
    return pixmap;
}

// The window is the QObject parent and deletes this object. The window's menus, its colour bar and
// the character tools are looked up by name below, so they must be made before this constructor
// runs for it to find them.
TMainBars::TMainBars(Tmainform& form) : QObject(&form), form_(form), images_(std::make_unique<TStaticImageList>(16)) {
    setObjectName(QStringLiteral("MainBars"));
    images_->BeginUpdate();
    // Stores a maker per picture and remembers the index it is given. That index is what
    // SetPicture and RefreshPictures later use to fetch the icon.
    for (const auto& [name, make] : Pictures()) pictureIndex_[name] = images_->AddDeferred(make);
    images_->EndUpdate();
    // Connected after the list is filled, so that filling it does not ask for icons of actions
    // that are not created yet.
    images_->OnChange = [this] { RefreshPictures(); };
    recentMenu_ = form_.findChild<QMenu*>(QStringLiteral("Menu_LastUsedFiles"));
    for (QMenu* blocks : form_.findChildren<QMenu*>(QStringLiteral("Menu_InsertScreenAsBlocks")))
        screenBlockMenus_.emplace_back(blocks);
    characterTools_ = form_.findChild<TCharacterTools*>(QStringLiteral("CharacterTools"));
    // The order counts: CreateBars finds the actions by name and would leave out those that
    // CreateActions has not made yet.
    CreateActions();
    CreateBars();
    CreateToolbarsMenu();
    // Covers actions that are in menus without being on a bar as well, since it goes by the
    // picture table and not by the bars.
    for (const auto& [name, index] : pictureIndex_)
        if (QAction* a = Action(name)) SetPicture(a);
}

// The callback holds this object's pointer, so it is taken off before the members go and a late
// change of the list cannot call into a half-destroyed object.
TMainBars::~TMainBars() { images_->OnChange = nullptr; }

QAction* TMainBars::Action(const QString& name) const {
    // Hits are kept in actions_, which makes the frequent lookups from UpdateActions cheap. A miss
    // is not stored, so an action that is created later is still found, and an empty entry leads
    // to a new search.
    auto it = actions_.find(name);
    if (it != actions_.end() && it->second) return it->second;
    // The window's own action: the file window has actions of the same names.
    for (QAction* a : form_.findChildren<QAction*>(name)) {
        // Climbs from the action towards the form and accepts it when the form is reached before
        // another window. For an action under the file window the climb ends there and the next
        // one of that name is tried.
        for (QObject* o = a->parent(); o; o = o->parent()) {
            if (o == &form_) {
                actions_[name] = a;
                return a;
            }
            auto* w = qobject_cast<QWidget*>(o);
            // A QMenu counts as a window in Qt because it is a popup. Without this exception the
            // climb would stop at the menu and the form's own menu actions would be rejected.
            if (w && w->isWindow() && !qobject_cast<QMenu*>(w)) break;
        }
    }
    return nullptr;
}

QToolBar* TMainBars::Toolbar(const QString& title) const {
    for (QToolBar* bar : bars_)
        if (bar->windowTitle() == title) return bar;
    return nullptr;
}

void TMainBars::SetPicture(QAction* action) {
    auto it = pictureIndex_.find(action->objectName());
    if (it == pictureIndex_.end()) return;
    // The index is also left on the action as a property, beside the icon made from it.
    action->setProperty("imageIndex", it->second);
    action->setIcon(images_->Icon(it->second));
}

void TMainBars::RefreshPictures() {
    // Runs when the image list reports a change, and fetches the icons anew under their unchanged
    // indexes.
    for (const auto& [name, index] : pictureIndex_)
        if (QAction* a = Action(name)) a->setIcon(images_->Icon(index));
}

void TMainBars::CreateActions() {
    QMenuBar* menus = form_.menuBar();
    // The numerator commands of text mode, in the Insert menu.
    if (QMenu* insert = MenuOfBar(menus, QStringLiteral("&Insert"))) {
        // Lookup of the Insert menu can fail, and then the numerator actions and the Object menu
        // are left out together; the code that uses them copes with null.
        insert->addSeparator();
        auto numerator = [&](const char* name, const char* caption, bool start) {
            auto* a = insert->addAction(QString::fromLatin1(caption));
            a->setObjectName(QString::fromLatin1(name));
            a->setCheckable(true);
            // The argument is the new tick, so one handler both sets and removes the numerator;
            // start chooses which of the two document modes it acts on.
            connect(a, &QAction::triggered, this, [this, start](bool on) {
                TEditorDocument& doc = form_.Document();
                // Without a valid caret there is no row to number. The tick the click has set is
                // put right by the next UpdateActions, which derives it from the caret's row.
                if (!doc.CaretValid()) return;
                if (start) doc.SetAutonumberStartMode(on);
                else doc.SetAutonumberIncrementMode(on);
                // A numerator is part of the document: it must be saved like any other change.
                form_.FileCommands().SetModified(true);
                // A numerator changes the content of the row, so the layout is renewed before the
                // repaint is requested.
                form_.Relayout();
                form_.RequestRepaint(1);
            });
        };
        numerator("AutonumerateAction", "A&utonumerate line", false);
        numerator("AutonumerateStartAction", "Autonumerate from s&tart value", true);
        // The embedded object's commands have a menu of their own, shown while one is selected.
        QAction* execute = Action(QStringLiteral("ExecuteObjectAction"));
        QAction* saveObject = Action(QStringLiteral("SaveObjectAsAction"));
        objectMenu_ = new QMenu(QStringLiteral("&Object"), menus);
        objectMenu_->setObjectName(QStringLiteral("Menu_Object"));
        // removeAction takes the entry out of the Insert menu without deleting the action, so the
        // same object, with its handlers, moves to the Object menu. Either one may be missing.
        for (QAction* a : {execute, saveObject}) {
            if (!a) continue;
            insert->removeAction(a);
            objectMenu_->addAction(a);
        }
        // There is no insert-after call, so two steps are used: this one gives Object, Insert, and
        // the next moves Insert before Object, which ends as Insert, Object.
        menus->insertMenu(insert->menuAction(), objectMenu_);
        menus->insertMenu(objectMenu_->menuAction(), insert);
        // Hidden through its menu action, as that is the entry the menu bar shows; UpdateActions
        // brings it out while FindSelectedObject succeeds.
        objectMenu_->menuAction()->setVisible(false);
    }
    if (QMenu* view = MenuOfBar(menus, QStringLiteral("&View"))) {
        auto* show = new QAction(QStringLiteral("Show &file window"), view);
        show->setObjectName(QStringLiteral("ShowFileAction"));
        show->setCheckable(true);
        // Starts disabled and is enabled by UpdateActions once the file commands are in file
        // window mode and the editor is not hosted.
        show->setEnabled(false);
        connect(show, &QAction::triggered, this, [this](bool on) {
            TFileCommands& commands = form_.FileCommands();
            // The hook is empty until the file window sets it, and calling an empty std::function
            // would throw.
            if (commands.Container.SetVisible) commands.Container.SetVisible(on);
            form_.UpdateStatus();
        });
        // The entry goes before the keyboard's; with a null position Qt appends it to the end of
        // the menu.
        view->insertAction(Action(QStringLiteral("KeyboardAction")), show);
    }
    if (QMenu* help = MenuOfBar(menus, QStringLiteral("&Help"))) {
        help->addSeparator();
        QAction* about = help->addAction(QStringLiteral("&About Quillmere ..."), this, [this] { AboutForm().exec(); });
        about->setObjectName(QStringLiteral("AboutAction"));
    }
}

Taboutform& TMainBars::AboutForm() {
    // Made on the first request and then reused. The form is its parent and deletes it, and the
    // icon scaling is read from the settings at this moment.
    if (!about_) {
        about_ = new Taboutform(&form_);
        about_->SetAboutInfo(QuillmereAboutPicture(), QStringLiteral("Quillmere"));
        about_->DialogResizer()->SetIconScaling(form_.Settings().IconScaling);
    }
    return *about_;
}

void TMainBars::CreateBars() {
    // Only direct children are searched. The result may be null, in which case an empty bar with
    // the colour bar's title is made instead.
    QToolBar* colourBar = form_.findChild<QToolBar*>(QStringLiteral("ColourBar"), Qt::FindDirectChildrenOnly);
    Qt::ToolBarArea lastArea = Qt::NoToolBarArea;
    for (const TBarEntry& entry : BarLayout()) {
        const QString title = QString::fromLatin1(entry.title);
        QToolBar* bar = title == u"Color attribute bar" && colourBar ? colourBar : new QToolBar(title, &form_);
        // The taken-over colour bar keeps its object name. The name matters because QMainWindow
        // identifies bars by it when it saves and restores their places.
        if (bar != colourBar) bar->setObjectName(title);
        bar->setIconSize(QSize(16, 16));
        for (const char* name : entry.actions) {
            if (name[0] == '|') {
                bar->addSeparator();
            } else if (QByteArrayView(name) == "#zoom") {
                zoomBox_ = new QComboBox(bar);
                zoomBox_->setObjectName(QStringLiteral("zoom_ComboBox"));
                zoomBox_->setToolTip(QStringLiteral("zoom"));
                zoomBox_->setFocusPolicy(Qt::NoFocus);  // the keys stay with the editor
                // Index 0 stands for zoom 1, so the third entry reads "300 %", has index 2 and
                // calls SetZoom(3).
                for (int z = 1; z <= 8; ++z) zoomBox_->addItem(QStringLiteral("%1 %").arg(z * 100));
                // activated is sent for a choice by the user and not for setCurrentIndex, so
                // UpdateActions can move the box without setting the zoom again.
                connect(zoomBox_, &QComboBox::activated, this, [this](int index) { form_.SetZoom(index + 1); });
                bar->addWidget(zoomBox_);
            } else if (QAction* a = Action(QString::fromLatin1(name))) {
                bar->addAction(a);
            }
        }
        // The break has to be added before the bar, since a bar joins the line that is open at
        // that time. For the first bar of a dock lastArea differs and no empty line is made.
        if (entry.area == lastArea && entry.breakBefore) form_.addToolBarBreak(entry.area);
        form_.addToolBar(entry.area, bar);
        lastArea = entry.area;
        bars_.push_back(bar);
    }
    // The shortcuts of the bars' and menus' actions work while the menu bar is hidden.
    for (const TEditShortcut& s : kEditShortcuts)
        if (QAction* a = Action(QString::fromLatin1(s.action))) form_.addAction(a);
}

void TMainBars::AddToBar(const QString& title, QAction* action, QAction* before) {
    // A null action is ignored. Otherwise the action is registered even when no bar has the title,
    // so that Action() and the shortcut table still find it.
    if (!action) return;
    actions_[action->objectName()] = action;
    SetPicture(action);
    // A null before appends the action to the end of the bar.
    if (QToolBar* bar = Toolbar(title)) bar->insertAction(before, action);
    form_.addAction(action);
    shortcutsKnown_ = false;  // it may be one of the edit shortcuts' actions
    // Passes the present setting again; with the known flag cleared the early return does not
    // apply, and the new action gets its shortcut too.
    SetEditShortcuts(editShortcuts_);
}

void TMainBars::CreateToolbarsMenu() {
    QMenu* view = MenuOfBar(form_.menuBar(), QStringLiteral("&View"));
    if (!view) return;
    toolbarsMenu_ = view->addMenu(QStringLiteral("&Toolbars"));
    toolbarsMenu_->setObjectName(QStringLiteral("Menu_Toolbars"));
    // One item per toolbar of the window, checked while it shows; rebuilt each time it opens. The
    // menu bar heads it, so that it too can be put away (the window's popup brings it back).
    // The bars in their docks' order (the colour bar was made before the others).
    connect(toolbarsMenu_, &QMenu::aboutToShow, this, [this] {
        // The items belong to the menu, so clear deletes them along with their connections, and
        // reopening the menu does not pile up old entries.
        toolbarsMenu_->clear();
        QAction* menuBarItem = toolbarsMenu_->addAction(kMenuBarTitle);
        menuBarItem->setCheckable(true);
        // isHidden tells whether the bar itself was put away. isVisible would also be false while
        // the window is not on screen and would clear the tick wrongly.
        menuBarItem->setChecked(!form_.menuBar()->isHidden());
        connect(menuBarItem, &QAction::triggered, this, [this](bool on) { form_.menuBar()->setVisible(on); });
        for (QToolBar* bar : bars_) {
            QAction* item = toolbarsMenu_->addAction(bar->windowTitle());
            item->setCheckable(true);
            item->setChecked(!bar->isHidden());
            // The handler passes on the item, whose text is the bar's title, rather than the bar;
            // titles must therefore stay distinct.
            connect(item, &QAction::triggered, this, [this, item] { ToggleToolbarOfItem(&form_, item); });
        }
    });
}

void TMainBars::SetEditShortcuts(bool on) {
    // UpdateActions calls this again and again, so an unchanged setting returns at once.
    // shortcutsKnown_ makes the first call go through whatever editShortcuts_ holds.
    if (shortcutsKnown_ && on == editShortcuts_) return;
    shortcutsKnown_ = true;
    editShortcuts_ = on;
    for (const TEditShortcut& s : kEditShortcuts) {
        QAction* a = Action(QString::fromLatin1(s.action));
        if (!a) continue;
        // The shortcuts an action has of its own (the clipboard's Insert and Delete keys) stay.
        if (!a->property("vcOwnShortcuts").isValid())
            a->setProperty("vcOwnShortcuts", QVariant::fromValue(a->shortcuts()));
        // The list starts from the saved shortcuts and not from the current ones. Otherwise
        // switching on twice would add the Ctrl key twice, and switching off could not take it
        // away.
        QList<QKeySequence> keys = a->property("vcOwnShortcuts").value<QList<QKeySequence>>();
        // Put in front because Qt shows the first shortcut in menus. With one own key K the list
        // is Ctrl+key, K while on, and just K while off.
        if (on) keys.prepend(QKeySequence(Qt::CTRL | s.key));
        a->setShortcuts(keys);
    }
}

void TMainBars::UpdateActions() {
    const TEditorDocument& doc = form_.Document();
    const TRowPainter& painter = form_.Painter();
    const int mode = doc.EditorMode;
    const bool text = mode == emText;
    // Start mode 1 is the editing dialog opened by a hosting program; new, open, save, run and the
    // recent files are switched off for it below.
    const bool hosted = form_.StartMode() == 1;
    TFileCommands& commands = form_.FileCommands();

    const TSpectrumFileName& name = form_.DocumentName();
    const bool selected = doc.HasSelection();
    // Undo takes the only step there is, or one before the present position; redo a step after it.
    const int steps = doc.Undo.Count(), position = doc.Undo.CurrentIndex();
    // True when at least one of the four token modes is ticked; replacing tokens and forcing
    // letter mode are enabled by it.
    bool tokens = false;
    for (const char* t : {"Tokens48kAction", "Tokens128kAction", "TokensBeta3Action", "TokensBeta4Action"})
        if (QAction* a = Action(QString::fromLatin1(t))) tokens = tokens || a->isChecked();
    std::string object;
    // Only the answer is used here; the item copied into object is not needed for the states.
    const bool isObject = commands.FindSelectedObject(object);

    // Each action with what enables it. A hosted editing dialog edits the block it was given, nothing
    // else; the character tools set their own (the font and the 8x8 blocks).
    const std::pair<const char*, bool> enabled[] = {
        {"FileOpenAction", !hosted},
        {"FileNewAction", !hosted},
        {"FileSaveAction", doc.Modified && !hosted},
        {"FileSaveAsAction", !hosted},
        {"RunFileAction", !hosted && (doc.Modified || (name.HasFileName() && name.FileType() != invalidfile))},
        {"ShowFileAction", commands.FileWindowMode() && !hosted},
        {"EditCopyAction", selected},
        {"EditCutAction", selected},
        {"EditUndoAction", (steps == 1 && position == 0) || (steps > 0 && position > 0)},
        {"EditRedoAction", position < steps - 1},
        {"BasicFontAction", !text},
        {"SyntaxCheckAction", !text},
        {"ScanVariablesAction", !text},
        {"SearchLineNumberAction", !text},
        {"InsertFileObjectAction", text},
        {"ShowRasterJumpAction", text},
        {"AutonumerateAction", text},
        {"AutonumerateStartAction", text},
        {"ItalicAction", text},
        {"UnderlineAction", text},
        {"BoldAction", text},
        {"UpperTextAction", text},
        {"LowerTextAction", text},
        {"WideAction", text},
        {"NormalTextAction", text},
        {"ReplaceTokensAction", tokens},
        {"ForceLetterModeAction", tokens},
        {"ExecuteObjectAction", isObject},
        {"SaveObjectAsAction", isObject},
    };
    // Undo and redo traced: with 3 steps at position 2, undo is on and redo is off (2 < 2 fails);
    // at position 0, undo is off and redo on. A single step at position 0 can be undone, and with
    // no steps undo is off.
    for (const auto& [action, on] : enabled) SetEnabled(Action(QString::fromLatin1(action)), on);
    if (recentMenu_) recentMenu_->menuAction()->setEnabled(!hosted && form_.LastUsedFiles().Count() > 0);
    for (QMenu* blocks : screenBlockMenus_)
        if (blocks) blocks->menuAction()->setEnabled(text);
    if (objectMenu_) objectMenu_->menuAction()->setVisible(isObject);
    SetChecked(Action(QStringLiteral("ShowFileAction")), commands.Container.IsVisible && commands.Container.IsVisible());
    // Runs after the table, so for an action that both of them set, the character tools' decision
    // is the one that stays.
    if (auto* tools = static_cast<TCharacterTools*>(characterTools_.data())) tools->UpdateActions();

    // The setting counts from 1 and the box from 0. The comparison avoids needless changes, and
    // the blocker keeps the box from reporting this one to listeners.
    if (zoomBox_ && zoomBox_->currentIndex() != form_.Settings().Zoom - 1) {
        const QSignalBlocker block(zoomBox_);
        zoomBox_->setCurrentIndex(form_.Settings().Zoom - 1);
    }

    // The state at the caret.
    const TCaretRecord& caret = painter.caret;
    // Used when the painter has found no caret: text counts as dialect 0, the other modes as 1. At
    // the end, 0 turns the Ctrl shortcuts on, 1 to 4 turn them on unless the Sinclair keyboard is
    // emulated, and another value leaves them as they are.
    int dialect = text ? 0 : 1;
    if (caret.found) {
        dialect = caret.state.dialect;
        SetChecked(Action(QStringLiteral("InverseAction")), caret.state.inverse != 0);
        // The top bit of textStyle is masked out, so a value of 128 still counts as normal text,
        // while 1 or 129 does not.
        SetChecked(Action(QStringLiteral("NormalTextAction")), text && (caret.state.textStyle & 127) == 0);
    }
    bool numbered = false;
    // The caret row can lie outside the document, for instance when there are no rows; then both
    // numerator ticks are cleared.
    if (doc.CaretRow >= 0 && doc.CaretRow < static_cast<int>(doc.Rows.size())) {
        // A view into the row, not a copy. A cursor item at the front is stepped over, so that a
        // caret standing before the numerator does not hide it from HasNumerator.
        std::string_view row = doc.Rows[static_cast<size_t>(doc.CaretRow)];
        if (!row.empty() && static_cast<uint8_t>(row[0]) == item::Cursor) row.remove_prefix(1);
        numbered = HasNumerator(row);
    }
    // Both ticks show the same fact, that the row has a numerator; they do not tell which of the
    // two kinds it is.
    SetChecked(Action(QStringLiteral("AutonumerateAction")), numbered);
    SetChecked(Action(QStringLiteral("AutonumerateStartAction")), numbered);
    // Ctrl is the Spectrum's SYMBOL SHIFT while its keyboard is emulated for a BASIC dialect.
    if (dialect == 0) SetEditShortcuts(true);
    else if (dialect >= 1 && dialect <= 4) SetEditShortcuts(!form_.Settings().EmulateSinclairKeyboard);
}

void TMainBars::AfterScaling(Ticonscaling scaling) {
    const double factor = static_cast<double>(ScaleFactorOf(scaling));
    // The status bar's fields grow with their text.
    for (QLabel* label : form_.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // The unscaled width is stored on the label at the first call, before it is changed. Each
        // later scaling starts from it, so the factors do not multiply.
        if (!label->property("vcBaseWidth").isValid()) label->setProperty("vcBaseWidth", label->minimumWidth());
        // With a base of 80, a factor of 1.5 gives 120 and a later factor of 2 gives 160, not 240;
        // going back to 1 restores 80.
        label->setMinimumWidth(static_cast<int>(std::lround(label->property("vcBaseWidth").toInt() * factor)));
    }
}

}  // namespace vc::quill

/*
 * Lets the user pick the kind of a new file and, for tape and disk kinds, a loader or a disk
 * format. An icon list shows the file kinds that an optional filter allows, and selecting one
 * brings up its page of radio buttons. The list's contents, its filter and its view row numbers
 * are tied together by VisibleCount and VisibleItem, which the model asks for each cell. Execute
 * is the way through the dialog: Prepare resets it, the user chooses, and Finish turns the
 * selected kind and the checked buttons into numbers. Radio button ids are those numbers, and
 * groups are found again by a name made of page and caption.
 */
#include "quillmere/files/newfileform.h"

#include <cmath>

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "controls/staticimagelist.h"
#include "formats/basicloaders.h"
#include "model/filetypetable.h"

namespace vc::quill {

// ---- TSupportedFile and its list -----------------------------------------------------------------

namespace {
// Both the range test and the null test matter: invalidfile, a value past the table and an entry
// without text all give an empty string, so callers can build a string from the result without
// further checks.
std::string TableDescription(filetypes type) {
    return type > invalidfile && type < FileTypeCount && FileTypeTable[type].Description
               ? FileTypeTable[type].Description
               : std::string();
}
}  // namespace

// The description goes through SetDescription rather than straight into the field, so that text
// equal to the table's is not kept as an override.
TSupportedFile::TSupportedFile(filetypes type, std::string description, int imageIndex)
    : Filetype(type), ImageIndex(imageIndex) {
    SetDescription(description);
}

// An empty description_ means "as in the table", so an item without its own text follows its
// Filetype, also when Filetype is changed later.
std::string TSupportedFile::Description() const {
    return description_.empty() ? TableDescription(Filetype) : description_;
}

// Text equal to the table's entry for the present Filetype is stored as empty. Setting an empty
// text therefore also brings the table's description back; an item cannot show a blank one unless
// the table has none. Set Filetype first, as the comparison uses it.
void TSupportedFile::SetDescription(const std::string& text) {
    description_ = text == TableDescription(Filetype) ? std::string() : text;
}

// Ignores an own description, unlike Description.
std::string TSupportedFile::DisplayName() const { return TableDescription(Filetype); }

// The owner is refreshed while the new item still has its default values. What the caller then
// writes through the returned reference sends no further notice.
TSupportedFile& TSupportedFileList::Add() {
    items_.emplace_back();
    Changed();
    return items_.back();
}

void TSupportedFileList::Add(const TSupportedFile& item) {
    items_.push_back(item);
    Changed();
}

void TSupportedFileList::Clear() {
    items_.clear();
    Changed();
}

// Only the items are copied. The owner stays, so a list filled elsewhere without an owner can be
// assigned to the editor's list and the editor refreshes once, not once per item.
void TSupportedFileList::Assign(const TSupportedFileList& other) {
    items_ = other.items_;
    Changed();
}

// Every change to the list's contents ends here. A list without an owner, such as the one the
// dialog's constructor fills, changes silently.
void TSupportedFileList::Changed() {
    if (owner_) owner_->RefreshItems();
}

// ---- TSupportedFileEditor -----------------------------------------------------------------------

class TSupportedFileEditor::TModel : public QAbstractListModel {
public:
    // The model holds no items, only a row count, and reads the rest from the editor on demand. It
    // is made a child of the editor, which is how it gets deleted.
    explicit TModel(TSupportedFileEditor* editor) : QAbstractListModel(editor), editor_(editor) {}
    // A flat list: rows exist only under the invalid root index, and a valid parent must answer 0
    // or Qt would take the items for a tree.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row is a position among the allowed items, not in the whole list. A row that the
        // filter no longer reaches gives null here and so an empty cell.
        const TSupportedFile* item = editor_->VisibleItem(index.row());
        if (!item) return {};
        if (role == Qt::DisplayRole) return QString::fromLatin1(item->Description().c_str());
        // An item whose image index is negative or past the image list, or an editor without
        // images, shows text alone.
        if (role == Qt::DecorationRole && editor_->images_ && item->ImageIndex >= 0 &&
            item->ImageIndex < editor_->images_->Count())
            return QIcon(editor_->images_->Image(item->ImageIndex));
        return {};
    }
    // The count changes only inside a model reset, so the view never works with a row count that
    // differs from the one it was told. The reset also drops the view's selection, which
    // RefreshItems puts back.
    void SetCount(int count) {
        beginResetModel();
        count_ = count;
        endResetModel();
    }

private:
    TSupportedFileEditor* editor_;
    int count_ = 0;
};

// The icons flow in wrapped rows that are laid out again on a resize, and the user can neither
// drag nor rename them. Single selection is what lets SelectedFile look at the first selected
// index alone.
TSupportedFileEditor::TSupportedFileEditor(QWidget* parent) : QListView(parent), list_(this), model_(new TModel(this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(model_);
}

TSupportedFileEditor::~TSupportedFileEditor() = default;

void TSupportedFileEditor::SetSupportedFileList(const TSupportedFileList& list) { list_.Assign(list); }

// The images are borrowed, not owned: the pointer is used at every later paint, so the caller must
// pass another list or null before it frees this one.
void TSupportedFileEditor::SetLargeImages(TStaticImageList* images) {
    images_ = images;
    RefreshItems();
}

// Must count by the same filter as VisibleItem, since SetSelectedFile uses each result below this
// count without a null test.
int TSupportedFileEditor::VisibleCount() const {
    if (!OnIsAllowedFile) return list_.Count();
    int n = 0;
    for (const TSupportedFile& item : list_.Items()) n += OnIsAllowedFile(item.Filetype) ? 1 : 0;
    return n;
}

// Walks the list and counts n down on allowed items only. With items A, B, C and B refused, n = 1
// passes A (n becomes 0), skips B and returns C. A negative n is refused first, since counting
// down from it would not meet 0. The pointer leads into the list itself and should not be kept
// across a change of it.
const TSupportedFile* TSupportedFileEditor::VisibleItem(int n) const {
    if (n < 0) return nullptr;
    for (const TSupportedFile& item : list_.Items()) {
        if (OnIsAllowedFile && !OnIsAllowedFile(item.Filetype)) continue;
        if (n-- == 0) return &item;
    }
    return nullptr;
}

QSize TSupportedFileEditor::sizeHint() const {
    const QSize grid = gridSize();
    // RefreshItems leaves the grid size invalid while there are no images; the view's own hint
    // serves then.
    if (!grid.isValid()) return QListView::sizeHint();
    // Room for all kinds in rows of four, so that a larger scaling gives a larger list.
    constexpr int kAcross = 4;
    // Rounds up to full rows: 15 visible kinds give (15 + 3) / 4 = 4 rows. An empty list still
    // gets room for one.
    const int rows = std::max(1, (VisibleCount() + kAcross - 1) / kAcross);
    const int frame = 2 * frameWidth() + 4;
    // The scroll bar's width is added even when none shows; without it a scroll bar would take
    // room from the fourth column and wrap it.
    return QSize(kAcross * grid.width() + frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent), rows * grid.height() + frame);
}

void TSupportedFileEditor::RefreshItems() {
    // Read before SetCount, because the model reset there clears the selection.
    const filetypes selected = model_ ? SelectedFile() : invalidfile;
    if (!model_) return;
    model_->SetCount(VisibleCount());
    // The cell follows the image size to leave room for the text under the icon: 32 by 32 images
    // give cells of 112 by 80. Without images the grid is handed back to the view, which then
    // sizes the cells itself.
    if (images_ && images_->Width() > 0) {
        setIconSize(QSize(images_->Width(), images_->Height()));
        setGridSize(QSize(static_cast<int>(std::lround(images_->Width() * 3.5)),
                          static_cast<int>(std::lround(images_->Height() * 2.5))));
    } else {
        setGridSize(QSize());
    }
    // If the filter now hides this type, no row matches and nothing is selected.
    if (selected != invalidfile) SetSelectedFile(selected);
    viewport()->update();
}

// Returns invalidfile when nothing is selected or when the selected row no longer has an item
// behind it.
filetypes TSupportedFileEditor::SelectedFile() const {
    if (!selectionModel()) return invalidfile;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    if (rows.isEmpty()) return invalidfile;
    const TSupportedFile* item = VisibleItem(rows.first().row());
    return item ? item->Filetype : invalidfile;
}

// invalidfile clears both the selection and the current index, so that no item keeps the keyboard
// focus mark. A type that is not visible leaves the selection as it is.
void TSupportedFileEditor::SetSelectedFile(filetypes type) {
    if (type == invalidfile) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    for (int n = 0, count = VisibleCount(); n < count; ++n) {
        if (VisibleItem(n)->Filetype == type) {
            setCurrentIndex(model_->index(n, 0));
            selectionModel()->select(model_->index(n, 0), QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

// ---- icons --------------------------------------------------------------------------------------

QPixmap NewFileIcon(int index, int size) {
    // All shapes below are given on a 32 by 32 field and the painter scales them, so one set of
    // coordinates serves every size. An index without a case gives a fully transparent picture.
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(size / 32.0, size / 32.0);
    // A page with its top right corner cut off, and the folded corner drawn over the cut. It sets
    // pen and brush itself, so callers must set their own again afterwards.
    auto sheet = [&g](const QColor& fill, const QColor& fold) {
        QPainterPath page;
        page.moveTo(6, 2);
        page.lineTo(21, 2);
        page.lineTo(27, 8);
        page.lineTo(27, 30);
        page.lineTo(6, 30);
        page.closeSubpath();
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.setBrush(fill);
        g.drawPath(page);
        g.setBrush(fold);
        g.drawPolygon(QPolygonF({QPointF(21, 2), QPointF(21, 8), QPointF(27, 8)}));
    };
    auto disk = [&g](const QColor& body, const QColor& shutter) {
        g.setPen(QPen(QColor(40, 40, 40), 1));
        g.setBrush(body);
        g.drawRoundedRect(QRectF(3, 3, 26, 26), 2, 2);
        g.setBrush(shutter);
        g.drawRect(QRectF(9, 3, 14, 9));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(7, 16, 18, 11));
    };
    // The font size is in pixels of the 32 by 32 field, so the text grows with the icon; a point
    // size would depend on the screen's resolution as well.
    auto label = [&g](const QString& text, const QColor& colour, const QRectF& r) {
        QFont f;
        f.setPixelSize(text.size() > 3 ? 6 : 8);
        f.setBold(true);
        g.setFont(f);
        g.setPen(colour);
        g.drawText(r, Qt::AlignCenter, text);
    };
    switch (index) {
    case 0:  // text: lines on a sheet
        sheet(Qt::white, QColor(220, 220, 220));
        g.setPen(QPen(QColor(80, 80, 80), 1.5));
        // The last line, at y = 26, ends at 17 instead of 24, like the end of a paragraph.
        for (int y = 12; y <= 26; y += 4) g.drawLine(QPointF(9, y), QPointF(y == 26 ? 17 : 24, y));
        break;
    case 1:  // Quillmere document: a quill over a sheet
    case 2:  // old document: the same in DOS grey
    case 3:  // old library: two sheets
        // The back sheet is drawn 2 left and 1 up. The second shift adds to the first, so the
        // front sheet, the quill and the label end up 2 right and 1 down of the normal place.
        if (index == 3) {
            g.translate(-2, -1);
            sheet(QColor(200, 200, 200), QColor(170, 170, 170));
            g.translate(4, 2);
        }
        sheet(index == 1 ? QColor(255, 250, 225) : QColor(225, 225, 225), QColor(200, 200, 200));
        g.setPen(QPen(index == 1 ? QColor(30, 60, 160) : QColor(70, 70, 70), 2));
        g.drawLine(QPointF(10, 26), QPointF(23, 11));
        g.setBrush(index == 1 ? QColor(90, 130, 230) : QColor(140, 140, 140));
        g.setPen(Qt::NoPen);
        g.drawEllipse(QRectF(19, 7, 7, 6));
        if (index != 1) label(QStringLiteral("DOS"), QColor(0, 0, 0), QRectF(6, 18, 12, 10));
        break;
    case 4: {  // tape: a cassette
        g.setPen(QPen(QColor(30, 30, 30), 1));
        g.setBrush(QColor(50, 50, 60));
        g.drawRoundedRect(QRectF(2, 7, 28, 19), 2, 2);
        g.setBrush(QColor(230, 200, 90));
        g.drawRect(QRectF(5, 10, 22, 8));
        g.setBrush(Qt::white);
        g.drawEllipse(QRectF(8, 11, 6, 6));
        g.drawEllipse(QRectF(18, 11, 6, 6));
        g.setBrush(QColor(120, 120, 130));
        g.drawPolygon(QPolygonF({QPointF(8, 26), QPointF(10, 21), QPointF(22, 21), QPointF(24, 26)}));
        break;
    }
    case 5:
        disk(QColor(40, 40, 40), QColor(190, 190, 200));
        label(QStringLiteral("+3"), QColor(180, 0, 0), QRectF(7, 16, 18, 11));
        break;
    case 6:
        disk(QColor(30, 60, 140), QColor(190, 190, 200));
        label(QStringLiteral("TRD"), QColor(30, 60, 140), QRectF(7, 16, 18, 11));
        break;
    case 7:
        disk(QColor(30, 110, 140), QColor(190, 190, 200));
        label(QStringLiteral("SCL"), QColor(30, 110, 140), QRectF(7, 16, 18, 11));
        break;
    case 8:  // hobeta: a single file of a TR-DOS disk
        sheet(QColor(225, 235, 255), QColor(180, 195, 230));
        label(QStringLiteral("$B"), QColor(30, 60, 140), QRectF(6, 10, 21, 16));
        break;
    case 9:
        disk(QColor(120, 30, 30), QColor(190, 190, 200));
        label(QStringLiteral("MGT"), QColor(120, 30, 30), QRectF(7, 16, 18, 11));
        break;
    case 10:
        disk(QColor(130, 80, 20), QColor(190, 190, 200));
        label(QStringLiteral("IMG"), QColor(130, 80, 20), QRectF(7, 16, 18, 11));
        break;
    case 11:  // BASin: a sheet with a Spectrum stripe
        sheet(Qt::white, QColor(220, 220, 220));
        for (int i = 0; i < 4; ++i) {
            static const QColor stripe[4] = {QColor(220, 0, 0), QColor(240, 200, 0), QColor(0, 170, 0), QColor(0, 160, 220)};
            g.setPen(QPen(stripe[i], 2));
            // The right end is held at the sheet's edge: the first stripe ends at 24, the other
            // three at 27.
            g.drawLine(QPointF(12 + 3 * i, 28), QPointF(24 + 3 * i > 27 ? 27 : 24 + 3 * i, 16 + 0 * i));
        }
        label(QStringLiteral("BAS"), QColor(0, 0, 0), QRectF(6, 5, 16, 10));
        break;
    case 12:  // meta file: stacked blocks
        for (int i = 0; i < 3; ++i) {
            g.setPen(QPen(QColor(40, 40, 40), 1));
            g.setBrush(QColor::fromHsv(30 + 90 * i, 140, 230));
            g.drawRect(QRectF(4 + 3 * i, 4 + 8 * i, 18, 7));
        }
        label(QStringLiteral("VMF"), QColor(0, 0, 0), QRectF(2, 24, 28, 8));
        break;
    default:
        break;
    }
    return p;
}

// ---- the dialog ---------------------------------------------------------------------------------

namespace {

// One entry of the list. The image is a case number of NewFileIcon, not the entry's position: the
// qpdfile entry stands thirteenth and uses picture 2, and the three tape kinds share picture 4.
struct TKind {
    filetypes type;
    const char* description;
    int image;
};
// The order here is the order on the screen. A new kind with options also needs its page in
// SelectionChanged and its fields in Finish.
const TKind Kinds[] = {
    {textfile, "Text/Ascii files (*.txt;*.asc)", 0},
    {qmefile, "Quillmere files (*.qme)", 1},
    {wendletapefile, "Simple tape files (*.tap;*.blk)", 4},
    {tzxfile, "Complex tape files (*.tzx)", 4},
    {pzxfile, "Perfect tape files (*.pzx)", 4},
    {dskfile, "+3 Disk image files (*.dsk)", 5},
    {trdfile, "TR-DOS disk image files (*.trd)", 6},
    {sclfile, "TR-DOS image files (*.scl)", 7},
    {hobetabasicfile, "TR-DOS hobeta BASIC files (*.$b)", 8},
    {mgtfile, "M.G.T./Disciple/PlusD files (*.mgt)", 9},
    {imgfile, "Disciple/PlusD image files (*.img;*.dsk)", 10},
    {basfile, "BASin BASIC files (*.bas)", 11},
    {qpdfile, "Old Quillmere (DOS) files (*.qpd)", 2},
    {qplfile, "Old Quillmere (DOS) libraries (*.qpl)", 3},
    {vmffile, "Vellumcrag meta files (*.vmf)", 12},
};

// Page numbers in the stack.
enum { pgEmpty = 0, pgTap, pgTzx, pgDsk, pgTrd, pgMgt };

using TChoices = std::vector<std::pair<QString, int>>;

// The number beside each caption becomes the radio button's id and in the end loaderKind. Disk
// pages can offer kind 9 alone, tape pages kinds 5 to 8, and a kind whose loader is not available
// is left out, so the result may be empty.
TChoices BetaChoices(bool disk) {
    TChoices c;
    if (disk) {
        if (BetaBasicLoaderAvailable(9)) c.push_back({QStringLiteral("BetaBasic 4.0 +D loader (128k)"), 9});
        return c;
    }
    static const char* const names[4] = {"BetaBasic 3.0 loader", "BetaBasic 3.1 loader", "BetaBasic 4.0 loader (128k)",
                                         "BetaBasic 4.0 +D loader (128k)"};
    // Kind k takes its caption from names[k - 5], so 5 gives the first name and 8 the fourth.
    for (int k = 5; k <= 8; ++k)
        if (BetaBasicLoaderAvailable(k)) c.push_back({QString::fromLatin1(names[k - 5]), k});
    return c;
}

TChoices Concat(TChoices a, const TChoices& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

Tnewfileform::Tnewfileform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("newfileform"));
    setWindowTitle(QStringLiteral("New file..."));
    setWindowFlag(Qt::Tool);
    setProperty("helpContext", 220);
    InstallHelpShortcut(this);
    resize(620, 380);

    // The images come before the editor exists, so MakeImages cannot hand them over this time; the
    // SetLargeImages call below does.
    MakeImages(32);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    editor_ = new TSupportedFileEditor(this);
    editor_->setObjectName(QStringLiteral("SupportedFileEditor"));
    TSupportedFileList kinds;
    for (const TKind& k : Kinds) kinds.Add(TSupportedFile(k.type, k.description, k.image));
    editor_->SetLargeImages(images_.get());
    editor_->SetSupportedFileList(kinds);
    // The list takes the room of all its kinds; the option pages what is left.
    editor_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    row->addWidget(editor_);

    pages_ = new QStackedWidget(this);
    // Page 0 is blank, for kinds without options and for no selection.
    pageList_.push_back(new QWidget(pages_));
    pages_->addWidget(pageList_.back());
    const TChoices noLoader{{QStringLiteral("no loader"), 0}};
    const TChoices standard{{QStringLiteral("standad loader"), 1}, {QStringLiteral("standad SCREEN$ loader"), 2}};
    const TChoices turbo{{QStringLiteral("turbo loader"), 3}, {QStringLiteral("turbo SCREEN$ loader"), 4}};
    // The pages must be added in the order of the pg constants, since SelectionChanged passes
    // those to the stack as indexes. The first choice of each group starts checked, so "no loader"
    // stands first.
    AddPage(QStringLiteral("TAP"), {{QStringLiteral("Auto loader:"), Concat(Concat(noLoader, standard), BetaChoices(false))}});
    AddPage(QStringLiteral("TZX"),
            {{QStringLiteral("Auto loader:"), Concat(Concat(Concat(noLoader, standard), turbo), BetaChoices(false))}});
    AddPage(QStringLiteral("DSK"), {{QStringLiteral("DSK Image format:"), {{QStringLiteral("Standard DSK"), 0}, {QStringLiteral("Extended DSK"), 1}}},
                                    {QStringLiteral("DSK Disk format:"),
                                     {{QStringLiteral("Spectrum +3/180k"), 1}, {QStringLiteral("Spectrum +3/720k"), 2},
                                      {QStringLiteral("CPC data/180k"), 3}, {QStringLiteral("CPC system/180k"), 4}}}});
    AddPage(QStringLiteral("TRD"), {{QStringLiteral("TRD Disk format:"),
                                     {{QStringLiteral("DS, 80 tracks/640k"), 1}, {QStringLiteral("DS, 40 tracks/320k"), 2},
                                      {QStringLiteral("SS, 80 tracks/320k"), 3}, {QStringLiteral("SS, 40 tracks/160k"), 4}}}});
    AddPage(QStringLiteral("MGT"), {{QStringLiteral("Auto loader:"), Concat(noLoader, BetaChoices(true))}});
    row->addWidget(pages_, 1);
    layout->addLayout(row, 1);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    ok_ = bar->addAction(QStringLiteral("OK"), this, &QDialog::accept);
    ok_->setObjectName(QStringLiteral("OkAction"));
    QAction* cancel = bar->addAction(QStringLiteral("Cancel"), this, &QDialog::reject);
    cancel->setObjectName(QStringLiteral("CancelAction"));
    layout->addWidget(bar);

    // Connected only after the list is filled, and to the selection model that setModel made.
    // Giving the editor another model later would replace that selection model, and the pages
    // would stop following the selection.
    connect(editor_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(editor_, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click accepts only under the same condition as the OK button, that a file kind
        // is selected.
        if (ok_->isEnabled()) accept();
    });
    resizer_ = new TDialogResizing(this);
    // The large icons are drawn anew at twice the icon size of the scaling, and the grid of the
    // file kinds follows them and the font.
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        MakeImages(2 * IconSizeOf(scaling));
        editor_->RefreshItems();
        editor_->updateGeometry();
    };
}

Tnewfileform::~Tnewfileform() {
    // The editor is a child widget and is deleted by the base class, after images_ is already
    // gone. Taking the images away here keeps it from holding a dangling pointer in between.
    editor_->SetLargeImages(nullptr);
}

void Tnewfileform::SetIconScaling(Ticonscaling scaling) { resizer_->SetIconScaling(scaling); }

// The new list reaches the editor before images_ is replaced, because the assignment at the end
// frees the old list. The move leaves the list object where it is, so the editor's pointer stays
// good.
void Tnewfileform::MakeImages(int size) {
    auto images = std::make_unique<TStaticImageList>(size);
    // Drawn when the dialog first shows them.
    for (int i = 0; i < NewFileIconCount; ++i) images->AddDeferred([i, size] { return NewFileIcon(i, size); });
    if (editor_) editor_->SetLargeImages(images.get());
    images_ = std::move(images);
}

// Builds one page with a titled box per group and registers the page and its groups for later
// lookup. Each group has its own QButtonGroup, so the two choices of the DSK page are independent.
QWidget* Tnewfileform::AddPage(const QString& name,
                               const std::vector<std::pair<QString, std::vector<std::pair<QString, int>>>>& groups) {
    auto* page = new QWidget(pages_);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    for (const auto& [caption, choices] : groups) {
        auto* box = new QGroupBox(caption, page);
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(page);
        // This name is the key by which Prepare and Finish find the group. The caption brings its
        // own colon, as in "TAP:Auto loader:", so a changed caption must be changed in Finish too,
        // which otherwise reads 0.
        group->setObjectName(name + u':' + caption);
        for (size_t i = 0; i < choices.size(); ++i) {
            auto* radio = new QRadioButton(choices[i].first, box);
            // The ids must not be negative: QButtonGroup returns -1 for "none checked" and takes a
            // given -1 as a request to choose an id itself.
            group->addButton(radio, choices[i].second);
            boxLayout->addWidget(radio);
            if (i == 0) radio->setChecked(true);
        }
        layout->addWidget(box);
        groups_.push_back(group);
    }
    layout->addStretch(1);
    pages_->addWidget(page);
    pageList_.push_back(page);
    return page;
}

// Finds a radio button by page name and exact caption, and gives null when either is unknown. The
// blank page has no object name, so it matches only an empty page name.
QRadioButton* Tnewfileform::Option(const QString& page, const QString& caption) const {
    for (QWidget* p : pageList_) {
        if (p->objectName() != page) continue;
        for (QRadioButton* r : p->findChildren<QRadioButton*>())
            if (r->text() == caption) return r;
    }
    return nullptr;
}

// Shows the option page of the selected kind. Kinds with the same options share a page, pzxfile
// with tzxfile and imgfile with mgtfile, and Finish must read the groups of the same page that is
// shown here.
void Tnewfileform::SelectionChanged() {
    const filetypes t = editor_->SelectedFile();
    int page = pgEmpty;
    switch (t) {
    case wendletapefile: page = pgTap; break;
    case tzxfile: case pzxfile: page = pgTzx; break;
    case dskfile: page = pgDsk; break;
    case trdfile: page = pgTrd; break;
    case mgtfile: case imgfile: page = pgMgt; break;
    default: break;
    }
    pages_->setCurrentIndex(page);
    ok_->setEnabled(t != invalidfile);
}

// Page and button are set here as well, not left to SelectionChanged, because clearing a selection
// that was already empty sends no signal.
void Tnewfileform::Prepare() {
    editor_->SetSelectedFile(invalidfile);
    pages_->setCurrentIndex(pgEmpty);
    ok_->setEnabled(false);
    // The loader pages start at "no loader"; the disk pages keep the last choice.
    for (QButtonGroup* g : groups_) {
        const QString name = g->objectName();
        // The name test is needed because the DSK image format group also has a button with id 0,
        // which must keep its last choice.
        if (name.startsWith(u"TAP:") || name.startsWith(u"TZX:") || name.startsWith(u"MGT:"))
            if (QAbstractButton* none = g->button(0)) none->setChecked(true);
    }
}

// Only the fields of the selected kind are filled. The hidden pages have checked buttons too, but
// those are not read and their fields keep the defaults, as do all fields after a cancel.
TNewFileChoice Tnewfileform::Finish(bool accepted) const {
    TNewFileChoice c;
    if (!accepted) return c;
    c.type = editor_->SelectedFile();
    auto checked = [this](const QString& group) {
        for (QButtonGroup* g : groups_)
            if (g->objectName() == group) return g->checkedId() < 0 ? 0 : g->checkedId();
        return 0;
    };
    switch (c.type) {
    case wendletapefile: c.loaderKind = checked(QStringLiteral("TAP:Auto loader:")); break;
    case tzxfile: case pzxfile: c.loaderKind = checked(QStringLiteral("TZX:Auto loader:")); break;
    case dskfile:
        c.dskImageKind = checked(QStringLiteral("DSK:DSK Image format:"));
        c.dskFormat = checked(QStringLiteral("DSK:DSK Disk format:"));
        break;
    case trdfile: c.trdGeometry = checked(QStringLiteral("TRD:TRD Disk format:")); break;
    case mgtfile: case imgfile:
        // The two kinds share the page and its loader choice, and mgtKind tells them apart: 1 for
        // mgtfile, 2 for imgfile.
        c.mgtKind = c.type == mgtfile ? 1 : 2;
        c.loaderKind = checked(QStringLiteral("MGT:Auto loader:"));
        break;
    default: break;
    }
    return c;
}

// Runs the dialog modally. The results are copied from last_ after a cancel as well, so the caller
// then gets the values of a default choice and not what it passed in.
filetypes Tnewfileform::Execute(int& dskFormat, int& dskImageKind, int& trdGeometry, int& mgtKind, int& loaderKind) {
    dskFormat = 0;
    dskImageKind = 2;
    trdGeometry = 0;
    mgtKind = 0;
    loaderKind = 0;
    Prepare();
    last_ = Finish(exec() == QDialog::Accepted);
    dskFormat = last_.dskFormat;
    dskImageKind = last_.dskImageKind;
    trdGeometry = last_.trdGeometry;
    mgtKind = last_.mgtKind;
    loaderKind = last_.loaderKind;
    return last_.type;
}

void Tnewfileform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Setting the filter does not refresh the list by itself, so a filter given since the last
    // refresh takes effect here.
    editor_->RefreshItems();
    // Centred on the main window and on the screen, narrower on a small one: at Large it is wider
    // than half of a screen, and a main window near an edge put it partly off the screen.
    if (QWidget* owner = parentWidget()) {
        if (const QScreen* screen = owner->screen()) {
            const QSize frameExtra = frameGeometry().size() - size();
            // The window frame counts against the free screen area: with 1024 by 768 free and a
            // frame of 16 by 39, a dialog of 1100 by 400 shrinks to 1008 by 400. The minimum size
            // hint is applied last and wins over the screen.
            const QSize fitting = size().boundedTo(screen->availableGeometry().size() - frameExtra).expandedTo(minimumSizeHint());
            if (fitting != size()) resize(fitting);
        }
        // Comes after the resize, since centring uses the dialog's final size.
        adjustPosition(owner);
    }
}

}  // namespace vc::quill

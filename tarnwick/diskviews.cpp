/*
 * Shows a disk image as a list of directory entries beside a block grid and a byte table, and
 * opens single blocks as bytes. Open builds one block list per row; those lists drive the cells in
 * GetBlockType, the coloured areas in ShowFileBlocks and the search in BlockClick. A row change
 * and a grid click both lead to ShowFileBlocks, with busy_ keeping one from setting off the other.
 * The image is held by pointer from Open to Close, so it must outlive that span.
 */
#include "tarnwick/diskviews.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/blocklistview.h"
#include "controls/byteeditor.h"
#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "model/userinterface.h"
#include "model/spectrumfile.h"
#include "tarnwick/diskproperties.h"

namespace vc {

namespace {

// Colours for the areas of the byte table, written as 0xRRGGBB.
constexpr uint32_t Purple = 0x800080, White = 0xFFFFFF, Yellow = 0xFFFF00, Black = 0x000000,
                   Red = 0xFF0000, Blue = 0x0000FF;
// Open stores these on each row: 1 or 0 for a valid entry, the caption without its part number,
// and the status as an int.
constexpr int ValidRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;

// The drop-down of the three display modes; the button shows the chosen one.
QToolButton* DisplayModeDropDown(QWidget* parent, TByteEditor* editor) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("DisplayModeButton"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    const struct {
        const char* caption;
        const char* shown;
        TByteDisplayMode mode;
    } modes[] = {{"&Decimal", "Decimal", bd_decimal},
                 {"&Hexadecimal", "Hexadecimal", bd_hexadecimal},
                 {"ASCII", "ASCII", bd_ascii}};
    for (const auto& m : modes) {
        const TByteDisplayMode mode = m.mode;
        const QString shown = QString::fromLatin1(m.shown);
        QAction* a = menu->addAction(QString::fromLatin1(m.caption));
        // The mode and its name are captured by value because the modes array is gone once this
        // function returns. The editor is captured as a pointer and must live as long as the
        // button can be used.
        QObject::connect(a, &QAction::triggered, button, [button, editor, mode, shown] {
            editor->Table().SetDisplayMode(mode);
            button->setText(shown);
        });
    }
    button->setMenu(menu);
    // Sets the label alone, not the editor's mode. It is right because both callers run
    // SetUpReadOnlyEditor first, which selects decimal.
    button->setText(QStringLiteral("Decimal"));
    button->setToolTip(QStringLiteral("Display Mode"));
    return button;
}

void SetUpReadOnlyEditor(TByteEditor* editor) {
    editor->Table().SetDenied(true);
    editor->Table().SetDisplayMode(bd_decimal);
    editor->SetTextPreviewFontName(QStringLiteral("Courier"));
    editor->SaveFilter = QStringLiteral("all files (*.*)|*.*");
}

// Views made on demand take the size of the window they open from.
void TakeScalingOf(QWidget* parent, TDialogResizing* resizer) {
    // Without a parent, or when its window has no resizer, the new view keeps the scaling it was
    // made with.
    if (TCustomDialogResizing* owner = parent ? TCustomDialogResizing::OfWindow(parent) : nullptr)
        resizer->SetIconScaling(owner->IconScaling());
}

// The state is used directly as an index into the four colours, so it must lie within 0 .. 3 and
// the colours must follow the order of the enum. Open replaces a state above de_free before it
// calls this.
QIcon StateIcon(Tcommondirentrystatus state) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor colours[] = {QColor(0xFF, 0, 0), QColor(0, 0, 0xFF), QColor(0xFF, 0x80, 0),
                              QColor(0xC0, 0xC0, 0xC0)};
    p.setPen(Qt::black);
    p.setBrush(colours[state]);
    p.drawRect(2, 2, 11, 11);
    return QIcon(pixmap);
}

}  // namespace

// ---- One block's bytes ----

TBlockContentForm::TBlockContentForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BlockContentForm"));
    setWindowTitle(QStringLiteral("Show block as bytes..."));
    auto* layout = new QVBoxLayout(this);
    editor_ = new TByteEditor(this);
    editor_->setObjectName(QStringLiteral("ByteEditor"));
    SetUpReadOnlyEditor(editor_);
    auto* bar = new QToolBar(this);
    modeButton_ = DisplayModeDropDown(bar, editor_);
    bar->addWidget(modeButton_);
    layout->addWidget(bar);
    layout->addWidget(editor_, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    editor_->SetStatusBar(status);
    layout->addWidget(status);
    AddCentredOkButton(this, layout);
    resize(560, 420);
    resizer_ = new TDialogResizing(this);
}

// A reused form may still be in the mode the user last picked, so each fill goes back to decimal.
// Setting the mode from code doesn't touch the button, so its text is reset as well. The title
// names one block when first equals last; 5 and 7 give "Blocks no. 5 to 7 ...".
void TBlockContentForm::Fill(const RawBytes& bytes, int first, int last) {
    setWindowTitle(first == last ? QStringLiteral("Block no. %1 ...").arg(first)
                                 : QStringLiteral("Blocks no. %1 to %2 ...").arg(first).arg(last));
    editor_->Table().SetDisplayMode(bd_decimal);
    modeButton_->setText(QStringLiteral("Decimal"));
    editor_->Table().SetDataBlock(bytes);
}

// Blocks until the dialog is closed, then empties the table so that the form doesn't hold on to
// the block's bytes.
void TBlockContentForm::Execute(const RawBytes& bytes, int first, int last) {
    Fill(bytes, first, last);
    exec();
    editor_->Table().SetDataSize(0);
}

// ---- The image ----

Tdiskimagecontentform::Tdiskimagecontentform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("diskimagecontentform"));
    setWindowTitle(QStringLiteral("Disk image content..."));
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    filelist_ = new QTreeWidget(splitter);
    filelist_->setObjectName(QStringLiteral("filelist"));
    filelist_->setRootIsDecorated(false);
    filelist_->setColumnCount(1);
    filelist_->setHeaderLabels({QStringLiteral("FAT entry:")});
    filelist_->header()->resizeSection(0, 160);
    filelist_->setSelectionMode(QAbstractItemView::SingleSelection);
    filelist_->setMinimumWidth(170);
    pages_ = new QTabWidget(splitter);
    pages_->setObjectName(QStringLiteral("PageControl1"));

    auto* blockPage = new QWidget(pages_);
    auto* blockLayout = new QVBoxLayout(blockPage);
    grid_ = new TDiskBlockGrid(blockPage);
    grid_->setObjectName(QStringLiteral("BlockGrid"));
    grid_->SetCellSize(26);
    grid_->UsedColor = QColor(0, 0, 0xFF);
    grid_->UsedTextColor = QColor(0xFF, 0xFF, 0xFF);
    grid_->FreeColor = QColor(0xC0, 0xC0, 0xC0);
    grid_->FreeTextColor = QColor(0, 0, 0);
    grid_->ReservedColor = QColor(0xFF, 0, 0);
    grid_->ReservedTextColor = QColor(0xFF, 0xFF, 0xFF);
    // The grid stores no block kinds of its own; it asks through this callback, so a change of
    // state here shows as soon as the cells are repainted.
    grid_->OnGetBlockType = [this](TDiskBlockGrid&, int block, TDiskBlockType& type, QString& display,
                                   bool& selected) { GetBlockType(block, type, display, selected); };
    grid_->OnBlockClick = [this](TDiskBlockGrid&, int block) { BlockClick(block); };
    grid_->OnBlockDblClick = [this](TDiskBlockGrid&, int block) { BlockDblClick(block); };
    blockLayout->addWidget(grid_, 1);
    status2_ = new QStatusBar(blockPage);
    status2_->setObjectName(QStringLiteral("StatusBar2"));
    status2_->setSizeGripEnabled(false);
    blockLayout->addWidget(status2_);
    pages_->addTab(blockPage, QStringLiteral("Block view"));

    auto* bytePage = new QWidget(pages_);
    auto* byteLayout = new QVBoxLayout(bytePage);
    editor_ = new TByteEditor(bytePage);
    editor_->setObjectName(QStringLiteral("ByteEditor1"));
    SetUpReadOnlyEditor(editor_);
    auto* bar = new QToolBar(bytePage);
    modeButton_ = DisplayModeDropDown(bar, editor_);
    bar->addWidget(modeButton_);
    saveButton_ = new QToolButton(bar);
    saveButton_->setObjectName(QStringLiteral("saveselectionbutton"));
    saveButton_->setText(QStringLiteral("Save"));
    saveButton_->setToolTip(QStringLiteral("save selection to a file"));
    saveButton_->setEnabled(false);
    connect(saveButton_, &QToolButton::clicked, this, [this] { editor_->SaveSelection(); });
    bar->addWidget(saveButton_);
    // Save follows the selection: it starts disabled and is enabled only while the editor reports
    // a valid range.
    editor_->OnSelectionChanged = [this](TByteEditor&, bool valid, int, int) { saveButton_->setEnabled(valid); };
    byteLayout->addWidget(bar);
    byteLayout->addWidget(editor_, 1);
    status1_ = new QStatusBar(bytePage);
    status1_->setObjectName(QStringLiteral("StatusBar1"));
    status1_->setSizeGripEnabled(false);
    status1_->showMessage(QStringLiteral("empty"));
    editor_->SetStatusBar(status1_);
    byteLayout->addWidget(status1_);
    pages_->addTab(bytePage, QStringLiteral("Byte view"));
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    AddCentredOkButton(this, layout);

    connect(filelist_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    resize(720, 480);

    resizer_ = new TDialogResizing(this);
    // The callback after scaling receives only the new scaling, so the old one is remembered here
    // to form the ratio. With a ratio of 1.5 a cell of 26 becomes 39. Working from the current
    // cell size keeps a size set in the meantime.
    resizer_->OnBeforeScaling = [this](Ticonscaling oldScaling, Ticonscaling) { oldScaling_ = oldScaling; };
    resizer_->OnAfterScaling = [this](Ticonscaling scaling) {
        const long double factor = ScaleFactorOf(scaling) / ScaleFactorOf(oldScaling_);
        grid_->SetCellSize(static_cast<int>(std::lround(static_cast<long double>(grid_->CellSize()) * factor)));
    };
}

Tdiskimagecontentform::~Tdiskimagecontentform() = default;

// Gives -1 when nothing is selected; callers test for that before they index fileBlocks_.
int Tdiskimagecontentform::SelectedRow() const {
    const auto items = filelist_->selectedItems();
    return items.isEmpty() ? -1 : filelist_->indexOfTopLevelItem(items.first());
}

QString Tdiskimagecontentform::RowCaption(int row) const {
    QTreeWidgetItem* item = filelist_->topLevelItem(row);
    return item ? item->text(0) : QString();
}

// Starts with Close, so a form can be opened again on another image without leftovers. If the
// directory reads as empty, the byte view is still filled but filled_ stays false: the list
// remains empty, and the grid callback and clicks return early.
void Tdiskimagecontentform::Open(const Tcommondiskimage& image) {
    Close();
    image_ = &image;
    reservedMark_ = -1;
    int sectionCount = 0;
    int sectionSize = 0;
    RawBytes directory;
    image.ReadDirectoryBytes(sectionCount, sectionSize, directory);
    firstDataBlock_ = image.FirstDataBlock();
    lastBlock_ = image.BlockCount() - 1;
    blockSize_ = image.BlockSize();
    entrySize_ = image.EntrySize();
    RawBytes bytes;
    image.GetImageBytes(bytes);
    editor_->Table().SetDataBlock(std::move(bytes));
    image.DirectorySections(directorySections_);
    image.SystemSections(systemSections_);
    // Filling the list must not run SelectionChanged, which would work with block lists that are
    // only partly built.
    busy_ = true;
    if (!directory.empty()) {
        TByteTable& table = editor_->Table();
        // The table takes int positions while image offsets are 64 bits wide, so start and count
        // are limited to 0 .. INT32_MAX before the cast.
        auto area = [&table](int64_t start, int64_t count, uint32_t cell, uint32_t text) {
            TByteArea* a = table.AddArea();
            a->SetStart(static_cast<int>(std::clamp<int64_t>(start, 0, INT32_MAX)));
            a->SetCount(static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX)));
            a->SetCellColor(cell);
            a->SetTextColor(text);
        };
        const int entries = image.EntryCount();
        // Marking single reserved entries works only when the directory is one unbroken section,
        // because entry i is then at Offset + i * entrySize_. With an offset of 1024 and entries
        // of 32 bytes, entry 3 starts at 1120. The length test stops entries that would run on
        // past the section.
        if (directorySections_.size() == 1 && entrySize_ > 0) {
            const Tdisksection& s = directorySections_[0];
            for (int i = 0; i < entries && int64_t{i} * entrySize_ < s.Length; ++i)
                if (image.GetStatus(i) == de_reserved) area(s.Offset + int64_t{i} * entrySize_, entrySize_, Purple, White);
        }
        for (const Tdisksection& s : directorySections_) area(s.Offset, s.Length, Yellow, Black);
        for (const Tdisksection& s : systemSections_) area(s.Offset, s.Length, Red, White);
        // The fixed areas are the first ones in the table, and this count marks where they end.
        // ShowFileBlocks keeps exactly that many, so an area meant to stay has to be added above
        // this line.
        fixedAreaCount_ = table.AreaCount();

        grid_->SetBlockCount(image.BlockCount());
        // Sized from the grid, not the image, because the grid raises a count below 1 to 1; the
        // map then has one flag for each block in the grid.
        usedMap_.assign(static_cast<size_t>(grid_->BlockCount()), false);
        fileBlocks_.clear();
        filled_ = true;

        filelist_->setUpdatesEnabled(false);
        for (int i = 0; i < entries; ++i) {
            RawBytes text;
            int32_t part = 0;
            bool valid = false;
            image.DecodeEntry(directory, i, text, part, valid);
            // The decoded text is the name, a NUL, then block numbers as signed 32-bit
            // little-endian values: the bytes 05 00 00 00 06 00 00 00 after the NUL give blocks 5
            // and 6. Without a NUL the whole text is the name and the entry has no blocks. One to
            // three bytes left at the end are ignored.
            const size_t nul = text.find('\0');
            const RawBytes name = text.substr(0, nul);
            Tblocknumbers blocks;
            if (nul != RawBytes::npos) {
                ByteReader r(std::string_view(text).substr(nul + 1));
                while (r.has(4)) blocks.push_back(r.s32le());
            }
            const Tcommondirentrystatus state = image.GetStatus(i);
            QString caption = state == de_reserved ? QStringLiteral("<reserved>")
                              : state == de_free   ? QStringLiteral("<empty>")
                                                   : Cp1252ToQString(name);
            // Kept before a part number is added, so that parts of one file can be compared by
            // name.
            const QString base = caption;
            const bool used = state != de_reserved && state != de_free;
            // Parts count from 0 but are shown from 1. Part 0 can't know whether more follow, so
            // it gets its number later, when part 1 comes directly after it under the same name:
            // two rows "GAME" become "GAME (1)" and "GAME (2)", while a file of one part stays
            // plain. The sum is 64 bits wide so that the largest part number doesn't overflow.
            if (used && part > 0) {
                caption += QStringLiteral(" (%1)").arg(int64_t{part} + 1);
                if (part == 1 && i > 0) {
                    QTreeWidgetItem* before = filelist_->topLevelItem(i - 1);
                    if (before->text(0) == base) before->setText(0, base + QStringLiteral(" (1)"));
                }
            }
            auto* item = new QTreeWidgetItem(QStringList{caption});
            item->setData(0, ValidRole, valid ? 1 : 0);
            item->setData(0, NameRole, base);
            item->setData(0, StateRole, static_cast<int>(state));
            item->setIcon(0, StateIcon(state <= de_free ? state : de_reserved));
            // Entries that are not usable files are drawn in silver.
            if (!valid) item->setForeground(0, QColor(0xC0, 0xC0, 0xC0));
            filelist_->addTopLevelItem(item);
            // A damaged entry may name blocks outside the image; the range test keeps those from
            // indexing past the map. Blocks below the first data block are left out too, as
            // GetBlockType treats them as reserved.
            for (int32_t b : blocks)
                if (b >= firstDataBlock_ && b < grid_->BlockCount()) usedMap_[static_cast<size_t>(b)] = true;
            // One list is added per row, even for reserved and empty entries, so the row number is
            // also the index into fileBlocks_. The move comes last because the loop above still
            // reads the blocks.
            fileBlocks_.push_back(std::move(blocks));
        }
        filelist_->setUpdatesEnabled(true);
    }
    busy_ = false;
    status2_->clearMessage();
    grid_->viewport()->update();
}

// May be called at any time and more than once. busy_ is raised first because clearing the list
// can report a selection change. Dropping filled_ makes the callbacks return early, which matters
// since the grid still keeps one cell after SetBlockCount(0).
void Tdiskimagecontentform::Close() {
    busy_ = true;
    filelist_->clear();
    filled_ = false;
    usedMap_.clear();
    fileBlocks_.clear();
    lastSelectedRow_ = -1;
    grid_->SetBlockCount(0);
    editor_->Table().SetDataSize(0);
    editor_->Table().ClearAreas();
    directorySections_.clear();
    systemSections_.clear();
    fixedAreaCount_ = 0;
    reservedMark_ = -1;
    image_ = nullptr;
    busy_ = false;
}

void Tdiskimagecontentform::Execute(const Tcommondiskimage& image) {
    // Runs Close on every way out, an exception from exec included, so image_ never points to the
    // caller's image after this call.
    struct TCloser {
        Tdiskimagecontentform* form;
        ~TCloser() { form->Close(); }
    } closer{this};
    Open(image);
    exec();
    // From the end of the dialog until Close lowers the flag again, selection changes and grid
    // clicks are ignored.
    busy_ = true;
}

// Undoes the marks of the previous row before it shows the new one. lastSelectedRow_ is needed for
// this because the list already holds the new selection when the signal arrives.
void Tdiskimagecontentform::SelectionChanged() {
    if (busy_) return;
    busy_ = true;
    const int row = SelectedRow();
    if (lastSelectedRow_ >= 0 && lastSelectedRow_ != row) ShowFileBlocks(lastSelectedRow_, false);
    lastSelectedRow_ = row;
    if (row >= 0) ShowFileBlocks(row, true);
    busy_ = false;
}

// Gives the block's place within the file, counted from 1, or 0 when it isn't part of it. Numbers
// below firstDataBlock are skipped and not counted: with a first data block of 4 and the list 0,
// 9, 5, block 9 gives 1, block 5 gives 2 and block 0 gives 0. If a block is listed twice, the
// first place counts.
int Tdiskimagecontentform::BlockFileNumber(int block, const Tblocknumbers& blocks, int firstDataBlock) {
    int position = 0;
    for (int32_t b : blocks) {
        if (b < firstDataBlock) continue;
        ++position;
        if (b == block) return position;
    }
    return 0;
}

// With selected true it colours the file's bytes, scrolls to them and reports the size; with false
// it has the cells redrawn and clears the status line. A row without blocks changes the status
// line only.
void Tdiskimagecontentform::ShowFileBlocks(int row, bool selected) {
    if (!filled_ || row < 0 || row >= static_cast<int>(fileBlocks_.size())) return;
    const Tblocknumbers& blocks = fileBlocks_[static_cast<size_t>(row)];
    const QString caption = RowCaption(row);
    if (blocks.empty()) {
        if (selected) status2_->showMessage(QStringLiteral("Selected file: \"%1\"").arg(caption));
        else status2_->clearMessage();
        return;
    }
    TByteTable& table = editor_->Table();
    if (selected) {
        // Only the file's own areas go; the image's fixed ones stay.
        struct TKept {
            int start, count;
            uint32_t cell, text;
        };
        // The fixed areas are copied by value before ClearAreas and put back in the same order, so
        // they are at the front again. With a fixedAreaCount_ of 3 and eight areas in the table,
        // the first three return and five go.
        std::vector<TKept> kept;
        for (int i = 0; i < fixedAreaCount_ && i < table.AreaCount(); ++i) {
            const TByteArea* a = table.Area(i);
            kept.push_back({a->Start(), a->Count(), a->CellColor(), a->TextColor()});
        }
        table.ClearAreas();
        for (const TKept& k : kept) {
            TByteArea* a = table.AddArea();
            a->SetStart(k.start);
            a->SetCount(k.count);
            a->SetCellColor(k.cell);
            a->SetTextColor(k.text);
        }
    }
    // reservedMark_ is 0 while the reserved blocks at the start are shown as selected, and -1
    // otherwise. Showing or hiding a file ends that state, and their cells must be redrawn to lose
    // the marks.
    if (reservedMark_ == 0) {
        reservedMark_ = -1;
        for (int b = 0; b < firstDataBlock_; ++b) grid_->InvalidateBlock(b);
    }
    int64_t usedSize = 0;
    int count = 0;
    int64_t firstOffset = -1;
    for (int32_t b : blocks) {
        if (b < firstDataBlock_) continue;
        grid_->InvalidateBlock(b);
        ++count;
        // Counts whole blocks, not the file's own length: three blocks of 1024 bytes give 3072.
        usedSize += blockSize_;
        // A block past the end of the image still counts towards the totals but gets no area, as
        // there are no bytes to colour.
        if (selected && b <= lastBlock_) {
            const int64_t offset = image_->BlockOffset(b);
            TByteArea* a = table.AddArea();
            a->SetStart(static_cast<int>(std::clamp<int64_t>(offset, 0, INT32_MAX)));
            a->SetCount(blockSize_);
            a->SetCellColor(Blue);
            a->SetTextColor(White);
            // The first block in the file's order, which need not be the one at the lowest offset.
            // It stays -1 when deselecting, so the byte view doesn't scroll then.
            if (firstOffset < 0) firstOffset = offset;
        }
    }
    grid_->FocusBlock(blocks.front());
    if (firstOffset >= 0) editor_->ScrollToByte(static_cast<int>(std::min<int64_t>(firstOffset, INT32_MAX)));
    if (selected) {
        table.AreasChanged();
        status2_->showMessage(QStringLiteral("Selected file: \"%1\",  Used size: %2,  Used blocks: %3")
                                  .arg(caption)
                                  .arg(usedSize)
                                  .arg(count));
    } else {
        status2_->clearMessage();
    }
    grid_->viewport()->update();
}

// Answers the grid for one cell and leaves the arguments as they came where it has nothing to say.
// The tests go from strong to weak: blocks before the data area, blocks past the end, directory or
// system sections, then used or free. A directory block that an entry also claims is thus drawn as
// reserved.
void Tdiskimagecontentform::GetBlockType(int block, TDiskBlockType& type, QString& display, bool& selected) const {
    if (!filled_) return;
    if (block < firstDataBlock_) {
        type = dbreserved;
        if (reservedMark_ == 0) {
            selected = true;
            // Marked reserved blocks are numbered from 1, so block 0 shows "1".
            display = QString::number(block + 1);
        }
        return;
    }
    if (block > lastBlock_) {
        type = dbnone;
        return;
    }
    auto inside = [block](const Tdisksections& sections) {
        return std::any_of(sections.begin(), sections.end(), [block](const Tdisksection& s) {
            // The end is exclusive: a section from block 4 with 2 blocks covers 4 and 5. The sum
            // is 64 bits wide so that a huge count can't overflow.
            return s.FirstBlock <= block && block < int64_t{s.FirstBlock} + s.BlockCount;
        });
    };
    if (inside(directorySections_) || inside(systemSections_)) type = dbreserved;
    else if (block < static_cast<int>(usedMap_.size()) && usedMap_[static_cast<size_t>(block)]) type = dbused;
    else type = dbfree;
    // The number in a cell comes from the list's present selection, so BlockClick has to update
    // the list as well as lastSelectedRow_.
    const int row = SelectedRow();
    if (row >= 0 && row < static_cast<int>(fileBlocks_.size())) {
        const int n = BlockFileNumber(block, fileBlocks_[static_cast<size_t>(row)], firstDataBlock_);
        if (n > 0) {
            selected = true;
            display = QString::number(n);
        }
    }
}

// Holds busy_ throughout, because changing the list's selection here would otherwise run
// SelectionChanged in the middle of the work. For the same reason it keeps lastSelectedRow_ up to
// date by hand.
void Tdiskimagecontentform::BlockClick(int block) {
    if (busy_ || !filled_) return;
    busy_ = true;
    auto clearSelection = [this] {
        if (lastSelectedRow_ >= 0) ShowFileBlocks(lastSelectedRow_, false);
        lastSelectedRow_ = -1;
        filelist_->clearSelection();
    };
    if (block >= firstDataBlock_) {
        int found = -1;
        // If several entries claim the block, the lowest row wins. A block that no entry claims
        // only clears the selection.
        for (size_t row = 0; row < fileBlocks_.size() && found < 0; ++row) {
            const Tblocknumbers& blocks = fileBlocks_[row];
            if (std::find(blocks.begin(), blocks.end(), block) != blocks.end()) found = static_cast<int>(row);
        }
        clearSelection();
        if (found >= 0) {
            QTreeWidgetItem* item = filelist_->topLevelItem(found);
            item->setSelected(true);
            lastSelectedRow_ = found;
            ShowFileBlocks(found, true);
            filelist_->scrollToItem(item);
        }
    } else {
        // Has to come before the mark is set: hiding the old file goes through ShowFileBlocks,
        // which would put reservedMark_ straight back to -1.
        clearSelection();
        if (firstDataBlock_ > 0) reservedMark_ = 0;
        for (int b = 0; b < firstDataBlock_; ++b) grid_->InvalidateBlock(b);
    }
    grid_->viewport()->update();
    busy_ = false;
}

void Tdiskimagecontentform::BlockDblClick(int block) {
    RawBytes bytes;
    // After Close there is no image, and a block that can't be read makes ReadBlock fail; both end
    // in a beep with no dialog.
    if (!image_ || !image_->ReadBlock(block, bytes)) {
        QApplication::beep();
        return;
    }
    // When set, the hook receives the bytes in place of the modal dialog.
    if (ShowBlockHook) {
        ShowBlockHook(bytes, block, block);
        return;
    }
    TBlockContentForm form(this);
    TakeScalingOf(this, form.DialogResizer());
    form.Execute(bytes, block, block);
}

// ---- The main window's commands ----

void ShowDiskImageOf(const TSpectrumFile& doc, QWidget* parent) {
    const Tcommondiskimage* image = CommonDiskImage(doc);
    RawBytes bytes;
    if (image) image->GetImageBytes(bytes);
    // A document without a disk image leaves the bytes empty, so this one test covers both that
    // case and an image with no content. The copy serves only for the test; Open fetches its own.
    if (bytes.empty()) {
        UserInterface().ShowMessage("File must be a disk format!");
        return;
    }
    Tdiskimagecontentform form(parent);
    TakeScalingOf(parent, form.DialogResizer());
    form.Execute(*image);
}

// Asks only for an image, not for content, since DiskUsageOf handles sizes of zero. The image is
// read while the dialog is filled, before it is shown.
void ShowDiskPropertiesOf(const TSpectrumFile& doc, QWidget* parent) {
    const Tcommondiskimage* image = CommonDiskImage(doc);
    if (!image) {
        UserInterface().ShowMessage("File must be a disk format!");
        return;
    }
    TDiskPropertiesForm form(parent);
    TakeScalingOf(parent, form.DialogResizer());
    form.Execute(image);
}

}  // namespace vc

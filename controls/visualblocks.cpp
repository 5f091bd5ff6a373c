/*
 * Shows the viewable blocks of a document as a grid of preview icons with captions. Items count
 * from 0 in display order and are mapped to block indexes through the document and the type
 * filter. The model keeps the item count and the icons drawn so far, and Reset() renews both; new
 * documents, filters, sizes and palette colours all lead there. The document is held by plain
 * pointer and not watched here, so Update() must follow a change of its blocks.
 */
#include "controls/visualblocks.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "controls/blocklistview.h"
#include "controls/previewsources.h"
#include "model/blocksearch.h"
#include "model/spectrumfile.h"

namespace vc {

int VisualBlockCount(const TSpectrumFile* doc, const Tblockarray& types) {
    return doc ? CountViewableBlocks(*doc, true, types) : 0;
}

int VisualBlockIndex(const TSpectrumFile* doc, int item, const Tblockarray& types) {
    if (!doc || item < 0) return -1;
    // GetViewableBlock() is asked with numbers from 1, so item 0 becomes 1.
    return GetViewableBlock(*doc, item + 1, true, types);
}

std::string VisualBlockCaption(const TSpectrumFile* doc, int item, const Tblockarray& types) {
    if (!doc) return "<error>";
    int block = VisualBlockIndex(doc, item, types);
    // An item without a block gets an empty caption; "<error>" is kept for a missing document.
    if (block < 0) return {};
    return doc->GetGroupText(block) + " " + doc->GetNameText(block);
}

void VisualIconSpacing(int iconWidth, int iconHeight, int spacingWidth, int spacingHeight,
                       int& horizontal, int& vertical) {
    // The spacing counts on both sides: an icon 64 wide with spacing 10 takes 84.
    horizontal = iconWidth + 2 * spacingWidth;
    vertical = iconHeight + 2 * spacingHeight;
}

void VisualPreviewOrigin(int iconLeft, int iconTop, int iconWidth, int iconHeight, int pictureWidth,
                         int pictureHeight, int& left, int& top) {
    // A picture 48 wide in a 64 icon starts 8 pixels in. One of 80 would start at -8 and is held
    // at the icon's edge instead.
    left = iconLeft + std::max(0, (iconWidth - pictureWidth) / 2);
    top = iconTop + std::max(0, (iconHeight - pictureHeight) / 2);
}

// ---- Model ----

TVisualBlocksModel::TVisualBlocksModel(TVisualBlocksView* view) : QAbstractListModel(view), view_(view) {}

int TVisualBlocksModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

void TVisualBlocksModel::Reset() {
    beginResetModel();
    // Rows may stand for other blocks after a reset, so icons stored by row number cannot be kept.
    icons_.clear();
    count_ = view_->VisualBlockCount();
    endResetModel();
}

QVariant TVisualBlocksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role == Qt::DisplayRole)
        return Cp1252ToQString(VisualBlockCaption(view_->SpectrumFile(), index.row(), view_->BlockTypes()));
    if (role == Qt::DecorationRole) {
        auto it = icons_.find(index.row());
        // Icons are rendered when a row's picture is first asked for and then reused until the
        // next Reset().
        if (it == icons_.end()) it = icons_.emplace(index.row(), view_->ItemIcon(index.row())).first;
        return it->second;
    }
    return {};
}

// ---- View ----

TVisualBlocksView::TVisualBlocksView(QWidget* parent) : QListView(parent) {
    model_ = new TVisualBlocksModel(this);
    setModel(model_);
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    // In icon mode the user could drag items about; Static keeps them in their grid places.
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(iconWidth_, iconHeight_));
    // Previews drawn in the old colours are dropped.
    paletteListener_ = AddPaletteListener([this] { Update(); });
}

// The listener captures this view, so it has to be removed before the view goes.
TVisualBlocksView::~TVisualBlocksView() { RemovePaletteListener(paletteListener_); }

void TVisualBlocksView::SetSpectrumFile(const TSpectrumFile* doc) {
    doc_ = doc;
    Update();
}

void TVisualBlocksView::SetBlockTypes(const Tblockarray& types) {
    types_ = types;
    Update();
}

void TVisualBlocksView::Update() { model_->Reset(); }

int TVisualBlocksView::VisualBlockCount() const { return vc::VisualBlockCount(doc_, types_); }

int TVisualBlocksView::BlockOfItem(int item) const {
    // The limit is the count of the last Reset(), the same one the list shows.
    if (item < 0 || item >= model_->rowCount()) return -1;
    return VisualBlockIndex(doc_, item, types_);
}

void TVisualBlocksView::SetIconWidth(int value) {
    iconWidth_ = value;
    setIconSize(QSize(iconWidth_, iconHeight_));
    ApplySpacing();
}

void TVisualBlocksView::SetIconHeight(int value) {
    iconHeight_ = value;
    setIconSize(QSize(iconWidth_, iconHeight_));
    ApplySpacing();
}

void TVisualBlocksView::SetSpacingWidth(int value) {
    spacingWidth_ = value;
    ApplySpacing();
}

void TVisualBlocksView::SetSpacingHeight(int value) {
    spacingHeight_ = value;
    ApplySpacing();
}

void TVisualBlocksView::ApplySpacing() {
    int h = 0;
    int v = 0;
    VisualIconSpacing(iconWidth_, iconHeight_, spacingWidth_, spacingHeight_, h, v);
    spacing_ = QSize(h, v);
    // The caption line sits below the icon inside the cell.
    setGridSize(QSize(h, v + fontMetrics().height() + 2));
    // The stored icons were drawn at the old size, so they are dropped here even when only the
    // spacing changed.
    model_->Reset();
}

QImage TVisualBlocksView::ItemIcon(int item) const {
    // A QImage with a side of 0 is null and cannot be painted on, hence at least 1. The list's
    // background colour fills what the preview leaves uncovered.
    QImage icon(std::max(1, iconWidth_), std::max(1, iconHeight_), QImage::Format_RGB32);
    icon.fill(palette().color(QPalette::Base));
    const int block = BlockOfItem(item);
    if (!doc_ || block < 0) return icon;
    TRgbaImage picture(iconWidth_, iconHeight_);
    // With nothing drawn the item keeps a blank icon, as it does without a document or block.
    if (!PreviewProvider().RenderBlockPreview(*doc_, block, picture) || picture.Empty()) return icon;
    // The renderer's bytes are red, green, blue, alpha in memory order.
    const QImage preview = QImage(picture.Bits(), picture.Width(), picture.Height(),
                                  picture.Width() * 4, QImage::Format_RGBA8888)
                               .copy();
    int left = 0;
    int top = 0;
    // The renderer may have changed the picture's size, so it is centred by the size it came back
    // with; what exceeds the icon is cut off.
    VisualPreviewOrigin(0, 0, iconWidth_, iconHeight_, preview.width(), preview.height(), left, top);
    QPainter painter(&icon);
    painter.drawImage(left, top, preview);
    return icon;
}

void TVisualBlocksView::selectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // A change that only deselects is not reported.
    if (selected.indexes().isEmpty() || !OnSelectVisualBlock) return;
    const int item = selected.indexes().first().row();
    OnSelectVisualBlock(*this, item, BlockOfItem(item));
}

}  // namespace vc

// The block thumbnail view: the viewable blocks of a document (a screen by length, or a block of a
// chosen type) as icons of their previews with "group name" captions. The item logic needs no
// display; the view asks the preview provider for the pictures of the items it paints.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QAbstractListModel>
#include <QImage>
#include <QListView>

#include "model/blockformats.h"

namespace vc {

class TSpectrumFile;

// Items of a document: count, the block of item n (0-based, -1 when none), its caption
// ("<error>" without a document).
int VisualBlockCount(const TSpectrumFile* doc, const Tblockarray& types);
int VisualBlockIndex(const TSpectrumFile* doc, int item, const Tblockarray& types);
std::string VisualBlockCaption(const TSpectrumFile* doc, int item, const Tblockarray& types);
// The icon spacing: (iconWidth + 2 x spacingWidth, iconHeight + 2 x spacingHeight).
void VisualIconSpacing(int iconWidth, int iconHeight, int spacingWidth, int spacingHeight,
                       int& horizontal, int& vertical);
// Where a preview goes in its icon area: centred, or from the top-left corner when it is larger.
void VisualPreviewOrigin(int iconLeft, int iconTop, int iconWidth, int iconHeight, int pictureWidth,
                         int pictureHeight, int& left, int& top);

class TVisualBlocksView;

class TVisualBlocksModel : public QAbstractListModel {
public:
    explicit TVisualBlocksModel(TVisualBlocksView* view);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Reset();

private:
    TVisualBlocksView* view_;
    int count_ = 0;
    mutable std::map<int, QImage> icons_;
};

class TVisualBlocksView : public QListView {
public:
    explicit TVisualBlocksView(QWidget* parent = nullptr);
    ~TVisualBlocksView() override;

    // The document shown (borrowed); Update after it changed its blocks.
    void SetSpectrumFile(const TSpectrumFile* doc);
    const TSpectrumFile* SpectrumFile() const { return doc_; }
    void SetBlockTypes(const Tblockarray& types);
    const Tblockarray& BlockTypes() const { return types_; }
    void Update();
    int VisualBlockCount() const;
    // The block of item n, -1 when none.
    int BlockOfItem(int item) const;

    int IconWidth() const { return iconWidth_; }
    int IconHeight() const { return iconHeight_; }
    int SpacingWidth() const { return spacingWidth_; }
    int SpacingHeight() const { return spacingHeight_; }
    void SetIconWidth(int value);
    void SetIconHeight(int value);
    void SetSpacingWidth(int value);
    void SetSpacingHeight(int value);
    // The spacing between icon origins set by the last write of a size property.
    QSize IconSpacing() const { return spacing_; }

    // The icon of an item: the preview centred on an area of the icon size in the window colour.
    QImage ItemIcon(int item) const;

    // An item was selected: the item and its block.
    std::function<void(TVisualBlocksView&, int item, int blockIndex)> OnSelectVisualBlock;

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void ApplySpacing();

    const TSpectrumFile* doc_ = nullptr;
    Tblockarray types_;
    TVisualBlocksModel* model_;
    int iconWidth_ = 120;
    int iconHeight_ = 96;
    int spacingWidth_ = 8;
    int spacingHeight_ = 4;
    QSize spacing_;
    int paletteListener_ = 0;
};

}  // namespace vc

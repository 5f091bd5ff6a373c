// The pictures of the 294 block types, drawn in code: a frame and colour per category and a short
// sign per kind, drawn afresh for each icon size so Medium and Large stay sharp.
#pragma once

#include <vector>

#include <QIcon>
#include <QPixmap>

#include "model/blocktypes.h"
#include "model/iconscaling.h"

namespace vc {

enum class TBlockIconCategory {
    none,
    tapeheader,
    mdrheader,
    dskheader,
    trdheader,
    mgtheader,
    memory,
    data,
    screen,
    picture,
    loader,
    diskformat,
    pulse,
    control,
    text,
    machine,
    fileinfo,
    register_,
};

struct TBlockIconStyle {
    TBlockIconCategory category;
    const char* sign;
};

extern const TBlockIconStyle BlockIconStyles[BlockTypeCount];

// The picture of a block type ordinal at size x size pixels (an empty frame for a bad ordinal).
QPixmap DrawBlockIconPixmap(int ordinal, int size);

// The block-type icon list handed to the document (TSpectrumBlockImages::SetPictures): one picture
// per ordinal, redrawn at the requested size. A picture is drawn when it is first asked for, so a
// window starts without drawing all the block types it may never show.
class TBlockIconList : public TScalableImageList {
public:
    explicit TBlockIconList(int size = 16);
    int Width() const override { return size_; }
    int Height() const override { return size_; }
    void RenderFromOriginals(int originalSize, int size) override;
    const QPixmap& Picture(int ordinal) const;
    QIcon Icon(int ordinal) const;

private:
    void Render();
    void Draw(size_t ordinal) const;
    int size_;
    mutable std::vector<QPixmap> pictures_;
    mutable std::vector<QIcon> icons_;
    mutable std::vector<bool> drawn_;
};

}  // namespace vc

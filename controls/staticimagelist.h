// The image list of menus and toolbars: disabled images are drawn embossed, checkable images grey
// while their item is not checked, and enabled images may be framed. Qt actions take the states as
// the modes of one QIcon.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include "model/iconscaling.h"

class QPainter;

namespace vc {

// Every pixel becomes (77 red + 151 green + 28 blue) shr 8 in all three channels; alpha stays.
void MakeGreyImage(QImage& image);
// The usual look of a disabled glyph: the image's shape in the highlight colour one pixel right and
// down, then in the shadow colour, on the button face.
QImage EmbossedImage(const QImage& image, const QPalette& palette);
// A 16-pixel toolbar picture of the programs' own: a rounded square of the colour with a short
// sign (one to three characters) in white.
QPixmap SignPicture(const QColor& colour, const QString& sign);

class TStaticImageList : public TScalableImageList {
public:
    explicit TStaticImageList(int size = 16);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    int Add(const QPixmap& image);
    // Adds an image that is made when it is first needed (a window's start need not draw the
    // pictures of menus that are not open); icons of such an image make it when first drawn.
    // make must give a picture, not a null pixmap.
    int AddDeferred(std::function<QPixmap()> make);
    void Clear();
    const QPixmap& Image(int index) const;
    void RenderFromOriginals(int originalSize, int size) override;
    // Resamples every image to w x h by a plain stretch (Step F of the scaling rules).
    void Resample(int width, int height);

    const QString& CheckableIcons() const { return checkableIcons_; }
    void SetCheckableIcons(const QString& value);
    bool DrawBorder() const { return drawBorder_; }
    void SetDrawBorder(bool value);
    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor& value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    bool IsCheckable(int index) const;
    // The image as drawn for an item's state (the selected state plays no part).
    QPixmap StatePixmap(int index, bool enabled, bool checked,
                        const QPalette& palette = QPalette()) const;
    void DrawState(QPainter& painter, int x, int y, int index, bool enabled, bool selected,
                   bool checked) const;
    // One icon with the normal, disabled and (for checkable images) unchecked looks.
    QIcon Icon(int index) const;

    // Changes go out only while no update is open; the outermost end reports one.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    std::function<void()> OnChange;
    int ChangesReported() const { return changes_; }

private:
    // One image, made on first use; icons share it, so a deferred image is made at most once.
    struct TImageSlot {
        std::function<QPixmap()> make;
        QPixmap image;
        int width = 0;
        int height = 0;
        const QPixmap& Get();
    };
    void Change();

    int width_;
    int height_;
    std::vector<std::shared_ptr<TImageSlot>> images_;
    QString checkableIcons_;
    bool drawBorder_ = false;
    QColor borderColor_ = Qt::red;
    bool transparent_ = true;
    int updateCount_ = 0;
    int changes_ = 0;
};

}  // namespace vc

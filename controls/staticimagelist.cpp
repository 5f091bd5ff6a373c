/*
 * Keeps pictures of one common size and derives the looks of an item's states from them. Each
 * picture sits in a shared slot, and a deferred slot runs its function when the picture is first
 * asked for. An icon is built from the slot and settings of the moment it is requested, so later
 * changes to the list do not reach it and it has to be fetched again. Changes are reported through
 * Change(), which stays silent while an update is open; Resample() alone reports nothing.
 */
#include "controls/staticimagelist.h"

#include "controls/deferredicon.h"

#include <QBitmap>
#include <QPainter>

namespace vc {

QPixmap SignPicture(const QColor& colour, const QString& sign) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Longer signs get smaller letters to leave them room in the 16 pixels: "A" is 11 high, "AB" 8
    // and "ABC" 7.
    font.setPixelSize(sign.size() > 2 ? 7 : sign.size() > 1 ? 8 : 11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, sign);
    return pixmap;
}

void MakeGreyImage(QImage& image) {
    // The loop reads each line as QRgb values, which needs this 32-bit layout with colours not
    // multiplied by alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
            // The weights add up to 256, so the shift brings the sum back to 0..255: white stays
            // 255 and pure red becomes 77 * 255 >> 8 = 76.
            int grey = (77 * qRed(p) + 151 * qGreen(p) + 28 * qBlue(p)) >> 8;
            line[x] = qRgba(grey, grey, grey, qAlpha(p));
        }
    }
}

QImage EmbossedImage(const QImage& image, const QPalette& palette) {
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // The shape: every pixel that is not transparent and not near white (the platform's monochrome
    // copy turns light pixels into background).
    QImage shape(source.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            QRgb p = source.pixel(x, y);
            int grey = (77 * qRed(p) + 151 * qGreen(p) + 28 * qBlue(p)) >> 8;
            // Pure red (grey 76) belongs to the shape, pure yellow (grey 227) counts as
            // background.
            if (qAlpha(p) >= 128 && grey < 192) shape.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    auto tinted = [&](const QColor& colour) {
        QImage t = shape;
        QPainter p(&t);
        // SourceIn keeps the alpha already in the image and takes the colour from the fill, so
        // only the shape is tinted.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(t.rect(), colour);
        return t;
    };
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The light copy goes first: the dark one then covers it except where the shift leaves it
    // showing, along the lower right edges.
    p.drawImage(1, 1, tinted(palette.color(QPalette::Light)));
    p.drawImage(0, 0, tinted(palette.color(QPalette::Dark)));
    return out;
}

namespace {

QPixmap FittedImage(const QPixmap& image, int width, int height) {
    return image.size() == QSize(width, height)
               ? image
               : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The looks of one image in an item's state (see TStaticImageList::StatePixmap).
struct TStateLooks {
    bool checkable = false;
    bool drawBorder = false;
    QColor borderColor;
    int width = 0;
    int height = 0;
};

// The order of the cases decides: disabled wins over the check state, and an unchecked checkable
// image turns grey without a frame. The frame thus appears only on enabled images that are checked
// or not checkable.
QPixmap StatePixmapOf(const QPixmap& picture, const TStateLooks& looks, bool enabled, bool checked,
                      const QPalette& palette) {
    QImage image = picture.toImage();
    if (image.isNull()) return {};
    if (!enabled) return QPixmap::fromImage(EmbossedImage(image, palette));
    if (looks.checkable && !checked) {
        MakeGreyImage(image);
        return QPixmap::fromImage(image);
    }
    if (looks.drawBorder) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        QPainter p(&image);
        p.setPen(looks.borderColor);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the size given, so 15 by 15 frames a 16
        // by 16 image exactly.
        p.drawRect(0, 0, looks.width - 1, looks.height - 1);
    }
    return QPixmap::fromImage(image);
}

// On and Off stand for checked and unchecked. They differ only for checkable images, and the
// disabled look is the same for both.
QIcon StateIcon(const QPixmap& picture, const TStateLooks& looks) {
    QIcon icon;
    icon.addPixmap(StatePixmapOf(picture, looks, true, true, QPalette()), QIcon::Normal, QIcon::On);
    icon.addPixmap(StatePixmapOf(picture, looks, true, false, QPalette()), QIcon::Normal, QIcon::Off);
    QPixmap disabled = StatePixmapOf(picture, looks, false, false, QPalette());
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::On);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    return icon;
}

}  // namespace

// A set make marks a picture still to be made. Clearing it afterwards keeps later calls from
// making it again and releases what the function held. The size is the one the list had when the
// image was added.
const QPixmap& TStaticImageList::TImageSlot::Get() {
    if (make) {
        image = FittedImage(make(), width, height);
        make = nullptr;
    }
    return image;
}

TStaticImageList::TStaticImageList(int size) : width_(size), height_(size) {}

int TStaticImageList::Add(const QPixmap& image) {
    auto slot = std::make_shared<TImageSlot>();
    slot->image = FittedImage(image, width_, height_);
    images_.push_back(std::move(slot));
    Change();
    return Count() - 1;
}

int TStaticImageList::AddDeferred(std::function<QPixmap()> make) {
    auto slot = std::make_shared<TImageSlot>();
    slot->make = std::move(make);
    slot->width = width_;
    slot->height = height_;
    images_.push_back(std::move(slot));
    Change();
    return Count() - 1;
}

void TStaticImageList::Clear() {
    images_.clear();
    Change();
}

// An index out of range gives a shared null pixmap. The reference lasts only as long as its slot,
// so do not keep it across Clear() or Resample().
const QPixmap& TStaticImageList::Image(int index) const {
    static const QPixmap none;
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)]->Get() : none;
}

void TStaticImageList::Resample(int width, int height) {
    // New slots: icons made before keep the images they were made from.
    std::vector<std::shared_ptr<TImageSlot>> scaled;
    scaled.reserve(images_.size());
    for (const std::shared_ptr<TImageSlot>& image : images_) {
        auto slot = std::make_shared<TImageSlot>();
        // Get() makes deferred pictures here, so after resampling no slot in the list is deferred
        // any more.
        slot->image = image->Get().scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        scaled.push_back(std::move(slot));
    }
    images_ = std::move(scaled);
    width_ = width;
    height_ = height;
}

void TStaticImageList::RenderFromOriginals(int originalSize, int size) {
    // Going by way of the original size undoes an earlier stretch first: with originals of 16, a
    // list at 24 goes to 16 and then to 32. The open update holds back the report of Change(), so
    // EndUpdate() sends a single one.
    BeginUpdate();
    if (originalSize != height_) Resample(originalSize, originalSize);
    if (size != height_) Resample(size, size);
    Change();
    EndUpdate();
}

void TStaticImageList::SetCheckableIcons(const QString& value) {
    if (value == checkableIcons_) return;
    checkableIcons_ = value;
    Change();
}

void TStaticImageList::SetDrawBorder(bool value) {
    if (value == drawBorder_) return;
    drawBorder_ = value;
    Change();
}

void TStaticImageList::SetBorderColor(const QColor& value) {
    if (value == borderColor_) return;
    borderColor_ = value;
    Change();
}

void TStaticImageList::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Change();
}

bool TStaticImageList::IsCheckable(int index) const {
    // One character per image, "-" meaning not checkable: with "x-x" images 0 and 2 are checkable,
    // while 1 and those from 3 on are not.
    return index >= 0 && index < checkableIcons_.size() && checkableIcons_[index] != u'-';
}

QPixmap TStaticImageList::StatePixmap(int index, bool enabled, bool checked,
                                      const QPalette& palette) const {
    return StatePixmapOf(Image(index), {IsCheckable(index), drawBorder_, borderColor_, width_, height_},
                         enabled, checked, palette);
}

void TStaticImageList::DrawState(QPainter& painter, int x, int y, int index, bool enabled,
                                 bool /*selected*/, bool checked) const {
    // This case needs no derived look, so the stored pixmap is drawn without conversion to an
    // image and back.
    if (enabled && !(IsCheckable(index) && !checked) && !drawBorder_ && transparent_) {
        painter.drawPixmap(x, y, Image(index));
        return;
    }
    painter.drawPixmap(x, y, StatePixmap(index, enabled, checked));
}

QIcon TStaticImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) return QIcon();
    // The deferred icon captures the slot and a copy of the looks, not the list, so it can still
    // be drawn after the list is cleared or gone.
    const TStateLooks looks{IsCheckable(index), drawBorder_, borderColor_, width_, height_};
    std::shared_ptr<TImageSlot> slot = images_[static_cast<size_t>(index)];
    if (!slot->make) return StateIcon(slot->image, looks);
    return DeferredIcon([slot, looks] { return StateIcon(slot->Get(), looks); }, true);
}

void TStaticImageList::EndUpdate() {
    // The count stops at zero, so an end without a begin cannot upset later updates. An inner end
    // leaves it above zero and Change() returns at once; the outermost one reports even if nothing
    // changed.
    if (updateCount_ > 0) --updateCount_;
    Change();
}

void TStaticImageList::Change() {
    if (updateCount_ != 0) return;
    ++changes_;
    if (OnChange) OnChange();
}

}  // namespace vc

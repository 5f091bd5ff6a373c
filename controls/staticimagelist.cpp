#include "controls/staticimagelist.h"

#include <QBitmap>
#include <QPainter>

namespace vc {

void MakeGreyImage(QImage& image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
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
            if (qAlpha(p) >= 128 && grey < 192) shape.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    auto tinted = [&](const QColor& colour) {
        QImage t = shape;
        QPainter p(&t);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(t.rect(), colour);
        return t;
    };
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(1, 1, tinted(palette.color(QPalette::Light)));
    p.drawImage(0, 0, tinted(palette.color(QPalette::Dark)));
    return out;
}

TStaticImageList::TStaticImageList(int size) : width_(size), height_(size) {}

int TStaticImageList::Add(const QPixmap& image) {
    images_.push_back(image.size() == QSize(width_, height_)
                          ? image
                          : image.scaled(width_, height_, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
    Change();
    return Count() - 1;
}

void TStaticImageList::Clear() {
    images_.clear();
    Change();
}

const QPixmap& TStaticImageList::Image(int index) const {
    static const QPixmap none;
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)] : none;
}

void TStaticImageList::Resample(int width, int height) {
    std::vector<QPixmap> scaled;
    scaled.reserve(images_.size());
    for (const QPixmap& image : images_)
        scaled.push_back(
            image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    images_ = std::move(scaled);
    width_ = width;
    height_ = height;
}

void TStaticImageList::RenderFromOriginals(int originalSize, int size) {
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
    return index >= 0 && index < checkableIcons_.size() && checkableIcons_[index] != u'-';
}

QPixmap TStaticImageList::StatePixmap(int index, bool enabled, bool checked,
                                      const QPalette& palette) const {
    QImage image = Image(index).toImage();
    if (image.isNull()) return {};
    if (!enabled) return QPixmap::fromImage(EmbossedImage(image, palette));
    if (IsCheckable(index) && !checked) {
        MakeGreyImage(image);
        return QPixmap::fromImage(image);
    }
    if (drawBorder_) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        QPainter p(&image);
        p.setPen(borderColor_);
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width_ - 1, height_ - 1);
    }
    return QPixmap::fromImage(image);
}

void TStaticImageList::DrawState(QPainter& painter, int x, int y, int index, bool enabled,
                                 bool /*selected*/, bool checked) const {
    if (enabled && !(IsCheckable(index) && !checked) && !drawBorder_ && transparent_) {
        painter.drawPixmap(x, y, Image(index));
        return;
    }
    painter.drawPixmap(x, y, StatePixmap(index, enabled, checked));
}

QIcon TStaticImageList::Icon(int index) const {
    QIcon icon;
    if (index < 0 || index >= Count()) return icon;
    icon.addPixmap(StatePixmap(index, true, true), QIcon::Normal, QIcon::On);
    icon.addPixmap(StatePixmap(index, true, false), QIcon::Normal, QIcon::Off);
    QPixmap disabled = StatePixmap(index, false, false);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::On);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    return icon;
}

void TStaticImageList::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    Change();
}

void TStaticImageList::Change() {
    if (updateCount_ != 0) return;
    ++changes_;
    if (OnChange) OnChange();
}

}  // namespace vc

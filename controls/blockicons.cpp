/*
 * Paints the block icons and caches them per size. An ordinal selects a style, the style's
 * category selects colours and a shape, and DrawBlockIconPixmap paints that shape with the sign on
 * top. TBlockIconList keeps pixmap, icon and drawn flag in parallel vectors: Render empties them
 * for a new size, and Picture or Icon has Draw fill a single slot on first use.
 */
#include "controls/blockicons.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vc {

namespace {

// The fill also supplies the darker and lighter shades for outlines, bands and pins, so a category
// needs just two colours; ink is for the sign.
struct TCategoryLook {
    QColor fill;
    QColor ink;
    int shape;  // 0 card, 1 header (band on top), 2 chip, 3 disk, 4 wave, 5 round, 6 page
};

TCategoryLook LookOf(TBlockIconCategory category) {
    switch (category) {
        case TBlockIconCategory::tapeheader: return {QColor(40, 90, 200), Qt::white, 1};
        case TBlockIconCategory::mdrheader: return {QColor(0, 150, 170), Qt::white, 1};
        case TBlockIconCategory::dskheader: return {QColor(130, 60, 180), Qt::white, 1};
        case TBlockIconCategory::trdheader: return {QColor(0, 130, 110), Qt::white, 1};
        case TBlockIconCategory::mgtheader: return {QColor(150, 90, 40), Qt::white, 1};
        case TBlockIconCategory::memory: return {QColor(30, 120, 50), Qt::white, 2};
        case TBlockIconCategory::data: return {QColor(60, 160, 60), Qt::white, 0};
        case TBlockIconCategory::screen: return {QColor(200, 40, 40), Qt::white, 0};
        case TBlockIconCategory::picture: return {QColor(200, 60, 160), Qt::white, 0};
        case TBlockIconCategory::loader: return {QColor(230, 190, 30), Qt::black, 0};
        case TBlockIconCategory::diskformat: return {QColor(110, 60, 150), Qt::white, 3};
        case TBlockIconCategory::pulse: return {QColor(120, 120, 30), Qt::white, 4};
        case TBlockIconCategory::control: return {QColor(235, 130, 20), Qt::black, 5};
        case TBlockIconCategory::text: return {QColor(245, 245, 220), Qt::black, 6};
        case TBlockIconCategory::machine: return {QColor(210, 110, 150), Qt::white, 2};
        case TBlockIconCategory::fileinfo: return {QColor(150, 150, 160), Qt::white, 5};
        case TBlockIconCategory::register_: return {QColor(100, 100, 110), Qt::white, 0};
        // Leaves the switch for the plain grey card below. With no default label, a compiler can
        // warn when a new category has no case.
        case TBlockIconCategory::none: break;
    }
    return {QColor(200, 200, 200), Qt::black, 0};
}

}  // namespace

QPixmap DrawBlockIconPixmap(int ordinal, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so the area outside the shape must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Shapes are smoothed only above 16 pixels; at small sizes the edges stay hard.
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    TBlockIconStyle style = ordinal >= 0 && ordinal < BlockTypeCount
                                ? BlockIconStyles[ordinal]
                                : TBlockIconStyle{TBlockIconCategory::none, ""};
    TCategoryLook look = LookOf(style.category);
    // Shapes are laid out on a 16-unit grid: at size 32 one unit is 2 pixels, so a band of 3 units
    // is 6 pixels high.
    const qreal s = size / 16.0;
    // The half-pixel offset puts the one-pixel pen on pixel centres. At size 16 the body starts at
    // (0.5, 1.5) and measures 15 by 13.
    QRectF body(0.5, 0.5 + s, size - 1.0, size - 1.0 - 2 * s);
    QPen outline(look.fill.darker(170));
    outline.setWidthF(1.0);
    p.setPen(outline);
    p.setBrush(look.fill);
    switch (look.shape) {
        case 1: {
            p.drawRect(body);
            p.fillRect(QRectF(1, 1 + s, size - 2, 3 * s), look.fill.lighter(150));
            break;
        }
        case 2: {
            QRectF chip(2 * s + 0.5, 1 * s + 0.5, size - 4 * s - 1, size - 2 * s - 1);
            p.drawRect(chip);
            for (int i = 0; i < 4; ++i) {
                // At size 16 the pins sit at y 3, 6.2, 9.4 and 12.6, two pixels long on either
                // side of the chip.
                qreal y = (3 + i * 3.2) * s;
                p.fillRect(QRectF(0, y, 2 * s, s), look.fill.darker(150));
                p.fillRect(QRectF(size - 2 * s, y, 2 * s, s), look.fill.darker(150));
            }
            break;
        }
        case 3: {
            p.drawRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
            p.fillRect(QRectF(4 * s, 1, 8 * s, 4 * s), QColor(220, 220, 230));
            break;
        }
        case 4: {
            p.drawRoundedRect(body, 2 * s, 2 * s);
            break;
        }
        case 5: {
            p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
            break;
        }
        case 6: {
            QPainterPath page;
            page.moveTo(1.5 * s, 0.5);
            // The outline leaves the top edge early and slants down to the right side, which gives
            // the page its cut corner: from (12, 0.5) to (14.5, 3.5) at size 16.
            page.lineTo(size - 4 * s, 0.5);
            page.lineTo(size - 1.5 * s, 3.5 * s);
            page.lineTo(size - 1.5 * s, size - 0.5);
            page.lineTo(1.5 * s, size - 0.5);
            page.closeSubpath();
            p.setPen(QPen(QColor(120, 120, 100)));
            p.drawPath(page);
            break;
        }
        default: p.drawRect(body); break;
    }
    QString sign = QString::fromLatin1(style.sign);
    if (!sign.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleStrategy(QFont::PreferAntialias);
        font.setBold(true);
        // Longer signs start smaller: at size 32 one character gets 20 pixels, two get 16 and more
        // get 12.
        int pixel = sign.size() <= 1 ? static_cast<int>(10 * s) : sign.size() == 2 ? static_cast<int>(8 * s)
                                                                                    : static_cast<int>(6 * s);
        font.setPixelSize(std::max(5, pixel));
        QFontMetrics metrics(font);
        // Shrinks until the sign fits the width, or stops at 5 pixels even if it is still too
        // wide. The metrics keep the font they were made from, so they are rebuilt at each step.
        while (metrics.horizontalAdvance(sign) > size - 1 && font.pixelSize() > 5) {
            font.setPixelSize(font.pixelSize() - 1);
            metrics = QFontMetrics(font);
        }
        if (font.pixelSize() <= 6) font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        p.setFont(font);
        p.setPen(look.ink);
        // On a header the sign is centred in the space below the band, not in the whole icon.
        QRectF area(0, look.shape == 1 ? 3 * s : 0, size, look.shape == 1 ? size - 3 * s : size);
        p.drawText(area, Qt::AlignCenter, sign);
    }
    return pixmap;
}

TBlockIconList::TBlockIconList(int size) : size_(size) { Render(); }

void TBlockIconList::RenderFromOriginals(int /*originalSize*/, int size) {
    // An unchanged size keeps the pictures already drawn.
    if (size <= 0 || size == size_) return;
    size_ = size;
    Render();
}

void TBlockIconList::Render() {
    pictures_.assign(BlockTypeCount, QPixmap());
    icons_.assign(BlockTypeCount, QIcon());
    drawn_.assign(BlockTypeCount, false);
}

// Does no range check; Picture and Icon test the ordinal before calling.
void TBlockIconList::Draw(size_t ordinal) const {
    if (drawn_[ordinal]) return;
    pictures_[ordinal] = DrawBlockIconPixmap(static_cast<int>(ordinal), size_);
    icons_[ordinal] = QIcon(pictures_[ordinal]);
    drawn_[ordinal] = true;
}

const QPixmap& TBlockIconList::Picture(int ordinal) const {
    // Gives a bad ordinal an empty pixmap to refer to, as the function returns a reference.
    static const QPixmap none;
    if (ordinal < 0 || ordinal >= BlockTypeCount) return none;
    Draw(static_cast<size_t>(ordinal));
    // Refers into the cache, so do not hold it across a change of size, which empties the vectors.
    return pictures_[static_cast<size_t>(ordinal)];
}

QIcon TBlockIconList::Icon(int ordinal) const {
    if (ordinal < 0 || ordinal >= BlockTypeCount) return QIcon();
    Draw(static_cast<size_t>(ordinal));
    return icons_[static_cast<size_t>(ordinal)];
}

}  // namespace vc

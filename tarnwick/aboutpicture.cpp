/*
 * Paints the block editor's about picture in memory, from back to front: a dark blue gradient, the
 * suite's stripes, then the title and the line below it. The order matters, since each layer
 * covers what lies under it.
 */
#include "tarnwick/aboutpicture.h"

#include <QLinearGradient>
#include <QPainter>

#include "controls/apphelpers.h"

namespace vc {

QPixmap LoadAboutPicture() {
    // A new pixmap has undefined content, so the gradient must fill all of it.
    QPixmap pixmap(512, 128);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0, 0, 90));
    sky.setColorAt(1, QColor(0, 0, 20));
    p.fillRect(pixmap.rect(), sky);
    // The four stripes of the suite, rising to the right.
    DrawSuiteStripes(p, QPointF(360, 128), 18, 128);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels, not points, keep the text within its fixed rectangles at any screen
    // resolution.
    title.setPixelSize(52);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 14, 400, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwick"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(200, 200, 255));
    p.drawText(QRect(26, 80, 400, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ZX Spectrum block editor"));
    return pixmap;
}

}  // namespace vc


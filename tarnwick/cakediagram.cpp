/*
 * Draws a pie chart as a flat cake seen at a slant, with a legend below it. Segments hold colours,
 * angle and text and report changes to the diagram that owns them, which then asks for a repaint.
 * Painting goes from paintEvent through Render to RenderTo, which takes its measures from Geometry
 * and its rim points from a table of unit vectors made once in the constructor. Angles are whole
 * degrees, clockwise from the top.
 */
#include "tarnwick/cakediagram.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace vc {

// A segment without an owner just stores its values. The setters return early on an equal value,
// so setting the same thing again costs no repaint.
void TSegment::Changed() {
    if (owner_) owner_->SegmentsChanged();
}

void TSegment::SetFaceColor(const QColor& value) {
    if (value == faceColor_) return;
    faceColor_ = value;
    Changed();
}

void TSegment::SetSideColor(const QColor& value) {
    if (value == sideColor_) return;
    sideColor_ = value;
    Changed();
}

void TSegment::SetAngle(int value) {
    if (value == angle_) return;
    angle_ = value;
    Changed();
}

void TSegment::SetText(const QString& value) {
    if (value == text_) return;
    text_ = value;
    Changed();
}

void TSegment::SetShowLegend(bool value) {
    if (value == showLegend_) return;
    showLegend_ = value;
    Changed();
}

void TSegment::SetDisplayValue(const QString& value) {
    if (value == displayValue_) return;
    displayValue_ = value;
    Changed();
}

// Copies colours and angle only; text, display value and legend flag stay this segment's own. The
// fields are set directly so that the owner is told once, not three times.
void TSegment::Assign(const TSegment& other) {
    faceColor_ = other.faceColor_;
    sideColor_ = other.sideColor_;
    angle_ = other.angle_;
    Changed();
}

// With the display value "12" the text "Tapes %S" becomes " Tapes 12"; with an empty value the
// placeholder stays in the text. The leading space keeps the words off the colour box.
QString TSegment::LegendText() const {
    QString text = text_;
    if (!displayValue_.isEmpty() && text.toLower().contains(QStringLiteral("%s")))
        text.replace(QStringLiteral("%s"), displayValue_, Qt::CaseInsensitive);
    return QStringLiteral(" ") + text;
}

TCakeDiagram::TCakeDiagram(QWidget* parent) : QWidget(parent) {
    circle_.reserve(361);
    for (int i = 0; i <= 360; ++i) {
        // Taking off 90 degrees puts entry 0 at the top, (0, -1), as y grows downwards; 90 is the
        // right, 180 the bottom and 270 the left.
        const double r = (i - 90) * M_PI / 180.0;
        circle_.emplace_back(std::cos(r), std::sin(r));
    }
}

TCakeDiagram::~TCakeDiagram() = default;

void TCakeDiagram::SetCakeHeightPercent(int value) {
    if (value == cakeHeightPercent_) return;
    cakeHeightPercent_ = value;
    update();
}

void TCakeDiagram::SetFaceColor(const QColor& value) {
    if (value == faceColor_) return;
    faceColor_ = value;
    update();
}

void TCakeDiagram::SetSideColor(const QColor& value) {
    if (value == sideColor_) return;
    sideColor_ = value;
    update();
}

void TCakeDiagram::SetLegend(bool value) {
    if (value == legend_) return;
    legend_ = value;
    update();
}

TSegment* TCakeDiagram::Segment(int index) const {
    return index >= 0 && index < SegmentCount() ? segments_[static_cast<size_t>(index)].get() : nullptr;
}

// The diagram keeps ownership. The returned pointer survives later additions, since the vector
// holds pointers and not segments, but ClearSegments ends its life.
TSegment* TCakeDiagram::AddSegment() {
    segments_.push_back(std::make_unique<TSegment>(this));
    update();
    return segments_.back().get();
}

void TCakeDiagram::SegmentsChanged() {
    // A new text or legend flag can change the legend's size and with it the size hints, so the
    // layout has to ask again.
    updateGeometry();
    update();
}

void TCakeDiagram::ClearSegments() {
    segments_.clear();
    update();
}

int TCakeDiagram::LegendHeight() const {
    if (!legend_) return 0;
    const QFontMetrics fm(font());
    int height = 0;
    // One text line and one pixel of gap for each entry; RenderTo steps upwards by the same
    // amount, so change both together.
    for (const auto& s : segments_)
        if (s->ShowLegend()) height += fm.height() + 1;
    return height;
}

int TCakeDiagram::LegendWidth() const {
    if (!legend_) return 0;
    const QFontMetrics fm(font());
    int width = 0;
    // The extra font height is the room for the colour box left of the text.
    for (const auto& s : segments_)
        if (s->ShowLegend()) width = std::max(width, fm.horizontalAdvance(s->LegendText()) + fm.height());
    return width;
}

QSize TCakeDiagram::minimumSizeHint() const {
    const int h = QFontMetrics(font()).height();
    return {std::max(LegendWidth() + 2, 12 * h), LegendHeight() + 10 * h};
}

QSize TCakeDiagram::sizeHint() const { return minimumSizeHint(); }

TCakeDiagram::TGeometry TCakeDiagram::Geometry(int width, int height) const {
    const int legend = LegendHeight();
    TGeometry g{};
    // With width 200, height 120, no legend and 20 percent, depth is 24, rx and cx are 99, ry and
    // cy are 47. The lower rim then ends at 47 + 47 + 24 = 118, inside the widget.
    g.depth = (height - legend) * cakeHeightPercent_ / 100.0;
    g.rx = g.cx = width / 2.0 - 1;
    g.ry = g.cy = (height - g.depth - legend) / 2.0 - 1;
    return g;
}

QPointF TCakeDiagram::RimPoint(int angle, int width, int height) const {
    const TGeometry g = Geometry(width, height);
    // Wraps any angle into 0..359, negative ones too: -90 becomes 270, the left end of the rim.
    const QPointF& u = circle_[static_cast<size_t>(((angle % 360) + 360) % 360)];
    return {g.rx * u.x() + g.cx, g.ry * u.y() + g.cy};
}

void TCakeDiagram::RenderTo(QPainter& p, int width, int height) const {
    p.setFont(font());
    p.fillRect(0, 0, width, height, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::WindowText));

    if (legend_) {
        const QFontMetrics fm(font());
        const int h = fm.height();
        const int x = (width - LegendWidth()) / 2;
        int y = height;
        // Rows are placed from the bottom edge upwards, so going backwards puts the first segment
        // in the top row.
        for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
            const TSegment& s = **it;
            if (!s.ShowLegend()) continue;
            y -= h;
            p.setBrush(s.FaceColor());
            p.drawRect(x, y, h - 1, h - 1);
            p.drawText(QRect(x + h, y, width - x - h, h), Qt::AlignLeft | Qt::AlignVCenter, s.LegendText());
            y -= 1;
        }
    }

    const TGeometry g = Geometry(width, height);
    auto point = [&](int i, bool lowered) {
        const QPointF& u = circle_[static_cast<size_t>(i)];
        return QPoint(static_cast<int>(std::lround(g.rx * u.x() + g.cx)),
                      static_cast<int>(std::lround(g.ry * u.y() + g.cy + (lowered ? g.depth : 0))));
    };
    auto polygon = [&](const QPolygon& points, const QColor& colour) {
        p.setBrush(colour);
        p.drawPolygon(points);
    };
    // The side piece between two angles, both within the front half (90 .. 270).
    auto side = [&](int a, int b, const QColor& colour) {
        // Only the front of the cake shows its side. A slice from 60 to 120 gets a piece from 90
        // to 120; one from 0 to 80 clamps to 90 at both ends and draws nothing.
        a = std::clamp(a, 90, 270);
        b = std::clamp(b, 90, 270);
        if (b <= a) return;
        QPolygon points;
        for (int i = a; i <= b; ++i) points << point(i, false);
        // Going back along the lower rim closes the outline without crossing lines.
        for (int i = b; i >= a; --i) points << point(i, true);
        polygon(points, colour);
    };

    QPolygon face;
    // The whole cake is painted first in its own colours, which stay visible wherever the segments
    // do not reach.
    for (int i = 0; i < 360; ++i) face << point(i, false);
    polygon(face, faceColor_);
    side(90, 270, sideColor_);

    int start = 0;
    for (const auto& s : segments_) {
        // More than one turn would only paint the same face again.
        const int angle = std::min(s->Angle(), 360);
        if (angle > 0) {
            QPolygon slice;
            for (int i = start; i <= start + angle; ++i) slice << point(((i % 360) + 360) % 360, false);
            slice << QPoint(static_cast<int>(std::lround(g.cx)), static_cast<int>(std::lround(g.cy)));
            polygon(slice, s->FaceColor());
        }
        side(start, start + angle, s->SideColor());
        // Each slice begins where the one before ended: angles of 90 and 45 give 0..90 and
        // 90..135.
        start += s->Angle();
    }
}

QImage TCakeDiagram::Render() const {
    // At least one pixel each way, because an image of zero size is null and cannot be painted on.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    QPainter p(&image);
    RenderTo(p, image.width(), image.height());
    return image;
}

void TCakeDiagram::paintEvent(QPaintEvent*) {
    // Drawn off screen first so a repaint never flickers.
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}

}  // namespace vc

// A pie chart drawn as a flat cake: an elliptic top face, the visible front half of its side and
// a legend of coloured squares below. Segments are drawn in order, clockwise from 12 o'clock.
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

namespace vc {

class TCakeDiagram;

class TSegment {
public:
    explicit TSegment(TCakeDiagram* owner) : owner_(owner) {}

    QColor FaceColor() const { return faceColor_; }
    QColor SideColor() const { return sideColor_; }
    int Angle() const { return angle_; }
    QString Text() const { return text_; }
    bool ShowLegend() const { return showLegend_; }
    QString DisplayValue() const { return displayValue_; }
    void SetFaceColor(const QColor& value);
    void SetSideColor(const QColor& value);
    void SetAngle(int value);
    void SetText(const QString& value);
    void SetShowLegend(bool value);
    void SetDisplayValue(const QString& value);
    // Face colour, side colour and angle of another segment.
    void Assign(const TSegment& other);
    // " " + Text, with "%s" replaced by DisplayValue when there is one.
    QString LegendText() const;

private:
    void Changed();

    TCakeDiagram* owner_;
    QColor faceColor_{0xFF, 0xFF, 0xFF};
    QColor sideColor_{0xC0, 0xC0, 0xC0};
    int angle_ = 0;
    QString text_;
    bool showLegend_ = false;
    QString displayValue_;
};

class TCakeDiagram : public QWidget {
public:
    explicit TCakeDiagram(QWidget* parent = nullptr);
    ~TCakeDiagram() override;

    int CakeHeightPercent() const { return cakeHeightPercent_; }
    QColor FaceColor() const { return faceColor_; }
    QColor SideColor() const { return sideColor_; }
    bool Legend() const { return legend_; }
    void SetCakeHeightPercent(int value);
    void SetFaceColor(const QColor& value);
    void SetSideColor(const QColor& value);
    void SetLegend(bool value);

    int SegmentCount() const { return static_cast<int>(segments_.size()); }
    TSegment* Segment(int index) const;
    TSegment* AddSegment();
    void ClearSegments();

    // Everything the control shows, drawn into an image of its size (the paint event copies it).
    QImage Render() const;
    void RenderTo(QPainter& painter, int width, int height) const;
    // The height the legend takes (0 with Legend off or no legend lines).
    int LegendHeight() const;
    // The width of the widest legend line, its square included.
    int LegendWidth() const;
    // Room for the legend and a cake ten lines high.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Where the top face's rim lies at a whole angle (0 = 12 o'clock, clockwise) for a size.
    QPointF RimPoint(int angle, int width, int height) const;

    // A segment changed: its legend line may need other room.
    void SegmentsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TGeometry {
        double rx, ry, cx, cy, depth;
    };
    TGeometry Geometry(int width, int height) const;

    int cakeHeightPercent_ = 0;
    QColor faceColor_{0xC0, 0xC0, 0xC0};
    QColor sideColor_{0x80, 0x80, 0x80};
    bool legend_ = true;
    std::vector<std::unique_ptr<TSegment>> segments_;
    // cos and sin of (i - 90) degrees for i = 0 .. 360, once per control.
    std::vector<QPointF> circle_;
};

}  // namespace vc

/*
 * Works out how a disk image's directory entries and bytes are divided and shows both as cake
 * diagrams in a modal dialog. DiskUsageOf reads the image once and returns plain numbers and
 * angles, so the arithmetic needs no widgets. The form's constructor builds the two diagrams with
 * a fixed order of segments, and Fill later addresses those segments by index. The order in the
 * constructor and the indices in Fill must therefore change together.
 */
#include "tarnwick/diskproperties.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "formats/disk/diskimage.h"
#include "tarnwick/cakediagram.h"

namespace vc {

namespace {

// Multiplies before dividing, so the fraction is cut off only at the end: 10 of 64 gives 3600 / 64
// = 56 degrees. A whole of zero or less gives 0 instead of a division by zero.
int AngleOf(int64_t part, int64_t whole) {
    // A broken image may claim more than it holds; no slice runs past the whole cake.
    return whole > 0 ? static_cast<int>(std::clamp<int64_t>(part * 360 / whole, 0, 360)) : 0;
}

// Two panels side by side, each half of the width, however different their contents are.
class THalves : public QWidget {
public:
    explicit THalves(QWidget* parent) : QWidget(parent) {}
    void SetPanels(QWidget* left, QWidget* right) {
        left_ = left;
        right_ = right;
        Place();
    }
    // Both halves get the width of the wider panel, since Place divides the space evenly: hints of
    // 100 and 140 give 2 * 140 + 6 = 286. The panels are dereferenced here, so SetPanels has to
    // come before a size hint is asked for.
    QSize minimumSizeHint() const override {
        const QSize a = left_->minimumSizeHint();
        const QSize b = right_->minimumSizeHint();
        return {2 * std::max(a.width(), b.width()) + Gap, std::max(a.height(), b.height())};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    // The widget has no layout object that would react when a panel's size hint changes. It
    // therefore reports its own new hint upwards and places the panels again itself.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            Place();
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { Place(); }

private:
    static constexpr int Gap = 6;
    // Can run before SetPanels, through an early resize, hence the null test. The right panel is
    // placed from the right edge, so an odd pixel widens the gap: at width 101 each half is 47 and
    // the right one starts at 54.
    void Place() {
        if (!left_ || !right_) return;
        const int half = (width() - Gap) / 2;
        left_->setGeometry(0, 0, half, height());
        right_->setGeometry(width() - half, 0, half, height());
    }
    QWidget* left_ = nullptr;
    QWidget* right_ = nullptr;
};

struct TSegmentSetup {
    QColor face, side;
    const char* text;
};

}  // namespace

TDiskUsage DiskUsageOf(const Tcommondiskimage& image) {
    TDiskUsage u;
    u.TotalEntries = image.EntryCount();
    if (u.TotalEntries > 0) {
        u.UsedEntries = image.UsedEntries();
        u.UsedEntriesAngle = AngleOf(u.UsedEntries, u.TotalEntries);
        // The free slice is the remainder, not a division of its own, so the degrees lost to
        // truncation don't leave a gap in the cake.
        u.FreeEntriesAngle = std::clamp(360 - u.UsedEntriesAngle, 0, 360);
    } else {
        u.TotalEntries = 0;
    }
    u.ImageSize = image.ImageSize();
    if (u.ImageSize > 0) {
        int sections = 0;
        int sectionSize = 0;
        u.UsedSize = image.UsedBytes(image.BlockSize());
        // Only the returned total is used; the two counters are there because the call fills them.
        const int64_t directory = image.DirectorySize(sections, sectionSize);
        u.ReservedSize = image.AreaOffset(1) + directory;
        u.FreeSize = u.ImageSize - u.ReservedSize - u.UsedSize;
        u.ReservedAngle = AngleOf(u.ReservedSize, u.ImageSize);
        u.UsedAngle = AngleOf(u.UsedSize, u.ImageSize);
        // Takes what the other two slices leave: of 1000 bytes with 100 reserved and 333 used, the
        // angles are 36, 119 and 205. The clamp keeps it at 0 when the other two together pass
        // 360.
        u.FreeAngle = std::clamp(360 - u.ReservedAngle - u.UsedAngle, 0, 360);
    } else {
        u.ImageSize = 0;
    }
    return u;
}

TDiskPropertiesForm::TDiskPropertiesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DiskPropertiesForm"));
    setWindowTitle(QStringLiteral("Disk properties ..."));
    auto* layout = new QVBoxLayout(this);
    auto* panels = new THalves(this);
    // Stores the new diagram through the reference parameter, which is how fat_ and image_ get
    // their values; the segments can be added only after both calls.
    auto panel = [panels](const char* name, const char* diagramName, const QString& title,
                                TCakeDiagram*& diagram) {
        auto* w = new QWidget(panels);
        w->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(title, w));
        diagram = new TCakeDiagram(w);
        diagram->setObjectName(QString::fromLatin1(diagramName));
        diagram->SetCakeHeightPercent(20);
        l->addWidget(diagram, 1);
        return w;
    };
    fatPanel_ = panel("FATPanel", "FATCakeDiagram", QStringLiteral("File entry table (FAT):"), fat_);
    imagePanel_ = panel("ImagePanel", "ImageCakeDiagram", QStringLiteral("Image contents:"), image_);
    panels->SetPanels(fatPanel_, imagePanel_);
    layout->addWidget(panels, 1);
    AddCentredOkButton(this, layout);

    const QColor buttonFace = palette().color(QPalette::Button);
    const QColor silver(0xC0, 0xC0, 0xC0), blue(0, 0, 0xFF), navy(0, 0, 0x80), aqua(0, 0xFF, 0xFF),
        teal(0, 0x80, 0x80), red(0xFF, 0, 0), maroon(0x80, 0, 0);
    // The position in these arrays is the segment index that Fill uses, with the total at 0 in
    // both.
    const TSegmentSetup fatSegments[] = {
        {buttonFace, silver, "total entries (%s)"},
        {blue, navy, "used entries (%s)"},
        {aqua, teal, "free entries (%s)"},
    };
    const TSegmentSetup imageSegments[] = {
        {buttonFace, silver, "total image size (%s bytes)"},
        {red, maroon, "reserved+FAT size (%s bytes)"},
        {blue, navy, "used image size (%s bytes)"},
        {aqua, teal, "free image size (%s bytes)"},
    };
    auto add = [](TCakeDiagram* diagram, const TSegmentSetup& setup) {
        TSegment* s = diagram->AddSegment();
        s->SetFaceColor(setup.face);
        s->SetSideColor(setup.side);
        s->SetText(QString::fromLatin1(setup.text));
        s->SetShowLegend(true);
    };
    for (const TSegmentSetup& s : fatSegments) add(fat_, s);
    for (const TSegmentSetup& s : imageSegments) add(image_, s);
    resizer_ = new TDialogResizing(this);
}

// Needs the segments from the constructor and can be called again for another image, as it only
// overwrites angles and values. The totals at index 0 get angle 0: they carry a number but take no
// share of the circle.
void TDiskPropertiesForm::Fill(const Tcommondiskimage& image) {
    const TDiskUsage u = DiskUsageOf(image);
    auto set = [](TCakeDiagram* diagram, int index, int angle, int64_t value) {
        TSegment* s = diagram->Segment(index);
        s->SetAngle(angle);
        s->SetDisplayValue(QString::number(value));
    };
    set(fat_, 0, 0, u.TotalEntries);
    set(fat_, 1, u.UsedEntriesAngle, u.UsedEntries);
    set(fat_, 2, u.FreeEntriesAngle, u.TotalEntries - u.UsedEntries);
    set(image_, 0, 0, u.ImageSize);
    set(image_, 1, u.ReservedAngle, u.ReservedSize);
    set(image_, 2, u.UsedAngle, u.UsedSize);
    set(image_, 3, u.FreeAngle, u.FreeSize);
}

void TDiskPropertiesForm::Execute(const Tcommondiskimage* image) {
    if (!image) return;
    Fill(*image);
    exec();
}

}  // namespace vc

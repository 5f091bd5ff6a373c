// The hexagon colour picker: every colour reachable, its hint, and what a click hands on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <array>
#include <set>
#include <vector>

#include "dialogs/composersubforms.h"
#include "formats/screen/spectrumcolors.h"

namespace vc {
namespace {

void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// All 256 colours of a ULAplus palette entry (and so black, the greys and the dark colours, not only
// the bright rim) can be picked: a brightness from the strip, then a point of the hexagon.
TEST(HexaColorPicker, EveryUlaPlusColourCanBePicked) {
    THexaColorPicker picker(nullptr);
    picker.resize(160, 140);
    std::set<int> reached;
    const QRect strip = picker.BrightnessStrip();
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        Click(&picker, QPoint(strip.center().x(), y));
        for (int py = 0; py < picker.height(); py += 2)
            for (int px = 0; px < strip.left(); px += 2) {
                unsigned r = 0, g = 0, b = 0;
                if (picker.ColourAt(QPoint(px, py), r, g, b)) reached.insert(ColorToULAplus(MakeColor(r, g, b)));
            }
    }
    std::string missing;
    for (int b = 0; b < 256; ++b)
        if (!reached.count(b)) missing += " " + std::to_string(b);
    EXPECT_EQ(reached.size(), 256u) << "missing:" << missing;
}

TEST(HexaColorPicker, AClickHandsOnTheColourAndTheStripSetsItsBrightness) {
    THexaColorPicker picker(nullptr);
    picker.resize(160, 140);
    std::vector<std::array<unsigned, 3>> picked;
    picker.OnChange = [&](unsigned r, unsigned g, unsigned b) { picked.push_back({r, g, b}); };
    const QPoint centre = picker.rect().center();
    Click(&picker, centre);  // full brightness, no saturation: white
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], (std::array<unsigned, 3>{255, 255, 255}));
    // The bottom of the strip: the same grey at no brightness, black; the hexagon is drawn darker.
    const QRect strip = picker.BrightnessStrip();
    Click(&picker, QPoint(strip.center().x(), strip.bottom()));
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1], (std::array<unsigned, 3>{0, 0, 0}));
    EXPECT_EQ(picker.Brightness(), 0);
    Click(&picker, QPoint(strip.center().x(), strip.top() + strip.height() / 2));
    EXPECT_NEAR(picker.Brightness(), 128, 2);
    // The rim to the right of the centre is red at that brightness.
    const QPoint rim(centre.x() + 40, centre.y());
    Click(&picker, rim);
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_NEAR(static_cast<int>(picked[3][0]), 128, 2);
    EXPECT_GT(picked[3][0], picked[3][1]);
    EXPECT_EQ(picked[3][1], picked[3][2]);
    // Outside the hexagon and the strip nothing is picked.
    Click(&picker, QPoint(0, 0));
    EXPECT_EQ(picked.size(), 4u);
}

TEST(HexaColorPicker, TheHintTellsTheColourUnderTheMouse) {
    THexaColorPicker picker(nullptr);
    picker.resize(160, 140);
    picker.show();
    EXPECT_EQ(picker.HintAt(picker.rect().center()), QStringLiteral("RGB(255, 255, 255)\nHex: #FFFFFF"));
    EXPECT_TRUE(picker.HintAt(QPoint(0, 0)).isEmpty());
    const QRect strip = picker.BrightnessStrip();
    EXPECT_EQ(picker.HintAt(QPoint(strip.center().x(), strip.bottom())), QStringLiteral("RGB(0, 0, 0)\nHex: #000000"));
    // A hint event shows it as the tooltip.
    const QPoint at = picker.rect().center();
    QHelpEvent help(QEvent::ToolTip, at, picker.mapToGlobal(at));
    QApplication::sendEvent(&picker, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("RGB(255, 255, 255)\nHex: #FFFFFF"));
    QToolTip::hideText();
    picker.hide();
}

}  // namespace
}  // namespace vc

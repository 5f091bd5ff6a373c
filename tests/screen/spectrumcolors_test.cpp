// The colour model: ULAplus bytes, attribute indexes, default colours and the palette object's
// events.
#include <gtest/gtest.h>

#include <vector>

#include "formats/screen/spectrumcolors.h"

namespace vc {
namespace {

// Checks the colour conversions, the index rules for attributes and the default table as plain
// values, then the palette object that holds 64 colours and a mode flag. The object's tests attach
// a log to its two events, change it in different ways and compare the order of the calls. Changes
// to the palette's own colours fire events and switch the mode on, while work on another colour
// array leaves the object alone.
TEST(SpectrumColors, UlaplusBytesKeepTheTopBitsOnly) {
    EXPECT_EQ(ColorToULAplus(MakeColor(255, 255, 255)), 255);
    // The dropped bits come back as zeros, so white returns as 7 * 32 = 224 for red and green and
    // 3 * 64 = 192 for blue.
    EXPECT_EQ(ULAplusToColor(255), MakeColor(224, 224, 192));
    EXPECT_EQ(ULAplusToColor(0), MakeColor(0, 0, 0));
    // Green in bits 7-5, red in 4-2, blue in 1-0.
    EXPECT_EQ(ColorToULAplus(MakeColor(0, 255, 0)), 0xE0);
    EXPECT_EQ(ColorToULAplus(MakeColor(255, 0, 0)), 0x1C);
    EXPECT_EQ(ColorToULAplus(MakeColor(0, 0, 255)), 0x03);
    // These are the highest values below the first step of 32 for red and green and 64 for blue.
    EXPECT_EQ(ColorToULAplus(MakeColor(31, 31, 63)), 0);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(ColorToULAplus(ULAplusToColor(static_cast<uint8_t>(b))), b);
    EXPECT_EQ(SwapRedBlue(MakeColor(1, 2, 3)), 0x010203u);
}

TEST(SpectrumColors, AttributeGivesInkAndPaperIndexes) {
    struct Case {
        int attribute, ink, paper;
    };
    // Paper lies 8 above the ink range of its CLUT. For 255 the base is 32 + 16 = 48, so ink is 48
    // + 7 = 55 and paper 48 + 8 + 7 = 63.
    const Case cases[] = {{56, 0, 15}, {255, 55, 63}, {0, 0, 8}, {7, 7, 8}, {0x47, 23, 24}, {0x80, 32, 40}};
    for (const Case& c : cases) {
        int ink = -1, paper = -1;
        AttributeToPaletteIndexes(static_cast<uint8_t>(c.attribute), ink, paper);
        EXPECT_EQ(ink, c.ink) << c.attribute;
        EXPECT_EQ(paper, c.paper) << c.attribute;
    }
}

// By default FLASH changes no colour, and ink and paper of the same number match: both blue
// entries here are equal.
TEST(SpectrumColors, DefaultsFillAllFourCluts) {
    EXPECT_EQ(DefaultULAColors[PaletteIndex(0, 0, 0, 1)], MakeColor(0, 0, 160));
    EXPECT_EQ(DefaultULAColors[PaletteIndex(1, 0, 1, 1)], MakeColor(0, 0, 160));
    EXPECT_EQ(DefaultULAColors[PaletteIndex(0, 1, 0, 3)], MakeColor(252, 0, 220));
    EXPECT_EQ(DefaultULAColors[PaletteIndex(1, 1, 1, 7)], MakeColor(252, 252, 252));
    EXPECT_EQ(DefaultULAColors[15], MakeColor(200, 200, 200));
    EXPECT_EQ(ClutBrightFlash[2].flash, 1);
    EXPECT_EQ(ClutBrightFlash[2].bright, 0);
}

// The handlers capture this, so the log must not be moved or destroyed while the palette can still
// fire.
struct EventLog {
    std::vector<std::string> events;
    void Attach(TULAColorPalette& p) {
        p.OnChanging = [this](TULAColorPalette&, Tpalettechangekind k) {
            events.push_back(k == pck_mode ? "changing mode" : "changing colors");
        };
        p.OnChange = [this](TULAColorPalette&, Tpalettechangekind k) {
            events.push_back(k == pck_mode ? "change mode" : "change colors");
        };
    }
};

TEST(ULAColorPalette, EventsFireInModeThenColourOrderAndOnlyAtTheOuterLevel) {
    TULAColorPalette p;
    EventLog log;
    log.Attach(p);
    EXPECT_TRUE(p.IsDefault(p.Colors));
    // Setting an entry outside ULAplus mode first turns the mode on, which is why the mode pair
    // comes before the colour pair.
    p.SetEntry(3, 0xFF);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing mode", "change mode", "changing colors",
                                                    "change colors"}));
    EXPECT_TRUE(p.ULAplusMode);
    EXPECT_EQ(p.Colors[3], MakeColor(224, 224, 192));
    log.events.clear();
    // None of these changes anything: indexes outside 0 to 63, a mode that is already on, and
    // strings that are not 64 bytes long.
    p.SetEntry(64, 1);
    p.SetEntry(-1, 1);
    p.SetULAplusMode(true);
    p.ColorsFromString(p.Colors, std::string(63, 'a'));
    p.ColorsFromString(p.Colors, std::string(65, 'a'));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(TULAColorPalette::GetEntry(p.Colors, 64), 0u);

    // Updates nest: the first begin fires the changing event, the inner pair is silent and the
    // last end fires the change event.
    p.BeginUpdate(pck_colors);
    p.BeginUpdate(pck_colors);
    p.EndUpdate(pck_colors);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing colors"}));
    p.EndUpdate(pck_colors);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing colors", "change colors"}));
    log.events.clear();
    // A lock silences the events but not the change itself.
    p.Lock();
    p.SetColor(0, 1, 1, 2, MakeColor(1, 2, 3));
    p.Unlock();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(p.Colors[PaletteIndex(0, 1, 1, 2)], MakeColor(1, 2, 3));
}

TEST(ULAColorPalette, QuantizeLeavesTheDefaultsAndOtherTargetsComputeOnly) {
    TULAColorPalette p;
    EventLog log;
    log.Attach(p);
    TULAColors other = DefaultULAColors;
    // The array passed in decides the effect. This one is not the palette's own, so it is only
    // computed: blue 160 becomes 128 and white 200 becomes 192.
    p.Quantize(other);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(other[1], MakeColor(0, 0, 128));
    EXPECT_EQ(other[7], MakeColor(192, 192, 192));
    EXPECT_TRUE(p.IsDefault(p.Colors));
    p.Quantize(p.Colors);
    EXPECT_FALSE(p.IsDefault(p.Colors));
    EXPECT_TRUE(p.ULAplusMode);
    p.Reset();
    EXPECT_TRUE(p.IsDefault(p.Colors));
    EXPECT_FALSE(p.ULAplusMode);
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(255 - i);
    p.SetBytes(bytes);
    uint8_t back[64];
    p.GetBytes(back);
    EXPECT_TRUE(std::equal(bytes, bytes + 64, back));
}

}  // namespace
}  // namespace vc

/*
 * Converts between 24-bit colours, ULAplus bytes and attribute bytes, and implements the shared
 * palette with its change events. Changes are bracketed by BeginUpdate and EndUpdate, whose
 * counter merges nested changes into one event before the outermost and one after it. Methods with
 * a target array touch mode and events only when that array is the object's own Colors. The mode
 * is switched in a bracket of its own, so outside an update a colour change that also flips the
 * mode fires a mode pair first and then a colours pair.
 */
#include "formats/screen/spectrumcolors.h"

namespace vc {

const TClutBrightFlash ClutBrightFlash[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

namespace {

constexpr TColor Normal[8] = {MakeColor(0, 0, 0),       MakeColor(0, 0, 160),
                              MakeColor(220, 0, 0),     MakeColor(228, 0, 180),
                              MakeColor(0, 212, 0),     MakeColor(0, 212, 212),
                              MakeColor(208, 208, 0),   MakeColor(200, 200, 200)};
constexpr TColor Bright[8] = {MakeColor(0, 0, 0),       MakeColor(0, 0, 172),
                              MakeColor(240, 0, 0),     MakeColor(252, 0, 220),
                              MakeColor(0, 240, 0),     MakeColor(0, 252, 252),
                              MakeColor(252, 252, 0),   MakeColor(252, 252, 252)};

// Ink and paper halves of each CLUT are equal, and so are both FLASH halves.
TULAColors MakeDefaults() {
    TULAColors c{};
    // Bit 4 of the index is BRIGHT and bits 0-2 the colour; paper and FLASH are ignored. Index 26
    // = 16 + 8 + 2 takes Bright[2].
    for (int i = 0; i < 64; ++i) c[i] = ((i >> 4) & 1) ? Bright[i & 7] : Normal[i & 7];
    return c;
}

}  // namespace

const TULAColors DefaultULAColors = MakeDefaults();

// For example (252, 0, 220) gives 0 + 7 x 4 + 3 = 31, and ULAplusToColor turns 31 back into (224,
// 0, 192).
uint8_t ColorToULAplus(TColor color) {
    return static_cast<uint8_t>(((ColorGreen(color) >> 5) << 5) + ((ColorRed(color) >> 5) << 2) +
                                (ColorBlue(color) >> 6));
}

TColor ULAplusToColor(uint8_t value) {
    return MakeColor(((value >> 2) & 7) * 32u, (value >> 5) * 32u, (value & 3) * 64u);
}

void AttributeToPaletteIndexes(uint8_t attribute, int& ink, int& paper) {
    // The shift by 2 moves FLASH and BRIGHT from bits 7 and 6 to 5 and 4, the CLUT's place in an
    // index. Attribute 71 gives ink 16 + 7 = 23 and paper 16 + 8 + 0 = 24.
    ink = (attribute & 7) | ((attribute >> 2) & 48);
    paper = ((attribute >> 2) & 48) | ((attribute >> 3) & 7) | 8;
}

// Green stays in place and the top byte is cleared; a second call restores the colour.
uint32_t SwapRedBlue(TColor color) {
    return ((color >> 16) & 255) | (color & 65280) | ((color & 255) << 16);
}

bool ComparePalettes(const TULAColors& a, const TULAColors& b) { return a == b; }

TULAColorPalette::TULAColorPalette() {
    UpdateCount = 0;
    // No handler is set yet, so this fills the colours without an event.
    Reset();
}

void TULAColorPalette::SetULAplusMode(bool value) {
    // Without this return, setting the same mode again would fire both events.
    if (value == ULAplusMode) return;
    BeginUpdate(pck_mode);
    ULAplusMode = value;
    EndUpdate(pck_mode);
}

void TULAColorPalette::Changed(Tpalettechangekind kind) {
    if (UpdateCount == 0 && OnChange) OnChange(*this, kind);
}

void TULAColorPalette::BeginUpdate(Tpalettechangekind kind) {
    // Fired before the count rises and before the caller writes, so the handler still sees the old
    // colours.
    if (UpdateCount == 0 && OnChanging) OnChanging(*this, kind);
    ++UpdateCount;
}

// Each call needs its BeginUpdate. Only the outermost kind is reported; the kinds of nested
// updates are lost.
void TULAColorPalette::EndUpdate(Tpalettechangekind kind) {
    --UpdateCount;
    Changed(kind);
}

void TULAColorPalette::GetBytes(uint8_t bytes[64]) const {
    for (int i = 0; i < 64; ++i) bytes[i] = ColorToULAplus(Colors[i]);
}

void TULAColorPalette::Quantize(TULAColors& target) {
    const bool own = Own(target);
    if (own) {
        SetULAplusMode(true);
        BeginUpdate(pck_colors);
    }
    // A second run changes nothing: 252 becomes 224, and 224 stays 224.
    for (TColor& c : target) c = ULAplusToColor(ColorToULAplus(c));
    if (own) EndUpdate(pck_colors);
}

bool TULAColorPalette::IsDefault(const TULAColors& colors) const {
    return ComparePalettes(DefaultULAColors, colors);
}

void TULAColorPalette::FillDefault(TULAColors& target) {
    const bool own = Own(target);
    if (own) {
        // The built-in colours cannot all be written as palette bytes (red 220 would become 192),
        // so the mode goes off with them.
        SetULAplusMode(false);
        BeginUpdate(pck_colors);
    }
    target = DefaultULAColors;
    if (own) EndUpdate(pck_colors);
}

void TULAColorPalette::ColorsFromString(TULAColors& target, std::string_view text) {
    if (text.size() != 64) return;
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    ColorsFromBytes(target, bytes);
}

void TULAColorPalette::ColorsFromBytes(TULAColors& target, const uint8_t bytes[64]) {
    const bool own = Own(target);
    if (own) {
        SetULAplusMode(true);
        BeginUpdate(pck_colors);
    }
    for (int i = 0; i < 64; ++i) target[i] = ULAplusToColor(bytes[i]);
    if (own) EndUpdate(pck_colors);
}

void TULAColorPalette::SetColors(const TULAColors& colors) {
    SetULAplusMode(true);
    BeginUpdate(pck_colors);
    Colors = colors;
    EndUpdate(pck_colors);
}

// Unlike SetColors this leaves the mode alone, so a caller restoring a saved palette has to
// restore the mode itself.
void TULAColorPalette::AssignColors(const TULAColors& colors) {
    BeginUpdate(pck_colors);
    Colors = colors;
    EndUpdate(pck_colors);
}

void TULAColorPalette::SetEntryIn(TULAColors& target, int index, uint8_t value) {
    // Tested first, so a wrong index neither switches the mode nor fires events.
    if (index < 0 || index > 63) return;
    const bool own = Own(target);
    if (own) {
        SetULAplusMode(true);
        BeginUpdate(pck_colors);
    }
    target[index] = ULAplusToColor(value);
    if (own) EndUpdate(pck_colors);
}

TColor TULAColorPalette::GetEntry(const TULAColors& colors, int index) {
    return index >= 0 && index < 64 ? colors[index] : 0;
}

void TULAColorPalette::SetColor(int flash, int bright, int paper, int colour, TColor value) {
    if (flash < 0 || flash > 1 || bright < 0 || bright > 1 || paper < 0 || paper > 1 || colour < 0 ||
        colour > 7)
        return;
    BeginUpdate(pck_colors);
    // SetColor(1, 0, 1, 2, value) writes entry 32 + 0 + 8 + 2 = 42.
    Colors[PaletteIndex(flash, bright, paper, colour)] = value;
    EndUpdate(pck_colors);
}

TULAColorPalette& SpectrumPalette() {
    // The constructor copies DefaultULAColors, so the first call must not come from a static
    // initialiser that may run before this file's own.
    static TULAColorPalette palette;
    return palette;
}

const std::array<uint8_t, 86> PaletteLoaderHead = {
    0x00, 0x00, 0x93, 0x00, 0xF9, 0xC0, 0x28, 0x28, 0xBE, 0xB0, 0x22, 0x32, 0x33, 0x36, 0x33,
    0x35, 0x22, 0x2B, 0xB0, 0x22, 0x32, 0x35, 0x36, 0x22, 0x2A, 0xBE, 0xB0, 0x22, 0x32, 0x33,
    0x36, 0x33, 0x36, 0x22, 0x29, 0x2B, 0xB0, 0x22, 0x34, 0x38, 0x22, 0x29, 0x3A, 0xEF, 0x22,
    0x22, 0x3A, 0xEA, 0xF3, 0x21, 0x26, 0x00, 0x09, 0x01, 0x3B, 0xBF, 0x3E, 0x40, 0xED, 0x79,
    0x3E, 0x01, 0x06, 0xFF, 0xED, 0x79, 0xAF, 0x06, 0xBF, 0xED, 0x79, 0x08, 0x7E, 0x06, 0xFF,
    0xED, 0x79, 0x08, 0x23, 0x3C, 0xFE, 0x40, 0x20, 0xEF, 0xFB, 0xC9};

}  // namespace vc

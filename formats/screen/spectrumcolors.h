// The colour model of every renderer: the ULAplus palette byte (green in bits 7-5, red in 4-2, blue in
// 1-0), the mapping from an attribute byte to palette indexes, the built-in colours, and the one
// global palette object that screens, pictures, maps and tiles take their colours from.
//
// A palette index is CLUT x 16 + P x 8 + C: CLUT = FLASH x 2 + BRIGHT, P 0 for ink and 1 for paper,
// C the colour number. A colour (TColor) holds red in bits 0-7, green in 8-15 and blue in 16-23.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vc {

using TColor = uint32_t;

// The 64 colours in palette index order: [flash][bright][ink 0 / paper 1][colour] flattened, flash
// outermost, so the position of an entry is its palette index.
using TULAColors = std::array<TColor, 64>;

constexpr int PaletteIndex(int flash, int bright, int paper, int colour) {
    return flash * 32 + bright * 16 + paper * 8 + colour;
}

struct TClutBrightFlash {
    uint8_t bright;
    uint8_t flash;
};
// By CLUT: 0 = (0, 0), 1 = BRIGHT, 2 = FLASH, 3 = both.
extern const TClutBrightFlash ClutBrightFlash[4];

extern const TULAColors DefaultULAColors;

constexpr uint8_t ColorRed(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t ColorGreen(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t ColorBlue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr TColor MakeColor(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// The top 3 bits of green and red and the top 2 of blue; nothing is rounded.
uint8_t ColorToULAplus(TColor color);
// The low bits of each channel stay zero: 255 gives (224, 224, 192).
TColor ULAplusToColor(uint8_t value);
// FLASH and BRIGHT (bits 7 and 6) choose the CLUT; ink is bits 0-2, paper bits 3-5.
void AttributeToPaletteIndexes(uint8_t attribute, int& ink, int& paper);
// A colour in the blue-green-red-zero byte order of a 32-bit scan line.
uint32_t SwapRedBlue(TColor color);
bool ComparePalettes(const TULAColors& a, const TULAColors& b);

enum Tpalettechangekind : uint8_t { pck_mode = 0, pck_colors = 1 };

class TULAColorPalette;
using Tpalettechangeevent = std::function<void(TULAColorPalette& sender, Tpalettechangekind kind)>;

// Operations that take a target array also set the mode and fire the events when the target is the
// object's own Colors; for any other array they only compute into it.
class TULAColorPalette {
public:
    TULAColorPalette();

    Tpalettechangeevent OnChanging;  // before a change, at update count 0
    Tpalettechangeevent OnChange;    // after a change, when the update count is back at 0
    int32_t UpdateCount = 0;
    bool ULAplusMode = false;  // the colours are what 64 GRB bytes give
    TULAColors Colors{};

    void SetULAplusMode(bool value);
    void Changed(Tpalettechangekind kind);
    void BeginUpdate(Tpalettechangekind kind);
    void EndUpdate(Tpalettechangekind kind);
    // Nesting without events; Unlock fires nothing.
    void Lock() { ++UpdateCount; }
    void Unlock() { --UpdateCount; }

    void GetBytes(uint8_t bytes[64]) const;
    void Quantize(TULAColors& target);
    bool IsDefault(const TULAColors& colors) const;
    void FillDefault(TULAColors& target);
    void Reset() { FillDefault(Colors); }
    // Only a text of exactly 64 characters changes anything.
    void ColorsFromString(TULAColors& target, std::string_view text);
    void ColorsFromBytes(TULAColors& target, const uint8_t bytes[64]);
    void SetColors(const TULAColors& colors);
    void AssignColors(const TULAColors& colors);
    void SetBytes(const uint8_t bytes[64]) { ColorsFromBytes(Colors, bytes); }
    void SetEntry(int index, uint8_t value) { SetEntryIn(Colors, index, value); }
    void SetEntryIn(TULAColors& target, int index, uint8_t value);
    // Black for an index outside 0..63.
    static TColor GetEntry(const TULAColors& colors, int index);
    // A free 24-bit colour; the mode stays. Numbers outside their ranges change nothing.
    void SetColor(int flash, int bright, int paper, int colour, TColor value);

private:
    bool Own(const TULAColors& target) const { return &target == &Colors; }
};

// The one palette object of the program, made on first use with the default colours.
TULAColorPalette& SpectrumPalette();

// The first 86 bytes of the BASIC line of a ULAplus palette loader (line 0, RANDOMIZE USR into the
// Z80 code behind a REM that sends the 64 bytes after it to the ULAplus ports).
extern const std::array<uint8_t, 86> PaletteLoaderHead;

}  // namespace vc

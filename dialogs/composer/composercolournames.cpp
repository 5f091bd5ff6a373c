// The named colour table: the names of the X.Org colour list (rgb.txt, as Debian's x11-common
// ships it; its licence lets it be copied) whose words all lie in the vocabulary below, with
// "grey" read as "gray" and the numbered shades split into words; greys are kept only as the ten
// grey entries at the front. Each name is packed one byte per word: the word number in the low
// seven bits, bit 7 set on the last word.
#include <cstdint>
#include <cstdlib>

#include "dialogs/composer/composerdialogs.h"

namespace vc {

namespace {
struct TNamedColour {
    uint8_t Red, Green, Blue;
};
// 438 named colours; words packed one byte each (bit 7 ends a name).
const TNamedColour NamedColours[] = {
    {84, 84, 84},  // deep gray
    {192, 192, 192},  // silver
    {190, 190, 190},  // gray
    {211, 211, 211},  // light gray
    {0, 0, 0},  // black
    {105, 105, 105},  // dim gray
    {255, 255, 255},  // white
    {245, 245, 245},  // white smoke
    {220, 220, 220},  // gainsboro
    {25, 25, 25},  // very dark gray
    {255, 250, 250},  // snow
    {248, 248, 255},  // ghost white
    {255, 250, 240},  // floral white
    {253, 245, 230},  // old lace
    {250, 240, 230},  // linen
    {250, 235, 215},  // antique white
    {255, 239, 213},  // papaya whip
    {255, 235, 205},  // blanched almond
    {255, 228, 196},  // bisque
    {255, 218, 185},  // peach puff
    {255, 222, 173},  // navajo white
    {255, 228, 181},  // moccasin
    {255, 255, 240},  // ivory
    {255, 250, 205},  // lemon chiffon
    {255, 245, 238},  // seashell
    {240, 255, 240},  // honeydew
    {245, 255, 250},  // mint cream
    {240, 255, 255},  // azure
    {240, 248, 255},  // alice blue
    {230, 230, 250},  // lavender
    {255, 240, 245},  // lavender blush
    {255, 228, 225},  // misty rose
    {47, 79, 79},  // dark slate gray
    {112, 128, 144},  // slate gray
    {119, 136, 153},  // light slate gray
    {25, 25, 112},  // midnight blue
    {0, 0, 128},  // navy
    {0, 0, 128},  // navy blue
    {72, 61, 139},  // dark slate blue
    {106, 90, 205},  // slate blue
    {123, 104, 238},  // medium slate blue
    {132, 112, 255},  // light slate blue
    {0, 0, 205},  // medium blue
    {65, 105, 225},  // royal blue
    {0, 0, 255},  // blue
    {30, 144, 255},  // dodger blue
    {0, 191, 255},  // deep sky blue
    {135, 206, 235},  // sky blue
    {135, 206, 250},  // light sky blue
    {70, 130, 180},  // steel blue
    {176, 196, 222},  // light steel blue
    {173, 216, 230},  // light blue
    {176, 224, 230},  // powder blue
    {175, 238, 238},  // pale turquoise
    {0, 206, 209},  // dark turquoise
    {72, 209, 204},  // medium turquoise
    {64, 224, 208},  // turquoise
    {0, 255, 255},  // cyan
    {224, 255, 255},  // light cyan
    {95, 158, 160},  // cadet blue
    {102, 205, 170},  // medium aquamarine
    {127, 255, 212},  // aquamarine
    {0, 100, 0},  // dark green
    {85, 107, 47},  // dark olive green
    {143, 188, 143},  // dark sea green
    {46, 139, 87},  // sea green
    {60, 179, 113},  // medium sea green
    {32, 178, 170},  // light sea green
    {152, 251, 152},  // pale green
    {0, 255, 127},  // spring green
    {124, 252, 0},  // lawn green
    {0, 255, 0},  // green
    {127, 255, 0},  // chartreuse
    {0, 250, 154},  // medium spring green
    {173, 255, 47},  // green yellow
    {50, 205, 50},  // lime green
    {154, 205, 50},  // yellow green
    {34, 139, 34},  // forest green
    {107, 142, 35},  // olive drab
    {189, 183, 107},  // dark khaki
    {240, 230, 140},  // khaki
    {238, 232, 170},  // pale goldenrod
    {250, 250, 210},  // light goldenrod yellow
    {255, 255, 224},  // light yellow
    {255, 255, 0},  // yellow
    {255, 215, 0},  // gold
    {238, 221, 130},  // light goldenrod
    {218, 165, 32},  // goldenrod
    {184, 134, 11},  // dark goldenrod
    {188, 143, 143},  // rosy brown
    {205, 92, 92},  // indian red
    {139, 69, 19},  // saddle brown
    {160, 82, 45},  // sienna
    {245, 245, 220},  // beige
    {245, 222, 179},  // wheat
    {244, 164, 96},  // sandy brown
    {210, 180, 140},  // tan
    {210, 105, 30},  // chocolate
    {178, 34, 34},  // firebrick
    {165, 42, 42},  // brown
    {233, 150, 122},  // dark salmon
    {250, 128, 114},  // salmon
    {255, 160, 122},  // light salmon
    {255, 165, 0},  // orange
    {255, 140, 0},  // dark orange
    {255, 127, 80},  // coral
    {240, 128, 128},  // light coral
    {255, 99, 71},  // tomato
    {255, 69, 0},  // orange red
    {255, 0, 0},  // red
    {255, 105, 180},  // hot pink
    {255, 20, 147},  // deep pink
    {255, 192, 203},  // pink
    {255, 182, 193},  // light pink
    {219, 112, 147},  // pale violet red
    {176, 48, 96},  // maroon
    {199, 21, 133},  // medium violet red
    {208, 32, 144},  // violet red
    {255, 0, 255},  // magenta
    {238, 130, 238},  // violet
    {221, 160, 221},  // plum
    {218, 112, 214},  // orchid
    {186, 85, 211},  // medium orchid
    {153, 50, 204},  // dark orchid
    {148, 0, 211},  // dark violet
    {138, 43, 226},  // blue violet
    {160, 32, 240},  // purple
    {147, 112, 219},  // medium purple
    {216, 191, 216},  // thistle
    {255, 250, 250},  // snow 1
    {238, 233, 233},  // snow 2
    {205, 201, 201},  // snow 3
    {139, 137, 137},  // snow 4
    {255, 245, 238},  // seashell 1
    {238, 229, 222},  // seashell 2
    {205, 197, 191},  // seashell 3
    {139, 134, 130},  // seashell 4
    {255, 239, 219},  // antique white 1
    {238, 223, 204},  // antique white 2
    {205, 192, 176},  // antique white 3
    {139, 131, 120},  // antique white 4
    {255, 228, 196},  // bisque 1
    {238, 213, 183},  // bisque 2
    {205, 183, 158},  // bisque 3
    {139, 125, 107},  // bisque 4
    {255, 218, 185},  // peach puff 1
    {238, 203, 173},  // peach puff 2
    {205, 175, 149},  // peach puff 3
    {139, 119, 101},  // peach puff 4
    {255, 222, 173},  // navajo white 1
    {238, 207, 161},  // navajo white 2
    {205, 179, 139},  // navajo white 3
    {139, 121, 94},  // navajo white 4
    {255, 250, 205},  // lemon chiffon 1
    {238, 233, 191},  // lemon chiffon 2
    {205, 201, 165},  // lemon chiffon 3
    {139, 137, 112},  // lemon chiffon 4
    {255, 255, 240},  // ivory 1
    {238, 238, 224},  // ivory 2
    {205, 205, 193},  // ivory 3
    {139, 139, 131},  // ivory 4
    {240, 255, 240},  // honeydew 1
    {224, 238, 224},  // honeydew 2
    {193, 205, 193},  // honeydew 3
    {131, 139, 131},  // honeydew 4
    {255, 240, 245},  // lavender blush 1
    {238, 224, 229},  // lavender blush 2
    {205, 193, 197},  // lavender blush 3
    {139, 131, 134},  // lavender blush 4
    {255, 228, 225},  // misty rose 1
    {238, 213, 210},  // misty rose 2
    {205, 183, 181},  // misty rose 3
    {139, 125, 123},  // misty rose 4
    {240, 255, 255},  // azure 1
    {224, 238, 238},  // azure 2
    {193, 205, 205},  // azure 3
    {131, 139, 139},  // azure 4
    {131, 111, 255},  // slate blue 1
    {122, 103, 238},  // slate blue 2
    {105, 89, 205},  // slate blue 3
    {71, 60, 139},  // slate blue 4
    {72, 118, 255},  // royal blue 1
    {67, 110, 238},  // royal blue 2
    {58, 95, 205},  // royal blue 3
    {39, 64, 139},  // royal blue 4
    {0, 0, 255},  // blue 1
    {0, 0, 238},  // blue 2
    {0, 0, 205},  // blue 3
    {0, 0, 139},  // blue 4
    {30, 144, 255},  // dodger blue 1
    {28, 134, 238},  // dodger blue 2
    {24, 116, 205},  // dodger blue 3
    {16, 78, 139},  // dodger blue 4
    {99, 184, 255},  // steel blue 1
    {92, 172, 238},  // steel blue 2
    {79, 148, 205},  // steel blue 3
    {54, 100, 139},  // steel blue 4
    {0, 191, 255},  // deep sky blue 1
    {0, 178, 238},  // deep sky blue 2
    {0, 154, 205},  // deep sky blue 3
    {0, 104, 139},  // deep sky blue 4
    {135, 206, 255},  // sky blue 1
    {126, 192, 238},  // sky blue 2
    {108, 166, 205},  // sky blue 3
    {74, 112, 139},  // sky blue 4
    {176, 226, 255},  // light sky blue 1
    {164, 211, 238},  // light sky blue 2
    {141, 182, 205},  // light sky blue 3
    {96, 123, 139},  // light sky blue 4
    {198, 226, 255},  // slate gray 1
    {185, 211, 238},  // slate gray 2
    {159, 182, 205},  // slate gray 3
    {108, 123, 139},  // slate gray 4
    {202, 225, 255},  // light steel blue 1
    {188, 210, 238},  // light steel blue 2
    {162, 181, 205},  // light steel blue 3
    {110, 123, 139},  // light steel blue 4
    {191, 239, 255},  // light blue 1
    {178, 223, 238},  // light blue 2
    {154, 192, 205},  // light blue 3
    {104, 131, 139},  // light blue 4
    {224, 255, 255},  // light cyan 1
    {209, 238, 238},  // light cyan 2
    {180, 205, 205},  // light cyan 3
    {122, 139, 139},  // light cyan 4
    {187, 255, 255},  // pale turquoise 1
    {174, 238, 238},  // pale turquoise 2
    {150, 205, 205},  // pale turquoise 3
    {102, 139, 139},  // pale turquoise 4
    {152, 245, 255},  // cadet blue 1
    {142, 229, 238},  // cadet blue 2
    {122, 197, 205},  // cadet blue 3
    {83, 134, 139},  // cadet blue 4
    {0, 245, 255},  // turquoise 1
    {0, 229, 238},  // turquoise 2
    {0, 197, 205},  // turquoise 3
    {0, 134, 139},  // turquoise 4
    {0, 255, 255},  // cyan 1
    {0, 238, 238},  // cyan 2
    {0, 205, 205},  // cyan 3
    {0, 139, 139},  // cyan 4
    {151, 255, 255},  // dark slate gray 1
    {141, 238, 238},  // dark slate gray 2
    {121, 205, 205},  // dark slate gray 3
    {82, 139, 139},  // dark slate gray 4
    {127, 255, 212},  // aquamarine 1
    {118, 238, 198},  // aquamarine 2
    {102, 205, 170},  // aquamarine 3
    {69, 139, 116},  // aquamarine 4
    {193, 255, 193},  // dark sea green 1
    {180, 238, 180},  // dark sea green 2
    {155, 205, 155},  // dark sea green 3
    {105, 139, 105},  // dark sea green 4
    {84, 255, 159},  // sea green 1
    {78, 238, 148},  // sea green 2
    {67, 205, 128},  // sea green 3
    {46, 139, 87},  // sea green 4
    {154, 255, 154},  // pale green 1
    {144, 238, 144},  // pale green 2
    {124, 205, 124},  // pale green 3
    {84, 139, 84},  // pale green 4
    {0, 255, 127},  // spring green 1
    {0, 238, 118},  // spring green 2
    {0, 205, 102},  // spring green 3
    {0, 139, 69},  // spring green 4
    {0, 255, 0},  // green 1
    {0, 238, 0},  // green 2
    {0, 205, 0},  // green 3
    {0, 139, 0},  // green 4
    {127, 255, 0},  // chartreuse 1
    {118, 238, 0},  // chartreuse 2
    {102, 205, 0},  // chartreuse 3
    {69, 139, 0},  // chartreuse 4
    {192, 255, 62},  // olive drab 1
    {179, 238, 58},  // olive drab 2
    {154, 205, 50},  // olive drab 3
    {105, 139, 34},  // olive drab 4
    {202, 255, 112},  // dark olive green 1
    {188, 238, 104},  // dark olive green 2
    {162, 205, 90},  // dark olive green 3
    {110, 139, 61},  // dark olive green 4
    {255, 246, 143},  // khaki 1
    {238, 230, 133},  // khaki 2
    {205, 198, 115},  // khaki 3
    {139, 134, 78},  // khaki 4
    {255, 236, 139},  // light goldenrod 1
    {238, 220, 130},  // light goldenrod 2
    {205, 190, 112},  // light goldenrod 3
    {139, 129, 76},  // light goldenrod 4
    {255, 255, 224},  // light yellow 1
    {238, 238, 209},  // light yellow 2
    {205, 205, 180},  // light yellow 3
    {139, 139, 122},  // light yellow 4
    {255, 255, 0},  // yellow 1
    {238, 238, 0},  // yellow 2
    {205, 205, 0},  // yellow 3
    {139, 139, 0},  // yellow 4
    {255, 215, 0},  // gold 1
    {238, 201, 0},  // gold 2
    {205, 173, 0},  // gold 3
    {139, 117, 0},  // gold 4
    {255, 193, 37},  // goldenrod 1
    {238, 180, 34},  // goldenrod 2
    {205, 155, 29},  // goldenrod 3
    {139, 105, 20},  // goldenrod 4
    {255, 185, 15},  // dark goldenrod 1
    {238, 173, 14},  // dark goldenrod 2
    {205, 149, 12},  // dark goldenrod 3
    {139, 101, 8},  // dark goldenrod 4
    {255, 193, 193},  // rosy brown 1
    {238, 180, 180},  // rosy brown 2
    {205, 155, 155},  // rosy brown 3
    {139, 105, 105},  // rosy brown 4
    {255, 106, 106},  // indian red 1
    {238, 99, 99},  // indian red 2
    {205, 85, 85},  // indian red 3
    {139, 58, 58},  // indian red 4
    {255, 130, 71},  // sienna 1
    {238, 121, 66},  // sienna 2
    {205, 104, 57},  // sienna 3
    {139, 71, 38},  // sienna 4
    {255, 231, 186},  // wheat 1
    {238, 216, 174},  // wheat 2
    {205, 186, 150},  // wheat 3
    {139, 126, 102},  // wheat 4
    {255, 165, 79},  // tan 1
    {238, 154, 73},  // tan 2
    {205, 133, 63},  // tan 3
    {139, 90, 43},  // tan 4
    {255, 127, 36},  // chocolate 1
    {238, 118, 33},  // chocolate 2
    {205, 102, 29},  // chocolate 3
    {139, 69, 19},  // chocolate 4
    {255, 48, 48},  // firebrick 1
    {238, 44, 44},  // firebrick 2
    {205, 38, 38},  // firebrick 3
    {139, 26, 26},  // firebrick 4
    {255, 64, 64},  // brown 1
    {238, 59, 59},  // brown 2
    {205, 51, 51},  // brown 3
    {139, 35, 35},  // brown 4
    {255, 140, 105},  // salmon 1
    {238, 130, 98},  // salmon 2
    {205, 112, 84},  // salmon 3
    {139, 76, 57},  // salmon 4
    {255, 160, 122},  // light salmon 1
    {238, 149, 114},  // light salmon 2
    {205, 129, 98},  // light salmon 3
    {139, 87, 66},  // light salmon 4
    {255, 165, 0},  // orange 1
    {238, 154, 0},  // orange 2
    {205, 133, 0},  // orange 3
    {139, 90, 0},  // orange 4
    {255, 127, 0},  // dark orange 1
    {238, 118, 0},  // dark orange 2
    {205, 102, 0},  // dark orange 3
    {139, 69, 0},  // dark orange 4
    {255, 114, 86},  // coral 1
    {238, 106, 80},  // coral 2
    {205, 91, 69},  // coral 3
    {139, 62, 47},  // coral 4
    {255, 99, 71},  // tomato 1
    {238, 92, 66},  // tomato 2
    {205, 79, 57},  // tomato 3
    {139, 54, 38},  // tomato 4
    {255, 69, 0},  // orange red 1
    {238, 64, 0},  // orange red 2
    {205, 55, 0},  // orange red 3
    {139, 37, 0},  // orange red 4
    {255, 0, 0},  // red 1
    {238, 0, 0},  // red 2
    {205, 0, 0},  // red 3
    {139, 0, 0},  // red 4
    {255, 20, 147},  // deep pink 1
    {238, 18, 137},  // deep pink 2
    {205, 16, 118},  // deep pink 3
    {139, 10, 80},  // deep pink 4
    {255, 110, 180},  // hot pink 1
    {238, 106, 167},  // hot pink 2
    {205, 96, 144},  // hot pink 3
    {139, 58, 98},  // hot pink 4
    {255, 181, 197},  // pink 1
    {238, 169, 184},  // pink 2
    {205, 145, 158},  // pink 3
    {139, 99, 108},  // pink 4
    {255, 174, 185},  // light pink 1
    {238, 162, 173},  // light pink 2
    {205, 140, 149},  // light pink 3
    {139, 95, 101},  // light pink 4
    {255, 130, 171},  // pale violet red 1
    {238, 121, 159},  // pale violet red 2
    {205, 104, 137},  // pale violet red 3
    {139, 71, 93},  // pale violet red 4
    {255, 52, 179},  // maroon 1
    {238, 48, 167},  // maroon 2
    {205, 41, 144},  // maroon 3
    {139, 28, 98},  // maroon 4
    {255, 62, 150},  // violet red 1
    {238, 58, 140},  // violet red 2
    {205, 50, 120},  // violet red 3
    {139, 34, 82},  // violet red 4
    {255, 0, 255},  // magenta 1
    {238, 0, 238},  // magenta 2
    {205, 0, 205},  // magenta 3
    {139, 0, 139},  // magenta 4
    {255, 131, 250},  // orchid 1
    {238, 122, 233},  // orchid 2
    {205, 105, 201},  // orchid 3
    {139, 71, 137},  // orchid 4
    {255, 187, 255},  // plum 1
    {238, 174, 238},  // plum 2
    {205, 150, 205},  // plum 3
    {139, 102, 139},  // plum 4
    {224, 102, 255},  // medium orchid 1
    {209, 95, 238},  // medium orchid 2
    {180, 82, 205},  // medium orchid 3
    {122, 55, 139},  // medium orchid 4
    {191, 62, 255},  // dark orchid 1
    {178, 58, 238},  // dark orchid 2
    {154, 50, 205},  // dark orchid 3
    {104, 34, 139},  // dark orchid 4
    {155, 48, 255},  // purple 1
    {145, 44, 238},  // purple 2
    {125, 38, 205},  // purple 3
    {85, 26, 139},  // purple 4
    {171, 130, 255},  // medium purple 1
    {159, 121, 238},  // medium purple 2
    {137, 104, 205},  // medium purple 3
    {93, 71, 139},  // medium purple 4
    {255, 225, 255},  // thistle 1
    {238, 210, 238},  // thistle 2
    {205, 181, 205},  // thistle 3
    {139, 123, 139},  // thistle 4
    {0, 0, 139},  // dark blue
    {0, 139, 139},  // dark cyan
    {139, 0, 139},  // dark magenta
    {139, 0, 0},  // dark red
    {144, 238, 144},  // light green
};
const uint8_t NamedColourWords[] = {
    0x1D, 0x8A, 0x98, 0x8A, 0x19, 0x8A, 0x81, 0x1C, 0x8A, 0x89, 0x09, 0xDE, 0xDF, 0x39, 0x1B, 0x8A,
    0xE3, 0x5A, 0x89, 0x59, 0x89, 0x5D, 0xDC, 0xE1, 0x58, 0x89, 0x6C, 0xED, 0x6A, 0xEB, 0xC9, 0x47,
    0xC8, 0x5B, 0x89, 0xEE, 0xE0, 0x67, 0xE6, 0xE2, 0xCA, 0x41, 0xC2, 0xA8, 0x21, 0x82, 0x94, 0x14,
    0xD4, 0x4E, 0x93, 0x1B, 0x17, 0x8A, 0x17, 0x8A, 0x19, 0x17, 0x8A, 0x23, 0x82, 0xA4, 0x24, 0x82,
    0x1B, 0x17, 0x82, 0x17, 0x82, 0x1A, 0x17, 0x82, 0x19, 0x17, 0x82, 0x1A, 0x82, 0x27, 0x82, 0x82,
    0x1F, 0x82, 0x1D, 0x20, 0x82, 0x20, 0x82, 0x19, 0x20, 0x82, 0x22, 0x82, 0x19, 0x22, 0x82, 0x19,
    0x82, 0x26, 0x82, 0x25, 0x8C, 0x1B, 0x8C, 0x1A, 0x8C, 0x8C, 0x87, 0x19, 0x87, 0x1E, 0x82, 0x1A,
    0x8D, 0x8D, 0x1B, 0x86, 0x1B, 0x10, 0x86, 0x1B, 0x3C, 0x86, 0x3C, 0x86, 0x1A, 0x3C, 0x86, 0x19,
    0x3C, 0x86, 0x25, 0x86, 0x40, 0x86, 0x3E, 0x86, 0x86, 0xC4, 0x1A, 0x40, 0x86, 0x06, 0x88, 0x3F,
    0x86, 0x08, 0x86, 0x3D, 0x86, 0x10, 0xC3, 0x1B, 0xBB, 0xBB, 0x25, 0xAA, 0x19, 0x2A, 0x88, 0x19,
    0x88, 0x88, 0xAB, 0x19, 0xAA, 0xAA, 0x1B, 0xAA, 0x30, 0x8E, 0x4D, 0x83, 0x31, 0x8E, 0xB8, 0x8F,
    0xE4, 0x32, 0x8E, 0xB7, 0xB5, 0xCF, 0x8E, 0x1B, 0xC5, 0xC5, 0x19, 0xC5, 0x8B, 0x1B, 0x8B, 0xC6,
    0x19, 0xC6, 0x95, 0x0B, 0x83, 0x83, 0x4C, 0x92, 0x1D, 0x92, 0x92, 0x19, 0x92, 0x25, 0x05, 0x83,
    0xD5, 0x1A, 0x05, 0x83, 0x05, 0x83, 0x84, 0x85, 0xD6, 0xD3, 0x1A, 0xD3, 0x1B, 0xD3, 0x1B, 0x85,
    0x02, 0x85, 0x96, 0x1A, 0x96, 0xD7, 0x63, 0xEF, 0x63, 0xF0, 0x63, 0xF1, 0x63, 0xF2, 0x62, 0xEF,
    0x62, 0xF0, 0x62, 0xF1, 0x62, 0xF2, 0x58, 0x09, 0xEF, 0x58, 0x09, 0xF0, 0x58, 0x09, 0xF1, 0x58,
    0x09, 0xF2, 0x49, 0xEF, 0x49, 0xF0, 0x49, 0xF1, 0x49, 0xF2, 0x47, 0x48, 0xEF, 0x47, 0x48, 0xF0,
    0x47, 0x48, 0xF1, 0x47, 0x48, 0xF2, 0x5B, 0x09, 0xEF, 0x5B, 0x09, 0xF0, 0x5B, 0x09, 0xF1, 0x5B,
    0x09, 0xF2, 0x67, 0x66, 0xEF, 0x67, 0x66, 0xF0, 0x67, 0x66, 0xF1, 0x67, 0x66, 0xF2, 0x60, 0xEF,
    0x60, 0xF0, 0x60, 0xF1, 0x60, 0xF2, 0x4A, 0xEF, 0x4A, 0xF0, 0x4A, 0xF1, 0x4A, 0xF2, 0x14, 0x54,
    0xEF, 0x14, 0x54, 0xF0, 0x14, 0x54, 0xF1, 0x14, 0x54, 0xF2, 0x4E, 0x13, 0xEF, 0x4E, 0x13, 0xF0,
    0x4E, 0x13, 0xF1, 0x4E, 0x13, 0xF2, 0x28, 0xEF, 0x28, 0xF0, 0x28, 0xF1, 0x28, 0xF2, 0x17, 0x02,
    0xEF, 0x17, 0x02, 0xF0, 0x17, 0x02, 0xF1, 0x17, 0x02, 0xF2, 0x27, 0x02, 0xEF, 0x27, 0x02, 0xF0,
    0x27, 0x02, 0xF1, 0x27, 0x02, 0xF2, 0x02, 0xEF, 0x02, 0xF0, 0x02, 0xF1, 0x02, 0xF2, 0x1F, 0x02,
    0xEF, 0x1F, 0x02, 0xF0, 0x1F, 0x02, 0xF1, 0x1F, 0x02, 0xF2, 0x22, 0x02, 0xEF, 0x22, 0x02, 0xF0,
    0x22, 0x02, 0xF1, 0x22, 0x02, 0xF2, 0x1D, 0x20, 0x02, 0xEF, 0x1D, 0x20, 0x02, 0xF0, 0x1D, 0x20,
    0x02, 0xF1, 0x1D, 0x20, 0x02, 0xF2, 0x20, 0x02, 0xEF, 0x20, 0x02, 0xF0, 0x20, 0x02, 0xF1, 0x20,
    0x02, 0xF2, 0x19, 0x20, 0x02, 0xEF, 0x19, 0x20, 0x02, 0xF0, 0x19, 0x20, 0x02, 0xF1, 0x19, 0x20,
    0x02, 0xF2, 0x17, 0x0A, 0xEF, 0x17, 0x0A, 0xF0, 0x17, 0x0A, 0xF1, 0x17, 0x0A, 0xF2, 0x19, 0x22,
    0x02, 0xEF, 0x19, 0x22, 0x02, 0xF0, 0x19, 0x22, 0x02, 0xF1, 0x19, 0x22, 0x02, 0xF2, 0x19, 0x02,
    0xEF, 0x19, 0x02, 0xF0, 0x19, 0x02, 0xF1, 0x19, 0x02, 0xF2, 0x19, 0x07, 0xEF, 0x19, 0x07, 0xF0,
    0x19, 0x07, 0xF1, 0x19, 0x07, 0xF2, 0x25, 0x0C, 0xEF, 0x25, 0x0C, 0xF0, 0x25, 0x0C, 0xF1, 0x25,
    0x0C, 0xF2, 0x1E, 0x02, 0xEF, 0x1E, 0x02, 0xF0, 0x1E, 0x02, 0xF1, 0x1E, 0x02, 0xF2, 0x0C, 0xEF,
    0x0C, 0xF0, 0x0C, 0xF1, 0x0C, 0xF2, 0x07, 0xEF, 0x07, 0xF0, 0x07, 0xF1, 0x07, 0xF2, 0x1B, 0x17,
    0x0A, 0xEF, 0x1B, 0x17, 0x0A, 0xF0, 0x1B, 0x17, 0x0A, 0xF1, 0x1B, 0x17, 0x0A, 0xF2, 0x0D, 0xEF,
    0x0D, 0xF0, 0x0D, 0xF1, 0x0D, 0xF2, 0x1B, 0x3C, 0x06, 0xEF, 0x1B, 0x3C, 0x06, 0xF0, 0x1B, 0x3C,
    0x06, 0xF1, 0x1B, 0x3C, 0x06, 0xF2, 0x3C, 0x06, 0xEF, 0x3C, 0x06, 0xF0, 0x3C, 0x06, 0xF1, 0x3C,
    0x06, 0xF2, 0x25, 0x06, 0xEF, 0x25, 0x06, 0xF0, 0x25, 0x06, 0xF1, 0x25, 0x06, 0xF2, 0x40, 0x06,
    0xEF, 0x40, 0x06, 0xF0, 0x40, 0x06, 0xF1, 0x40, 0x06, 0xF2, 0x06, 0xEF, 0x06, 0xF0, 0x06, 0xF1,
    0x06, 0xF2, 0x44, 0xEF, 0x44, 0xF0, 0x44, 0xF1, 0x44, 0xF2, 0x10, 0x43, 0xEF, 0x10, 0x43, 0xF0,
    0x10, 0x43, 0xF1, 0x10, 0x43, 0xF2, 0x1B, 0x10, 0x06, 0xEF, 0x1B, 0x10, 0x06, 0xF0, 0x1B, 0x10,
    0x06, 0xF1, 0x1B, 0x10, 0x06, 0xF2, 0x3B, 0xEF, 0x3B, 0xF0, 0x3B, 0xF1, 0x3B, 0xF2, 0x19, 0x2A,
    0xEF, 0x19, 0x2A, 0xF0, 0x19, 0x2A, 0xF1, 0x19, 0x2A, 0xF2, 0x19, 0x08, 0xEF, 0x19, 0x08, 0xF0,
    0x19, 0x08, 0xF1, 0x19, 0x08, 0xF2, 0x08, 0xEF, 0x08, 0xF0, 0x08, 0xF1, 0x08, 0xF2, 0x2B, 0xEF,
    0x2B, 0xF0, 0x2B, 0xF1, 0x2B, 0xF2, 0x2A, 0xEF, 0x2A, 0xF0, 0x2A, 0xF1, 0x2A, 0xF2, 0x1B, 0x2A,
    0xEF, 0x1B, 0x2A, 0xF0, 0x1B, 0x2A, 0xF1, 0x1B, 0x2A, 0xF2, 0x30, 0x0E, 0xEF, 0x30, 0x0E, 0xF0,
    0x30, 0x0E, 0xF1, 0x30, 0x0E, 0xF2, 0x4D, 0x03, 0xEF, 0x4D, 0x03, 0xF0, 0x4D, 0x03, 0xF1, 0x4D,
    0x03, 0xF2, 0x38, 0xEF, 0x38, 0xF0, 0x38, 0xF1, 0x38, 0xF2, 0x64, 0xEF, 0x64, 0xF0, 0x64, 0xF1,
    0x64, 0xF2, 0x37, 0xEF, 0x37, 0xF0, 0x37, 0xF1, 0x37, 0xF2, 0x35, 0xEF, 0x35, 0xF0, 0x35, 0xF1,
    0x35, 0xF2, 0x4F, 0xEF, 0x4F, 0xF0, 0x4F, 0xF1, 0x4F, 0xF2, 0x0E, 0xEF, 0x0E, 0xF0, 0x0E, 0xF1,
    0x0E, 0xF2, 0x45, 0xEF, 0x45, 0xF0, 0x45, 0xF1, 0x45, 0xF2, 0x19, 0x45, 0xEF, 0x19, 0x45, 0xF0,
    0x19, 0x45, 0xF1, 0x19, 0x45, 0xF2, 0x0B, 0xEF, 0x0B, 0xF0, 0x0B, 0xF1, 0x0B, 0xF2, 0x1B, 0x0B,
    0xEF, 0x1B, 0x0B, 0xF0, 0x1B, 0x0B, 0xF1, 0x1B, 0x0B, 0xF2, 0x46, 0xEF, 0x46, 0xF0, 0x46, 0xF1,
    0x46, 0xF2, 0x15, 0xEF, 0x15, 0xF0, 0x15, 0xF1, 0x15, 0xF2, 0x0B, 0x03, 0xEF, 0x0B, 0x03, 0xF0,
    0x0B, 0x03, 0xF1, 0x0B, 0x03, 0xF2, 0x03, 0xEF, 0x03, 0xF0, 0x03, 0xF1, 0x03, 0xF2, 0x1D, 0x12,
    0xEF, 0x1D, 0x12, 0xF0, 0x1D, 0x12, 0xF1, 0x1D, 0x12, 0xF2, 0x4C, 0x12, 0xEF, 0x4C, 0x12, 0xF0,
    0x4C, 0x12, 0xF1, 0x4C, 0x12, 0xF2, 0x12, 0xEF, 0x12, 0xF0, 0x12, 0xF1, 0x12, 0xF2, 0x19, 0x12,
    0xEF, 0x19, 0x12, 0xF0, 0x19, 0x12, 0xF1, 0x19, 0x12, 0xF2, 0x25, 0x05, 0x03, 0xEF, 0x25, 0x05,
    0x03, 0xF0, 0x25, 0x05, 0x03, 0xF1, 0x25, 0x05, 0x03, 0xF2, 0x55, 0xEF, 0x55, 0xF0, 0x55, 0xF1,
    0x55, 0xF2, 0x05, 0x03, 0xEF, 0x05, 0x03, 0xF0, 0x05, 0x03, 0xF1, 0x05, 0x03, 0xF2, 0x04, 0xEF,
    0x04, 0xF0, 0x04, 0xF1, 0x04, 0xF2, 0x53, 0xEF, 0x53, 0xF0, 0x53, 0xF1, 0x53, 0xF2, 0x56, 0xEF,
    0x56, 0xF0, 0x56, 0xF1, 0x56, 0xF2, 0x1A, 0x53, 0xEF, 0x1A, 0x53, 0xF0, 0x1A, 0x53, 0xF1, 0x1A,
    0x53, 0xF2, 0x1B, 0x53, 0xEF, 0x1B, 0x53, 0xF0, 0x1B, 0x53, 0xF1, 0x1B, 0x53, 0xF2, 0x16, 0xEF,
    0x16, 0xF0, 0x16, 0xF1, 0x16, 0xF2, 0x1A, 0x16, 0xEF, 0x1A, 0x16, 0xF0, 0x1A, 0x16, 0xF1, 0x1A,
    0x16, 0xF2, 0x57, 0xEF, 0x57, 0xF0, 0x57, 0xF1, 0x57, 0xF2, 0x1B, 0x82, 0x1B, 0x87, 0x1B, 0x84,
    0x1B, 0x83, 0x19, 0x86,
};
const char* const ColourWords[] = {
    "", "black", "blue", "red", "magenta", "violet", "green", "cyan", "yellow", "white",
    "gray", "orange", "turquoise", "aquamarine", "brown", "beige", "olive", "corn", "pink", "rose",
    "lavender", "tomato", "purple", "slate", "silver", "light", "medium", "dark", "dim", "deep",
    "cadet", "dodger", "sky", "alice", "steel", "midnight", "navy", "pale", "powder", "royal",
    "azure", "aqua", "goldenrod", "gold", "neon", "new", "summer", "iris", "rosy", "saddle",
    "sandy", "burly", "wood", "chocolate", "baker's", "tan", "sienna", "very", "copper", "khaki",
    "sea", "forest", "lawn", "lime", "spring", "mint", "cream", "drab", "chartreuse", "salmon",
    "coral", "peach", "puff", "bisque", "honeydew", "mandarian", "hot", "indian", "misty", "firebrick",
    "flesh", "feldspar", "dusty", "orchid", "blush", "maroon", "plum", "thistle", "antique", "floral",
    "ghost", "navajo", "lace", "old", "smoke", "gainsboro", "ivory", "linen", "seashell", "snow",
    "wheat", "quartz", "chiffon", "lemon", "silk", "flower", "blanched", "almond", "papaya", "whip",
    "moccasin", "1", "2", "3", "4", "5",
};
}  // namespace

int ColourNameCount() { return static_cast<int>(sizeof NamedColours / sizeof NamedColours[0]); }

std::string ColourNameOf(uint32_t colour) {
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const bool grey = r == g && g == b;
    int best = -1, bestDistance = 0;
    for (int i = 0; i < ColourNameCount(); ++i) {
        const TNamedColour& c = NamedColours[i];
        const bool entryGrey = c.Red == c.Green && c.Green == c.Blue;
        if (grey && !entryGrey) continue;
        int d = grey ? std::abs(r - c.Red)
                     : std::abs(r - c.Red) + std::abs(g - c.Green) + std::abs(b - c.Blue);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0) return {};
    // Walk the packed names to the one of the entry.
    int entry = 0;
    std::string name;
    for (uint8_t code : NamedColourWords) {
        const int word = code & 0x7F;
        if (entry == best && word >= 1 && word <= 115) {
            if (!name.empty()) name += ' ';
            name += ColourWords[word];
        }
        if (code & 0x80) {
            if (entry == best) break;
            ++entry;
        }
    }
    return name;
}

}  // namespace vc

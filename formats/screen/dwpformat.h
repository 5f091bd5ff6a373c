// The picture editor's pictures (.dwp): text in sections separated by an empty line.
//
//   1. identifier: "Dapplewisp image" or "Dapplewisp extended image"
//   2. pixels: one row per line, '1' ink, '0' paper, '*' transparent; a row only of '*' is a
//      transparent top or bottom row, leading and trailing '*' of the other rows their margins
//   3. attributes (optional): hexadecimal bytes separated by blanks, one attribute per 8 pixels of H
//      pixel rows, H (the attribute height) 1, 2, 4 or 8
//   4. palette (optional): 64 hexadecimal bytes, the ULAplus palette, on any number of lines
//
// Lines end in CR LF and are trimmed of blanks and control characters. An opened file is kept
// unchanged in a picture block ("DWP-picture", "DWP"); it is parsed only to be drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/screen/rgbaimage.h"
#include "formats/screen/spectrumcolors.h"
#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

enum TDwpResult : int {
    dwpOk = 0,
    dwpTransparent = 1,
    dwpBadContent = 2,
    dwpMissingIdentifier = 3,
    dwpAttributeMismatch = 4,
    dwpPixelWidth = 5,
    dwpInvalidPixels = 6,
    dwpInvalidAttributes = 7,
    dwpInvalidTransparentArea = 8,
    dwpInvalidSize = 9,
    dwpInvalidPalette = 10,
    dwpUnsupportedScreen = 11,
    dwpWriteError = 12,
    dwpReadError = 13,
};

// Message of code n at position n - 1.
extern const char* const DwpFileMessages[13];

inline constexpr std::string_view DwpIdentifier = "Dapplewisp image";
inline constexpr std::string_view DwpExtendedIdentifier = "Dapplewisp extended image";

// A text as lines, split at CR LF, CR or LF; no empty line after a final line end.
void LoadTextLines(std::string_view text, TStringList& lines);
// The lines joined by CR LF, with a CR LF after the last.
RawBytes SaveTextLines(const TStringList& lines);
// Without leading and trailing blanks and control characters.
std::string TrimmedLine(std::string_view line);

struct TDwpPicture {
    TMonoBitmap bitmap;       // '1' pixels black, margins and transparent rows left out
    RawBytes attributes;      // all attribute rows one after another
    RawBytes palette;         // 0 or 64 bytes
    int attributeHeight = 8;  // 8 when there are no attributes
    bool noAttributes = true;
    int topRows = 0;
    int bottomRows = 0;
    int leftMargin = -1;  // -1 when every row is transparent
    int rightMargin = -1;
    bool HasTransparency() const {
        return topRows > 0 || bottomRows > 0 || leftMargin > 0 || rightMargin > 0;
    }
};

// Draws a parsed picture in its attribute colours (its own palette, else the default one); false
// when its attributes do not cover its rows. colors, when given, gets the palette used.
bool DrawDwpPicture(const TDwpPicture& picture, TRgbaImage& image, TULAColors* colors);

// 0 or 6 (a character other than '0' and '1' between the margins).
int ParseDwpPixelRow(std::string_view row, int& leftMargin, int& rightMargin, std::string& bits);
// Hexadecimal bytes separated by blanks; false for any other character or a value above 255.
bool ParseHexByteRow(std::string_view row, RawBytes& bytes);
// The pixel rows must be exactly the attribute rows times 1, 2, 4 or 8.
int ParseDwpPicture(const TStringList& lines, TDwpPicture& picture);
// Draws with the picture's own palette, or the built-in colours (not the global palette's): a
// picture without attributes or with transparency gives 1. colors, when given, receives the
// colours used.
int RenderDwpPicture(const TStringList& lines, TRgbaImage& image, bool& noAttributes,
                     TULAColors* colors, int& attributeHeight, bool showErrors);
// The text of a picture; the attribute height follows from the length of attributes, which must
// cover the rows whole (else 4). colors: the palette to store when it is not the default one.
int DwpPictureToText(const TMonoBitmap& bitmap, std::string_view attributes, int leftMargin,
                     int rightMargin, int topRows, int bottomRows, bool withIdentifier,
                     const TULAColors* colors, TStringList& lines, bool showErrors);

int ReadDwpFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool addFileInfo,
                bool showErrors, int64_t size);
// values: the block's description values joined by #1.
bool IsDwpPictureBlock(blocktypes type, std::string_view values, bool checkName);
// The first picture block from startIndex on, unchanged when it is a picture editor picture, else
// the document's screen converted. usedIndex: that picture block, -1 when none. out is replaced.
int WriteDwpFile(int startIndex, const TSpectrumFile& doc, RawBytes& out, int& usedIndex,
                 bool showErrors, bool& skipped);

void RegisterDwpFormat();

}  // namespace vc

// The picture editor's maps (.dwm): a base picture and map elements, smaller pictures placed at
// lists of positions on it, as a text of sections, every picture in the text form of dwpformat.h:
//
//   [Base DWP picture]   the base picture, first and once
//   [Map positions]      the positions of the next element: groups "(x,y)" anywhere in the lines
//   [Map DWP picture]    the element placed at them
//   [End of file]        ends the map (so does the end of the text)
//
// Elements have the base's attribute height and its palette (or none); a position lies on an
// attribute cell corner and keeps the element inside the base. An opened map is the base picture
// block, then per element a position block and a picture block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/screen/dwpformat.h"
#include "formats/screen/rgbaimage.h"
#include "formats/screen/spectrumcolors.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

// Codes 1..13 are the picture codes for the base picture, 14..26 the same plus 13 for an element.
extern const char* const DwmFileMessages[37];

enum TDwmResult : int {
    dwmOk = 0,
    dwmElementOffset = 13,
    dwmUnknownSection = 27,
    dwmSecondBase = 28,
    dwmNoBase = 29,
    dwmMissingPositions = 30,
    dwmInvalidPositions = 31,
    dwmMissingBase = 32,
    dwmMissingElement = 33,
    dwmAttributeMismatch = 34,
    dwmPaletteMismatch = 35,
    dwmBadPosition = 36,
    dwmInternalError = 37,
};

struct TMapPoint {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const TMapPoint&) const = default;
};

// With doc the blocks of the map are appended; with drawElements the elements are drawn onto the
// base picture and its attributes.
int ParseDwmMap(const TStringList& lines, TDwpPicture& base, TSpectrumFile* doc, bool drawElements);
int RenderDwmMap(const TStringList& lines, TRgbaImage& image, bool showErrors, TULAColors* colors,
                 int& attributeHeight);
int ReadDwmFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size);
// The first picture editor picture (or the screen converted) as the base, then the position and
// picture blocks after it in pairs. An element block that is no picture editor picture gives its
// error (15). out is replaced. With showErrors every failure shows its message: the picture
// writer's own, or the map's.
int WriteDwmFile(const TSpectrumFile& doc, RawBytes& out, bool& skipped, bool showErrors);

bool ParseMapPositions(const TStringList& lines, std::vector<TMapPoint>& points);
std::string FormatMapPositions(const std::vector<TMapPoint>& points);
// Copies the element onto the base with its top-left corner at (x, y), attributes with it; cells
// outside the base are skipped.
void DrawMapElement(const TDwpPicture& element, TDwpPicture& base, int64_t x, int64_t y);
bool AddDwpTextBlock(const TStringList& lines, TSpectrumFile& doc, bool joinPrevious);

void RegisterDwmFormat();

}  // namespace vc

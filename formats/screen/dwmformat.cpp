/*
 * Reads, renders and writes maps kept as text sections. For reading, ParseMap collects the lines
 * of a section and hands them to TMapWalk when the next header or the end of the text comes; the
 * walk fills the base picture and, as asked, appends blocks to a document or draws elements.
 * Rendering takes the same path without a document and then paints the base. Writing goes from the
 * block list straight to text, with WriteDwpFile supplying the pictures. ParseDwmMap, RenderDwmMap
 * and WriteDwmFile turn standard exceptions into dwmInternalError, so such a failure comes back as
 * a code.
 */
#include "formats/screen/dwmformat.h"

#include <exception>

#include "model/formatregistry.h"

namespace vc {

// The codes fix the order of the entries. A pixel width error is picture code 5; in an element it
// becomes 5 + 13 = 18 and takes entry 17.
const char* const DwmFileMessages[37] = {
    "Transparent base images are not allowed!",
    "Bad base image content!",
    "Base image: Missing DWP identifier!",
    "Base image: Pixels do not match to attributes!",
    "Base image: Pixel width error!",
    "Base image: Invalid pixel definition(s)!",
    "Base image: Invalid attribute definition(s)!",
    "Base image: Invalid transparent area!",
    "Invalid base image picture size!",
    "Base image: Invalid ULAPlus palette!",
    "Base image: Unsupported screen format!",
    "Base image: File writing error!",
    "Base image: File reading error!",
    "Transparent map elements are not allowed!",
    "Bad map element image content!",
    "Map element: Missing DWP identifier!",
    "Map element: Pixels do not match to attributes!",
    "Map element: Pixel width error!",
    "Map element: Invalid pixel definition(s)!",
    "Map element: Invalid attribute definition(s)!",
    "Map element: Invalid transparent area!",
    "Invalid map element picture size!",
    "Map element: Invalid ULAPlus palette!",
    "Map element: Unsupported screen format!",
    "Map element: File writing error!",
    "Map element: File reading error!",
    "Unknown section!",
    "Only one base picture allowed!",
    "No base DWP picture found!",
    "Missing position list!",
    "Invalid position list!",
    "Missing base picture!",
    "Missing map element!",
    "Map element attributes do not match to base picture!",
    "ULA+ palette does not match to base picture!",
    "Bad map element position!",
    "Internal error!",
};

namespace {

// dwmOk is 0 and lies outside the range, so callers can pass the code of a successful run without
// testing it.
void ShowDwmMessage(bool showErrors, int code) {
    if (showErrors && code >= 1 && code <= 37) UserInterface().ShowMessage(DwmFileMessages[code - 1]);
}

// Folds just a..z, byte by byte, so the result does not depend on a locale. It lets a header such
// as "[MAP POSITIONS]" match.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// A decimal integer with an optional sign, blanks around it allowed.
bool ParseDecimal(std::string_view text, int64_t& value) {
    const std::string t = TrimmedLine(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // At most nine digits, leading zeros included, keep the value within 999999999, so the sums in
    // the position checks cannot overflow. A lone sign leaves no digit and fails.
    if (i >= t.size() || t.size() - i > 9) return false;
    value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        value = value * 10 + (t[i] - '0');
    }
    if (negative) value = -value;
    return true;
}

enum TSection { noSection, baseSection, positionSection, elementSection };

// State carried from one section to the next. base and doc belong to the caller; a null doc means
// that no blocks are added. pending holds from a position list up to the element that uses it, and
// points keeps the list in the meantime.
struct TMapWalk {
    TDwpPicture& base;
    TSpectrumFile* doc;
    bool drawElements;
    bool haveBase = false;
    bool pending = false;
    std::vector<TMapPoint> points;

    // Picture codes go back unchanged, since the map's codes 1..13 are those of the base. haveBase
    // is set once the picture has passed its checks; ParseMap starts no position section before
    // that.
    int FinishBase(const TStringList& lines) {
        const int code = ParseDwpPicture(lines, base);
        if (code != dwpOk) return code;
        if (base.noAttributes || base.HasTransparency()) return dwpTransparent;
        haveBase = true;
        if (doc && !AddDwpTextBlock(lines, *doc, false)) return dwmInternalError;
        return dwmOk;
    }

    // A list without a single group still parses and sets pending; FinishElement then finds no
    // points and gives dwmMissingPositions.
    int FinishPositions(const TStringList& lines) {
        if (!ParseMapPositions(lines, points)) return dwmInvalidPositions;
        pending = true;
        return dwmOk;
    }

    // The checks come first, then the drawing, then the blocks, so an element that fails a check
    // changes neither the base nor the document.
    int FinishElement(const TStringList& lines) {
        TDwpPicture element;
        const int code = ParseDwpPicture(lines, element);
        // Moves the picture code into the element range: dwpBadContent, 2, becomes 15.
        if (code != dwpOk) return dwmElementOffset + code;
        if (element.noAttributes || element.HasTransparency()) return dwmElementOffset + int{dwpTransparent};
        if (element.attributeHeight != base.attributeHeight) return dwmAttributeMismatch;
        // An element without a palette takes the colours of the base; one that has a palette must
        // match it byte for byte, because the drawn map has a single palette.
        if (!element.palette.empty() && element.palette != base.palette) return dwmPaletteMismatch;
        if (!pending || points.empty()) return dwmMissingPositions;
        const int64_t h = base.attributeHeight;
        // With a base of 256 by 192 and attribute height 8, an element of 16 by 16 fits at
        // (240,176), where it ends exactly on both edges. (248,176) would reach pixel 264, and
        // (240,12) is not on a cell corner; either one rejects the whole element.
        for (const TMapPoint& p : points)
            if (p.x < 0 || p.x % 8 != 0 || p.y < 0 || p.y % h != 0 ||
                p.x + element.bitmap.Width() > base.bitmap.Width() ||
                p.y + element.bitmap.Height() > base.bitmap.Height())
                return dwmBadPosition;
        // Placements are drawn in list order, so where two of them overlap the later one stays
        // visible.
        if (drawElements)
            for (const TMapPoint& p : points) DrawMapElement(element, base, p.x, p.y);
        if (doc) {
            // The position block must come before its picture block, the order in which WriteMap
            // expects the pair. The points are formatted anew, so other text between the groups is
            // not kept.
            doc->AddInfoBlock(mappositiondata, {FormatMapPositions(points)}, false);
            if (!AddDwpTextBlock(lines, *doc, false)) return dwmInternalError;
        }
        // A list serves one element; the next element needs a list of its own.
        pending = false;
        points.clear();
        return dwmOk;
    }

    int Finish(TSection section, const TStringList& lines) {
        switch (section) {
            case baseSection:
                return FinishBase(lines);
            case positionSection:
                return FinishPositions(lines);
            case elementSection:
                return FinishElement(lines);
            case noSection:
                break;
        }
        return dwmOk;
    }
};

// A header closes the section before it. That section is parsed first, so its error is returned
// ahead of one in the new header or in the order of the sections.
int ParseMap(const TStringList& lines, TDwpPicture& base, TSpectrumFile* doc, bool drawElements) {
    TMapWalk walk{base, doc, drawElements, false, false, {}};
    TSection section = noSection;
    TStringList sectionLines;
    bool ended = false;
    for (const std::string& raw : lines) {
        std::string line = TrimmedLine(raw);
        // The size test has to stay in front: front and back need a string that is not empty.
        if (!(line.size() >= 2 && line.front() == '[' && line.back() == ']')) {
            // Lines before the first header are dropped. Blank lines within a section are kept,
            // because ParseDwpPicture moves from part to part at them.
            if (section != noSection) sectionLines.push_back(std::move(line));
            continue;
        }
        int code = walk.Finish(section, sectionLines);
        if (code != dwmOk) return code;
        sectionLines.clear();
        section = noSection;
        if (SameTextIgnoringCase(line, "[Base DWP picture]")) {
            if (walk.haveBase) return dwmSecondBase;
            section = baseSection;
        } else if (SameTextIgnoringCase(line, "[Map positions]")) {
            // Two lists in a row would lose the points of the first, so an element must come
            // between them.
            if (walk.pending) return dwmMissingElement;
            if (!walk.haveBase) return dwmMissingBase;
            section = positionSection;
        } else if (SameTextIgnoringCase(line, "[Map DWP picture]")) {
            if (!walk.pending) return dwmMissingPositions;
            if (!walk.haveBase) return dwmMissingBase;
            section = elementSection;
        } else if (SameTextIgnoringCase(line, "[End of file]")) {
            // The section before the marker has been finished above; whatever follows the marker
            // is ignored.
            ended = true;
            break;
        } else {
            return dwmUnknownSection;
        }
    }
    // Text that stops without the marker leaves its last section still to be parsed.
    if (!ended) {
        const int code = walk.Finish(section, sectionLines);
        if (code != dwmOk) return code;
    }
    if (!walk.haveBase) return dwmNoBase;
    if (walk.pending) return dwmMissingElement;
    return dwmOk;
}

int RenderMap(const TStringList& lines, TRgbaImage& image, TULAColors* colors, int& attributeHeight) {
    TDwpPicture base;
    const int code = ParseMap(lines, base, nullptr, true);
    // Set before the code is tested, so the caller gets the height found so far on an error as
    // well.
    attributeHeight = base.attributeHeight;
    if (code != dwmOk) return code;
    return DrawDwpPicture(base, image, colors) ? dwmOk : dwmInternalError;
}

// shown tells whether the picture writer has shown the code's message already.
int WriteMap(const TSpectrumFile& doc, RawBytes& out, bool& skipped, bool showErrors, bool& shown) {
    RawBytes picture;
    int used = -1;
    bool pictureSkipped = false;
    // WriteDwpFile shows its own messages, so while its code is the one returned the caller must
    // not show another. From the base's success on, errors are the map's own and shown goes back
    // to false.
    shown = true;
    int code = WriteDwpFile(0, doc, picture, used, showErrors, pictureSkipped);
    if (code != dwpOk) return code;
    shown = false;
    skipped = pictureSkipped;
    out = "[Base DWP picture]\r\n" + picture;
    int first = -1;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == tzxpictureblock) {
            first = i;
            break;
        }
    // Without a picture block the base is the document's screen converted, and no element can
    // follow it: an element is a picture block.
    if (first < 0) return dwmOk;
    // Steps over pairs: with the base in block 1, the lists are blocks 2, 4 and so on, the
    // elements blocks 3, 5 and so on. A block of another type in a list's place is an error and is
    // not passed over.
    for (int i = first + 1; i < doc.BlockCount(); i += 2) {
        if (doc.GetBlockType(i) != mappositiondata) return dwmMissingPositions;
        std::string positions;
        doc.GetBlockValues(i, positions);
        out += "[Map positions]\r\n\r\n" + positions + "\r\n";
        // The bounds test comes first, as a list in the last block has no block after it.
        if (i + 1 >= doc.BlockCount() || doc.GetBlockType(i + 1) != tzxpictureblock)
            return dwmMissingElement;
        std::string values;
        doc.GetBlockValues(i + 1, values);
        // The picture writer would take the next picture editor picture or the document's screen
        // in its place: an element must be such a picture itself.
        if (!IsDwpPictureBlock(tzxpictureblock, values, true)) return dwmElementOffset + int{dwpBadContent};
        out += "\r\n[Map DWP picture]\r\n";
        code = WriteDwpFile(i + 1, doc, picture, used, showErrors, pictureSkipped);
        shown = code != dwpOk;
        if (code != dwpOk) return dwmElementOffset + code;
        // Each WriteDwpFile call resets its flag, so the results are gathered here; otherwise the
        // last picture alone would decide.
        skipped = skipped || pictureSkipped;
        out += picture;
    }
    return dwmOk;
}

// The reader interface takes just success or failure; the message for the code has been shown by
// then.
bool ReadDwm(TLoadRequest& request) {
    return ReadDwmFile(request.doc, request.data, request.crcText, request.showErrors, request.size) ==
           dwmOk;
}

int WriteDwmRequest(TSaveRequest& request) {
    return WriteDwmFile(request.doc, request.out, request.blocksLeftOut, request.showErrors);
}

}  // namespace

// Shows no message; that is left to callers such as ReadDwmFile.
int ParseDwmMap(const TStringList& lines, TDwpPicture& base, TSpectrumFile* doc, bool drawElements) {
    try {
        return ParseMap(lines, base, doc, drawElements);
    } catch (const std::exception&) {
        return dwmInternalError;
    }
}

int RenderDwmMap(const TStringList& lines, TRgbaImage& image, bool showErrors, TULAColors* colors,
                 int& attributeHeight) {
    int code = dwmInternalError;
    try {
        code = RenderMap(lines, image, colors, attributeHeight);
    } catch (const std::exception&) {
        code = dwmInternalError;
    }
    ShowDwmMessage(showErrors, code);
    return code;
}

int ReadDwmFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size) {
    TStringList lines;
    LoadTextLines(data, lines);
    // The file type block goes in ahead of the map's blocks. Sections add their blocks as they are
    // finished, so after an error those of the earlier sections are already in doc.
    doc.AddFileTypeBlock(dwmfile, crcText, size, true);
    TDwpPicture base;
    const int code = ParseDwmMap(lines, base, &doc, false);
    ShowDwmMessage(showErrors, code);
    return code;
}

int WriteDwmFile(const TSpectrumFile& doc, RawBytes& out, bool& skipped, bool showErrors) {
    out.clear();
    skipped = false;
    bool shown = false;
    int code = dwmInternalError;
    try {
        code = WriteMap(doc, out, skipped, showErrors, shown);
    } catch (const std::exception&) {
        code = dwmInternalError;
        // An exception can arrive while shown is still true from the start of WriteMap; without
        // the reset its message would be lost.
        shown = false;
    }
    if (!shown) ShowDwmMessage(showErrors, code);
    return code;
}

bool ParseMapPositions(const TStringList& lines, std::vector<TMapPoint>& points) {
    points.clear();
    std::string text;
    // Lines are joined without a separator, so a group may run over a line end: "(8," and "16)"
    // give (8,16).
    for (const std::string& line : lines) text += line;
    size_t pos = 0;
    while ((pos = text.find('(', pos)) != std::string::npos) {
        const size_t close = text.find(')', pos + 1);
        if (close == std::string::npos) return false;
        const std::string inner = text.substr(pos + 1, close - pos - 1);
        const size_t comma = inner.find(',');
        // Exactly one comma is allowed, so "(8)" and "(8,16,24)" both fail the whole list.
        if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
        TMapPoint p;
        if (!ParseDecimal(std::string_view(inner).substr(0, comma), p.x) ||
            !ParseDecimal(std::string_view(inner).substr(comma + 1), p.y))
            return false;
        points.push_back(p);
        pos = close + 1;
    }
    return true;
}

// Gives text that ParseMapPositions reads back to the same points: (8,16) and (24,0) become
// "(8,16),(24,0)". No points give an empty string.
std::string FormatMapPositions(const std::vector<TMapPoint>& points) {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i) text += ",";
        text += "(" + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ")";
    }
    return text;
}

// Clear pixels are copied as well as set ones, so the element replaces what was there and is not
// merged with it.
void DrawMapElement(const TDwpPicture& element, TDwpPicture& base, int64_t x, int64_t y) {
    const int64_t bw = base.bitmap.Width(), bh = base.bitmap.Height();
    for (int ey = 0; ey < element.bitmap.Height(); ++ey)
        for (int ex = 0; ex < element.bitmap.Width(); ++ex) {
            const int64_t px = x + ex, py = y + ey;
            if (px >= 0 && px < bw && py >= 0 && py < bh)
                base.bitmap.SetBlack(static_cast<int>(px), static_cast<int>(py), element.bitmap.Black(ex, ey));
        }
    const int64_t h = base.attributeHeight > 0 ? base.attributeHeight : 8;
    const int64_t elementColumns = element.bitmap.Width() / 8;
    const int64_t elementRows = element.bitmap.Height() / h;
    const int64_t baseColumns = bw / 8;
    // Rows are counted from the attributes that exist, not from the bitmap height, which keeps the
    // index below within the string. The divisor of 1 covers a base narrower than one cell.
    const int64_t baseRows = static_cast<int64_t>(base.attributes.size()) / (baseColumns > 0 ? baseColumns : 1);
    for (int64_t r = 0; r < elementRows; ++r)
        for (int64_t c = 0; c < elementColumns; ++c) {
            const int64_t from = r * elementColumns + c;
            // At (16,8) with height 8, the element's first cell goes to row 1, column 2; in a base
            // of 32 columns that is attribute 1 * 32 + 2 = 34.
            const int64_t row = y / h + r, column = x / 8 + c;
            if (from >= static_cast<int64_t>(element.attributes.size()) || row < 0 || row >= baseRows ||
                column < 0 || column >= baseColumns)
                continue;
            base.attributes[static_cast<size_t>(row * baseColumns + column)] = element.attributes[static_cast<size_t>(from)];
        }
}

// The two strings are the name and kind by which IsDwpPictureBlock later recognises the block.
// Text too long for an int length is refused before anything is added.
bool AddDwpTextBlock(const TStringList& lines, TSpectrumFile& doc, bool joinPrevious) {
    RawBytes text = SaveTextLines(lines);
    if (text.size() > 0x7FFFFFFF) return false;
    // Taken before the call, because text is moved from in the argument list and its size could
    // not be relied on there.
    const int length = static_cast<int>(text.size());
    doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, std::move(text), length,
                 -1, joinPrevious);
    return true;
}

void RegisterDwmFormat() {
    RegisterReader(dwmfile, ReadDwm);
    RegisterWriter(dwmfile, WriteDwmRequest);
}

}  // namespace vc

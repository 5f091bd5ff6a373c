/*
 * Converts between pictures as text, TDwpPicture and document blocks. The text has an identifier,
 * pixel rows, attribute rows and an optional palette, told apart by their order and the blank
 * lines between them. ParseDwpPicture turns lines into a TDwpPicture, which DrawDwpPicture paints;
 * PictureToText builds the lines from a bitmap and attributes. Reading a file stores its text in a
 * block without parsing it, so faulty content shows up when the picture is rendered. Writing
 * copies the text of such a block or, failing that, converts the document's screen.
 */
#include "formats/screen/dwpformat.h"

#include <cstdio>
#include <exception>

#include "formats/screen/scrformat.h"
#include "model/blocksearch.h"
#include "model/formatregistry.h"
#include "model/screenkinds.h"

namespace vc {

// Code n has its text at entry n - 1, so a new code needs its message at the matching place.
const char* const DwpFileMessages[13] = {
    "Transparent DWP images are not allowed!",
    "Bad DWP image content!",
    "Missing DWP identifier!",
    "Pixels do not match to attributes!",
    "Pixel width error!",
    "Invalid pixel definition(s)!",
    "Invalid attribute definition(s)!",
    "Invalid transparent area!",
    "Invalid picture size!",
    "Invalid ULAPlus palette!",
    "Unsupported screen format!",
    "File writing error!",
    "File reading error!",
};

namespace {

// dwpOk is 0 and shows nothing, so the code can be passed on without a test.
void ShowDwpMessage(bool showErrors, int code) {
    if (showErrors && code >= 1 && code <= 13) UserInterface().ShowMessage(DwpFileMessages[code - 1]);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes 07 and C7 become "07 C7", a form ParseHexByteRow reads back.
std::string HexByteRow(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string row;
    row.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) row.push_back(' ');
        // Without the cast a byte from 128 up could be negative as a char, and the shift would
        // give an index outside digits.
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        row.push_back(digits[b >> 4]);
        row.push_back(digits[b & 15]);
    }
    return row;
}

int RenderDwp(const TStringList& lines, TRgbaImage& image, bool& noAttributes, TULAColors* colors,
              int& attributeHeight) {
    TDwpPicture picture;
    const int code = ParseDwpPicture(lines, picture);
    // Both are handed out before the code is tested, so the caller also has them when the picture
    // is refused.
    noAttributes = picture.noAttributes;
    attributeHeight = picture.attributeHeight;
    if (code != dwpOk) return code;
    // Attributes cover the transparent margins while the bitmap leaves them out, so
    // DrawDwpPicture's cell index would be off for such a picture. One without attributes is
    // refused with the same code.
    if (picture.noAttributes || picture.HasTransparency()) return dwpTransparent;
    return DrawDwpPicture(picture, image, colors) ? dwpOk : dwpBadContent;
}

}  // namespace

// Returns false when there are fewer attributes than cells; image and colors then keep their old
// contents.
bool DrawDwpPicture(const TDwpPicture& picture, TRgbaImage& image, TULAColors* colors) {
    TULAColors local{};
    // Any other length, the empty palette included, falls back to the default colours.
    if (picture.palette.size() == 64)
        SpectrumPalette().ColorsFromString(local, picture.palette);
    else
        SpectrumPalette().FillDefault(local);
    const int width = picture.bitmap.Width();
    const int height = picture.bitmap.Height();
    const int columns = width / 8;
    const int h = picture.attributeHeight;
    // Rows are rounded up so that a partly filled last cell row needs attributes too: height 20
    // with h 8 needs (20 + 7) / 8 = 3 rows. This bounds the index in the loop, and testing h first
    // avoids a division by zero.
    if (h < 1 || static_cast<uint64_t>((height + h - 1) / h) * static_cast<uint64_t>(columns) >
                     picture.attributes.size())
        return false;
    TRgbaImage drawn(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < columns; ++x) {
            int ink = 0, paper = 0;
            // Pixel row 9 with h 4 lies in attribute row 2; column 3 of 32 then uses attribute 2 *
            // 32 + 3 = 67.
            AttributeToPaletteIndexes(
                static_cast<uint8_t>(picture.attributes[static_cast<size_t>((y / h) * columns + x)]), ink,
                paper);
            const TColor inkColor = TULAColorPalette::GetEntry(local, ink);
            const TColor paperColor = TULAColorPalette::GetEntry(local, paper);
            for (int bit = 0; bit < 8; ++bit)
                drawn.SetColor(x * 8 + bit, y, picture.bitmap.Black(x * 8 + bit, y) ? inkColor : paperColor);
        }
    // Replaced once the drawing is complete, so a failure on the way leaves the caller's image as
    // it was.
    image = std::move(drawn);
    if (colors) *colors = local;
    return true;
}

namespace {

// The errors are returned before the first line is added, so lines is empty after a failure.
int PictureToText(const TMonoBitmap& bitmap, std::string_view attributes, int leftMargin,
                  int rightMargin, int topRows, int bottomRows, bool withIdentifier,
                  const TULAColors* colors, TStringList& lines) {
    lines.clear();
    if (leftMargin < 0 || rightMargin < 0 || topRows < 0 || bottomRows < 0) return dwpInvalidSize;
    // Width and row count include the transparent margins, as the attributes must cover those as
    // well. 64 bits keep the sums from overflowing.
    const int64_t w = int64_t{bitmap.Width()} + leftMargin + rightMargin;
    const int64_t n = int64_t{topRows} + bitmap.Height() + bottomRows;
    const int64_t c = w / 8;
    const int64_t length = static_cast<int64_t>(attributes.size());
    int height = 0;  // 0: no attribute section
    // The attribute height is derived from the number of attributes: 256 by 192 pixels have 32
    // columns, so 768 attributes mean 32 * 24 and height 8, 1536 mean height 4 and 6144 height 1.
    for (int h : {8, 4, 2, 1})
        if (n % h == 0 && c * (n / h) == length) {
            height = h;
            break;
        }
    if (height == 0 && length != 0) return dwpAttributeMismatch;
    // Width 260 also counts as 32 columns above and could match, so the remainder is tested here.
    // Without attributes, a picture under 8 pixels wide or without rows matches as 0 == 0 and is
    // refused here too.
    if (height != 0 && (w % 8 != 0 || length == 0)) return dwpInvalidSize;
    const bool paletteIsDefault = !colors || SpectrumPalette().IsDefault(*colors);
    if (withIdentifier) {
        // The plain identifier stands for attribute height 8, or no attributes, with default
        // colours; a smaller height or another palette needs the extended one.
        lines.emplace_back((height == 8 || height == 0) && paletteIsDefault ? DwpIdentifier
                                                                           : DwpExtendedIdentifier);
        // The blank line ends the identifier part; without it ParseDwpPicture would take the first
        // pixel row for an identifier.
        lines.emplace_back();
    }
    // Rows of stars over the full width are what ParseDwpPicture counts as top and bottom rows.
    const std::string transparentRow(static_cast<size_t>(w), '*');
    for (int i = 0; i < topRows; ++i) lines.push_back(transparentRow);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::string row(static_cast<size_t>(leftMargin), '*');
        for (int x = 0; x < bitmap.Width(); ++x) row.push_back(bitmap.Black(x, y) ? '1' : '0');
        row.append(static_cast<size_t>(rightMargin), '*');
        lines.push_back(std::move(row));
    }
    for (int i = 0; i < bottomRows; ++i) lines.push_back(transparentRow);
    if (height != 0) {
        lines.emplace_back();
        for (int64_t r = 0; r < n / height; ++r)
            lines.push_back(HexByteRow(attributes.substr(static_cast<size_t>(r * c), static_cast<size_t>(c))));
        // Written just along with attributes: parts are known by their order, so a palette
        // straight after the pixels would be read as attributes.
        if (!paletteIsDefault) {
            lines.emplace_back();
            std::string bytes;
            for (int i = 0; i < 64; ++i)
                bytes.push_back(static_cast<char>(ColorToULAplus(TULAColorPalette::GetEntry(*colors, i))));
            lines.push_back(HexByteRow(bytes));
        }
    }
    return dwpOk;
}

// Takes the picture block found from startIndex on if it holds a picture as text, and otherwise
// converts the document's screen to text.
int WriteDwp(int startIndex, const TSpectrumFile& doc, RawBytes& out, int& usedIndex, bool showErrors,
             bool& skipped) {
    int index = -1;
    if (FindBlockOfType(doc, startIndex < 0 ? 0 : startIndex, tzxpictureblock, index)) {
        usedIndex = index;
        std::string values;
        doc.GetBlockValues(index, values);
        if (IsDwpPictureBlock(tzxpictureblock, values, true)) {
            const RawBytes* data = doc.GetBlockData(index);
            const int length = doc.GetLength(index);
            if (!data || length <= 0) return dwpBadContent;
            // The text is copied as it stands, without parsing, so errors in it go out with it.
            out.assign(*data, 0, static_cast<size_t>(length));
            return dwpOk;
        }
    }
    // The same flag must go to the screen writer and to the kind lookup, or the size would be
    // judged by other rules than those it was written by.
    const bool isMlt = IsMltDocument(doc);
    RawBytes screen;
    if (WriteScreenFile(doc, screen, isMlt, skipped, showErrors) != scrOk) return dwpBadContent;
    uint8_t kind = 0;
    if (!ScreenKindFromSize(static_cast<int32_t>(screen.size()), isMlt, kind)) return dwpBadContent;
    TMonoBitmap bitmap;
    RawBytes attributes;
    bool converted = false;
    switch (kind) {
        case 1:
        case 2:
            converted = ScreenToBitmapAndAttributes(screen, bitmap, attributes);
            break;
        case 3:
        case 4:
            converted = HiColourScreenToBitmapAndAttributes(screen, bitmap, attributes);
            break;
        case 7:
        case 8:
            converted = MltScreenToBitmapAndAttributes(screen, bitmap, attributes);
            break;
        case 9:
            // This kind has pixels alone; attributes stays empty and PictureToText writes no
            // attribute part.
            converted = ScreenPixelsToBitmap(screen, bitmap);
            break;
        case 5:
        case 6:
            return dwpUnsupportedScreen;
        default:
            return dwpBadContent;
    }
    if (!converted) return dwpBadContent;
    TULAColors colors{};
    const bool withPalette = ScreenKindTable[kind].HasPalette;
    if (withPalette) {
        // The palette is the last 64 bytes: in a screen of 6976 bytes it starts at 6912. The test
        // keeps the subtraction below from wrapping around.
        if (screen.size() < 64) return dwpInvalidPalette;
        uint8_t bytes[64];
        for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(screen[screen.size() - 64 + i]);
        SpectrumPalette().ColorsFromBytes(colors, bytes);
    }
    TStringList lines;
    // A screen has no transparent area, so margins and extra rows are 0.
    const int code = PictureToText(bitmap, attributes, 0, 0, 0, 0, true, withPalette ? &colors : nullptr, lines);
    if (code != dwpOk) return code;
    out = SaveTextLines(lines);
    return dwpOk;
}

bool ReadDwp(TLoadRequest& request) {
    return ReadDwpFile(request.doc, request.data, request.crcText, true, request.showErrors,
                       request.size) == dwpOk;
}

// Searches from the first block; the index of the block used is of no interest here.
int WriteDwpRequest(TSaveRequest& request) {
    int used = -1;
    return WriteDwpFile(0, request.doc, request.out, used, request.showErrors, request.blocksLeftOut);
}

}  // namespace

// Ends a line at CR, LF or the pair CR LF, so "a\r\nb" gives "a" and "b". A line end at the close
// of the text adds no empty line after it.
void LoadTextLines(std::string_view text, TStringList& lines) {
    lines.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // The pair counts as one line end; taken as two it would put a blank line after each row,
        // and ParseDwpPicture would move on to the next part there.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
}

// The last line gets a line end as well, so another section can be appended directly.
RawBytes SaveTextLines(const TStringList& lines) {
    RawBytes text;
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Strips control characters and tabs along with blanks. The cast keeps bytes from 128 up, which
// could be negative as chars, from being stripped too. A line of blanks becomes empty.
std::string TrimmedLine(std::string_view line) {
    size_t first = 0, last = line.size();
    while (first < last && static_cast<uint8_t>(line[first]) <= ' ') ++first;
    while (last > first && static_cast<uint8_t>(line[last - 1]) <= ' ') --last;
    return std::string(line.substr(first, last - first));
}

// "**0110*" gives left 2, right 1 and bits "0110". A star between the pixels stays in bits and
// makes the row invalid.
int ParseDwpPixelRow(std::string_view row, int& leftMargin, int& rightMargin, std::string& bits) {
    size_t left = 0;
    while (left < row.size() && row[left] == '*') ++left;
    // The right margin is counted in what the left one leaves, so in a row of stars no star counts
    // twice: left takes them all, right is 0 and bits is empty.
    size_t right = 0;
    while (right < row.size() - left && row[row.size() - 1 - right] == '*') ++right;
    leftMargin = static_cast<int>(left);
    rightMargin = static_cast<int>(right);
    bits.assign(row.substr(left, row.size() - left - right));
    for (char c : bits)
        if (c != '0' && c != '1') return dwpInvalidPixels;
    return dwpOk;
}

// Numbers are separated by blanks, several in a row being allowed; "7 47" gives the bytes 7 and
// 71. Another separator, such as a tab, fails the row.
bool ParseHexByteRow(std::string_view row, RawBytes& bytes) {
    bytes.clear();
    int value = -1;  // -1: no number pending
    for (char c : row) {
        if (c == ' ') {
            if (value >= 0) bytes.push_back(static_cast<char>(value));
            value = -1;
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        // "47" runs through 4 to 4 * 16 + 7 = 71; "100" reaches 16 * 16 = 256 at its third digit
        // and fails below.
        value = (value < 0 ? 0 : value) * 16 + digit;
        // Leading zeros may be many, but a value never grows past a byte.
        if (value > 255) return false;
    }
    if (value >= 0) bytes.push_back(static_cast<char>(value));
    return true;
}

// Walks the parts in a fixed order, then checks the sizes against each other and fills the bitmap.
// On an error the picture is left partly filled, so callers must test the code before using the
// pixels.
int ParseDwpPicture(const TStringList& lines, TDwpPicture& picture) {
    picture = TDwpPicture();
    enum { identifier, pixels, attributes, palette, done } section = identifier;
    bool previousNonEmpty = false;
    int64_t rowLength = -1;
    int pixelRows = 0;
    bool haveRow = false;  // a row other than a transparent one
    std::vector<std::string> rows;
    int attributeRows = 0;
    size_t attributeRowLength = 0;
    for (const std::string& raw : lines) {
        if (section == done) break;
        const std::string line = TrimmedLine(raw);
        if (line.empty()) {
            // Moves on at the first blank line after a filled one. Blank lines at the start are
            // skipped and several in a row count as one. After the palette part comes done, and
            // the remaining lines are ignored.
            if (previousNonEmpty) section = static_cast<decltype(section)>(section + 1);
            previousNonEmpty = false;
            continue;
        }
        previousNonEmpty = true;
        switch (section) {
            case identifier:
                if (line != DwpIdentifier && line != DwpExtendedIdentifier) return dwpMissingIdentifier;
                break;
            case pixels: {
                // Rows are compared with their margins and transparent rows included, so the whole
                // picture has one width.
                if (rowLength >= 0 && static_cast<int64_t>(line.size()) != rowLength) return dwpPixelWidth;
                rowLength = static_cast<int64_t>(line.size());
                ++pixelRows;
                if (line.find_first_not_of('*') == std::string::npos) {
                    (haveRow ? picture.bottomRows : picture.topRows)++;
                    break;
                }
                int left = 0, right = 0;
                std::string bits;
                if (ParseDwpPixelRow(line, left, right, bits) != dwpOk) return dwpInvalidPixels;
                // The margins are single values for the whole picture, so they must be the same in
                // each row that has pixels.
                if (haveRow && (left != picture.leftMargin || right != picture.rightMargin))
                    return dwpInvalidTransparentArea;
                picture.leftMargin = left;
                picture.rightMargin = right;
                haveRow = true;
                rows.push_back(std::move(bits));
                break;
            }
            case attributes: {
                RawBytes bytes;
                if (!ParseHexByteRow(line, bytes)) return dwpInvalidAttributes;
                if (attributeRows > 0 && bytes.size() != attributeRowLength) return dwpInvalidAttributes;
                attributeRowLength = bytes.size();
                ++attributeRows;
                picture.attributes += bytes;
                break;
            }
            case palette: {
                RawBytes bytes;
                if (!ParseHexByteRow(line, bytes)) return dwpInvalidPalette;
                // The palette may be spread over several rows. Too many bytes stop here; too few
                // are found after the loop.
                picture.palette += bytes;
                if (picture.palette.size() > 64) return dwpInvalidPalette;
                break;
            }
            case done:
                break;
        }
    }
    if (!picture.palette.empty() && picture.palette.size() != 64) return dwpInvalidPalette;
    picture.noAttributes = attributeRows == 0;
    const int64_t length = rowLength < 0 ? 0 : rowLength;
    if (!picture.noAttributes) {
        // One attribute byte covers 8 pixels, margins included: 32 bytes need rows of 256
        // characters.
        if (static_cast<int64_t>(attributeRowLength) * 8 != length) return dwpAttributeMismatch;
        int height = 0;
        // With 192 pixel rows, 24 attribute rows give height 8 and 48 give height 4, while 25 fit
        // none and leave 0. Transparent rows count among the pixel rows.
        for (int h : {1, 2, 4, 8})
            if (int64_t{attributeRows} * h == pixelRows) height = h;
        // Only whole attribute rows: a picture whose height is not the attribute rows times the
        // attribute height would read attributes that are not there.
        if (height == 0) return dwpAttributeMismatch;
        picture.attributeHeight = height;
        if (length % 8 != 0 || pixelRows % height != 0) return dwpInvalidSize;
    }
    // A row of 256 characters with margins 16 and 8 leaves 232 pixels. With transparent rows alone
    // the margins were never set, and the bitmap gets size 0 by 0.
    const int width = haveRow ? static_cast<int>(length) - picture.leftMargin - picture.rightMargin : 0;
    picture.bitmap.SetSize(width, static_cast<int>(rows.size()));
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < width; ++x) picture.bitmap.SetBlack(x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1');
    return dwpOk;
}

// Standard exceptions, for instance from lack of memory, become dwpBadContent, so a message can
// still be shown for them.
int RenderDwpPicture(const TStringList& lines, TRgbaImage& image, bool& noAttributes,
                     TULAColors* colors, int& attributeHeight, bool showErrors) {
    int code = dwpBadContent;
    try {
        code = RenderDwp(lines, image, noAttributes, colors, attributeHeight);
    } catch (const std::exception&) {
        code = dwpBadContent;
    }
    ShowDwpMessage(showErrors, code);
    return code;
}

int DwpPictureToText(const TMonoBitmap& bitmap, std::string_view attributes, int leftMargin,
                     int rightMargin, int topRows, int bottomRows, bool withIdentifier,
                     const TULAColors* colors, TStringList& lines, bool showErrors) {
    const int code = PictureToText(bitmap, attributes, leftMargin, rightMargin, topRows, bottomRows,
                                   withIdentifier, colors, lines);
    ShowDwpMessage(showErrors, code);
    return code;
}

// addFileInfo puts a file type block in front of the picture block; without it just the picture is
// added.
int ReadDwpFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool addFileInfo,
                bool showErrors, int64_t size) {
    if (addFileInfo) doc.AddFileTypeBlock(dwpfile, crcText, size, true);
    int code = dwpOk;
    // The block length is an int, so larger data is refused and no picture block is added.
    if (data.size() > 0x7FFFFFFF)
        code = dwpReadError;
    else
        doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, RawBytes(data),
                     static_cast<int>(data.size()), -1, false);
    ShowDwpMessage(showErrors, code);
    return code;
}

// values holds the fields with byte 1 between them. The kind must be DWP in any letter case; the
// name DWP-picture is compared just when checkName is set.
bool IsDwpPictureBlock(blocktypes type, std::string_view values, bool checkName) {
    if (type != tzxpictureblock) return false;
    auto same = [](const std::string& a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
            if (x != y) return false;
        }
        return true;
    };
    if (!same(GetField(values, 2, '\x01'), "DWP")) return false;
    return !checkName || same(GetField(values, 1, '\x01'), "DWP-picture");
}

int WriteDwpFile(int startIndex, const TSpectrumFile& doc, RawBytes& out, int& usedIndex,
                 bool showErrors, bool& skipped) {
    // Results are reset first, so a caller such as WriteMap can pass the same variables again for
    // the next picture.
    out.clear();
    usedIndex = -1;
    skipped = false;
    int code = dwpBadContent;
    try {
        code = WriteDwp(startIndex, doc, out, usedIndex, showErrors, skipped);
    } catch (const std::exception&) {
        code = dwpBadContent;
    }
    // A failure leaves no partial text behind. The message is shown here, and WriteMap relies on
    // that to avoid a second one.
    if (code != dwpOk) out.clear();
    ShowDwpMessage(showErrors, code);
    return code;
}

void RegisterDwpFormat() {
    RegisterReader(dwpfile, ReadDwp);
    RegisterWriter(dwpfile, WriteDwpRequest);
}

}  // namespace vc

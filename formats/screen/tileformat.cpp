/*
 * Cuts headerless tile files into one data block per tile and draws two of the three kinds.
 * Reading takes the tile size from the file type, as nothing in the data tells it. Both drawing
 * functions check the length and then share RenderTile, passing it a function that finds the
 * attribute for their own layout.
 */
#include "formats/screen/tileformat.h"

#include "formats/screen/spectrumcolors.h"
#include "model/formatregistry.h"

namespace vc {

const char* const CtileFileMessages[4] = {"File read error!", "File write error!", "Internal error!",
                                          "Illegal tile size (must be 64 bytes)!"};
const char* const BtileFileMessages[4] = {"File read error!", "File write error!", "Internal error!",
                                          "Illegal tile size (must be 48 bytes)!"};
const char* const WtileFileMessages[4] = {"File read error!", "File write error!", "Internal error!",
                                          "Illegal tile size (must be 72 bytes)!"};

namespace {

// attributeOf(row, half) gives the attribute of that 8-pixel half row.
template <typename AttributeOf>
void RenderTile(std::string_view data, TRgbaImage& image, AttributeOf attributeOf) {
    // Refers to the live global palette; an image drawn earlier has to be drawn again after a
    // palette change.
    const TULAColors& colors = SpectrumPalette().Colors;
    image.SetSize(16, 16);
    for (int row = 0; row < 16; ++row)
        for (int half = 0; half < 2; ++half) {
            int ink = 0, paper = 0;
            AttributeToPaletteIndexes(attributeOf(row, half), ink, paper);
            // Row 5, right half, is byte 5 x 2 + 1 = 11.
            const uint8_t bits = static_cast<uint8_t>(data[static_cast<size_t>(row * 2 + half)]);
            for (int bit = 0; bit < 8; ++bit)
                image.SetColor(half * 8 + bit, row,
                               TULAColorPalette::GetEntry(colors, (bits >> (7 - bit)) & 1 ? ink : paper));
        }
}

// The registry wants a bool, so result code 0 becomes true.
bool ReadTiles(TLoadRequest& request) {
    return ReadTileFile(request.doc, request.data, request.crcText, request.showErrors, request.size,
                        request.kind) == 0;
}

}  // namespace

int ReadTileFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 bool showErrors, int64_t size, filetypes fileType) {
    size_t tile = 0;
    blocktypes type = noblock;
    switch (fileType) {
        case ctilefile:
            tile = 64, type = ctileblock;
            break;
        case btilefile:
            tile = 48, type = btileblock;
            break;
        case wtilefile:
            tile = 72, type = wtileblock;
            break;
        default:
            // Leaves before anything is added, so the document stays unchanged for a foreign file
            // type.
            return 1;
    }
    doc.AddFileTypeBlock(fileType, crcText, size, true);
    // Whole tiles before the file's end; what the stream holds beyond it is not the file's.
    size_t available = data.size();
    // A negative size sets no limit. With size 130 a ctile file gives tiles at 0 and 64, and the
    // last 2 bytes are dropped.
    if (size >= 0 && static_cast<uint64_t>(size) < available) available = static_cast<size_t>(size);
    for (size_t at = 0; at + tile <= available; at += tile)
        doc.AddDataBlock(type, RawBytes(data.substr(at, tile)), static_cast<int>(tile), -1, false);
    (void)showErrors;  // nothing can fail once the whole file is in memory
    return 0;
}

bool RenderCtile(std::string_view data, TRgbaImage& image) {
    // The exact length also bounds the attribute index below, which reaches 32 + 15 x 2 + 1 = 63
    // at most.
    if (data.size() != 64) return false;
    RenderTile(data, image, [&](int row, int half) {
        return static_cast<uint8_t>(data[static_cast<size_t>(32 + row * 2 + half)]);
    });
    return true;
}

bool RenderBtile(std::string_view data, TRgbaImage& image) {
    if (data.size() != 48) return false;
    RenderTile(data, image, [&](int row, int half) {
        // Two pixel rows share an attribute: row 5 in the right half uses byte 40 + 2 = 42, and
        // the last one used is 40 + 7 = 47.
        return static_cast<uint8_t>(data[static_cast<size_t>((half == 0 ? 32 : 40) + row / 2)]);
    });
    return true;
}

void RegisterTileFormats() {
    // All three share one reader, since request.kind carries the tile size choice through to
    // ReadTileFile.
    RegisterReader(ctilefile, ReadTiles);
    RegisterReader(btilefile, ReadTiles);
    RegisterReader(wtilefile, ReadTiles);
}

}  // namespace vc

/*
 * Converts between the bytes of a SevenUp sprite file and a run of character map blocks in a
 * document. Reading checks the 14-byte header, then adds one coloured map per frame, with a
 * transparent one behind it for kind 2. Writing walks the blocks once, gathers the map bytes and
 * their order, and builds the header last, because the frame count is known only then. The pixel
 * size travels in the image format block, since the maps carry sizes in cells only. Both
 * directions end in a TSevResult code, which the outer functions also show as a message on
 * request.
 */
#include "formats/screen/sevformat.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "model/blocksearch.h"
#include "model/formatregistry.h"
#include "model/textfields.h"

namespace vc {

const char* const SevFileMessages[16] = {
    "File read error!",
    "Unexpected end of file!",
    "Wrong version number!",
    "Illegal header parameters!",
    "Missing SEV header!",
    "Missing image format description block!",
    "Duplicate image format description block!",
    "Illegal character map order!",
    "At least one character map needed!",
    "Image format description must be the first block!",
    "Wrong pixel size; max. 256x192 pixels allowed!",
    "Too many character maps defined. Only 32 allowed!",
    "Unmatching coloured and transparent character map count. Must be equal!",
    "File write error!",
    "Internal error!",
    "Image format does not match to character map!",
};

namespace {

constexpr int MaxFrames = 32;

// Code 0 is success and has no message; the range test keeps the index code - 1 within 0..15.
void ShowSevMessage(bool showErrors, int code) {
    if (showErrors && code >= 1 && code <= 16) UserInterface().ShowMessage(SevFileMessages[code - 1]);
}

int ReadSev(TSpectrumFile& doc, std::string_view data, bool addFormatBlock, bool addFileInformation) {
    ByteReader in(data);
    // Covers the whole header, 4 + 2 x 1 + 4 x 2 bytes, so the field reads below need no length
    // checks of their own.
    if (!in.has(14)) return sevUnexpectedEnd;
    // The explicit length 4 brings the 0 byte into the comparison; without it the literal would
    // end after three characters.
    if (in.view(4) != std::string_view("Sev\0", 4)) return sevMissingHeader;
    const int major = in.u8();
    const int minor = in.u8();
    // Added before the version is judged, so a file refused for its version still shows the number
    // in the document.
    if (addFileInformation) {
        char version[16];
        std::snprintf(version, sizeof version, "v%d.%d", major, minor);
        doc.AddInfoBlock(commonversioninfo, {std::string(version)}, false);
    }
    const int kind = in.u16le();
    const int frames = in.u16le();
    const int width = in.u16le();
    const int height = in.u16le();
    const bool oldVersion = major == 0 && minor == 0;
    if (!oldVersion && !(major == 0 && (minor == 6 || minor == 8))) return sevWrongVersion;
    const bool sizeOk = width >= 1 && width <= 256 && height >= 1 && height <= 192;
    // The frames field holds the count less one: 31 passes as 32 frames, 32 is refused. Version
    // 0.0 must hold 0 here.
    if (oldVersion ? (kind != 1 || frames != 0 || !sizeOk)
                   : ((kind != 1 && kind != 2) || frames >= MaxFrames || !sizeOk))
        return sevIllegalHeader;
    if (addFormatBlock)
        doc.AddInfoBlock(imageformatdescription, {int64_t{width}, int64_t{height}}, false);
    // Partly used cells count in full: 20 pixels give (20 + 7) / 8 = 3 cells. The largest picture
    // has 32 x 24 = 768 cells, so a coloured map is at most 6912 bytes and a transparent one 6144.
    const int64_t w = (width + 7) / 8;
    const int64_t h = (height + 7) / 8;
    const size_t coloured = static_cast<size_t>(w * h * 9);
    const size_t transparent = static_cast<size_t>(w * h * 8);
    const int count = oldVersion ? 1 : frames + 1;
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        // Each map is tested just before it is taken, so a file cut short still yields the
        // complete maps in front of the cut.
        if (!in.has(coloured)) return sevUnexpectedEnd;
        doc.AddBlock(colouredcharmap, {id, w, h}, in.bytes(coloured), static_cast<int>(coloured), -1, false);
        if (kind == 2) {
            if (!in.has(transparent)) return sevUnexpectedEnd;
            doc.AddBlock(transparentcharmap, {id, w, h}, in.bytes(transparent),
                         static_cast<int>(transparent), -1, false);
        }
    }
    return sevOk;
}

// Text that is not a number becomes -1, which fails the pixel ranges and never equals a cell
// count, so the callers need no separate test.
int Value(const std::string& values, int field) {
    return StrToIntDefault(GetField(values, field, '\x01'), -1);
}

// Touches out only in its last step, after all checks; an early return leaves it as it came in.
int WriteSev(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut) {
    bool haveFormat = false;
    int width = 0, height = 0, w = 0, h = 0;
    RawBytes maps;
    std::vector<blocktypes> order;  // the kinds of the maps, in document order
    blocktypes previous = noblock;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const blocktypes type = doc.GetBlockType(i);
        // The neighbour is the block directly before, of whatever type, because previous is
        // updated ahead of the skips below. An information or foreign block between two maps
        // therefore makes the second one fail the order test.
        const blocktypes before = previous;
        previous = type;
        if (IsFileInformationType(type)) continue;
        std::string values;
        if (type == imageformatdescription) {
            // Maps are accepted only after a format block, so this catches a second format block
            // behind a map; two format blocks without a map between them give sevDuplicateFormat.
            if (!maps.empty() || !order.empty()) return sevFormatNotFirst;
            if (haveFormat) return sevDuplicateFormat;
            if (!doc.GetBlockValues(i, values)) return sevInternalError;
            width = Value(values, 1);
            height = Value(values, 2);
            // The reader takes 1..256 by 1..192 pixels only.
            if (width < 1 || width > 256 || height < 1 || height > 192) return sevWrongPixelSize;
            haveFormat = true;
            w = (width + 7) / 8;
            h = (height + 7) / 8;
            continue;
        }
        if (type != colouredcharmap && type != transparentcharmap) {
            blocksLeftOut = true;
            continue;
        }
        if (!haveFormat) return sevMissingFormat;
        const bool coloured = type == colouredcharmap;
        // Only a first filter: a transparent map may not follow another one. One standing directly
        // after the format block passes here and is refused by the pairing check after the loop.
        const bool orderOk = coloured ? (before == imageformatdescription || before == colouredcharmap ||
                                         before == transparentcharmap)
                                      : (before == imageformatdescription || before == colouredcharmap);
        if (!orderOk) return sevIllegalOrder;
        if (!doc.GetBlockValues(i, values)) return sevInternalError;
        // Fields 2 and 3 are the cell counts, as the reader stores them. The id in field 1 is not
        // compared, because frames are numbered by position when the file is read.
        if (Value(values, 2) != w || Value(values, 3) != h) return sevFormatMismatch;
        const RawBytes* data = doc.GetBlockData(i);
        const int length = doc.GetLength(i);
        if (!data || length <= 0) return sevWriteError;
        // For 16 x 16 pixels, 2 x 2 cells, a coloured map must have 36 bytes and a transparent one
        // 32.
        if (length != w * h * (coloured ? 9 : 8)) return sevFormatMismatch;
        maps.append(*data, 0, static_cast<size_t>(length));
        order.push_back(type);
    }
    if (!haveFormat) return sevMissingFormat;
    if (order.empty()) return sevNoMaps;
    int colouredCount = 0;
    for (blocktypes t : order) colouredCount += t == colouredcharmap ? 1 : 0;
    const int transparentCount = static_cast<int>(order.size()) - colouredCount;
    int kind = 1;
    if (transparentCount == 0) {
        if (colouredCount > MaxFrames) return sevTooManyMaps;
    } else {
        if (colouredCount != transparentCount) return sevUnmatchedCounts;
        if (colouredCount > MaxFrames) return sevTooManyMaps;
        // A frame is a coloured map and then its transparent map; any other order reads back as
        // different maps.
        for (size_t k = 0; k < order.size(); ++k)
            if (order[k] != (k % 2 == 0 ? colouredcharmap : transparentcharmap)) return sevIllegalOrder;
        kind = 2;
    }
    ByteWriter header;
    header.bytes(std::string_view("Sev\0", 4)).u8(0).u8(8);
    // The count is at least 1 here: order is not empty, and it holds either coloured maps alone or
    // equal numbers of both. So 32 frames are stored as 31 and the subtraction cannot go below 0.
    header.u16le(static_cast<uint32_t>(kind)).u16le(static_cast<uint32_t>(colouredCount - 1));
    header.u16le(static_cast<uint32_t>(width)).u16le(static_cast<uint32_t>(height));
    out = header.take() + maps;
    return sevOk;
}

// Hands the TSevResult code back unchanged, so 0 means success to the caller.
int WriteSevRequest(TSaveRequest& request) {
    return WriteSevFile(request.doc, request.out, request.blocksLeftOut, request.showErrors);
}

}  // namespace

int ReadSevFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                bool addFormatBlock, bool addFileInformation, int64_t size) {
    // Stands before the parsing and outside the try block, so the file type block is there even
    // when the header is refused.
    if (addFileInformation) doc.AddFileTypeBlock(sevfile, crcText, size, true);
    int code = sevReadError;
    try {
        code = ReadSev(doc, data, addFormatBlock, addFileInformation);
    } catch (const ReadPastEnd&) {
        // Running past the end keeps its own code; other standard exceptions count as a read
        // error.
        code = sevUnexpectedEnd;
    } catch (const std::exception&) {
        code = sevReadError;
    }
    ShowSevMessage(showErrors, code);
    return code;
}

int WriteSevFile(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut, bool showErrors) {
    out.clear();
    blocksLeftOut = false;
    int code = sevInternalError;
    try {
        code = WriteSev(doc, out, blocksLeftOut);
    } catch (const std::exception&) {
        code = sevInternalError;
    }
    // Callers get either a complete file or an empty buffer, also when an exception broke off the
    // writing. blocksLeftOut may still be set after an error.
    if (code != sevOk) out.clear();
    ShowSevMessage(showErrors, code);
    return code;
}

void RegisterSevFormat() { RegisterWriter(sevfile, WriteSevRequest); }

}  // namespace vc

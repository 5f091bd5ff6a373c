/*
 * Converts between CHX font data and a document in which each character definition is one coloured
 * or transparent character-map block. ReadChxFile and WriteChxFile wrap the inner ReadChx and
 * WriteChx, turn exceptions into result codes and show the matching message if asked. Both
 * directions treat a zero in the 256-entry offset table as an absent character and require a
 * definition for the space. RegisterChxFormat hands the two directions to the format registry.
 */
#include "formats/screen/chxformat.h"

#include <array>
#include <exception>

#include "model/blocksearch.h"
#include "model/formatregistry.h"
#include "model/textfields.h"

namespace vc {

// The message for code n is entry n - 1, so the order here must follow the values of the codes.
const char* const ChxFileMessages[11] = {
    "File read error!",
    "Unexpected end of file!",
    "Missing Space character (ID=32)!",
    "Invalid character header!",
    "Wrong CHX version number!",
    "Missing CHX header!",
    "Illegal character size!",
    "Duplicate character definition!",
    "Illegal character ID!",
    "File write error!",
    "Internal error!",
};

namespace {

// Four signature bytes, one version byte and 256 offsets of two bytes: 4 + 1 + 512 = 517.
constexpr size_t ChxHeaderSize = 517;

void ShowChxMessage(bool showErrors, int code) {
    if (showErrors && code >= 1 && code <= 11) UserInterface().ShowMessage(ChxFileMessages[code - 1]);
}

// Adds blocks to doc as it goes, so definitions read before an error remain there.
int ReadChx(TSpectrumFile& doc, std::string_view data) {
    ByteReader in(data);
    if (!in.has(ChxHeaderSize)) return chxUnexpectedEnd;
    if (in.view(4) != std::string_view("CHX\0", 4)) return chxMissingHeader;
    if (in.u8() != 0) return chxWrongVersion;
    std::array<uint16_t, 256> offsets{};
    for (uint16_t& o : offsets) o = in.u16le();
    if (offsets[32] == 0) return chxMissingSpace;
    for (int code = 0; code < 256; ++code) {
        // An offset only tells whether the character exists; its value is not followed. The
        // definitions are read one after another, so they must stand without gaps in ascending
        // order of code.
        if (offsets[code] == 0) continue;
        if (!in.has(3)) return chxUnexpectedEnd;
        const int kind = in.u8();
        const int width = in.u8();
        const int height = in.u8();
        if (kind > 1 || width < 1 || width > 4 || height < 1 || height > 4)
            return chxInvalidCharacterHeader;
        // A cell takes 9 bytes in a coloured map and 8 in a transparent one: a coloured character
        // of 2 by 3 cells has 54.
        const size_t length = static_cast<size_t>(width * height * (kind == 0 ? 9 : 8));
        if (!in.has(length)) return chxUnexpectedEnd;
        // The values go in as id, width and height, the order in which MapValues reads them back.
        doc.AddBlock(kind == 0 ? colouredcharmap : transparentcharmap,
                     {ChxCharIdToText(code), int64_t{width}, int64_t{height}}, in.bytes(length),
                     static_cast<int>(length), -1, false);
    }
    return chxOk;
}

// An index of -1 means that no block defines the character.
struct TChxMap {
    int index = -1;
    bool transparent = false;
    int width = 0;
    int height = 0;
};

// The values of a character map: false when they do not read.
bool MapValues(const TSpectrumFile& doc, int index, int& code, int& width, int& height) {
    std::string values;
    if (!doc.GetBlockValues(index, values)) return false;
    code = ChxCharIdFromText(GetField(values, 1, '\x01'));
    // A size that does not read becomes -1, which the range check in WriteChx refuses.
    width = StrToIntDefault(GetField(values, 2, '\x01'), -1);
    height = StrToIntDefault(GetField(values, 3, '\x01'), -1);
    return true;
}

// The first pass sorts the blocks by character code and the second writes them, so their order in
// the document does not matter.
int WriteChx(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut) {
    std::array<TChxMap, 256> maps{};
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const blocktypes type = doc.GetBlockType(i);
        if (IsFileInformationType(type) || type == imageformatdescription) continue;
        if (type != colouredcharmap && type != transparentcharmap) {
            // A block of another kind is reported but does not stop the writing.
            blocksLeftOut = true;
            continue;
        }
        int code = -1, width = 0, height = 0;
        if (!MapValues(doc, i, code, width, height)) return chxInternalError;
        if (code < 0 || code > 255) return chxIllegalId;
        if (maps[code].index >= 0) return chxDuplicate;
        if (width < 1 || width > 4 || height < 1 || height > 4) return chxIllegalSize;
        maps[code] = {i, type == transparentcharmap, width, height};
    }
    ByteWriter header;
    // The offsets start as zeros, so characters without a block are already marked absent.
    header.bytes(std::string_view("CHX\0", 4)).u8(0).fill(512, 0);
    RawBytes definitions;
    // Ascending code order is required, because ReadChx takes the definitions in that order.
    for (int code = 0; code < 256; ++code) {
        const TChxMap& map = maps[code];
        if (map.index < 0) continue;
        const RawBytes* data = doc.GetBlockData(map.index);
        const int length = doc.GetLength(map.index);
        if (!data || length <= 0) return chxWriteError;
        // The reader takes exactly the cells the sizes name; any other length shifts every later
        // definition.
        if (length != map.width * map.height * (map.transparent ? 8 : 9)) return chxIllegalSize;
        // Positions count from the start of the file, so the first definition is at 517.
        const size_t position = ChxHeaderSize + definitions.size();
        if (position > 0xFFFF) return chxWriteError;
        // The table starts after signature and version, at 5: the space, code 32, has its entry at
        // 69.
        header.patchU16le(5 + 2 * static_cast<size_t>(code), static_cast<uint32_t>(position));
        definitions.push_back(map.transparent ? 1 : 0);
        definitions.push_back(static_cast<char>(map.width));
        definitions.push_back(static_cast<char>(map.height));
        definitions.append(*data, 0, static_cast<size_t>(length));
    }
    if (maps[32].index < 0) return chxMissingSpace;
    out = header.take() + definitions;
    return chxOk;
}

bool ReadChxRequest(TLoadRequest& request) {
    return ReadChxFile(request.doc, request.data, request.crcText, request.showErrors, request.size) ==
           chxOk;
}

int WriteChxRequest(TSaveRequest& request) {
    return WriteChxFile(request.doc, request.out, request.blocksLeftOut, request.showErrors);
}

}  // namespace

// Codes outside the visible ASCII range are written as a number in brackets, such as "[32]" for
// the space. The character "[" stays a single character, so the two forms cannot be confused.
std::string ChxCharIdToText(int code) {
    if (code >= 33 && code <= 126) return std::string(1, static_cast<char>(code));
    if (code >= 0 && code <= 255) return "[" + std::to_string(code) + "]";
    return {};
}

int ChxCharIdFromText(std::string_view text) {
    if (text.size() == 1) return static_cast<uint8_t>(text[0]);
    if (text.size() >= 3 && text.front() == '[' && text.back() == ']') {
        const std::string_view inner = text.substr(1, text.size() - 2);
        for (char c : inner)
            if (c < '0' || c > '9') return -1;
        // At most nine digits fit an int without overflow. Values above 255 pass here, as with
        // "[300]", and WriteChx refuses them.
        return inner.size() > 9 ? -1 : StrToIntDefault(inner, -1);
    }
    return -1;
}

int ReadChxFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size) {
    // The file type block goes in before the data is read, so it is there even when reading fails.
    doc.AddFileTypeBlock(chxfile, crcText, size, true);
    int code = chxReadError;
    try {
        code = ReadChx(doc, data);
    } catch (const ReadPastEnd&) {
        code = chxUnexpectedEnd;
    } catch (const std::exception&) {
        code = chxReadError;
    }
    ShowChxMessage(showErrors, code);
    return code;
}

int WriteChxFile(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut, bool showErrors) {
    out.clear();
    blocksLeftOut = false;
    int code = chxInternalError;
    try {
        code = WriteChx(doc, out, blocksLeftOut);
    } catch (const std::exception&) {
        code = chxInternalError;
    }
    // The caller gets either a complete file or nothing; blocksLeftOut may still be set after a
    // failure.
    if (code != chxOk) out.clear();
    ShowChxMessage(showErrors, code);
    return code;
}

void RegisterChxFormat() {
    RegisterReader(chxfile, ReadChxRequest);
    RegisterWriter(chxfile, WriteChxRequest);
}

}  // namespace vc

/*
 * Turns tape blocks into document blocks and back again. On the way in, ReadTapeBlock or
 * SplitTapeBlockText cuts off the flag and parity bytes, AddReadTapeBlock compares the parity with
 * a computed one, and the adders choose the block type and its description values. On the way out,
 * WriteTapeBlockOfType takes the flag and parity from the type or from those stored values and
 * passes them to WriteTapeBlockBytes, which adds the length field. A block that was read with a
 * wrong parity keeps that byte in its description, so the order of the values in the adders and
 * the indexes used by the writer must stay in step.
 */
#include "formats/tape/tapeblocks.h"

#include <algorithm>

#include "model/blockformats.h"
#include "model/crc32.h"
#include "model/textfields.h"

namespace vc {

// The entry without a length field is limited to the largest 32-bit int, because block lengths are
// held as int.
const TTapeLengthFieldWidth TapeLengthFieldWidths[3] = {
    {0, 2147483647},
    {2, 65535},
    {3, 16777215},
};

// This test and the next compare ranges of enum values, so they depend on the order in which
// blocktypes declares its members.
bool IsTapeHeaderType(blocktypes type) {
    return (type >= tapeprogramheader && type <= tapescreensheader) || type == tapebrokenheader ||
           type == tapecustomheader;
}

bool IsTapeDataType(blocktypes type) { return type >= romblock && type <= fragmentblock; }

bool IsTapeBlockType(blocktypes type) { return IsTapeHeaderType(type) || IsTapeDataType(type); }

// With flag 255 and the data bytes 1 and 2 the result is 255 ^ 1 ^ 2 = 252.
uint8_t TapeParity(uint8_t flag, std::string_view data) {
    return static_cast<uint8_t>(flag ^ XorChecksum(data));
}

namespace {

struct THeaderFields {
    uint8_t type = 0;
    std::string name;
    int length = 0;
    int param1 = 0;
    int param2 = 0;
};

// The name is the 10 name bytes without trailing bytes up to 32 (blanks, zero bytes, control codes);
// what control codes remain become "?" as in every description.
THeaderFields ParseHeader(const RawBytes& header) {
    // The reads follow the header layout of 1 + 10 + 2 + 2 + 2 = 17 bytes, so the adders check the
    // size before they call this. The buffer is only looked at, and the adder can still move it
    // into the document afterwards.
    THeaderFields h;
    ByteReader r(header);
    h.type = r.u8();
    std::string_view name = r.view(10);
    while (!name.empty() && static_cast<uint8_t>(name.back()) <= 32) name.remove_suffix(1);
    h.name = SanitizedBlockText(name);
    h.length = r.u16le();
    h.param1 = r.u16le();
    h.param2 = r.u16le();
    return h;
}

void AddHeader(TSpectrumFile& doc, blocktypes type, TBlockArgs args, int pause, RawBytes header) {
    doc.AddBlock(type, args, TBlockData(std::move(header)), 17, pause, false);
}

// The stored parity goes in as the sixth value, which is where WriteTapeBlockOfType looks for it
// when it writes a broken header. A change of order here needs the same change there.
void AddBrokenHeader(TSpectrumFile& doc, const THeaderFields& h, uint8_t typeByte, uint8_t parity,
                     int pause, RawBytes header) {
    AddHeader(doc, tapebrokenheader,
              {h.name, int64_t{typeByte}, int64_t{h.length}, int64_t{h.param1},
               int64_t{h.param2}, int64_t{parity}},
              pause, std::move(header));
}

// Array headers name their array by the high byte of parameter 1: 0x81 is a, 0xC1 is a$.
std::string ArrayName(int param1, bool characters) {
    // The low five bits of the high byte are the letter's number: for 0x8300 the high byte is
    // 0x83, 0x83 & 31 is 3, and 96 + 3 is the character c.
    std::string name(1, static_cast<char>(96 + ((param1 >> 8) & 31)));
    name += characters ? "$()" : "()";
    return name;
}

void AddArrayHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause, RawBytes header,
                    bool characters) {
    // Any other size adds no block at all, since ParseHeader needs exactly these 17 bytes.
    if (header.size() != 17) return;
    THeaderFields h = ParseHeader(header);
    // The fields are parsed before this test because a broken header still shows its name and
    // numbers.
    if (!checksumOk) {
        AddBrokenHeader(doc, h, characters ? 2 : 1, parity, pause, std::move(header));
        return;
    }
    AddHeader(doc, characters ? tapealphaheader : tapenumheader,
              {h.name, ArrayName(h.param1, characters), int64_t{h.length}}, pause,
              std::move(header));
}

// Values are joined by the character 1 and counted from 1. A missing value or one that is not a
// number counts as 0.
int64_t ValueNumber(std::string_view values, int index) {
    return StrToIntDefault(GetField(values, index, '\x01'), 0);
}

uint8_t ValueByte(std::string_view values, int index) {
    return static_cast<uint8_t>(ValueNumber(values, index) & 0xFF);
}

}  // namespace

void AddTapeProgramHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                          RawBytes header) {
    if (header.size() != 17) return;
    THeaderFields h = ParseHeader(header);
    if (!checksumOk) {
        AddBrokenHeader(doc, h, 0, parity, pause, std::move(header));
        return;
    }
    // Parameter 2 is the length of the program without its variables, so the rest is the
    // variables: length 100 and parameter 2 of 80 give 20. A parameter larger than the length
    // gives 0 instead of a negative size.
    const int64_t vars = std::max(0, h.length - h.param2);
    // Parameter 1 is the line the program starts at. Values from 32768 up mean that it does not
    // start by itself, so that header type carries no line value.
    if (h.param1 >= 32768)
        AddHeader(doc, tapeprogramheader, {h.name, int64_t{h.param2}, vars}, pause,
                  std::move(header));
    else
        AddHeader(doc, tapeprogramlineheader,
                  {h.name, int64_t{h.param1}, int64_t{h.param2}, vars}, pause, std::move(header));
}

void AddTapeNumberArrayHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                              RawBytes header) {
    AddArrayHeader(doc, checksumOk, parity, pause, std::move(header), false);
}

void AddTapeCharArrayHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                            RawBytes header) {
    AddArrayHeader(doc, checksumOk, parity, pause, std::move(header), true);
}

void AddTapeBytesHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                        RawBytes header) {
    if (header.size() != 17) return;
    THeaderFields h = ParseHeader(header);
    if (!checksumOk) {
        AddBrokenHeader(doc, h, 3, parity, pause, std::move(header));
        return;
    }
    // 16384 is the start of the Spectrum's display memory and 6912 its size, 6144 bytes of pixels
    // and 768 of attributes. Both must match; the same length at another address stays an ordinary
    // bytes header.
    if (h.param1 == 16384 && h.length == 6912)
        AddHeader(doc, tapescreensheader, {h.name}, pause, std::move(header));
    else
        AddHeader(doc, tapebyteheader, {h.name, int64_t{h.param1}, int64_t{h.length}}, pause,
                  std::move(header));
}

void AddTapeCustomHeader(TSpectrumFile& doc, bool checksumOk, uint8_t parity, int pause,
                         RawBytes header) {
    if (header.size() != 17) return;
    THeaderFields h = ParseHeader(header);
    if (!checksumOk) {
        // The type byte comes from the header here, where the other adders pass the fixed number
        // of their kind.
        AddBrokenHeader(doc, h, h.type, parity, pause, std::move(header));
        return;
    }
    AddHeader(doc, tapecustomheader,
              {h.name, int64_t{h.type}, int64_t{h.length}, int64_t{h.param1}, int64_t{h.param2}},
              pause, std::move(header));
}

void AddTapeDataBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length,
                      uint8_t parity, int pause, std::optional<uint32_t> dataCrc) {
    // Standard data needs no parity value because the writer computes it again. A broken block
    // stores the byte it was read with, and the writer puts that one back.
    if (checksumOk)
        doc.AddDataBlock(standardblock, std::move(data), length, pause, false, dataCrc);
    else
        doc.AddBlock(brokenblock, {int64_t{parity}}, std::move(data), length, pause, false, dataCrc);
}

// The flag is the first value in both cases and the parity the second, and WriteTapeBlockOfType
// reads them back by these positions.
void AddTapeCustomBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length,
                        uint8_t parity, uint8_t flag, int pause, std::optional<uint32_t> dataCrc) {
    if (checksumOk)
        doc.AddBlock(customblock, {int64_t{flag}}, std::move(data), length, pause, false, dataCrc);
    else
        doc.AddBlock(brokencustomblock, {int64_t{flag}, int64_t{parity}}, std::move(data), length,
                     pause, false, dataCrc);
}

void AddTapeBlock(TSpectrumFile& doc, bool checksumOk, TBlockData data, int length, uint8_t parity,
                  uint8_t flag, int pause, std::optional<uint32_t> dataCrc) {
    // Both the stated length and the buffer must be 17, as the two are passed separately. The test
    // also guarantees that header[0] below exists.
    if (flag == 0 && length == 17 && data && data->size() == 17) {
        RawBytes header = std::move(*data);
        switch (static_cast<uint8_t>(header[0])) {
        case 0: AddTapeProgramHeader(doc, checksumOk, parity, pause, std::move(header)); break;
        case 1: AddTapeNumberArrayHeader(doc, checksumOk, parity, pause, std::move(header)); break;
        case 2: AddTapeCharArrayHeader(doc, checksumOk, parity, pause, std::move(header)); break;
        case 3: AddTapeBytesHeader(doc, checksumOk, parity, pause, std::move(header)); break;
        default: AddTapeCustomHeader(doc, checksumOk, parity, pause, std::move(header)); break;
        }
        return;
    }
    // What gets here with flag 0 is not a 17-byte header, so it is kept as custom data with its
    // flag as a value.
    AddTapeCustomBlock(doc, checksumOk, std::move(data), length, parity, flag, pause, dataCrc);
}

void AddReadTapeBlock(TSpectrumFile& doc, TBlockData data, int length, uint8_t flag, uint8_t parity,
                      bool isFragment, int pause, const TByteSums* sums) {
    // Sums describe a buffer, so without one they are dropped and no CRC is handed on.
    if (sums && !data) sums = nullptr;
    const std::optional<uint32_t> crc = sums ? std::optional<uint32_t>(sums->crc) : std::nullopt;
    if (isFragment) {
        doc.AddDataBlock(fragmentblock, std::move(data), length, pause, false, crc);
        return;
    }
    // The ready sum covers the data bytes alone, so the flag is still to be added to it. Without
    // data the sum is the flag itself, and a block with flag 255 then needs parity 255 to be
    // accepted.
    const uint8_t sum = sums ? static_cast<uint8_t>(flag ^ sums->xorSum)
                             : TapeParity(flag, data ? std::string_view(*data) : std::string_view());
    const bool ok = sum == parity;
    if (flag == 0)
        AddTapeBlock(doc, ok, std::move(data), length, parity, 0, pause, crc);
    else if (flag == 255)
        AddTapeDataBlock(doc, ok, std::move(data), length, parity, pause, crc);
    else
        AddTapeCustomBlock(doc, ok, std::move(data), length, parity, flag, pause, crc);
}

// An empty result has two meanings that length tells apart: -1 is a failed read, while 0 is a
// valid block or fragment without data. Callers must therefore test length and not the returned
// buffer.
TBlockData ReadTapeBlock(ByteReader& in, uint8_t& flag, uint8_t& parity, bool& isFragment,
                         int width, int& length) {
    isFragment = false;
    length = -1;
    if (width < 0 || width > 2) return std::nullopt;
    const int fieldBytes = TapeLengthFieldWidths[width].bytes;
    size_t l;
    if (fieldBytes == 0) {
        // Without a length field the block takes everything that is left, so the reader passed in
        // has to end where the block ends.
        l = in.remaining();
    } else {
        if (!in.has(static_cast<size_t>(fieldBytes))) return std::nullopt;
        l = fieldBytes == 2 ? in.u16le() : in.u24le();
    }
    if (!in.has(l)) return std::nullopt;
    // The length counts the flag and parity too: a field of 19 is a block with 17 data bytes. At 2
    // there is a flag and a parity but no data, and the result stays empty with length 0.
    if (l >= 2) {
        flag = in.u8();
        TBlockData data;
        if (l > 2) data = in.bytes(l - 2);
        parity = in.u8();
        length = static_cast<int>(l - 2);
        return data;
    }
    isFragment = true;
    length = static_cast<int>(l);
    if (l == 0) return std::nullopt;
    return in.bytes(l);
}

// The outcomes are the same as those of ReadTapeBlock, and again length and not the result tells a
// failure from an empty block.
TBlockData SplitTapeBlockText(std::string_view bytes, uint8_t& flag, uint8_t& parity,
                              bool& isFragment, int& length) {
    isFragment = false;
    length = -1;
    // Keeps the casts to int below within range.
    if (bytes.size() > static_cast<size_t>(TapeLengthFieldWidths[0].largest)) return std::nullopt;
    if (bytes.size() >= 2) {
        flag = static_cast<uint8_t>(bytes.front());
        parity = static_cast<uint8_t>(bytes.back());
        length = static_cast<int>(bytes.size() - 2);
        if (length == 0) return std::nullopt;
        return RawBytes(bytes.substr(1, bytes.size() - 2));
    }
    isFragment = true;
    length = static_cast<int>(bytes.size());
    if (bytes.empty()) return std::nullopt;
    return RawBytes(bytes);
}

// All checks come before the first write, so an error code leaves the output as it was.
int WriteTapeBlockBytes(ByteWriter& out, uint8_t flag, uint8_t parity, bool raw, int width,
                        std::string_view data) {
    if (width < 0 || width > 2) return tapeInternalError;
    const TTapeLengthFieldWidth& w = TapeLengthFieldWidths[width];
    const int64_t length = static_cast<int64_t>(data.size());
    // Two bytes are held back for the flag and parity, which makes 65533 the most data for a
    // 2-byte field. Raw blocks have the same limit.
    if (length > w.largest - 2) return tapeInvalidBlockLength;
    // For 17 data bytes the field holds 19 in a normal block and 17 in a raw one. Width 0 writes
    // no field at all.
    const uint32_t field = static_cast<uint32_t>(raw ? length : length + 2);
    if (w.bytes == 2)
        out.u16le(field);
    else if (w.bytes == 3)
        out.u24le(field);
    if (raw) {
        out.bytes(data);
    } else {
        out.u8(flag);
        out.bytes(data);
        out.u8(parity);
    }
    return tapeOk;
}

int WriteTapeDataBlock(ByteWriter& out, std::string_view data, int width) {
    return WriteTapeBlockBytes(out, 255, TapeParity(255, data), false, width, data);
}

int WriteTapeBlockOfType(ByteWriter& out, blocktypes type, std::string_view data,
                         std::string_view values, int width) {
    if (IsTapeHeaderType(type)) {
        if (data.size() != 17) return tapeInvalidHeaderLength;
        // A broken header goes back with the parity it was read with, so it reads as broken again.
        const uint8_t parity = type == tapebrokenheader ? ValueByte(values, 6) : TapeParity(0, data);
        return WriteTapeBlockBytes(out, 0, parity, false, width, data);
    }
    switch (type) {
    case customblock: {
        const uint8_t flag = ValueByte(values, 1);
        return WriteTapeBlockBytes(out, flag, TapeParity(flag, data), false, width, data);
    }
    case brokenblock:
        return WriteTapeBlockBytes(out, 255, ValueByte(values, 1), false, width, data);
    case brokencustomblock:
        return WriteTapeBlockBytes(out, ValueByte(values, 1), ValueByte(values, 2), false, width,
                                   data);
    case fragmentblock:
        // The zeros are placeholders, as a raw block writes neither flag nor parity.
        return WriteTapeBlockBytes(out, 0, 0, true, width, data);
    default:
        // The types in this range differ in the document but have one tape form, a block with flag
        // 255 and a fresh parity.
        if (type >= romblock && type <= standardblock) return WriteTapeDataBlock(out, data, width);
        return tapeInvalidBlockType;
    }
}

// The view points into the document's own buffer, so it must not be kept past a change to that
// block. A length beyond the buffer is cut by substr, and one of zero or less gives an empty view.
std::string_view BlockDataView(const TSpectrumFile& doc, int index) {
    const RawBytes* data = doc.GetBlockData(index);
    if (!data) return {};
    const int length = doc.GetLength(index);
    if (length <= 0) return {};
    return std::string_view(*data).substr(0, static_cast<size_t>(length));
}

int WriteTapeDocumentBlock(const TSpectrumFile& doc, ByteWriter& out, int index) {
    blocktypes type;
    std::string values;
    if (!doc.GetBlockTypeAndValues(index, type, values)) return tapeInternalError;
    return WriteTapeBlockOfType(out, type, BlockDataView(doc, index), values, 1);
}

}  // namespace vc

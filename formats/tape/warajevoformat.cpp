/*
 * Follows a tape's chain of block offsets and turns the blocks it reaches into document blocks.
 * The load table calls ReadWarajevo, which runs LoadWarajevoFile and shows a message for a failure
 * code. LoadWarajevoFile checks the file header, then loops: it reads a block header at the
 * current offset, reads or unpacks the body behind it, adds the block and moves on to the next
 * offset. One ByteReader carries the position through the small Read functions, so a body must be
 * read straight after its header. TClaimedRanges remembers which bytes are used, and that also
 * makes the loop finite.
 */
#include "formats/tape/warajevoformat.h"

#include <cmath>
#include <iterator>
#include <map>

#include "formats/tape/tapeblocks.h"
#include "formats/tape/warajevo.h"
#include "model/formatregistry.h"

namespace vc {

const char* const WarajevoFileMessages[7] = {
    "",
    "Unexpected end of file!",
    "File read error!",
    "Uncompressing error!",
    "Invalid signature!",
    "Internal error!",
    "Invalid block pointer!",
};

const int WarajevoRates[4] = {15000, 22050, 30303, 44100};

namespace {

constexpr size_t FileHeaderSize = 12;
constexpr size_t BlockHeaderSize = 11;
constexpr size_t PackHeaderSize = 6;

// The byte ranges of the file read so far (start -> end). Blocks of an intact tape never share a
// byte; a chain that returns to a block, or blocks laid over each other so that one stretch of
// packed bytes is unpacked again and again, is refused.
class TClaimedRanges {
public:
    // Ranges are half open and the claimed ones do not overlap, so only two neighbours can
    // collide: the first range starting after start and the last one starting at or before it.
    // With 0..12 claimed, a block header at 11 is refused because 12 > 11, and one at 12 passes.
    bool Overlaps(size_t start, size_t end) const {
        auto next = ranges_.upper_bound(start);
        if (next != ranges_.end() && next->first < end) return true;
        if (next == ranges_.begin()) return false;
        return std::prev(next)->second > start;
    }
    // Makes no check of its own: call Overlaps first, since an equal start would replace the
    // stored end.
    void Claim(size_t start, size_t end) { ranges_[start] = end; }

private:
    std::map<size_t, size_t> ranges_;
};

// A tape block by its flag, as the TAP reader would add it; the block is intact by definition.
void AddWarajevoTapeBlock(TSpectrumFile& doc, uint8_t flag, RawBytes data) {
    const int length = static_cast<int>(data.size());
    if (flag == 0)
        AddTapeBlock(doc, true, std::move(data), length, 0, 0, -1);
    else if (flag == 255)
        AddTapeDataBlock(doc, true, std::move(data), length, 0, -1);
    else
        AddTapeCustomBlock(doc, true, std::move(data), length, 0, flag, -1);
}

void AddWarajevoSampledBlock(TSpectrumFile& doc, bool sampledAsDirect, uint8_t info,
                             RawBytes data) {
    // For info 0Fh, bits 3-4 give index 1, so 22050 Hz, and bits 0-2 give 7 + 1 = 8 used bits.
    const int rate = WarajevoRates[(info >> 3) & 3];
    const int64_t usedBits = (info & 7) + 1;
    const int length = static_cast<int>(data.size());
    if (sampledAsDirect) {
        // A direct recording stores the duration of a sample instead of the rate: 3500000 / 22050
        // = 158.7, rounded to 159.
        const int64_t tStates = std::lround(3500000.0 / rate);
        doc.AddBlock(tzxdirectrecording, {tStates, usedBits}, std::move(data), length, 0, false);
    } else {
        doc.AddBlock(warajevotonesampleblock, {int64_t{rate}, usedBits}, std::move(data), length, -1,
                     false);
    }
}

// A packed body: the pack header and the bytes it names, unpacked. Any failure is code 5.
int ReadPackedBody(ByteReader& in, RawBytes& data) {
    TWarajevoPackHeader pack;
    if (ReadWarajevoPackHeader(in, pack) != warajevoOk) return warajevoInternalError;
    // An empty result counts as a failure too, although a plain block may have length 0.
    if (ReadWarajevoPacked(in, pack.packedLength, pack.unpackedLength, data, pack.lastBitByte) !=
            warajevoOk ||
        data.empty())
        return warajevoInternalError;
    return warajevoOk;
}

bool ReadWarajevo(TLoadRequest& request) {
    const int code = LoadWarajevoFile(request.pzxCompatibility, request.doc, request.data,
                                      request.progress, request.size, request.crcText);
    // The code indexes the table directly, so this test has to match its seven entries.
    if (code != warajevoOk && request.showErrors && code > 0 && code < 7)
        UserInterface().ShowMessage(WarajevoFileMessages[code]);
    return code == warajevoOk;
}

}  // namespace

int ReadWarajevoHeader(ByteReader& in, TWarajevoHeader& header) {
    if (!in.has(FileHeaderSize)) return warajevoUnexpectedEnd;
    header.firstBlock = in.s32le();
    header.lastBlock = in.s32le();
    header.endMarker = in.s32le();
    return warajevoOk;
}

int ReadWarajevoBlockHeader(ByteReader& in, TWarajevoBlockHeader& header) {
    if (!in.has(BlockHeaderSize)) return warajevoUnexpectedEnd;
    header.unused = in.u32le();
    header.nextBlock = in.s32le();
    header.length = in.u16le();
    header.info = in.u8();
    return warajevoOk;
}

int ReadWarajevoPackHeader(ByteReader& in, TWarajevoPackHeader& header) {
    if (!in.has(PackHeaderSize)) return warajevoUnexpectedEnd;
    header.unpackedLength = in.u16le();
    header.packedLength = in.u16le();
    header.lastBitByte = in.u16le();
    return warajevoOk;
}

int ReadWarajevoBytes(ByteReader& in, size_t length, RawBytes& data) {
    if (!in.tryBytes(length, data)) return warajevoUnexpectedEnd;
    return warajevoOk;
}

int ReadWarajevoPacked(ByteReader& in, size_t packedLength, size_t unpackedLength, RawBytes& data,
                       size_t lastBitByte) {
    data.clear();
    if (!in.has(packedLength)) return warajevoUnexpectedEnd;
    const std::string_view packed = in.view(packedLength);
    if (!UnpackWarajevoBlock(packed, lastBitByte, unpackedLength, data)) {
        data.clear();
        return warajevoUnpackError;
    }
    return warajevoOk;
}

int LoadWarajevoFile(bool sampledAsDirect, TSpectrumFile& doc, std::string_view data,
                     TProgress* progress, int64_t fileSize, const std::string& crcText) {
    (void)progress;
    doc.AddFileTypeBlock(warajevotapefile, crcText, fileSize, true);
    ByteReader in(data);
    TWarajevoHeader header;
    // The file type block is already in the document here, so it stays even when the header is
    // refused.
    if (ReadWarajevoHeader(in, header) != warajevoOk || header.endMarker != -1)
        return warajevoInvalidSignature;

    TClaimedRanges claimed;
    claimed.Claim(0, FileHeaderSize);
    int64_t offset = header.firstBlock;
    // A pass that goes on has claimed at least the 11 bytes of a block header that were free
    // before, so the file size bounds the number of passes. The last block's offset ends the loop;
    // that block's own next pointer is not looked at.
    for (;;) {
        if (offset < 0 || offset >= static_cast<int64_t>(data.size()))
            return warajevoInvalidBlockPointer;
        const size_t start = static_cast<size_t>(offset);
        if (claimed.Overlaps(start, start + BlockHeaderSize)) return warajevoInvalidBlockPointer;
        in.seek(start);
        TWarajevoBlockHeader block;
        if (const int code = ReadWarajevoBlockHeader(in, block); code != warajevoOk) return code;

        RawBytes body;
        if (block.length == WarajevoSampledBlock || block.length == WarajevoPackedBlock) {
            if (const int code = ReadPackedBody(in, body); code != warajevoOk) return code;
        } else {
            if (const int code = ReadWarajevoBytes(in, block.length, body); code != warajevoOk)
                return code;
        }
        // Where a body ends is known only after reading it, so it is tested here, before the block
        // is added.
        if (claimed.Overlaps(start + BlockHeaderSize, in.position()))
            return warajevoInvalidBlockPointer;
        claimed.Claim(start, in.position());

        if (block.length == WarajevoSampledBlock)
            AddWarajevoSampledBlock(doc, sampledAsDirect, block.info, std::move(body));
        else
            AddWarajevoTapeBlock(doc, block.info, std::move(body));

        if (offset == header.lastBlock) return warajevoOk;
        offset = block.nextBlock;
    }
}

void RegisterWarajevoFormat() { RegisterReader(warajevotapefile, ReadWarajevo); }

}  // namespace vc

/*
 * Turns a document's blocks into one self-contained string of bytes and back, and wraps that
 * string with its length for the clipboard. Writing puts down, for each block kept, a fixed record
 * and then its values, data, kept bytes and extra text; reading takes the same parts in the same
 * order, so both loops must change together. Results travel as codes, which the clipboard
 * functions turn into messages. A failed read leaves the blocks added so far in its document,
 * which is why pasting reads into a scratch document first.
 */
#include "model/metafile.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "model/blockformats.h"
#include "model/loaddispatch.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

const char* const MetaFileMessages[6] = {
    "File write error!",
    "Unexpected end of file!",
    "File read error!",
    "Bad VMF signature!",
    "Unknown block or newer VMF version!",
    "Internal error!",
};

std::string MetaFileMessage(int code) {
    // The range test guards the table: code 0 would index the entry before it, while code 5 picks
    // element 4.
    return code >= 1 && code <= 6 ? MetaFileMessages[code - 1] : std::string();
}

namespace {

// Keeps the three numbers of the extra text apart; it cannot be mistaken for a digit or a minus
// sign.
constexpr char ValueSeparator = '\x01';

// Information blocks that only say where the blocks came from; a file save drops them by type
// alone, before their values are read, so a damaged one cannot fail the save.
bool AlwaysLeftOutOfFileSave(blocktypes type) {
    return type == commonversioninfo || type == commonfileinfo;
}

// The FILE TYPE block of a DSK image stays: it carries the image kind.
bool LeftOutOfFileSave(const TSpectrumFile& doc, int index, blocktypes type) {
    if (AlwaysLeftOutOfFileSave(type)) return true;
    if (type != commonfiletypeinfo) return false;
    // The image kind shows only in the block's values, so they are fetched here, after the tests
    // that need the type alone.
    std::string values;
    doc.GetBlockValues(index, values);
    return !SameTextIgnoringCase(values, "Standard DSK") && !SameTextIgnoringCase(values, "Extended DSK");
}

// A decimal integer that fills the whole text and fits 32 bits.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    // from_chars accepts no leading blank or plus sign and reports overflow in ec. Trailing
    // characters show in end: "12x" stops one short and is refused, though value may already hold
    // 12, so callers must go by the result.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int WriteMetaFile(const TSpectrumFile& doc, RawBytes& out, bool all, TProgress* progress) {
    // The writer takes over what out already holds and adds behind it; the clipboard's length
    // prefix relies on that.
    ByteWriter w(std::move(out));
    w.bytes(MetaFileSignature).u8(0x1A).u32le(static_cast<uint32_t>(MetaVersionFromText("1.04")));
    w.fill(16, 0);

    const int count = doc.BlockCount();
    if (progress) progress->SetMax(count > 0 ? count - 1 : 0);
    int result = vmfOk;
    bool firstWritten = true;
    int firstGroup = 0;
    for (int i = 0; i < count; ++i) {
        blocktypes type = noblock;
        if (!all && doc.TryGetBlockType(i, type) && AlwaysLeftOutOfFileSave(type)) {
            if (progress) progress->SetPosition(i + 1);
            continue;
        }
        std::string values;
        int pause = -1;
        // Unreadable values end the whole loop, not just this block. The entries written before it
        // still reach out, so a caller must go by the result code.
        if (!doc.GetBlockValuesAndPause(i, type, values, pause)) {
            result = vmfInternalError;
            break;
        }
        if (all || !LeftOutOfFileSave(doc, i, type)) {
            // Field 5 empty means an information block without length: stored as -1.
            std::string lengthField = GetField(doc.GetBlockRecord(i), 5, '\0');
            int length = lengthField.empty() ? -1 : doc.GetLength(i);
            RawBytes data;
            if (length > 0) {
                data = doc.GetBlockDataString(i);
                // The record never claims more bytes than the buffer holds.
                if (data.size() < static_cast<size_t>(length)) length = static_cast<int>(data.size());
            }
            // A length of 0 differs from -1 here: such a block has no data but may still have kept
            // bytes.
            const std::string_view kept = length >= 0 ? doc.GetDataPastLength(i) : std::string_view();
            int address = doc.GetAddress(i, false);
            int skip = doc.GetSkip(i);
            int targetLength = doc.GetTargetLength(i);
            // Stays empty when address and target length are negative and skip is 0. Otherwise all
            // three are written: an address of 32768 alone gives "32768", "0" and "-1", 10 bytes
            // with the two separators.
            std::string extra;
            if (address >= 0 || skip != 0 || targetLength >= 0)
                extra = std::to_string(address) + ValueSeparator + std::to_string(skip) +
                        ValueSeparator + std::to_string(targetLength);
            if (extra.size() > 255) {  // three 32-bit numbers never come near it
                result = vmfInternalError;
                break;
            }
            int group = doc.GetGroup(i);
            // The base is the first block really written, not the first of the document. Groups 5,
            // 5, 7 are stored as 0, 0, 2.
            if (firstWritten) {
                firstGroup = group;
                firstWritten = false;
            }
            // The reader finds the parts behind the record by these counts alone, so length must
            // already be cut to the data really present.
            w.u16le(type)
                .u32le(static_cast<uint32_t>(length))
                .u32le(static_cast<uint32_t>(pause < 0 ? -1 : pause))
                .u32le(static_cast<uint32_t>(values.size()))
                .u32le(static_cast<uint32_t>(group - firstGroup))
                .u8(static_cast<uint32_t>(extra.size()))
                .u32le(static_cast<uint32_t>(kept.size()))
                .fill(11, 0);
            w.bytes(values);
            if (length > 0) w.bytes(std::string_view(data).substr(0, static_cast<size_t>(length)));
            w.bytes(kept);
            w.bytes(extra);
        }
        if (progress) progress->SetPosition(i + 1);
    }
    out = w.take();
    return result;
}

int ReadMetaFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize, bool addFileInfo, TProgress* progress) {
    // Added before the signature is tested, so these blocks are in the document even when reading
    // then fails.
    if (addFileInfo) doc.AddFileTypeBlock(vmffile, crcText, fileSize, true);
    ByteReader r(data);
    if (!r.has(MetaFileHeaderSize)) return vmfUnexpectedEnd;
    if (r.view(MetaFileSignature.size()) != MetaFileSignature || r.u8() != 0x1A)
        return vmfBadSignature;
    // The version is shown but not compared with anything; a newer file is noticed only when a
    // block type or its values do not fit.
    int version = r.s32le();
    r.skip(16);
    if (addFileInfo) doc.AddInfoBlock(commonversioninfo, {MetaVersionToText(version)}, false);

    if (progress) progress->SetMax(static_cast<int64_t>(data.size()));
    // Stored groups 0, 0, 2, 0 give three groups, since an entry is compared only with the one
    // just before it.
    bool havePrevious = false;
    int previousGroup = -1;
    while (!r.atEnd()) {
        if (!r.has(MetaBlockRecordSize)) return vmfUnexpectedEnd;
        const TMetaBlockHead head = TMetaBlockHead::Read(r);
        const uint16_t type = head.type;
        const int32_t length = head.length;
        const int32_t pause = head.pause;
        const int32_t group = head.group;
        const uint8_t extraLength = head.extraLength;

        // The sign is tested first, because the cast would turn -1 into a huge count.
        if (head.valuesLength < 0 || !r.has(static_cast<size_t>(head.valuesLength))) return vmfUnexpectedEnd;
        std::string values = r.bytes(static_cast<size_t>(head.valuesLength));
        // The sum of both data parts is 64 bits wide, so two large lengths cannot wrap round to a
        // small one that passes.
        if (head.DataSize() > r.remaining()) return vmfUnexpectedEnd;
        const size_t dataLength = static_cast<size_t>(head.DataSize());
        TBlockData blockData;
        if (dataLength > 0) blockData = r.bytes(dataLength);
        if (!r.has(extraLength)) return vmfUnexpectedEnd;
        std::string extra = r.bytes(extraLength);

        std::string text;
        if (type >= BlockTypeCount || !FormatFromValues(values, BlockFormats[type], text))
            return vmfUnknownBlock;

        // Reached only when the whole entry was read and its values fit, so a bad entry adds no
        // half-filled block. The data and the kept bytes go in as one piece and length marks the
        // border: length 10 with 118 kept bytes makes 128 bytes.
        doc.InsertBlock(-1, noblock, {}, pause < 0 ? -1 : pause, std::move(blockData), length,
                        false);
        const int index = doc.BlockCount() - 1;
        doc.SetBlockType(index, static_cast<blocktypes>(type));
        // The text is the name, a zero byte and the info; a second zero byte would end the info.
        // Without any, only the name is set.
        size_t split = text.find('\0');
        doc.SetNameText(index, std::string_view(text).substr(0, split));
        if (split != std::string::npos) {
            std::string_view info = std::string_view(text).substr(split + 1);
            doc.SetInfoText(index, info.substr(0, info.find('\0')));
        }

        if (!extra.empty()) {
            int value = 0;
            if (ParseInt(GetField(extra, 1, ValueSeparator), value)) doc.SetAddress(index, value);
            if (ParseInt(GetField(extra, 2, ValueSeparator), value)) doc.SetSkip(index, value);
            if (ParseInt(GetField(extra, 3, ValueSeparator), value))
                doc.SetTargetLength(index, value);
        }

        // Only equality between neighbouring entries matters: each change starts a new group. The
        // first entry never joins a block that was in the document before.
        if (havePrevious && group == previousGroup)
            doc.JoinLastBlockToPreviousGroup();
        else
            previousGroup = group;
        havePrevious = true;
        if (progress) progress->SetPosition(static_cast<int64_t>(r.position()));
    }
    return vmfOk;
}

TMetaBlockHead TMetaBlockHead::Read(ByteReader& r) {
    // Each read moves the reader on, so the order of these statements is the layout: 2 + 16 + 1 +
    // 4 + 11 = 34 bytes.
    TMetaBlockHead head;
    head.type = r.u16le();
    head.length = r.s32le();
    head.pause = r.s32le();
    head.valuesLength = r.s32le();
    head.group = r.s32le();
    head.extraLength = r.u8();
    head.keptLength = r.u32le();
    r.skip(11);
    return head;
}

std::string MetaVersionToText(int version) {
    // Widened to 64 bits because the smallest int has no positive counterpart. The sign is put
    // back by hand, so -5 gives "-0.05".
    int64_t value = version;
    bool negative = value < 0;
    if (negative) value = -value;
    std::string fraction = std::to_string(value % 100);
    if (fraction.size() < 2) fraction.insert(0, 1, '0');
    return (negative ? "-" : "") + std::to_string(value / 100) + "." + fraction;
}

int MetaVersionFromText(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return -1;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    double value = 0;
    // The fixed format leaves an exponent unread, so "1e2" fails the end test; "inf" does parse
    // and needs the isfinite test.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return -1;
    // Binary fractions are inexact: 1.15 * 100 comes out just below 115, and cutting instead of
    // rounding would give 114.
    double scaled = std::round(value * 100);
    if (scaled < std::numeric_limits<int>::min() || scaled > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(scaled);
}

bool BuildBlockClipboardData(const TSpectrumFile& doc, RawBytes& payload, bool showErrors) {
    // Four bytes are held free for the length, which is known only after writing. payload is
    // assigned on success alone.
    RawBytes stream(4, '\0');
    int code = WriteMetaFile(doc, stream, true, nullptr);
    if (code != vmfOk) {
        if (showErrors) UserInterface().ShowMessage(MetaFileMessage(code));
        return false;
    }
    ByteWriter w(std::move(stream));
    w.patchU32le(0, static_cast<uint32_t>(w.size() - 4));
    payload = w.take();
    return true;
}

bool PasteBlockClipboardData(TSpectrumFile& doc, std::string_view payload, bool showErrors) {
    ByteReader r(payload);
    if (!r.has(4)) return false;
    int32_t length = r.s32le();
    if (length < 0 || !r.has(static_cast<size_t>(length))) return false;
    TSpectrumFile scratch;
    int code = ReadMetaFile(scratch, r.view(static_cast<size_t>(length)), std::string(), 0, false,
                            nullptr);
    if (code != vmfOk) {
        if (showErrors) UserInterface().ShowMessage(MetaFileMessage(code));
        return false;
    }
    // A meta file without blocks is sound but pastes nothing.
    if (scratch.BlockCount() == 0) return false;
    doc.AppendBlocksFrom(scratch, 0, -1);
    return true;
}

}  // namespace vc

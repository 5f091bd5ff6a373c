/*
 * Reads and writes CSW tape recordings and holds the pulse codec behind them. On loading,
 * ReadCSWStream parses the header, adds the description and level to the document if there is one,
 * and hands the rest to ReadCswPulseData, which decodes, checks the count and stores the
 * recording. On saving, WriteCsw gathers the level, the pulses, the rate and the creator from the
 * document and writes nothing until all have passed. Failures travel as result codes, and messages
 * are shown only at the outer level, in ReadCSWStream and SaveCSWFile. The registered adapters at
 * the end link both directions to the format registry.
 */
#include "formats/tape/cswformat.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "formats/tape/tzxwords.h"
#include "model/blockformats.h"
#include "model/blocksearch.h"
#include "model/formatregistry.h"
#include "model/textfields.h"

namespace vc {

const char* const CswFileMessages[13] = {
    "Bad pulse data!",
    "Unexpected end of file!",
    "Uncompressing error!",
    "File read error!",
    "Illegal compression type!",
    "Count of pulses does not match to header info!",
    "Missing pulses!",
    "Bad signature!",
    "File write error!",
    "Bad sampling rate!",
    "Bad signal level!",
    "Missing CSW recording block!",
    "Missing set signal level datablock!",
};

std::string CswMessage(int code) {
    if (code < 2 || code > 14) return {};
    return CswFileMessages[code - 2];
}

namespace {

// These are the 22 characters that ReadCSWStream compares and WriteCsw puts out; the 0x1A after
// them is handled separately.
constexpr std::string_view CswSignature = "Compressed Square Wave";
// Used for the creator field when the document has no description block to take it from.
constexpr std::string_view DefaultCreator = "Vellumcrag";

// Codes 0 and 1 stay silent: success needs no message, and a user who declined already knows.
void ShowCswMessage(bool showErrors, int code) {
    if (showErrors && code >= 2) UserInterface().ShowMessage(CswMessage(code));
}

// The size one zlib stream inflates to, without keeping the output: false for a stream that is
// broken, ends before its end marker (a cut file is never taken for a short recording) or would pass
// the limit.
bool InflatedSize(std::string_view input, size_t limit, size_t& size) {
    size = 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    // zlib counts input in a uInt, so longer input is cut to what fits; a stream that goes on past
    // the cut then fails as incomplete.
    z.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), 0x7FFFFFFF));
    unsigned char scratch[32768];
    int rc = Z_OK;
    // The scratch buffer is overwritten in each round, as only the byte count matters. The limit
    // is tested between rounds, so at most one buffer of 32768 bytes is inflated beyond it.
    while (rc == Z_OK && size <= limit) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        rc = inflate(&z, Z_NO_FLUSH);
        size += sizeof scratch - z.avail_out;
        if (rc == Z_BUF_ERROR) break;  // input used up before the end marker
    }
    inflateEnd(&z);
    // Only the end marker counts as success. Bytes behind it are ignored, and a size equal to the
    // limit is still accepted.
    return rc == Z_STREAM_END && size <= limit;
}

// Inflates one zlib stream straight into a buffer of its exact size: the stream is measured first,
// so the output is allocated once and never copied.
bool Inflate(std::string_view input, size_t limit, RawBytes& output) {
    output.clear();
    size_t size = 0;
    // A stream that inflates to nothing is refused like a broken one.
    if (!InflatedSize(input, limit, size) || size == 0) return false;
    output.resize(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(input.size(), 0x7FFFFFFF));
    z.next_out = reinterpret_cast<Bytef*>(output.data());
    z.avail_out = static_cast<uInt>(size);
    // Z_FINISH asks for the whole stream in one call, which works because the buffer has the
    // measured size. Both the end marker and a full buffer are required, or the output is dropped.
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) output.clear();
    return whole;
}

}  // namespace

int CountCswPulses(std::string_view pulseData, int64_t& count) {
    count = 0;
    const size_t n = pulseData.size();
    const char* p = pulseData.data();
    size_t i = 0;
    int64_t pulses = 0;
    // The bytes 05 00 2C 01 00 00 0A are three pulses of 5, 300 and 10 samples: the 0 uses up
    // itself and the four length bytes after it.
    while (i < n) {
        if (p[i] != 0) {
            ++i;
        } else {
            // Since i is below n, the unsigned subtraction cannot wrap. When the length is cut
            // short, count still tells how many whole pulses came before it.
            if (n - i - 1 < 4) {
                count = pulses;
                return cswBadPulseData;
            }
            i += 5;
        }
        ++pulses;
    }
    count = pulses;
    return cswOk;
}

int DecodeCswPulses(ByteReader& in, int64_t length, int compression, int64_t& count,
                    RawBytes& pulseData, size_t* inflateBudget) {
    pulseData.clear();
    count = 0;
    // No stored bytes means an empty recording, whatever the compression says, and the reader is
    // not moved.
    if (length <= 0) return cswOk;
    if (compression != 1 && compression != 2) return cswIllegalCompression;
    // Length is positive here, so the cast is harmless. The test matters because the length may
    // come from a stated file size larger than the data at hand.
    if (static_cast<uint64_t>(length) > in.remaining()) return cswUnexpectedEnd;
    std::string_view stored = in.view(static_cast<size_t>(length));
    if (compression == 2) {
        // With a budget the caller can share one allowance among several recordings; without one
        // each call has the full CswMaxPulseBytes.
        const size_t limit = inflateBudget ? *inflateBudget : CswMaxPulseBytes;
        if (!Inflate(stored, limit, pulseData)) return cswUncompressError;
        // Only successful inflation is charged; run-length data stored as they are cost nothing.
        if (inflateBudget) *inflateBudget -= pulseData.size();
    } else {
        pulseData.assign(stored);
    }
    return CountCswPulses(pulseData, count);
}

int ReadCswPulseData(ByteReader& in, TSpectrumFile* doc, int64_t length, bool ask,
                     int64_t& sampleRate, RawBytes& pulseData, int64_t statedCount, int compression,
                     int64_t rate) {
    RawBytes decoded;
    int64_t counted = 0;
    const int code = DecodeCswPulses(in, length, compression, counted, decoded, nullptr);
    if (code != cswOk) return code;
    // Files from the Fuse tape tools state the number of run-length bytes instead of the number
    // of pulses; the two differ only by the long pulses, so such a count is taken as agreeing.
    const bool bytesCounted = statedCount == static_cast<int64_t>(decoded.size());
    if (statedCount != -1 && statedCount != counted && !bytesCounted) {
        // Without permission to ask, a disagreeing count is an error rather than a silent load.
        if (!ask) return cswCountMismatch;
        const std::string question = "There are " + std::to_string(counted) +
                                     " pulses in the CSW file, but there\n\nshould be " +
                                     std::to_string(statedCount) + " instead. Load anyway?";
        if (UserInterface().Ask(question, true) != TAnswer::Yes) return cswDeclined;
    }
    // Set only once the data have been accepted, so on any failure the caller's rate keeps its old
    // value.
    sampleRate = rate;
    if (!doc) {
        pulseData = std::move(decoded);
        return cswOk;
    }
    // The document takes the bytes over: a recording may be tens of megabytes.
    const int dataLength = static_cast<int>(decoded.size());
    TBlockData data;
    // The length above had to be taken before this move, which gives the bytes away. An empty
    // recording leaves data as constructed.
    if (!decoded.empty()) data = std::move(decoded);
    // The block gets the counted pulses, not the number the file stated. The rate is the first
    // value, where WriteCsw looks for it again.
    doc->AddBlock(cswrecordingblock, {rate, counted}, std::move(data), dataLength, -1, false);
    return cswOk;
}

int ReadCSWStream(TSpectrumFile* doc, std::string_view data, const std::string& crcText,
                  bool showErrors, int64_t& sampleRate, RawBytes& pulseData, int64_t fileSize) {
    ByteReader in(data);
    int result = cswOk;
    const int64_t end =
        fileSize > 0 ? fileSize : static_cast<int64_t>(data.size());
    try {
        // 25 bytes cover the signature, the 0x1A and the two version bytes, so the reads up to the
        // version cannot run out.
        if (!in.has(25)) {
            result = cswUnexpectedEnd;
        } else if (in.view(22) != CswSignature || in.u8() != 0x1A) {
            result = cswBadSignature;
        } else {
            const int major = in.u8();
            const int minor = in.u8();
            // The document is filled as parsing goes on, so a file that fails further down has
            // already left its type and version there.
            if (doc)
                doc->AddFileTypeAndVersion(cswfile, crcText, fileSize,
                                           std::to_string(major) + "." + std::to_string(minor));
            // Compared as the integer major * 100 + minor: 2.00 and later have the long header.
            if (major * 100 + minor >= 200) {
                // 4 + 4 + 1 + 1 + 1 + 16 = 27 bytes are read before the extension.
                if (!in.has(27)) {
                    result = cswUnexpectedEnd;
                } else {
                    const int64_t rate = in.u32le();
                    const int64_t stated = in.u32le();
                    const int compression = in.u8();
                    const int flags = in.u8();
                    const size_t extension = in.u8();
                    std::string_view creator = in.view(16);
                    // Cuts at the first zero byte. A name that fills all 16 bytes has none; find
                    // then returns npos and the minimum keeps the whole field.
                    creator = creator.substr(0, std::min(creator.find('\0'), creator.size()));
                    if (!in.has(extension)) {
                        result = cswUnexpectedEnd;
                    } else if (compression != 1 && compression != 2) {
                        result = cswIllegalCompression;
                    } else {
                        // Must happen before the position is used below, so that the pulse data
                        // start after the extension. A 1000-byte file with a 4-byte extension has
                        // 1000 - 56 = 944 bytes of them.
                        in.skip(extension);
                        if (doc) {
                            doc->AddInfoBlock(commondescription, {std::string(creator)}, false);
                            doc->AddInfoBlock(cswsetsignallevel, {std::string(LevelTexts[flags & 1])},
                                              false);
                        }
                        // showErrors also serves as the permission to ask, so a load without
                        // messages never puts up the question either.
                        result = ReadCswPulseData(in, doc, end - static_cast<int64_t>(in.position()),
                                                  showErrors, sampleRate, pulseData, stated,
                                                  compression, rate);
                    }
                }
            } else {
                if (!in.has(7)) {
                    result = cswUnexpectedEnd;
                } else {
                    const int64_t rate = in.u16le();
                    const int compression = in.u8();
                    const int flags = in.u8();
                    in.skip(3);
                    if (compression != 1) {
                        result = cswIllegalCompression;
                    } else {
                        if (doc)
                            doc->AddInfoBlock(cswsetsignallevel, {std::string(LevelTexts[flags & 1])},
                                              false);
                        // The short header has no pulse count, so -1 turns the comparison off.
                        result = ReadCswPulseData(in, doc, end - static_cast<int64_t>(in.position()),
                                                  showErrors, sampleRate, pulseData, -1, 1, rate);
                    }
                }
            }
        }
    } catch (const ReadPastEnd&) {
        result = cswUnexpectedEnd;
    }
    // The one place where a reading error is shown; ReadCswPulseData only returns its code, so
    // there is no second message.
    ShowCswMessage(showErrors, result);
    return result;
}

int LoadCSWFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                bool showErrors, int64_t fileSize) {
    int64_t rate = 0;
    RawBytes pulses;
    // Rate and pulses are dropped here because the recording block already holds them.
    return ReadCSWStream(&doc, data, crcText, showErrors, rate, pulses, fileSize);
}

int CompressCSWPulses(std::string_view pulseData, int& compression, int64_t& count,
                      RawBytes& stored) {
    // Starts with the uncompressed form, which stands if zlib fails or there are no pulses.
    stored.assign(pulseData);
    compression = 1;
    count = 0;
    if (pulseData.empty()) return cswOk;
    const int code = CountCswPulses(pulseData, count);
    if (code != cswOk) return code;
    if (count == 0) return cswMissingPulses;
    // compressBound gives the largest size compress can need, so the buffer cannot be too small;
    // compress then sets size to the bytes really used.
    uLongf size = compressBound(static_cast<uLong>(pulseData.size()));
    RawBytes packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                 reinterpret_cast<const Bytef*>(pulseData.data()),
                 static_cast<uLong>(pulseData.size())) == Z_OK &&
        size > 0) {
        packed.resize(size);
        stored = std::move(packed);
        compression = 2;
    }
    return cswOk;
}

namespace {

int FirstBlockOfType(const TSpectrumFile& doc, blocktypes wanted) {
    int index = -1;
    return FindBlockOfType(doc, 0, wanted, index) ? index : -1;
}

// Takes the first block of each wanted type. otherBlocks is set before any check, so it holds even
// when saving fails.
int WriteCsw(TSpectrumFile& doc, ByteWriter& out, bool& otherBlocks) {
    otherBlocks = HasOtherBlocks(doc, {cswsetsignallevel, cswrecordingblock, commondescription});
    const int levelIndex = FirstBlockOfType(doc, cswsetsignallevel);
    if (levelIndex < 0) return cswMissingSignalLevel;
    std::string values;
    doc.GetBlockValues(levelIndex, values);
    int level;
    // The level is stored as text, so it is matched against the same LevelTexts the reader put
    // into the block, in any letter case.
    if (SameTextIgnoringCase(values, LevelTexts[0]))
        level = 0;
    else if (SameTextIgnoringCase(values, LevelTexts[1]))
        level = 1;
    else
        return cswBadSignalLevel;

    const int recordingIndex = FirstBlockOfType(doc, cswrecordingblock);
    if (recordingIndex < 0) return cswMissingRecording;
    const RawBytes* data = doc.GetBlockData(recordingIndex);
    std::string_view pulses;
    // The block's length may differ from the size of its data. A negative length counts as 0
    // instead of turning into a huge size_t, and substr stops at the end of the data.
    if (data) pulses = std::string_view(*data).substr(0, std::max(0, doc.GetLength(recordingIndex)));
    int compression = 1;
    int64_t count = 0;
    RawBytes stored;
    int code = CompressCSWPulses(pulses, compression, count, stored);
    if (code != cswOk) return code;
    doc.GetBlockValues(recordingIndex, values);
    // A missing or unreadable rate becomes -1 and is refused below.
    const int32_t rate = StrToIntDefault(GetField(values, 1, '\x01'), -1);
    if (rate < 0) return cswBadSampleRate;

    std::string creator(DefaultCreator);
    const int descriptionIndex = FirstBlockOfType(doc, commondescription);
    if (descriptionIndex >= 0 && doc.GetBlockValues(descriptionIndex, values)) creator = values;
    // The field is exactly 16 bytes wide: longer text is cut, shorter text is padded with zero
    // bytes.
    creator.resize(16, '\0');

    // From here on nothing can be refused, so a failed save leaves out as it was. Version 2.00 is
    // written with an extension length of 0, which puts the pulse data at offset 52.
    out.bytes(CswSignature).u8(0x1A).u8(2).u8(0);
    out.u32le(static_cast<uint32_t>(rate));
    out.u32le(static_cast<uint32_t>(count));
    out.u8(static_cast<uint32_t>(compression)).u8(static_cast<uint32_t>(level)).u8(0);
    out.bytes(creator);
    out.bytes(stored);
    return cswOk;
}

// Any code but 0 counts as not loaded, including a file the user declined.
bool ReadCsw(TLoadRequest& request) {
    return LoadCSWFile(request.doc, request.data, request.crcText, request.showErrors,
                       request.size) == 0;
}

int WriteCswRequest(TSaveRequest& request) {
    // The request's buffer is lent to the writer and put back afterwards, on failure too.
    ByteWriter out(std::move(request.out));
    const int code = SaveCSWFile(request.doc, out, request.blocksLeftOut, request.showErrors);
    request.out = out.take();
    return code;
}

}  // namespace

int SaveCSWFile(TSpectrumFile& doc, ByteWriter& out, bool& otherBlocks, bool showErrors) {
    const int code = WriteCsw(doc, out, otherBlocks);
    ShowCswMessage(showErrors, code);
    return code;
}

void RegisterCswFormat() {
    RegisterReader(cswfile, ReadCsw);
    RegisterWriter(cswfile, WriteCswRequest);
}

}  // namespace vc

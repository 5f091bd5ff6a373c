/*
 * Converts between the block list of a document and three TR-DOS containers: TRD disk images, SCL
 * archives and single Hobeta files. Loading turns each catalogue record into a typed header block
 * followed by a body block, through AddTrdHeaderBlock and AddDiskBodyBlock. Saving runs the other
 * way: CollectTrdFiles pairs headers with bodies and rejects duplicates, then SaveTrd, SaveScl or
 * SaveHobeta lays the files out and appends the result to the caller's stream. The 15-byte record
 * kept as the header block's data is the link between both directions. Problems travel as numeric
 * codes, with dfOk for success, and the public functions pass them to a reporting helper.
 */
#include "formats/disk/trdformat.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

#include "formats/disk/diskcollect.h"
#include "formats/disk/diskdocument.h"
#include "formats/disk/trdimage.h"
#include "model/binaryarray.h"
#include "model/diskinfo.h"
#include "model/formatregistry.h"

namespace vc {

namespace {

// Used for SCL and Hobeta bodies only; SaveTrd takes the block size from the image.
constexpr int SectorBytes = 256;
// 159 tracks of 16 sectors: the most a connected print file can take outside a disk image.
constexpr int64_t StreamConnectedLength = 651264;

// Reading past the end gives 0, so a short record needs no length check by the caller.
uint8_t At(std::string_view bytes, size_t index) { return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0; }
// Low byte first: bytes 34h 12h give 1234h.
uint16_t Word(std::string_view bytes, size_t at) { return static_cast<uint16_t>(At(bytes, at) | (At(bytes, at + 1) << 8)); }

// '#', digits and capitals are shown in quotes, other codes in decimal: 'B' gives "B" with its
// quotes, 'a' gives #97. TypeFromText reads both forms back.
std::string TypeText(uint8_t c) {
    if (c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return std::string{'"', static_cast<char>(c), '"'};
    return "#" + std::to_string(c);
}

// The code a custom header's type text names, -1 when it names none.
int TypeFromText(const std::string& text) {
    // Any single character is accepted between the quotes, also one that TypeText would have
    // written as a number.
    if (text.size() == 3 && text.front() == '"' && text.back() == '"') return static_cast<uint8_t>(text[1]);
    if (text.size() >= 2 && text[0] == '#') {
        int value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            // The range test stands before the multiplication, so value never passes 2559 and a
            // long row of digits cannot overflow. "#256" leaves the loop as 256 and is refused
            // below.
            if (text[i] < '0' || text[i] > '9' || value > 255) return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value <= 255 ? value : -1;
    }
    return -1;
}

// These lists say which block types may supply the body after each kind of header; CollectTrdFile
// passes the chosen one to TakeDiskBody.
const Tblockarray ProgramBodies{standardblock, fragmentblock, programblock, varsblock};
const Tblockarray ArrayBodies{standardblock, fragmentblock};
const Tblockarray CodeBodies{standardblock, fragmentblock, romblock,   screensblock, sysvarblock, channelblock,
                             programblock,  varsblock,     stacksblock, mcodeblock,  udgblock};
const Tblockarray ScreenBodies{standardblock, fragmentblock, screensblock};
const Tblockarray PrintBodies{standardblock, fragmentblock, romblock,    screensblock,     sysvarblock,
                              channelblock,  programblock,  varsblock,   stacksblock,      mcodeblock,
                              udgblock,      extendeddatablock, extendedfragmentblock};

// Builds one file from the header block at index and the body after it, and adds it to the list.
// The expected body length comes from the header's displayed values, while the file's record is
// the header block's raw data. index is passed on by reference to TakeDiskBody, so the caller's
// walk shares the position. Nothing is added to the list unless the result is dfOk.
uint8_t CollectTrdFile(const TSpectrumFile& doc, int& index, blocktypes type, Tcommondiskfiles& list,
                       int64_t largestConnectedLength) {
    // A header in the last place has no block left to be its body.
    if (index + 1 >= doc.BlockCount()) return 17;
    std::vector<std::string> v;
    if (!HeaderValues(doc, index, type, v)) return dfInternalError;
    int64_t expected = 0;
    // Byte and custom headers keep this default; the other cases replace it.
    const Tblockarray* accepted = &CodeBodies;
    int autostart = -1;
    switch (type) {
        case trdprogramheader:
        case trdprogramlineheader:
            expected = ProgramHeaderLength(v, type == trdprogramlineheader);
            if (expected < 0) return 10;
            accepted = &ProgramBodies;
            break;
        case trdnumheader:
        case trdalphaheader: {
            const bool alpha = type == trdalphaheader;
            expected = ArrayHeaderLength(v, alpha);
            if (expected < 0) return alpha ? 12 : 11;
            accepted = &ArrayBodies;
            break;
        }
        case trdbyteheader:
            expected = BytesHeaderLength(v);
            if (expected < 0) return 13;
            break;
        case trdscreensheader:
            // A screen header shows only a name, so the length is fixed here; AddTrdHeaderBlock
            // picks this type just for start 16384 and length 6912.
            expected = 6912;
            accepted = &ScreenBodies;
            break;
        // The values follow the order AddTrdHeaderBlock writes: 1 type, 2 length, 3 start, 4 the
        // last word or "none". "none" becomes -1, which passes the range test but later adds no
        // trailer to the body.
        case trdcustomheader: {
            const int code = TypeFromText(ValueText(v, 1));
            const std::string p2 = ValueText(v, 4);
            const int param2 = p2 == "none" ? -1 : ValueNumber(v, 4);
            if (code < 0 || !In16(ValueNumber(v, 2)) || !In16(ValueNumber(v, 3)) || param2 < -1 || param2 > 65535)
                return 14;
            expected = ValueNumber(v, 2);
            autostart = param2;
            break;
        }
        case trdprintheader: {
            const std::string extent = ValueText(v, 1);
            const int64_t length = ValueNumber(v, 2);
            // A connected file can be longer than 65535 bytes, so its limit is the caller's: the
            // image size for TRD, StreamConnectedLength for SCL and Hobeta. A single part needs an
            // extent number 0..255 and a 16-bit length.
            if (extent == "Connected") {
                if (length < 0 || length > largestConnectedLength) return 15;
            } else {
                const int e = ValueNumber(v, 1);
                if (e < 0 || e > 255 || !In16(static_cast<int>(length))) return 15;
            }
            expected = length;
            accepted = &PrintBodies;
            break;
        }
        default: return dfInternalError;
    }
    const RawBytes* data = doc.GetBlockData(index);
    // The record is copied whole into the file, so it must have exactly the 15 bytes that
    // AddTrdHeaderBlock stores.
    if (!data || data->size() != 15) return 19;
    RawBytes body;
    uint8_t state = 1;
    if (const uint8_t code = TakeDiskBody(doc, index, *accepted, expected, true, body, state)) return code;
    // The rest of the last sector follows the last block taken (the variables of an exploded program).
    const std::string_view rest = doc.GetDataPastLength(index);
    // A complete custom file gets its last parameter back as four bytes behind the body: 10 is
    // stored as 80 AA 0A 00. A body in any other state is left as it is, since the trailer belongs
    // right after the full data.
    if (state == 1 && autostart >= 0 && autostart <= 65535) {
        body.push_back('\x80');
        body.push_back('\xAA');
        body.push_back(static_cast<char>(autostart & 0xFF));
        body.push_back(static_cast<char>(autostart >> 8));
    }
    // The file keeps just two states: 1 for a complete body, 2 for everything else. The block list
    // is empty until a save routine places the file.
    auto file = std::make_unique<TTRDFile>(*data, std::move(body), state == 1 ? 1 : 2, Tblocknumbers{});
    file->SectorRest.assign(rest);
    list.Add(std::move(file));
    return dfOk;
}

// Depends on the enumeration order: the TRD header types must stay together, with trdprogramheader
// first and trdprintheader last.
bool IsTrdHeaderType(blocktypes type) { return type >= trdprogramheader && type <= trdprintheader; }

// The cast is unchecked, so the list must hold TTRDFile objects only.
TTRDFile& TrdFile(const Tcommondiskfiles& list, int i) { return *static_cast<TTRDFile*>(list.Items(i)); }

// Writes the files into a copy of the image's bytes in this order: bodies, catalogue, disk
// information. Bodies go first because the counts of free sectors depend on where they ended up.
// When space or entries run out, freeAmount and neededAmount carry the figures for the message, in
// bytes or in entries.
uint8_t SaveTrd(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, TProgress* progress, int64_t& freeAmount,
                int64_t& neededAmount) {
    int type = 0;
    TDiskFormatValues v;
    if (!GetTrdFormat(doc, type, v)) return 21;
    auto* image = dynamic_cast<TTRDimage*>(doc.DiskImage());
    bool matches = false;
    // An image of the same geometry and format is reused, so bytes that the save does not
    // overwrite survive. Otherwise it is replaced by a new one, after confirmation if the document
    // already has an image.
    if (image) {
        matches = image->GetGeometry() == type && SameDiskFormat(*image, v, 0);
    }
    if (!matches) {
        if (doc.DiskImage() && !ConfirmImageReplacement()) return dfCancelled;
        NewTrdImage(doc, type);
        image = static_cast<TTRDimage*>(doc.DiskImage());
        image->ReadDirectory();
    }
    RawBytes bytes;
    image->GetImageBytes(bytes);
    int sc = 0, ss = 0;
    const int blockSize = image->BlockSize();
    const int directorySize = image->DirectorySize(sc, ss);
    // The image must reach beyond track 0 and the directory, or there is no room for any file
    // data.
    if (bytes.empty() || blockSize <= 0 || directorySize < image->EntrySize() ||
        static_cast<int64_t>(bytes.size()) <= image->AreaOffset(1) + directorySize)
        return dfWriteError;

    Tcommondiskfiles list;
    if (const uint8_t code = CollectTrdFiles(list, doc, blocksLeftOut, progress, static_cast<int64_t>(bytes.size())))
        return code;

    const int32_t blocks = static_cast<int32_t>(bytes.size() / static_cast<size_t>(blockSize));
    TBinaryArray used(0, blocks - 1);
    // Bits are numbered from the start of the image, track 0 included. Marking its sectors as used
    // keeps file bodies off the catalogue and the disk information.
    for (int32_t b = 0; b < image->SectorsPerTrack(); ++b) used.SetBit(b, true);
    uint8_t code = dfOk;
    // The first file without room decides the answer: the files after it are not placed.
    for (int i = 0; i < list.Count() && code == dfOk; ++i) {
        TTRDFile& file = TrdFile(list, i);
        RawBytes body;
        BuildTrdFileBody(file, false, file.Status != 1, body);
        // Rounds up: with 256-byte blocks a body of 300 bytes takes (300 + 255) / 256 = 2 sectors.
        const int32_t sectors = static_cast<int32_t>((body.size() + blockSize - 1) / blockSize);
        file.SetBlockCount(sectors, 0);
        int32_t start = 0;
        // A file needs one unbroken run of free sectors, so this can fail even when enough sectors
        // are free in total.
        if (!used.FindRun(false, sectors, start, 0, -1)) {
            if (code == dfOk) {
                freeAmount = int64_t{used.CountBits(false, 0, blocks - 1)} * blockSize;
                neededAmount = int64_t{sectors} * blockSize;
                code = dfNotEnoughSpace;
            }
            continue;
        }
        for (int32_t k = 0; k < sectors; ++k) {
            used.SetBit(start + k, true);
            file.SetBlock(k, start + k);
            const size_t at = static_cast<size_t>(start + k) * static_cast<size_t>(blockSize);
            // The last slice may be shorter than a block; only its own bytes are replaced, and the
            // rest of that sector keeps what the image had.
            const RawBytes slice = body.substr(static_cast<size_t>(k) * blockSize, static_cast<size_t>(blockSize));
            if (at + slice.size() > bytes.size()) {
                if (code == dfOk) code = dfInternalError;
                break;
            }
            bytes.replace(at, slice.size(), slice);
        }
    }
    if (code != dfOk) return code;
    int32_t firstFree = 0;
    // On a full disk v.Blocks stands in, which makes the free sector count below come out as 0.
    if (!used.FindBit(false, firstFree, 0, blocks - 1)) firstFree = v.Blocks;

    int needed = 0;
    // A connected print file needs more than one entry, so entries are summed instead of counting
    // files.
    for (int i = 0; i < list.Count(); ++i) needed += TrdCatalogueEntriesNeeded(TrdFile(list, i));
    const int entryCount = image->EntryCount();
    if (needed > entryCount || static_cast<int64_t>(entryCount) * image->EntrySize() > static_cast<int64_t>(bytes.size())) {
        freeAmount = entryCount;
        neededAmount = needed;
        return dfNotEnoughEntries;
    }
    for (int e = 0; e < entryCount; ++e) {
        // Entries are 16 bytes each from the start of the image. A zero first byte marks an entry
        // as free; those not rewritten below stay free, whatever their other bytes hold.
        bytes[static_cast<size_t>(e) * 16] = '\0';
        image->SetStatus(e, de_free);
    }
    int written = 0, deleted = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TTRDFile& file = TrdFile(list, i);
        RawBytes entries;
        if (const uint8_t c = BuildTrdCatalogueEntries(file, entries)) return c;
        if (entries.empty()) {
            freeAmount = entryCount;
            neededAmount = needed;
            return dfNotEnoughEntries;
        }
        // Each entry of a file gets the file's state, so the parts of a connected print file are
        // marked alike.
        for (size_t k = 0; k + 16 <= entries.size(); k += 16) {
            if (written >= entryCount) return dfInternalError;
            bytes.replace(static_cast<size_t>(written) * 16, 16, entries, k, 16);
            image->SetStatus(written, file.Status == 1 ? de_fileok : de_filebroken);
            ++written;
            // A first name byte of 1 marks a deleted file. It still takes an entry, so it is
            // counted in written as well.
            if (At(file.Record, 0) == 1) ++deleted;
        }
    }
    // The disk information is in the ninth 256-byte sector of track 0: 8 x 256 = 2048.
    const size_t sys = 2048;
    bytes[sys + 0xE4] = static_cast<char>(written & 0xFF);
    bytes[sys + 0xF4] = static_cast<char>(deleted & 0xFF);
    // The first free place is split into sector and track at 16 sectors per track: 40 gives sector
    // 8, track 2.
    bytes[sys + 0xE1] = static_cast<char>(firstFree % 16);
    bytes[sys + 0xE2] = static_cast<char>(firstFree / 16);
    bytes[sys + 0xE7] = 16;
    const int32_t freeSectors = v.Blocks - firstFree;
    // Low byte first: with v.Blocks 2560 and firstFree 40 the count is 2520, stored as D8 09.
    bytes[sys + 0xE5] = static_cast<char>(freeSectors & 0xFF);
    bytes[sys + 0xE6] = static_cast<char>((freeSectors >> 8) & 0xFF);
    image->Assign(list);
    // Until here the changed bytes were only in the local copy; error returns above drop it.
    image->SetImageBytes(bytes);
    RawBytes out;
    code = SaveTrdImageToStream(*image, out);
    // Appended on success only, so a failed save adds nothing to the caller's stream.
    if (code == dfOk) stream += out;
    return code;
}

// The body of a file in whole sectors and its catalogue entries for SCL and Hobeta files, where
// the sectors follow each other from 0.
uint8_t StreamFileParts(TTRDFile& file, RawBytes& body, RawBytes& entries, int& sectors) {
    // The body comes back filled up to whole sectors here, so the division below has no remainder.
    BuildTrdFileBody(file, true, file.Status != 1, body);
    sectors = static_cast<int>(body.size() / SectorBytes);
    const bool connected = TrdCatalogueEntriesNeeded(file) > 1;
    // One entry counts its sectors in one byte; a longer body would be stored cut.
    if (!connected && sectors > 255) return dfBadFileLength;
    // Numbers from 0 stand in for disk positions; neither SCL nor Hobeta stores the bytes of the
    // entry that hold them.
    file.SetBlockCount(sectors, 0);
    for (int k = 0; k < sectors; ++k) file.SetBlock(k, k);
    return BuildTrdCatalogueEntries(file, entries);
}

// Output order: signature, entry count, all entries, all bodies in the same order, then the
// checksum. Everything is built in local buffers and appended at the end, so an error leaves the
// stream as it was.
uint8_t SaveScl(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, TProgress* progress, int64_t& freeAmount,
                int64_t& neededAmount) {
    Tcommondiskfiles list;
    if (const uint8_t code = CollectTrdFiles(list, doc, blocksLeftOut, progress, StreamConnectedLength)) return code;
    int count = 0;
    for (int i = 0; i < list.Count(); ++i) count += TrdCatalogueEntriesNeeded(TrdFile(list, i));
    // The count has to fit in the single byte after the signature.
    if (count > 255) {
        freeAmount = 255;
        neededAmount = count;
        return dfNotEnoughEntries;
    }
    RawBytes entries, bodies;
    for (int i = 0; i < list.Count(); ++i) {
        RawBytes body, fileEntries;
        int sectors = 0;
        if (const uint8_t code = StreamFileParts(TrdFile(list, i), body, fileEntries, sectors)) return code;
        if (fileEntries.empty()) {
            freeAmount = 255;
            neededAmount = count;
            return dfNotEnoughEntries;
        }
        for (size_t k = 0; k + 16 <= fileEntries.size(); k += 16) {
            if (entries.size() / 14 >= 255) return dfInternalError;
            // An SCL entry is the first 14 bytes of the 16-byte catalogue entry, ending with the
            // sector count. The last two are dropped, as the position of a body follows from the
            // counts before it.
            entries.append(fileEntries, k, 13);
            entries.push_back(fileEntries[k + 13]);
        }
        bodies += body;
    }
    // The count of the entries written: a broken print file may have fewer parts than its length says.
    RawBytes out = "SINCLAIR";
    out.push_back(static_cast<char>(entries.size() / 14));
    out += entries;
    out += bodies;
    // The sum covers all bytes before it, signature and count included, and is stored as 32 bits,
    // low byte first.
    uint32_t sum = 0;
    AddByteSum(sum, out);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((sum >> (8 * k)) & 0xFF));
    stream += out;
    return dfOk;
}

// The format holds one file with one catalogue entry, so any other number of files, or a connected
// print file, gives code 28.
uint8_t SaveHobeta(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut) {
    Tcommondiskfiles list;
    if (const uint8_t code = CollectTrdFiles(list, doc, blocksLeftOut, nullptr, StreamConnectedLength)) return code;
    if (list.Count() != 1 || TrdCatalogueEntriesNeeded(TrdFile(list, 0)) != 1) return 28;
    RawBytes body, entries;
    int sectors = 0;
    if (const uint8_t code = StreamFileParts(TrdFile(list, 0), body, entries, sectors)) return code;
    if (entries.size() != 16) return dfWriteError;
    // The 17-byte header is 13 bytes of the entry, a zero, the sector count and the checksum. The
    // checksum covers the first 15 bytes, so it must be taken after the zero and the count are
    // added. LoadHobetaFile tests the same layout.
    RawBytes header = entries.substr(0, 13);
    header.push_back('\0');
    header.push_back(static_cast<char>(sectors));
    const int checksum = HobetaChecksum(header, 15);
    header.push_back(static_cast<char>(checksum & 0xFF));
    header.push_back(static_cast<char>((checksum >> 8) & 0xFF));
    stream += header + body;
    return dfOk;
}

bool ReadTrdRequest(TLoadRequest& r) {
    return LoadTRDFile(r.doc, r.data, r.crcText, r.size, r.showErrors, r.progress) == 0;
}
bool ReadSclRequest(TLoadRequest& r) {
    return LoadSCLFile(r.doc, r.data, r.crcText, r.size, r.showErrors, r.progress) == 0;
}
bool ReadHobetaRequest(TLoadRequest& r) {
    // One reader serves the three Hobeta kinds; the kind only selects the text shown, with "$D"
    // for what is neither BASIC nor code.
    const char* text = r.kind == hobetabasicfile ? "$B" : r.kind == hobetacodefile ? "$C" : "$D";
    return LoadHobetaFile(true, text, r.doc, r.data, r.crcText, r.size, r.showErrors) == 0;
}
int WriteTrdRequest(TSaveRequest& r) { return SaveTRDFile(r.doc, r.out, r.blocksLeftOut, r.showErrors, r.progress); }
int WriteSclRequest(TSaveRequest& r) { return SaveSCLFile(r.doc, r.out, r.blocksLeftOut, r.showErrors, r.progress); }
int WriteHobetaRequest(TSaveRequest& r) { return SaveHobetaFile(r.doc, r.out, r.blocksLeftOut, r.showErrors); }

}  // namespace

// Each byte counts 257 times and its index is added once; the low 16 bits are the result. Bytes 1,
// 2 give 257 + 514 + 1 = 772. It stops at the end of the data when count is larger.
int HobetaChecksum(std::string_view bytes, int count) {
    uint32_t sum = 0;
    for (int i = 0; i < count && i < static_cast<int>(bytes.size()); ++i)
        sum += 257u * static_cast<uint8_t>(bytes[static_cast<size_t>(i)]) + static_cast<uint32_t>(i);
    return static_cast<int>(sum & 0xFFFF);
}

// Adds to the sum passed in, so a checksum can be built over several pieces; the caller sets the
// start value.
void AddByteSum(uint32_t& sum, std::string_view bytes) {
    for (char c : bytes) sum += static_cast<uint8_t>(c);
}

// Chooses the most specific header type that the record fits and adds it with the raw record as
// data. Bytes 0-7 are the name, 8 the type, followed by three words at 9, 11 and 13. Records of
// any other length than 15 are ignored.
void AddTrdHeaderBlock(const std::string& name, TSpectrumFile& doc, RawBytes record, int length) {
    if (length != 15 || record.size() != 15) return;
    const uint8_t typeChar = At(record, 8);
    const int w1 = Word(record, 9), w2 = Word(record, 11), w3 = Word(record, 13);
    const uint8_t arrayByte = At(record, 14);
    blocktypes type = trdcustomheader;
    TBlockArgs args;
    if (typeChar == 'B') {
        // For BASIC the first word is the length with variables and the second without: 120 and
        // 100 give 20 bytes of variables. The difference is held at 0 if the second is larger.
        const int64_t vars = std::max(w1 - w2, 0);
        if (w3 != 0) {
            type = trdprogramlineheader;
            args = {name, int64_t{w3}, int64_t{w2}, vars};
        } else {
            type = trdprogramheader;
            args = {name, int64_t{w2}, vars};
        }
    } else if (typeChar == 'C') {
        if (w1 == 16384 && w2 == 6912) {
            type = trdscreensheader;
            args = {name};
        } else {
            type = trdbyteheader;
            args = {name, int64_t{w1}, int64_t{w2}};
        }
    } else if (typeChar == 'D' && (arrayByte & 31) >= 1 && (arrayByte & 31) <= 26 &&
               ((arrayByte >> 6) == 2 || (arrayByte >> 6) == 3)) {
        // The array byte holds the letter in bits 0-4 and the kind in bits 6-7: C1h gives a$(),
        // 82h gives b(). A 'D' record whose byte fits neither kind falls through to a custom
        // header.
        const char letter = static_cast<char>('a' + (arrayByte & 31) - 1);
        const bool alpha = (arrayByte >> 6) == 3;
        type = alpha ? trdalphaheader : trdnumheader;
        args = {name, std::string(1, letter) + (alpha ? "$()" : "()"), int64_t{w2}};
    } else if (typeChar == '#') {
        type = trdprintheader;
        // The length needs two words for print files: w2 = 904 and w3 = 1 give 66440. It counts as
        // connected only when both extent bytes are 0 and the length is over 4096.
        const int64_t length = int64_t{w2} + 65536 * int64_t{w3};
        const bool connected = At(record, 9) == 0 && At(record, 10) == 0 && length > 4096;
        args = {name, connected ? std::string("Connected") : std::to_string(At(record, 9)), length};
    } else {
        // The length w2 stands before w1 here; CollectTrdFile reads the values back by these
        // positions.
        args = {name, TypeText(typeChar), int64_t{w2}, int64_t{w1}, w3 == 0 ? std::string("none") : std::to_string(w3)};
    }
    doc.AddBlock(type, args, std::move(record), 15, -1, false);
}

// Reads one body for SCL and Hobeta. entry supplies the 13 bytes of name, type and two words; the
// last word of the record starts as zero.
uint8_t ReadTrdStreamFile(ByteReader& in, TSpectrumFile& doc, std::string_view entry, int sectors) {
    const size_t length = static_cast<size_t>(sectors) * SectorBytes;
    if (!in.has(length)) return 24;
    RawBytes body = in.bytes(length);
    RawBytes record(entry.substr(0, 13));
    record.resize(15, '\0');
    uint8_t state = 1;
    const char type = record[8];
    RawBytes rest;
    // The body length is in the word at 9 for BASIC, where it includes the variables, and at 11
    // for other types.
    CheckTrdFileBody(record, body, Word(record, type == 'B' ? 9 : 11), state, type == 'B' || type == 'D', &rest);
    // This test follows the read on purpose: a deleted file adds no blocks, but its sectors must
    // be consumed or the next SCL file would start in the wrong place.
    if (At(record, 0) == 1) return dfOk;
    AddTrdHeaderBlock(record.substr(0, 8), doc, record, 15);
    AddDiskBodyBlock(doc, body, state == 1, rest);
    return dfOk;
}

uint8_t CollectTrdFiles(Tcommondiskfiles& list, const TSpectrumFile& doc, bool& blocksLeftOut, TProgress* progress,
                        int64_t largestConnectedLength) {
    blocksLeftOut = false;
    const uint8_t code = WalkDiskBlocks(doc, blocksLeftOut, progress, false, [&](int& i, blocktypes type) {
        // -1 tells the walk that the block is not a TRD header; any other value is the result of
        // collecting a file there.
        return IsTrdHeaderType(type) ? int{CollectTrdFile(doc, i, type, list, largestConnectedLength)} : -1;
    });
    if (code != dfOk) return code;
    std::set<RawBytes> keys;
    for (int i = 0; i < list.Count(); ++i) {
        const RawBytes& r = TrdFile(list, i).Record;
        RawBytes key = r.substr(0, 8);
        // Files clash when name and type are both equal. Print files also compare their extent
        // byte, so parts 0 and 1 under one name may stand side by side.
        if (At(r, 8) == '#')
            key += " (#" + std::to_string(At(r, 9)) + ")";
        else
            key += std::string(" (") + r[8] + ")";
        if (!keys.insert(key).second) return 20;
    }
    return dfOk;
}

uint8_t LoadTRDFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t size,
                    bool showErrors, TProgress* progress) {
    doc.FreeDiskImage();
    uint8_t code = dfOk;
    try {
        auto owned = std::make_unique<TTRDimage>();
        TTRDimage* image = owned.get();
        // The document owns the image from here on and image is just a borrowed pointer, valid
        // until FreeDiskImage below drops it after a failure.
        doc.SetDiskImage(std::move(owned));
        code = image->LoadFromStream(stream);
        if (code == dfOk) {
            doc.AddFileTypeBlock(trdfile, crcText, size, true);
            const TDiskFormatValues v = DiskFormatValuesOf(*image, 0);
            AddTrdFormatBlocks(doc, image->GetGeometry(), v);
            if (!image->VolumeLabel.empty()) doc.AddInfoBlock(volumelabel, {image->VolumeLabel}, false);
            image->ReadDirectory();
            // Joining comes before the loop and the progress range, since both use the number of
            // files it leaves.
            JoinConnectedPrintFiles(*image);
            SetProgressMax(progress, image->Count());
            SetProgressPosition(progress, 0);
            for (int i = 0; i < image->Count(); ++i) {
                const TTRDFile& file = TrdFile(*image, i);
                if (At(file.Record, 0) != 1) {
                    // Only the displayed name loses its trailing spaces and control codes; the
                    // record passed on keeps all 8 bytes.
                    std::string name = file.Record.substr(0, 8);
                    while (!name.empty() && static_cast<uint8_t>(name.back()) <= 32) name.pop_back();
                    AddTrdHeaderBlock(name, doc, file.Record.substr(0, 15), 15);
                    AddDiskBodyBlock(doc, file.Data, file.Status == 1, file.SectorRest);
                }
                SetProgressPosition(progress, i + 1);
            }
        }
    } catch (const std::exception&) {
        code = dfReadError;
    }
    if (code != dfOk) doc.FreeDiskImage();
    return ReportDiskFormatResult(code, showErrors);
}

uint8_t LoadSCLFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t size,
                    bool showErrors, TProgress* progress) {
    doc.AddFileTypeBlock(sclfile, crcText, size, true);
    uint8_t code = dfOk;
    try {
        ByteReader in(stream);
        if (!in.has(9)) return ReportDiskFormatResult(26, showErrors);
        const std::string_view head = in.view(9);
        if (head.substr(0, 8) != "SINCLAIR") return ReportDiskFormatResult(27, showErrors);
        const int count = At(head, 8);
        // Half of the progress is for the entries, half for the bodies.
        SetProgressMax(progress, 2 * count);
        std::vector<std::string_view> entries;
        // All entries stand before the first body, so they are collected first. They are views
        // into stream, not copies, and need it to stay in place until the bodies are read.
        for (int i = 0; i < count; ++i) {
            if (!in.has(14)) return ReportDiskFormatResult(26, showErrors);
            entries.push_back(in.view(14));
            SetProgressPosition(progress, i + 1);
        }
        for (int i = 0; i < count && code == dfOk; ++i) {
            code = ReadTrdStreamFile(in, doc, entries[static_cast<size_t>(i)], At(entries[static_cast<size_t>(i)], 13));
            SetProgressPosition(progress, count + i + 1);
        }
    } catch (const std::exception&) {
        code = dfReadError;
    }
    return ReportDiskFormatResult(code, showErrors);
}

uint8_t LoadHobetaFile(bool addTypeBlocks, const std::string& formatText, TSpectrumFile& doc,
                       std::string_view stream, const std::string& crcText, int64_t size, bool showErrors) {
    // Without type blocks only the header and body of the file are added to the document.
    if (addTypeBlocks) {
        std::string upper = formatText;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        doc.AddInfoBlock(commonfiletypeinfo, {std::string("Hobeta TR-DOS file")}, false);
        doc.AddInfoBlock(commonfileinfo, {upper, crcText, size}, false);
    }
    uint8_t code = dfOk;
    try {
        ByteReader in(stream);
        if (!in.has(17)) return ReportDiskFormatResult(26, showErrors);
        const std::string_view head = in.view(17);
        // Byte 13 must be zero and the word at 15 must match the checksum of the first 15 bytes;
        // both are tested before anything of the body is read.
        if (At(head, 13) != 0 || Word(head, 15) != HobetaChecksum(head, 15)) return ReportDiskFormatResult(25, showErrors);
        code = ReadTrdStreamFile(in, doc, head.substr(0, 13), At(head, 14));
    } catch (const std::exception&) {
        code = dfReadError;
    }
    return ReportDiskFormatResult(code, showErrors);
}

uint8_t SaveTRDFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors, TProgress* progress) {
    // Cleared here as well because SaveTrd can return before CollectTrdFiles, which also clears
    // it, is reached.
    blocksLeftOut = false;
    return ReportedDiskSave(showErrors, [&](int64_t& freeAmount, int64_t& neededAmount) {
        return SaveTrd(doc, stream, blocksLeftOut, progress, freeAmount, neededAmount);
    });
}

uint8_t SaveSCLFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors, TProgress* progress) {
    blocksLeftOut = false;
    return ReportedDiskSave(showErrors, [&](int64_t& freeAmount, int64_t& neededAmount) {
        return SaveScl(doc, stream, blocksLeftOut, progress, freeAmount, neededAmount);
    });
}

uint8_t SaveHobetaFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors) {
    blocksLeftOut = false;
    // The two amounts are unused: SaveHobeta has no result that reports free or needed space.
    return ReportedDiskSave(showErrors, [&](int64_t&, int64_t&) { return SaveHobeta(doc, stream, blocksLeftOut); });
}

void RegisterTrdFormats() {
    RegisterReader(trdfile, ReadTrdRequest);
    RegisterWriter(trdfile, WriteTrdRequest);
    RegisterReader(sclfile, ReadSclRequest);
    RegisterWriter(sclfile, WriteSclRequest);
    // The three kinds share their handlers; ReadHobetaRequest tells them apart by the kind in the
    // request.
    for (filetypes kind : {hobetabasicfile, hobetacodefile, hobetadatafile}) {
        RegisterReader(kind, ReadHobetaRequest);
        RegisterWriter(kind, WriteHobetaRequest);
    }
}

}  // namespace vc

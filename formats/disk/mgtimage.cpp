/*
 * Turns the sectors of an MGT or IMG disk image into a tree of file objects and supplies the
 * pieces for writing entries and sectors back. ReadMgtDirectory serves the image and its
 * subdirectories alike: it fetches the 256-byte entries from the directory object, follows each
 * used entry's sectors with WalkChain, and has CheckMgtFileBody trim and judge the bytes before a
 * file is added. A subdirectory takes its entries from the Data collected when its parent was
 * read, and its list stays empty until its own ReadDirectory runs. Logical sector numbers, used
 * for sector maps and subdirectory order, run through side 0 and then side 1; physical ones are
 * positions in ImageBytes and depend on Kind. All levels share the image's SubdirectorySectors,
 * which keeps a directory from being followed into itself.
 */
#include "formats/disk/mgtimage.h"

#include <algorithm>

#include "model/headerrecords.h"
#include "model/textfields.h"

namespace vc {

namespace {

constexpr int EntryBytes = 256;
constexpr int DirectoryBytes = 20480;
// The last two bytes of a file's sector hold the link to the next one, which leaves 510 of 512 for
// contents. Subdirectory sectors carry no link and count in full.
constexpr int DataPerSector = 510;
// Larger than the 1560 sectors outside the directory, so a chain that visits no sector twice stays
// below it.
constexpr int MaxChainSteps = 1607;

// Needs a value of zero or more and a positive step: 49152 with step 510 gives 97 * 510 = 49470,
// and an exact multiple stays as it is.
int64_t RoundUpToMultiple(int64_t value, int64_t step) { return (value + step - 1) / step * step; }

// Bounds-checked: a position outside the bytes throws instead of reading past them.
uint8_t At(std::string_view bytes, size_t index) { return ByteReader(bytes).peekU8(index); }

uint16_t WordLe(std::string_view bytes, size_t index) {
    ByteReader in(bytes.substr(index, 2));
    return in.u16le();
}

// Bytes up to 32 go from both ends, spaces included, while those inside the text stay. A text made
// up of such bytes comes back empty.
std::string_view TrimControls(std::string_view s) {
    size_t first = 0, last = s.size();
    while (first < last && At(s, first) <= 32) ++first;
    while (last > first && At(s, last - 1) <= 32) --last;
    return s.substr(first, last - first);
}

// The sectors are physical numbers in the order visited. The body holds whole payloads and stays
// empty when the caller asks for no body; cutting it to the file's length is left to
// CheckMgtFileBody.
struct TChain {
    Tblocknumbers sectors;
    RawBytes body;
    bool broken = false;
    bool endless = false;  // ran past the step limit
};

// Follows a file's sectors from its first one. A subdirectory's sectors follow in logical order up
// to the FFh FFh mark, the others by their links; a step that leads back into the chain, into the
// directory or off the disk adds zero bytes and leaves the position where it is.
TChain WalkChain(const TMGTimage& image, std::string_view entry, int count, bool subdirectory, bool withBody) {
    TChain chain;
    const int payload = subdirectory ? MgtSectorSize : DataPerSector;
    uint8_t track = At(entry, 13);
    uint8_t sector = At(entry, 14);
    std::set<int32_t> visited;
    bool ended = false;
    RawBytes bytes;
    for (int step = 0; !ended && step < count; ++step) {
        if (step >= MaxChainSteps) {
            chain.endless = true;
            break;
        }
        const int32_t p = image.MgtSectorIndexFromTrackByte(track, sector);
        // Track bytes 0 to 3 are the directory on side 0. The same tracks on side 1 have bytes 128
        // to 131 and may hold files.
        if (track < 4 || p < 0 || visited.count(p)) {
            // The position stays here, so every step left adds the same zeros and the chain
            // never ends: all of them at once.
            chain.broken = true;
            // A count of 5 that gets stuck at step 2 adds 3 * 510 = 1530 zero bytes, so the body
            // keeps the length the entry promises. A count above the limit gets no filling,
            // because the reader discards endless chains.
            if (count > MaxChainSteps)
                chain.endless = true;
            else if (withBody)
                chain.body.append(static_cast<size_t>(count - step) * static_cast<size_t>(payload), '\0');
            break;
        }
        visited.insert(p);
        chain.sectors.push_back(p);
        image.ReadSector(p, bytes);
        // Track and sector are not moved on here, so the next step meets a sector already visited
        // and fills the rest with zeros.
        if (bytes.size() != static_cast<size_t>(MgtSectorSize)) {
            bytes.resize(MgtSectorSize, '\0');
            chain.broken = true;
        } else if (subdirectory) {
            // The mark sits in the last two bytes of the sector. Without it the walk goes on in
            // logical order, and stepping past the last sector, 1599, yields a track byte below 4,
            // which the next step rejects.
            if (At(bytes, 510) == 0xFF && At(bytes, 511) == 0xFF)
                ended = true;
            else
                image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(image.MgtPhysicalToLogical(p) + 1), track,
                                            sector);
        } else {
            // The link is a track byte and a sector number, and 0, 0 ends the file. That may come
            // before the entry's count is used up, which gives a shorter body but does not mark
            // the chain as broken.
            track = At(bytes, 510);
            sector = At(bytes, 511);
            ended = track == 0 && sector == 0;
        }
        if (withBody) chain.body.append(bytes, 0, static_cast<size_t>(payload));
    }
    return chain;
}

// A subdirectory's length is stored in units of 256 bytes, one per entry, and is rounded up to
// sectors: 5 gives (1280 + 511) / 512 = 3. Other types store the sector count itself, high byte
// first.
int ChainLength(std::string_view entry, int type) {
    if (type == mgtSubdirectory) return (At(entry, 213) * 256 + MgtSectorSize - 1) / MgtSectorSize;
    return At(entry, 11) << 8 | At(entry, 12);
}

}  // namespace

// The position is the type number, the low five bits of an entry's first byte. DecodeEntry indexes
// with it unchecked, so all 32 places must stay filled and in order.
const std::array<std::string_view, 32> MgtFileTypeNames{
    "Erased",         "Basic",         "Numeric array",         "String array",
    "Code",           "Snapshot 48k",  "Microdrive file",       "SCREEN$",
    "Special file",   "Snapshot 128k", "Opentype file",         "Execute file",
    "Subdirectory (UNIDOS)", "Create (UNIDOS)", "Reserved [14]", "Reserved [15]",
    "SAM Basic",      "SAM Numeric array", "SAM String array",  "SAM Code",
    "SAM SCREEN$",    "Subdirectory (MASTERDOS)", "SAM Driver app", "SAM Driver boot",
    "EDOS Nomen",     "EDOS System",   "EDOS Overlay",          "Reserved [27]",
    "EDOS HDos",      "EDOS HDir",     "EDOS HDisk",            "EDOS HFree",
};

const std::array<std::string_view, 3> MgtImageKindNames{"Unknown", "MGT (double-sided, 80 tracks)",
                                                        "DSK/IMG (double-sided, 80 tracks)"};

// Returns the type number, which is the position in the name table, or -1 for an unknown name.
int FindMGTFileType(std::string_view name) {
    for (size_t i = 0; i < MgtFileTypeNames.size(); ++i)
        if (SameTextIgnoringCase(MgtFileTypeNames[i], name)) return static_cast<int>(i);
    return -1;
}

// ---- Files

TMGTFile::TMGTFile(std::string path, Tblocknumbers blocks, uint8_t status, RawBytes data, RawBytes record)
    : Tcommondiskfile(std::move(data), status, std::move(blocks), false),
      Record(std::move(record)),
      Path(std::move(path)) {
    // Later code reads the record at fixed offsets: 0 to 9 name, 10 type, 11 and 12 the two flags,
    // 13 to 58 the entry's bytes 210 to 255. A shorter record is padded with zeros and a longer
    // one is cut.
    Record.resize(59, '\0');
}

void TMGTFile::GetFullName(std::string& text) const {
    std::string_view name = std::string_view(Record).substr(0, 10);
    while (!name.empty() && At(name, name.size() - 1) <= 32) name.remove_suffix(1);
    text = Path.empty() ? std::string(name) : Path + "/" + std::string(name);
}

// The reverse of the record built in ReadMgtDirectory. The sector count and the map come from the
// blocks the file holds now, so blocks must be assigned first, for a subdirectory those of its
// inner files too.
void TMGTFile::BuildEntry(const TMGTimage& image, RawBytes& entry) const {
    RawBytes record = Record;
    record.resize(59, '\0');
    entry.assign(EntryBytes, '\0');
    // Flags go in as bits 6 and 7 above the type: type 4 with the first flag set becomes 68, which
    // ReadMgtDirectory splits into 4 and 1 again.
    uint8_t first = At(record, 10);
    if (record[11] != 0) first = static_cast<uint8_t>(first + 64);
    if (record[12] != 0) first = static_cast<uint8_t>(first + 128);
    entry[0] = static_cast<char>(first);
    entry.replace(1, 10, record, 0, 10);
    const int total = MgtTotalSectorCount(*this);
    entry[11] = static_cast<char>((total >> 8) & 0xFF);
    entry[12] = static_cast<char>(total & 0xFF);
    // With no blocks the start track and sector stay 0, and ReadMgtDirectory passes over such an
    // entry as unused.
    if (BlockCount() > 0) {
        uint8_t track = 0, sector = 0;
        image.MgtBlockToTrackSector(GetBlock(0), track, sector);
        entry[13] = static_cast<char>(track);
        entry[14] = static_cast<char>(sector);
        // The map leaves out the 40 directory sectors: logical numbers 40 to 1599 are 1560 bits,
        // exactly the 195 bytes replaced below. A different range would shift the bytes that
        // follow in the entry.
        TBinaryArray bits(40, 1599);
        MarkMgtFileSectors(image, bits, *this);
        entry.replace(15, 195, bits.Bits);
    }
    entry.replace(210, 46, record, 13, 46);
}

// A subdirectory counts its own sectors plus those of everything inside it, at every depth. Inner
// files count only once its Directory has been read or filled.
int MgtTotalSectorCount(const TMGTFile& file) {
    int total = file.BlockCount();
    if (const auto* sub = dynamic_cast<const TMGTsubdirectory*>(&file))
        for (const auto& inner : sub->Directory->Files)
            if (const auto* f = dynamic_cast<const TMGTFile*>(inner.get())) total += MgtTotalSectorCount(*f);
    return total;
}

// Covers the same files as MgtTotalSectorCount, so the map and the count in an entry agree as long
// as no two files share a sector. The blocks are physical and the map is logical, hence the
// conversion.
void MarkMgtFileSectors(const TMGTimage& image, TBinaryArray& bits, const TMGTFile& file) {
    for (int32_t p : file.Blocks) bits.SetBit(image.MgtPhysicalToLogical(p), true);
    if (const auto* sub = dynamic_cast<const TMGTsubdirectory*>(&file))
        for (const auto& inner : sub->Directory->Files)
            if (const auto* f = dynamic_cast<const TMGTFile*>(inner.get())) MarkMgtFileSectors(image, bits, *f);
}

// Whole sectors are counted, not trimmed file lengths, and subdirectories are followed down.
int64_t MgtUsedBytes(int blockSize, const Tcommondiskfiles& files) {
    int64_t total = 0;
    for (const auto& file : files.Files) {
        total += static_cast<int64_t>(file->BlockCount()) * blockSize;
        if (const auto* sub = dynamic_cast<const TMGTsubdirectory*>(file.get()))
            total += MgtUsedBytes(blockSize, *sub->Directory);
    }
    return total;
}

TMGTsubdirectory::TMGTsubdirectory(std::string path, Tblocknumbers blocks, uint8_t status, RawBytes data,
                                   RawBytes record, TMGTimage* image)
    : TMGTFile(std::move(path), std::move(blocks), status, std::move(data), std::move(record)),
      Directory(std::make_unique<TMGTdirectory>(this, image)) {}

TMGTsubdirectory::~TMGTsubdirectory() = default;

// ---- Subdirectories

TMGTdirectory::TMGTdirectory(TMGTsubdirectory* subdirectory, TMGTimage* image)
    : Subdirectory(subdirectory), Image(image) {}

// Parses the bytes in the owner's Data again and does not walk the owner's chain anew. The owner's
// full name becomes the path of the files found.
void TMGTdirectory::ReadDirectory() { ReadMgtDirectory(Subdirectory->FullName(), *Image, *this); }

int TMGTdirectory::EntryCount() const { return static_cast<int>(Subdirectory->Data.size() / EntryBytes); }

int TMGTdirectory::DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const {
    sectionCount = 1;
    blocksPerSection = static_cast<int>(Subdirectory->Data.size() / MgtSectorSize);
    return blocksPerSection;
}

// Each section is a byte offset, a byte size, a first block and a block count. Here they are
// relative to the subdirectory's own data, not to the disk.
void TMGTdirectory::DirectorySections(Tdisksections& sections) const {
    const int32_t size = static_cast<int32_t>(Subdirectory->Data.size());
    sections = {{0, size, 0, size / MgtSectorSize}};
}

int TMGTdirectory::DirectorySize(int& sectionCount, int& sectionSize) const {
    sectionCount = 1;
    sectionSize = static_cast<int>(Subdirectory->Data.size());
    return sectionSize;
}

void TMGTdirectory::ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const {
    DirectorySize(sectionCount, sectionSize);
    bytes = Subdirectory->Data;
}

// ---- Image

TMGTimage::TMGTimage(uint8_t kind) : Kind(kind) {}

// Logical order is side * 800 + track * 10 + sector, while Kind 1 stores the two sides of each
// track next to each other. Logical 813 is side 1, track 1, sector 3 counted from 0, so physical
// (1 * 2 + 1) * 10 + 3 = 33. Other kinds use one number for both.
int32_t TMGTimage::MgtLogicalToPhysical(int32_t logical) const {
    if (Kind != 1) return logical;
    const int32_t side = logical / 800, track = (logical % 800) / 10, sector0 = logical % 10;
    return (track * 2 + side) * 10 + sector0;
}

// Undoes MgtLogicalToPhysical: 33 gives sector 3, track 1 and side (33 - 20 - 3) / 10 = 1, hence
// 813.
int32_t TMGTimage::MgtPhysicalToLogical(int32_t physical) const {
    if (Kind != 1) return physical;
    const int32_t sector0 = physical % 10, track = physical / 20;
    const int32_t side = (physical - track * 20 - sector0) / 10;
    return side * 800 + track * 10 + sector0;
}

// Produces the form used in links and entries: the side in bit 7 of the track byte, and sectors
// counted from 1. For Kind 1, physical 33 becomes track byte 129 and sector 4.
void TMGTimage::MgtBlockToTrackSector(int32_t physical, uint8_t& trackByte, uint8_t& sector) const {
    int32_t side = 0, track = 0, s = 0;
    if (Kind == 1) {
        s = physical % 10 + 1;
        track = physical / 20;
        side = (physical - track * 20 - (s - 1)) / 10;
    } else {
        side = physical / 800;
        track = (physical - side * 800) / 10;
        s = physical % 10 + 1;
    }
    trackByte = static_cast<uint8_t>((side & 1) * 128 + track);
    sector = static_cast<uint8_t>(s);
}

// Gives -1 for a position off the disk and for a Kind other than 1 or 2. Callers rely on the
// negative result to stop a chain or give up on the directory.
int32_t TMGTimage::MgtSectorIndex(int side, int track, int sector) const {
    if (side < 0 || side > 1 || track < 0 || track > 79 || sector < 1 || sector > 10) return -1;
    if (Kind == 1) return (track * 2 + side) * 10 + sector - 1;
    if (Kind == 2) return (side * 80 + track) * 10 + sector - 1;
    return -1;
}

int32_t TMGTimage::MgtSectorIndexFromTrackByte(uint8_t trackByte, uint8_t sector) const {
    return MgtSectorIndex(trackByte >> 7, trackByte & 0x7F, sector);
}

// A stream that is too short leaves the image empty, while bytes beyond the standard size are
// kept. Files still describes the former contents until ReadDirectory is called.
uint8_t TMGTimage::LoadFromStream(std::string_view stream) {
    VolumeLabel.clear();
    Modified = 0;
    ImageBytes.assign(stream);
    if (ImageBytes.size() < static_cast<size_t>(MgtImageSize)) {
        ImageBytes.clear();
        return dfBadImageSize;
    }
    return dfOk;
}

void TMGTimage::ReadDirectory() { ReadMgtDirectory("", *this, *this); }

void TMGTimage::DirectorySections(Tdisksections& sections) const {
    // Side 1 of each track lies between the directory's tracks in this layout, so the four runs of
    // 5120 bytes start 10240 bytes, or 20 sectors, apart. In the other layout they form one run.
    if (Kind == 1)
        sections = {{0, 5120, 0, 10}, {10240, 5120, 20, 10}, {20480, 5120, 40, 10}, {30720, 5120, 60, 10}};
    else
        sections = {{0, DirectoryBytes, 0, 40}};
}

int TMGTimage::DirectorySize(int& sectionCount, int& sectionSize) const {
    sectionCount = Kind == 1 ? 4 : 1;
    sectionSize = DirectoryBytes / sectionCount;
    return DirectoryBytes;
}

int TMGTimage::DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const {
    sectionCount = 4;
    blocksPerSection = 10;
    return 40;
}

// Delivers tracks 0 to 3 of side 0 one after another, so entry numbers mean the same in both
// layouts. It is all or nothing: a missing sector leaves the result empty, and then no entries are
// read.
void TMGTimage::ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const {
    DirectorySize(sectionCount, sectionSize);
    bytes.clear();
    RawBytes sector;
    for (int track = 0; track < 4; ++track)
        for (int s = 1; s <= 10; ++s) {
            const int32_t p = MgtSectorIndex(0, track, s);
            if (p < 0) {
                bytes.clear();
                return;
            }
            ReadBlock(p, sector);
            bytes += sector;
        }
    if (bytes.size() != static_cast<size_t>(DirectoryBytes)) bytes.clear();
}

// A block of the wrong size or a position outside the image is ignored without a report, so the
// image never changes length here.
void WriteMgtBlock(TMGTimage& image, int32_t physical, std::string_view bytes) {
    if (bytes.size() != static_cast<size_t>(MgtSectorSize) || physical < 0) return;
    const size_t offset = static_cast<size_t>(physical) * MgtSectorSize;
    if (offset + MgtSectorSize > image.ImageBytes.size()) return;
    image.ImageBytes.replace(offset, MgtSectorSize, bytes);
}

// Takes the bytes in the order ReadDirectoryBytes delivers them. Only the image's bytes change;
// Files keeps its contents until the directory is read again.
bool WriteMgtDirectoryBytes(TMGTimage& image, std::string_view bytes) {
    if (bytes.size() != static_cast<size_t>(DirectoryBytes) || image.ImageBytes.size() < bytes.size()) return false;
    size_t at = 0;
    for (int track = 0; track < 4; ++track)
        for (int s = 1; s <= 10; ++s, at += MgtSectorSize)
            WriteMgtBlock(image, image.MgtSectorIndex(0, track, s), bytes.substr(at, MgtSectorSize));
    return true;
}

// The result is the name and type as text, a zero byte, and then each sector's physical number as
// four bytes, low byte first. An index out of range or a directory of the wrong size gives an
// empty text and an invalid entry.
void TMGTimage::DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                            bool& valid) const {
    text.clear();
    part = 0;
    valid = false;
    if (directoryBytes.size() != static_cast<size_t>(DirectoryBytes) || index < 0 || index >= EntryCount()) return;
    const std::string_view e = directoryBytes.substr(static_cast<size_t>(index) * EntryBytes, EntryBytes);
    const int type = At(e, 0) & 31;
    valid = type != 0;
    text.assign(TrimControls(e.substr(1, 10))).append(" (").append(MgtFileTypeNames[static_cast<size_t>(type)]);
    text.push_back(')');
    // This runs before the separator is added, so the first zero byte in the result is always the
    // separator.
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) c = '?';
    text.push_back('\0');

    const bool subdirectory = type == mgtSubdirectory;
    TChain chain = WalkChain(*this, e, ChainLength(e, type), subdirectory, false);
    // Only whole sectors count when listing: a short one makes the entry unusable as well.
    if (chain.broken || chain.endless) valid = false;
    Tblocknumbers sectors = chain.sectors;
    if (subdirectory) {
        // A subdirectory's map also marks the sectors of the files inside it. Its own sectors come
        // first in chain order, then the marked ones not listed yet. Bit 0 stands for logical
        // sector 40.
        const TBinaryArray map = TBinaryArray::CreateFromBytes(e.substr(15, 195));
        for (int32_t logical = 40; logical < 1600; ++logical)
            if (map.GetBit(logical - 40)) {
                const int32_t p = MgtLogicalToPhysical(logical);
                if (std::find(sectors.begin(), sectors.end(), p) == sectors.end()) sectors.push_back(p);
            }
    }
    ByteWriter w;
    for (int32_t p : sectors) w.u32le(static_cast<uint32_t>(p));
    text += w.bytes();
}

int64_t TMGTimage::UsedBytes(int blockSize) const {
    (void)blockSize;
    return MgtUsedBytes(BlockSize(), *this);
}

uint8_t SaveMgtImageToStream(const TMGTimage& image, RawBytes& out) {
    // On success the image is appended to whatever the output already holds.
    if (image.ImageBytes.empty()) return dfBadImageSize;
    out += image.ImageBytes;
    return dfOk;
}

// Cuts at the last slash: "a/b/c" leaves "c" in the text and "a/b" in the directory. Without a
// slash the text stays whole and the directory is empty.
void SplitMgtPath(std::string& text, std::string& directory) {
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        return;
    }
    directory = text.substr(0, slash);
    text = text.substr(slash + 1);
}

// ---- Reading a directory

void CheckMgtFileBody(std::string_view record, RawBytes& body, std::string_view entry, bool& reserved,
                      uint8_t& state) {
    // The state comes in as 1 for an intact chain or 2 for a broken one, and is changed only when
    // the contents call for it. 0 means that no file object is made, and a length that fits does
    // not turn 2 back into 1.
    reserved = false;
    const int type = At(record, 10);
    // The body must fill exactly the sectors its length needs, and is then cut to that length. A
    // 48K snapshot of 49152 bytes needs 97 sectors, 49470 bytes. On a mismatch the body keeps its
    // full size.
    auto exact = [&](int64_t length, int64_t step) {
        if (static_cast<int64_t>(body.size()) == RoundUpToMultiple(length, step))
            body.resize(static_cast<size_t>(length));
        else
            state = 2;
    };
    // Callers must have checked for at least 9 bytes. Unlike exact, surplus sectors are accepted
    // and cut off; only a body that is too short counts as broken.
    auto headed = [&](int64_t length) {
        body.erase(0, 9);
        if (static_cast<int64_t>(body.size()) < length)
            state = 2;
        else
            body.resize(static_cast<size_t>(length));
    };
    switch (type) {
        case 0: state = 0; break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
            // The largest Spectrum file (65535 bytes and its 9-byte header) fills 129 sectors; the
            // limit is taken on those whole sectors, so files of 65272 bytes and more are kept.
            if (static_cast<int64_t>(body.size()) > RoundUpToMultiple(65544, DataPerSector)) {
                state = 0;
                reserved = true;
            } else if (body.size() < 9 || body.compare(0, 9, record.substr(14, 9)) != 0) {
                state = mgtFileBadHeader;
            } else {
                headed(WordLe(entry, 212));
            }
            break;
        case 5: exact(49152, DataPerSector); break;
        case 6:
        case 8: break;
        // One byte more than 128K, which takes 258 sectors because 257 hold only 131070 bytes.
        case 9: exact(131073, DataPerSector); break;
        // A three-byte length whose top byte stands apart from the lower two: 1 and 512 give 65536
        // + 512 = 66048.
        case 10: exact(int64_t{At(record, 13)} * 65536 + WordLe(record, 15), DataPerSector); break;
        case 11:
            if (body.size() != static_cast<size_t>(DataPerSector)) state = 2;
            break;
        // Uses the same byte as ChainLength, since record byte 16 is entry byte 213. A value of 5
        // means three whole sectors, cut to 1280 bytes or five entries.
        case 12: exact(int64_t{At(record, 16)} * 256, MgtSectorSize); break;
        case 13: exact(WordLe(entry, 212), DataPerSector); break;
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            if (body.size() < 9)
                state = mgtFileBadHeader;
            else
                headed(int64_t{At(record, 42)} * 16384 + WordLe(record, 43));
            // The length is a number of 16384-byte pages plus a remainder, so 2 and 100 give
            // 32868. The nine leading bytes are dropped without being compared with the entry.
            break;
        default:
            // These types get no file object, but reserved marks their slot, so the entry is not
            // taken for a free one.
            state = 0;
            reserved = true;
            break;
    }
}

namespace {

// The sectors of the intact subdirectories a directory holds now, and of everything inside them,
// are free again: the directory is read anew. A broken one never held its sectors.
void ReleaseSubdirectorySectors(TMGTimage& image, const Tcommondiskdirectory& directory) {
    for (const auto& file : directory.Files)
        if (const auto* sub = dynamic_cast<const TMGTsubdirectory*>(file.get()); sub && sub->Status == 1) {
            ReleaseSubdirectorySectors(image, *sub->Directory);
            for (int32_t p : sub->Blocks) image.SubdirectorySectors.erase(p);
        }
}

}  // namespace

// Reads one level only: a subdirectory found here gets an empty Directory, and the caller must
// call its ReadDirectory to go deeper. The path becomes the prefix of the files' full names.
void ReadMgtDirectory(const std::string& path, TMGTimage& image, Tcommondiskdirectory& directory) {
    auto* nested = dynamic_cast<TMGTdirectory*>(&directory);
    const int depth = nested ? nested->Depth : 0;
    // Must come before the list is cleared, because the sectors to release are found through the
    // old file objects. Otherwise a second reading would find a subdirectory's own sectors taken
    // and call it broken. The top level can empty the whole set at once.
    if (nested)
        ReleaseSubdirectorySectors(image, directory);
    else
        image.SubdirectorySectors.clear();
    directory.Files.clear();
    directory.SetStatusCount(0, de_reserved);
    int sectionCount = 0, sectionSize = 0;
    RawBytes bytes;
    directory.ReadDirectoryBytes(sectionCount, sectionSize, bytes);
    // The smaller of the two counts applies, so a directory that could not be read gives no
    // entries.
    const int entries = std::min<int>(directory.EntryCount(), static_cast<int>(bytes.size() / EntryBytes));
    directory.SetStatusCount(directory.EntryCount(), de_free);
    for (int i = 0; i < entries; ++i) {
        const std::string_view e = std::string_view(bytes).substr(static_cast<size_t>(i) * EntryBytes, EntryBytes);
        const int type = At(e, 0) & 31;
        const int count = ChainLength(e, type);
        // An entry with no sectors or no start position is unused, whatever its type byte says,
        // and its slot stays free.
        if (count == 0 || At(e, 13) == 0 || At(e, 14) == 0) continue;
        const bool subdirectory = type == mgtSubdirectory;
        TChain chain = WalkChain(image, e, count, subdirectory, true);
        // No body was completed for such a chain, so the slot is only marked as reserved and no
        // file appears.
        if (chain.endless) {
            directory.SetStatus(i, de_reserved);
            continue;
        }
        uint8_t state = chain.broken ? 2 : 1;

        // Entry bytes 0 to 10 and 210 to 255 are rearranged into the 59-byte record. The count,
        // start position and map are left out, because BuildEntry works them out again from the
        // blocks.
        RawBytes record(59, '\0');
        record.replace(0, 10, e.substr(1, 10));
        record[10] = static_cast<char>(type);
        record[11] = (At(e, 0) & 0x40) ? 1 : 0;
        record[12] = (At(e, 0) & 0x80) ? 1 : 0;
        record.replace(13, 46, e.substr(210, 46));

        bool reserved = false;
        CheckMgtFileBody(record, chain.body, e, reserved, state);

        // A subdirectory on sectors another one holds (its own parent, when the chain loops), or
        // deeper than any DOS nests them, is broken: following it could go on for ever.
        if (subdirectory && state != 0) {
            // Entries are taken in order, so the first subdirectory to claim a sector keeps it and
            // a later one becomes broken. Sectors are claimed only in state 1, matching
            // ReleaseSubdirectorySectors, which frees only those of subdirectories with that
            // status.
            bool taken = depth + 1 > MgtMaxDirectoryDepth;
            for (int32_t p : chain.sectors)
                if (image.SubdirectorySectors.count(p)) taken = true;
            if (taken)
                state = 2;
            else if (state == 1)
                image.SubdirectorySectors.insert(chain.sectors.begin(), chain.sectors.end());
        }

        // A file with a bad header counts as broken in the slot status, yet it is still added with
        // its own state. The status is set before state 0 leaves the loop, so a reserved slot is
        // recorded even without a file.
        directory.SetStatus(i, reserved ? de_reserved : state == 1 ? de_fileok : de_filebroken);
        if (state == 0) continue;
        if (subdirectory) {
            auto sub = std::make_unique<TMGTsubdirectory>(path, chain.sectors, state, std::move(chain.body),
                                                          std::move(record), &image);
            // The depth has to be set before the subdirectory's ReadDirectory is called, because
            // the nesting limit is checked against it there.
            sub->Directory->Depth = depth + 1;
            directory.Add(std::move(sub));
        } else {
            directory.Add(std::make_unique<TMGTFile>(path, std::move(chain.sectors), state, std::move(chain.body),
                                                     std::move(record)));
        }
    }
}

}  // namespace vc

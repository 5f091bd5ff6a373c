/*
 * Turns a raw TR-DOS image into file objects and file objects back into catalogue entries and
 * sector data. Loading keeps the whole image and its system sector, whose disk type byte gives the
 * geometry and so the block count, so a successful load has to come before the directory is read.
 * The directory pass gathers each file's sectors, cuts the body to its recorded length and keeps
 * the cut bytes. Joining print file extents works on that list afterwards. The building functions
 * at the end take one file at a time and leave the image alone.
 */
#include "formats/disk/trdimage.h"

#include <algorithm>
#include <map>

namespace vc {

namespace {

constexpr size_t CatalogueSize = 2048;
constexpr size_t SystemSectorOffset = 2048;
constexpr size_t SectorBytes = 256;

// Rounds up to whole sectors: 0 gives 0, 256 gives 1 and 257 gives 2.
int64_t SectorsFor(int64_t length) { return (length + 255) / 256; }

std::string_view TrimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Bounds-checked: a position outside the bytes throws instead of reading past them.
uint8_t At(std::string_view bytes, size_t index) { return ByteReader(bytes).peekU8(index); }

// True for a print file in joined form: zeros in bytes 9-10 and a 32-bit length over 4096, the
// most one extent carries. A stored extent has 20h in byte 10 and fails the test.
bool IsConnectedPrintFile(const TTRDFile& file) {
    const std::string_view r = file.Record;
    if (r.size() < 15 || r[8] != '#' || r[9] != 0 || r[10] != 0) return false;
    ByteReader in(r.substr(11, 4));
    return in.u32le() > 4096;
}

// Works on a padded copy, so a record shorter than 15 bytes reads as if it ended in zeros.
uint32_t RecordLength32(const TTRDFile& file) {
    RawBytes record = file.Record;
    record.resize(15, '\0');
    ByteReader in(std::string_view(record).substr(11, 4));
    return in.u32le();
}

}  // namespace

// ---- Files

TTRDFile::TTRDFile(RawBytes record, RawBytes data, uint8_t status, Tblocknumbers blocks)
    : Tcommondiskfile(std::move(data), status, std::move(blocks), false), Record(std::move(record)) {
    // Shorter records are filled with zeros and longer ones cut, so indexes up to 14 are valid.
    Record.resize(15, '\0');
}

// Parts must be appended in extent order, as Data simply grows at its end. The length is taken
// from the joined Data, not summed from the records: 4096 and 904 bytes give 5000 (1388h), stored
// as 88h 13h 0 0.
bool TTRDFile::AppendPart(const TTRDFile& other) {
    Record.resize(std::max<size_t>(Record.size(), 15), '\0');
    Data += other.Data;
    const uint32_t length = static_cast<uint32_t>(Data.size());
    Record[9] = 0;
    Record[10] = 0;
    Record[11] = static_cast<char>(length & 0xFF);
    Record[12] = static_cast<char>((length >> 8) & 0xFF);
    Record[13] = static_cast<char>((length >> 16) & 0xFF);
    Record[14] = static_cast<char>((length >> 24) & 0xFF);
    AppendBlocks(other);
    // The rest describes the file's last sector, so the newest part's replaces the earlier one.
    SectorRest = other.SectorRest;
    return true;
}

// ---- Image

uint8_t TTRDimage::GeometryToDiskType(int geometry) {
    // Geometry 1 becomes 16h and 4 becomes 19h; GetGeometry reverses this.
    return geometry >= 1 && geometry <= 4 ? static_cast<uint8_t>(0x15 + geometry) : 0;
}

int TTRDimage::GetGeometry() const {
    const uint8_t type = SystemSector[0xE3];
    return type >= 0x16 && type <= 0x19 ? type - 0x15 : 0;
}

// A geometry outside 1 to 4 stores type 0, after which sides, tracks and block count are all 0.
void TTRDimage::SetGeometry(int geometry) { SystemSector[0xE3] = GeometryToDiskType(geometry); }

int TTRDimage::Sides() const {
    const int g = GetGeometry();
    return g == 1 || g == 2 ? 2 : (g == 3 || g == 4 ? 1 : 0);
}

int TTRDimage::Tracks() const {
    const int g = GetGeometry();
    return g == 1 || g == 3 ? 80 : (g == 2 || g == 4 ? 40 : 0);
}

uint8_t TTRDimage::LoadFromStream(std::string_view stream) {
    VolumeLabel.clear();
    Modified = false;
    ImageBytes.assign(stream);
    uint8_t code = dfOk;
    if (ImageBytes.size() < CatalogueSize) {
        code = dfBadDirectorySize;
    } else if (ImageBytes.size() < SystemSectorOffset + SectorBytes) {
        code = dfBadImageSize;
    } else {
        ByteReader in(ImageBytes);
        in.seek(SystemSectorOffset);
        const std::string_view system = in.view(SectorBytes);
        std::copy(system.begin(), system.end(), SystemSector.begin());
        if (GetGeometry() == 0) code = dfNoSpecification;
    }
    // A failed load leaves neither image bytes nor a geometry behind.
    if (code != dfOk) {
        ImageBytes.clear();
        SystemSector.fill(0);
        return code;
    }
    const std::string_view sys(reinterpret_cast<const char*>(SystemSector.data()), SystemSector.size());
    VolumeLabel.assign(TrimBlanks(sys.substr(0xF5, 8)));
    // An image cut short is filled with zeros to its full geometry: 2 sides x 80 tracks x 16
    // sectors is 2560 sectors or 655360 bytes. A longer image keeps its extra bytes.
    const size_t full = static_cast<size_t>(BlockCount()) * SectorBytes;
    if (ImageBytes.size() < full) ImageBytes.resize(full, '\0');
    return dfOk;
}

// 4096 is the offset of block 16, the first data block; area 1 comes out at 2048, the system
// sector.
int64_t TTRDimage::AreaOffset(int area) const {
    switch (area) {
        case 0:
        case 2: return 4096;
        case 1: return 4096 - static_cast<int64_t>(CatalogueSize);
        default: return 0;
    }
}

int TTRDimage::DirectorySize(int& sectionCount, int& sectionSize) const {
    sectionCount = 1;
    sectionSize = EntryCount() * EntrySize();
    return sectionSize;
}

int TTRDimage::DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const {
    (void)blocksPerSection;
    int size = 0;
    DirectorySize(sectionCount, size);
    sectionCount = 1;
    return size / BlockSize();
}

// Without a loaded image bytes stays empty, which DecodeEntry rejects by its size check.
void TTRDimage::ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const {
    DirectorySize(sectionCount, sectionSize);
    bytes.clear();
    if (ImageBytes.size() >= CatalogueSize) bytes = ImageBytes.substr(0, CatalogueSize);
}

// The result text is the printable name with its type, a zero byte, then each block number as a
// 32-bit little-endian value. Sector 5 of track 2 with 3 sectors gives 16 x 2 + 5 = 37, so blocks
// 37, 38 and 39 follow.
void TTRDimage::DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                            bool& valid) const {
    text.clear();
    part = 0;
    valid = false;
    if (directoryBytes.size() != CatalogueSize || index < 0 || index >= EntryCount()) return;
    const std::string_view e = directoryBytes.substr(static_cast<size_t>(index) * 16, 16);
    valid = At(e, 0) != 1;
    if (e[8] == '#') part = At(e, 9);
    text.assign(e.substr(0, 8)).append(" (").push_back(e[8]);
    text.push_back(')');
    // Must run before the zero separator and the binary block numbers are added, or they would be
    // replaced too.
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) c = '?';
    text.push_back('\0');
    ByteWriter w;
    const int32_t first = 16 * At(e, 15) + At(e, 14);
    for (int j = 0; j < At(e, 13); ++j) w.u32le(static_cast<uint32_t>(first + j));
    text += w.bytes();
}

void TTRDimage::ReadDirectory() {
    Modified = false;
    Files.clear();
    SetStatusCount(0, de_reserved);
    if (ImageBytes.size() < CatalogueSize) return;
    SetStatusCount(EntryCount(), de_free);
    ByteReader catalogue(std::string_view(ImageBytes).substr(0, CatalogueSize));
    RawBytes sector;
    for (int i = 0; i < EntryCount(); ++i) {
        ByteReader e = catalogue.sub(16);
        // The first zero name byte ends the catalogue; the slots from there on keep the free state
        // set above.
        if (e.peekU8() == 0) break;
        const std::string_view head = e.view(13);
        const uint8_t count = e.u8();
        const uint8_t firstSector = e.u8();
        const uint8_t firstTrack = e.u8();
        uint8_t state = 1;
        const int32_t first = 16 * firstTrack + firstSector;
        RawBytes body;
        Tblocknumbers blocks;
        for (int32_t b = first; b < first + count; ++b) {
            // A sector that cannot be read is replaced by zeros, so the body still matches the
            // block list. The changed state also keeps CheckTrdFileBody from cutting the body.
            if (!ReadSector(b, sector)) {
                sector.assign(SectorBytes, '\0');
                state = trdFileMissingData;
            }
            body += sector;
            blocks.push_back(b);
        }
        RawBytes record(head);
        // Makes room for bytes 13-14, which CheckTrdFileBody fills from the autostart word behind
        // the marker.
        record.append(2, '\0');
        ByteReader words(head.substr(9, 4));
        const uint16_t start = words.u16le();
        const uint16_t length = words.u16le();
        const char type = head[8];
        RawBytes rest;
        // For a program the word at bytes 9-10 is the length to cut to; other types use the word
        // at 11-12.
        CheckTrdFileBody(record, body, type == 'B' ? start : length, state, type == 'B' || type == 'D', &rest);
        SetStatus(i, state == 1 ? de_fileok : de_filebroken);
        auto file = std::make_unique<TTRDFile>(std::move(record), std::move(body), state, std::move(blocks));
        file->SectorRest = std::move(rest);
        Add(std::move(file));
    }
}

// Writes ImageBytes alone: a change made in SystemSector must already have been copied there.
uint8_t SaveTrdImageToStream(const TTRDimage& image, RawBytes& out) {
    if (image.ImageBytes.empty()) return dfBadImageSize;
    out += image.ImageBytes;
    return dfOk;
}

// A 300-byte program in two sectors has its marker at 300-301 and its autostart word at 302-303.
// 300 + 4 bytes need 2 sectors, which matches, so the body is cut to 300 and cut receives the
// other 212 bytes, marker included. In any state but 1 the body keeps its full size.
void CheckTrdFileBody(RawBytes& record, RawBytes& body, int length, uint8_t& state, bool withMarker,
                      RawBytes* cut) {
    if (cut) cut->clear();
    length = std::max(length, 0);
    // A view into body, so it must not be used once body has been resized.
    const std::string_view rest =
        static_cast<size_t>(length) < body.size() ? std::string_view(body).substr(static_cast<size_t>(length))
                                                 : std::string_view();
    const int64_t bodySectors = SectorsFor(static_cast<int64_t>(body.size()));
    if (withMarker) {
        if (rest.size() >= 4 && At(rest, 0) == 0x80 && At(rest, 1) == 0xAA) {
            if (SectorsFor(length + 4) == bodySectors) {
                record.resize(std::max<size_t>(record.size(), 15), '\0');
                record[13] = rest[2];
                record[14] = rest[3];
            } else if (state == 1) {
                state = trdFileBadSectorCount;
            }
        } else {
            // Unlike a wrong sector count, a missing marker replaces a state set earlier.
            state = trdFileWithoutMarker;
        }
    } else if (SectorsFor(length) != bodySectors && state == 1) {
        state = trdFileBadSectorCount;
    }
    if (state == 1) {
        // Rounding to sectors hides a small shortage: a length of 300 and a body of 290 bytes both
        // count as 2 sectors.
        if (body.size() < static_cast<size_t>(length)) {
            state = trdFileMissingData;
        } else {
            if (cut) cut->assign(body, static_cast<size_t>(length));
            body.resize(static_cast<size_t>(length));
        }
    }
}

// Groups print files by their 8-byte name and adds each joined file at the end of the list, in the
// order the names were first seen. Names with a single extent stay as they are.
void JoinConnectedPrintFiles(TTRDimage& image) {
    struct TMember {
        int index;
        int extent;
    };
    std::vector<RawBytes> names;
    std::map<RawBytes, std::vector<TMember>> groups;
    for (int i = 0; i < image.Count(); ++i) {
        auto* file = dynamic_cast<TTRDFile*>(image.Items(i));
        if (!file || file->Record.size() < 15 || file->Record[8] != '#') continue;
        RawBytes name = file->Record.substr(0, 8);
        auto [it, added] = groups.try_emplace(name);
        if (added) names.push_back(name);
        it->second.push_back({i, static_cast<uint8_t>(file->Record[9])});
    }
    std::vector<TTRDFile*> members;
    for (const RawBytes& name : names) {
        std::vector<TMember> group = groups[name];
        if (group.size() < 2) continue;
        std::sort(group.begin(), group.end(), [](const TMember& a, const TMember& b) { return a.extent < b.extent; });
        bool complete = true;
        // After sorting, extent k must stand at position k, so gaps (0, 1, 3) and duplicates (0,
        // 0, 1) leave the whole group unjoined.
        for (size_t k = 0; k < group.size(); ++k)
            if (group[k].extent != static_cast<int>(k)) complete = false;
        if (!complete) continue;
        auto* first = static_cast<TTRDFile*>(image.Items(group[0].index));
        auto joined = std::make_unique<TTRDFile>(first->Record, RawBytes(), 1, Tblocknumbers{});
        for (const TMember& m : group) {
            auto* part = static_cast<TTRDFile*>(image.Items(m.index));
            joined->AppendPart(*part);
            members.push_back(part);
        }
        image.Add(std::move(joined));
    }
    // Marking waits until every group is joined, since the groups hold list indexes and each
    // joined file copies its first member's record, name included.
    for (TTRDFile* member : members) member->Record[0] = 0;
    // Runs backwards so that a deletion does not shift the entries still to be visited.
    for (int i = image.Count() - 1; i >= 0; --i) {
        auto* file = dynamic_cast<TTRDFile*>(image.Items(i));
        if (file && !file->Record.empty() && file->Record[0] == 0) image.Delete(i, false);
    }
}

void BuildTrdFileBody(const TTRDFile& file, bool pad, bool broken, RawBytes& body) {
    RawBytes record = file.Record;
    record.resize(15, '\0');
    body = file.Data;
    const char type = record[8];
    if (!broken && (type == 'B' || type == 'D')) {
        body.push_back('\x80');
        body.push_back('\xAA');
        body.append(record, 13, 2);
    }
    // The rest of the last sector as read, while the body still ends in that sector: an edit to
    // another length, or a type that adds or drops the marker across a sector, leaves it out.
    const std::string_view rest = file.SectorRest;
    // A 300-byte program with a rest of 212 bytes makes 512; the body with its new marker is 304
    // long, so the rest is added from its byte 4, past the old marker. A 254-byte code file turned
    // into a program grows to 258, beyond its 256, and gets no rest.
    const size_t whole = file.Data.size() + rest.size();
    if (!rest.empty() && whole % SectorBytes == 0 && body.size() >= file.Data.size() && body.size() <= whole &&
        whole - body.size() < SectorBytes)
        body.append(rest.substr(body.size() - file.Data.size()));
    // An empty file still gets one byte, and so a full sector when padded.
    if (body.empty()) body.push_back('\0');
    if (pad && body.size() % SectorBytes != 0) body.resize((body.size() / SectorBytes + 1) * SectorBytes, '\0');
}

// Needs the block list filled in first. An entry stores just a first block and a count, so the
// blocks it covers must be consecutive.
uint8_t BuildTrdCatalogueEntries(const TTRDFile& file, RawBytes& entries) {
    entries.clear();
    // Splits the block number the way ReadDirectory joins it: block 37 is sector 5 of track 2.
    // Record bytes 13-14 stay out, as the autostart word belongs in the body.
    auto entry = [&](int32_t firstBlock) {
        RawBytes e = file.Record.substr(0, 13);
        e.resize(16, '\0');
        e[14] = static_cast<char>(firstBlock % 16);
        e[15] = static_cast<char>(firstBlock / 16);
        return e;
    };
    if (IsConnectedPrintFile(file)) {
        int64_t remaining = RecordLength32(file);
        const int parts = (file.BlockCount() + 15) / 16;
        // One entry per 16 blocks: 5000 bytes in 20 blocks become extent 0 with 4096 bytes and 16
        // sectors, and extent 1 with 904 bytes and 4 sectors.
        for (int p = 0; p < parts; ++p) {
            RawBytes e = entry(file.GetBlock(16 * p));
            const int64_t length = std::min<int64_t>(remaining, 4096);
            remaining -= length;
            e[9] = static_cast<char>(p);
            e[10] = 0x20;
            e[11] = static_cast<char>(length & 0xFF);
            e[12] = static_cast<char>(length >> 8);
            e[13] = static_cast<char>(std::min(file.BlockCount() - 16 * p, 16));
            entries += e;
        }
        return dfOk;
    }
    // One entry counts at most 255 sectors; a longer file would get a wrong count.
    if (file.BlockCount() >= 256) return dfBadFileLength;
    RawBytes e = entry(file.BlockCount() > 0 ? file.GetBlock(0) : 0);
    e[13] = static_cast<char>(file.BlockCount());
    entries = e;
    return dfOk;
}

// Counts from the record's length, without the block list: 5000 bytes need 2 entries. This agrees
// with BuildTrdCatalogueEntries when the file holds the blocks its length calls for.
int TrdCatalogueEntriesNeeded(const TTRDFile& file) {
    if (!IsConnectedPrintFile(file)) return 1;
    const uint32_t length = RecordLength32(file);
    return static_cast<int>(length / 4096 + (length % 4096 ? 1 : 0));
}

}  // namespace vc

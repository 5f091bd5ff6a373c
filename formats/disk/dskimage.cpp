/*
 * Reads and writes the standard and extended DSK containers and offers the disk in them as one
 * linear run of bytes. Loading recognises the signature and builds a tree of sides, tracks and
 * sectors; saving writes that tree back with the same offsets. The linear view rests on one walk
 * over the tracks and one sector order within each track, shared by reading, partial reading and
 * replacing, so an offset means the same in all three. Damage found while loading is remembered in
 * the image and blocks a later save.
 */
#include "formats/disk/dskimage.h"

#include <algorithm>
#include <cstring>

namespace vc {

namespace {

constexpr std::string_view StandardSignature = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
constexpr std::string_view ExtendedSignature = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr std::string_view TrackSignature = "Track-Info\r\n";
constexpr std::string_view Du54Creator = "Disk Image (DU54)\r\n";
constexpr int TrackBufferSize = DskTrackInfoSize + DskTrackDataLimit;  // 33024

}  // namespace

// Picks the first table entry that is at least as large as size, so an in-between size gets the
// code of the larger one. Sizes beyond the table give 6.
uint8_t SectorSizeToCode(int size) {
    for (size_t n = 0; n < SectorSizeTable.size(); ++n)
        if (SectorSizeTable[n] >= size) return static_cast<uint8_t>(n);
    return 6;
}

// Looks for text at offset skip, where lastIndex is the last byte that may take part. A text
// reaching past it does not match, and an empty text matches everywhere.
bool MatchSignature(std::string_view buffer, int lastIndex, std::string_view text, int skip) {
    if (skip < 0 || lastIndex < skip) return text.empty();
    const size_t end = std::min(buffer.size(), static_cast<size_t>(lastIndex) + 1);
    if (static_cast<size_t>(skip) >= end) return text.empty();
    return buffer.substr(static_cast<size_t>(skip), end - static_cast<size_t>(skip)).starts_with(text);
}

// The range runs from from up to, but not including, to. Characters outside 32 to 127 are dropped
// rather than replaced, which also removes zero padding.
void PrintableChars(std::string_view buffer, int from, std::string& text, int to) {
    text.clear();
    for (int i = std::max(from, 0); i < to && i < static_cast<int>(buffer.size()); ++i) {
        const auto c = static_cast<uint8_t>(buffer[static_cast<size_t>(i)]);
        if (c >= 32 && c <= 127) text.push_back(static_cast<char>(c));
    }
}

// ---- Sectors

uint8_t TDSKSector::Filler() const { return Track ? Track->Filler : 0; }

// New bytes at the end take the track's filler, the value an unwritten part of a formatted sector
// has; a smaller size cuts the end off.
void TDSKSector::SetSize(int size) {
    size = std::max(size, 0);
    if (size != Size()) SectorData.resize(static_cast<size_t>(size), static_cast<char>(Filler()));
}

void TDSKSector::SetDataString(std::string_view bytes) {
    SetSize(static_cast<int>(bytes.size()));
    SectorData.assign(bytes);
}

// Overwrites the first count bytes. The sector grows when needed but never shrinks, so a longer
// one keeps its tail; SetDataString, by contrast, sets the size exactly.
void TDSKSector::SetData(const void* buffer, int count) {
    if (count <= 0) return;
    if (Size() < count) SetSize(count);
    std::memcpy(SectorData.data(), buffer, static_cast<size_t>(count));
}

int TDSKSector::GetData(void* buffer, int count) const {
    const int n = std::clamp(count, 0, Size());
    if (n > 0) std::memcpy(buffer, SectorData.data(), static_cast<size_t>(n));
    return n;
}

// Writing past the end extends the sector, with filler in the gap. GetByte answers the same filler
// for such a position, so both agree about bytes not yet stored.
void TDSKSector::SetByte(int position, uint8_t value) {
    if (position < 0) return;
    if (position >= Size()) SetSize(position + 1);
    SectorData[static_cast<size_t>(position)] = static_cast<char>(value);
}

uint8_t TDSKSector::GetByte(int position) const {
    if (position < 0 || position >= Size()) return Filler();
    return static_cast<uint8_t>(SectorData[static_cast<size_t>(position)]);
}

// Answers 0 to 255 when all bytes are equal, -1 when they differ and -2 for an empty sector, so
// neither special case can be mistaken for a byte value.
int TDSKSector::FillValue() const {
    if (SectorData.empty()) return -2;
    const char first = SectorData.front();
    for (char c : SectorData)
        if (c != first) return -1;
    return static_cast<uint8_t>(first);
}

void TDSKSector::Fill(uint8_t value) {
    if (!SectorData.empty() && FillValue() != value)
        std::fill(SectorData.begin(), SectorData.end(), static_cast<char>(value));
}

// ---- Tracks, sides, disk

void TDSKTrack::SetSectorCount(int count) {
    // Existing sectors are kept, and the surplus is freed from the end. Each new sector points
    // back to this track for its filler.
    count = std::max(count, 0);
    if (count < SectorCount()) Sectors.resize(static_cast<size_t>(count));
    while (SectorCount() < count) Sectors.push_back(std::make_unique<TDSKSector>(this));
}

int TDSKTrack::DataSize() const {
    int total = 0;
    for (const auto& s : Sectors) total += s->Size();
    return total;
}

int TDSKTrack::MaxSectorSize() const {
    int largest = 0;
    for (const auto& s : Sectors) largest = std::max(largest, s->Size());
    return largest;
}

// Collects the sector numbers in stored order. ids stays filled only when they form a run without
// gaps or repeats: 1, 3, 2 gives first 1, last 3 and three ids, while 1, 2, 4 has three ids for a
// span of four and is cleared. After a repeat first and last are incomplete, so callers must test
// ids.
void TDSKTrack::SectorOrder(int& first, int& last, RawBytes& ids) const {
    ids.clear();
    first = -1;
    last = -1;
    for (const auto& s : Sectors) {
        if (ids.find(static_cast<char>(s->R)) != RawBytes::npos) {
            ids.clear();
            return;
        }
        first = first < 0 ? s->R : std::min<int>(first, s->R);
        last = std::max<int>(last, s->R);
        ids.push_back(static_cast<char>(s->R));
    }
    if (static_cast<int>(ids.size()) != last - first + 1) ids.clear();
}

std::vector<TDSKSector*> TDSKTrack::LinearOrder() const {
    std::vector<TDSKSector*> order;
    order.reserve(Sectors.size());
    int first = 0, last = 0;
    RawBytes ids;
    SectorOrder(first, last, ids);
    if (!ids.empty()) {
        // Interleaved sectors are put in the order of their numbers. With 1, 4, 2, 5, 3 stored,
        // number 2 is found at position 2 and becomes the second sector.
        for (int id = first; id <= last; ++id)
            order.push_back(Sectors[ids.find(static_cast<char>(id))].get());
    } else {
        // Without a clean run of numbers the stored order is the only one that reaches every
        // sector exactly once.
        for (const auto& s : Sectors) order.push_back(s.get());
    }
    return order;
}

void TDSKSide::SetTrackCount(int count) {
    count = std::max(count, 0);
    if (count < TrackCount()) Tracks.resize(static_cast<size_t>(count));
    while (TrackCount() < count) Tracks.push_back(std::make_unique<TDSKTrack>(this));
}

TDSKDisk::TDSKDisk(TDSKImage* image)
    : Image(image), Specification(std::make_unique<TDSKSpecification>(this)) {}

TDSKDisk::~TDSKDisk() = default;

void TDSKDisk::SetSideCount(int count) {
    count = std::max(count, 0);
    if (count < SideCount()) Sides.resize(static_cast<size_t>(count));
    // The side's number is the count before it is added, so it equals its index.
    while (SideCount() < count)
        Sides.push_back(std::make_unique<TDSKSide>(this, static_cast<uint8_t>(SideCount())));
}

// Logical numbers alternate between the sides: with two sides, number 5 is side 5 % 2 = 1 and
// track 5 / 2 = 2. ReadTracks numbers the tracks the same way, 2 * 2 + 1 = 5. Null when there is
// no such track.
TDSKTrack* TDSKDisk::LogicalTrack(int number) const {
    if (Sides.empty() || number < 0) return nullptr;
    const TDSKSide& side = *Sides[static_cast<size_t>(number % SideCount())];
    const int track = number / SideCount();
    return track < side.TrackCount() ? side.Tracks[static_cast<size_t>(track)].get() : nullptr;
}

// The very first track stands for the whole disk here.
bool TDSKDisk::IsFormatted() const {
    return !Sides.empty() && !Sides[0]->Tracks.empty() && !Sides[0]->Tracks[0]->Sectors.empty();
}

// ---- Image

TDSKImage::TDSKImage(std::string creator)
    : Creator(std::move(creator)), Disk(std::make_unique<TDSKDisk>(this)) {}

TDSKImage::~TDSKImage() = default;

uint8_t TDSKImage::LoadFromStream(std::string_view stream) {
    VolumeLabel.clear();
    // Kind 2 means that no container was recognised. It holds until a signature matches, and
    // SaveToStream writes nothing for it.
    Kind = 2;
    Damaged = false;
    ByteReader in(stream);
    if (!in.has(DskTrackInfoSize)) return dfReadError;
    const std::string_view info = in.view(DskTrackInfoSize);
    StreamSize = static_cast<int64_t>(stream.size());
    // Only the start of the signature is compared, because programs write different texts after
    // it; the DU54 header handled in ReadTracks is one of them.
    if (MatchSignature(info, 33, "MV - CPC", 0))
        Kind = 0;
    else if (MatchSignature(info, 33, "EXTENDED CPC DSK File", 0))
        Kind = 1;
    else
        return dfUnknownFormat;
    const uint8_t code = ReadTracks(in, info);
    if (code == dfOk || code == dfImageCorrupt) Modified = false;
    return code;
}

uint8_t TDSKImage::ReadTracks(ByteReader& in, std::string_view info) {
    uint8_t result = dfOk;
    // Damage does not stop the reading: what can be read is still stored, and the code is returned
    // at the end. A bad track signature does stop it, since the position of the following tracks
    // is then unknown.
    auto damage = [&] {
        Damaged = true;
        result = dfImageCorrupt;
    };

    ByteReader head(info);
    head.seek(16);
    // This creator text begins at offset 16, inside the space of the usual signature, and is
    // therefore tested before the 14-byte field at 34 to 47.
    if (head.view(Du54Creator.size()) == Du54Creator) {
        Creator.assign(Du54Creator);
    } else {
        PrintableChars(info, 34, Creator, 48);
    }
    head.seek(48);
    const int tracks = head.u8();
    const int sides = head.u8();
    const uint16_t commonSize = head.u16le();
    const std::string_view table = info.substr(52, DskTrackTableSize);

    if (tracks > DskTrackTableSize) damage();
    // The extended table has one byte per track and side; what does not fit makes the image
    // damaged, and those tracks have no block.
    if (Kind == 1 && sides * tracks > DskTrackTableSize) damage();

    // Going through zero discards the tree of an earlier load. Otherwise old tracks would survive
    // wherever the new file has no block for them.
    Disk->SetSideCount(0);
    Disk->SetSideCount(sides);
    for (auto& side : Disk->Sides) side->SetTrackCount(tracks);

    std::string buffer(TrackBufferSize, '\0');
    size_t dirty = 0;  // the buffer's bytes from here on are zero
    for (int t = 0; t < tracks; ++t) {
        for (int s = 0; s < sides; ++s) {
            TDSKTrack& track = *Disk->Sides[static_cast<size_t>(s)]->Tracks[static_cast<size_t>(t)];
            int length = 0;
            if (Kind == 0) {
                // The common size includes the information block, so 256 leaves 0 and the tracks
                // have no data. A size below 256 wraps to 65280 or more, which no track block can
                // hold and which ends in damage().
                length = static_cast<uint16_t>(commonSize - DskTrackInfoSize);
            } else {
                const int at = sides * t + s;
                const int units = at < DskTrackTableSize ? static_cast<uint8_t>(table[static_cast<size_t>(at)]) : 0;
                // The table counts units of 256 bytes, information block included: 19 units give
                // 19 * 256 - 256 = 4608, or nine sectors of 512 bytes. Zero means that the file
                // has no block for this track.
                length = units > 0 ? units * 256 - DskTrackInfoSize : 0;
            }
            track.LogicalNumber = static_cast<uint16_t>(sides * t + s);
            // The track stays in the tree without sectors and takes no bytes from the stream.
            if (length == 0) continue;

            size_t block = static_cast<size_t>(length) + DskTrackInfoSize;
            if (block > in.remaining()) {
                damage();
                block = in.remaining();
            }
            if (block > static_cast<size_t>(TrackBufferSize)) damage();
            // Bytes the block does not hold read as zero, never as an earlier track's; the filler
            // before the data makes a block shorter than its signature fail the test.
            const std::string_view bytes = in.view(block);
            const size_t used = std::min(block, buffer.size());
            std::memcpy(buffer.data(), "Berto\0\0\0\0\0\0\0\0", 13);
            std::memcpy(buffer.data(), bytes.data(), used);
            // The filler has written 13 bytes even if the block is shorter. After a block of 4864
            // bytes, one of 512 has bytes 512 to 4863 cleared, and the rest of the buffer is
            // already zero.
            const size_t clean = std::max<size_t>(used, 13);
            if (dirty > clean) std::fill(buffer.begin() + static_cast<ptrdiff_t>(clean),
                                         buffer.begin() + static_cast<ptrdiff_t>(dirty), '\0');
            dirty = clean;

            ByteReader ti(buffer);
            std::string_view signature = ti.view(13);
            // The signature has 12 characters but 13 bytes are taken, so the byte after it must be
            // zero for the comparison to succeed.
            signature = signature.substr(0, signature.find('\0'));
            if (signature != TrackSignature) return dfBadImageSize;

            ti.seek(16);
            track.TrackNumber = ti.u8();
            track.SideNumber = ti.u8();
            ti.seek(20);
            const uint8_t trackN = ti.u8();
            int count = ti.u8();
            track.Gap = ti.u8();
            track.Filler = ti.u8();
            // The sector list starts at offset 24 with 8 bytes per sector, so the 256-byte
            // information block has room for (256 - 24) / 8 = 29.
            if (count > DskMaxListedSectors) {
                damage();
                count = DskMaxListedSectors;
            }
            track.SetSectorCount(count);
            track.SectorSize = trackN < SectorSizeTable.size() ? SectorSizeTable[trackN]
                                                              : static_cast<uint16_t>(track.MaxSectorSize());

            int offset = 0;
            int largest = 0;
            for (int k = 0; k < count; ++k) {
                TDSKSector& sector = *track.Sectors[static_cast<size_t>(k)];
                ti.seek(24 + 8 * static_cast<size_t>(k));
                sector.Index = static_cast<uint8_t>(k);
                sector.C = ti.u8();
                sector.H = ti.u8();
                sector.R = ti.u8();
                sector.N = ti.u8();
                sector.ST1 = ti.u8();
                sector.ST2 = ti.u8();
                const uint16_t stated = ti.u16le();
                // A standard image gives the length only through the size code; an unknown code
                // takes the largest size seen so far on the track. An extended image states each
                // length itself, which may differ from its code.
                int declared = 0;
                if (Kind == 0)
                    declared = sector.N < SectorSizeTable.size() ? SectorSizeTable[sector.N] : largest;
                else
                    declared = stated;
                largest = std::max(largest, declared);
                int size = declared;
                // Data beyond the track limit is cut: at offset 32256 a sector of 1024 bytes keeps
                // 512.
                if (offset + size > DskTrackDataLimit) {
                    size = std::max(DskTrackDataLimit - offset, 0);
                    damage();
                }
                if (size > 0)
                    sector.SectorData.assign(buffer, DskTrackInfoSize + static_cast<size_t>(offset),
                                             static_cast<size_t>(size));
                else
                    sector.SectorData.clear();
                // Advances by the declared size, not the shortened one, so the sectors after a cut
                // one lie past the limit and come out empty.
                offset += declared;
            }
        }
    }
    return result;
}

uint8_t TDSKImage::SaveToStream(RawBytes& out, bool skipEmptyTracks, uint8_t kind) {
    if (kind != 2) Kind = kind;
    // A damaged image has lost sector data, and writing it would produce a file that looks
    // complete.
    if (Damaged) return dfImageCorrupt;
    if (Kind > 1) {
        Modified = false;
        return dfOk;
    }

    const int sides = Disk->SideCount();
    // The track count of the first side is used for all. Where another side is shorter, trackAt
    // answers null and the loops pass over it.
    const int tracks = sides > 0 ? Disk->Sides[0]->TrackCount() : 0;
    auto trackAt = [&](int t, int s) -> const TDSKTrack* {
        const TDSKSide& side = *Disk->Sides[static_cast<size_t>(s)];
        return t < side.TrackCount() ? side.Tracks[static_cast<size_t>(t)].get() : nullptr;
    };
    int largest = 0;
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < sides; ++s)
            if (const TDSKTrack* track = trackAt(t, s)) largest = std::max(largest, track->DataSize());
    // A track block holds at most its information block and 32768 bytes of sectors.
    if (largest > DskTrackDataLimit) return dfImageCorrupt;

    RawBytes buffer;
    buffer.reserve(DskTrackInfoSize + static_cast<size_t>(tracks * sides) * static_cast<size_t>(largest + DskTrackInfoSize));
    ByteWriter w(std::move(buffer));
    w.bytes(Kind == 0 ? StandardSignature : ExtendedSignature);
    // The creator field is cut or zero-padded to exactly 14 bytes, which keeps the header at its
    // fixed size: 34 + 14 + 1 + 1 + 2 + 204 = 256.
    w.bytes(RawBytes(Creator.substr(0, 14)).append(14 - std::min<size_t>(Creator.size(), 14), '\0'));
    w.u8(static_cast<uint32_t>(tracks)).u8(static_cast<uint32_t>(sides));
    // Every track of a standard image has a block of the common size, empty ones too: readers
    // expect one per track, so leaving one out would shift all tracks after it.
    const int commonSize = largest + DskTrackInfoSize;
    std::vector<int> units(static_cast<size_t>(tracks * sides), 0);
    if (Kind == 0) {
        w.u16le(static_cast<uint32_t>(commonSize));
        w.fill(DskTrackTableSize, 0);
    } else {
        w.u16le(0);
        for (int t = 0; t < tracks; ++t)
            for (int s = 0; s < sides; ++s) {
                const TDSKTrack* track = trackAt(t, s);
                int u = 0;
                if (track && !(skipEmptyTracks && track->SectorCount() == 0) && track->DataSize() > 0)
                    u = (track->DataSize() + 255) / 256 + 1;
                units[static_cast<size_t>(t * sides + s)] = u;
            }
        // The table has room for 204 tracks; a disk with more cannot be written as extended.
        if (tracks * sides > DskTrackTableSize) return dfImageCorrupt;
        for (int i = 0; i < DskTrackTableSize; ++i)
            w.u8(i < static_cast<int>(units.size()) ? static_cast<uint32_t>(units[static_cast<size_t>(i)]) : 0);
    }

    for (int t = 0; t < tracks; ++t) {
        for (int s = 0; s < sides; ++s) {
            const TDSKTrack* track = trackAt(t, s);
            if (!track) continue;
            const int blockSize = Kind == 0 ? commonSize : units[static_cast<size_t>(t * sides + s)] * 256;
            // An extended track with 0 units has no block, just as the reader expects.
            if (blockSize == 0) continue;
            // Sectors beyond what the information block can list are not written.
            const int listed = std::min(track->SectorCount(), DskMaxListedSectors);
            const size_t start = w.size();
            // The fields must land where ReadTracks looks for them: 12 + 1 + 3 bytes bring the
            // track number to offset 16, two zeros after the side bring the size code to 20, and
            // the sector list starts at 24.
            w.bytes(TrackSignature).u8(0).fill(3, 0);
            w.u8(track->TrackNumber).u8(track->SideNumber).fill(2, 0);
            w.u8(SectorSizeToCode(track->SectorSize)).u8(static_cast<uint32_t>(listed));
            w.u8(track->Gap).u8(track->Filler);
            for (int k = 0; k < listed; ++k) {
                const TDSKSector& sector = *track->Sectors[static_cast<size_t>(k)];
                w.u8(sector.C).u8(sector.H).u8(sector.R).u8(sector.N).u8(sector.ST1).u8(sector.ST2);
                // Standard images have no length here, as their readers derive it from the size
                // code.
                w.u16le(Kind == 1 ? static_cast<uint32_t>(sector.Size()) : 0);
            }
            w.fill(start + DskTrackInfoSize - w.size(), 0);
            for (int k = 0; k < listed; ++k) w.bytes(track->Sectors[static_cast<size_t>(k)]->SectorData);
            const size_t written = w.size() - start;
            // Each block is filled to its announced size, because the next one is found only by
            // adding up these sizes.
            if (written < static_cast<size_t>(blockSize)) w.fill(static_cast<size_t>(blockSize) - written, 0);
        }
    }
    if (out.empty())
        out = w.take();
    else
        out.append(w.bytes());
    Modified = false;
    return dfOk;
}

int TDSKImage::Sides() const { return Disk->SideCount(); }

int TDSKImage::Tracks() const { return Disk->Sides.empty() ? 0 : Disk->Sides[0]->TrackCount(); }

int TDSKImage::SectorsPerTrack() const {
    if (Disk->Sides.empty() || Disk->Sides[0]->Tracks.empty()) return 0;
    return Disk->Sides[0]->Tracks[0]->SectorCount();
}

// Counts each track as its number of sectors times its largest sector: nine sectors of 512 bytes
// give 4608.
int64_t TDSKImage::ImageSize() const {
    int64_t total = 0;
    for (const auto& side : Disk->Sides)
        for (const auto& track : side->Tracks)
            total += static_cast<int64_t>(track->MaxSectorSize()) * track->SectorCount();
    return total;
}

namespace {

// The tracks in file order (track by track, side by side), or none when the sides differ.
template <typename Visit>
bool WalkLinearTracks(const TDSKDisk& disk, Visit visit) {
    const int sides = disk.SideCount();
    if (sides < 1 || sides > 2) return false;
    const int tracks = disk.Sides[0]->TrackCount();
    // Both sides are indexed with the same track number below, so unequal counts would reach past
    // the end of the shorter one.
    if (sides == 2 && disk.Sides[1]->TrackCount() != tracks) return false;
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < sides; ++s) visit(*disk.Sides[static_cast<size_t>(s)]->Tracks[static_cast<size_t>(t)]);
    return true;
}

}  // namespace

void TDSKImage::GetImageBytes(RawBytes& bytes) const {
    bytes.clear();
    const int64_t size = ImageSize();
    if (size <= 0) return;
    bytes.reserve(static_cast<size_t>(size));
    WalkLinearTracks(*Disk, [&](const TDSKTrack& track) {
        for (const TDSKSector* sector : track.LinearOrder()) bytes.append(sector->SectorData);
    });
}

// Gives a part of what GetImageBytes would return without building the whole. Offset 500 and
// length 100 over 512-byte sectors take the last 12 bytes of the first sector and the first 88 of
// the second. A range past the end yields fewer bytes.
RawBytes TDSKImage::ImageBytesAt(int64_t offset, int64_t length) const {
    RawBytes bytes;
    if (ImageSize() <= 0 || offset < 0 || length <= 0) return bytes;
    int64_t position = 0;
    const int64_t end = offset + length;
    WalkLinearTracks(*Disk, [&](const TDSKTrack& track) {
        // The walk cannot be ended early, so tracks behind the range are passed over before their
        // sector order is worked out.
        if (position >= end) return;
        for (const TDSKSector* sector : track.LinearOrder()) {
            const int64_t from = std::max(offset, position);
            const int64_t to = std::min(end, position + sector->Size());
            if (from < to)
                bytes.append(sector->SectorData, static_cast<size_t>(from - position), static_cast<size_t>(to - from));
            position += sector->Size();
        }
    });
    return bytes;
}

// Accepts only data of exactly ImageSize() bytes and otherwise changes nothing, without telling
// the caller.
void TDSKImage::SetImageBytes(std::string_view bytes) {
    const int64_t size = ImageSize();
    if (size <= 0 || static_cast<int64_t>(bytes.size()) != size) return;
    const int sides = Disk->SideCount();
    if (sides < 1 || sides > 2) return;
    if (sides == 2 && Disk->Sides[1]->TrackCount() != Disk->Sides[0]->TrackCount()) return;
    ByteReader in(bytes);
    WalkLinearTracks(*Disk, [&](TDSKTrack& track) {
        for (TDSKSector* target : track.LinearOrder()) {
            const size_t n = std::min(target->SectorData.size(), in.remaining());
            const std::string_view from = in.view(n);
            // Copied in place in the order GetImageBytes reads, so the sectors keep their sizes
            // and a read-change-write round trip puts every byte back where it came from.
            std::copy(from.begin(), from.end(), target->SectorData.begin());
        }
    });
}

}  // namespace vc

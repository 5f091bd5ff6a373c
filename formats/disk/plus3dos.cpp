/*
 * Turns the sectors of a disk image into files and back into directory entries, using a
 * specification that says how big blocks, the directory and the reserved tracks are. The
 * specification comes from the first sector, or from that sector's number when the bytes there do
 * not fit, and must be set before the directory is read, because offsets and entry counts derive
 * from it. ReadDirectory then groups the 32-byte entries by name, joins their blocks and fills the
 * image's file list and entry states. The image's own methods answer questions about layout from
 * the same specification. Formatting runs the other way: a format description is passed down from
 * disk to track to sector, giving each sector its number and filler.
 */
#include "formats/disk/plus3dos.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "formats/disk/dskimage.h"
#include "model/headerrecords.h"

namespace vc {

namespace {

// Raises the flag only on a real difference, so setting a field to the value it already has does
// not mark the specification as changed. The flag is not cleared here.
template <typename T>
void SetChanged(T& field, T value, bool& changed) {
    if (field != value) {
        field = value;
        changed = true;
    }
}

// The % operator keeps the sign of the dividend, so a negative remainder is lifted into
// 0..modulus-1: -1 with modulus 9 gives 8. The modulus must be above 0.
int PositiveModulo(int64_t value, int modulus) {
    const int64_t m = value % modulus;
    return static_cast<int>(m < 0 ? m + modulus : m);
}

// Block b of the block area: its bytes and true when it lies wholly inside, zero-padded and false
// when it lies partly or wholly outside.
bool ReadAreaBlock(std::string_view area, int32_t block, int blockSize, RawBytes& bytes) {
    bytes.clear();
    // Number 0 marks an unused allocation slot, so it counts as success with no bytes at all, not
    // as a block of zeros.
    if (block < 1) return true;
    const int64_t offset = static_cast<int64_t>(block) * blockSize;
    bool whole = false;
    if (offset < static_cast<int64_t>(area.size())) {
        const size_t available = std::min<size_t>(static_cast<size_t>(blockSize),
                                                  area.size() - static_cast<size_t>(offset));
        bytes.assign(area.substr(static_cast<size_t>(offset), available));
        whole = available == static_cast<size_t>(blockSize);
    }
    // Padding to a full block keeps the bytes of later blocks at their right place in the file
    // even when this one is cut off by the end of the area.
    bytes.resize(static_cast<size_t>(blockSize), '\0');
    return whole;
}

// Block numbers of an entry's allocation bytes 16-31.
Tblocknumbers AllocationBlocks(std::string_view allocation, bool small) {
    Tblocknumbers blocks;
    ByteReader in(allocation);
    while (!in.atEnd()) blocks.push_back(small ? in.u8() : in.u16le());
    return blocks;
}

}  // namespace

// ---- Specification

void TDSKSpecification::SetBlockSize(int32_t value) { SetChanged(BlockSize, value, Changed); }
void TDSKSpecification::SetFiddleByte(int8_t value) { SetChanged(FiddleByte, value, Changed); }
void TDSKSpecification::SetDirectoryBlocks(uint8_t value) { SetChanged(DirectoryBlocks, value, Changed); }
void TDSKSpecification::SetFormatType(uint8_t value) { SetChanged(FormatType, value, Changed); }
void TDSKSpecification::SetFormatGap(uint8_t value) { SetChanged(FormatGap, value, Changed); }
void TDSKSpecification::SetReadWriteGap(uint8_t value) { SetChanged(ReadWriteGap, value, Changed); }
void TDSKSpecification::SetReservedTracks(uint8_t value) { SetChanged(ReservedTracks, value, Changed); }
void TDSKSpecification::SetSectorsPerTrack(uint8_t value) { SetChanged(SectorsPerTrack, value, Changed); }
void TDSKSpecification::SetSectorSizeCode(uint8_t value) { SetChanged(SectorSizeCode, value, Changed); }
void TDSKSpecification::SetSectorSize(uint16_t value) { SetChanged(SectorSize, value, Changed); }
void TDSKSpecification::SetSidedness(uint8_t value) { SetChanged(Sidedness, value, Changed); }
void TDSKSpecification::SetDoubleTrack(uint8_t value) { SetChanged(DoubleTrack, value, Changed); }
void TDSKSpecification::SetTracksPerSide(uint8_t value) { SetChanged(TracksPerSide, value, Changed); }

// Adds up the real data sizes of the logical tracks instead of multiplying, so tracks of unequal
// size are counted correctly. A logical track that does not exist adds nothing.
int64_t TDSKSpecification::ReservedSize() const {
    int64_t total = 0;
    for (int n = 0; n < ReservedTracks; ++n)
        if (const TDSKTrack* track = Disk->LogicalTrack(n)) total += track->DataSize();
    return total;
}

uint8_t TDSKSpecification::ReadFromBootSector() {
    // Type 5 stands for an unformatted disk. On that path the other fields keep their earlier
    // values, so callers have to look at the returned type first.
    FormatType = 5;
    if (!Disk->IsFormatted()) return FormatType;
    const TDSKSector& boot = *Disk->Sides[0]->Tracks[0]->Sectors[0];
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) b[i] = boot.GetByte(i);
    // Sector sizes up to 512 and blocks up to 2048 bytes: the shifts are checked before they are
    // taken, so a foreign first sector cannot produce a size out of range.
    const bool valid = b[0] < 4 && (b[1] & 3) < 3 && b[4] <= 2 && b[6] <= 4;
    if (valid) {
        // The fields are assigned directly and not through the setters, so reading a disk leaves
        // Changed as it was. The sizes are stored as shifts of 128: a 2 in byte 4 gives 512-byte
        // sectors, a 3 in byte 6 gives 1024-byte blocks.
        FormatType = b[0];
        Sidedness = b[1] & 3;
        DoubleTrack = (b[1] & 0x80) ? 1 : 0;
        TracksPerSide = b[2];
        SectorsPerTrack = b[3];
        SectorSize = static_cast<uint16_t>(128u << b[4]);
        ReservedTracks = b[5];
        BlockSize = static_cast<int32_t>(128u << b[6]);
        DirectoryBlocks = b[7];
        ReadWriteGap = b[8];
        FormatGap = b[9];
        FiddleByte = static_cast<int8_t>(b[15]);
    } else {
        // Without a usable specification the number of the first sector picks the format: 41h has
        // two reserved tracks, C1h none, and other numbers one. The remaining values are the same
        // for all three: 40 tracks of 9 sectors, 1024-byte blocks and 2 directory blocks.
        switch (boot.R) {
            case 0x41: FormatType = 1; ReservedTracks = 2; break;
            case 0xC1: FormatType = 2; ReservedTracks = 0; break;
            default: FormatType = 0; ReservedTracks = 1; break;
        }
        Sidedness = 0;
        DoubleTrack = 0;
        TracksPerSide = 40;
        SectorsPerTrack = 9;
        SectorSize = 512;
        BlockSize = 1024;
        DirectoryBlocks = 2;
        ReadWriteGap = 42;
        FormatGap = 82;
        FiddleByte = 0;
    }
    return FormatType;
}

bool TDSKSpecification::WriteToBootSector() {
    // These checks come before the first write, so a refusal leaves the boot sector unchanged.
    // They also keep the logarithms below away from zero and from negative results for the block
    // size.
    if (SectorSize <= 0 || BlockSize < 128 || !Disk->IsFormatted()) return false;
    TDSKSector& boot = *Disk->Sides[0]->Tracks[0]->Sectors[0];
    if (FormatType <= 3) boot.SetByte(0, FormatType);
    if (Sidedness <= 2) boot.SetByte(1, Sidedness);
    // Bit 7 shares byte 1 with the sidedness, so it has to be added after the sidedness has been
    // stored; the other order would erase it.
    if (DoubleTrack == 1) boot.SetByte(1, boot.GetByte(1) | 0x80);
    boot.SetByte(2, TracksPerSide);
    boot.SetByte(3, SectorsPerTrack);
    // The inverse of the shift used in reading: 512 bytes is 2 to the 9th, stored as 9 - 7 = 2.
    // Rounding guards against a logarithm that lands just below the whole number.
    boot.SetByte(4, static_cast<uint8_t>(std::lround(std::log2(static_cast<double>(SectorSize))) - 7));
    boot.SetByte(5, ReservedTracks);
    boot.SetByte(6, static_cast<uint8_t>(std::lround(std::log2(BlockSize / 128.0))));
    boot.SetByte(7, DirectoryBlocks);
    boot.SetByte(8, ReadWriteGap);
    boot.SetByte(9, FormatGap);
    for (int i = 10; i <= 14; ++i) boot.SetByte(i, 0);
    boot.SetByte(15, static_cast<uint8_t>(FiddleByte));
    return true;
}

void TDSKSpecification::ReadDirectory() {
    TDSKImage& image = *Disk->Image;
    // The list is rebuilt: a second reading must not add the files again.
    image.Files.clear();
    image.VolumeLabel.clear();
    DirectoryDamaged = false;
    // Dropping the count to 0 first discards the states of an earlier reading, even when the size
    // check below ends the method early.
    image.SetStatusCount(0, de_reserved);
    RawBytes bytes;
    image.GetImageBytes(bytes);
    const int64_t reserved = ReservedSize();
    const int64_t directorySize = DirectorySize();
    // The image must reach beyond the end of the directory. Otherwise the method ends with no
    // files, no label and no entry states.
    if (bytes.empty() || BlockSize <= 0 || reserved + directorySize >= static_cast<int64_t>(bytes.size()))
        return;
    const std::string_view area = std::string_view(bytes).substr(static_cast<size_t>(reserved));
    const int64_t areaBlocks = static_cast<int64_t>(area.size()) / BlockSize;
    const std::string_view directory = area.substr(0, static_cast<size_t>(directorySize));
    const int entries = EntryCount();

    // One directory entry of a file. The allocation view points into the image bytes held by this
    // method, so an extent must not outlive them.
    struct TExtent {
        int number;
        std::string_view allocation;
        uint8_t lastRecordBytes;
        uint8_t records;
    };
    // One file, gathered from all entries with the same name. State 1 is intact, 2 damaged, and 0
    // means that an extent is missing.
    struct TRecord {
        RawBytes rawName;
        std::vector<TExtent> extents;
        std::vector<int> entryIndexes;
        uint8_t state = 1;
    };
    std::vector<TRecord> records;
    // Maps a name to an index and not to a pointer, because the vector of records moves its
    // elements as it grows.
    std::map<RawBytes, size_t> byKey;

    // Every entry starts as reserved and is changed only when it is recognised below. Labels and
    // entries with other user bytes therefore stay reserved and are not taken for free space.
    image.SetStatusCount(entries, de_reserved);
    for (int i = 0; i < entries; ++i) {
        ByteReader e(directory.substr(static_cast<size_t>(i) * 32, 32));
        const uint8_t user = e.u8();
        const std::string_view rawName = e.view(11);
        const uint8_t extentLow = e.u8();
        const uint8_t lastRecordBytes = e.u8();
        const uint8_t extentHigh = e.u8();
        const uint8_t recordCount = e.u8();
        const std::string_view allocation = e.view(16);
        if (user <= 15 && extentLow <= 31) {
            // On a disk without reserved tracks a specification written into the first sector
            // takes entry 0: it is no file and is never reused.
            const std::string_view head = directory.substr(static_cast<size_t>(i) * 32, 16);
            // The telltale is an allocation half still full of the E5h filler beside a first half
            // that is not. Skipping here leaves the state at reserved.
            const bool blankFirst = i == 0 &&
                                    allocation.find_first_not_of('\xE5') == std::string_view::npos &&
                                    head.find_first_not_of('\xE5') != std::string_view::npos;
            if (blankFirst) continue;
            RawBytes key(rawName);
            // Attribute bits sit in the name bytes, so they are removed from the key; otherwise
            // entries of one file with different attributes would be split into two files.
            StripNameBits(key);
            auto [it, added] = byKey.try_emplace(key, records.size());
            if (added) records.emplace_back();
            TRecord& record = records[it->second];
            // The unstripped name of the last entry read wins, and the file's attributes are later
            // taken from it.
            record.rawName.assign(rawName);
            // The extent number is split over two bytes, with 32 extents to each step of the high
            // one: low 3 and high 1 give 3 + 32 = 35.
            record.extents.push_back({extentLow + 32 * extentHigh, allocation, lastRecordBytes, recordCount});
            record.entryIndexes.push_back(i);
            image.SetStatus(i, de_fileok);
        } else if (user == 0x20) {
            RawBytes label(rawName);
            StripNameBits(label);
            image.VolumeLabel = label;
        } else if (user == 0xE5) {
            image.SetStatus(i, de_free);
        }
    }

    // The extents may lie in any order in the directory, but once sorted they must run 0, 1, 2 and
    // so on. A gap (0, 2) or a duplicate (0, 0) fails at the second place and marks all entries of
    // the file as broken.
    for (TRecord& record : records) {
        std::vector<int> numbers;
        for (const TExtent& x : record.extents) numbers.push_back(x.number);
        std::sort(numbers.begin(), numbers.end());
        for (size_t k = 0; k < numbers.size(); ++k)
            if (numbers[k] != static_cast<int>(k)) record.state = 2;
        if (record.state != 1)
            for (int index : record.entryIndexes) image.SetStatus(index, de_filebroken);
    }

    // Below 256 blocks a number fits in one byte. With 40 tracks of 9 sectors of 512 bytes and one
    // track reserved, 179712 bytes remain, or 175 blocks of 1024, so the numbers are one byte
    // wide.
    const bool small = areaBlocks < 256;
    RawBytes block;
    for (TRecord& record : records) {
        Tblocknumbers fileBlocks;
        RawBytes fileData;
        const int n = static_cast<int>(record.extents.size());
        for (int k = 0; k < n; ++k) {
            // Looks the extents up by number, which puts the data in file order whatever the order
            // of the entries. At the first missing number the file ends with the data joined so
            // far and state 0, which replaces an earlier 2.
            auto found = std::find_if(record.extents.begin(), record.extents.end(),
                                      [k](const TExtent& x) { return x.number == k; });
            if (found == record.extents.end()) {
                record.state = 0;
                break;
            }
            const Tblocknumbers blocks = AllocationBlocks(found->allocation, small);
            fileBlocks.insert(fileBlocks.end(), blocks.begin(), blocks.end());
            RawBytes entryData;
            for (int32_t b : blocks) {
                // An unused slot adds no bytes.
                if (b <= 0) continue;
                if (!ReadAreaBlock(area, b, BlockSize, block)) record.state = 2;
                entryData += block;
            }
            // The record count, not the number of blocks, decides the length, because the last
            // block is usually only partly used. The resize below cuts off the surplus, or adds
            // zeros if the blocks hold less than the count claims.
            size_t length = static_cast<size_t>(found->records) * 128;
            // The last extent's last record may be partly used (CP/M 3 byte 13).
            if (k == n - 1 && found->records > 0 && found->lastRecordBytes > 0 && found->lastRecordBytes < 128)
                length = length - 128 + found->lastRecordBytes;
            entryData.resize(length, '\0');
            fileData += entryData;
        }
        // Damaged files are still added below with whatever could be read; the flag records that
        // the directory holds at least one of them.
        if (record.state != 1) DirectoryDamaged = true;
        image.Add(std::make_unique<TDSKFile>(record.rawName, std::move(fileData), record.state,
                                             std::move(fileBlocks)));
    }
}

// ---- The image's file system answers

int TDSKImage::SectorSize() const { return Disk->Specification->SectorSize; }
int TDSKImage::BlockSize() const { return Disk->Specification->BlockSize; }

int32_t TDSKImage::BlockCount() const {
    const int size = BlockSize();
    // Counts whole blocks over the entire image, reserved tracks included; a block size of 0
    // yields 0 instead of a division by zero.
    return size > 0 ? static_cast<int32_t>(ImageSize() / size) : 0;
}

int TDSKImage::ReservedTracks() const { return Disk->Specification->ReservedTracks; }

// Areas 0 and 1 begin right after the reserved tracks, where the directory lies; area 2 begins
// after the directory. Other numbers give the start of the image.
int64_t TDSKImage::AreaOffset(int area) const {
    const TDSKSpecification& s = *Disk->Specification;
    switch (area) {
        case 0:
        case 1: return s.ReservedSize();
        case 2: return s.ReservedSize() + s.DirectorySize();
        default: return 0;
    }
}

void TDSKImage::SystemSections(Tdisksections& sections) const {
    sections = {{0, static_cast<int32_t>(AreaOffset(1)), 0, 0}};
}

void TDSKImage::DirectorySections(Tdisksections& sections) const {
    const TDSKSpecification& s = *Disk->Specification;
    const int32_t size = static_cast<int32_t>(s.DirectorySize());
    sections = {{static_cast<int32_t>(s.ReservedSize()), size, 0, s.BlockSize > 0 ? size / s.BlockSize : 0}};
}

int TDSKImage::DirectorySize(int& sectionCount, int& sectionSize) const {
    sectionCount = 1;
    sectionSize = static_cast<int>(Disk->Specification->DirectorySize());
    return sectionSize;
}

int TDSKImage::EntryCount() const { return Disk->Specification->EntryCount(); }

// Only the return value carries an answer. Both reference arguments stay as the caller left them,
// so they need a value beforehand.
int TDSKImage::DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const {
    (void)sectionCount;
    (void)blocksPerSection;
    return Disk->Specification->DirectoryBlocks;
}

int32_t TDSKImage::FirstDataBlock() const { return Disk->Specification->DirectoryBlocks; }

void TDSKImage::ReadDirectory() { Disk->Specification->ReadDirectory(); }

void TDSKImage::ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const {
    // The section figures are filled in before the size check, so they are valid even when no
    // bytes come back.
    DirectorySize(sectionCount, sectionSize);
    bytes.clear();
    RawBytes image;
    GetImageBytes(image);
    const int64_t offset = AreaOffset(1);
    if (image.empty() || static_cast<int64_t>(image.size()) <= offset + sectionSize) return;
    bytes = image.substr(static_cast<size_t>(offset), static_cast<size_t>(sectionSize));
}

void TDSKImage::DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                            bool& valid) const {
    text.clear();
    part = 0;
    valid = false;
    const int64_t size = Disk->Specification->DirectorySize();
    // The bytes must be the complete directory, since the index counts from its start. A wrong
    // size or index leaves the text empty and the entry invalid.
    if (static_cast<int64_t>(directoryBytes.size()) != size || index < 0 || index >= EntryCount()) return;
    ByteReader e(directoryBytes.substr(static_cast<size_t>(index) * 32, 32));
    const uint8_t user = e.u8();
    RawBytes name = e.bytes(11);
    const uint8_t extentLow = e.u8();
    e.skip(1);
    const uint8_t extentHigh = e.u8();
    e.skip(1);
    const std::string_view allocation = e.view(16);
    // An entry that fails this test is still decoded below, so its name and blocks can be shown;
    // the flag alone tells whether it belongs to a file.
    valid = user <= 15 && extentLow <= 31;
    part = extentLow + 32 * extentHigh;
    for (char& c : name) {
        // Clearing the top bit removes the attributes before the extension is compared with
        // blanks, so an attribute on an otherwise empty extension does not produce a dot.
        c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
        if (c < 32 || c > 126) c = '?';
    }
    auto trimmed = [](std::string_view s) {
        const size_t first = s.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::string_view();
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    text.assign(trimmed(std::string_view(name).substr(0, 8)));
    // "DISK    BAS" becomes "DISK.BAS", while a blank extension leaves just the name.
    if (name.substr(8, 3) != "   ") text.append(".").append(trimmed(std::string_view(name).substr(8, 3)));
    // The zero byte separates the name from the block list that follows, in which each number
    // takes four bytes, low byte first. Slots of 0 are included.
    text.push_back('\0');
    const int size16 = BlockSize();
    const bool small = size16 > 0 && ImageSize() / size16 < 256;
    ByteWriter w;
    for (int32_t b : AllocationBlocks(allocation, small)) w.u32le(static_cast<uint32_t>(b));
    text += w.bytes();
}

// Follows the same contract as ReadAreaBlock, but fetches just the one block from the image. A
// missing block size fails with no bytes, as there is no length to pad to.
bool TDSKImage::ReadBlock(int32_t block, RawBytes& bytes) const {
    bytes.clear();
    if (block < 1) return true;
    const int size = BlockSize();
    if (size <= 0) return false;
    bytes = ImageBytesAt(AreaOffset(1) + static_cast<int64_t>(block) * size, size);
    const bool whole = bytes.size() == static_cast<size_t>(size);
    bytes.resize(static_cast<size_t>(size), '\0');
    return whole;
}

int64_t TDSKImage::BlockOffset(int32_t block) const {
    // Blocks are counted from the end of the reserved tracks, so block 0 is the start of the
    // directory. That is why 0 can mark an unused slot in an entry.
    return AreaOffset(1) + static_cast<int64_t>(block) * BlockSize();
}

// ---- Files

TDSKFile::TDSKFile(std::string_view rawName, RawBytes data, uint8_t status, Tblocknumbers blocks)
    : Tcommondiskfile(std::move(data), status, std::move(blocks), true), Name(rawName) {
    GetNameAttributes(Name, ReadOnly, System, Archive);
}

std::unique_ptr<TDSKFile> TDSKFile::CreateWithAttributes(std::string_view name, RawBytes data,
                                                         uint8_t status, Tblocknumbers blocks,
                                                         bool readOnly, bool system, bool archive) {
    auto file = std::make_unique<TDSKFile>(name, std::move(data), status, std::move(blocks));
    // The constructor has already set these flags from the name, so the given values must be
    // assigned afterwards to take effect.
    file->ReadOnly = readOnly;
    file->System = system;
    file->Archive = archive;
    return file;
}

// Builds the entries ReadDirectory can join again. A 20000-byte file in 20 blocks of 1024 with
// one-byte numbers takes two: the first covers 16384 bytes (128 records, byte 13 = 0), the second
// 3616 bytes (29 records, byte 13 = 32), and 29 x 128 - 128 + 32 is 3616 again.
void DskDirectoryEntries(const TDSKFile& file, int blockSize, bool smallBlockNumbers, RawBytes& entries) {
    const int per = smallBlockNumbers ? 16 : 8;
    const int count = std::max(1, DskEntriesNeeded(file, smallBlockNumbers));
    int64_t remaining = static_cast<int64_t>(file.Data.size());
    RawBytes name = file.Name;
    SetNameAttributes(name, file.ReadOnly, file.System, file.Archive);
    entries.clear();
    for (int k = 0; k < count; ++k) {
        RawBytes entry(32, '\0');
        // The name has to be exactly 11 bytes here; another length would shift all the fields
        // behind it. Byte 0, the user number, stays 0.
        entry.replace(1, 11, name);
        int64_t used = 0;
        for (int j = 0; j < per && k * per + j < file.BlockCount(); ++j) {
            // Each block takes its share of what is left of the data, so blocks beyond the end of
            // the data are listed but add nothing to the record count.
            if (remaining >= blockSize) {
                used += blockSize;
                remaining -= blockSize;
            } else {
                used += remaining;
                remaining = 0;
            }
            const int32_t b = file.GetBlock(k * per + j);
            if (smallBlockNumbers) {
                // A number that does not fit the field is written as 0, an unused slot, and not
                // cut down to a number that would point at some other block.
                entry[static_cast<size_t>(16 + j)] = static_cast<char>(b >= 0 && b <= 255 ? b : 0);
            } else {
                const int32_t w = b >= 0 && b <= 65535 ? b : 0;
                entry[static_cast<size_t>(16 + 2 * j)] = static_cast<char>(w & 0xFF);
                entry[static_cast<size_t>(17 + 2 * j)] = static_cast<char>(w >> 8);
            }
        }
        entry[12] = static_cast<char>(k % 32);
        // Byte 13 counts the bytes of a partly used last record; byte 14 is the high part of the
        // extent number (CP/M 3, and what every +3 disk holds).
        entry[13] = static_cast<char>(used % 128);
        entry[14] = static_cast<char>(k / 32);
        const int64_t recordCount = (used + 127) / 128;
        entry[15] = static_cast<char>(recordCount > 255 ? 128 : recordCount);
        entries += entry;
    }
}

// Rounds up to whole entries: 20 blocks need 2 entries with one-byte numbers and 3 with two-byte
// numbers. A file without blocks still needs one to hold its name.
int DskEntriesNeeded(const TDSKFile& file, bool smallBlockNumbers) {
    const int per = smallBlockNumbers ? 16 : 8;
    if (file.BlockCount() == 0) return 1;
    return (file.BlockCount() + per - 1) / per;
}

// ---- Formatting

TDSKFormatSpecification::TDSKFormatSpecification(int preset) {
    // Each preset changes only what differs from the member defaults; an unlisted number keeps
    // them all.
    switch (preset) {
        case 1:
            FirstSectorId = 0x41;
            ReservedTracks = 2;
            break;
        case 2:
            FirstSectorId = 0xC1;
            ReservedTracks = 0;
            break;
        case 3:
            Sidedness = 1;
            TracksPerSide = 80;
            DirectoryBlocks = 4;
            BlockSize = 2048;
            break;
        default: break;
    }
}

bool TDSKFormatSpecification::IsValid() const {
    return SectorsPerTrack > 0 && TrackSkew >= 0 && SideSkew >= 0 && TracksPerSide <= 255;
}

// Lays the numbers out with Interleave as the step between consecutive ones. Eight sectors from
// number 1 with interleave 2 fill places 0, 2, 4, 6, then find 0 taken and go on at 1, giving 1 5
// 2 6 3 7 4 8.
void TDSKFormatSpecification::BuildSectorIds() {
    const int n = SectorsPerTrack;
    SectorIds.assign(static_cast<size_t>(n), 0);
    if (n == 0) return;
    int position = 0;
    uint8_t id = FirstSectorId;
    for (int k = 0; k < n; ++k) {
        // A 0 marks a free place. Fewer than n places are filled whenever this search starts, so
        // it always ends; a zero or negative interleave searches backwards.
        while (SectorIds[static_cast<size_t>(position)] != 0)
            position = PositiveModulo(position + (Interleave > 0 ? 1 : -1), n);
        SectorIds[static_cast<size_t>(position)] = id++;
        position = PositiveModulo(position + Interleave, n);
    }
}

uint8_t TDSKFormatSpecification::SectorId(int side, int logicalTrack, int index) {
    // The table is rebuilt on each call, so changes to the fields take effect at once. This is
    // also why the method cannot be const.
    BuildSectorIds();
    const int n = SectorsPerTrack;
    if (n == 0 || index < 0 || index >= n) return 0;
    if (TrackSkew == 0 && (SideSkew == 0 || Sidedness == 0)) return SectorIds[static_cast<size_t>(index)];
    int64_t shift = static_cast<int64_t>(logicalTrack) * TrackSkew;
    if (Sidedness == 1 || Sidedness == 2)
        shift = static_cast<int64_t>(logicalTrack) * TrackSkew + static_cast<int64_t>(side) * SideSkew;
    else if (Sidedness == 3 && side == 1)
        shift = static_cast<int64_t>(TracksPerSide - logicalTrack) * TrackSkew + static_cast<int64_t>(side) * SideSkew;
    // Skew rotates the table from track to track: with 9 sectors and a track skew of 2, place 0 on
    // logical track 3 takes the number from place 6. The modulo wraps shifts larger than a track.
    return SectorIds[static_cast<size_t>(PositiveModulo(index + shift, n))];
}

bool TDSKDisk::Format(const TDSKFormatSpecification& format) {
    // An invalid description is refused before anything is touched, so the disk keeps its
    // contents.
    if (!format.IsValid()) return false;
    Image->SetModified(true);
    SetSideCount(format.SideCount());
    for (auto& side : Sides) {
        side->SetTrackCount(format.TracksPerSide);
        for (int t = 0; t < side->TrackCount(); ++t) {
            TDSKTrack& track = *side->Tracks[static_cast<size_t>(t)];
            // The track and side numbers must be set before the track is formatted, because its
            // logical number and sector headers are computed from them.
            track.TrackNumber = static_cast<uint8_t>(t);
            track.SideNumber = side->SideNumber;
            track.Format(format);
        }
    }
    return true;
}

void TDSKTrack::Format(const TDSKFormatSpecification& format) {
    Filler = format.Filler;
    SectorSize = format.SectorSize;
    SetSectorCount(format.SectorsPerTrack);
    Gap = format.FormatGap;
    // The logical number fixes the order in which tracks follow each other. On two sides of 80
    // tracks, track 3 of side 1 is 3 x 2 + 1 = 7 when the sides alternate, and 80 + 3 = 83 when
    // one side follows the other. It must be known before the loop, as the skew depends on it.
    switch (format.Sidedness) {
        case 0: LogicalNumber = TrackNumber; break;
        case 1: LogicalNumber = static_cast<uint16_t>(TrackNumber * format.SideCount() + SideNumber); break;
        case 2: LogicalNumber = static_cast<uint16_t>(SideNumber * format.TracksPerSide + TrackNumber); break;
        default:
            LogicalNumber = SideNumber == 0 ? TrackNumber : static_cast<uint16_t>(format.TracksPerSide - TrackNumber);
            break;
    }
    // A working copy, because asking for a sector number rebuilds the table inside the description
    // and the caller's one is const.
    TDSKFormatSpecification ids = format;
    for (int i = 0; i < SectorCount(); ++i) {
        TDSKSector& sector = *Sectors[static_cast<size_t>(i)];
        sector.H = SideNumber;
        sector.C = TrackNumber;
        sector.Index = static_cast<uint8_t>(i);
        sector.N = format.SectorSizeCode;
        // The size is set before the fill, so that the filler goes into the sector at its new
        // length.
        sector.SetSize(format.SectorSize);
        sector.R = ids.SectorId(SideNumber, LogicalNumber, i);
        sector.Fill(format.Filler);
    }
}

}  // namespace vc

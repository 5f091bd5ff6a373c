// The +3DOS / CP/M file system of DSK images (Spectrum +3, PCW, CPC).
//
// Disk specification: bytes 0..15 of the first sector of side 0, track 0
//   0 format type 0..3, 1 sidedness (bits 0-1) and double track (bit 7), 2 tracks per side,
//   3 sectors per track, 4 log2(sector size) - 7, 5 reserved tracks, 6 log2(block size / 128),
//   7 directory blocks, 8 read/write gap, 9 format gap, 15 fiddle byte
// The image bytes after the reserved tracks are the block area; the directory fills its first
// blocks. Block numbers are bytes when the area holds fewer than 256 blocks, else 16-bit words.
//
// Directory entry (32 bytes)
//   0      user 0..15; 20h volume label; E5h free
//   1-11   name and extension; bit 7 of bytes 9, 10, 11: read-only, system, archive
//   12     extent number, low part (0..31)
//   13     bytes used in the last record (0: all 128), as CP/M 3 keeps it
//   14     extent number, high part: extent = byte 12 + 32 x byte 14
//   15     records (128 bytes) in this extent
//   16-31  allocation: 16 byte or 8 word block numbers, 0 = none
// A file is the set of entries with one name (the user number does not separate files); its
// extents must be 0 .. n - 1, each once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/disk/diskimage.h"
#include "model/bytes.h"

namespace vc {

class TDSKDisk;

class TDSKSpecification {
public:
    explicit TDSKSpecification(TDSKDisk* disk) : Disk(disk) {}

    TDSKDisk* Disk;
    bool Changed = false;
    int32_t BlockSize = 0;
    int8_t FiddleByte = 0;
    uint8_t DirectoryBlocks = 0;
    uint8_t FormatType = 0;  // 0..3; 5 the disk has no specification
    uint8_t FormatGap = 0;
    uint8_t ReadWriteGap = 0;
    uint8_t ReservedTracks = 0;
    uint8_t SectorsPerTrack = 0;
    uint8_t SectorSizeCode = 0;
    uint16_t SectorSize = 0;
    uint8_t Sidedness = 0;
    uint8_t DoubleTrack = 0;
    uint8_t TracksPerSide = 0;
    bool DirectoryDamaged = false;

    void SetBlockSize(int32_t value);
    void SetFiddleByte(int8_t value);
    void SetDirectoryBlocks(uint8_t value);
    void SetFormatType(uint8_t value);
    void SetFormatGap(uint8_t value);
    void SetReadWriteGap(uint8_t value);
    void SetReservedTracks(uint8_t value);
    void SetSectorsPerTrack(uint8_t value);
    void SetSectorSizeCode(uint8_t value);
    void SetSectorSize(uint16_t value);
    void SetSidedness(uint8_t value);
    void SetDoubleTrack(uint8_t value);
    void SetTracksPerSide(uint8_t value);

    // The data of the reserved logical tracks.
    int64_t ReservedSize() const;
    int64_t DirectorySize() const { return static_cast<int64_t>(DirectoryBlocks) * BlockSize; }
    int EntryCount() const { return static_cast<int>(DirectorySize() / 32); }

    // Takes the specification from the boot sector, or defaults by the first sector's id.
    uint8_t ReadFromBootSector();
    bool WriteToBootSector();
    // Fills the image's file list, entry states and volume label (the list is rebuilt, not added to).
    void ReadDirectory();
};

class TDSKFile : public Tcommondiskfile {
public:
    // rawName: 11 bytes with the attribute bits.
    TDSKFile(std::string_view rawName, RawBytes data, uint8_t status, Tblocknumbers blocks);
    static std::unique_ptr<TDSKFile> CreateWithAttributes(std::string_view name, RawBytes data,
                                                          uint8_t status, Tblocknumbers blocks,
                                                          bool readOnly, bool system, bool archive);

    RawBytes Name;  // 11 bytes, bit 7 cleared
    bool ReadOnly = false;
    bool System = false;
    bool Archive = false;
};

// The directory entries of a file laid out on blocks of blockSize bytes, one after the other.
void DskDirectoryEntries(const TDSKFile& file, int blockSize, bool smallBlockNumbers, RawBytes& entries);
int DskEntriesNeeded(const TDSKFile& file, bool smallBlockNumbers);

// The parameters of a new disk; presets 0 +3 180K, 1 CPC system, 2 CPC data, 3 +3 720K.
class TDSKFormatSpecification {
public:
    explicit TDSKFormatSpecification(int preset = 0);

    std::vector<uint8_t> SectorIds;
    uint16_t BlockSize = 1024;
    uint8_t DirectoryBlocks = 2;
    uint8_t Filler = 0xE5;
    uint8_t FirstSectorId = 1;
    uint8_t FormatGap = 82;
    uint8_t ReadWriteGap = 42;
    int8_t Interleave = 1;
    uint8_t ReservedTracks = 1;
    uint8_t SectorSizeCode = 2;
    uint16_t SectorSize = 512;
    uint8_t SectorsPerTrack = 9;
    int8_t SideSkew = 0;
    int8_t TrackSkew = 0;
    uint8_t Sidedness = 0;  // 0 single, 1 double alternate, 2 double successive, 3 double reverse
    uint16_t TracksPerSide = 40;

    int SideCount() const { return Sidedness != 0 ? 2 : 1; }
    // A disk can be laid out by it: sectors on a track, no negative skew.
    bool IsValid() const;
    uint8_t SectorId(int side, int logicalTrack, int index);

private:
    void BuildSectorIds();
};

}  // namespace vc

// DSK images of the Amstrad CPC, PCW and Spectrum +3 family: a disk information block, then one
// track block per track and side (track 0 side 0, track 0 side 1, track 1 side 0, ...).
//
// Disk information block (256 bytes)
//   offset  length  standard ("MV - CPC...")           extended ("EXTENDED CPC DSK File\r\n...")
//   0       34      signature                            signature
//   22h     14      creator                              creator
//   30h     1       tracks per side                      tracks per side
//   31h     1       sides                                sides
//   32h     2       track block size, the same for all   0
//   34h     204     0                                    one byte per track and side at
//                                                        sides x track + side: block size / 256,
//                                                        0 = no block in the file
// Track block: a 256-byte track information block, then the sector data in list order
//   0 "Track-Info\r\n" and a zero, 10h track, 11h side, 14h size code N, 15h sectors, 16h GAP#3,
//   17h filler, 18h one 8-byte entry per sector: C H R N ST1 ST2 and (extended) the data length.
//   29 entries fill the block; an image that claims more is damaged.
//
// The image bytes, through which the file system sees the disk, are the sectors of every track in
// file order, each track's sectors by ascending id when the ids form one unbroken run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/disk/diskimage.h"
#include "formats/disk/plus3dos.h"

namespace vc {

class TDSKImage;
class TDSKDisk;
class TDSKSide;
class TDSKTrack;

// Sector size by size code N 0..6 (6144 for N = 6).
inline constexpr std::array<uint16_t, 7> SectorSizeTable{128, 256, 512, 1024, 2048, 4096, 6144};
// The smallest N whose size is at least size; 6 when none is.
uint8_t SectorSizeToCode(int size);

inline constexpr std::array<std::string_view, 3> DskKindNames{"Standard DSK", "Extended DSK", "Invalid"};
// The disk type names of the format information blocks, by the specification's format type.
inline constexpr std::array<std::string_view, 6> DskFormatTypeNames{
    "Amstrad PCW/Spectrum +3 (single-sided)", "Amstrad CPC (system-formatted)",
    "Amstrad CPC (data-formatted)",           "Amstrad PCW/Spectrum +3 (double-sided)",
    "Amstrad PCW/Spectrum +3 (assumed)",      "Unknown"};

inline constexpr int DskTrackDataLimit = 32768;
inline constexpr int DskTrackInfoSize = 256;
inline constexpr int DskMaxListedSectors = (DskTrackInfoSize - 24) / 8;  // 29
inline constexpr int DskTrackTableSize = 204;

class TDSKSector {
public:
    explicit TDSKSector(TDSKTrack* track) : Track(track) {}

    TDSKTrack* Track;
    uint8_t Index = 0;
    uint8_t C = 0, H = 0, R = 0, N = 0;
    uint8_t ST1 = 0, ST2 = 0;
    RawBytes SectorData;

    int Size() const { return static_cast<int>(SectorData.size()); }
    // Bytes added get the track's filler.
    void SetSize(int size);
    RawBytes GetDataString() const { return SectorData; }
    void SetDataString(std::string_view bytes);
    // Grows the sector to count when it is smaller (never shrinks) and copies count bytes.
    void SetData(const void* buffer, int count);
    // Copies the smaller of count and Size bytes; the number copied.
    int GetData(void* buffer, int count) const;
    // A position at or past the end grows the sector first; a negative one is ignored.
    void SetByte(int position, uint8_t value);
    // The track's filler outside the data.
    uint8_t GetByte(int position) const;
    // -2 without data, -1 when the bytes differ, else the one value they all have.
    int FillValue() const;
    void Fill(uint8_t value);
    uint8_t Filler() const;
};

class TDSKTrack {
public:
    explicit TDSKTrack(TDSKSide* side) : Side(side) {}

    TDSKSide* Side;
    uint8_t TrackNumber = 0;
    uint8_t SideNumber = 0;
    uint16_t LogicalNumber = 0;
    uint8_t Gap = 0;
    uint16_t SectorSize = 0;
    uint8_t Filler = 0;
    std::vector<std::unique_ptr<TDSKSector>> Sectors;  // physical order

    int SectorCount() const { return static_cast<int>(Sectors.size()); }
    void SetSectorCount(int count);
    // The sum of the sector sizes (not wrapped; a readable track holds at most 32768 bytes).
    int DataSize() const;
    int MaxSectorSize() const;
    // Ids in physical order as characters, when they are all different and form one unbroken
    // run First..Last; otherwise Ids is empty.
    void SectorOrder(int& first, int& last, RawBytes& ids) const;
    // The sectors in the order of the image bytes.
    std::vector<TDSKSector*> LinearOrder() const;
    void Format(const TDSKFormatSpecification& format);
};

class TDSKSide {
public:
    TDSKSide(TDSKDisk* disk, uint8_t number) : Disk(disk), SideNumber(number) {}

    TDSKDisk* Disk;
    uint8_t SideNumber;
    std::vector<std::unique_ptr<TDSKTrack>> Tracks;

    int TrackCount() const { return static_cast<int>(Tracks.size()); }
    void SetTrackCount(int count);
};

class TDSKDisk {
public:
    explicit TDSKDisk(TDSKImage* image);
    ~TDSKDisk();

    TDSKImage* Image;
    std::unique_ptr<TDSKSpecification> Specification;
    std::vector<std::unique_ptr<TDSKSide>> Sides;

    int SideCount() const { return static_cast<int>(Sides.size()); }
    void SetSideCount(int count);
    // Side number mod sides, track number div sides; nullptr when there is none.
    TDSKTrack* LogicalTrack(int number) const;
    bool IsFormatted() const;
    // Lays out every side and track by the specification. False, and nothing changed, when the
    // specification cannot describe a disk (no sectors, a negative skew).
    bool Format(const TDSKFormatSpecification& format);
};

class TDSKImage : public Tcommondiskimage {
public:
    explicit TDSKImage(std::string creator = {});
    ~TDSKImage() override;

    std::string Creator;
    std::unique_ptr<TDSKDisk> Disk;
    int64_t StreamSize = 0;
    bool Modified = false;
    bool Damaged = false;  // the file did not fit its own description; never written
    uint8_t Kind = 0;      // 0 standard, 1 extended, 2 no DSK signature found

    void SetModified(bool value) { Modified = value; }

    // 0, 8 no signature, 4 a track block without its signature (reading stops), 9 damaged (read
    // on, what was read is kept), 6 shorter than the disk information block.
    uint8_t LoadFromStream(std::string_view stream) override;
    // Kind 2 keeps the image's kind. 9 for a damaged image (nothing written), 0 otherwise.
    uint8_t SaveToStream(RawBytes& out, bool skipEmptyTracks, uint8_t kind);

    // The physical disk.
    int Sides() const override;
    int Tracks() const override;
    int SectorsPerTrack() const override;
    int64_t ImageSize() const override;
    void GetImageBytes(RawBytes& bytes) const override;
    // length bytes of the image bytes from offset on (fewer where they end), without building the
    // whole image.
    RawBytes ImageBytesAt(int64_t offset, int64_t length) const;
    void SetImageBytes(std::string_view bytes) override;
    int32_t KindFlag() const override { return 1; }

    // The +3DOS file system (plus3dos.cpp).
    int SectorSize() const override;
    int BlockSize() const override;
    int32_t BlockCount() const override;
    int ReservedTracks() const override;
    int64_t AreaOffset(int area) const override;
    void SystemSections(Tdisksections& sections) const override;
    void DirectorySections(Tdisksections& sections) const override;
    int DirectorySize(int& sectionCount, int& sectionSize) const override;
    int EntryCount() const override;
    int EntrySize() const override { return 32; }
    int DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const override;
    int32_t FirstDataBlock() const override;
    void ReadDirectory() override;
    void ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const override;
    void DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                     bool& valid) const override;
    bool ReadBlock(int32_t block, RawBytes& bytes) const override;
    int64_t BlockOffset(int32_t block) const override;

private:
    uint8_t ReadTracks(ByteReader& in, std::string_view info);
};

// True when bytes [skip, lastIndex] of buffer begin with text.
bool MatchSignature(std::string_view buffer, int lastIndex, std::string_view text, int skip);
// The bytes [from, to) whose codes lie in 32..127.
void PrintableChars(std::string_view buffer, int from, std::string& text, int to);

}  // namespace vc

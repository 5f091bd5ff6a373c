// MGT disks of the Disciple and Plus-D interfaces (also the UNIDOS, SAM and EDOS file types): 2 sides
// x 80 tracks x 10 sectors of 512 bytes, 819200 bytes. Side 0, tracks 0-3 hold the directory of 80
// entries of 256 bytes.
//
// A sector is side, track, sector 1..10; directory entries and links keep side and track in one
// track byte (bit 7 side). Logical number L = side x 800 + track x 10 + sector - 1; the physical
// block P (offset P x 512) depends on the order:
//   MGT (Kind 1)  the two sides of a track side by side: P = (track x 2 + side) x 10 + sector - 1
//   IMG (Kind 2)  side 0 first, then side 1:             P = L
//
// Directory entry
//   0        bits 0-4 file type (0 erased), bit 6 protected, bit 7 hidden
//   1-10     name
//   11-12    sectors, high byte first (subdirectory: with everything inside it)
//   13-14    track byte and sector of the first sector
//   15-209   sector address map: bit L - 40 for every sector L of the file
//   210-255  type bytes, bytes 13-58 of the header record (211-219: a Spectrum file's 9-byte header)
// Every data sector holds 510 bytes and a link to the next (track byte, sector; 0, 0 ends). The
// sectors of a subdirectory (type 12) hold 512 bytes, follow in logical order and end with FFh FFh.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "formats/disk/diskimage.h"
#include "model/binaryarray.h"

namespace vc {

class TMGTimage;
class TMGTdirectory;

inline constexpr int MgtImageSize = 819200;
inline constexpr int MgtSectorSize = 512;
// Nesting of subdirectories is followed this deep at most.
inline constexpr int MgtMaxDirectoryDepth = 32;

extern const std::array<std::string_view, 32> MgtFileTypeNames;
extern const std::array<std::string_view, 3> MgtImageKindNames;
// The type number of a name (without regard to case), -1 when there is none.
int FindMGTFileType(std::string_view name);

// File states beside 1 (intact) and 2 (broken or a length mismatch).
enum : uint8_t { mgtFileBadHeader = 5 };

class TMGTFile : public Tcommondiskfile {
public:
    TMGTFile(std::string path, Tblocknumbers blocks, uint8_t status, RawBytes data, RawBytes record);

    RawBytes Record;   // the 59-byte header record
    std::string Path;  // the directory path, empty at the root

    // The name without trailing blanks and control characters, after Path and "/".
    void GetFullName(std::string& text) const;
    std::string FullName() const {
        std::string text;
        GetFullName(text);
        return text;
    }
    virtual void BuildEntry(const TMGTimage& image, RawBytes& entry) const;
    int EntriesNeeded() const { return 1; }
};

class TMGTsubdirectory : public TMGTFile {
public:
    TMGTsubdirectory(std::string path, Tblocknumbers blocks, uint8_t status, RawBytes data, RawBytes record,
                     TMGTimage* image);
    ~TMGTsubdirectory() override;

    std::unique_ptr<TMGTdirectory> Directory;
};

// The entries of a subdirectory, held in its data.
class TMGTdirectory : public Tcommondiskdirectory {
public:
    TMGTdirectory(TMGTsubdirectory* subdirectory, TMGTimage* image);

    TMGTsubdirectory* Subdirectory;
    TMGTimage* Image;
    // How deep it lies (the image's own directory is depth 0).
    int Depth = 1;

    void ReadDirectory() override;
    int EntryCount() const override;
    int DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const override;
    void DirectorySections(Tdisksections& sections) const override;
    int DirectorySize(int& sectionCount, int& sectionSize) const override;
    void ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const override;
    void DecodeEntry(std::string_view, int, RawBytes&, int32_t&, bool&) const override {}
    int EntrySize() const override { return 256; }
};

class TMGTimage : public Tlineardiskimage {
public:
    explicit TMGTimage(uint8_t kind);

    uint8_t Modified = 0;
    // The sectors of the intact subdirectories read so far. A subdirectory entry that names one of
    // them (its own parent, a directory around it, or one met elsewhere in the tree) reads as
    // broken: following intact subdirectories then reads every sector at most once and always ends.
    std::set<int32_t> SubdirectorySectors;

    uint8_t GetImageKind() const { return Kind; }

    int32_t MgtLogicalToPhysical(int32_t logical) const;
    int32_t MgtPhysicalToLogical(int32_t physical) const;
    void MgtBlockToTrackSector(int32_t physical, uint8_t& trackByte, uint8_t& sector) const;
    // -1 for an address off the disk.
    int32_t MgtSectorIndex(int side, int track, int sector) const;
    int32_t MgtSectorIndexFromTrackByte(uint8_t trackByte, uint8_t sector) const;

    // 6 short read, 4 fewer than 819200 bytes.
    uint8_t LoadFromStream(std::string_view stream) override;
    void ReadDirectory() override;

    int Sides() const override { return 2; }
    int Tracks() const override { return 80; }
    int SectorsPerTrack() const override { return 10; }
    int SectorSize() const override { return MgtSectorSize; }
    int BlockSize() const override { return MgtSectorSize; }
    int32_t BlockCount() const override { return 1600; }
    int ReservedTracks() const override { return 4; }
    int64_t AreaOffset(int area) const override { return area == 0 || area == 2 ? 20480 : 0; }
    void SystemSections(Tdisksections& sections) const override { DirectorySections(sections); }
    void DirectorySections(Tdisksections& sections) const override;
    int DirectorySize(int& sectionCount, int& sectionSize) const override;
    int EntryCount() const override { return 80; }
    int EntrySize() const override { return 256; }
    int DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const override;
    int32_t FirstDataBlock() const override { return 0; }
    int32_t KindFlag() const override { return 0; }
    void ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const override;
    void DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                     bool& valid) const override;
    int64_t UsedBytes(int blockSize) const override;

private:
    uint8_t Kind;
};

// Reads the entries of a directory (the image's own, or a subdirectory's) into its files.
void ReadMgtDirectory(const std::string& path, TMGTimage& image, Tcommondiskdirectory& directory);
// Cuts a file's joined sector bytes by its file type; may set the state or mark the entry reserved.
void CheckMgtFileBody(std::string_view record, RawBytes& body, std::string_view entry, bool& reserved,
                      uint8_t& state);

void WriteMgtBlock(TMGTimage& image, int32_t physical, std::string_view bytes);
bool WriteMgtDirectoryBytes(TMGTimage& image, std::string_view bytes);
int64_t MgtUsedBytes(int blockSize, const Tcommondiskfiles& files);
int MgtTotalSectorCount(const TMGTFile& file);
void MarkMgtFileSectors(const TMGTimage& image, TBinaryArray& bits, const TMGTFile& file);
uint8_t SaveMgtImageToStream(const TMGTimage& image, RawBytes& out);
// Directory := the part before the last "/", text := the part after it.
void SplitMgtPath(std::string& text, std::string& directory);

}  // namespace vc

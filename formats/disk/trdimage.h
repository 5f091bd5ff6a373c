// TR-DOS disks (Beta 128 interface): 256-byte sectors, 16 to a logical track, the tracks of both
// sides interleaved; block b is sector b mod 16 of logical track b div 16, at offset b x 256.
//
//   blocks 0-7    catalogue: 128 entries of 16 bytes
//   block 8       system sector
//   from block 16 files, each a run of consecutive sectors
//
// Catalogue entry: 0-7 name (byte 0: 0 end of catalogue, 1 deleted), 8 type ("B" program, "C" code,
// "D" array, "#" print file), 9-10 start (print files: 9 extent, 10 20h), 11-12 length,
// 13 sectors, 14 first sector, 15 first logical track.
//
// System sector: E1h first free sector, E2h first free track, E3h disk type 16h..19h, E4h files,
// E5h-E6h free sectors, E7h 10h (TR-DOS), EAh-F2h nine spaces, F4h deleted files, F5h-FCh label.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/disk/diskimage.h"

namespace vc {

class TTRDFile : public Tcommondiskfile {
public:
    // The block list is kept whole.
    TTRDFile(RawBytes record, RawBytes data, uint8_t status, Tblocknumbers blocks);

    // The first 15 bytes of the catalogue entry (name, type, start, length, third word): after
    // reading, bytes 13-14 hold the autostart word of a program; a joined print file holds 0 in
    // bytes 9-10 and its 32-bit length in bytes 11-14.
    RawBytes Record;
    // The bytes of the last sector after Data (the marker of a program or array included), as read;
    // empty when unknown. BuildTrdFileBody puts them back.
    RawBytes SectorRest;

    // Appends another extent of a print file.
    bool AppendPart(const TTRDFile& other);
};

// File states beside 1 (intact).
enum : uint8_t {
    trdFileMissingData = 2,
    trdFileWithoutMarker = 3,
    trdFileBadSectorCount = 4,
};

class TTRDimage : public Tlineardiskimage {
public:
    TTRDimage() = default;

    bool Modified = false;
    std::array<uint8_t, 256> SystemSector{};

    static uint8_t GeometryToDiskType(int geometry);
    // 1 DS 80, 2 DS 40, 3 SS 80, 4 SS 40 tracks; 0 for another disk type byte.
    int GetGeometry() const;
    void SetGeometry(int geometry);

    // 6 short read, 5 no catalogue, 4 no system sector, 3 no valid disk type.
    uint8_t LoadFromStream(std::string_view stream) override;
    void ReadDirectory() override;

    int Sides() const override;
    int Tracks() const override;
    int SectorsPerTrack() const override { return 16; }
    int SectorSize() const override { return 256; }
    int BlockSize() const override { return 256; }
    int32_t BlockCount() const override { return Sides() * Tracks() * 16; }
    int ReservedTracks() const override { return 1; }
    int64_t AreaOffset(int area) const override;
    void SystemSections(Tdisksections& sections) const override { sections = {{0, 4096, 0, 16}}; }
    void DirectorySections(Tdisksections& sections) const override { sections = {{0, 2048, 0, 8}}; }
    int DirectorySize(int& sectionCount, int& sectionSize) const override;
    int EntryCount() const override { return 128; }
    int EntrySize() const override { return 16; }
    int DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const override;
    int32_t FirstDataBlock() const override { return 16; }
    int32_t KindFlag() const override { return 0; }
    void ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const override;
    void DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text, int32_t& part,
                     bool& valid) const override;
};

// 4 for an empty image, else the image bytes appended to out and 0.
uint8_t SaveTrdImageToStream(const TTRDimage& image, RawBytes& out);

// Checks a file's body against its length (and the 80h AAh marker and autostart word of programs
// and arrays) and cuts it to the length; state as the file states above. cut, when given, gets the
// bytes cut off.
void CheckTrdFileBody(RawBytes& record, RawBytes& body, int length, uint8_t& state, bool withMarker,
                      RawBytes* cut = nullptr);
// Joins the extents of print files stored in parts into one file each.
void JoinConnectedPrintFiles(TTRDimage& image);
// Data, the marker unless broken, then the file's SectorRest where it still fills the last sector
// (else, with pad, zeros up to whole sectors).
void BuildTrdFileBody(const TTRDFile& file, bool pad, bool broken, RawBytes& body);
// The catalogue entries of a file: 0, or 34 "Bad file length!" for a one-entry file of 256 or
// more sectors, which a catalogue entry cannot count.
uint8_t BuildTrdCatalogueEntries(const TTRDFile& file, RawBytes& entries);
int TrdCatalogueEntriesNeeded(const TTRDFile& file);

}  // namespace vc

// Disk format information blocks: the run of description-only blocks that tells the disk writers
// the geometry, allocation blocks, reserved area and directory of the disk a document is written
// to, with ready-made presets of the usual disks. The disk readers append them; the writers read
// them back. The new images and the document tests that need the image classes are in
// formats/disk/diskdocument.h.
//
// Group layout: for DSK a FILE TYPE block ("Standard DSK" / "Extended DSK") in a group of its own,
// then the disk type block opening a group that sides, tracks, sectors, blocks, reserved and FAT
// blocks join, in that order.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/spectrumfile.h"

namespace vc {

inline constexpr std::array<std::string_view, 6> DskDiskTypeNames{
    "Amstrad PCW/Spectrum +3 (single-sided)", "Amstrad CPC (system-formatted)",
    "Amstrad CPC (data-formatted)",           "Amstrad PCW/Spectrum +3 (double-sided)",
    "Amstrad PCW/Spectrum +3 (assumed)",      "Unknown"};
inline constexpr std::array<std::string_view, 5> TrdDiskTypeNames{
    "Unknown", "TR-DOS (double-sided, 80 tracks)", "TR-DOS (double-sided, 40 tracks)",
    "TR-DOS (single-sided, 80 tracks)", "TR-DOS (single-sided, 40 tracks)"};
inline constexpr std::array<std::string_view, 3> MgtDiskTypeNames{
    "Unknown", "MGT (double-sided, 80 tracks)", "DSK/IMG (double-sided, 80 tracks)"};
inline constexpr std::array<std::string_view, 2> DskKindTexts{"Standard DSK", "Extended DSK"};

// The numbers every family's format blocks carry.
struct TDiskFormatValues {
    int Sides = -1, Tracks = -1, SectorsPerTrack = -1, SectorSize = -1;
    int BlockSize = -1, Blocks = -1, ReservedSize = -1, ReservedTracks = -1;
    int DirectorySize = -1, DirectoryEntries = -1;
};

void AddDiskGeometryBlocks(TSpectrumFile& doc, int sides, int tracks, int sectorsPerTrack,
                           int sectorSize, bool joinPrevious);
bool GetDiskGeometry(const TSpectrumFile& doc, int& sides, int& tracks, int& sectorsPerTrack,
                     int& sectorSize);

void AddDskFormatBlocks(TSpectrumFile& doc, int kind, int dskType, const TDiskFormatValues& v);
void AddTrdFormatBlocks(TSpectrumFile& doc, int trdType, const TDiskFormatValues& v);
void AddMgtFormatBlocks(TSpectrumFile& doc, int mgtType, const TDiskFormatValues& v);

// Presets 1..4 (DSK: +3 180K, +3 720K, CPC data, CPC system; TR-DOS types 1..4); MGT kind 1 MGT,
// 2 IMG. False, nothing appended, for another number.
bool AddDskFormatPreset(TSpectrumFile& doc, int preset, int kind);
bool AddTrdFormatPreset(TSpectrumFile& doc, int preset);
bool AddMgtFormatPreset(TSpectrumFile& doc, int kind);

bool DskKindFromText(std::string_view text, int& kind);

// The format values of the document's blocks (the first block of each type). Kind is the last DSK
// FILE TYPE text, extended when there is none.
bool GetDskFormat(const TSpectrumFile& doc, int& dskType, TDiskFormatValues& v, int& kind);
bool GetTrdFormat(const TSpectrumFile& doc, int& trdType, TDiskFormatValues& v);
bool GetMgtFormat(const TSpectrumFile& doc, int& mgtType, TDiskFormatValues& v);
bool HasDskFormatBlocks(const TSpectrumFile& doc, int& dskType);
bool HasTrdFormatBlocks(const TSpectrumFile& doc, int& trdType);
bool HasMgtFormatBlocks(const TSpectrumFile& doc, int& mgtType);

bool GetDiskCreator(const TSpectrumFile& doc, std::string& text);

}  // namespace vc

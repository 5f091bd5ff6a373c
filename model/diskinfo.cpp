/*
 * Stores disk format descriptions as info blocks in a document and reads them back, for the DSK,
 * TRD and MGT families. On the way in, a preset or a caller's values go through the family's Add
 * function, which writes a disk type block and then the geometry, block, reserved and directory
 * figures. On the way out, ReadFormat collects the same blocks and checks the basic ranges, and
 * each family's Get function adds its own limits on type and directory size. Nothing is cached:
 * the document's blocks are the only state, searched again on each call.
 */
#include "model/diskinfo.h"

#include "model/blockformats.h"
#include "model/textfields.h"

namespace vc {

namespace {

// The description values of the first block of the type; false when there is none or its record
// does not parse as that type.
bool FirstValues(const TSpectrumFile& doc, blocktypes type, std::string& values) {
    // The first block of the type decides: if its record does not parse, the search ends with
    // false and later blocks of that type are not tried.
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t;
        if (!doc.TryGetBlockType(i, t) || t != type) continue;
        blocktypes parsed;
        return doc.GetBlockTypeAndValues(i, parsed, values) && parsed == type;
    }
    return false;
}

// Fields count from 1 and are separated by the character 1. Text that is no number gives -1, which
// the range checks of the readers reject.
int Number(std::string_view values, int index) {
    return StrToIntDefault(GetField(values, index, '\x01'), -1);
}

// True means only that the block was found; either number may still be -1. Without the block, a
// and b keep their old values.
bool TwoNumbers(const TSpectrumFile& doc, blocktypes type, int& a, int& b) {
    std::string values;
    if (!FirstValues(doc, type, values)) return false;
    a = Number(values, 1);
    b = Number(values, 2);
    return true;
}

// Expects the disk type block to have been added just before, since every block here, the first
// included, is added with the join flag set.
void AddSpecificationBlocks(TSpectrumFile& doc, const TDiskFormatValues& v) {
    AddDiskGeometryBlocks(doc, v.Sides, v.Tracks, v.SectorsPerTrack, v.SectorSize, true);
    doc.AddInfoBlock(commondiskblocksinfo, {int64_t{v.BlockSize}, int64_t{v.Blocks}}, true);
    doc.AddInfoBlock(commondiskreservedinfo, {int64_t{v.ReservedSize}, int64_t{v.ReservedTracks}}, true);
    doc.AddInfoBlock(commondiskfatinfo, {int64_t{v.DirectorySize}, int64_t{v.DirectoryEntries}}, true);
}

// The type index of the disk type block in names, -1 when it is none of them.
template <size_t N>
bool ReadFormat(const TSpectrumFile& doc, const std::array<std::string_view, N>& names, int& type,
                TDiskFormatValues& v) {
    // Set before any early return, so a caller sees -1 when blocks are missing. An unknown name
    // also leaves -1 but does not make the result false; the callers' type range check does that.
    type = -1;
    std::string typeText;
    if (!FirstValues(doc, commondisktypeinfo, typeText)) return false;
    if (!GetDiskGeometry(doc, v.Sides, v.Tracks, v.SectorsPerTrack, v.SectorSize)) return false;
    if (!TwoNumbers(doc, commondiskblocksinfo, v.BlockSize, v.Blocks)) return false;
    if (!TwoNumbers(doc, commondiskreservedinfo, v.ReservedSize, v.ReservedTracks)) return false;
    if (!TwoNumbers(doc, commondiskfatinfo, v.DirectorySize, v.DirectoryEntries)) return false;
    const std::string name = GetField(typeText, 1, '\x01');
    for (size_t i = 0; i < N; ++i)
        if (SameTextIgnoringCase(name, names[i])) type = static_cast<int>(i);
    // Zero is allowed for the reserved figures, as a disk may have no reserved tracks (the third
    // DSK preset); a -1 from an unreadable number fails every test.
    return v.BlockSize >= 1 && v.Blocks >= 1 && v.ReservedSize >= 0 && v.ReservedTracks >= 0 &&
           v.DirectorySize >= 1 && v.DirectoryEntries >= 1;
}

struct TPreset {
    int type;
    TDiskFormatValues values;
};

// The position is the preset number less 1, not the type: preset 2 gives type 3. Blocks span the
// whole disk, reserved tracks included: in the first row 1 * 40 * 9 * 512 = 184320 = 180 * 1024.
// One reserved track is 9 * 512 = 4608 bytes, and 2048 / 64 gives 32 bytes a directory entry.
constexpr TPreset DskPresets[4] = {
    {0, {1, 40, 9, 512, 1024, 180, 4608, 1, 2048, 64}},
    {3, {2, 80, 9, 512, 2048, 360, 4608, 1, 8192, 256}},
    {2, {1, 40, 9, 512, 1024, 180, 0, 0, 2048, 64}},
    {1, {1, 40, 9, 512, 1024, 180, 9216, 2, 2048, 64}},
};
// Here preset and type numbers agree. Directory entries take 2048 / 128 = 16 bytes.
constexpr TPreset TrdPresets[4] = {
    {1, {2, 80, 16, 256, 256, 2560, 4096, 1, 2048, 128}},
    {2, {2, 40, 16, 256, 256, 1280, 4096, 1, 2048, 128}},
    {3, {1, 80, 16, 256, 256, 1280, 4096, 1, 2048, 128}},
    {4, {1, 40, 16, 256, 256, 640, 4096, 1, 2048, 128}},
};
// Shared by both MGT types. Four reserved tracks of 10 * 512 bytes make 20480, which is also the
// directory size: 80 entries of 256 bytes.
constexpr TDiskFormatValues MgtPreset{2, 80, 10, 512, 512, 1600, 20480, 4, 20480, 80};

}  // namespace

void AddDiskGeometryBlocks(TSpectrumFile& doc, int sides, int tracks, int sectorsPerTrack,
                           int sectorSize, bool joinPrevious) {
    doc.AddInfoBlock(commondisksidesinfo, {int64_t{sides}}, joinPrevious);
    doc.AddInfoBlock(commondisktracksinfo, {int64_t{tracks}}, true);
    doc.AddInfoBlock(commondisksectorinfo, {int64_t{sectorsPerTrack}, int64_t{sectorSize}}, true);
}

bool GetDiskGeometry(const TSpectrumFile& doc, int& sides, int& tracks, int& sectorsPerTrack,
                     int& sectorSize) {
    // All four start at -1, so after a missing block the values not yet reached are -1 rather than
    // leftovers.
    sides = tracks = sectorsPerTrack = sectorSize = -1;
    std::string values;
    if (!FirstValues(doc, commondisksidesinfo, values)) return false;
    sides = Number(values, 1);
    if (!FirstValues(doc, commondisktracksinfo, values)) return false;
    tracks = Number(values, 1);
    if (!TwoNumbers(doc, commondisksectorinfo, sectorsPerTrack, sectorSize)) return false;
    return (sides == 1 || sides == 2) && tracks >= 1 && sectorsPerTrack >= 1 && sectorSize > 0;
}

void AddDskFormatBlocks(TSpectrumFile& doc, int kind, int dskType, const TDiskFormatValues& v) {
    doc.AddInfoBlock(commonfiletypeinfo, {std::string(DskKindTexts[kind == 0 ? 0 : 1])}, false);
    // A type outside the name table falls back to the last name; the TRD and MGT versions fall
    // back to index 0, which their Get functions do not accept.
    const size_t type = dskType >= 0 && dskType < static_cast<int>(DskDiskTypeNames.size())
                            ? static_cast<size_t>(dskType) : DskDiskTypeNames.size() - 1;
    doc.AddInfoBlock(commondisktypeinfo, {std::string(DskDiskTypeNames[type])}, false);
    AddSpecificationBlocks(doc, v);
}

void AddTrdFormatBlocks(TSpectrumFile& doc, int trdType, const TDiskFormatValues& v) {
    const size_t type = trdType >= 0 && trdType < 5 ? static_cast<size_t>(trdType) : 0;
    doc.AddInfoBlock(commondisktypeinfo, {std::string(TrdDiskTypeNames[type])}, false);
    AddSpecificationBlocks(doc, v);
}

void AddMgtFormatBlocks(TSpectrumFile& doc, int mgtType, const TDiskFormatValues& v) {
    const size_t type = mgtType >= 0 && mgtType < 3 ? static_cast<size_t>(mgtType) : 0;
    doc.AddInfoBlock(commondisktypeinfo, {std::string(MgtDiskTypeNames[type])}, false);
    AddSpecificationBlocks(doc, v);
}

bool AddDskFormatPreset(TSpectrumFile& doc, int preset, int kind) {
    // Checked before anything is added, so a false result leaves the document unchanged.
    if (preset < 1 || preset > 4 || kind < 0 || kind > 1) return false;
    const TPreset& p = DskPresets[preset - 1];
    AddDskFormatBlocks(doc, kind, p.type, p.values);
    return true;
}

bool AddTrdFormatPreset(TSpectrumFile& doc, int preset) {
    if (preset < 1 || preset > 4) return false;
    const TPreset& p = TrdPresets[preset - 1];
    AddTrdFormatBlocks(doc, p.type, p.values);
    return true;
}

bool AddMgtFormatPreset(TSpectrumFile& doc, int kind) {
    if (kind < 1 || kind > 2) return false;
    AddMgtFormatBlocks(doc, kind, MgtPreset);
    return true;
}

bool DskKindFromText(std::string_view text, int& kind) {
    for (size_t i = 0; i < DskKindTexts.size(); ++i)
        if (SameTextIgnoringCase(text, DskKindTexts[i])) {
            kind = static_cast<int>(i);
            return true;
        }
    return false;
}

// Kind is 1 unless a file type block names a known kind. All blocks are scanned and the last
// recognised text wins, unlike the other values, which come from the first block of their type.
// Kind is set even when the result is false.
bool GetDskFormat(const TSpectrumFile& doc, int& dskType, TDiskFormatValues& v, int& kind) {
    kind = 1;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t;
        std::string values;
        int k;
        if (doc.TryGetBlockType(i, t) && t == commonfiletypeinfo && doc.GetBlockTypeAndValues(i, t, values) &&
            DskKindFromText(GetField(values, 1, '\x01'), k))
            kind = k;
    }
    // Type 4 (a disk without a specification, taken as a +3 one) is written by the reader too.
    return ReadFormat(doc, DskDiskTypeNames, dskType, v) && dskType >= 0 && dskType <= 4 &&
           v.DirectorySize % 32 == 0;
}

bool GetTrdFormat(const TSpectrumFile& doc, int& trdType, TDiskFormatValues& v) {
    return ReadFormat(doc, TrdDiskTypeNames, trdType, v) && trdType >= 1 && trdType <= 4 &&
           v.DirectorySize % 16 == 0;
}

bool GetMgtFormat(const TSpectrumFile& doc, int& mgtType, TDiskFormatValues& v) {
    return ReadFormat(doc, MgtDiskTypeNames, mgtType, v) && mgtType >= 1 && mgtType <= 2 &&
           v.DirectorySize % 256 == 0;
}

// Runs the full read, so blocks with unusable figures count as absent; dskType may still hold a
// type index then.
bool HasDskFormatBlocks(const TSpectrumFile& doc, int& dskType) {
    TDiskFormatValues v;
    int kind;
    return GetDskFormat(doc, dskType, v, kind);
}

bool HasTrdFormatBlocks(const TSpectrumFile& doc, int& trdType) {
    TDiskFormatValues v;
    return GetTrdFormat(doc, trdType, v);
}

bool HasMgtFormatBlocks(const TSpectrumFile& doc, int& mgtType) {
    TDiskFormatValues v;
    return GetMgtFormat(doc, mgtType, v);
}

// Hands over the whole value string without splitting it into fields; text is empty when the
// result is false.
bool GetDiskCreator(const TSpectrumFile& doc, std::string& text) {
    text.clear();
    std::string values;
    if (!FirstValues(doc, commondiskcreatorinfo, values)) return false;
    text = values;
    return true;
}

}  // namespace vc

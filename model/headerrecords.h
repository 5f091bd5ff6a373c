// Header block records: the data bytes of the header blocks of every medium (tape, Microdrive, +3
// disk, TR-DOS, MGT), the header types the header search accepts, the conversion of a header type to
// another medium, CP/M and 8.3 names and array name codes.
//
// A record is the whole data of its block. Numbers are little-endian; name fields are space-filled
// and cut to their width; bytes not named are zero.
//
//   Tape (17 bytes)        0 type, 1 name[10], 11 length, 13 param1, 15 param2
//   Microdrive (9 bytes)   0 type, 1 length, 3 start, 5 program length, 7 autostart (>= 32768: none)
//   +3DOS (140 bytes)      0 name "NNNNNNNN.EEE", 12 "PLUS3DOS", 20 1Ah, 21 issue 1, 22 version 0,
//                          23 file length (data + 128, 32-bit), 27 type, 28 length, 30 param1,
//                          32 param2, 139 checksum of bytes 12..138
//   TR-DOS (15 bytes)      0 name[8], 8 type character, 9 word1, 11 word2, 13 word3
//   MGT (59 bytes)         0 name[10], 10 MGT type, 11 protected, 12 hidden, 13 length high byte
//                          (opentype), 14 tape type, 15 length, 17 start, 19 param, 21 autostart,
//                          23 IY IX DE' BC' HL' AF' DE BC HL, 42 I, 43 SP
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/blockformats.h"
#include "model/blocktypes.h"
#include "model/bytes.h"

namespace vc {

// A name cut to width and filled up with spaces.
RawBytes PadName(std::string_view name, size_t width);
// A name field without its trailing spaces (the form the descriptions show).
std::string TrimName(std::string_view field);

struct TTapeHeaderRecord {
    static constexpr size_t Size = 17;
    uint8_t type = 0;
    RawBytes name = RawBytes(10, ' ');
    uint16_t length = 0;
    uint16_t param1 = 0;
    uint16_t param2 = 0;

    RawBytes ToBytes() const;
    // False when the data holds fewer than 17 bytes; bytes after the record are ignored.
    static bool FromBytes(std::string_view data, TTapeHeaderRecord& record);
};

struct TMicrodriveHeaderRecord {
    static constexpr size_t Size = 9;
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t start = 0;
    uint16_t programLength = 0;
    uint16_t autostart = 32768;

    bool HasAutostart() const { return autostart < 32768; }
    RawBytes ToBytes() const;
    static bool FromBytes(std::string_view data, TMicrodriveHeaderRecord& record);
};

struct TPlus3DosHeaderRecord {
    static constexpr size_t Size = 140;
    static constexpr size_t HeaderOffset = 12;  // the 128-byte +3DOS header starts here
    RawBytes name = RawBytes("        .   ");    // 12-byte dotted 8.3 form
    uint8_t issue = 1;
    uint8_t version = 0;
    uint32_t fileLength = 128;  // data length + 128
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t param1 = 0;
    uint16_t param2 = 0;
    uint8_t checksum = 0;

    // Sets the length and the matching file length.
    void SetLength(uint16_t value) {
        length = value;
        fileLength = static_cast<uint32_t>(value) + 128;
    }
    // The record with its checksum computed (broken headers: with the stored checksum instead).
    RawBytes ToBytes(bool keepChecksum = false) const;
    // False when the data is shorter than 140 bytes. The signature is not checked here: a broken
    // header keeps whatever it holds.
    static bool FromBytes(std::string_view data, TPlus3DosHeaderRecord& record);
    // True when bytes 12..19 hold "PLUS3DOS" followed by 1Ah.
    static bool HasSignature(std::string_view data);
};

// The 8-bit sum of the 127 +3DOS header bytes before the checksum (record bytes 12..138).
uint8_t Plus3DosRecordChecksum(std::string_view record);

struct TTrDosHeaderRecord {
    static constexpr size_t Size = 15;
    RawBytes name = RawBytes(8, ' ');
    uint8_t typeChar = 'C';
    uint16_t word1 = 0;
    uint16_t word2 = 0;
    uint16_t word3 = 0;

    RawBytes ToBytes() const;
    static bool FromBytes(std::string_view data, TTrDosHeaderRecord& record);
};

struct TMgtHeaderRecord {
    static constexpr size_t Size = 59;
    RawBytes name = RawBytes(10, ' ');
    uint8_t mgtType = 0;
    uint8_t protectedFlag = 0;
    uint8_t hiddenFlag = 0;
    uint8_t lengthHigh = 0;  // byte 13: opentype files, length div 65536
    uint8_t tapeType = 0;
    uint16_t length = 0;     // subdirectories: the high byte (16) is the capacity
    uint16_t start = 0;
    uint16_t param = 0;      // arrays: low byte name code, high byte FFh
    uint16_t autostart = 0;
    // Snapshots: IY, IX, DE', BC', HL', AF', DE, BC, HL.
    std::array<uint16_t, 9> registers{};
    uint8_t regI = 0;
    uint16_t regSP = 0;

    // R and H flags from an attribute text (case-sensitive, as the attribute values are written).
    void SetAttributes(std::string_view attributes);
    RawBytes ToBytes() const;
    static bool FromBytes(std::string_view data, TMgtHeaderRecord& record);
};

// MGT file types of the record's byte 10.
enum : uint8_t {
    mgtBasic = 1,
    mgtNumArray = 2,
    mgtStringArray = 3,
    mgtCode = 4,
    mgtSnapshot48k = 5,
    mgtScreen = 7,
    mgtSnapshot128k = 9,
    mgtOpentype = 10,
    mgtExecute = 11,
    mgtSubdirectory = 12,
    mgtCreate = 13,
};

// The header types the header search accepts as the header of a data block.
inline constexpr std::array<blocktypes, 22> HeaderBlockTypes{
    tapeprogramheader, tapeprogramlineheader, tapebyteheader,   tapescreensheader,
    dskprogramheader,  dskprogramlineheader,  dskbyteheader,    dskscreensheader,
    mdrprogramheader,  mdrprogramlineheader,  mdrbyteheader,    mdrscreensheader,
    trdprogramheader,  trdprogramlineheader,  trdbyteheader,    trdscreensheader,
    mgtprogramheader,  mgtprogramlineheader,  mgtbyteheader,    mgtbyteautostartheader,
    mgtscreensheader,  mgtscreensautostartheader};

// Blocks that carry the timing of the data block before them; the header search steps over them.
inline constexpr std::array<blocktypes, 2> DataAdditionTypes{tzxturbodata, tzxpuredata};

Tblockarray HeaderBlockTypeArray();
Tblockarray DataAdditionTypeArray();
bool IsHeaderBlockType(blocktypes type);
bool IsDataAdditionType(blocktypes type);

// Header kinds and media of the conversion table (the media as MediumOfFileType numbers them).
enum THeaderKind : uint8_t {
    hkProgram = 0,
    hkProgramLine = 1,
    hkNumArray = 2,
    hkCharArray = 3,
    hkBytes = 4,
    hkScreen = 5,
    hkCustom = 6,
};
enum THeaderMedium : uint8_t {
    hmNone = 0,
    hmTape = 1,
    hmPlus3Disk = 2,
    hmTrDos = 3,
    hmMgt = 4,
    hmMicrodrive = 5,
};

struct THeaderConversion {
    blocktypes type;
    uint8_t kind;
    uint8_t medium;
};
extern const std::array<THeaderConversion, 34> HeaderConversionTable;

// A set of header kinds 0..7, bit k for kind k.
using THeaderKinds = uint8_t;
inline constexpr THeaderKinds AllHeaderKinds = 0xFF;

// The header type for the same kind of file on the target medium, or noblock.
blocktypes ConvertHeaderType(blocktypes headerType, uint8_t targetMedium, THeaderKinds allowedKinds);

// Array name codes: number arrays 81h for a, character arrays C1h for a. The variable name is
// lower-cased; its first character must be a letter a..z (an empty name or another character is
// refused: the code would not name a Spectrum variable). `shown` receives the lower-cased name.
bool ArrayNameCode(std::string_view varName, bool charArray, uint8_t& code, std::string* shown = nullptr);
// The letter an array name code stands for ('a' for 81h and C1h).
char ArrayLetterOfCode(uint8_t code);

// CP/M directory names: 11 bytes (8 name, 3 extension, space-padded) with the attribute flags in
// bit 7 of bytes 8 (read-only), 9 (system) and 10 (archive); the +3DOS record holds the 12-byte
// dotted form. Names of another length are first cut or space-padded to 11 (12) bytes.
void GetNameAttributes(RawBytes& name11, bool& readOnly, bool& system, bool& archive);
void SetNameAttributes(RawBytes& name11, bool readOnly, bool system, bool archive);
void StripNameBits(RawBytes& name11);
RawBytes CpmNameToDottedName(std::string_view name11);
RawBytes DottedNameToCpmName(std::string_view dotted12);
std::string CpmNameToText(std::string_view name11);
std::string Dotted83NameToText(std::string_view dotted12);
RawBytes FileNameToCpmName(std::string_view fileName);
RawBytes FileNameToDotted83Name(std::string_view fileName);

}  // namespace vc

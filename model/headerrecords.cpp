/*
 * Turns header records into the data bytes of their blocks and back, maps header types between
 * media, and reshapes file names. The ToBytes and FromBytes of a record walk the same fields in
 * the same order through a ByteWriter and a ByteReader, so a field moved in one has to move in the
 * other. Each FromBytes tests Size before it assigns anything, so a false result leaves the
 * caller's record as it was. The CP/M name functions bring their input to 11 or 12 bytes with
 * PadName before they use fixed offsets. No state is kept between calls.
 */
#include "model/headerrecords.h"

#include <algorithm>

namespace vc {

RawBytes PadName(std::string_view name, size_t width) {
    RawBytes field(width, ' ');
    // Exactly as many spaces are replaced as characters are copied, so the field keeps its width:
    // "AB" in a width of 4 becomes "AB" and two spaces, "ABCDE" becomes "ABCD".
    field.replace(0, std::min(width, name.size()), name.substr(0, width));
    return field;
}

std::string TrimName(std::string_view field) {
    size_t end = field.find_last_not_of(' ');
    // A field that is empty or all spaces gives an empty string; leading and inner spaces stay.
    return end == std::string_view::npos ? std::string() : std::string(field.substr(0, end + 1));
}

// ---- Tape

RawBytes TTapeHeaderRecord::ToBytes() const {
    ByteWriter w;
    // The widths add up to Size: 1 + 10 + 3 * 2 = 17. PadName keeps a long or short name from
    // shifting the numbers after it.
    w.u8(type).bytes(PadName(name, 10)).u16le(length).u16le(param1).u16le(param2);
    return w.take();
}

bool TTapeHeaderRecord::FromBytes(std::string_view data, TTapeHeaderRecord& record) {
    ByteReader r(data);
    if (!r.has(Size)) return false;
    record.type = r.u8();
    record.name = r.bytes(10);
    record.length = r.u16le();
    record.param1 = r.u16le();
    record.param2 = r.u16le();
    return true;
}

// ---- Microdrive

RawBytes TMicrodriveHeaderRecord::ToBytes() const {
    ByteWriter w;
    w.u8(type).u16le(length).u16le(start).u16le(programLength).u16le(autostart);
    return w.take();
}

bool TMicrodriveHeaderRecord::FromBytes(std::string_view data, TMicrodriveHeaderRecord& record) {
    ByteReader r(data);
    if (!r.has(Size)) return false;
    record.type = r.u8();
    record.length = r.u16le();
    record.start = r.u16le();
    record.programLength = r.u16le();
    record.autostart = r.u16le();
    return true;
}

// ---- +3DOS

namespace {
constexpr std::string_view Plus3Signature = "PLUS3DOS\x1A";
}

uint8_t Plus3DosRecordChecksum(std::string_view record) {
    uint32_t sum = 0;
    // Stops before byte 139, where the checksum itself is stored, and at the end of a shorter
    // record. The sum is at most 127 * 255 = 32385, and only its low 8 bits are returned.
    for (size_t i = TPlus3DosHeaderRecord::HeaderOffset; i < 139 && i < record.size(); ++i)
        sum += static_cast<uint8_t>(record[i]);
    return static_cast<uint8_t>(sum);
}

RawBytes TPlus3DosHeaderRecord::ToBytes(bool keepChecksum) const {
    ByteWriter w;
    w.bytes(PadName(name, 12));
    w.bytes(Plus3Signature).u8(issue).u8(version).u32le(fileLength);
    w.u8(type).u16le(length).u16le(param1).u16le(param2);
    // The fields so far take 34 bytes; 105 zeros bring the record to 139, so the byte appended
    // next lands at the checksum's offset.
    w.fill(105, 0);
    RawBytes out = w.take();
    // The sum is taken over the bytes just built, so it follows every change to the fields. With
    // keepChecksum the stored value goes out even when it does not match.
    out.push_back(static_cast<char>(keepChecksum ? checksum : Plus3DosRecordChecksum(out)));
    return out;
}

bool TPlus3DosHeaderRecord::FromBytes(std::string_view data, TPlus3DosHeaderRecord& record) {
    ByteReader r(data);
    if (!r.has(Size)) return false;
    record.name = r.bytes(12);
    r.skip(9);  // signature and 1Ah
    record.issue = r.u8();
    record.version = r.u8();
    record.fileLength = r.u32le();
    record.type = r.u8();
    record.length = r.u16le();
    record.param1 = r.u16le();
    record.param2 = r.u16le();
    // These bytes are not kept in the record, and ToBytes writes zeros in their place.
    r.skip(105);
    record.checksum = r.u8();
    return true;
}

bool TPlus3DosHeaderRecord::HasSignature(std::string_view data) {
    ByteReader r(data);
    // Needs 12 + 9 = 21 bytes; shorter data is answered with false before anything is skipped or
    // viewed.
    if (!r.has(HeaderOffset + Plus3Signature.size())) return false;
    r.skip(HeaderOffset);
    return r.view(Plus3Signature.size()) == Plus3Signature;
}

// ---- TR-DOS

RawBytes TTrDosHeaderRecord::ToBytes() const {
    ByteWriter w;
    w.bytes(PadName(name, 8)).u8(typeChar).u16le(word1).u16le(word2).u16le(word3);
    return w.take();
}

bool TTrDosHeaderRecord::FromBytes(std::string_view data, TTrDosHeaderRecord& record) {
    ByteReader r(data);
    if (!r.has(Size)) return false;
    record.name = r.bytes(8);
    record.typeChar = r.u8();
    record.word1 = r.u16le();
    record.word2 = r.u16le();
    record.word3 = r.u16le();
    return true;
}

// ---- MGT

void TMgtHeaderRecord::SetAttributes(std::string_view attributes) {
    // Both flags are set afresh: a letter missing from the text clears its flag, so "H" alone
    // leaves protectedFlag 0 and hiddenFlag 1.
    protectedFlag = attributes.find('R') != std::string_view::npos ? 1 : 0;
    hiddenFlag = attributes.find('H') != std::string_view::npos ? 1 : 0;
}

RawBytes TMgtHeaderRecord::ToBytes() const {
    ByteWriter w;
    w.bytes(PadName(name, 10)).u8(mgtType).u8(protectedFlag).u8(hiddenFlag).u8(lengthHigh);
    w.u8(tapeType).u16le(length).u16le(start).u16le(param).u16le(autostart);
    for (uint16_t reg : registers) w.u16le(reg);
    w.u8(0).u8(regI).u16le(regSP).fill(14, 0);
    return w.take();
}

bool TMgtHeaderRecord::FromBytes(std::string_view data, TMgtHeaderRecord& record) {
    ByteReader r(data);
    if (!r.has(Size)) return false;
    record.name = r.bytes(10);
    record.mgtType = r.u8();
    record.protectedFlag = r.u8();
    record.hiddenFlag = r.u8();
    record.lengthHigh = r.u8();
    record.tapeType = r.u8();
    record.length = r.u16le();
    record.start = r.u16le();
    record.param = r.u16le();
    record.autostart = r.u16le();
    for (uint16_t& reg : record.registers) reg = r.u16le();
    // Byte 41 is the filler between the registers and I.
    r.skip(1);
    record.regI = r.u8();
    record.regSP = r.u16le();
    return true;
}

// ---- Header type lists and conversion

Tblockarray HeaderBlockTypeArray() {
    return Tblockarray(HeaderBlockTypes.begin(), HeaderBlockTypes.end());
}

Tblockarray DataAdditionTypeArray() {
    return Tblockarray(DataAdditionTypes.begin(), DataAdditionTypes.end());
}

bool IsHeaderBlockType(blocktypes type) {
    return std::find(HeaderBlockTypes.begin(), HeaderBlockTypes.end(), type) != HeaderBlockTypes.end();
}

bool IsDataAdditionType(blocktypes type) {
    // Names the types directly instead of searching DataAdditionTypes, so a type added to that
    // array has to be added here too.
    return type == tzxturbodata || type == tzxpuredata;
}

// Medium by medium (tape, +3 disk, TR-DOS, Microdrive, MGT), within a medium by kind.
const std::array<THeaderConversion, 34> HeaderConversionTable{{
    {tapeprogramheader, hkProgram, hmTape},
    {tapeprogramlineheader, hkProgramLine, hmTape},
    {tapenumheader, hkNumArray, hmTape},
    {tapealphaheader, hkCharArray, hmTape},
    {tapebyteheader, hkBytes, hmTape},
    {tapescreensheader, hkScreen, hmTape},
    {tapecustomheader, hkCustom, hmTape},
    {dskprogramheader, hkProgram, hmPlus3Disk},
    {dskprogramlineheader, hkProgramLine, hmPlus3Disk},
    {dsknumheader, hkNumArray, hmPlus3Disk},
    {dskalphaheader, hkCharArray, hmPlus3Disk},
    {dskbyteheader, hkBytes, hmPlus3Disk},
    {dskscreensheader, hkScreen, hmPlus3Disk},
    {dskcustomheader, hkCustom, hmPlus3Disk},
    {trdprogramheader, hkProgram, hmTrDos},
    {trdprogramlineheader, hkProgramLine, hmTrDos},
    {trdnumheader, hkNumArray, hmTrDos},
    {trdalphaheader, hkCharArray, hmTrDos},
    {trdbyteheader, hkBytes, hmTrDos},
    {trdscreensheader, hkScreen, hmTrDos},
    {trdcustomheader, hkCustom, hmTrDos},
    {mdrprogramheader, hkProgram, hmMicrodrive},
    {mdrprogramlineheader, hkProgramLine, hmMicrodrive},
    {mdrnumheader, hkNumArray, hmMicrodrive},
    {mdralphaheader, hkCharArray, hmMicrodrive},
    {mdrbyteheader, hkBytes, hmMicrodrive},
    {mdrscreensheader, hkScreen, hmMicrodrive},
    {mgtprogramheader, hkProgram, hmMgt},
    {mgtprogramlineheader, hkProgramLine, hmMgt},
    {mgtnumheader, hkNumArray, hmMgt},
    {mgtalphaheader, hkCharArray, hmMgt},
    {mgtbyteheader, hkBytes, hmMgt},
    {mgtscreensheader, hkScreen, hmMgt},
    {mgtcustomheader, hkCustom, hmMgt},
}};

// Works in two passes over HeaderConversionTable: the first finds the kind of headerType, the
// second the row with that kind on the target medium. For example tapescreensheader has kind
// hkScreen, which with hmTrDos gives trdscreensheader.
blocktypes ConvertHeaderType(blocktypes headerType, uint8_t targetMedium, THeaderKinds allowedKinds) {
    int kind = -1;
    for (const THeaderConversion& row : HeaderConversionTable) {
        // A kind whose bit is clear in allowedKinds counts as not found: hkScreen is 5, so it
        // needs bit 20h. The test against 7 keeps the shift within the eight bits of the set.
        if (row.type == headerType && row.kind <= 7 && (allowedKinds >> row.kind) & 1) {
            kind = row.kind;
            break;
        }
    }
    if (kind < 0) return noblock;
    for (const THeaderConversion& row : HeaderConversionTable)
        if (row.kind == kind && row.medium == targetMedium) return row.type;
    // Reached when the medium has no row for the kind, as with a custom header and hmMicrodrive.
    return noblock;
}

// ---- Array names

bool ArrayNameCode(std::string_view varName, bool charArray, uint8_t& code, std::string* shown) {
    std::string lower(varName);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the first character is checked, so "a$" passes. On a refusal neither code nor shown is
    // written.
    if (lower.empty() || lower[0] < 'a' || lower[0] > 'z') return false;
    // The letter's distance from 'a' is added to the base: "B" gives 82h for a number array and
    // C2h for a character array.
    code = static_cast<uint8_t>(lower[0] - 'a' + (charArray ? 0xC1 : 0x81));
    if (shown) *shown = lower;
    return true;
}

// The low five bits hold the letter's place in the alphabet for both kinds of array: 82h and C2h
// both give 2, and 2 + 60h is 'b'. The code is not checked, so one that stands for no letter gives
// another character.
char ArrayLetterOfCode(uint8_t code) { return static_cast<char>((code & 0x1F) + 0x60); }

// ---- CP/M and 8.3 names

void GetNameAttributes(RawBytes& name11, bool& readOnly, bool& system, bool& archive) {
    name11 = PadName(name11, 11);
    readOnly = (static_cast<uint8_t>(name11[8]) & 0x80) != 0;
    system = (static_cast<uint8_t>(name11[9]) & 0x80) != 0;
    archive = (static_cast<uint8_t>(name11[10]) & 0x80) != 0;
    // Has to come after the three reads, because it clears bit 7 of all 11 bytes and the flags
    // with it.
    StripNameBits(name11);
}

void SetNameAttributes(RawBytes& name11, bool readOnly, bool system, bool archive) {
    // Padding first makes sure bytes 8 to 10 exist, even for an empty name.
    name11 = PadName(name11, 11);
    const bool flags[3] = {readOnly, system, archive};
    for (int i = 0; i < 3; ++i) {
        uint8_t b = static_cast<uint8_t>(name11[8 + i]);
        // Bit 7 is set or cleared and the character below it kept: 'T' (54h) becomes D4h when its
        // flag is on. Bytes 0 to 7 are left alone.
        name11[8 + i] = static_cast<char>(flags[i] ? (b | 0x80) : (b & 0x7F));
    }
}

void StripNameBits(RawBytes& name11) {
    name11 = PadName(name11, 11);
    for (char& c : name11) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
}

RawBytes CpmNameToDottedName(std::string_view name11) {
    RawBytes name = PadName(name11, 11);
    return name.substr(0, 8) + "." + name.substr(8, 3);
}

RawBytes DottedNameToCpmName(std::string_view dotted12) {
    RawBytes dotted = PadName(dotted12, 12);
    // Byte 8 is dropped without a look at it, so the extension is taken from byte 9 even when no
    // dot stands there.
    return dotted.substr(0, 8) + dotted.substr(9, 3);
}

std::string CpmNameToText(std::string_view name11) {
    RawBytes name = PadName(name11, 11);
    std::string text = TrimName(name.substr(0, 8));
    std::string extension = TrimName(name.substr(8, 3));
    // A blank extension leaves out the dot too: "GAME    BAS" becomes "GAME.BAS", while "GAME"
    // with spaces after it stays "GAME".
    if (!extension.empty()) text += "." + extension;
    return text;
}

std::string Dotted83NameToText(std::string_view dotted12) {
    return CpmNameToText(DottedNameToCpmName(dotted12));
}

RawBytes FileNameToCpmName(std::string_view fileName) {
    // The last dot divides the name: "my.game.tap" has the base "my.game" and the extension "tap".
    // Letter case is kept, and a base over 8 or an extension over 3 characters is cut.
    size_t dot = fileName.rfind('.');
    std::string_view base = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    return PadName(base, 8) + PadName(extension, 3);
}

RawBytes FileNameToDotted83Name(std::string_view fileName) {
    return CpmNameToDottedName(FileNameToCpmName(fileName));
}

}  // namespace vc

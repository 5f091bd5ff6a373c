/*
 * Builds header and data blocks from plain numbers and names and adds them to a document. A header
 * function checks its numbers, fills the record of its medium, derives the displayed arguments
 * from the same values and hands both to Append; a data function checks the length and copies the
 * bytes. Record and arguments describe the same header twice, so a change to one needs the
 * matching change to the other. A false result means that the document was not changed. Blocks go
 * to the end, except the snapshot header, which is inserted at a given index.
 */
#include "model/newblocks.h"

#include <algorithm>

#include "model/filetypetable.h"
#include "model/headerrecords.h"
#include "model/userinterface.h"

namespace vc {

namespace {

// The MGT file-type names by type number, as the MGT disk unit names them (the model cannot reach
// that unit's table).
const char* const MgtTypeNames[32] = {
    "Erased",         "Basic",          "Numeric array",
    "String array",   "Code",           "Snapshot 48k",
    "Microdrive file", "SCREEN$",       "Special file",
    "Snapshot 128k",  "Opentype file",  "Execute file",
    "Subdirectory (UNIDOS)", "Create (UNIDOS)", "Reserved [14]",
    "Reserved [15]",  "SAM Basic",      "SAM Numeric array",
    "SAM String array", "SAM Code",     "SAM SCREEN$",
    "Subdirectory (MASTERDOS)", "SAM Driver app", "SAM Driver boot",
    "EDOS Nomen",     "EDOS System",    "EDOS Overlay",
    "Reserved [27]",  "EDOS HDos",      "EDOS HDir",
    "EDOS HDisk",     "EDOS HFree",
};

// The checks come before the casts to uint16_t and uint8_t, which would wrap silently: 65536 would
// be stored as 0 while the argument still showed 65536.
bool Word(int64_t v) { return v >= 0 && v <= 0xFFFF; }
bool Byte(int64_t v) { return v >= 0 && v <= 0xFF; }

// Numbers enter the argument lists as 64-bit integers and texts as strings of their own; these two
// make the conversion explicit inside the braces.
int64_t N(int v) { return v; }
std::string S(std::string_view v) { return std::string(v); }

// The length is taken before the record is moved away, as a moved-from string has no size to rely
// on.
void Append(TSpectrumFile& doc, blocktypes type, const TBlockArgs& args, RawBytes record, int pause) {
    const int length = static_cast<int>(record.size());
    doc.AddBlock(type, args, std::move(record), length, pause, false);
}

// Program and variables share one 16-bit length, so their sum counts, not each part: 60000 + 6000
// = 66000 is refused with a message, while a negative length is refused silently. The sum is
// formed in 64 bits because two large ints could overflow.
bool ProgramFits(int progLength, int varsLength) {
    if (progLength < 0 || varsLength < 0) return false;
    if (int64_t{progLength} + varsLength > 0xFFFF) {
        UserInterface().ShowMessage(ProgramTooLongMessage);
        return false;
    }
    return true;
}

// Works from the record's name field rather than the caller's text, so the block shows the name as
// the record holds it. Directory "GAMES" and name "CHESS" give "GAMES/CHESS"; with no directory
// the slash is left out too.
std::string MgtName(std::string_view directory, const RawBytes& field) {
    std::string name = TrimName(field);
    return directory.empty() ? name : std::string(directory) + "/" + name;
}

// ---- Records of each medium, with the name filled in.

TTapeHeaderRecord Tape(std::string_view name, int type, int length, int param1, int param2) {
    // The casts keep only the low bits, so callers have to check their ranges first; this holds
    // for the record helpers below as well.
    TTapeHeaderRecord r;
    r.type = static_cast<uint8_t>(type);
    r.name = PadName(name, 10);
    r.length = static_cast<uint16_t>(length);
    r.param1 = static_cast<uint16_t>(param1);
    r.param2 = static_cast<uint16_t>(param2);
    return r;
}

TPlus3DosHeaderRecord Plus3(std::string_view name, int type, int length, int param1, int param2) {
    TPlus3DosHeaderRecord r;
    // The name is stored in its dotted 8.3 form and not padded like on the other media; Plus3Name
    // turns it back for display.
    r.name = FileNameToDotted83Name(name);
    r.type = static_cast<uint8_t>(type);
    r.SetLength(static_cast<uint16_t>(length));
    r.param1 = static_cast<uint16_t>(param1);
    r.param2 = static_cast<uint16_t>(param2);
    return r;
}

TTrDosHeaderRecord TrDos(std::string_view name, char type, int word1, int word2, int word3) {
    // What the three words hold depends on the type letter. Programs ('B') put the total length,
    // the program length and the line there; bytes ('C') the start and the length; arrays ('D') 0,
    // the length and the name code.
    TTrDosHeaderRecord r;
    r.name = PadName(name, 8);
    r.typeChar = static_cast<uint8_t>(type);
    r.word1 = static_cast<uint16_t>(word1);
    r.word2 = static_cast<uint16_t>(word2);
    r.word3 = static_cast<uint16_t>(word3);
    return r;
}

TMgtHeaderRecord Mgt(std::string_view name, int mgtType, int tapeType, std::string_view attributes) {
    // Sets only what all MGT files share. Length, start, param and autostart are left to the
    // caller, and those it does not assign keep the record's defaults. tapeType repeats the tape
    // numbering: 0 program, 1 and 2 arrays, 3 bytes.
    TMgtHeaderRecord r;
    r.name = PadName(name, 10);
    r.mgtType = static_cast<uint8_t>(mgtType);
    r.tapeType = static_cast<uint8_t>(tapeType);
    r.SetAttributes(attributes);
    return r;
}

std::string Plus3Name(const TPlus3DosHeaderRecord& r) { return Dotted83NameToText(r.name); }

// ---- Shared members of the program and array families.

bool TapeProgram(TSpectrumFile& doc, blocktypes type, int p, int v, int line, std::string_view name,
                 int pause) {
    // The size test runs first, so a program that is too long gets its message even if the line is
    // wrong as well.
    if (!ProgramFits(p, v) || !Word(line)) return false;
    // The header's length covers program and variables together, and the last parameter says where
    // the variables begin. With p = 100 and v = 20 the record holds length 120 and param2 100,
    // while the arguments show 100 and 20.
    TTapeHeaderRecord r = Tape(name, 0, p + v, line, p);
    TBlockArgs args{TrimName(r.name), N(p), N(v)};
    // The line goes in right after the name, giving name, line, p, v. The type without a line
    // keeps three arguments; its record still carries the marker for "no line" that the caller
    // passed.
    if (type == tapeprogramlineheader) args.insert(args.begin() + 1, N(line));
    Append(doc, type, args, r.ToBytes(), pause);
    return true;
}

// The same fields as on tape, with the attributes as last argument. Disk blocks have no pause,
// hence the -1 for Append.
bool DskProgram(TSpectrumFile& doc, blocktypes type, int p, int v, int line, std::string_view name,
                std::string_view attributes) {
    if (!ProgramFits(p, v) || !Word(line)) return false;
    TPlus3DosHeaderRecord r = Plus3(name, 0, p + v, line, p);
    TBlockArgs args{Plus3Name(r), N(p), N(v), S(attributes)};
    if (type == dskprogramlineheader) args.insert(args.begin() + 1, N(line));
    Append(doc, type, args, r.ToBytes(), -1);
    return true;
}

bool TrdProgram(TSpectrumFile& doc, blocktypes type, int p, int v, int line, std::string_view name) {
    if (!ProgramFits(p, v) || !Word(line)) return false;
    // The order differs from tape: the total length is in word1, the program length in word2 and
    // the line in word3.
    TTrDosHeaderRecord r = TrDos(name, 'B', p + v, p, line);
    TBlockArgs args{TrimName(r.name), N(p), N(v)};
    if (type == trdprogramlineheader) args.insert(args.begin() + 1, N(line));
    Append(doc, type, args, r.ToBytes(), -1);
    return true;
}

// The load address is a separate field on MGT disks, so it is checked and shown too, behind the
// attributes. The line still goes in at position 1, which leaves the order of the other arguments
// untouched.
bool MgtProgram(TSpectrumFile& doc, blocktypes type, std::string_view directory, int p, int v,
                int line, int memoryAddress, std::string_view name, std::string_view attributes) {
    if (!ProgramFits(p, v) || !Word(line) || !Word(memoryAddress)) return false;
    TMgtHeaderRecord r = Mgt(name, mgtBasic, 0, attributes);
    r.length = static_cast<uint16_t>(p + v);
    r.start = static_cast<uint16_t>(memoryAddress);
    r.param = static_cast<uint16_t>(p);
    r.autostart = static_cast<uint16_t>(line);
    TBlockArgs args{MgtName(directory, r.name), N(p), N(v), S(attributes), N(memoryAddress)};
    if (type == mgtprogramlineheader) args.insert(args.begin() + 1, N(line));
    Append(doc, type, args, r.ToBytes(), -1);
    return true;
}

// MGT is absent because its arrays also need a directory and a memory address; they go through
// MgtArray.
enum class Medium { tape, dsk, trd };

// The array as the readers describe it from the name code ("q()", "q$()"); the writers parse
// this form back, so it must not be the bare letter given.
bool ArrayCode(std::string_view varName, bool charArray, uint8_t& code, std::string& shown) {
    // The letter is taken back from the code and not from varName, so record and display cannot
    // disagree. A name that gives no code stops the header before anything is built.
    if (!ArrayNameCode(varName, charArray, code)) return false;
    shown = std::string(1, ArrayLetterOfCode(code)) + (charArray ? "$()" : "()");
    return true;
}

// One body for six public functions. pause counts only for tape and attributes only for the +3
// disk; the callers for the other media pass -1 or an empty text.
bool ArrayHeader(TSpectrumFile& doc, Medium medium, bool charArray, std::string_view varName,
                 int length, std::string_view name, std::string_view attributes, int pause) {
    uint8_t code = 0;
    std::string shown;
    if (!ArrayCode(varName, charArray, code, shown) || !Word(length)) return false;
    const int type = charArray ? 2 : 1;
    switch (medium) {
    case Medium::tape: {
        // The name code belongs in the high byte of the word: a code of 0x81 is stored as 0x8100.
        // The low byte stays 0.
        TTapeHeaderRecord r = Tape(name, type, length, code << 8, 32768);
        Append(doc, charArray ? tapealphaheader : tapenumheader, {TrimName(r.name), shown, N(length)},
               r.ToBytes(), pause);
        break;
    }
    case Medium::dsk: {
        TPlus3DosHeaderRecord r = Plus3(name, type, length, code << 8, 32768);
        Append(doc, charArray ? dskalphaheader : dsknumheader,
               {Plus3Name(r), shown, N(length), S(attributes)}, r.ToBytes(), -1);
        break;
    }
    case Medium::trd: {
        // TR-DOS arrays have no start address, so word1 is 0; the length moves to word2 and the
        // name code to the high byte of word3.
        TTrDosHeaderRecord r = TrDos(name, 'D', 0, length, code << 8);
        Append(doc, charArray ? trdalphaheader : trdnumheader, {TrimName(r.name), shown, N(length)},
               r.ToBytes(), -1);
        break;
    }
    }
    return true;
}

bool MgtArray(TSpectrumFile& doc, bool charArray, std::string_view directory,
              std::string_view varName, int length, int memoryAddress, std::string_view name,
              std::string_view attributes) {
    uint8_t code = 0;
    std::string shown;
    if (!ArrayCode(varName, charArray, code, shown) || !Word(length) || !Word(memoryAddress))
        return false;
    TMgtHeaderRecord r = Mgt(name, charArray ? mgtStringArray : mgtNumArray, charArray ? 2 : 1,
                             attributes);
    r.length = static_cast<uint16_t>(length);
    r.start = static_cast<uint16_t>(memoryAddress);
    // Here the name code sits in the low byte, the other way round from the other media, and the
    // high byte is filled with FF: a code of 0x81 gives 0xFF81.
    r.param = static_cast<uint16_t>(code | 0xFF00);
    r.autostart = 0xFFFF;
    Append(doc, charArray ? mgtalphaheader : mgtnumheader,
           {MgtName(directory, r.name), shown, N(length), S(attributes), N(memoryAddress)},
           r.ToBytes(), -1);
    return true;
}

bool CopyData(int length, std::string_view data, TBlockData& out) {
    // The length is given twice, as a number and by the data, and both must agree: 10 with only 9
    // bytes is refused. For 0 the output is left as the caller made it, an empty TBlockData.
    // Otherwise it receives a copy, so the caller's buffer may go away afterwards.
    if (length < 0 || static_cast<size_t>(length) != data.size()) return false;
    if (length > 0) out = RawBytes(data);
    return true;
}

}  // namespace

// ---- Program headers

bool NewTapeProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name,
                          int pause) {
    // 32768 lies above the line numbers BASIC can use and is the mark of a tape header without
    // autostart; the +3 header uses the same mark.
    return TapeProgram(doc, tapeprogramheader, progLength, varsLength, 32768, name, pause);
}

bool NewDskProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name,
                         std::string_view attributes) {
    return DskProgram(doc, dskprogramheader, progLength, varsLength, 32768, name, attributes);
}

bool NewTrdProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name) {
    return TrdProgram(doc, trdprogramheader, progLength, varsLength, 0, name);
}

bool NewMgtProgramHeader(TSpectrumFile& doc, std::string_view directory, int progLength,
                         int varsLength, int memoryAddress, std::string_view name,
                         std::string_view attributes) {
    // On MGT disks the mark for no autostart line is 0xFFFF.
    return MgtProgram(doc, mgtprogramheader, directory, progLength, varsLength, 0xFFFF,
                      memoryAddress, name, attributes);
}

bool NewTapeProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                              std::string_view name, int pause) {
    return TapeProgram(doc, tapeprogramlineheader, progLength, varsLength, line, name, pause);
}

bool NewDskProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                             std::string_view name, std::string_view attributes) {
    return DskProgram(doc, dskprogramlineheader, progLength, varsLength, line, name, attributes);
}

bool NewTrdProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                             std::string_view name) {
    return TrdProgram(doc, trdprogramlineheader, progLength, varsLength, line, name);
}

bool NewMgtProgramLineHeader(TSpectrumFile& doc, std::string_view directory, int progLength,
                             int varsLength, int line, int memoryAddress, std::string_view name,
                             std::string_view attributes) {
    // The line is only checked to fit 16 bits, so the value 0xFFFF passes and yields the same
    // record as the header without a line.
    return MgtProgram(doc, mgtprogramlineheader, directory, progLength, varsLength, line,
                      memoryAddress, name, attributes);
}

// ---- Array headers

bool NewTapeNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name, int pause) {
    // The empty attributes are not used for tape; the pause is the caller's.
    return ArrayHeader(doc, Medium::tape, false, varName, length, name, {}, pause);
}
bool NewDskNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                          std::string_view name, std::string_view attributes) {
    return ArrayHeader(doc, Medium::dsk, false, varName, length, name, attributes, -1);
}
bool NewTrdNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                          std::string_view name) {
    return ArrayHeader(doc, Medium::trd, false, varName, length, name, {}, -1);
}
bool NewMgtNumArrayHeader(TSpectrumFile& doc, std::string_view directory, std::string_view varName,
                          int length, int memoryAddress, std::string_view name,
                          std::string_view attributes) {
    // The flag chooses number or character array, and with it the MGT type, the tape type and the
    // block type together.
    return MgtArray(doc, false, directory, varName, length, memoryAddress, name, attributes);
}
bool NewTapeCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                            std::string_view name, int pause) {
    return ArrayHeader(doc, Medium::tape, true, varName, length, name, {}, pause);
}
bool NewDskCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name, std::string_view attributes) {
    return ArrayHeader(doc, Medium::dsk, true, varName, length, name, attributes, -1);
}
bool NewTrdCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name) {
    return ArrayHeader(doc, Medium::trd, true, varName, length, name, {}, -1);
}
bool NewMgtCharArrayHeader(TSpectrumFile& doc, std::string_view directory, std::string_view varName,
                           int length, int memoryAddress, std::string_view name,
                           std::string_view attributes) {
    return MgtArray(doc, true, directory, varName, length, memoryAddress, name, attributes);
}

// ---- Bytes and screen headers

bool NewTapeBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name, int pause) {
    if (!Word(start) || !Word(length)) return false;
    // Type 3 is the tape's code for bytes. param1 holds the start address; param2 has no use for
    // them and gets the customary 32768.
    TTapeHeaderRecord r = Tape(name, 3, length, start, 32768);
    Append(doc, tapebyteheader, {TrimName(r.name), N(start), N(length)}, r.ToBytes(), pause);
    return true;
}

bool NewDskBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name,
                       std::string_view attributes) {
    if (!Word(start) || !Word(length)) return false;
    TPlus3DosHeaderRecord r = Plus3(name, 3, length, start, 32768);
    Append(doc, dskbyteheader, {Plus3Name(r), N(start), N(length), S(attributes)}, r.ToBytes(), -1);
    return true;
}

bool NewTrdBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name) {
    if (!Word(start) || !Word(length)) return false;
    // Start comes before length in the TR-DOS words, whereas the tape record has the length first.
    TTrDosHeaderRecord r = TrDos(name, 'C', start, length, 0);
    Append(doc, trdbyteheader, {TrimName(r.name), N(start), N(length)}, r.ToBytes(), -1);
    return true;
}

bool NewMgtBytesHeader(TSpectrumFile& doc, std::string_view directory, int start, int length,
                       int autostartAddress, std::string_view name, std::string_view attributes) {
    if (!Word(start) || !Word(length) || !Word(autostartAddress)) return false;
    TMgtHeaderRecord r = Mgt(name, mgtCode, 3, attributes);
    r.length = static_cast<uint16_t>(length);
    r.start = static_cast<uint16_t>(start);
    r.param = 32768;
    r.autostart = static_cast<uint16_t>(autostartAddress);
    TBlockArgs args{MgtName(directory, r.name), N(start), N(length), S(attributes)};
    // Address 0 stands for no autostart. The extra argument and the autostart block type depend on
    // the same test and must stay in step, since the number of arguments has to suit the type.
    if (autostartAddress != 0) args.push_back(N(autostartAddress));
    Append(doc, autostartAddress == 0 ? mgtbyteheader : mgtbyteautostartheader, args, r.ToBytes(), -1);
    return true;
}

bool NewTapeScreenHeader(TSpectrumFile& doc, std::string_view name, int pause) {
    // A screen is a bytes header with fixed numbers: 6144 bytes of pixels and 768 of colours make
    // 6912, loaded at 16384, the start of the display memory. The block type implies them, so only
    // the name is an argument.
    TTapeHeaderRecord r = Tape(name, 3, 6912, 16384, 32768);
    Append(doc, tapescreensheader, {TrimName(r.name)}, r.ToBytes(), pause);
    return true;
}

bool NewDskScreenHeader(TSpectrumFile& doc, std::string_view name, std::string_view attributes) {
    TPlus3DosHeaderRecord r = Plus3(name, 3, 6912, 16384, 32768);
    Append(doc, dskscreensheader, {Plus3Name(r), S(attributes)}, r.ToBytes(), -1);
    return true;
}

bool NewTrdScreenHeader(TSpectrumFile& doc, std::string_view name) {
    // The same two numbers as on tape, in TR-DOS order: start, then length.
    TTrDosHeaderRecord r = TrDos(name, 'C', 16384, 6912, 0);
    Append(doc, trdscreensheader, {TrimName(r.name)}, r.ToBytes(), -1);
    return true;
}

bool NewMgtScreenHeader(TSpectrumFile& doc, std::string_view directory, int autostartAddress,
                        std::string_view name, std::string_view attributes) {
    // The autostart address is the only number a caller can choose here, so it is the only one
    // checked.
    if (!Word(autostartAddress)) return false;
    TMgtHeaderRecord r = Mgt(name, mgtScreen, 3, attributes);
    r.length = 6912;
    r.start = 16384;
    r.param = 32768;
    r.autostart = static_cast<uint16_t>(autostartAddress);
    // Follows the bytes header: a non-zero address adds one argument and selects the autostart
    // type.
    TBlockArgs args{MgtName(directory, r.name), S(attributes)};
    if (autostartAddress != 0) args.push_back(N(autostartAddress));
    Append(doc, autostartAddress == 0 ? mgtscreensheader : mgtscreensautostartheader, args,
           r.ToBytes(), -1);
    return true;
}

// ---- Other headers

bool NewDskHeaderlessEntry(TSpectrumFile& doc, std::string_view name, std::string_view attributes) {
    // The record of this block is just the dotted name, without a header around it. It is copied
    // into Append and not moved, because the argument list reads it in the same call and the order
    // of evaluation is not fixed.
    RawBytes dotted = FileNameToDotted83Name(name);
    Append(doc, dskheaderless, {Dotted83NameToText(dotted), S(attributes)}, dotted, -1);
    return true;
}

bool NewTapeCustomHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                         std::string_view name, int pause) {
    // The type may be any byte, including 0 to 3, which the functions above use for their own
    // headers; the block type alone marks it as custom.
    if (!Byte(typeByte) || !Word(length) || !Word(param1) || !Word(param2)) return false;
    TTapeHeaderRecord r = Tape(name, typeByte, length, param1, param2);
    Append(doc, tapecustomheader,
           {TrimName(r.name), N(typeByte), N(length), N(param1), N(param2)}, r.ToBytes(), pause);
    return true;
}

bool NewDskCustomHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                        std::string_view name, std::string_view attributes) {
    if (!Byte(typeByte) || !Word(length) || !Word(param1) || !Word(param2)) return false;
    TPlus3DosHeaderRecord r = Plus3(name, typeByte, length, param1, param2);
    Append(doc, dskcustomheader,
           {Plus3Name(r), N(typeByte), N(length), N(param1), N(param2), S(attributes)}, r.ToBytes(),
           -1);
    return true;
}

bool NewTrdCustomHeader(TSpectrumFile& doc, char typeChar, int length, int param1, int param2,
                        std::string_view name) {
    if (!Word(length) || !Word(param1)) return false;
    // Unlike the other numbers, a param2 out of range is not refused but means "no value". With -1
    // the record gets 0 and the argument reads "none"; with 0 the record is the same but the
    // argument reads "0".
    const bool param2Valid = Word(param2);
    TTrDosHeaderRecord r = TrDos(name, typeChar, param1, length, param2Valid ? param2 : 0);
    const bool plain = typeChar == '#' || (typeChar >= '0' && typeChar <= '9') ||
                       (typeChar >= 'A' && typeChar <= 'Z');
    // Digits, capitals and "#" are shown in quotes, other characters as a decimal code: 'B' gives
    // "B" in quotes, 'b' gives #98. The cast to uint8_t keeps codes from 128 up positive where
    // char is signed.
    std::string typeText = plain ? std::string("\"") + typeChar + "\""
                                 : "#" + std::to_string(static_cast<uint8_t>(typeChar));
    Append(doc, trdcustomheader,
           {TrimName(r.name), typeText, N(length), N(param1),
            param2Valid ? std::to_string(param2) : std::string("none")},
           r.ToBytes(), -1);
    return true;
}

bool NewMgtCustomHeader(TSpectrumFile& doc, std::string_view directory, int mgtFileType,
                        int dataType, int length, int param1, int param2, int param3,
                        std::string_view name, std::string_view attributes) {
    // The limit of 32 is the size of MgtTypeNames, which is indexed with this number below; type
    // 4, for example, is shown as "Code".
    if (mgtFileType < 0 || mgtFileType >= 32 || !Byte(dataType) || !Word(length) || !Word(param1) ||
        !Word(param2) || !Word(param3))
        return false;
    TMgtHeaderRecord r = Mgt(name, mgtFileType, dataType, attributes);
    r.length = static_cast<uint16_t>(length);
    // The three parameters land in start, param and autostart, in this order; the arguments list
    // them the same way.
    r.start = static_cast<uint16_t>(param1);
    r.param = static_cast<uint16_t>(param2);
    r.autostart = static_cast<uint16_t>(param3);
    Append(doc, mgtcustomheader,
           {MgtName(directory, r.name), S(MgtTypeNames[mgtFileType]), N(dataType), N(length),
            N(param1), N(param2), N(param3), S(attributes)},
           r.ToBytes(), -1);
    return true;
}

bool NewMgtOpentypeHeader(TSpectrumFile& doc, std::string_view directory, std::string_view name,
                          int length, std::string_view attributes) {
    if (length < 0 || length > 0xFFFFFF) return false;
    TMgtHeaderRecord r = Mgt(name, mgtOpentype, 9, attributes);
    // The length has 24 bits here, split over two fields: 70000 is 0x11170, so lengthHigh gets 1
    // and length gets 0x1170 (4464).
    r.lengthHigh = static_cast<uint8_t>(length >> 16);
    r.length = static_cast<uint16_t>(length & 0xFFFF);
    Append(doc, mgtopentypeheader, {MgtName(directory, r.name), N(length), S(attributes)},
           r.ToBytes(), -1);
    return true;
}

bool NewMgtExecuteHeader(TSpectrumFile& doc, std::string_view directory, std::string_view name,
                         std::string_view attributes) {
    // Takes no numbers, so there is nothing to check; the record's length and addresses stay at
    // their defaults.
    TMgtHeaderRecord r = Mgt(name, mgtExecute, 0, attributes);
    Append(doc, mgtexecuteheader, {MgtName(directory, r.name), S(attributes)}, r.ToBytes(), -1);
    return true;
}

bool NewMgtCreateHeader(TSpectrumFile& doc, std::string_view directory, int length,
                        std::string_view name, std::string_view attributes) {
    // Only the 16-bit length field is filled, so the limit is 65535 and not the 24 bits of an
    // Opentype file.
    if (!Word(length)) return false;
    TMgtHeaderRecord r = Mgt(name, mgtCreate, 0, attributes);
    r.length = static_cast<uint16_t>(length);
    Append(doc, mgtcreateheader, {MgtName(directory, r.name), N(length), S(attributes)}, r.ToBytes(),
           -1);
    return true;
}

bool NewMgtSubdirectory(TSpectrumFile& doc, std::string_view directory, int capacity,
                        std::string_view name, std::string_view attributes) {
    if (!Byte(capacity)) return false;
    TMgtHeaderRecord r = Mgt(name, mgtSubdirectory, 0, attributes);
    // The capacity uses the high byte of the length field, the low byte staying 0: 20 becomes
    // 0x1400. The byte check above keeps the shifted value within 16 bits.
    r.length = static_cast<uint16_t>(capacity << 8);  // byte 16
    Append(doc, mgtunidossubdir, {MgtName(directory, r.name), N(capacity), S(attributes)},
           r.ToBytes(), -1);
    return true;
}

bool NewTrdPrintHeader(TSpectrumFile& doc, int extent, std::string_view name, int length) {
    if (length < 0) return false;
    // An extent outside 0 to 255, such as -1, asks for a connected file, for which no extent
    // number is stored.
    const bool single = extent >= 0 && extent < 256;
    // One extent holds at most 65535 bytes; a connected file up to 16 bits more.
    if (single ? !Word(length) : length > 0xFFFFFF) return false;
    // A single extent goes into the low byte of word1 under a high byte of 0x20: extent 3 gives
    // 0x2003. A connected file has 0 there and spreads its length over word2 and word3: 70000
    // becomes 4464 and 1.
    TTrDosHeaderRecord r = TrDos(name, '#', single ? (extent | 0x2000) : 0,
                                 single ? length : length & 0xFFFF, single ? 0 : length >> 16);
    Append(doc, trdprintheader,
           {TrimName(r.name), single ? std::to_string(extent) : std::string("Connected"), N(length)},
           r.ToBytes(), -1);
    return true;
}

bool NewTapeBrokenHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                         int parity, std::string_view name, int pause) {
    if (!Byte(typeByte) || !Word(length) || !Word(param1) || !Word(param2) || !Byte(parity))
        return false;
    // The parity is not part of the tape record; it is kept only as the last argument of the
    // block.
    TTapeHeaderRecord r = Tape(name, typeByte, length, param1, param2);
    Append(doc, tapebrokenheader,
           {TrimName(r.name), N(typeByte), N(length), N(param1), N(param2), N(parity)}, r.ToBytes(),
           pause);
    return true;
}

bool NewDskBrokenHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                        int checksum, std::string_view name, std::string_view attributes) {
    if (!Byte(typeByte) || !Word(length) || !Word(param1) || !Word(param2) || !Byte(checksum))
        return false;
    TPlus3DosHeaderRecord r = Plus3(name, typeByte, length, param1, param2);
    // Here the given checksum goes into the record as well as into the arguments. This is also the
    // one header whose ToBytes is called with true, so the two lines belong together.
    r.checksum = static_cast<uint8_t>(checksum);
    Append(doc, dskbrokenheader,
           {Plus3Name(r), N(typeByte), N(length), N(param1), N(param2), N(checksum), S(attributes)},
           r.ToBytes(true), -1);
    return true;
}

bool InsertMgtSnapshotHeader(TSpectrumFile& doc, bool is128k, std::string_view directory,
                             std::string_view name, const TMgtSnapshotRegisters& g,
                             std::string_view attributes, int index) {
    // The order of this list is the order of the record's registers, which the loop below copies
    // by position; the list must not be shorter than that array. The names ending in an underscore
    // come before their plain counterparts. SP is in the list so that it is range-checked, and it
    // is also assigned to regSP.
    const int words[] = {g.IY, g.IX, g.DE_, g.BC_, g.HL_, g.AF_, g.DE, g.BC, g.HL, g.SP};
    if (!std::all_of(std::begin(words), std::end(words), Word) || !Byte(g.I)) return false;
    TMgtHeaderRecord r = Mgt(name, is128k ? mgtSnapshot128k : mgtSnapshot48k, 0, attributes);
    for (size_t i = 0; i < r.registers.size(); ++i) r.registers[i] = static_cast<uint16_t>(words[i]);
    r.regI = static_cast<uint8_t>(g.I);
    r.regSP = static_cast<uint16_t>(g.SP);
    RawBytes record = r.ToBytes();
    // Taken before the move, as in Append, which cannot be used here because the block goes to a
    // chosen index.
    const int length = static_cast<int>(record.size());
    doc.InsertBlockWithArgs(index, is128k ? mgt128ksnapshotheader : mgt48ksnapshotheader,
                            {MgtName(directory, r.name), S(attributes)}, std::move(record), length,
                            -1);
    return true;
}

// ---- Data blocks

bool NewDataBlock(TSpectrumFile& doc, blocktypes type, int length, std::string_view data, int pause,
                  bool joinPrevious) {
    TBlockData copy;
    // The copy is made before the document is touched, so a wrong length adds no block. The block
    // type and the joining with the previous block are passed on as the caller gives them.
    if (!CopyData(length, data, copy)) return false;
    doc.AddDataBlock(type, std::move(copy), length, pause, joinPrevious);
    return true;
}

bool NewFileContentBlock(TSpectrumFile& doc, int length, std::string_view data,
                         std::string_view fileName) {
    TBlockData copy;
    if (!CopyData(length, data, copy)) return false;
    // The file name is the only argument and is stored as given, without padding or trimming.
    doc.AddBlock(filecontent, {S(fileName)}, std::move(copy), length, -1, false);
    return true;
}

bool NewExceptionRuleBlock(TSpectrumFile& doc, int length, std::string_view data, int ruleId) {
    TBlockData copy;
    // The cheap byte test comes first, so nothing is copied for a rule number that is refused.
    if (!Byte(ruleId) || !CopyData(length, data, copy)) return false;
    doc.AddBlock(tzxexceptionruleblock, {N(ruleId)}, std::move(copy), length, -1, false);
    return true;
}

bool NewCustomDataBlock(TSpectrumFile& doc, int length, int flag, std::string_view data, int pause) {
    TBlockData copy;
    if (!Byte(flag) || !CopyData(length, data, copy)) return false;
    // The flag is recorded as an argument only; it is neither added to the data nor compared with
    // it.
    doc.AddBlock(customblock, {N(flag)}, std::move(copy), length, pause, false);
    return true;
}

bool NewBrokenDataBlock(TSpectrumFile& doc, int length, int parity, std::string_view data, int pause) {
    TBlockData copy;
    if (!Byte(parity) || !CopyData(length, data, copy)) return false;
    // The parity is likewise taken as given, without computing one from the data.
    doc.AddBlock(brokenblock, {N(parity)}, std::move(copy), length, pause, false);
    return true;
}

bool NewBrokenCustomDataBlock(TSpectrumFile& doc, int length, int flag, int parity,
                              std::string_view data, int pause) {
    TBlockData copy;
    // Both bytes are checked before the copy; the arguments show the flag first and the parity
    // second.
    if (!Byte(flag) || !Byte(parity) || !CopyData(length, data, copy)) return false;
    doc.AddBlock(brokencustomblock, {N(flag), N(parity)}, std::move(copy), length, pause, false);
    return true;
}

bool NewFragmentBlock(TSpectrumFile& doc, int length, std::string_view data, int pause) {
    TBlockData copy;
    if (!CopyData(length, data, copy)) return false;
    // A fragment has no arguments, hence AddDataBlock and not AddBlock.
    doc.AddDataBlock(fragmentblock, std::move(copy), length, pause, false);
    return true;
}

bool NewCustomInfoBlock(TSpectrumFile& doc, int length, std::string_view identification,
                        std::string_view data) {
    TBlockData copy;
    if (!CopyData(length, data, copy)) return false;
    doc.AddBlock(tzxcustominfoblock, {S(identification)}, std::move(copy), length, -1, false);
    return true;
}

bool NewPictureBlock(TSpectrumFile& doc, int length, std::string_view fileName,
                     std::string_view description, std::string_view data) {
    std::string text(description);
    // Line feeds are removed before the text is cut, so they do not use up any of the 255
    // characters; carriage returns stay.
    std::erase(text, '\n');
    if (text.size() > 255) text.resize(255);
    // The picture kind is judged by the file name's extension alone, not by the data. Without a
    // name there is no kind, and the test below fails.
    const filetypes kind = fileName.empty() ? invalidfile : FileTypeFromExtension(fileName);
    const bool picture = kind == bmpfile || kind == giffile || kind == jpgfile || kind == pngfile ||
                         kind == dwpfile || kind == dwmfile;
    TBlockData copy;
    // An unsuitable extension and a wrong length end in the same message, while the data functions
    // above fail without one.
    if (!picture || !CopyData(length, data, copy)) {
        UserInterface().ShowMessage(MissingPictureMessage);
        return false;
    }
    // The stored extension is the first one in the table row of the kind, so a picture named with
    // another extension of the same row is recorded under the first.
    doc.AddBlock(tzxpictureblock, {text, S(FileTypeTable[kind].Extensions[0])}, std::move(copy),
                 length, -1, false);
    return true;
}

}  // namespace vc

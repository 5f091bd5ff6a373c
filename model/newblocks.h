// New-block constructors: plain values (names, lengths, addresses, attribute texts, data bytes) made
// into correct blocks appended to a document. The header constructors fill the record of their
// medium (model/headerrecords.h) and describe it with the block type's pattern; the data
// constructors copy the bytes given.
//
// Every constructor returns true when the block was appended; false means a check failed and the
// document is unchanged. Only the program headers say why ("Program + variables length exceeds
// 65535 bytes!") and the picture block ("Missing picture file content!"); the others fail silently.
// Values bound for a 16-bit (8-bit) field of a record are refused when they do not fit, rather
// than cut: a cut start or length would describe another file than the one asked for.
//
// All append in a new group except NewDataBlock (joins when asked) and InsertMgtSnapshotHeader
// (inserts at an index). Tape headers and data blocks carry the pause given (below 0: none); disk
// and MGT headers carry none. Names are 8-bit texts: tape and MGT names are cut to 10 characters,
// TR-DOS names to 8, +3 names made 8.3 (FileNameToDotted83Name). MGT names are described as
// "directory/name" when a directory is given. MGT R and H flags come from "R" and "H" in the
// attribute text; the text itself is the last description value.
#pragma once

#include <string>
#include <string_view>

#include "model/blocktypes.h"
#include "model/spectrumfile.h"

namespace vc {

inline constexpr const char* ProgramTooLongMessage = "Program + variables length exceeds 65535 bytes!";
inline constexpr const char* MissingPictureMessage = "Missing picture file content!";

// ---- Program headers (program + variables at most 65535 bytes, with the message otherwise)

bool NewTapeProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name,
                          int pause);
bool NewDskProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name,
                         std::string_view attributes);
bool NewTrdProgramHeader(TSpectrumFile& doc, int progLength, int varsLength, std::string_view name);
bool NewMgtProgramHeader(TSpectrumFile& doc, std::string_view directory, int progLength,
                         int varsLength, int memoryAddress, std::string_view name,
                         std::string_view attributes);
bool NewTapeProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                              std::string_view name, int pause);
bool NewDskProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                             std::string_view name, std::string_view attributes);
bool NewTrdProgramLineHeader(TSpectrumFile& doc, int progLength, int varsLength, int line,
                             std::string_view name);
bool NewMgtProgramLineHeader(TSpectrumFile& doc, std::string_view directory, int progLength,
                             int varsLength, int line, int memoryAddress, std::string_view name,
                             std::string_view attributes);

// ---- Array headers: the variable name is lower-cased and its first letter gives the name code
// (81h for a number array a, C1h for a character array a). The array is described as the readers
// describe it, "a()" or "a$()", whether "A", "a()" or "a$" was given.

bool NewTapeNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name, int pause);
bool NewDskNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                          std::string_view name, std::string_view attributes);
bool NewTrdNumArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                          std::string_view name);
bool NewMgtNumArrayHeader(TSpectrumFile& doc, std::string_view directory, std::string_view varName,
                          int length, int memoryAddress, std::string_view name,
                          std::string_view attributes);
bool NewTapeCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                            std::string_view name, int pause);
bool NewDskCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name, std::string_view attributes);
bool NewTrdCharArrayHeader(TSpectrumFile& doc, std::string_view varName, int length,
                           std::string_view name);
bool NewMgtCharArrayHeader(TSpectrumFile& doc, std::string_view directory, std::string_view varName,
                           int length, int memoryAddress, std::string_view name,
                           std::string_view attributes);

// ---- Bytes and screen headers

bool NewTapeBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name, int pause);
bool NewDskBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name,
                       std::string_view attributes);
bool NewTrdBytesHeader(TSpectrumFile& doc, int start, int length, std::string_view name);
// An mgtbyteheader when autostartAddress is 0, else an mgtbyteautostartheader.
bool NewMgtBytesHeader(TSpectrumFile& doc, std::string_view directory, int start, int length,
                       int autostartAddress, std::string_view name, std::string_view attributes);
bool NewTapeScreenHeader(TSpectrumFile& doc, std::string_view name, int pause);
bool NewDskScreenHeader(TSpectrumFile& doc, std::string_view name, std::string_view attributes);
bool NewTrdScreenHeader(TSpectrumFile& doc, std::string_view name);
// An mgtscreensheader when autostartAddress is 0, else an mgtscreensautostartheader.
bool NewMgtScreenHeader(TSpectrumFile& doc, std::string_view directory, int autostartAddress,
                        std::string_view name, std::string_view attributes);

// ---- Other headers

bool NewDskHeaderlessEntry(TSpectrumFile& doc, std::string_view name, std::string_view attributes);
bool NewTapeCustomHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                         std::string_view name, int pause);
bool NewDskCustomHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                        std::string_view name, std::string_view attributes);
// Param2 outside 0..65535 is stored as 0 and described as "none".
bool NewTrdCustomHeader(TSpectrumFile& doc, char typeChar, int length, int param1, int param2,
                        std::string_view name);
// The file type is described by its MGT file-type name (0..31).
bool NewMgtCustomHeader(TSpectrumFile& doc, std::string_view directory, int mgtFileType,
                        int dataType, int length, int param1, int param2, int param3,
                        std::string_view name, std::string_view attributes);
// Lengths up to 16 MB: the record keeps the length modulo 65536 and a byte of length div 65536.
bool NewMgtOpentypeHeader(TSpectrumFile& doc, std::string_view directory, std::string_view name,
                          int length, std::string_view attributes);
bool NewMgtExecuteHeader(TSpectrumFile& doc, std::string_view directory, std::string_view name,
                         std::string_view attributes);
bool NewMgtCreateHeader(TSpectrumFile& doc, std::string_view directory, int length,
                        std::string_view name, std::string_view attributes);
bool NewMgtSubdirectory(TSpectrumFile& doc, std::string_view directory, int capacity,
                        std::string_view name, std::string_view attributes);
// An extent of 0..255 is stored as one extent; any other as a connected file whose length is
// split over words 2 and 3.
bool NewTrdPrintHeader(TSpectrumFile& doc, int extent, std::string_view name, int length);
// The parity exists only as the sixth description value.
bool NewTapeBrokenHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                         int parity, std::string_view name, int pause);
// The record keeps the checksum given instead of the computed one.
bool NewDskBrokenHeader(TSpectrumFile& doc, int typeByte, int length, int param1, int param2,
                        int checksum, std::string_view name, std::string_view attributes);

struct TMgtSnapshotRegisters {
    int BC = 0, DE = 0, HL = 0, AF_ = 0, BC_ = 0, DE_ = 0, HL_ = 0, IX = 0, IY = 0, I = 0, SP = 0;
};
// Inserted before the block at index (appended when index is no block).
bool InsertMgtSnapshotHeader(TSpectrumFile& doc, bool is128k, std::string_view directory,
                             std::string_view name, const TMgtSnapshotRegisters& registers,
                             std::string_view attributes, int index);

// ---- Data blocks: length must be the length of data.

bool NewDataBlock(TSpectrumFile& doc, blocktypes type, int length, std::string_view data, int pause,
                  bool joinPrevious);
bool NewFileContentBlock(TSpectrumFile& doc, int length, std::string_view data,
                         std::string_view fileName);
// ruleId 0..255.
bool NewExceptionRuleBlock(TSpectrumFile& doc, int length, std::string_view data, int ruleId);
bool NewCustomDataBlock(TSpectrumFile& doc, int length, int flag, std::string_view data, int pause);
bool NewBrokenDataBlock(TSpectrumFile& doc, int length, int parity, std::string_view data, int pause);
bool NewBrokenCustomDataBlock(TSpectrumFile& doc, int length, int flag, int parity,
                              std::string_view data, int pause);
bool NewFragmentBlock(TSpectrumFile& doc, int length, std::string_view data, int pause);
bool NewCustomInfoBlock(TSpectrumFile& doc, int length, std::string_view identification,
                        std::string_view data);
// The file name's type must be a picture (bmp, gif, jpg, png, dwp, dwm); the description loses its
// line feeds and is cut to 255 characters.
bool NewPictureBlock(TSpectrumFile& doc, int length, std::string_view fileName,
                     std::string_view description, std::string_view data);

}  // namespace vc

// What the disk writers share while gathering a document's header and data blocks into disk files:
// the blocks they pass over, the blocks that are bodies, and taking the body after a header.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "formats/disk/diskimage.h"
#include "model/blockformats.h"
#include "model/diskinfo.h"
#include "model/spectrumfile.h"

namespace vc {

// Information blocks every disk writer passes over without a word.
bool IsDiskSkippedInfoType(blocktypes type);
// Data blocks (types 9 to 22 and the extended ones), which only a header may take.
bool IsDiskBodyType(blocktypes type);

// The description values of the header at index, which must parse as type (else false).
bool HeaderValues(const TSpectrumFile& doc, int index, blocktypes type, std::vector<std::string>& values);
// Value n (from 0) as a number, -1 when it is missing or no number.
int ValueNumber(const std::vector<std::string>& values, size_t n);
std::string ValueText(const std::vector<std::string>& values, size_t n);

// Whether a value fits a 16-bit field of a record.
inline bool In16(int64_t v) { return v >= 0 && v <= 65535; }
// An array name as the readers describe it: a letter and "()" (number array) or "$()" (character
// array); the writers take the letter from it.
bool IsArrayText(std::string_view text, bool charArray);
// The body length of a program header's values (name, [line,] program, variables, ...), -1 when a
// length or the line does not fit 16 bits or the two lengths together exceed 65535 (code 10).
int64_t ProgramHeaderLength(const std::vector<std::string>& values, bool withLine);
// The body length of an array header's values (name, array name, length, ...), -1 when the array
// name or the length is not one (code 11 for numbers, 12 for characters).
int64_t ArrayHeaderLength(const std::vector<std::string>& values, bool charArray);
// The body length of a bytes header's values (name, start, length, ...), -1 when the start or the
// length does not fit 16 bits (code 13).
int64_t BytesHeaderLength(const std::vector<std::string>& values);

// The geometry and directory figures of a loaded image for its format blocks; reservedArea is the
// area whose offset is the size reserved before the files.
TDiskFormatValues DiskFormatValuesOf(const Tcommondiskimage& image, int reservedArea);
// Whether the image held has the geometry and directory the format blocks ask for, so that the
// writer may put the files on it rather than on a new image.
bool SameDiskFormat(const Tcommondiskimage& image, const TDiskFormatValues& v, int reservedArea);

// Runs a writer's save(freeAmount, neededAmount), an exception taken as an internal error, and
// reports its code with the amounts a lack of room shows.
template <class Save>
uint8_t ReportedDiskSave(bool showErrors, Save&& save) {
    int64_t freeAmount = 0, neededAmount = 0;
    uint8_t code = 0;
    try {
        code = save(freeAmount, neededAmount);
    } catch (const std::exception&) {
        code = dfInternalError;
    }
    return ReportDiskFormatResult(code, showErrors, freeAmount, neededAmount);
}

// Takes the body after the header at index: a run of fragments merged, or the next block when its
// type is accepted. expected < 0 takes any length. A fragment block taken alone is broken (state 2)
// and not measured when fragmentsBroken; otherwise every body must have the expected length.
// index moves to the last block taken. 0, 17 (no body, or one of a type not accepted) or 19.
uint8_t TakeDiskBody(const TSpectrumFile& doc, int& index, const Tblockarray& accepted, int64_t expected,
                     bool fragmentsBroken, RawBytes& body, uint8_t& state);

// Progress handed on to the disk units, which may get none.
inline void SetProgressMax(TProgress* progress, int64_t max) {
    if (progress) progress->SetMax(max);
}
inline void SetProgressPosition(TProgress* progress, int64_t position) {
    if (progress) progress->SetPosition(position);
}

// A writer's walk over the document's blocks, up to the first code: a body block that no header
// took is code 18, information blocks are passed over, and any other block the family has no form
// for sets blocksLeftOut. takeHeader(index, type) is -1 for a type that is no header of the
// family, else 0 or a code once it took the header's file (index moved to the last block taken).
// The progress goes to the index after each block (the next index when progressAfter).
template <class TakeHeader>
uint8_t WalkDiskBlocks(const TSpectrumFile& doc, bool& blocksLeftOut, TProgress* progress, bool progressAfter,
                       TakeHeader&& takeHeader) {
    SetProgressMax(progress, doc.BlockCount() - 1);
    uint8_t code = 0;
    for (int i = 0; i < doc.BlockCount() && code == 0; ++i) {
        blocktypes type;
        if (!doc.TryGetBlockType(i, type))
            code = dfInternalError;
        else if (IsDiskBodyType(type))
            code = 18;
        else if (const int taken = takeHeader(i, type); taken >= 0)
            code = static_cast<uint8_t>(taken);
        else if (!IsDiskSkippedInfoType(type))
            blocksLeftOut = true;
        SetProgressPosition(progress, progressAfter ? i + 1 : i);
    }
    return code;
}

// The question of the writers that would replace an image which does not match the format blocks.
bool ConfirmImageReplacement();

// The body block of a disk file: standard or fragment by state, extended past 65535 bytes. The
// bytes of rest follow the body in the block's buffer, past its length.
void AddDiskBodyBlock(TSpectrumFile& doc, const RawBytes& body, bool intact, std::string_view rest = {});

}  // namespace vc

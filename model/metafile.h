// The meta file (".vmf"): the suite's lossless container for a list of blocks. It is also the serial
// form of blocks inside the programs: the block clipboard, undo snapshots and meta blocks carry one.
//
// Layout (little-endian):
//   header, 41 bytes     0 "Vellumcrag Meta File", 20 1Ah, 21 version in hundredths (s32, 104),
//                        25 16 reserved bytes
//   per block, 34 bytes  0 block type (u16), 2 data length (s32, -1 none), 6 pause in ms (s32, -1
//                        none), 10 argument list length (s32), 14 group relative to the first block
//                        written (s32), 18 extra text length (u8), 19 bytes kept past the data
//                        length (u32, 0 in files without them), 23 11 reserved bytes
//   then                 the description values joined by #1, the data (when its length is above
//                        0), the bytes kept past it (a disk file's rest of its last sector), the
//                        extra text: address #1 skip #1 target length in decimal, present when
//                        any of them is set
// The file keeps the description values, not the texts: reading re-creates the name and info
// columns from the block type's pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/userinterface.h"

namespace vc {

class TSpectrumFile;

inline constexpr std::string_view MetaFileSignature = "Vellumcrag Meta File";
inline constexpr size_t MetaFileHeaderSize = 41;
inline constexpr size_t MetaBlockRecordSize = 34;
inline constexpr int MetaFileVersion = 104;

// The fixed part of one block entry.
struct TMetaBlockHead {
    uint16_t type = 0;
    int32_t length = -1;
    int32_t pause = -1;
    int32_t valuesLength = 0;
    int32_t group = 0;
    uint8_t extraLength = 0;
    uint32_t keptLength = 0;

    // Reads the 34 bytes (throws ReadPastEnd when they are not all there).
    static TMetaBlockHead Read(ByteReader& r);
    // The bytes of data that follow the description values.
    uint64_t DataSize() const { return (length > 0 ? static_cast<uint64_t>(length) : 0) + keptLength; }
};

// Result codes of the reader and writer; code n shows MetaFileMessages[n - 1].
enum : int {
    vmfOk = 0,
    vmfWriteError = 1,
    vmfUnexpectedEnd = 2,
    vmfReadError = 3,
    vmfBadSignature = 4,
    vmfUnknownBlock = 5,
    vmfInternalError = 6,
};
extern const char* const MetaFileMessages[6];
// The message of a code, empty for 0 or an unknown code.
std::string MetaFileMessage(int code);

// Appends a meta file of the document's blocks to out. With all unset (saving a document as a
// meta file) the file information blocks are left out: version and FILE INFO blocks always, FILE
// TYPE blocks unless they name a DSK kind ("Standard DSK", "Extended DSK"). Returns 0, or 6 when a
// block's description values do not scan.
int WriteMetaFile(const TSpectrumFile& doc, RawBytes& out, bool all, TProgress* progress);

// Appends the blocks of a meta file to the document. With addFileInfo the FILE TYPE, FILE INFO and
// version blocks of the file come first. Returns 0, or 2 (cut short), 4 (bad signature), 5 (a block
// type above 293 or values that do not fit the type's pattern). Blocks read before an error stay.
int ReadMetaFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize, bool addFileInfo, TProgress* progress);

// "1.04" for 104, whatever the locale; empty when the value cannot be shown.
std::string MetaVersionToText(int version);
// The text as a decimal number times 100, rounded; -1 when it is not a number.
int MetaVersionFromText(std::string_view text);

// The block clipboard: the format "Tarnwick file" holds a 4-byte little-endian length n and n bytes
// of a meta file with all blocks. The platform clipboard itself is the GUI's; these build and read
// the payload bytes.
inline constexpr std::string_view BlockClipboardFormat = "Tarnwick file";

// The payload of all blocks of the document. On a writer error its message is shown (when
// showErrors) and the result is false.
bool BuildBlockClipboardData(const TSpectrumFile& doc, RawBytes& payload, bool showErrors = true);
// Appends the blocks of a payload to the document, keeping their grouping; true when blocks were
// appended, so a sound payload without blocks gives false (and no message). A payload whose length
// is negative or larger than the bytes present is refused; a meta file error shows its message
// (when showErrors) and appends nothing.
bool PasteBlockClipboardData(TSpectrumFile& doc, std::string_view payload, bool showErrors = true);

}  // namespace vc

// DSK files as blocks: every +3DOS file of the disk becomes a header block (its 128-byte +3DOS
// header after the 12-byte dotted name, or a headerless marker) and a body block, after the disk's
// format information blocks. Writing places the document's files on the DSK image the document
// holds (or a freshly formatted one when the format blocks ask for another disk) and rewrites the
// directory. Result codes are those of the disk message list (diskimage.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

uint8_t Plus3HeaderChecksum(std::string_view buffer, int lastIndex);
std::string FormatPlus3Attributes(bool readOnly, bool system, bool archive);
void ParsePlus3Attributes(std::string_view text, bool& readOnly, bool& system, bool& archive);
// Appends the header block of a 140-byte record (nothing for another length); without checksumOk
// a dskbrokenheader whose parity is checksum.
void AddPlus3HeaderBlock(const std::string& name, const std::string& attributes, TSpectrumFile& doc,
                         uint8_t checksum, int recordLength, RawBytes record, bool checksumOk);

uint8_t LoadDSKFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t fileSize,
                    bool showErrors, TProgress* progress);
uint8_t SaveDSKFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors,
                    TProgress* progress);

void RegisterDskFormat();

}  // namespace vc

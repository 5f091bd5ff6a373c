// TR-DOS files as blocks: a TRD disk image, an SCL archive of files and a Hobeta file of one file.
// Every TR-DOS file becomes a header block holding its 15-byte record (name, type character, three
// words) and a data block with its body. The TRD writer lays the files out on the document's TR-DOS
// image (or a new one that matches the format blocks); SCL and Hobeta are written from the files
// alone. Result codes are those of the disk message list (diskimage.h).
//
// SCL: "SINCLAIR", entry count, 14-byte entries (record bytes 0-12 and the sector count), the
// bodies in whole sectors, a 32-bit byte sum of everything before it.
// Hobeta: record bytes 0-12, 0, sector count, checksum word, the body in whole sectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/disk/diskimage.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// The sum over i of 257 x byte i + i, in 16 bits.
int HobetaChecksum(std::string_view bytes, int count);
void AddByteSum(uint32_t& sum, std::string_view bytes);
// Appends the header block of one TR-DOS file (nothing unless length is 15).
void AddTrdHeaderBlock(const std::string& name, TSpectrumFile& doc, RawBytes record, int length);
// Reads one body of sectors x 256 bytes for the 13-byte entry head and appends its blocks.
uint8_t ReadTrdStreamFile(ByteReader& in, TSpectrumFile& doc, std::string_view entry, int sectors);
uint8_t CollectTrdFiles(Tcommondiskfiles& list, const TSpectrumFile& doc, bool& blocksLeftOut, TProgress* progress,
                        int64_t largestConnectedLength);

uint8_t LoadTRDFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t size,
                    bool showErrors, TProgress* progress);
uint8_t LoadSCLFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t size,
                    bool showErrors, TProgress* progress);
uint8_t LoadHobetaFile(bool addTypeBlocks, const std::string& formatText, TSpectrumFile& doc,
                       std::string_view stream, const std::string& crcText, int64_t size, bool showErrors);
uint8_t SaveTRDFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors, TProgress* progress);
uint8_t SaveSCLFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors, TProgress* progress);
uint8_t SaveHobetaFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors);

void RegisterTrdFormats();

}  // namespace vc

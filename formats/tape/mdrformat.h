// Microdrive cartridge images (MDR): the sectors of the tape loop in file order, then one byte that
// is nonzero when the cartridge is write-protected. A full cartridge has 254 sectors (137923 bytes).
//
// Sector (543 bytes, numbers little-endian):
//   offset  width  meaning
//   0       1      header flag (1 for a header)
//   1       1      sector number
//   2       2      not used
//   4       10     cartridge name
//   14      1      header checksum over bytes 0..13
//   15      1      record flags: bit 1 set = last record of the file, bit 2 clear = PRINT file
//   16      1      record number within the file (0 first)
//   17      2      record length: data bytes used, 0..512
//   19      10     file name
//   29      1      record descriptor checksum over bytes 15..28
//   30      512    data
//   542     1      data checksum over bytes 30..541
//
// The first record of a file that is not a PRINT file starts with a 9-byte header (type, length,
// start, program length, autostart; see TMicrodriveHeaderRecord). The reader joins every complete
// file's records in record order and adds a header block and a data block per file, as if the file
// had come from tape. There is no writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/spectrumfile.h"

namespace vc {

inline constexpr size_t MdrSectorSize = 543;
inline constexpr size_t MdrSectorCount = 254;
inline constexpr size_t MdrRecordDataSize = 512;

// Sum of the bytes modulo 255, compared with the stored checksum.
bool MdrChecksumOk(std::string_view bytes, uint8_t checksum);

// Reads a cartridge image after its FILE TYPE and FILE INFO blocks: the volume label, the write
// protection and every complete file. The image is as many whole sectors as the data holds (at most
// 254) followed by the write-protect byte. 1 on success, 0 when not even one sector and the
// write-protect byte are there. Damaged sectors and incomplete files are passed over without notice.
int LoadMDRFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, TProgress* progress);

// Registers the cartridge reader with the load table.
void RegisterMdrFormat();

}  // namespace vc

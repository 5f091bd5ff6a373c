// MGT and IMG files (Disciple and Plus-D disks, in MGT or IMG sector order) as blocks: every file of
// the directory and of every intact subdirectory becomes a header block holding its 59-byte record
// and a data block; snapshot files become a header block, register blocks and RAM blocks. Writing
// lays the document's files out on the document's MGT image (or a new one that matches the format
// blocks) and rebuilds the directories. Entries the blocks cannot describe (SAM and EDOS files,
// reserved entries) keep their bytes and their sectors. Result codes are those of the disk message
// list (diskimage.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/disk/diskimage.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

std::string FormatMGTAttributes(bool protectedFlag, bool hidden);
void ParseMGTAttributes(std::string_view text, bool& protectedFlag, bool& hidden);
// 0 header appended, 1 no header for this file type (snapshots: converted already), 2 the data
// does not fit the type. Nothing and 0 unless recordLength is 59.
int AddMgtHeaderBlock(const std::string& name, const std::string& attributes, TSpectrumFile& doc,
                      const RawBytes& data, int recordLength, RawBytes record);
// The blocks of one directory level, each intact subdirectory's right after its own two blocks.
void AddMgtDirectoryBlocks(TSpectrumFile& doc, const std::string& path, Tcommondiskdirectory& directory,
                           TProgress* progress);

uint8_t LoadMGTFile(int kind, TSpectrumFile& doc, std::string_view stream, const std::string& crcText,
                    int64_t size, bool showErrors, TProgress* progress);
uint8_t SaveMGTFile(bool isImg, TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors,
                    TProgress* progress);

void RegisterMgtFormats();

}  // namespace vc

// Document operations the editor's file window and main window need beyond the shared ones:
// replacing a block's data, resetting its description, switching a character map between coloured
// and transparent, writing colour-tile files, and putting an archive member into the private
// temporary folder.
#pragma once

#include <cstdint>
#include <string>

#include "model/blockformats.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {
class Tcompressedfile;
}

namespace vc::quill {

// Takes the new data, writes its length into the record and refreshes the CRC (a bad index: nothing).
void SetBlockData(TSpectrumFile& doc, int index, RawBytes data);
// The name column becomes the first part of the block type's description pattern.
void ResetBlockDescription(TSpectrumFile& doc, int index);
// Coloured map (a multiple of 9 bytes) <-> transparent map (a multiple of 8): the attributes are
// dropped, or attribute 56 goes in after every 8 bytes. Other blocks and lengths are left alone; true
// when the block changed.
bool ToggleCharMapKind(TSpectrumFile& doc, int index);
void MakeBlockArray2(blocktypes a, blocktypes b, Tblockarray& array);

extern const char* const CtileWriterMessages[4];
// Every 64-byte ctile block in order; information blocks passed over, others set skipped. Results:
// 0, 2 write error, 3 a block type that cannot be read, 4 a ctile block of another length.
int WriteCtileFile(const TSpectrumFile& doc, RawBytes& out, bool& skipped, bool showErrors);

// Extracts a member into the private temporary folder under its base name only (a member named with
// folders, or with "..", never reaches outside it). Results: ExtractMember's (0 extracted); 2 also
// without the folder ("Temporary files folder not present!"), for a name without a base name, and for
// a failed write.
int ExtractToTempFile(Tcompressedfile& archive, const std::string& archiveName, const std::string& memberName,
                      bool computeCrc, std::string& path, uint32_t& crc, uint64_t& size);
// The base name of a member: what follows its last "/" or "\"; empty for none, "." or "..".
std::string MemberBaseName(const std::string& memberName);

// The directory itself when it exists (there are no short path names here), else empty.
std::string ShortPathOfDirectory(const std::string& directory);

}  // namespace vc::quill

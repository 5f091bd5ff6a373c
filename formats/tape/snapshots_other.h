// The snapshot files of other Spectrum emulators: a fixed register area and a memory dump each.
// Read only.
//
//   ACH  256-byte register area, 65536 bytes (0000h..FFFFh)
//   SNP  49152 bytes (4000h..FFFFh), 31-byte register area
//   SIT  28-byte register area, 65536 bytes
//   SEM  05 "SPEC1", 49152 bytes, 34-byte register area, POKE address and value, speed factor
//   SNX  "XSNA", 2 bytes, the 27-byte SNA header, 10 bytes, run-coded 48 KB; PC on the stack
//   SP   "SP", length (16384 or 49152), start, registers, border, flags; the memory
//   ZX   49284 bytes from 16252, then 202 (KGB) or 194 (WinSpecEm) register bytes, big-endian
//   PRG  256-byte header, 49152 bytes; R, F, A and PC on the stack
//   RAW  save type, length, start, 4 bytes, the data; the registers are a fixed set
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// Message of result code n at position n - 1.
extern const char* const AchFileMessages[2];
extern const char* const SnpFileMessages[2];
extern const char* const SitFileMessages[2];
extern const char* const SemFileMessages[3];
extern const char* const SnxFileMessages[5];
extern const char* const SpFileMessages[4];

// Result code, 0 = success; the message of a nonzero code is shown with showErrors.
int LoadACHFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
int LoadSNPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
int LoadSITFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
int LoadSEMFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
int LoadSNXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors);
int LoadSPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
               int64_t fileSize, bool showErrors);

// Success; no messages.
bool LoadZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize);
bool LoadPRGFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize);
bool LoadRAWFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize);

// Expanded size of SNX run codes; SIZE_MAX when a code passes 49152 bytes or the end of the data.
size_t CountSnxUnpacked(std::string_view source);

void RegisterOtherSnapshotFormats();

}  // namespace vc

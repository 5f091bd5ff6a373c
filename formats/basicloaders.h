// Ready-made loaders: each generator appends to a document the blocks of a set that loads on a
// Spectrum - a BASIC loader, the machine code it needs and a placeholder program for the user's own.
// Also the reader that takes a ULAplus palette out of a TAP file holding the palette loader.
//
// Embedded data by resource number: 10001 the banner picture (one screen third), 11000 the turbo
// routine (loaded at 64036). The Beta BASIC interpreter files (30000 to 32011) are not part of this
// system: they are read from the loader data folder, from files named by the number ("30000.bin").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// The turbo timing of every turbo data addition the turbo generators append: pilot pulse, the two
// sync pulses, 0-bit and 1-bit pulse (T-states), pilot pulses, bits used in the last byte.
inline constexpr int kTurboPilotPulse = 2165, kTurboSync1 = 714, kTurboSync2 = 714, kTurboZeroPulse = 475,
                     kTurboOnePulse = 951, kTurboPilotPulses = 4868, kTurboLastBits = 8;
inline constexpr int kTurboRoutineStart = 64036;

// The folder the interpreter files are looked up in, with a trailing "/": $XDG_DATA_HOME/vellumcrag/
// (or ~/.local/share/vellumcrag/) unless set.
std::string LoaderDataFolder();
void SetLoaderDataFolder(const std::string& folder);

// All bytes of a resource; false (and s empty) when it is not there.
bool LoadRCDataText(int resourceId, RawBytes& s);

bool AddStandardLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                       const std::string& programName);
bool AddScreenLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                     const std::string& screenName, const std::string& programName);
bool AddTurboLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                    const std::string& programName);
bool AddTurboScreenLoader(TSpectrumFile& doc, int colour, const std::string& loaderName,
                          const std::string& screenName, const std::string& programName);
// Kind 5 version 3.0, 6 version 3.1, 7 version 4.0 (128K), 8 version 4.0 for +D on tape, 9 the same
// as +D disk entries. Without the interpreter files nothing is appended and a message names them.
bool AddBetaBasicLoader(TSpectrumFile& doc, int kind, const std::string& programName);
// Whether the interpreter files of Beta BASIC loader kind (5 to 9) are there, so that the kind can be
// offered at all.
bool BetaBasicLoaderAvailable(int kind);

// The 64 palette bytes of a TAP file holding the palette loader program; a message says why not,
// also for a file that cannot be opened or read.
bool LoadUlaPlusPaletteFromTap(const std::string& fileName, std::array<uint8_t, 64>& palette);

}  // namespace vc

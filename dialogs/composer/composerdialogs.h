// The logic of the composer's small dialogs without their windows: pulse texts and their runs,
// the skip and expand layout, ULAplus colour bytes, file attribute letters, colour names and the
// memory editor's size rules. The Qt dialogs in dialogs/ show these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/composer/composercore.h"
#include "model/bytes.h"

namespace vc {

// ---- pulse sequences: "100, 100, 100" or "100 *3"; symbol numbers written with "#".
struct TPulseLine {
    int64_t Number = -1;  // -1: not a number (dropped on writing)
    int Repeats = 0;      // 0: empty
};
// One item of a pulse text: a number, optionally "*" and a repeat count, blanks allowed around
// either, so the readers' "100 *3" and "100 * 3" alike; repeats is 1 without "*". False when a
// part is not a whole number.
bool ReadPulseItem(std::string_view item, int64_t& number, int64_t& repeats);
std::vector<TPulseLine> ReadPulseText(std::string_view text, bool readRepeats);
std::string WritePulseText(const std::vector<TPulseLine>& lines, bool writeRepeats, bool symbolMode);
// The status line "%d lines, %s %s %s"; okEnabled false when the total passes the limit.
std::string PulseStatusText(const std::vector<TPulseLine>& lines, int limit, bool tzx,
                            bool symbolMode, bool& okEnabled);

// ---- skip and expand.
struct TSkipExpandValues {
    int Length = 0;    // 0..65536
    int Address = -1;  // -1: none
    int Skip = 0;
    int Expand = -1;   // -1: no expanding
};
void NormaliseSkipExpand(TSkipExpandValues& v);
struct TSkipExpandLayout {
    int FrontCut = 0, FrontZeros = 0, Kept = 0, EndZeros = 0, EndCut = 0;
};
// The effective block of the values (stored == true: the block as stored, no skip or expand).
TSkipExpandLayout SkipExpandLayout(const TSkipExpandValues& v, bool stored);
// A field's text with only its allowed characters, at most 6.
std::string FilterSkipExpandField(std::string_view text, bool allowMinus);

// ---- colours.
// The GRB 3-3-2 byte of ULAplus slider values.
inline int UlaPlusColourByte(int red, int green, int blue) { return green * 32 + red * 4 + blue; }
// The nearest named colour of 0xBBGGRR (red in the low byte); greys only among the greys.
std::string ColourNameOf(uint32_t colour);
int ColourNameCount();

// ---- file attribute letters "R", "H", "A".
struct TFileAttributes {
    bool ReadOnly = false, Hidden = false, Archive = false;
};
TFileAttributes ParseFileAttributes(std::string_view letters);
std::string FileAttributeLetters(const TFileAttributes& a, bool readOnlyEnabled, bool hiddenEnabled,
                                 bool archiveEnabled);

// ---- memory editor limits of the composed type.
// The largest size of the memory editor (-1: no limit; for a palette exactly that many).
int64_t MemoryEditorLimit(const TComposerCore& core, bool& exact);
// A new content for the memory editor: a larger one asks to truncate (Yes) or is refused; a
// palette shorter than 64 bytes is refused with a message. False: keep the old content.
bool AcceptMemoryContent(const TComposerCore& core, RawBytes& content);
// The size a typed change may give.
int64_t LimitMemorySize(const TComposerCore& core, int64_t size);

// Bits per symbol of D data symbols (rounded-up base-2 logarithm, at least 1).
int SymbolBits(int symbols);

}  // namespace vc

// The ZX Spectrum keyboard for letter and digit keys: what a key gives in each cursor mode (L or C,
// K, E, G) with no shift, CAPS SHIFT (the PC's Shift) or SYMBOL SHIFT (Ctrl). A digit may give two
// bytes (an attribute item) or, as 0 followed by a number, an action on the caret.
#pragma once

#include <cstdint>
#include <string>

namespace vc::quill {

struct TSinclairKeyRecord {
    struct TShort {
        uint8_t length;
        uint8_t bytes[2];
    };
    uint8_t letters[26];
    TShort digits[10];
};

extern const TSinclairKeyRecord SinclairKeyMap[12];

// Actions a key may ask for.
enum TSinclairAction {
    saLeaveGraphics = 0, saEnterGraphics = 1, saDeleteLeft = 2, saToggleCaps = 3,
    saCaretLeft = 4, saCaretDown = 5, saCaretUp = 6, saCaretRight = 7
};

// Translates key ("0".."9", "A".."Z" in either case; any other code is returned as itself) for
// shift index 0..2 and mode index 0..3. False with action set when the key asks for an action; else
// true with the text to insert (possibly empty).
bool TranslateSinclairKey(int key, int shiftIndex, int modeIndex, int& action, std::string& text);

}  // namespace vc::quill

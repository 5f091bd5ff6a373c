#include <gtest/gtest.h>

#include <string>

#include "quillmere/window/sinclairkeys.h"

namespace vc::quill {
namespace {

struct TKeyCase {
    int mode;   // 0 L/C, 1 K, 2 E, 3 G
    int shift;  // 0 none, 1 CAPS SHIFT, 2 SYMBOL SHIFT
    char key;
    std::string bytes;  // inserted bytes
    int action;         // -1 when text
};

TEST(SinclairKeyMap, TranslatesKeysByModeAndShift) {
    const TKeyCase cases[] = {
        {1, 0, 'P', "\xF5", -1},        // K: PRINT
        {1, 1, 'P', "\xF5", -1},        // K with CAPS SHIFT: PRINT as well
        {1, 2, 'P', "\"", -1},          // SYMBOL SHIFT: a quote
        {0, 0, 'a', "a", -1},           // L: lower-case letters either way the key comes
        {0, 1, 'A', "A", -1},
        {0, 2, 'Z', ":", -1},
        {2, 0, '8', std::string("\x13\x00", 2), -1},    // E: BRIGHT 0
        {2, 1, '8', std::string("\x12\x00", 2), -1},    // E with CAPS SHIFT: FLASH 0
        {2, 0, '3', "\x11\x03", -1},    // PAPER 3
        {2, 1, '7', "\x10\x07", -1},    // INK 7
        {2, 2, '0', "\xD0", -1},        // E with SYMBOL SHIFT digits are tokens
        {3, 0, '1', "\x81", -1},        // G: block graphic 129
        {3, 1, '8', "\x8F", -1},
        {3, 0, 'A', "\x90", -1},        // UDG A
        {0, 1, '1', "", -1},            // CAPS SHIFT + 1: nothing
        {0, 1, '3', std::string("\x14\x00", 2), -1},    // INVERSE 0
        {0, 1, '9', "", saEnterGraphics},
        {3, 0, '9', "", saLeaveGraphics},
        {3, 0, '0', "", saDeleteLeft},
        {0, 1, '0', "", saDeleteLeft},
        {0, 1, '2', "", saToggleCaps},
        {0, 1, '5', "", saCaretLeft},
        {0, 1, '6', "", saCaretDown},
        {0, 1, '7', "", saCaretUp},
        {0, 1, '8', "", saCaretRight},
    };
    for (const TKeyCase& c : cases) {
        int action = -2;
        std::string text;
        const bool isText = TranslateSinclairKey(c.key, c.shift, c.mode, action, text);
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " shift " + std::to_string(c.shift) + " key " + c.key);
        EXPECT_EQ(isText, c.action < 0);
        if (c.action < 0) EXPECT_EQ(text, c.bytes);
        else EXPECT_EQ(action, c.action);
    }
}

TEST(SinclairKeyMap, OtherKeysAreThemselves) {
    int action = -2;
    std::string text;
    EXPECT_TRUE(TranslateSinclairKey('+', 0, 1, action, text));
    EXPECT_EQ(text, "+");
}

}  // namespace
}  // namespace vc::quill

// Typed byte sequences: numbers in both bases with any separators, quoted text, raw characters,
// the 256 limit, repetition, and the dialog's check on OK.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSpinBox>

#include <string>
#include <vector>

#include "controls/bytesequence.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Checks how typed text becomes bytes, first in the parser and the repetition alone, then through
// the dialog. Mode 0 reads decimal numbers, mode 1 hexadecimal ones, and mode 2 takes the
// characters as they are. The dialog must be prepared with a mode and caption before its result is
// taken, and it hands out the bytes once, with the number of repetitions beside them.
RawBytes Bytes(std::initializer_list<int> values) {
    RawBytes bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

TEST(ByteSequence, ParsesEachModeAndRefusesNumbersFrom256) {
    struct Case {
        const char* text;
        int mode;
        bool ok;
        RawBytes bytes;
    };
    // What is no digit in the base separates numbers: in decimal the A of 0A ends the 0, in
    // hexadecimal the g of g1 is skipped. A quote left open runs to the end of the text.
    // Hexadecimal 100 is 256 and is refused like the decimal one.
    const std::vector<Case> cases = {
        {"1,2,3,255", 0, true, Bytes({1, 2, 3, 255})},
        {"1, 2, 3, 255", 0, true, Bytes({1, 2, 3, 255})},
        {"1  2  3  255", 0, true, Bytes({1, 2, 3, 255})},
        {"256", 0, false, {}},
        {"0A", 0, true, Bytes({0})},
        {"ff 0a", 1, true, Bytes({255, 10})},
        {"100", 1, false, {}},
        {"g1", 1, true, Bytes({1})},
        {"65 \"Hi\" 66", 0, true, Bytes({65, 'H', 'i', 66})},
        // A number right before a quote ends there, so the bytes keep the order they were typed in.
        {"65\"Hi\"", 0, true, Bytes({65, 'H', 'i'})},
        {"41\"a\"42", 1, true, Bytes({0x41, 'a', 0x42})},
        {"1 \"ab", 0, true, Bytes({1, 'a', 'b'})},
        {"  ,, ", 0, true, {}},
        {"", 1, true, {}},
        {"a\"1 2", 2, true, RawBytes("a\"1 2")},
    };
    for (const Case& c : cases) {
        // Both results start out wrong, so a parser that left them untouched would fail.
        bool ok = !c.ok;
        RawBytes bytes = "junk";
        ParseByteSequence(c.text, c.mode, ok, bytes);
        EXPECT_EQ(ok, c.ok) << c.text;
        // After a refusal the bytes are not looked at; callers should go by ok first.
        if (c.ok) EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(ByteSequence, RepetitionRepeatsTheWholeSequence) {
    EXPECT_EQ(RepeatByteSequence(Bytes({7}), 4), Bytes({7, 7, 7, 7}));
    EXPECT_EQ(RepeatByteSequence(Bytes({1, 2}), 3), Bytes({1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(RepeatByteSequence({}, 5), RawBytes());
}

TEST(ByteSequence, DialogReportsABadSequenceAndStartsAtOneRepetition) {
    TScriptedUserInterface ui;
    // Declared after ui, so the scope ends while ui still exists.
    TUserInterfaceScope scope(ui);
    Tinsertbufferform form(nullptr, ics_small);
    // Any value but 1 will do, to show that Prepare resets it.
    form.RepetitionEdit()->setValue(9);
    form.Prepare(0, QStringLiteral("Insert a buffer (decimal)..."));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Insert a buffer (decimal)..."));
    EXPECT_EQ(form.RepetitionEdit()->value(), 1);
    EXPECT_EQ(form.RepetitionEdit()->minimum(), 1);
    EXPECT_EQ(form.RepetitionEdit()->maximum(), 65535);

    int repetitions = 0;
    RawBytes bytes;
    // One number above 255 refuses the whole text, even with a good one before it.
    form.Editor()->setPlainText(QStringLiteral("1 300"));
    EXPECT_FALSE(form.TakeResult(repetitions, bytes));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Error in byte sequence!");

    // The same form is used again, now with base 16; the mode given here decides how the text is
    // read.
    form.Prepare(1, QStringLiteral("Add a buffer (hexadecimal)..."));
    form.Editor()->setPlainText(QStringLiteral("ff 0a"));
    form.RepetitionEdit()->setValue(2);
    ASSERT_TRUE(form.TakeResult(repetitions, bytes));
    EXPECT_EQ(bytes, Bytes({255, 10}));
    EXPECT_EQ(repetitions, 2);
}

}  // namespace
}  // namespace vc

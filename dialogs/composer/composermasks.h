// The edit masks of the composer's value cells as plain validators. A mask is a string of
// positions: "C" any character (required), "c" any (optional), "L"/"l" a letter, "A"/"a" a letter
// or digit, "0" a digit (required), "9" a digit (optional), "#" a digit or sign (optional); ">"
// upper-cases the positions after it, "<" lower-cases them, "<>" ends either; "\" makes the next
// character a literal; every other character is a literal that stands in its place ("()" of a
// variable name, "." of an 8.3 name). The composer window wraps a TEditMask in its cell validator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vc {

enum class TMaskState { Invalid, Intermediate, Acceptable };

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(std::string_view mask);

    bool Empty() const { return positions_.empty(); }
    int Length() const { return static_cast<int>(positions_.size()); }
    // Acceptable: the text fills the mask (optional positions may be left out or blank);
    // Intermediate: a beginning that typing can complete; Invalid: a character that no position
    // takes or a text longer than the mask. Letter case is not checked: Fixup sets it.
    TMaskState Validate(std::string_view text) const;
    bool Accepts(std::string_view text) const { return Validate(text) == TMaskState::Acceptable; }
    // The text as the mask shows it: characters that fit no position dropped, case converted,
    // literals put in their places (also after the last typed character).
    std::string Fixup(std::string_view text) const;

private:
    struct Position {
        char cls = 0;      // class letter, 0 for a literal
        char literal = 0;  // the literal character
        int caseMode = 0;  // 1 upper, -1 lower, 0 as typed
    };
    static bool Fits(char cls, unsigned char c);
    static bool Optional(char cls);
    std::vector<Position> positions_;
};

}  // namespace vc

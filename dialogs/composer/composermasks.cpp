/*
 * Parses an edit mask once into a list of positions, one for each character the finished text can
 * hold, then checks or reshapes typed text against that list. Validate and Fixup both walk the
 * positions from the left and share Fits and Optional, so they agree on which characters a
 * position takes.
 */
#include "dialogs/composer/composermasks.h"

#include <cctype>

namespace vc {

TEditMask::TEditMask(std::string_view mask) {
    int caseMode = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        // Tested before the single signs: otherwise the "<" of "<>" would set lower case and its
        // ">" upper case.
        if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
            caseMode = 0;
            ++i;
        } else if (c == '>') {
            caseMode = 1;
        } else if (c == '<') {
            caseMode = -1;
        } else if (c == '\\') {
            // A backslash at the very end of the mask has nothing to escape and adds no position.
            if (i + 1 < mask.size()) positions_.push_back({0, mask[++i], 0});
        } else if (c == 'C' || c == 'c' || c == 'L' || c == 'l' || c == 'A' || c == 'a' ||
                   c == '0' || c == '9' || c == '#') {
            positions_.push_back({c, 0, caseMode});
        } else {
            positions_.push_back({0, c, 0});
        }
    }
}

bool TEditMask::Fits(char cls, unsigned char c) {
    switch (cls) {
        case 'C': case 'c': return true;
        case 'L': case 'l': return std::isalpha(c) || c >= 0x80;
        case 'A': case 'a': return std::isalnum(c) || c >= 0x80;
        case '0': case '9': return std::isdigit(c);
        case '#': return std::isdigit(c) || c == '+' || c == '-';
    }
    return false;
}

bool TEditMask::Optional(char cls) { return cls == 'c' || cls == 'l' || cls == 'a' || cls == '9' || cls == '#'; }

TMaskState TEditMask::Validate(std::string_view text) const {
    if (text.size() > positions_.size()) return TMaskState::Invalid;
    for (size_t i = 0; i < text.size(); ++i) {
        const Position& p = positions_[i];
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (p.cls == 0) {
            if (c != static_cast<unsigned char>(p.literal)) return TMaskState::Invalid;
        } else if (!Fits(p.cls, c) && !(Optional(p.cls) && c == ' ')) {
            return TMaskState::Invalid;
        }
    }
    // Literals count as required, since Optional is false for class 0: with the mask ">L<()" the
    // text "A" is Intermediate until "()" follows.
    for (size_t i = text.size(); i < positions_.size(); ++i)
        if (!Optional(positions_[i].cls)) return TMaskState::Intermediate;
    return TMaskState::Acceptable;
}

std::string TEditMask::Fixup(std::string_view text) const {
    std::string out;
    size_t j = 0;
    for (const Position& p : positions_) {
        if (p.cls == 0) {
            out += p.literal;
            // A typed literal is used up here so that it isn't offered to the next position; a
            // missing one is simply supplied.
            if (j < text.size() && text[j] == p.literal) ++j;
            continue;
        }
        // Characters skipped here are lost: the mask "99" turns "x1y2" into "12".
        while (j < text.size() && !Fits(p.cls, static_cast<unsigned char>(text[j])) &&
               !(Optional(p.cls) && text[j] == ' '))
            ++j;
        // Nothing more typed: the literals up to the next open position are still shown.
        if (j >= text.size()) {
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[j++]);
        if (p.caseMode > 0) c = static_cast<unsigned char>(std::toupper(c));
        if (p.caseMode < 0) c = static_cast<unsigned char>(std::tolower(c));
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace vc

/*
 * Turns a tokenised BASIC program or a variables area into lines of text, with an optional second
 * list holding one colour or syntax byte for each character. ProgramToText cuts the program into
 * line records and hands them in order to one TProgramLister. Its ListLine sorts the bytes into
 * controls, quotes, colons and the rest, which ListByte writes as keywords or characters; Emit
 * adds text and attribute bytes together, and FlushLine passes a finished text line on.
 * VariablesToText works without the lister: VariableText decodes one variable after another until
 * one cannot be read.
 */
#include "formats/screen/basiclisting.h"

#include <cstdio>

#include "formats/screen/basicnumber.h"
#include "model/bytes.h"

namespace vc {

namespace {

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsBetaBasic(BasicDialect d) { return d == kDialectBetaBasic3 || d == kDialectBetaBasic4; }

// Code 13 becomes "[13]" or "\#013"; the fixed three digits keep a digit that follows from being
// read as part of the code. In any other style the raw byte is listed.
std::string ControlEscape(uint8_t code, int style) {
    if (style == lsBrackets) return "[" + std::to_string(code) + "]";
    if (style == lsBackslash) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\#%03d", code);
        return buf;
    }
    return std::string(1, static_cast<char>(code));
}

// Lists one program line after another; the state that lasts between lines (attribute, block depth)
// lives here, the rest is reset per line.
class TProgramLister {
public:
    // Indentation only works on split lines, so indent counts only together with split, and a
    // negative width becomes 0. The colours start at 56, paper 7 with ink 0. Taking 2 off the
    // dialect maps Beta BASIC 3 to 48K and Beta BASIC 4 to 128K.
    TProgramLister(BasicDialect dialect, TStringList& lines, TStringList* attrLines, int colourMode,
                   bool split, bool indent, bool listLineZero, int indentWidth, int style)
        : dialect_(dialect), lines_(lines), attrLines_(attrLines), colourMode_(colourMode),
          split_(split), indent_(split && indent), listLineZero_(listLineZero),
          indentWidth_(indentWidth < 0 ? 0 : indentWidth), style_(style),
          attribute_(colourMode == lcmAttributes ? 56 : 0) {
        // BASin text knows no Beta BASIC: list its keywords as the Spectrum dialects.
        if (style_ == lsBackslash && IsBetaBasic(dialect_)) dialect_ -= 2;
    }

    void ListLine(int number, std::string_view bytes);

private:
    void Emit(std::string_view text, uint8_t pieceFlags);
    void EmitSpaces(size_t count) { Emit(std::string(count, ' '), 0); }
    void FlushLine();
    void Lower(std::string_view bytes, size_t at);
    void Raise(uint8_t c);
    void ApplyAttribute(uint8_t code, uint8_t value);
    // Ends the current number or name; called wherever a piece cannot belong to either, such as a
    // keyword, a quote or a control code.
    void ResetScanner() { scan_ = ScanNone; }
    void Scan(uint8_t c, int next);
    size_t ListByte(std::string_view bytes, size_t i);
    size_t ListControl(std::string_view bytes, size_t i);
    std::string WithBlanksBefore(std::string keyword, bool leadingSpace) const;

    enum { ScanNone, ScanNumber, ScanName };

    BasicDialect dialect_;
    TStringList& lines_;
    // May be null when no attributes are wanted; Emit and FlushLine then keep only the text.
    TStringList* attrLines_;
    int colourMode_;
    bool split_, indent_, listLineZero_;
    int indentWidth_;
    int style_;
    // Spectrum attribute layout: ink in bits 0 to 2, paper in 3 to 5, bright in 6 and flash in 7.
    uint8_t attribute_;
    // Kept apart from attribute_ so that ink and paper codes met during inverse still change the
    // true colours; Emit swaps them on output.
    bool inverse_ = false;
    // Depth of open loops and procedures, which may span program lines.
    int blockDepth_ = 0;

    // Per line.
    int number_ = 0;
    // With attrLines_ set, both strings have the same length at all times.
    std::string text_, attr_;
    int lastChar_ = -1;  // -1: nothing listed yet on this text line
    bool lastKeyword_ = false;  // the last piece listed was a keyword
    // Inside a string or a comment, colons, keywords and numbers lose their meaning. A string
    // cannot outlast its program line, as ListLine clears the flags.
    bool inString_ = false, inRem_ = false, statementStart_ = true;
    size_t remKeywordAt_ = std::string_view::npos;  // the REM that began the comment
    // Starts at 0 on every program line, because an IF reaches no further than the end of its
    // line.
    int ifDepth_ = 0;
    int scan_ = ScanNone;
};

// The scanner state and the string and comment flags are read at this moment, so callers must
// update them before they emit the piece. An empty piece changes nothing, not even lastChar_.
void TProgramLister::Emit(std::string_view text, uint8_t pieceFlags) {
    if (text.empty()) return;
    text_ += text;
    lastChar_ = static_cast<uint8_t>(text.back());
    lastKeyword_ = (pieceFlags & syntaxflag::Keyword) != 0;
    if (!attrLines_) return;
    uint8_t value = 0;
    if (colourMode_ == lcmAttributes) {
        value = attribute_;
        // Swaps ink and paper and keeps bright and flash: 56 (ink 0, paper 7) becomes 7 (ink 7,
        // paper 0).
        if (inverse_) value = static_cast<uint8_t>((value & 0xC0) | ((value & 7) << 3) | ((value >> 3) & 7));
    } else if (colourMode_ == lcmSyntax) {
        value = pieceFlags;
        if (inRem_) value |= syntaxflag::Rem;
        if (scan_ == ScanNumber) value |= syntaxflag::Number;
        if (scan_ == ScanName) value |= syntaxflag::Name;
    }
    attr_.append(text.size(), static_cast<char>(value));
}

void TProgramLister::FlushLine() {
    if (number_ != 0 || listLineZero_) {
        lines_.push_back(std::move(text_));
        if (attrLines_) attrLines_->push_back(std::move(attr_));
    }
    text_.clear();
    attr_.clear();
    lastChar_ = -1;
}

// Looks at the first byte of a statement before its indentation is written, so that a closing
// keyword already stands at the outer level. The depths stop at 0, so a NEXT without its FOR does
// no harm to the lines that follow.
void TProgramLister::Lower(std::string_view bytes, size_t at) {
    if (!indent_ || at >= bytes.size()) return;
    uint8_t c = static_cast<uint8_t>(bytes[at]);
    auto down = [](int& depth) {
        if (depth > 0) --depth;
    };
    if (IsBetaBasic(dialect_)) {
        if (c == zxcode::EndProc || c == zxcode::Loop || c == zxcode::Next) down(blockDepth_);
        // ELSE goes down here and up again in Raise: it stands level with its IF, and the
        // statements after it are indented once more.
        if (c == zxcode::Else || c == zxcode::ExitIf) down(ifDepth_);
    } else if (c == zxcode::Next) {
        down(blockDepth_);
    }
}

// Runs while the keyword itself is being listed, when the indentation of its text line is already
// written; the new depth therefore shows from the next text line on. Bytes in strings and comments
// that look like tokens must not count.
void TProgramLister::Raise(uint8_t c) {
    if (!indent_ || inString_ || inRem_) return;
    if (!IsBetaBasic(dialect_)) {
        if (c == zxcode::For) ++blockDepth_;
        if (c == zxcode::If) ++ifDepth_;
        return;
    }
    if (c == zxcode::DefProc || c == zxcode::Do || c == zxcode::For) ++blockDepth_;
    if (c == zxcode::Else || c == zxcode::OnError || c == zxcode::On || c == zxcode::If) ++ifDepth_;
}

// A value out of range leaves the colours unchanged, as for INK 8 or 9, which name no colour. From
// 56, ink 2 gives 58 and then paper 1 gives 10.
void TProgramLister::ApplyAttribute(uint8_t code, uint8_t value) {
    switch (code) {
    case zxcode::Ink:
        if (value <= 7) attribute_ = static_cast<uint8_t>((attribute_ & ~7) | value);
        break;
    case zxcode::Paper:
        if (value <= 7) attribute_ = static_cast<uint8_t>((attribute_ & ~0x38) | (value << 3));
        break;
    case zxcode::Flash:
        if (value <= 1) attribute_ = static_cast<uint8_t>((attribute_ & 0x7F) | (value << 7));
        break;
    case zxcode::Bright:
        if (value <= 1) attribute_ = static_cast<uint8_t>((attribute_ & 0xBF) | (value << 6));
        break;
    case zxcode::Inverse:
        if (value <= 1) inverse_ = value == 1;
        break;
    default:
        break;
    }
}

// The number and name scanner of the syntax flags: a digit (or "." before a digit) starts a number,
// a letter a name.
void TProgramLister::Scan(uint8_t c, int next) {
    // Signs, points and E keep a number going, so "1e-5" is flagged as one number.
    if (scan_ == ScanNumber) {
        if (IsDigit(c) || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e') return;
        if (c == ' ' || c == '$' || IsAsciiLetter(c)) {
            scan_ = ScanName;
            return;
        }
        scan_ = ScanNone;
    } else if (scan_ == ScanName) {
        if (c == ' ' || c == '$' || IsDigit(c) || IsAsciiLetter(c)) return;
        scan_ = ScanNone;
    }
    // Also reached when a name has just ended, since the point in ".5" may begin a number at once.
    // The value -1 for next means the line has no further byte.
    if (IsDigit(c) || (c == '.' && next >= 0 && IsDigit(static_cast<uint8_t>(next)))) scan_ = ScanNumber;
    else if (IsAsciiLetter(c)) scan_ = ScanName;
}

// A colour or position code with its parameters. Every parameter is listed as an escape of its own:
// listed as an ordinary byte, a parameter 13, 14 or 34 would hide or re-quote what follows.
size_t TProgramLister::ListControl(std::string_view bytes, size_t i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    ResetScanner();
    // AT and TAB take two parameter bytes, the colour codes one. A line that ends too early lowers
    // present, so no read goes past its end.
    const size_t wanted = c == zxcode::At || c == zxcode::Tab ? 2 : 1;
    const size_t present = std::min(wanted, bytes.size() - i - 1);
    if (present == 0) {
        Emit(ControlEscape(c, style_), syntaxflag::Control);
        return i + 1;
    }
    // In attribute mode the codes act instead of being listed. OVER, AT and TAB have no place in
    // an attribute byte and are only stepped over with their parameters.
    if (colourMode_ == lcmAttributes) {
        if (c <= zxcode::Inverse) ApplyAttribute(c, static_cast<uint8_t>(bytes[i + 1]));
        return i + 1 + present;
    }
    // One readable group can take several codes in a row, so the return value follows the number
    // of bytes taken. Taken is 0 when the first code has a value without a readable form, and the
    // numeric escapes below serve instead.
    if (style_ == lsBackslash && !inRem_) {
        std::string run;
        int taken = ControlCodesToText(bytes, i, run);
        if (taken > 0) {
            Emit("\\{" + run + "}", syntaxflag::Control);
            return i + static_cast<size_t>(taken);
        }
    }
    Emit(ControlEscape(c, style_), syntaxflag::Control);
    for (size_t k = 1; k <= present; ++k)
        Emit(ControlEscape(static_cast<uint8_t>(bytes[i + k]), style_), syntaxflag::Control);
    return i + 1 + present;
}

// A keyword text with the blanks it needs in front: its leading space, and wherever the listing
// would otherwise read back as something else. The tokeniser finds no keyword inside a run of
// letters ("xOR(" is XOR(, "aSIN" a name), reads "<" before ">=" as "<>", and takes a word, one
// blank and a keyword as one keyword of two words ("go TO" is GO TO, "end PROC" END PROC).
std::string TProgramLister::WithBlanksBefore(std::string keyword, bool leadingSpace) const {
    // At the start of a text line lastChar_ is -1, so the first keyword still gets its leading
    // space.
    if (leadingSpace && lastChar_ != ' ') keyword.insert(0, " ");
    if (keyword.empty() || lastChar_ < 0 || inString_ || inRem_) return keyword;
    const uint8_t first = static_cast<uint8_t>(keyword.front());
    const uint8_t last = static_cast<uint8_t>(lastChar_);
    if ((IsAsciiLetter(first) && IsAsciiLetter(last)) || (first == '>' && last == '<')) keyword.insert(0, " ");
    // The word before the blanks listed last, where the tokeniser tries a keyword.
    size_t end = text_.size();
    while (end > 0 && text_[end - 1] == ' ') --end;
    // Everything from the last word on, its trailing blanks included, is what the tokeniser would
    // read together with the keyword.
    size_t start = end;
    while (start > 0 && IsAsciiLetter(static_cast<uint8_t>(text_[start - 1]))) --start;
    if (start == end) return keyword;
    const std::string before = text_.substr(start);
    // No keyword has two blanks between its words, so one more blank is always enough.
    for (int more = 0; more < 2; ++more) {
        const size_t blanks = keyword.find_first_not_of(' ');
        std::string probe = before + keyword, token;
        const size_t probeSize = probe.size();
        int tokenLength = 0;
        // Tries the real match on a copy. With "go" listed and " TO " to come, the probe "go TO "
        // matches 6 characters, more than the 2 + 1 before the T, so a blank is added; "go  TO "
        // no longer matches and the loop ends.
        if (!MatchKeyword(probe, 0, dialect_, token, true, tokenLength)) break;
        // The replacement took out the matched characters and put the token in, so their number is
        // the loss in size plus the token size.
        const size_t matched = probeSize - probe.size() + token.size();
        // A match that ends before the first letter of the new keyword belongs to the earlier word
        // alone and is left as it is.
        if (matched <= before.size() + (blanks == std::string::npos ? keyword.size() : blanks)) break;
        keyword.insert(0, " ");
    }
    return keyword;
}

// Lists the code at i and returns the position after everything it consumed. The order matters:
// functions of three bytes come first, then codes that must stay bytes in strings and comments,
// then keywords, and single characters last.
size_t TProgramLister::ListByte(std::string_view bytes, size_t i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    Raise(c);
    const bool scanning = colourMode_ == lcmSyntax && !inString_ && !inRem_;
    const uint8_t stringFlag = inString_ ? syntaxflag::String : 0;
    // All three bytes must be present and well formed; otherwise FN is listed as an ordinary
    // keyword. FN, "l" and "(" come out as "LENGTH(".
    if (IsBetaBasic(dialect_) && style_ != lsBackslash && c == zxcode::Fn && i + 2 < bytes.size() &&
        IsAsciiLetter(static_cast<uint8_t>(bytes[i + 1])) && (bytes[i + 2] == '(' || bytes[i + 2] == '$')) {
        if (scanning) ResetScanner();
        statementStart_ = false;
        Emit(WithBlanksBefore(BetaBasicFunctionText(bytes[i + 1], bytes[i + 2], dialect_), false),
             syntaxflag::Keyword | stringFlag);
        return i + 3;
    }
    std::string text = TokenToText(c, dialect_, statementStart_);
    if (text.empty()) return i + 1;
    // In strings and comments 163 and 164 are the graphics T and U: BASin text would read the
    // words SPECTRUM and PLAY back as tokens.
    if (style_ == lsBackslash && (inString_ || inRem_) && c >= zxcode::FirstUdg && c <= zxcode::LastUdg) {
        statementStart_ = false;
        Emit(std::string("\\") + static_cast<char>('a' + c - zxcode::FirstUdg), stringFlag | syntaxflag::Graphic);
        return i + 1;
    }
    // Keyword codes in strings and comments are bytes, not words: as words BASin text would read
    // them back as other bytes (a machine-code REM grows). The escape gives the byte back.
    const bool literal = inString_ || (inRem_ && i != remKeywordAt_);
    // The REM that opened the comment is exempt although inRem_ is already set when it arrives
    // here; without remKeywordAt_ it would be written as an escape too.
    if (style_ == lsBackslash && literal && c > zxcode::LastUdg) {
        statementStart_ = false;
        Emit(ControlEscape(c, style_), stringFlag);
        return i + 1;
    }
    // Only keywords are longer than one character, apart from the " CHR$ " form of the dialect
    // without keywords, which takes the same way.
    if (text.size() > 1) {
        if (scanning) ResetScanner();
        Emit(WithBlanksBefore(std::move(text), KeywordHasLeadingSpace(c, dialect_)),
             syntaxflag::Keyword | stringFlag);
        return i + 1;
    }
    // Any character but a blank begins the statement ("a=1" in Beta BASIC): a 164 after it is
    // USING, not PLAY.
    if (c != ' ') statementStart_ = false;
    // A letter right after a keyword that ends in one (PI, RND) would join it into a name.
    if (lastKeyword_ && IsAsciiLetter(c) && !inString_ && !inRem_ && lastChar_ >= 0 &&
        IsAsciiLetter(static_cast<uint8_t>(lastChar_)))
        Emit(" ", 0);
    // Must come before Emit, which turns the scanner state into the Number and Name flags of this
    // very character.
    if (scanning) Scan(c, i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : -1);
    uint8_t flags = stringFlag;
    switch (style_) {
    case lsBrackets:
        if (c == zxcode::Pound) text = "\xA3";
        else if (c == zxcode::Copyright) text = "\xA9";
        else if (c >= zxcode::FirstBlockGraphic && c < zxcode::FirstUdg)
            text = "[" + std::string(BlockGraphicNames[c - zxcode::FirstBlockGraphic]) + "]";
        else if (c >= zxcode::FirstUdg && c <= zxcode::LastUdg)
            text = std::string("[") + static_cast<char>('A' + c - zxcode::FirstUdg) + "]";
        break;
    case lsBackslash:
        if (c == zxcode::Pound) text = "\\`";
        else if (c == zxcode::Copyright) text = "\\*";
        else if (c == '@') text = "\\@";
        else if (c == '\\') text = "\\\\";
        else if (c >= zxcode::FirstBlockGraphic && c < zxcode::FirstUdg)
            text = "\\" + std::string(BlockGraphicNames[c - zxcode::FirstBlockGraphic]);
        else if (c >= zxcode::FirstUdg && c <= zxcode::LastUdg)
            text = std::string("\\") + static_cast<char>('a' + c - zxcode::FirstUdg);
        break;
    default:
        break;
    }
    if (c >= zxcode::FirstBlockGraphic && c <= zxcode::LastUdg) flags |= syntaxflag::Graphic;
    // BASin text trims its lines: a blank that ends the line, or a graphic whose name ends in one,
    // goes as its code.
    const bool lineEnds = i + 1 >= bytes.size() || bytes[i + 1] == zxcode::Enter;
    if (style_ == lsBackslash && lineEnds && !text.empty() && text.back() == ' ') text = ControlEscape(c, style_);
    Emit(text, flags);
    return i + 1;
}

// Clears what belongs to one program line but keeps colours, inverse and block depth, so lines
// must come in program order. Each branch of the loop moves i forward by at least one byte, which
// ends it on damaged lines too.
void TProgramLister::ListLine(int number, std::string_view bytes) {
    number_ = number;
    text_.clear();
    attr_.clear();
    lastChar_ = -1;
    inString_ = inRem_ = false;
    remKeywordAt_ = std::string_view::npos;
    statementStart_ = true;
    ifDepth_ = 0;
    ResetScanner();
    char head[16];
    std::snprintf(head, sizeof head, "%4d", number);
    Emit(head, 0);
    // The line number does not count as text before the first keyword; the same holds for the
    // indentation, whose last blank would otherwise swallow the keyword's leading space.
    lastChar_ = -1;
    if (indent_) {
        Lower(bytes, 0);
        EmitSpaces(static_cast<size_t>((blockDepth_ + ifDepth_) * indentWidth_));
        lastChar_ = -1;
    }
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        if (c == zxcode::Enter) {
            // In BASin text an ENTER before the line's end is a byte of the line, not its end.
            if (style_ == lsBackslash && i + 1 < bytes.size()) Emit(ControlEscape(c, style_), syntaxflag::Control);
            ++i;
        } else if (c == zxcode::Number && style_ == lsBackslash && (inString_ || inRem_) && i + 6 < bytes.size()) {
            // In strings and comments the marker and its five bytes are bytes like any other (a
            // machine-code REM): BASin text gives them back from their escapes.
            for (const size_t end = i + 6; i < end; ++i)
                Emit(ControlEscape(static_cast<uint8_t>(bytes[i]), style_), syntaxflag::Control);
        } else if (c == zxcode::Number) {
            // The hidden number repeats in binary the digits already listed, so the marker and its
            // five bytes are skipped. A line cut short inside them ends the loop instead of
            // overrunning.
            ResetScanner();
            i += std::min<size_t>(6, bytes.size() - i);
        } else if (c >= zxcode::Ink && c <= zxcode::Tab) {
            i = ListControl(bytes, i);
        } else if (c == zxcode::Quote) {
            // In a comment a quote is an ordinary character and must not open a string, or later
            // bytes would be treated as string text.
            if (inRem_) {
                // Two quotes inside a string stand for one quote character: both are listed and
                // the string stays open.
                Emit("\"", 0);
            } else if (inString_ && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                Emit("\"\"", syntaxflag::String);
                ++i;
            } else {
                // Toggled before the quote is listed, so the closing one already counts as
                // outside.
                inString_ = !inString_;
                ResetScanner();
                Emit("\"", 0);
            }
            ++i;
        } else if (c == zxcode::Colon && !inString_ && !inRem_) {
            // Only a colon outside strings and comments separates statements. When splitting, it
            // ends the text line and the next statement starts a new one without a number.
            statementStart_ = true;
            ResetScanner();
            if (!split_) {
                Emit(":", 0);
                ++i;
                continue;
            }
            // The backslash at the end marks the line as continued on the next one in BASin text.
            if (style_ == lsBackslash) Emit(":\\", 0);
            FlushLine();
            ++i;
            // Four blanks stand in for the line number, which is padded to that width.
            size_t spaces = 4;
            if (indent_) {
                // Here i already points to the first byte of the next statement; Lower ignores it
                // when the colon was the last byte.
                Lower(bytes, i);
                spaces += static_cast<size_t>((blockDepth_ + ifDepth_) * indentWidth_);
            }
            EmitSpaces(spaces);
            lastChar_ = -1;
        } else if (c == zxcode::Rem) {
            // Set before ListByte, so that Raise, the scanner and the later bytes see a comment. A
            // REM code within a string or an earlier comment changes nothing.
            if (!inString_ && !inRem_) {
                inRem_ = true;
                remKeywordAt_ = i;
            }
            i = ListByte(bytes, i);
        } else if (c < 32) {
            // The control codes left over here take no parameter as far as the listing goes, so
            // each is written alone.
            ResetScanner();
            Emit(ControlEscape(c, style_), syntaxflag::Control);
            ++i;
        } else {
            i = ListByte(bytes, i);
        }
    }
    FlushLine();
}

// Reads the dimension list of an array and the number of its elements; false when the count is 0 or
// the elements of elementSize bytes would run past the end of the area.
bool ReadDimensions(ByteReader& r, size_t elementSize, std::string& dimsText, size_t& count,
                    uint16_t& lastDimension) {
    // Dimensions 3 and 4 with 5-byte elements give count = 12 and need 60 bytes. A dimension of 0
    // gives count = 0 and is accepted.
    r.u16le();  // the length field; the dimensions say how much follows
    const uint8_t n = r.u8();
    if (n == 0) return false;
    uint64_t product = 1;
    const uint64_t limit = r.remaining();  // no more elements than bytes left
    for (int k = 0; k < n; ++k) {
        uint16_t d = r.u16le();
        if (k) dimsText += ',';
        dimsText += std::to_string(d);
        lastDimension = d;
        // The product is at most limit + 1 before this step and d at most 65535, so 64 bits are
        // enough.
        product *= d;
        if (product > limit) product = limit + 1;  // saturates long before 64 bits overflow
    }
    if (product * elementSize > r.remaining()) return false;
    count = static_cast<size_t>(product);
    return true;
}

// Carries the last character written from piece to piece, starting with the end of before, so that
// a keyword after a blank does not get a second one.
std::string EscapedRun(int style, BasicDialect dialect, const std::string& before, std::string_view chars,
                       int keywordForm) {
    std::string out;
    char prev = before.empty() ? '\0' : before.back();
    for (char ch : chars) {
        std::string piece = CharToEscapedText(style, dialect, prev, static_cast<uint8_t>(ch), keywordForm);
        if (!piece.empty()) prev = piece.back();
        out += piece;
    }
    return out;
}

// The top three bits of the first byte give the kind of variable, the low five its letter: 0x61 is
// kind 3 with letter 1, the number a. Returns an empty text for anything it cannot read; data that
// ends too early leaves through ReadPastEnd, which VariablesToText catches.
std::string VariableText(ByteReader& r, BasicDialect dialect, int style, int keywordForm) {
    const uint8_t first = r.u8();
    const int kind = first >> 5;
    const int letterCode = first & 31;
    // Also stops at the end marker 0x80 of a variables area, which has kind 4 but letter 0.
    if (letterCode == 0 || letterCode > 26) return {};
    const std::string letter(1, static_cast<char>('a' + letterCode - 1));
    const int form = keywordForm == 0 ? 0 : 1;
    auto K = [form](TVariableKeyword k) { return std::string(VariableKeywordPairs[k][form]); };
    const bool basin = style == lsBackslash;
    std::string text;
    switch (kind) {
    case 2: {  // string
        uint16_t length = r.u16le();
        std::string_view chars = r.view(length);
        text = basin ? "Var " + letter + "$: Str = \"" : K(vkLet) + letter + "$ = \"";
        text += EscapedRun(style, dialect, text, chars, keywordForm);
        return text + "\"";
    }
    case 3:  // number, one-letter name
        text = basin ? "Var " + letter + ": Num = " : K(vkLet) + letter + " = ";
        return text + ZXNumberToText(r);
    case 5: {  // number, longer name
        std::string name = letter;
        // The last character of the name has bit 7 set. The bytes 0xA1, 0x62, 0xB1 spell "ab1":
        // the first gives a, the second b, and the third 1 and the end.
        for (;;) {
            uint8_t c = r.u8();
            uint8_t ch = c & 0x7F;
            if (!IsAsciiLetter(ch) && !IsDigit(ch)) return {};
            name += static_cast<char>(ch);
            if (c & 0x80) break;
        }
        text = basin ? "Var " + name + ": Num = " : K(vkLet) + name + " = ";
        return text + ZXNumberToText(r);
    }
    case 4: {  // numeric array
        std::string dims;
        size_t count = 0;
        uint16_t last = 0;
        if (!ReadDimensions(r, 5, dims, count, last)) return {};
        text = basin ? "Var " + letter + ": NumArray(" + dims + ") = " : K(vkDim) + letter + "(" + dims + ") = ";
        for (size_t k = 0; k < count; ++k) {
            if (k) text += ',';
            text += ZXNumberToText(r);
        }
        return text;
    }
    case 6: {  // string array
        std::string dims;
        size_t count = 0;
        uint16_t last = 0;
        if (!ReadDimensions(r, 1, dims, count, last)) return {};
        std::string_view chars = r.view(count);
        // BASin text takes the whole array as one string; the dimensions tell how to cut it.
        if (basin) {
            text = "Var " + letter + "$: StrArray(" + dims + ") = \"";
            text += EscapedRun(style, dialect, text, chars, keywordForm);
            return text + "\"";
        }
        // With dimensions 2,3 the bytes "abcdef" are listed as "abc", "def". The step last can
        // only be 0 when the count is 0 as well, and then the loop is not entered.
        text = K(vkDim) + letter + "$(" + dims + ") = \"";
        // One string per row of the last dimension.
        for (size_t at = 0; at < chars.size(); at += last) {
            if (at) text += "\", \"";
            text += EscapedRun(style, dialect, text, chars.substr(at, last), keywordForm);
        }
        return text + "\"";
    }
    case 7: {  // FOR control variable
        // Read into variables one by one because the order in the data is fixed, while operands
        // within a single expression may be evaluated in any order.
        std::string value = ZXNumberToText(r);
        std::string limit = ZXNumberToText(r);
        std::string step = ZXNumberToText(r);
        // The line number is stored low byte first here, unlike the one that heads a program line.
        uint16_t line = r.u16le();
        uint8_t statement = r.u8();
        if (basin)
            return "Var " + letter + ": NumFOR = " + value + ", " + limit + ", " + step + ", " +
                   std::to_string(line) + ", " + std::to_string(statement);
        return K(vkFor) + letter + " = " + value + " (" + K(vkTo) + limit + K(vkStep) + step + K(vkInLine) +
               std::to_string(line) + ":" + std::to_string(statement) + ")";
    }
    default:
        return {};
    }
}

}  // namespace

void ProgramToText(BasicDialect dialect, std::string_view program, TStringList& lines,
                   TStringList* attrLines, int colourMode, bool listAll, bool split, bool indent,
                   bool listLineZero, int indentWidth, int style) {
    // One lister for the whole program, as colours and open loops carry over from line to line.
    TProgramLister lister(dialect, lines, attrLines, colourMode, split, indent, listLineZero, indentWidth,
                          style);
    ByteReader r(program);
    while (r.remaining() >= 4) {
        const int number = r.u16be();
        const uint16_t length = r.u16le();
        // A length beyond the end of the data stops the listing; the lines before it are kept.
        if (!r.has(length)) break;
        std::string_view bytes = r.view(length);
        // An empty line holds at most its ENTER.
        if (!listAll && (bytes.empty() || static_cast<uint8_t>(bytes[0]) == zxcode::Rem ||
                         (bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) == zxcode::Enter)))
            continue;
        lister.ListLine(number, bytes);
    }
}

// Variables have no common length field, so after one that cannot be read the start of the next is
// unknown and the listing ends there. What was listed before stays.
void VariablesToText(BasicDialect dialect, std::string_view variables, TStringList& lines,
                     TStringList* attrLines, int colourMode, int style, int keywordForm) {
    ByteReader r(variables);
    while (!r.atEnd()) {
        // Kinds 0 and 1 do not occur among variables, so such a byte ends the area.
        if ((r.peekU8() >> 5) < 2) break;
        std::string text;
        try {
            text = VariableText(r, dialect, style, keywordForm);
        } catch (const ReadPastEnd&) {
            text.clear();
        }
        if (text.empty()) break;
        // Has to come before the move below, as it needs the length of the text.
        if (attrLines)
            attrLines->push_back(std::string(text.size(), static_cast<char>(colourMode == lcmAttributes ? 56 : 0)));
        lines.push_back(std::move(text));
    }
}

// For characters inside a quoted string, hence the doubled quote in every style. In the two
// escaping styles tokens become numeric escapes, so keywordForm only matters in the plain style.
std::string CharToEscapedText(int style, BasicDialect dialect, char prevChar, uint8_t code,
                              int keywordForm) {
    if (code == zxcode::Quote) return "\"\"";
    const bool coded = code < 32 || code >= 165;
    if (style == lsBrackets) {
        if (coded) return "[" + std::to_string(code) + "]";
        // A bare bracket would look like the start of an escape, so both brackets get names of
        // their own.
        if (code == '[') return "[(]";
        if (code == ']') return "[)]";
        if (code == zxcode::Pound) return "\xA3";
        if (code == zxcode::Copyright) return "\xA9";
        if (code >= zxcode::FirstBlockGraphic && code < zxcode::FirstUdg)
            return "[" + std::string(BlockGraphicNames[code - zxcode::FirstBlockGraphic]) + "]";
        if (code >= zxcode::FirstUdg && code <= zxcode::LastUdg)
            return std::string("[") + static_cast<char>('a' + code - zxcode::FirstUdg) + "]";
        return std::string(1, static_cast<char>(code));
    }
    if (style == lsBackslash) {
        if (coded) return ControlEscape(code, lsBackslash);
        if (code == '@') return "\\@";
        if (code == '\\') return "\\\\";
        if (code == zxcode::Pound) return "\\`";
        if (code == zxcode::Copyright) return "\\*";
        if (code >= zxcode::FirstBlockGraphic && code < zxcode::FirstUdg)
            return "\\" + std::string(BlockGraphicNames[code - zxcode::FirstBlockGraphic]);
        if (code >= zxcode::FirstUdg && code <= zxcode::LastUdg)
            return std::string("\\") + static_cast<char>('a' + code - zxcode::FirstUdg);
        return std::string(1, static_cast<char>(code));
    }
    if (keywordForm != 1) return std::string(1, static_cast<char>(code));
    // Inside a string no statement begins, so code 164 reads as USING in Beta BASIC, not PLAY.
    bool statementStart = false;
    std::string text = TokenToText(code, dialect, statementStart);
    if (KeywordHasLeadingSpace(code, dialect) && prevChar != ' ') text.insert(0, " ");
    return text;
}

// Gathers as many codes with parameters as follow each other and returns the number of bytes
// taken, 0 when the first has no readable form. The bytes 16, 2, 17, 6 give "i2p6" and 4. A code
// whose parameters are cut off or out of range ends the run and is left to the caller.
int ControlCodesToText(std::string_view data, size_t pos, std::string& text) {
    text.clear();
    size_t p = pos;
    while (p + 1 < data.size()) {
        const uint8_t code = static_cast<uint8_t>(data[p]);
        const uint8_t value = static_cast<uint8_t>(data[p + 1]);
        // Only a real digit up to 9; the colour branch checks that before it uses it.
        const char digit = static_cast<char>('0' + value);
        if (code == zxcode::Inverse) {
            if (value > 1) break;
            text += value ? "vi" : "vn";
        } else if (code >= zxcode::Ink && code <= zxcode::Over) {
            if (value > 9) break;
            // Indexed by code - 16; the "?" only holds the place of INVERSE, which the branch
            // above handles.
            static const char letters[] = "ipfb?o";
            text += letters[code - zxcode::Ink];
            text += digit;
        } else if (code == zxcode::Tab) {
            if (p + 2 >= data.size()) break;
            // The column has two bytes, low byte first: 10 and 0 give "t10".
            text += "t" + std::to_string(value + 256 * static_cast<uint8_t>(data[p + 2]));
            p += 3;
            continue;
        } else if (code == zxcode::At) {
            if (p + 2 >= data.size()) break;
            text += "a" + std::to_string(value) + "," + std::to_string(static_cast<uint8_t>(data[p + 2]));
            p += 3;
            continue;
        } else {
            break;
        }
        p += 2;
    }
    return static_cast<int>(p - pos);
}

}  // namespace vc

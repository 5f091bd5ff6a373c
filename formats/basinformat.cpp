/*
 * Turns BASIC program text into tape blocks and back, and reads files that hold a bare 17-byte
 * tape header followed by its body; code blocks are also written in that form. Text is joined into
 * logical lines and parsed in two passes, then the numbered lines are tokenised, joined with the
 * encoded variables and appended to the document as a header block and a data block. Writing walks
 * the document, finds the one program or code header, takes the body behind it, checks its size
 * and lists or copies it. Failures come back as a message text or a code. RegisterBasinFormats has
 * to run before the format registry can reach these readers and writers.
 */
#include "formats/basinformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

#include "formats/screen/basickeywords.h"
#include "formats/screen/basiclisting.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "formats/tape/tapeblocks.h"
#include "model/blockgroups.h"
#include "model/formatregistry.h"
#include "model/headerediting.h"
#include "model/userinterface.h"

namespace vc {

namespace {

// Indexed by result code in BasFileMessage, so the order has to follow the numeric values of the
// codes; a text inserted in the middle shifts the message of each code after it. Entry 0 is empty
// because 0 means success.
constexpr const char* kMessages[] = {
    "",
    "Unexpected end of file!",
    "File read error!",
    "Unmatching data length!",
    "Missing array indicator in header!",
    "Basic header mismatch!",
    "Missing Basic body!",
    "Wrong header size!",
    "Internal error!",
    "Basic program too big!",
    "There are bodies without headers!",
    "Byte header mismatch!",
    "Missing CODE or SCREEN$ body!",
    "File write error!",
    "Bad CODE address or length!",
    "Too many Basic programs (max. 1 allowed)!",
    "Too many CODE sections (max. 1 allowed)!",
};

void Show(bool showErrors, const std::string& text) {
    // Empty text means there is nothing to report, so callers can pass an error string on without
    // testing it first.
    if (showErrors && !text.empty()) UserInterface().ShowMessage(text);
}

// Lets an exit read "return Finish(...)": the code comes back unchanged, and showErrors decides
// only about the message.
int Finish(bool showErrors, int code) {
    Show(showErrors, BasFileMessage(code));
    return code;
}

// Fixed ASCII ranges: the locale plays no part, and a byte above 127, negative where char is
// signed, matches nothing.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsAsciiLetter(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts everything up to and including the space character, so control characters go too. The casts
// to uint8_t matter: with a signed char, a byte such as 0xA0 would compare as negative and be cut
// like a blank.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<uint8_t>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<uint8_t>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The prefix has to be given in lower case, since only s is folded. What follows the prefix is
// left for the caller to judge.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
        if (a != prefix[i]) return false;
    }
    return true;
}

// A count of 0 just skips leading blanks, which is how most of the value parsing uses it; a count
// past the end empties the text.
void DeleteAndTrimLeft(std::string& text, size_t count) {
    text.erase(0, std::min(count, text.size()));
    size_t k = 0;
    while (k < text.size() && IsBlank(text[k])) ++k;
    text.erase(0, k);
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The negative result ends the digit loop in TakeInteger.
    return -1;
}

// Up to maxDigits digits from the front of text. With stopBeforeRange the digit that would leave
// min..max is not taken. -1 when nothing was taken or the value is outside min..max.
int64_t TakeInteger(std::string& text, int64_t min, int64_t max, int maxDigits, bool hex,
                    bool stopBeforeRange) {
    int64_t value = 0;
    int taken = 0;
    while (taken < maxDigits && static_cast<size_t>(taken) < text.size()) {
        const int d = hex ? HexValue(text[taken]) : (IsDigit(text[taken]) ? text[taken] - '0' : -1);
        if (d < 0) break;
        const int64_t next = value * (hex ? 16 : 10) + d;
        // With a range of 0 to 255 and the text "300", the third digit would make 300, so 30 is
        // returned and "0" stays in text. Without stopBeforeRange all three digits are read and
        // the range test below gives -1.
        if (stopBeforeRange && next > max) break;
        value = next;
        ++taken;
    }
    // The digits read are removed even when -1 is returned, so a caller that carries on after a
    // failure continues behind them.
    text.erase(0, static_cast<size_t>(taken));
    if (taken == 0 || value < min || value > max) return -1;
    return value;
}

std::string Format(const char* pattern, long long a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}
std::string Format(const char* pattern, long long a, long long b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}
std::string FormatText(const char* pattern, const std::string& s) {
    char buf[512];
    // A long label or variable name is cut to fit the buffer, so the message may end early but
    // never runs over it.
    std::snprintf(buf, sizeof buf, pattern, s.c_str());
    return buf;
}

// Parser for one program text, used for a single Run. Number, Dimensions, Label and the like
// consume what they read from the front of the text passed by reference, so the caller goes on
// with the rest. A false result means that Fail has stored a message in result_.
class TBasParser {
public:
    TBasParser(const TStringList& lines, int labelStep) : step_(labelStep) { Join(lines); }
    TBasParseResult Run();

private:
    void Join(const TStringList& lines);
    bool Line(std::string line);
    bool DefineLabel(std::string& text);
    bool Label(std::string& text, int& number);
    bool Statements(const std::string& text, std::string& out);
    bool StringValue(std::string& text, std::string& out);
    bool Escape(const std::string& text, size_t& i, std::string& out, bool marked);
    bool Number(std::string& text, RawBytes& five);
    bool Dimensions(std::string& text, std::string& dims, int& count);
    bool Variable(std::string text);
    bool Fail(std::string text) {
        result_.error = std::move(text);
        return false;
    }

    std::vector<std::string> logical_;
    // Distance between the line numbers handed out when the text uses labels; it has no effect on
    // text with typed line numbers.
    int step_;
    // 0 while labels are collected and syntax is checked, 1 while result_ is filled with lines and
    // variables.
    int pass_ = 0;
    // Number of the latest program line, 0 before the first. Run resets it for each pass, so both
    // passes hand out the same numbers.
    int last_ = 0;
    // Known before parsing starts, because the very first line already depends on whether numbers
    // are typed or generated.
    bool usesLabels_ = false;
    std::map<std::string, int> labels_;  // upper-cased name -> line number
    TBasParseResult result_;
};

void TBasParser::Join(const TStringList& lines) {
    std::string pending;
    bool continuing = false;
    for (const std::string& raw : lines) {
        // Trimming comes before joining: the indentation of a continuation is lost, but a blank in
        // front of the joining backslash survives. "PRINT \" followed by "   x" gives "PRINT x".
        std::string line = Trim(raw);
        if (continuing) line = pending + line;
        // An even run of trailing backslashes consists of escaped ones, so only an odd run asks
        // for a continuation. With three, the first two are one escaped backslash and the third
        // joins the next line.
        size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 1) {
            line.pop_back();
            pending = line;
            continuing = true;
            continue;
        }
        continuing = false;
        if (!line.empty()) logical_.push_back(line);
    }
    // The text ended while a continuation was still open; what has been gathered counts as a line
    // of its own.
    if (continuing && !pending.empty()) logical_.push_back(pending);
    // Empty lines were left out above, so l[0] exists here, and so does line[0] at the start of
    // Line.
    for (const std::string& l : logical_)
        if (l[0] == '@') usesLabels_ = true;
}

// Pass 0 has to see the whole text before pass 1 can replace a label that is defined further down.
// An error in either pass clears the lines and variables gathered so far, so a failed parse never
// delivers half a program.
TBasParseResult TBasParser::Run() {
    for (pass_ = 0; pass_ < 2; ++pass_) {
        last_ = 0;
        for (const std::string& line : logical_)
            if (!Line(line)) {
                result_.programLines.clear();
                result_.variables.clear();
                return result_;
            }
    }
    return result_;
}

// Looks up a label used as a value in "auto" and "var" lines, ignoring letter case. In pass 0 an
// unknown name may still be defined later and counts as 0 for the time being; in pass 1 it is an
// error.
bool TBasParser::Label(std::string& text, int& number) {
    // text starts after the "@"
    size_t n = 0;
    while (n < text.size() && IsAlnum(text[n])) ++n;
    const std::string name = text.substr(0, n);
    text.erase(0, n);
    auto it = labels_.find(Upper(name));
    if (it == labels_.end()) {
        if (pass_ == 1) return Fail(FormatText("No reference for label found (%s)!", "@" + name));
        number = 0;
        return true;
    }
    number = it->second;
    return true;
}

bool TBasParser::DefineLabel(std::string& text) {
    text.erase(0, 1);
    if (text.empty() || !IsAlnum(text[0])) return Fail("Missing label after label indicator (@)!");
    size_t n = 0;
    while (n < text.size() && IsAlnum(text[n])) ++n;
    const std::string name = text.substr(0, n);
    text.erase(0, n);
    // The colon after the name is optional and belongs to the label, not to the statements behind
    // it.
    if (!text.empty() && text[0] == ':') text.erase(0, 1);
    // Pass 1 meets the same definitions again and would otherwise report each of them as a
    // duplicate.
    if (pass_ == 0) {
        const std::string key = Upper(name);
        if (labels_.count(key)) return Fail(FormatText("Duplicate label (%s)!", "@" + name));
        const int number = last_ + step_;
        // Spectrum BASIC accepts line numbers up to 9999, and a label is there to be jumped to.
        // With step 10, 9990 is the last number a label can get.
        if (number > 9999) return Fail(Format("Line number too big (%d)!", number));
        labels_[key] = number;
    }
    return true;
}

// Handles one logical line, which must not be empty. Directives are tested before anything else,
// so they neither reach the statement code nor use up a line number.
bool TBasParser::Line(std::string line) {
    // Both kinds of line are skipped whole. The "#" form is also the one WriteBasFile uses for its
    // own remarks.
    if (StartsWithNoCase(line, "check") || line[0] == '#') return true;
    if (StartsWithNoCase(line, "auto")) {
        DeleteAndTrimLeft(line, 4);
        if (line.empty()) {
            result_.autostart = 0;
            return true;
        }
        if (line[0] == '@') {
            line.erase(0, 1);
            int number = 0;
            if (!Label(line, number)) return false;
            // In pass 0 this can be the 0 of a label that is defined later; pass 1 runs through
            // here again and stores the final number.
            result_.autostart = number;
            return true;
        }
        if (!IsDigit(line[0])) return Fail("Integer or a label expected!");
        const int64_t n = TakeInteger(line, 0, 9999, 9, false, false);
        if (n < 0) return Fail(Format("Integer must be between %d and %d!", 0, 9999));
        result_.autostart = static_cast<int>(n);
        return true;
    }
    if (StartsWithNoCase(line, "var")) return Variable(line);

    bool continued = false;
    int number = -1;
    if (IsDigit(line[0])) {
        // Generated numbers could collide with typed ones, so a text has to use one scheme or the
        // other from start to end.
        if (usesLabels_) return Fail("Labels and line numbers cannot be used together!");
        std::string digits = line;
        size_t n = 0;
        while (n < digits.size() && IsDigit(digits[n])) ++n;
        // Nine digits fit a long long without overflow. Longer runs are refused below by n > 9, so
        // their shortened value appears in the message only.
        const std::string numberText = digits.substr(0, std::min<size_t>(n, 9));
        const long long read = std::atoll(numberText.c_str());
        line.erase(0, n);
        if (read > 9999 || n > 9) return Fail(Format("Invalid line number (%d)!", read));
        if (read <= last_) return Fail(Format("Line number must be greater than %d (%d)!", last_, read));
        number = static_cast<int>(read);
        last_ = number;
    } else if (line[0] == '@') {
        if (!DefineLabel(line)) return false;
    } else if (!usesLabels_) {
        // Neither a number nor a label scheme: the text becomes further statements of the line
        // before it.
        continued = true;
    }
    line = Trim(line);
    // A bare number or label adds no program line. The bare number has already raised last_, while
    // a bare label has not, which is what leaves its number to the next line with text.
    if (line.empty()) return true;
    if (usesLabels_) {
        // Counted in both passes, because DefineLabel derives label numbers from last_ in pass 0
        // and pass 1 has to arrive at the same ones.
        last_ += step_;
        number = last_;
        // A program line stores its number in 16 bits: a larger one would join the line before.
        if (number > 65535) return Fail(Format("Line number too big (%d)!", number));
    }
    std::string converted;
    if (!Statements(line, converted)) return false;
    // Pass 0 converts the statements too, so that a bad escape is found early, but its text still
    // holds labels that are not replaced and is dropped.
    if (pass_ != 1) return true;
    if (continued && !result_.programLines.empty()) {
        // "10 PRINT 1" followed by a line "PRINT 2" becomes "10 PRINT 1:PRINT 2".
        result_.programLines.back() += ":" + converted;
    } else if (continued) {
        result_.programLines.push_back(converted);
    } else {
        result_.programLines.push_back(std::to_string(number) + " " + converted);
    }
    return true;
}

// Writes a byte that was given by number. Program text still goes through BasicTextToStream, so
// there the Literal code is put in front of it. String variable values go straight to their
// encoder and pass marked as false, since an extra code would become part of the string and change
// its length.
void Marked(std::string& out, uint8_t byte, bool marked) {
    if (marked) out.push_back(static_cast<char>(zxcode::Literal));
    out.push_back(static_cast<char>(byte));
}

// The four characters that make up the two-character names of the block graphics.
bool IsGraphicChar(char c) { return c == ' ' || c == '\'' || c == '.' || c == ':'; }

// One escape at text[i] (the backslash); i moves past it.
bool TBasParser::Escape(const std::string& text, size_t& i, std::string& out, bool marked) {
    ++i;
    if (i >= text.size()) {
        // A backslash with nothing behind it stands for itself.
        out.push_back('\\');
        return true;
    }
    const char c = text[i];
    if (IsGraphicChar(c)) {
        if (i + 1 < text.size() && IsGraphicChar(text[i + 1])) {
            const std::string name = text.substr(i, 2);
            // The position of the name in the table is the offset from the first block graphic
            // code, so the order of BlockGraphicNames must not change.
            for (size_t g = 0; g < BlockGraphicNames.size(); ++g)
                if (BlockGraphicNames[g] == name) out.push_back(static_cast<char>(zxcode::FirstBlockGraphic + g));
            i += 2;
        } else {
            i += 1;
        }
        return true;
    }
    if (c >= 'A' && c <= 'U') {
        out.push_back(static_cast<char>(zxcode::FirstUdg + (c - 'A')));
        ++i;
        return true;
    }
    if (c >= 'a' && c <= 'u') {
        out.push_back(static_cast<char>(zxcode::FirstUdg + (c - 'a')));
        ++i;
        return true;
    }
    if (c == '*') {
        out.push_back(static_cast<char>(zxcode::Copyright));
        ++i;
        return true;
    }
    if (c == '`') {
        out.push_back(static_cast<char>(zxcode::Pound));
        ++i;
        return true;
    }
    if (c == '#') {
        std::string rest = text.substr(i + 1);
        int64_t value = -1;
        // Measured before "0x" is removed, so that the prefix counts in the distance i moves. For
        // "\#0x41" the "#" and four more characters are passed, and the byte is 65.
        const size_t before = rest.size();
        if (rest.size() >= 3 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') && HexValue(rest[2]) >= 0) {
            rest.erase(0, 2);
            value = TakeInteger(rest, 0, 255, 2, true, false);
        } else if (!rest.empty() && IsDigit(rest[0])) {
            // Stops at the largest value a byte can hold: "\#300" gives byte 30 and leaves the "0"
            // as ordinary text.
            value = TakeInteger(rest, 0, 255, 3, false, true);
        }
        if (value < 0) {
            // Without a number behind it the "#" stands for itself, and the text after it is read
            // as usual.
            out.push_back('#');
            ++i;
            return true;
        }
        i += 1 + (before - rest.size());
        Marked(out, static_cast<uint8_t>(value), marked);
        return true;
    }
    if (c == '{') {
        const size_t close = text.find('}', i);
        if (close == std::string::npos) return Fail("Missing } after color attributes!");
        std::string items = text.substr(i + 1, close - i - 1);
        i = close + 1;
        auto skipBlanks = [&]() {
            while (!items.empty() && IsBlank(items[0])) items.erase(0, 1);
        };
        // Each round removes at least the letter, so the loop ends even when an item is unknown or
        // lacks its value; such items are passed over without an error. "{i2p7}" gives the bytes
        // Ink, 2, Paper, 7.
        while (!items.empty()) {
            char l = items[0];
            if (l >= 'A' && l <= 'Z') l = static_cast<char>(l + 32);
            items.erase(0, 1);
            skipBlanks();
            int code = 0;
            switch (l) {
            case 'i': code = zxcode::Ink; break;
            case 'p': code = zxcode::Paper; break;
            case 'f': code = zxcode::Flash; break;
            case 'b': code = zxcode::Bright; break;
            case 'o': code = zxcode::Over; break;
            case 'v': code = zxcode::Inverse; break;
            case 'a': code = zxcode::At; break;
            case 't': code = zxcode::Tab; break;
            default: continue;
            }
            // Inverse takes a letter as well as a digit: "{vi}" gives Inverse, 1 and "{vn}" gives
            // Inverse, 0. The test has to come here, or that "i" would be read as the start of an
            // ink item.
            if (code == zxcode::Inverse && !items.empty() && (items[0] == 'i' || items[0] == 'I' ||
                                                              items[0] == 'n' || items[0] == 'N')) {
                const bool on = items[0] == 'i' || items[0] == 'I';
                items.erase(0, 1);
                out.push_back(static_cast<char>(code));
                out.push_back(static_cast<char>(on ? 1 : 0));
                continue;
            }
            // Position needs two numbers: "{a10,5}" gives At, 10, 5. Nothing is written until both
            // have been read, so an incomplete item leaves no stray control code behind.
            if (code == zxcode::At) {
                const int64_t row = TakeInteger(items, 0, 255, 3, false, true);
                skipBlanks();
                if (row < 0 || items.empty() || items[0] != ',') continue;
                items.erase(0, 1);
                skipBlanks();
                const int64_t column = TakeInteger(items, 0, 255, 3, false, true);
                if (column < 0) continue;
                Marked(out, zxcode::At, marked);
                Marked(out, static_cast<uint8_t>(row), marked);
                Marked(out, static_cast<uint8_t>(column), marked);
                continue;
            }
            if (code == zxcode::Tab) {
                const int64_t column = TakeInteger(items, 0, 255, 3, false, true);
                if (column < 0) continue;
                Marked(out, zxcode::Tab, marked);
                Marked(out, static_cast<uint8_t>(column), marked);
                // The Spectrum's TAB control code is followed by a two-byte column, low byte
                // first. The column is at most 255 here, so the high byte is 0.
                Marked(out, 0, marked);
                continue;
            }
            // Exactly one digit belongs to a colour item: "{i12}" gives Ink, 1, and the "2" is
            // then passed over as an unknown item.
            if (items.empty() || !IsDigit(items[0])) continue;
            out.push_back(static_cast<char>(code));
            out.push_back(static_cast<char>(items[0] - '0'));
            items.erase(0, 1);
        }
        return true;
    }
    // "\@", "\\" and any other character stand for themselves.
    out.push_back(c);
    ++i;
    return true;
}

// Copies statement text, resolving escapes and labels and dropping tabs. Quotes are not tracked,
// so a defined label is replaced inside a string as well; "\@" keeps the sign as a character
// there.
bool TBasParser::Statements(const std::string& text, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\t') {
            ++i;
        } else if (c == '\\') {
            if (!Escape(text, i, out, true)) return false;
        } else if (c == '@' && pass_ == 1 && i + 1 < text.size() && IsAlnum(text[i + 1])) {
            size_t n = i + 1;
            while (n < text.size() && IsAlnum(text[n])) ++n;
            // Unlike in Label, an unknown name is no error: the "@" is kept as text and the
            // letters after it follow as ordinary characters.
            auto it = labels_.find(Upper(text.substr(i + 1, n - i - 1)));
            if (it != labels_.end()) {
                out += std::to_string(it->second);
                i = n;
            } else {
                out.push_back(c);
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return true;
}

// A quoted value from the front of text (blanks before it skipped); the rest stays in text.
bool TBasParser::StringValue(std::string& text, std::string& out) {
    const std::string missing = "Missing \" after string expression!";
    // The caller must have checked that text starts with a quote. Characters are appended to out
    // and never replace what it holds; the string array branch in Variable relies on that to
    // collect several strings in one buffer.
    size_t i = 1;  // past the opening quote
    while (true) {
        if (i >= text.size()) return Fail(missing);
        const char c = text[i];
        if (c == '"') {
            // Two quotes in a row stand for one quote inside the string, as in Spectrum BASIC:
            // "a""b" is three characters long.
            if (i + 1 < text.size() && text[i + 1] == '"') {
                out.push_back('"');
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        if (c == '\t') {
            ++i;
        } else if (c == '\\') {
            if (!Escape(text, i, out, false)) return false;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    text.erase(0, i);
    DeleteAndTrimLeft(text, 0);
    return true;
}

// Reads one number or "@label" from the front of text into its five-byte Spectrum form. Blanks
// behind it are removed as well, so the caller can test for a comma at once.
bool TBasParser::Number(std::string& text, RawBytes& five) {
    DeleteAndTrimLeft(text, 0);
    if (!text.empty() && text[0] == '@') {
        text.erase(0, 1);
        int number = 0;
        if (!Label(text, number)) return false;
        five = EncodeZXNumber(number);
        DeleteAndTrimLeft(text, 0);
        return true;
    }
    size_t n = 0;
    if (n < text.size() && text[n] == '-') ++n;
    const size_t digitsStart = n;
    bool dot = false, digits = false;
    while (n < text.size() && (IsDigit(text[n]) || (text[n] == '.' && !dot))) {
        if (text[n] == '.') dot = true;
        else digits = true;
        ++n;
    }
    if (n == digitsStart) return Fail("Number or label expected!");
    // A lone dot passes the test above although it holds no digit.
    if (!digits) return Fail("Invalid number!");
    if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
        size_t e = n + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        // An exponent sign without digits is refused as a whole, so "2e" is not read as 2 with a
        // stray letter behind it.
        if (e >= text.size() || !IsDigit(text[e])) return Fail("Invalid number!");
        while (e < text.size() && IsDigit(text[e])) ++e;
        n = e;
    }
    const std::string literal = text.substr(0, n);
    char* end = nullptr;
    const long double value = std::strtold(literal.c_str(), &end);
    // The end pointer confirms that strtold used the entire literal; a huge exponent that turns
    // into infinity is stopped here, before encoding.
    if (end != literal.c_str() + literal.size() || !std::isfinite(value)) return Fail("Invalid number!");
    five = EncodeZXNumber(value);
    // FOR variables and arrays are built by joining these groups, so any other length would shift
    // all the values behind it.
    if (five.size() != 5) return Fail("Invalid number!");
    text.erase(0, n);
    DeleteAndTrimLeft(text, 0);
    return true;
}

// "(d1,d2,...)" at the front of text.
bool TBasParser::Dimensions(std::string& text, std::string& dims, int& count) {
    DeleteAndTrimLeft(text, 0);
    if (text.empty() || text[0] != '(') return Fail("Missing dimension list!");
    const size_t close = text.find(')');
    if (close == std::string::npos) return Fail("Missing ) after dimension(s)!");
    std::string list = text.substr(1, close - 1);
    text.erase(0, close + 1);
    if (Trim(list).empty()) return Fail("At least one dimension needed!");
    int64_t product = 1;
    int n = 0;
    // Rebuilt without blanks and leading zeros for the array encoders: "( 02, 3 )" gives dims
    // "2,3" and count 6.
    dims.clear();
    while (true) {
        DeleteAndTrimLeft(list, 0);
        const int64_t d = TakeInteger(list, 1, 65535, 5, false, false);
        if (d < 0) return Fail("Illegal or missing dimension!");
        ++n;
        // Tested after each factor: the product is at most 65535 before it is multiplied by at
        // most 65535, so the 64-bit value cannot overflow however long the list is.
        product *= d;
        if (product > 65535) return Fail("Dimensions too big!");
        if (!dims.empty()) dims += ",";
        dims += std::to_string(d);
        DeleteAndTrimLeft(list, 0);
        if (list.empty()) break;
        if (list[0] != ',') return Fail("Missing comma after dimension!");
        list.erase(0, 1);
    }
    // Dimensions of 1 leave the product small, so their number needs a limit of its own; a
    // Spectrum array stores it in one byte.
    if (n > 255) return Fail(Format("Too many dimensions (%d)!", n));
    count = static_cast<int>(product);
    return true;
}

// Reads a line of the form "var name: TYPE = value", for example "var a: NUM = 5", and encodes the
// variable as it lies in Spectrum memory. The work is done in both passes, so errors show up in
// pass 0, but only pass 1 keeps the bytes.
bool TBasParser::Variable(std::string text) {
    if (!StartsWithNoCase(text, "var")) return Fail("Missing variable!");
    text.erase(0, 3);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return Fail("Missing colon after variable name!");
    const std::string name = Upper(Trim(text.substr(0, colon)));
    if (name.empty()) return Fail("Missing variable name!");
    text.erase(0, colon + 1);
    // The first "=" behind the colon ends the type, so an equal sign inside a string stays part of
    // the value.
    const size_t equal = text.find('=');
    if (equal == std::string::npos) return Fail("Missing equal sign after variable type!");
    std::string type = Upper(Trim(text.substr(0, equal)));
    if (type.empty()) return Fail("Missing variable type!");
    std::string value = text.substr(equal + 1);
    DeleteAndTrimLeft(value, 0);
    const std::string illegalName = FormatText("Illegal variable name (%s)!", name);
    const std::string missingQuote = "Missing string marker (\")!";
    // The encoders want the letters as the Spectrum lists them.
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    RawBytes encoded;
    bool single = false;
    if (type == "NUM") {
        if (!CheckNumericVariableName(lower, single)) return Fail(illegalName);
        RawBytes five;
        if (!Number(value, five)) return false;
        // The name check also reports through single which of the two encodings a number needs.
        // FOR variables and numeric arrays exist only for names where it is set.
        encoded = single ? EncodeNumericVariable(lower, five) : EncodeLongNumericVariable(lower, five);
        if (encoded.empty()) return Fail(illegalName);
    } else if (type == "STR") {
        if (!IsStringVariableName(lower)) return Fail(illegalName);
        if (value.empty() || value[0] != '"') return Fail(missingQuote);
        std::string s;
        if (!StringValue(value, s)) return false;
        encoded = EncodeStringVariable(lower, s);
        if (encoded.empty()) return Fail(illegalName);
    } else if (type == "NUMFOR") {
        if (!CheckNumericVariableName(lower, single) || !single) return Fail(illegalName);
        RawBytes data;
        // Five numbers separated by commas, 25 bytes in all, are handed to EncodeForVariable in
        // the order they were written.
        for (int k = 0; k < 5; ++k) {
            if (k > 0) {
                if (value.empty() || value[0] != ',') return Fail("Missing comma after number!");
                value.erase(0, 1);
            }
            RawBytes five;
            if (!Number(value, five)) return false;
            data += five;
        }
        encoded = EncodeForVariable(lower, data);
        if (encoded.empty()) return Fail("Error in FOR variable!");
    } else if (type.rfind("NUMARRAY", 0) == 0) {
        if (!CheckNumericVariableName(lower, single) || !single) return Fail(illegalName);
        // The eight letters of the type word are cut off, leaving the dimension list.
        // "NUMARRAY(2,3)" gives a count of 6, so six numbers, or 30 bytes, have to follow.
        std::string dimsText = type.substr(8), dims;
        int count = 0;
        if (!Dimensions(dimsText, dims, count)) return false;
        RawBytes data;
        for (int k = 0; k < count; ++k) {
            if (k > 0) {
                if (value.empty() || value[0] != ',') return Fail("Missing comma after number!");
                value.erase(0, 1);
            }
            RawBytes five;
            if (!Number(value, five)) return false;
            data += five;
        }
        encoded = EncodeNumericArray(lower, dims, count, data);
        if (encoded.empty()) return Fail("Dimensions too big!");
    } else if (type.rfind("STRARRAY", 0) == 0) {
        if (!IsStringVariableName(lower)) return Fail(illegalName);
        std::string dimsText = type.substr(8), dims;
        int count = 0;
        if (!Dimensions(dimsText, dims, count)) return false;
        std::string data;
        // The strings are joined until the array is full, and where one ends and the next begins
        // does not matter. "STRARRAY(2,3)" needs six characters, written as "abc","def" or as
        // "abcdef".
        while (static_cast<int>(data.size()) < count) {
            if (!data.empty() || value.empty() || value[0] != '"') {
                if (!data.empty()) {
                    // Running out of text only leaves the loop; the length test below then reports
                    // the shortage.
                    if (value.empty()) break;
                    if (value[0] != ',') return Fail("Missing comma after string!");
                    value.erase(0, 1);
                    DeleteAndTrimLeft(value, 0);
                }
                if (value.empty() || value[0] != '"') return Fail(missingQuote);
            }
            const size_t before = data.size();
            if (!StringValue(value, data)) return false;
            if (data.size() == before && value.empty()) break;
        }
        // Strings are not padded or cut to size: the total has to match the dimensions exactly,
        // because array elements have no lengths of their own.
        if (static_cast<int>(data.size()) != count)
            return Fail(Format(("Wrong string length of " + name + " (%d instead of %d)!").c_str(), count,
                               static_cast<long long>(data.size())));
        encoded = EncodeStringArray(lower, dims, count, data);
        if (encoded.empty()) return Fail("Dimensions too big!");
    } else {
        return Fail(FormatText("Invalid variable type (%s)!", type));
    }
    // In pass 0 a label defined further down was encoded as 0, so those bytes must not be kept.
    if (pass_ == 1) result_.variables += encoded;
    return true;
}

// Builds the 17 bytes of a Spectrum tape header: type, a name cut or padded with spaces to ten
// characters, then the length and two parameters as little-endian 16-bit values. The parameters'
// meaning depends on the type.
RawBytes MakeHeader(uint8_t type, std::string_view name, int length, int param1, int param2) {
    ByteWriter w;
    w.u8(type);
    std::string n(name.substr(0, 10));
    n.resize(10, ' ');
    w.bytes(n).u16le(static_cast<uint32_t>(length)).u16le(static_cast<uint32_t>(param1))
        .u16le(static_cast<uint32_t>(param2));
    return w.take();
}

// CR LF, LF and CR all end a line.
void SplitTextLines(TStringList& lines, std::string_view text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // A last line without a line end still counts, while a final line end does not add an empty
    // line.
    if (!line.empty()) lines.push_back(line);
}

bool ValidIndex(const TSpectrumFile& doc, int index) { return index >= 0 && index < doc.BlockCount(); }

// The highest and lowest line numbers of a program, walking its lines while they are whole.
void ProgramLineRange(std::string_view program, int& lowest, int& highest) {
    // Both starting values lie outside the 16-bit range; with no whole line in the program highest
    // stays -1, which WriteBasFile tests for.
    lowest = 65536;
    highest = -1;
    ByteReader r(program);
    while (r.remaining() >= 4) {
        // Spectrum BASIC stores the line number high byte first but the length of the line low
        // byte first.
        const int number = r.u16be();
        const int length = r.u16le();
        // A length reaching past the end means the line is cut off or the data is no program; the
        // range found up to here is kept.
        if (static_cast<size_t>(length) > r.remaining()) break;
        r.skip(static_cast<size_t>(length));
        lowest = std::min(lowest, number);
        highest = std::max(highest, number);
    }
}

// The body of the header at index: the merged fragment run after it, a program block with its
// variables block, or the single next block when it is of an accepted type. next is set past it.
bool TakeBody(const TSpectrumFile& doc, int index, const std::vector<blocktypes>& accepted, RawBytes& body,
              int& next, bool& typeOk) {
    typeOk = false;
    // The body has to follow its header directly. next is changed only when true is returned.
    const int b = index + 1;
    if (!ValidIndex(doc, b)) return false;
    const blocktypes t = doc.GetBlockType(b);
    int first = b, last = b;
    bool addition = false;
    // Fragments count as the body only in the header's own group, so pieces that belong to
    // something else are not merged in.
    if (t == fragmentblock && GetFragmentRange(doc, b, first, last, addition) && doc.GetGroup(b) == doc.GetGroup(index)) {
        int pause = -1;
        if (!GetMergedFragments(doc, b, body, pause)) return false;
        typeOk = true;
        next = last + 1;
        return true;
    }
    if (std::find(accepted.begin(), accepted.end(), t) == accepted.end()) return false;
    typeOk = true;
    body = doc.GetBlockDataString(b);
    next = b + 1;
    // A split program: its variables follow in the same group.
    if (t == programblock && ValidIndex(doc, b + 1) && doc.GetBlockType(b + 1) == varsblock &&
        doc.GetGroup(b + 1) == doc.GetGroup(b)) {
        // The header describes program and variables as one body, so the two parts are put
        // together again before the writer compares lengths.
        body += doc.GetBlockDataString(b + 1);
        next = b + 2;
    }
    return true;
}

// These blocks only describe the file, so the writers do not count them as content that was left
// out.
bool IsInfoType(blocktypes t) { return t == commonversioninfo || t == commonfiletypeinfo || t == commonfileinfo; }
// Depends on the order of the blocktypes enumeration: everything from standardblock to
// fragmentblock counts. The writers get here only with blocks that no header has claimed as its
// body.
bool IsLoneDataType(blocktypes t) { return t >= standardblock && t <= fragmentblock; }

// Shared reader for both kinds of header file. The file type block is added before any check, so
// it is in the document even when an error code is returned. The tape blocks follow only once all
// the checks have passed.
int ReadHeaderFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                   int64_t size, filetypes kind) {
    doc.AddFileTypeBlock(kind, crcText, size, true);
    if (data.size() < 17) return Finish(showErrors, basUnexpectedEnd);
    ByteReader r(data);
    RawBytes header(r.bytes(17));
    if (r.atEnd()) return basOk;
    // The length follows the type byte and the ten name characters, low byte first: bytes 0x00 and
    // 0x1B give 6912.
    const int length = static_cast<uint8_t>(header[11]) | (static_cast<uint8_t>(header[12]) << 8);
    const uint8_t type = static_cast<uint8_t>(header[0]);
    // In a tape header, type 1 is a number array and type 2 a character array.
    if (kind == bsdfile && type != 1 && type != 2) return Finish(showErrors, basNoArrayIndicator);
    // Must match exactly: extra bytes at the end are refused just like missing ones.
    if (static_cast<size_t>(length) != r.remaining()) return Finish(showErrors, basLengthMismatch);
    RawBytes body(r.bytes(static_cast<size_t>(length)));
    // The file holds neither flag bytes nor checksums, so both parities are computed here, with
    // flag 0 for a tape header and 255 for data. This has to happen before the strings are moved
    // into their blocks.
    const uint8_t headerParity = TapeParity(0, header);
    const uint8_t bodyParity = TapeParity(255, body);
    if (kind == bsdfile && type == 1) AddTapeNumberArrayHeader(doc, true, headerParity, -1, std::move(header));
    else if (kind == bsdfile) AddTapeCharArrayHeader(doc, true, headerParity, -1, std::move(header));
    else AddTapeBytesHeader(doc, true, headerParity, -1, std::move(header));
    AddTapeDataBlock(doc, true, TBlockData(std::move(body)), length, bodyParity, -1);
    return basOk;
}

// The file name without its folder becomes the name in the tape header, where MakeHeader cuts it
// to ten characters.
bool ReadBas(TLoadRequest& request) {
    std::string name = request.fileName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return ReadBasFile(name, request.doc, request.data, request.showErrors, request.size, request.crcText).empty();
}
bool ReadBsc(TLoadRequest& request) {
    return ReadBscFile(request.doc, request.data, request.crcText, request.showErrors, request.size) == 0;
}
bool ReadBsd(TLoadRequest& request) {
    return ReadBsdFile(request.doc, request.data, request.crcText, request.showErrors, request.size) == 0;
}
// The output buffer is moved into a writer and has to be moved back afterwards, with an error code
// as well, or the request would be left without it.
int WriteBas(TSaveRequest& request) {
    ByteWriter out(std::move(request.out));
    const int code = WriteBasFile(request.doc, out, request.blocksLeftOut, request.showErrors);
    request.out = out.take();
    return code;
}
int WriteBsc(TSaveRequest& request) {
    ByteWriter out(std::move(request.out));
    const int code = WriteBscFile(request.doc, out, request.blocksLeftOut, request.showErrors);
    request.out = out.take();
    return code;
}

}  // namespace

std::string BasFileMessage(int code) {
    // A code without a text, 0 included, gives an empty string, and Show then stays silent.
    if (code <= 0 || code >= static_cast<int>(std::size(kMessages))) return {};
    return kMessages[code];
}

TBasParseResult ParseBasText(const TStringList& lines, int labelStep) {
    TBasParser parser(lines, labelStep);
    return parser.Run();
}

// Returns an empty string on success and the error text otherwise. Exceptions during the
// conversion are turned into such a text, so the result is the only thing a caller has to check.
std::string ReadBasFile(std::string_view nameText, TSpectrumFile& doc, std::string_view data, bool showErrors,
                        int64_t size, const std::string& crcText) {
    std::string error;
    try {
        doc.AddFileTypeBlock(basfile, crcText, size, true);
        TStringList lines;
        SplitTextLines(lines, data);
        TBasParseResult parsed = ParseBasText(lines, 10);
        error = parsed.error;
        if (error.empty()) {
            ByteWriter program;
            if (!BasicTextToStream(parsed.programLines, program, kDialect128K)) {
                error = "Error generating BASIC block!";
            } else {
                const size_t total = program.size() + parsed.variables.size();
                // The tape header stores the length in 16 bits. A text that yields neither lines
                // nor variables is no error; it adds nothing beyond the file type block.
                if (total > 65535) {
                    error = "BASIC/variables Data too big!";
                } else if (total > 0) {
                    const int programLength = static_cast<int>(program.size());
                    RawBytes body = program.take();
                    body += parsed.variables;
                    // A start line of 32768 is the Spectrum's sign for no autostart. The last
                    // parameter tells where the variables begin: a 100-byte program with 20 bytes
                    // of variables gives length 120 and parameter 100.
                    RawBytes header = MakeHeader(0, nameText, static_cast<int>(total),
                                                 parsed.autostart >= 0 ? parsed.autostart : 32768, programLength);
                    const uint8_t headerParity = TapeParity(0, header);
                    const uint8_t bodyParity = TapeParity(255, body);
                    AddTapeProgramHeader(doc, true, headerParity, -1, std::move(header));
                    AddTapeDataBlock(doc, true, TBlockData(std::move(body)), static_cast<int>(total), bodyParity, -1);
                    // The data block just appended, wherever the document's blocks began.
                    int count = 0;
                    ExplodeBlock(doc, doc.BlockCount() - 1, count);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        error = "Memory error!";
    } catch (...) {
        if (error.empty()) error = "BAS reading error!";
    }
    Show(showErrors, error);
    return error;
}

// Lists the document's single program as text. Unrelated blocks only set blocksLeftOut, but a
// second program or a body without a header ends with an error code. Nothing goes to out before
// all checks have passed; a document without a program gives basOk and no output.
int WriteBasFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors) {
    blocksLeftOut = false;
    bool haveProgram = false;
    std::string name;
    RawBytes program, variables;
    int autostart = -1;
    const int count = doc.BlockCount();
    int i = 0;
    while (i < count) {
        const blocktypes t = doc.GetBlockType(i);
        if (t == tapeprogramheader || t == tapeprogramlineheader) {
            if (haveProgram) return Finish(showErrors, basTooManyPrograms);
            haveProgram = true;
            if (i + 1 >= count) return Finish(showErrors, basMissingBasicBody);
            if (doc.GetLength(i) != 17) return Finish(showErrors, basWrongHeaderSize);
            std::string values;
            if (!doc.GetBlockValues(i, values)) return Finish(showErrors, basInternalError);
            const bool withLine = t == tapeprogramlineheader;
            if (FieldCount(values, '\x01') < (withLine ? 4 : 3)) return Finish(showErrors, basInternalError);
            name = GetField(values, 1, '\x01');
            // A header with a start line has it as field 2, which moves the two lengths from
            // fields 2 and 3 to fields 3 and 4.
            const int base = withLine ? 3 : 2;
            const int64_t progLength = StrToIntDefault(GetField(values, base, '\x01'), -1);
            const int64_t varsLength = StrToIntDefault(GetField(values, base + 1, '\x01'), -1);
            const int64_t line = withLine ? StrToIntDefault(GetField(values, 2, '\x01'), -1) : -1;
            // A field that is not a number was read as -1, so this test catches unreadable values
            // as well as large ones.
            if (progLength < 0 || progLength > 65535 || varsLength < 0 || varsLength > 65535 ||
                progLength + varsLength > 65535 || (withLine && (line < 0 || line > 65535)))
                return Finish(showErrors, basProgramTooBig);
            autostart = withLine ? static_cast<int>(line) : -1;
            RawBytes body;
            int next = i + 1;
            bool typeOk = false;
            if (!TakeBody(doc, i, {standardblock, fragmentblock, programblock, varsblock}, body, next, typeOk))
                return Finish(showErrors, basMissingBasicBody);
            // The split below trusts the two lengths, so they have to add up to the size of the
            // body.
            if (body.size() != static_cast<size_t>(progLength + varsLength))
                return Finish(showErrors, basBasicHeaderMismatch);
            program = body.substr(0, static_cast<size_t>(progLength));
            variables = body.substr(static_cast<size_t>(progLength));
            // Steps over the body as well; the lone data test below would otherwise report it as a
            // body without a header.
            i = next;
            continue;
        }
        if (IsLoneDataType(t)) return Finish(showErrors, basBodiesWithoutHeaders);
        if (!IsInfoType(t)) blocksLeftOut = true;
        ++i;
    }
    if (!haveProgram) return basOk;
    int lowest = 0, highest = 0;
    // Needed for the warning only; the listing is written either way.
    ProgramLineRange(program, lowest, highest);
    // Line 0 and lines above 9999 list, but the reader refuses them.
    if (highest >= 0 && (lowest == 0 || highest > 9999)) Show(showErrors, BasLineRangeWarning);
    TStringList lines;
    // The listing uses the forms TBasParser reads: "#" lines are skipped, "auto" sets the start
    // line, and the variables stand ahead of the program.
    lines.push_back("");
    lines.push_back("# BAS file \"" + name + "\" created by Vellumcrag");
    lines.push_back("");
    if (autostart >= 0) {
        lines.push_back("auto " + std::to_string(autostart));
        lines.push_back("");
    }
    if (!variables.empty()) {
        lines.push_back("# Run-time Variables");
        lines.push_back("");
        VariablesToText(kDialect128K, variables, lines, nullptr, lcmNone, lsBackslash, 1);
        lines.push_back("");
        lines.push_back("# End Run-time Variables");
        lines.push_back("");
    }
    ProgramToText(kDialect128K, program, lines, nullptr, lcmNone, true, false, false, true, 0, lsBackslash);
    for (const std::string& l : lines) out.bytes(l).bytes("\r\n");
    return basOk;
}

int ReadBscFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size) {
    return ReadHeaderFile(doc, data, crcText, showErrors, size, bscfile);
}

int ReadBsdFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size) {
    return ReadHeaderFile(doc, data, crcText, showErrors, size, bsdfile);
}

// Writes the one code or SCREEN$ section as its 17 header bytes followed by the body, the layout
// ReadHeaderFile takes in. Without such a section the result is basOk and out gets nothing.
int WriteBscFile(TSpectrumFile& doc, ByteWriter& out, bool& blocksLeftOut, bool showErrors) {
    blocksLeftOut = false;
    bool haveCode = false;
    const int count = doc.BlockCount();
    int i = 0;
    while (i < count) {
        const blocktypes t = doc.GetBlockType(i);
        if (t == tapebyteheader || t == tapescreensheader) {
            if (haveCode) return Finish(showErrors, basTooManyCodeSections);
            haveCode = true;
            if (i + 1 >= count) return Finish(showErrors, basMissingCodeBody);
            std::string values;
            if (!doc.GetBlockValues(i, values)) return Finish(showErrors, basInternalError);
            // The size of a Spectrum screen, 6144 bytes of pixels and 768 of attributes; a SCREEN$
            // header is held to this size without its values being read.
            int64_t expected = 6912;
            if (t == tapebyteheader) {
                if (FieldCount(values, '\x01') < 3) return Finish(showErrors, basInternalError);
                // The address is only tested for its range; what goes to the file is the header
                // block as stored.
                const int64_t address = StrToIntDefault(GetField(values, 2, '\x01'), -1);
                expected = StrToIntDefault(GetField(values, 3, '\x01'), -1);
                if (address < 0 || address > 65535 || expected < 0 || expected > 65535)
                    return Finish(showErrors, basBadCodeAddress);
            }
            const RawBytes header = doc.GetBlockDataString(i);
            if (header.size() != 17) return Finish(showErrors, basWrongHeaderSize);
            out.bytes(header);
            RawBytes body;
            int next = i + 1;
            bool typeOk = false;
            const bool found = TakeBody(doc, i,
                                        {screensblock, standardblock, customblock, brokenblock, brokencustomblock,
                                         fragmentblock, extendeddatablock, extendedfragmentblock,
                                         tzxseparatescreensblock},
                                        body, next, typeOk);
            if (!found) return Finish(showErrors, basMissingCodeBody);
            // ReadHeaderFile refuses a body whose size differs from the length in the header, so a
            // mismatch must not be written as a success.
            if (body.size() != static_cast<size_t>(expected)) return Finish(showErrors, basByteHeaderMismatch);
            out.bytes(body);
            i = next;
            continue;
        }
        if (IsLoneDataType(t)) return Finish(showErrors, basBodiesWithoutHeaders);
        if (!IsInfoType(t)) blocksLeftOut = true;
        ++i;
    }
    return basOk;
}

// Connects the three file types to their functions; bsdfile gets a reader only.
void RegisterBasinFormats() {
    RegisterReader(basfile, ReadBas);
    RegisterWriter(basfile, WriteBas);
    RegisterReader(bscfile, ReadBsc);
    RegisterWriter(bscfile, WriteBsc);
    RegisterReader(bsdfile, ReadBsd);
}

}  // namespace vc

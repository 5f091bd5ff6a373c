// seeds: bas
// Any bytes listed as a BASIC program and as a variables area, and tokenised as program text; the
// first byte picks dialect, style and options. Typed text tokenised and listed, tokenised and listed
// again gives the same listing, blanks aside.
#include <cstddef>
#include <cstdint>

#include "formats/screen/basiclisting.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"

namespace {

// The lines of a listing joined, without blanks: the tokeniser drops a blank before a keyword, while
// the listing writes a stored blank before a function keyword as it is, so such blanks go one per
// round; and a function keyword listed right after a letter reads back as letters, which list the
// same.
std::string WithoutBlanks(const vc::TStringList& lines) {
    std::string out;
    for (const std::string& line : lines) {
        for (char c : line)
            if (c != ' ') out += c;
        out += '\n';
    }
    return out;
}

// Whether a tokenised text line ends inside a string. The tokeniser starts every text line outside
// strings, the listing a program line only once: a string left open before a continuation line
// cannot be typed on the Spectrum and lists as one that swallows the statements after it.
bool EndsInString(const std::string& line) {
    bool inString = false, inRem = false;
    for (char ch : line) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == vc::zxcode::Quote && !inRem) inString = !inString;
        else if (c == vc::zxcode::Rem && !inString) inRem = true;
    }
    return inString;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    if (size < 2) return 0;
    const uint8_t options = data[0];
    const uint8_t more = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const BasicDialect dialect = options % 5;
    const int style = (options / 5) % 3;
    const int colourMode = (options / 15) % 3;
    const bool listAll = (more & 1) != 0;
    const bool split = (more & 2) != 0;
    const bool indent = (more & 4) != 0;
    const bool listLineZero = (more & 8) != 0;
    const int keywordForm = (more >> 4) & 1;
    const int indentWidth = (more >> 5) & 7;

    TStringList lines, attributes;
    ProgramToText(dialect, bytes, lines, &attributes, colourMode, listAll, split, indent, listLineZero,
                  indentWidth, style);
    if (colourMode != lcmNone) {
        if (attributes.size() != lines.size()) __builtin_trap();
        for (size_t i = 0; i < lines.size(); ++i)
            if (attributes[i].size() != lines[i].size()) __builtin_trap();
    }
    TStringList variables, variableAttributes;
    VariablesToText(dialect, bytes, variables, &variableAttributes, colourMode, style, keywordForm);

    std::string text;
    ControlCodesToText(bytes, 0, text);
    int kind = 0;
    if (bytes.size() >= 5) {
        const long double value = DecodeZXNumber(bytes.substr(0, 5), kind);
        FormatBasicNumber(value);
        EncodeZXNumber(value);
    }

    // The bytes as program text.
    TStringList source;
    SplitLines(source, bytes);
    RawBytes program;
    BasicTextToProgram(source, program, dialect);
    TStringList tokenised = source;
    TokenizeLines(tokenised, dialect);

    // The plain listing of a tokenised text tokenises back to a program that lists the same.
    // Typed text only: control codes in a text may lack their parameters, which the listing then
    // takes from what follows; tokens put in as bytes may stand where no typed keyword could; and
    // the listing writes no "%" before letters that spell a keyword.
    for (const std::string& line : source)
        for (char c : line)
            if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126 || c == '%') return 0;
    if (program.empty() || dialect == kDialectNoKeywords) return 0;
    for (size_t i = 0; i + 1 < tokenised.size(); ++i) {
        int number = 0, length = 0;
        if (EndsInString(tokenised[i]) && !ParseLineNumber(tokenised[i + 1], number, length)) return 0;
    }
    TStringList listed;
    ProgramToText(dialect, program, listed, nullptr, lcmNone, true, false, false, true, 0, lsPlain);
    RawBytes again;
    if (!BasicTextToProgram(listed, again, dialect)) __builtin_trap();
    TStringList relisted;
    ProgramToText(dialect, again, relisted, nullptr, lcmNone, true, false, false, true, 0, lsPlain);
    if (WithoutBlanks(relisted) != WithoutBlanks(listed)) __builtin_trap();
    return 0;
}

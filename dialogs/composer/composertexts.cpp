// The text forms in which POKE lists and symbol tables travel through value cells, one line per
// block, lines separated by CR.
#include "dialogs/composer/composercore.h"
#include "model/blockformats.h"
#include "model/blocksearch.h"
#include "model/textfields.h"

namespace vc {

namespace {

// The same pattern writes a line and reads it back, so both directions must change together. The
// fields come in this order: address, value, RAM, old value.
constexpr const char* PokeLinePattern = "POKE %d,%s; RAM:%s; Old:%s";
constexpr const char* SymbolLinePattern = "#%d: Pol.:%s; Pulses:%s";

// Empty lines at the end are dropped but those in between are kept, and AddSymbolDefinitions
// counts them as symbols. Empty text gives an empty list.
TStringList TextLines(std::string_view text) {
    TStringList lines;
    if (text.empty()) return lines;
    std::string t(text);
    // With the LFs gone first, text with CR LF line ends splits at CR alone.
    RemoveLineFeeds(t);
    SplitToList(lines, t, '\r');
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A negative last, or one past the end, means the last block. In a file without blocks last
// becomes -1, so the callers' loops do not run and the text is empty.
void Range(const TSpectrumFile& doc, int& first, int& last) {
    if (first < 0) first = 0;
    if (last < 0 || last > doc.BlockCount() - 1) last = doc.BlockCount() - 1;
}

}  // namespace

void TComposerCore::AddPokesFromText(TSpectrumFile& doc, std::string_view text) {
    for (const std::string& line : TextLines(text)) {
        std::string values;
        ScanValues(PokeLinePattern, line, values);
        doc.AddInfoBlock(tzxpokeblock,
                         {int64_t{StrToIntDefault(GetField(values, 1, '\x01'), 0)}, GetField(values, 2, '\x01'),
                          GetField(values, 3, '\x01'), GetField(values, 4, '\x01')},
                         true);
    }
}

std::string TComposerCore::FormatPokeList(const TSpectrumFile& doc, int first, int last) {
    Range(doc, first, last);
    TStringList lines;
    for (int i = first; i <= last; ++i) {
        std::string description = doc.GetNameText(i) + '\0' + doc.GetInfoText(i);
        std::string values, line;
        ScanValues(BlockFormats[tzxpokeblock], description, values);
        FormatFromValues(values, PokeLinePattern, line);
        lines.push_back(line);
    }
    return JoinStringsWithChar(lines, '\r');
}

// Returns through count the number of lines and through largestPulses the longest pulse list:
// "855,855" counts as 2, a line without pulses as 0.
void TComposerCore::AddSymbolDefinitions(blocktypes symbolType, TSpectrumFile& doc, std::string_view text,
                                         int& count, int& largestPulses) {
    TStringList lines = TextLines(text);
    count = static_cast<int>(lines.size());
    largestPulses = 0;
    for (int i = 0; i < count; ++i) {
        std::string values;
        ScanValues(SymbolLinePattern, lines[i], values);
        std::string pulses = GetField(values, 3, '\x01');
        int n = pulses.empty() ? 0 : FieldCount(pulses, ',');
        if (n > largestPulses) largestPulses = n;
        // The symbol's number is the position of its line; the number typed after the # is not
        // used.
        doc.AddInfoBlock(symbolType, {int64_t{i}, GetField(values, 2, '\x01'), pulses}, true);
    }
}

std::string TComposerCore::FormatSymbolList(blocktypes symbolType, const TSpectrumFile& doc, int first,
                                            int last) {
    Range(doc, first, last);
    TStringList lines;
    for (int i = first; i <= last; ++i) {
        std::string description = doc.GetNameText(i) + '\0' + doc.GetInfoText(i);
        std::string values, line;
        ScanValues(BlockFormats[symbolType], description, values);
        // Numbering restarts at the range: with first 5, block 5 is written as #0 and block 6 as
        // #1.
        std::string lineValues = std::to_string(i - first) + '\x01' + GetField(values, 2, '\x01') + '\x01' +
                                 GetField(values, 3, '\x01');
        FormatFromValues(lineValues, SymbolLinePattern, line);
        lines.push_back(line);
    }
    return JoinStringsWithChar(lines, '\r');
}

}  // namespace vc

/*
 * Holds word tables whose indexes are the numbers the words stand for, and turns a word back into
 * its index. The lookups share one linear search and differ in the table, the range searched and
 * the result for an unknown word.
 */
#include "formats/tape/tzxwords.h"

#include "model/blockformats.h"

namespace vc {

const char* const PulsePolarityTexts[4] = {"Opposite as current", "Same as current", "Force low",
                                           "Force high"};
const char* const BitOrderTexts[2] = {"LS bit first", "MS bit first"};
const char* const ExtraBitsTexts[2] = {"before the byte", "after the byte"};
const char* const MsxFileTypeTexts[4] = {"", "binary data", "ASCII text", "tokenized BASIC"};
const char* const MsxBaudTexts[3] = {"1200 baud", "2400 baud", "custom speed"};

namespace {

// Here count is the end index, not a length counted from first.
int FindIn(const char* const* table, int first, int count, std::string_view text, int missing) {
    for (int i = first; i < count; ++i)
        if (SameTextIgnoringCase(table[i], text)) return i;
    return missing;
}

}  // namespace

// Starts at 1 to pass over the empty entry, so empty text is unknown.
int FindMSXFileType(std::string_view text) { return FindIn(MsxFileTypeTexts, 1, 4, text, 0); }
int FindMSXBaudRate(std::string_view text) { return FindIn(MsxBaudTexts, 0, 3, text, 0); }
int FindBitOrder(std::string_view text) { return FindIn(BitOrderTexts, 0, 2, text, -1); }
int FindExtraBitsPosition(std::string_view text) { return FindIn(ExtraBitsTexts, 0, 2, text, -1); }
int FindSignalLevel(std::string_view text) { return FindIn(LevelTexts, 0, 2, text, -1); }
int FindPulsePolarity(std::string_view text) { return FindIn(PulsePolarityTexts, 0, 4, text, -1); }

}  // namespace vc

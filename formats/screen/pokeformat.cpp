/*
 * Turns a POK file into information blocks: the list first, then trainers and memory changes in
 * file order. ReadPoke hands the registry's request to ReadPokeFile, which filters the text into
 * lines and then acts on each line's first letter. Page, value and old value become "?" when
 * unusable, but a line without a usable address is dropped.
 */
#include "formats/screen/pokeformat.h"

#include <vector>

#include "model/formatregistry.h"
#include "model/textfields.h"

namespace vc {

namespace {

constexpr int32_t NotANumber = -1;

// The number of a field (decimal, or hexadecimal with "$" or "0x"), NotANumber when it is none.
int32_t FieldNumber(const std::string& text) {
    const int32_t v = StrToIntOrDefault(text, NotANumber);
    return v < 0 ? NotANumber : v;
}

// The limit max is included, and hexadecimal comes out in decimal: with max 255, "$FF" gives "255"
// and "256" gives "?".
std::string NumberOrUnknown(const std::string& text, int32_t max) {
    const int32_t v = FieldNumber(text);
    return v == NotANumber || v > max ? std::string("?") : std::to_string(v);
}

bool ReadPoke(TLoadRequest& request) {
    return ReadPokeFile(request.doc, request.data, request.crcText, request.size);
}

}  // namespace

bool ReadPokeFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, int64_t size) {
    doc.AddFileTypeBlock(pokefile, crcText, size, true);
    doc.AddInfoBlock(tzxpoketrainerlist, {std::string("Poke file")}, false);
    std::vector<std::string> lines(1);
    for (char c : data) {
        // A line feed is below 32 and is dropped, so CR LF ends a line once.
        if (c == '\r')
            lines.emplace_back();
        else if (c >= 32 && c <= 126)
            lines.back().push_back(c);
    }
    int64_t trainer = 0;
    for (std::string& line : lines) {
        while (!line.empty() && line.front() == ' ') line.erase(0, 1);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        const char letter = line[0];
        if (letter == 'Y') break;
        if (letter == 'N') {
            doc.AddInfoBlock(tzxtrainerblock, {++trainer, line.substr(1)}, true);
        } else if (letter == 'M' || letter == 'Z') {
            std::string fields = line.substr(1);
            // Runs of blanks would otherwise yield empty fields and shift the numbers after them.
            CollapseRepeatedChar(fields, ' ');
            const int32_t address = FieldNumber(GetField(fields, 2, ' '));
            // An address outside the Spectrum's memory is no memory change.
            if (address == NotANumber || address > 65535) continue;
            const std::string page = NumberOrUnknown(GetField(fields, 1, ' '), 7);
            const std::string value = NumberOrUnknown(GetField(fields, 3, ' '), 255);
            std::string old = NumberOrUnknown(GetField(fields, 4, ' '), 255);
            if (old == "0") old = "?";
            // The block's order is address, value, page, old value, while the line has the page
            // first.
            doc.AddInfoBlock(tzxpokeblock, {int64_t{address}, value, page, old}, true);
        }
    }
    return true;
}

void RegisterPokeFormat() { RegisterReader(pokefile, ReadPoke); }

}  // namespace vc

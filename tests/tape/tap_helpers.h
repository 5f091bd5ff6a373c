// Helpers of the tape tests: tape blocks built in code, the content of a document without its file
// information blocks, and the peer lister's verdict on a file we wrote.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "model/blocktypes.h"
#include "model/bytes.h"
#include "model/spectrumfile.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"

namespace vc::test {

inline bool IsFileInfoBlock(blocktypes type) {
    return type == commonfiletypeinfo || type == commonfileinfo || type == commonversioninfo;
}

// Indexes of the blocks after the FILE TYPE, FILE INFO and version blocks.
inline std::vector<int> ContentIndexes(const TSpectrumFile& doc) {
    std::vector<int> indexes;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (!IsFileInfoBlock(doc.GetBlockType(i))) indexes.push_back(i);
    return indexes;
}

inline std::vector<blocktypes> ContentTypes(const TSpectrumFile& doc) {
    std::vector<blocktypes> types;
    for (int i : ContentIndexes(doc)) types.push_back(doc.GetBlockType(i));
    return types;
}

// The description values of a block with #1 shown as "|".
inline std::string Values(const TSpectrumFile& doc, int index) {
    std::string v;
    doc.GetBlockValues(index, v);
    for (char& c : v)
        if (c == '\x01') c = '|';
    return v;
}

// A data buffer of n bytes that differ.
inline RawBytes Pattern(size_t n, uint32_t seed = 1) {
    RawBytes bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

struct TPeerListing {
    int status = -1;
    std::string text;
    int passes = 0;
    int fails = 0;
    std::vector<std::string> blockTypes;  // "0x10", "0x11", ... in order
};

// What tzxlist makes of a file: its exit status, the block ids it lists and the checksum verdicts.
inline TPeerListing PeerList(const std::filesystem::path& file) {
    TPeerListing listing;
    listing.status = RunCommand("tzxlist " + ShellQuote(file.string()) + " 2>&1", &listing.text);
    std::regex type("Block type (0x[0-9a-fA-F]+)");
    for (auto it = std::sregex_iterator(listing.text.begin(), listing.text.end(), type);
         it != std::sregex_iterator(); ++it)
        listing.blockTypes.push_back((*it)[1]);
    for (size_t at = listing.text.find("(PASS)"); at != std::string::npos;
         at = listing.text.find("(PASS)", at + 1))
        ++listing.passes;
    for (size_t at = listing.text.find("(FAIL)"); at != std::string::npos;
         at = listing.text.find("(FAIL)", at + 1))
        ++listing.fails;
    return listing;
}

}  // namespace vc::test

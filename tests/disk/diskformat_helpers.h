// Helpers of the disk format tests: the file blocks of a document (what a disk holds, without the
// information blocks that describe the disk or the file it came from) and sample documents.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "model/blockformats.h"
#include "model/spectrumfile.h"

namespace vc::test {

struct TFileBlock {
    blocktypes type;
    std::string values;
    RawBytes data;
    bool operator==(const TFileBlock& o) const {
        return std::tie(type, values, data) == std::tie(o.type, o.values, o.data);
    }
};

inline bool IsDescriptionBlock(blocktypes t) {
    return t == commonfiletypeinfo || t == commonfileinfo || t == commonversioninfo || t == volumelabel ||
           (t >= commondiskcreatorinfo && t <= commondiskfatinfo);
}

inline std::vector<TFileBlock> FileBlocks(const TSpectrumFile& doc) {
    std::vector<TFileBlock> out;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        blocktypes t;
        std::string values;
        if (!doc.GetBlockTypeAndValues(i, t, values) || IsDescriptionBlock(t)) continue;
        out.push_back({t, values, doc.GetBlockDataString(i)});
    }
    return out;
}

inline std::string Describe(const std::vector<TFileBlock>& blocks) {
    std::string text;
    for (const TFileBlock& b : blocks) {
        std::string v = b.values;
        for (char& c : v)
            if (c == '\x01') c = '|';
        text += std::to_string(static_cast<int>(b.type)) + " [" + v + "] " + std::to_string(b.data.size()) + "\n";
    }
    return text;
}

// count bytes of a pattern that differs per seed.
inline RawBytes Pattern(size_t count, int seed) {
    RawBytes bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace vc::test

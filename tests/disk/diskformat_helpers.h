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

// An SCL file of TR-DOS files that end inside their last sector, with bytes other than zero after
// their length (after the 80h AAh marker and autostart word of programs and arrays), as a disk
// keeps whatever was in the sector before: a program of 300 bytes, one of 254 bytes whose marker
// crosses into its second sector, 5000 bytes of code, a number array of 21 bytes and 512 bytes of
// code that fill their sectors.
inline RawBytes SclWithSectorTails() {
    struct TFile {
        std::string name;
        char type;
        int w1, w2;
        RawBytes data, marker;
    };
    const std::vector<TFile> files = {
        {"loader", 'B', 300, 280, Pattern(300, 21), RawBytes("\x80\xAA\x0A\x00", 4)},
        {"short", 'B', 254, 254, Pattern(254, 22), RawBytes("\x80\xAA\x00\x00", 4)},
        {"code", 'C', 32768, 5000, Pattern(5000, 23), RawBytes()},
        {"numbers", 'D', 0x8100, 21, Pattern(21, 24), RawBytes("\x80\xAA\x00\x81", 4)},
        {"full", 'C', 40000, 512, Pattern(512, 25), RawBytes()},
    };
    RawBytes entries, bodies;
    for (size_t f = 0; f < files.size(); ++f) {
        const TFile& file = files[f];
        RawBytes body = file.data + file.marker;
        for (size_t i = 0; body.size() % 256 != 0; ++i) body.push_back(static_cast<char>(0x41 + (i + f) % 50));
        entries += (file.name + "        ").substr(0, 8);
        entries.push_back(file.type);
        for (int w : {file.w1, file.w2}) {
            entries.push_back(static_cast<char>(w & 0xFF));
            entries.push_back(static_cast<char>(w >> 8));
        }
        entries.push_back(static_cast<char>(body.size() / 256));
        bodies += body;
    }
    RawBytes scl = "SINCLAIR";
    scl.push_back(static_cast<char>(files.size()));
    scl += entries + bodies;
    uint32_t sum = 0;
    for (char c : scl) sum += static_cast<uint8_t>(c);
    for (int k = 0; k < 4; ++k) scl.push_back(static_cast<char>((sum >> (8 * k)) & 0xFF));
    return scl;
}

}  // namespace vc::test

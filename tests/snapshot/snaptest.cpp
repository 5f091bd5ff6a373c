/*
 * Supplies what the snapshot tests share: lookups over a document's blocks, memory and file
 * contents that can be predicted, and a SHA-1 to compare pages by. The lookups walk the blocks in
 * order and leave the document unchanged.
 */
#include "snaptest.h"

#include <cstdint>
#include <cstdio>

namespace vc::test {

int FindBlock(const TSpectrumFile& doc, blocktypes type, int nth) {
    // The count in nth goes down only on blocks of the right type, because the comparison before
    // it must hold first. With nth 1 the first match lowers it to 0 and the second is returned.
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == type && nth-- == 0) return i;
    return -1;
}

int CountBlocks(const TSpectrumFile& doc, blocktypes type) {
    int n = 0;
    for (int i = 0; i < doc.BlockCount(); ++i) n += doc.GetBlockType(i) == type;
    return n;
}

std::vector<blocktypes> BlockTypes(const TSpectrumFile& doc) {
    std::vector<blocktypes> types;
    for (int i = 0; i < doc.BlockCount(); ++i) types.push_back(doc.GetBlockType(i));
    return types;
}

std::string ValuesOf(const TSpectrumFile& doc, int index) {
    std::string values;
    // The marker makes a description that does not parse show up as a plain mismatch in the test's
    // output.
    if (!doc.GetBlockValues(index, values)) return "<unparsed>";
    for (char& c : values)
        if (c == '\x01') c = '|';
    return values;
}

std::string InfoOf(const TSpectrumFile& doc, blocktypes type) {
    return doc.GetInfoText(FindBlock(doc, type));
}

TSnapshotRegisters Registers(const TSpectrumFile& doc) {
    TSnapshotRegisters r;
    // The result is not checked, so a partial set comes back as it is, with -1 for what was not
    // read.
    ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, r);
    return r;
}

RawBytes Pattern(size_t size, int seed) {
    RawBytes out(size, '\0');
    // Without the i/251 term the bytes would repeat after 256, as 7 * 256 is a multiple of 256.
    // With it, offset 256 holds seed + 1 instead of seed, so data shifted by a whole 256 bytes is
    // noticed.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 + i / 251);
    return out;
}

// The header takes 38 bytes and the 48 KB of memory follow it. F comes before A because the pair
// is stored low byte first.
RawBytes Sp48kFile() {
    ByteWriter w;
    w.bytes("SP").u16le(Ram48kSize).u16le(0x4000);
    w.u16le(0x0102).u16le(0x0304).u16le(0x0506).u8(0x07).u8(0x08);  // BC DE HL F A
    w.u16le(0x090A).u16le(0x0B0C);                                   // IX IY
    w.u16le(0x0D0E).u16le(0x0F10).u16le(0x1112).u8(0x13).u8(0x14);  // BC' DE' HL' F' A'
    w.u8(0x15).u8(0x16).u16le(0x8000).u16le(0x6A5B);                 // R I SP PC
    w.u16le(0).u8(3).u8(0).u16le(0x07);                              // border; IFF1, IM 2, IFF2
    return w.take() + Pattern(Ram48kSize, 7);
}

std::string Sha1Hex(std::string_view data) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m(data);
    // The length is taken before padding, as SHA-1 hashes the message's own bit count. A RAM page
    // of 16384 bytes is 131072 bits and pads to 257 blocks of 64 bytes.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    m.push_back(static_cast<char>(0x80));
    while (m.size() % 64 != 56) m.push_back('\0');
    for (int i = 7; i >= 0; --i) m.push_back(static_cast<char>(bits >> (8 * i)));
    auto rol = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[80];
        // Words are big-endian. The casts to uint8_t keep bytes from 80h up from being
        // sign-extended into the higher bits.
        for (int i = 0; i < 16; ++i)
            w[i] = (static_cast<uint8_t>(m[off + 4 * i]) << 24) |
                   (static_cast<uint8_t>(m[off + 4 * i + 1]) << 16) |
                   (static_cast<uint8_t>(m[off + 4 * i + 2]) << 8) |
                   static_cast<uint8_t>(m[off + 4 * i + 3]);
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            // The order matters: each variable is copied on before it is overwritten.
            e = d, d = c, c = rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    char text[41];
    // Each call writes eight digits and a terminator, which the next call overwrites. The last one
    // lands in text[40].
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", h[i]);
    return text;
}

}  // namespace vc::test

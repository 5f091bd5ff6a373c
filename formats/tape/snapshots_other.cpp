/*
 * Reads nine further Spectrum snapshot formats into document blocks. A loader wraps the data in a
 * ByteReader and runs its format's reader under Guarded, which turns a read past the end into a
 * failure. The readers check sizes, pick registers from fixed offsets through TArea, and add
 * register blocks, settings and one memory block with its start address. Six formats return a code
 * that Finish turns into a message from the format's own table; ZX, PRG and RAW return true or
 * false without a message. Small templates adapt both kinds to the registry.
 */
#include "formats/tape/snapshots_other.h"

#include <cstdint>

#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "model/snapshotmemory.h"

namespace vc {

// These tables are indexed by result code minus one, and their sizes are passed to Finish by hand,
// so a new text needs a matching code and count.
const char* const AchFileMessages[2] = {"File read error!", "Unexpected end of file!"};
const char* const SnpFileMessages[2] = {"File read error!", "Unexpected end of file!"};
const char* const SitFileMessages[2] = {"File read error!", "Unexpected end of file!"};
const char* const SemFileMessages[3] = {"File read error!", "Unexpected end of file!",
                                        "Invalid header!"};
// SNX has its own order: code 1 is the stack error here, not the read error of the other tables.
const char* const SnxFileMessages[5] = {"Invalid stack pointer!", "Invalid uncompressed size!",
                                        "Unexpected end of file!", "File read error!",
                                        "Invalid header!"};
const char* const SpFileMessages[4] = {"File read error!", "Unexpected end of file!",
                                       "Bad RAM page size (must be 16k or 48k)!", "Bad signature!"};

namespace {

// Codes shared by ACH, SNP, SIT, SEM and SP.
enum : int { ok = 0, readError = 1, unexpectedEnd = 2, semBadHeader = 3 };
// SP continues after the shared codes 0 to 2. Its 3 is also the SEM header code, so a code has a
// meaning only together with its own table.
enum : int { spBadLength = 3, spBadSignature = 4 };
enum : int { snxBadStack = 1, snxBadSize = 2, snxUnexpectedEnd = 3, snxReadError = 4, snxBadHeader = 5 };

// A register area: bytes and words at offsets, never past its end (the callers check its size).
struct TArea {
    // A view without ownership: the bytes behind it must stay alive and unmoved while registers
    // are taken from it.
    std::string_view a;
    // The cast keeps bytes from 80h up positive where char is signed; FFh would otherwise become
    // -1 and spoil the words built from it.
    int b(size_t at) const { return static_cast<uint8_t>(a[at]); }
    // Bytes 34h 12h give 1234h here and 3412h in be().
    int le(size_t at) const { return b(at) | (b(at + 1) << 8); }
    int be(size_t at) const { return (b(at) << 8) | b(at + 1); }
    // The upper word is made unsigned before the shift, because 8000h and above would not fit a
    // signed int after it.
    uint32_t le32(size_t at) const { return le(at) | (static_cast<uint32_t>(le(at + 2)) << 16); }
    // A 16-bit register of two bytes: high byte first.
    int pair(size_t high, size_t low) const { return (b(high) << 8) | b(low); }
};

std::string YesNo(bool value) { return NoYesTexts[value ? 1 : 0]; }

void AddMemory(TSpectrumFile& doc, RawBytes memory, int address) {
    // The length is taken before the memory is moved away; the call below could otherwise measure
    // an emptied buffer, as argument order is not fixed.
    const int length = static_cast<int>(memory.size());
    const int group = doc.AddDataBlock(standardblock, std::move(memory), length, -1, false);
    doc.SetGroupAddress(group, address);
}

// The code comes back unchanged, whether or not a message was shown.
int Finish(int code, bool showErrors, const char* const* messages, int count) {
    if (showErrors && code > 0 && code <= count) UserInterface().ShowMessage(messages[code - 1]);
    return code;
}

// Runs a reader; a read past the end that a check missed still ends as the given code.
template <typename F>
int Guarded(int fallback, F&& read) {
    // Blocks added before the exception stay in the document. Other exceptions pass through.
    try {
        return read();
    } catch (const ReadPastEnd&) {
        return fallback;
    }
}

int ReadAch(TSpectrumFile& doc, ByteReader& r) {
    // Both parts, 256 + 65536 bytes, are checked before the first block is added, so a short file
    // leaves no registers behind.
    if (!r.has(256)) return unexpectedEnd;
    const TArea h{r.view(256)};
    if (!r.has(Ram64kSize)) return unexpectedEnd;
    RawBytes memory = r.bytes(Ram64kSize);
    // The registers are 32-bit fields; each 8-bit pair is taken from the two registers' low bytes.
    // (Adding the whole words would let the byte after C', E' or L' (for L' the low byte of IX)
    // leak into B', D' or H'.)
    TSnapshotRegisters g;
    g.A = h.b(0), g.F = h.b(4);
    g.BC = h.pair(8, 12), g.DE = h.pair(16, 20), g.HL = h.pair(24, 28);
    g.PC = h.le(32), g.SP = h.le(40);
    g.R = h.b(148), g.I = h.b(190);
    g.IM = static_cast<int>(h.le32(164) & 0xFF);
    // The format gives one flip-flop here; IFF1 keeps its initial value.
    g.IFF2 = h.b(191) != 0;
    g.A_ = h.b(236), g.F_ = h.b(237);
    g.BC_ = h.pair(240, 241), g.DE_ = h.pair(244, 245), g.HL_ = h.pair(246, 247);
    g.IX = h.le(248), g.IY = h.le(252);
    AddRegisterBlocks(doc, g, false);
    doc.AddInfoBlock(borderinfo, {int64_t{h.le32(156)}}, false);
    // The image covers the full 64k from address 0, so it includes the ROM area.
    AddMemory(doc, std::move(memory), 0);
    return ok;
}

int ReadSnp(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(Ram48kSize)) return unexpectedEnd;
    // Memory comes first in this format and the 31 register bytes follow it, so it has to be read
    // before them and is held until the registers are in the document.
    RawBytes memory = r.bytes(Ram48kSize);
    if (!r.has(31)) return unexpectedEnd;
    const TArea h{r.view(31)};
    TSnapshotRegisters g;
    g.F = h.b(0), g.A = h.b(1);
    g.BC = h.le(4), g.DE = h.le(6), g.HL = h.le(8), g.PC = h.le(10), g.SP = h.le(12);
    g.IX = h.le(14), g.IY = h.le(16);
    // The flip-flops are stored inverted: 0 means enabled.
    g.IFF2 = h.b(18) == 0;
    g.IFF1 = h.b(19) == 0;
    g.IM = h.b(20), g.R = h.b(21), g.I = h.b(22);
    g.F_ = h.b(23), g.A_ = h.b(24);
    g.BC_ = h.le(25), g.DE_ = h.le(27), g.HL_ = h.le(29);
    AddRegisterBlocks(doc, g, false);
    AddMemory(doc, std::move(memory), 0x4000);
    return ok;
}

int ReadSit(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(28)) return unexpectedEnd;
    const TArea h{r.view(28)};
    if (!r.has(Ram64kSize)) return unexpectedEnd;
    RawBytes memory = r.bytes(Ram64kSize);
    TSnapshotRegisters g;
    // Registers come first here, then the 64k image. The 28 bytes end with IM and the border; no
    // flip-flop is set from them.
    g.BC = h.le(0), g.DE = h.le(2), g.HL = h.le(4), g.F = h.b(6), g.A = h.b(7);
    g.IX = h.le(8), g.IY = h.le(10), g.SP = h.le(12), g.PC = h.le(14);
    g.R = h.b(16), g.I = h.b(17);
    g.BC_ = h.le(18), g.DE_ = h.le(20), g.HL_ = h.le(22), g.F_ = h.b(24), g.A_ = h.b(25);
    g.IM = h.b(26);
    AddRegisterBlocks(doc, g, false);
    doc.AddInfoBlock(borderinfo, {int64_t{h.b(27)}}, false);
    AddMemory(doc, std::move(memory), 0);
    return ok;
}

int ReadSem(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(6)) return unexpectedEnd;
    // The length is given explicitly to compare six bytes, the leading 05h included. Taking the
    // view also moves the reader on to the memory.
    if (r.view(6) != std::string_view("\x05SPEC1", 6)) return semBadHeader;
    if (!r.has(Ram48kSize)) return unexpectedEnd;
    RawBytes memory = r.bytes(Ram48kSize);
    if (!r.has(34)) return unexpectedEnd;
    const TArea h{r.view(34)};
    TSnapshotRegisters g;
    g.F = h.b(0), g.A = h.b(1), g.BC = h.le(2), g.DE = h.le(4), g.HL = h.le(6);
    g.F_ = h.b(8), g.A_ = h.b(9), g.BC_ = h.le(10), g.DE_ = h.le(12), g.HL_ = h.le(14);
    g.PC = h.le(16), g.SP = h.le(18), g.IX = h.le(20), g.IY = h.le(22);
    // From offset 24 on the fields are two bytes apart and the low byte of each is used.
    g.I = h.b(24), g.R = h.b(26), g.IFF1 = h.b(28), g.IFF2 = h.b(30), g.IM = h.b(32);
    AddRegisterBlocks(doc, g, false);
    // The registers are already in the document at this point, but the memory is not: a file that
    // ends before these four bytes yields registers without memory.
    if (!r.has(4)) return unexpectedEnd;
    const int address = r.u16le(), value = r.u16le();
    doc.AddInfoBlock(sempokeinfo, {int64_t{address}, int64_t{value}}, false);
    int code = ok;
    // A missing speed field is reported as an early end, yet does not return at once, so the
    // memory is still added below.
    if (r.has(2)) {
        const int speed = r.u8();
        r.skip(1);
        doc.AddInfoBlock(semswitch, {std::string("Speed factor"), int64_t{speed}}, false);
    } else {
        code = unexpectedEnd;
    }
    AddMemory(doc, std::move(memory), 0x4000);
    return code;
}

// The SNX run codes: E0h..EFh n+1 literals; F0h..FFh the next byte n+1 times; below E0h a 16-bit
// count, then FFh and a byte to repeat, or any other mode byte and count literals.
size_t UnpackSnx(std::string_view s, RawBytes* out) {
    // Used twice by ReadSnx: with a null out it just counts, with a buffer it also writes.
    // SIZE_MAX stands for a cut-off code or output beyond 48k.
    size_t total = 0, i = 0;
    const size_t n = s.size();
    auto emit = [&](size_t count, const char* literal, char fill) -> bool {
        // Compared with the room left, so the sum cannot overflow: at total 49000 a count of 152
        // fits and 153 fails. This keeps total at 49152 or below.
        if (count > static_cast<size_t>(Ram48kSize) - total) return false;
        if (out) literal ? out->append(literal, count) : out->append(count, fill);
        total += count;
        return true;
    };
    while (i < n) {
        const uint8_t c = static_cast<uint8_t>(s[i++]);
        if (c >= 0xE0 && c <= 0xEF) {
            // E3h copies the next 4 bytes. The source is checked before emit, which would
            // otherwise read past its end.
            const size_t count = (c & 0x0F) + 1u;
            if (count > n - i || !emit(count, s.data() + i, 0)) return SIZE_MAX;
            i += count;
        } else if (c >= 0xF0) {
            // F4h 00h gives five zero bytes.
            if (i >= n || !emit((c & 0x0F) + 1u, nullptr, s[i])) return SIZE_MAX;
            ++i;
        } else {
            // The low count byte and the mode byte must both be present.
            if (n - i < 2) return SIZE_MAX;
            // The code byte itself is the high half of the count: 01h 00h FFh 20h gives 256 bytes
            // of 20h. The largest count, DFFFh = 57343, is above 48k and is refused by emit.
            const size_t count = c * 256u + static_cast<uint8_t>(s[i]);
            const bool fill = static_cast<uint8_t>(s[i + 1]) == 0xFF;
            i += 2;
            // A fill takes its byte from the source even when the count is 0.
            if (fill) {
                if (i >= n || !emit(count, nullptr, s[i])) return SIZE_MAX;
                ++i;
            } else {
                if (count > n - i || !emit(count, s.data() + i, 0)) return SIZE_MAX;
                i += count;
            }
        }
    }
    // This may be less than 48k; the caller has to compare it.
    return total;
}

int ReadSnx(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(43)) return snxUnexpectedEnd;
    const std::string_view header = r.view(43);
    if (header.substr(0, 4) != "XSNA") return snxBadHeader;
    if (r.atEnd()) return snxUnexpectedEnd;
    const std::string_view packed = r.rest();
    // The counting pass proves that the data is well formed and fills 48k exactly, so the result
    // of the second, writing pass needs no check.
    if (UnpackSnx(packed, nullptr) != static_cast<size_t>(Ram48kSize)) return snxBadSize;
    RawBytes memory;
    UnpackSnx(packed, &memory);

    // The registers are 27 bytes at offset 6 of the header, in SNA order; the header bytes after
    // them are not used.
    const TArea h{header.substr(6, 27)};
    TSnapshotRegisters g;
    g.I = h.b(0), g.HL_ = h.le(1), g.DE_ = h.le(3), g.BC_ = h.le(5), g.F_ = h.b(7), g.A_ = h.b(8);
    g.HL = h.le(9), g.DE = h.le(11), g.BC = h.le(13), g.IY = h.le(15), g.IX = h.le(17);
    // Unlike the SNA reader, this takes the two flip-flops from separate bits: 0 for IFF1 and 2
    // for IFF2.
    g.IFF1 = h.b(19) & 1, g.IFF2 = (h.b(19) >> 2) & 1;
    g.R = h.b(20), g.F = h.b(21), g.A = h.b(22), g.SP = h.le(23), g.IM = h.b(25);
    const int border = h.b(26);
    // The PC sits on the stack as in an SNA file: the same pop, so the same SP values are valid
    // (up to FFFEh, whose PC fills the last two bytes of RAM).
    int sp = g.SP, pc = 0;
    if (!PopStackWord(memory, sp, pc)) return snxBadStack;
    g.SP = sp;
    g.PC = pc;
    AddRegisterBlocks(doc, g, false);
    doc.AddInfoBlock(borderinfo, {int64_t{border}}, false);
    AddMemory(doc, std::move(memory), 0x4000);
    return ok;
}

int ReadSp(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(38)) return unexpectedEnd;
    const TArea h{r.view(38)};
    if (h.a.substr(0, 2) != "SP") return spBadSignature;
    const int length = h.le(2);
    // Just two sizes pass, 16384 and 49152, which also makes the division for the hardware text
    // below exact.
    if (length != RamPageSize && length != Ram48kSize) return spBadLength;
    const int start = h.le(4);
    TSnapshotRegisters g;
    g.BC = h.le(6), g.DE = h.le(8), g.HL = h.le(10), g.F = h.b(12), g.A = h.b(13);
    g.IX = h.le(14), g.IY = h.le(16), g.BC_ = h.le(18), g.DE_ = h.le(20), g.HL_ = h.le(22);
    g.F_ = h.b(24), g.A_ = h.b(25), g.R = h.b(26), g.I = h.b(27), g.SP = h.le(28), g.PC = h.le(30);
    const int border = h.b(34), flags = h.le(36);
    g.IFF1 = flags & 1, g.IFF2 = (flags >> 2) & 1;
    // Bit 3 selects IM 0 whatever bit 1 says; otherwise bit 1 chooses IM 1 or 2. Flags 07h give
    // both flip-flops set and IM 2, flags 05h the same with IM 1.
    g.IM = (flags & 8) ? 0 : 1 + ((flags >> 1) & 1);
    // The data is checked before blocks are added, so a cut-off file leaves no registers.
    if (!r.has(static_cast<size_t>(length))) return unexpectedEnd;
    RawBytes memory = r.bytes(length);
    AddRegisterBlocks(doc, g, false);
    doc.AddInfoBlock(hardwaretype, {std::to_string(length / 1024) + "k"}, false);
    doc.AddInfoBlock(borderinfo, {int64_t{border}}, false);
    doc.AddInfoBlock(spswitch, {std::string("Flashing?"), YesNo(flags & 0x20)}, false);
    AddMemory(doc, std::move(memory), start);
    return ok;
}

// The block reaches the end of the address space: 16252 + 49284 = 65536.
constexpr int ZxMemorySize = 49284;  // from 16252: the last 132 bytes of ROM and the 48 KB of RAM

bool ReadZx(TSpectrumFile& doc, ByteReader& r, const std::string& crcText, int64_t fileSize) {
    // Added here and not in LoadZXFile, unlike the other formats.
    doc.AddFileTypeBlock(zxfile, crcText, fileSize, false);
    if (!r.has(ZxMemorySize)) return false;
    RawBytes memory = r.bytes(ZxMemorySize);
    // What follows the memory tells the two kinds apart: 202 or 194 bytes. The offsets read below
    // end at 191, so they exist in both.
    const size_t rest = r.remaining();
    if (rest != 202 && rest != 194) return false;
    doc.AddInfoBlock(commonfileinfo,
                     {std::string(rest == 202 ? "KGB" : "WinSpecEm"), crcText, int64_t{fileSize}},
                     false);
    const TArea h{r.view(rest)};
    TSnapshotRegisters g;
    g.IFF1 = h.b(142) != 0;
    // Words are stored high byte first in this format, hence be() in place of le().
    g.BC = h.be(150), g.BC_ = h.be(152), g.DE = h.be(154), g.DE_ = h.be(156);
    g.HL = h.be(158), g.HL_ = h.be(160), g.IX = h.be(162), g.IY = h.be(164);
    g.I = h.b(166), g.R = h.b(167), g.A_ = h.b(171), g.A = h.b(173), g.F_ = h.b(175), g.F = h.b(177);
    g.PC = h.be(180), g.SP = h.be(184);
    const int mode = h.be(190);
    // The stored mode is not the IM number: 0 means IM 1, 1 means IM 2 and other values IM 0.
    g.IM = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    static const char* const SoundModes[3] = {"Simple", "Pitch", "ROM only"};
    // be() cannot be negative, so the upper bound alone protects the table; values from 3 up give
    // an empty text.
    const int sound = h.be(186);
    AddRegisterBlocks(doc, g, false);
    doc.AddInfoBlock(zxswitch, {std::string("Colour mode?"), YesNo(h.b(145) != 0)}, false);
    doc.AddInfoBlock(zxswitch,
                     {std::string("Sound mode"), std::string(sound < 3 ? SoundModes[sound] : "")},
                     false);
    // Either byte of the field being non-zero counts as halted.
    doc.AddInfoBlock(zxswitch, {std::string("Halted?"), YesNo(h.b(188) != 0 || h.b(189) != 0)},
                     false);
    AddMemory(doc, std::move(memory), 16252);
    return true;
}

bool ReadPrg(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(256)) return false;
    const TArea h{r.view(256)};
    if (!r.has(Ram48kSize)) return false;
    RawBytes memory = r.bytes(Ram48kSize);
    TSnapshotRegisters g;
    g.IY = h.le(220), g.IX = h.le(222), g.DE_ = h.le(224), g.BC_ = h.le(226), g.HL_ = h.le(228);
    g.F_ = h.b(230), g.A_ = h.b(231), g.DE = h.le(232), g.BC = h.le(234), g.HL = h.le(236);
    // This SP is the saved one, still below the loader's stack data; R, F, A and PC are not in the
    // header and come from memory further down.
    g.IFF2 = h.b(238) & 1, g.I = h.b(239), g.SP = h.le(240);
    // The loader's stack holds R, F, A and the PC above the saved SP: up to SP + 5, so SP FFFAh is
    // the highest whose bytes are all in RAM (the stack then ends at the top of memory, SP 0000h).
    if (g.SP < 0x4000 || g.SP > 0xFFFA) return false;
    // Looks into memory, so it must be used before that buffer is moved into the document.
    const TArea m{memory};
    // For SP 8000h the offset is 4000h: R lies at 8001h, F at 8002h, A at 8003h and PC at 8004h
    // and 8005h.
    const size_t at = static_cast<size_t>(g.SP - 0x4000);
    g.R = m.b(at + 1), g.F = m.b(at + 2), g.A = m.b(at + 3), g.PC = m.le(at + 4);
    // Drops the six bytes from the stack. The mask makes FFFAh + 6 wrap to 0.
    g.SP = (g.SP + 6) & 0xFFFF;
    AddRegisterBlocks(doc, g, false);
    AddMemory(doc, std::move(memory), 0x4000);
    return true;
}

bool ReadRaw(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(9)) return false;
    // Type, length and start take five of the nine header bytes; the other four are passed over.
    const int type = r.u8(), length = r.u16le(), start = r.u16le();
    r.skip(4);
    // The sum is formed in int and does not wrap: start 32768 with length 32768 gives 65536 and is
    // accepted, one byte more is refused. A length of 0 passes.
    if (start + length > 65536 || !r.has(static_cast<size_t>(length))) return false;
    doc.AddInfoBlock(rawswitch, {std::string("Save type"), std::to_string(type)}, false);
    AddMemory(doc, r.bytes(length), start);
    // The state of the ROM's SAVE routine, which such a file does not store.
    TSnapshotRegisters g;
    // The same values for each file: neither the type nor the start address changes them.
    g.A = 0x5F, g.F = 0x99, g.BC = 8176, g.DE = 23820, g.HL = 23822;
    g.A_ = 0, g.F_ = 0x44, g.BC_ = 6176, g.DE_ = 7, g.HL_ = 23793;
    g.IX = 980, g.IY = 23610, g.SP = 23730, g.PC = 7156, g.I = 63, g.R = 0;
    g.IM = 1, g.IFF1 = 1, g.IFF2 = 1;
    // Here the registers follow the memory, the reverse of the order in the other readers of this
    // group.
    AddRegisterBlocks(doc, g, false);
    return true;
}

// The loader is a template argument, so each instance is a plain function that fits the registry.
// The result code shrinks to success or failure; the reason has been shown by then if messages are
// on.
template <int (*Load)(TSpectrumFile&, std::string_view, const std::string&, int64_t, bool)>
bool ReadCoded(TLoadRequest& q) {
    return Load(q.doc, q.data, q.crcText, q.size, q.showErrors) == 0;
}

// For loaders without codes: showErrors is not passed on, as they have no messages to show.
template <bool (*Load)(TSpectrumFile&, std::string_view, const std::string&, int64_t)>
bool ReadPlain(TLoadRequest& q) {
    return Load(q.doc, q.data, q.crcText, q.size);
}

}  // namespace

// Gives other code the counting pass alone, with SIZE_MAX for malformed data or more than 48k.
size_t CountSnxUnpacked(std::string_view source) { return UnpackSnx(source, nullptr); }

// The type block is added outside the guarded part, so it is present whatever ReadAch returns. The
// five coded loaders after this follow the same pattern.
int LoadACHFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(achfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(readError, [&] { return ReadAch(doc, r); }), showErrors,
                  AchFileMessages, 2);
}

int LoadSNPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(snpfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(readError, [&] { return ReadSnp(doc, r); }), showErrors,
                  SnpFileMessages, 2);
}

int LoadSITFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(sitfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(readError, [&] { return ReadSit(doc, r); }), showErrors,
                  SitFileMessages, 2);
}

int LoadSEMFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(semfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(readError, [&] { return ReadSem(doc, r); }), showErrors,
                  SemFileMessages, 3);
}

// The fallback is the SNX read error, 4; the shared readError is 1, which would show the stack
// message here.
int LoadSNXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(snxfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(snxReadError, [&] { return ReadSnx(doc, r); }), showErrors,
                  SnxFileMessages, 5);
}

int LoadSPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
               int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(spfile, crcText, fileSize, true);
    ByteReader r(data);
    return Finish(Guarded(readError, [&] { return ReadSp(doc, r); }), showErrors, SpFileMessages,
                  4);
}

// Guarded works with int, so the bool travels as 1 or 0, and a read past the end gives 0, the same
// as a refused file.
bool LoadZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize) {
    ByteReader r(data);
    return Guarded(0, [&] { return ReadZx(doc, r, crcText, fileSize) ? 1 : 0; }) == 1;
}

// On failure the type block stays, but ReadPrg makes its checks first and adds no other block.
bool LoadPRGFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize) {
    doc.AddFileTypeBlock(prgfile, crcText, fileSize, true);
    ByteReader r(data);
    return Guarded(0, [&] { return ReadPrg(doc, r) ? 1 : 0; }) == 1;
}

bool LoadRAWFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 int64_t fileSize) {
    doc.AddFileTypeBlock(rawfile, crcText, fileSize, true);
    ByteReader r(data);
    return Guarded(0, [&] { return ReadRaw(doc, r) ? 1 : 0; }) == 1;
}

// The two adapters take different loader signatures, so pairing a loader with the wrong one does
// not compile. These formats get readers and no writers here.
void RegisterOtherSnapshotFormats() {
    RegisterReader(achfile, ReadCoded<LoadACHFile>);
    RegisterReader(snpfile, ReadCoded<LoadSNPFile>);
    RegisterReader(sitfile, ReadCoded<LoadSITFile>);
    RegisterReader(semfile, ReadCoded<LoadSEMFile>);
    RegisterReader(snxfile, ReadCoded<LoadSNXFile>);
    RegisterReader(spfile, ReadCoded<LoadSPFile>);
    RegisterReader(zxfile, ReadPlain<LoadZXFile>);
    RegisterReader(prgfile, ReadPlain<LoadPRGFile>);
    RegisterReader(rawfile, ReadPlain<LoadRAWFile>);
}

}  // namespace vc

/*
 * Turns a chunked ZXST snapshot into info and data blocks of a TSpectrumFile. LoadSZXFile adds the
 * file type block, then ReadSzx checks the header and walks the chunks, finding a handler by
 * four-byte id and giving it a reader confined to that chunk's body. The handlers share one
 * TSzxContext: version, machine, paging port values and the running total of inflated bytes. A
 * handler that returns false ends the load, and blocks added before it are not taken back here.
 * After the last chunk the port values decide which RAM banks are shown as paged in.
 */
#include "formats/tape/szxformat.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "model/snapshotmemory.h"

namespace vc {

// Indexed directly by the machine id byte of the header, so order and length must stay in step
// with MachinePagingKinds and MaxMachineId.
const char* const SzxMachineNames[17] = {
    "Spectrum 16k",          "Spectrum 48k",         "Spectrum 128k",
    "Spectrum +2",           "Spectrum +2A",         "Spectrum +3",
    "Spectrm +3E",           "Pentagon 128k",        "Timex Sinclair TC2048",
    "Timex Sinclair TC2068", "Scorpion ZS-256",      "Spectrum SE",
    "Timex Sinclair TS2068", "Pentagon 512k",        "Pentagon 1024k",
    "Spectrum 48k (NTSC)",   "Spectrum 128Ke",
};

namespace {

// Highest id ReadSzx accepts; this bound keeps the lookups in both 17-entry machine tables in
// range.
constexpr int MaxMachineId = 16;
// Paging kind per machine id for GetPagedBanks; id 0 (16K) has page 5 only.
constexpr uint8_t MachinePagingKinds[17] = {0, 0, 1, 1, 2, 2, 2, 5, 3, 3, 4, 8, 3, 6, 7, 0, 1};
// On this machine the third SPCR byte is reported as port EFF7h, not 1FFDh.
constexpr int Pentagon1024Id = 14;
constexpr size_t PlusDMemorySize = 8192;

// Indexed by the kind byte of KEYB and JOY; both handlers reject values above 8 first.
const char* const JoystickKinds[9] = {"Kempston",   "Fuller",   "Cursor",
                                      "Sinclair 1", "Sinclair 2", "Spectrum +/ComCom",
                                      "Timex 1",    "Timex 2",  "Disabled"};
// In this and the following tables the handler's upper limit is the last index, so a new entry
// needs the matching check raised too.
const char* const MouseKinds[3] = {"None", "AMX", "Kempston"};
const char* const MultifaceModels[2] = {"Multiface 128", "Multiface 3"};
const char* const BetaDiskKinds[4] = {"TRD", "SCL", "FDI", "UDI"};
const char* const PlusDDiskKinds[4] = {"MGT", "IMG", "Real disk floppy A:", "Real disk floppy B:"};
const char* const PlusDRomKinds[3] = {"G+ DOS", "Uni-DOS", "Custom ROM"};
const char* const GsModels[2] = {"General Sound 128KB", "General Sound 512KB"};

// State of one load, created in ReadSzx and passed to each handler in file order.
struct TSzxContext {
    TSpectrumFile& doc;
    // Keyboard depends on the version, because the length of its chunk differs in 1.0.
    int major = 0;
    int minor = 0;
    int machine = 0;
    // Stays 0 without an SPCR chunk. It is read only after the chunk loop, so SPCR may stand
    // before or after the RAM pages.
    uint8_t port7ffd = 0;
    uint8_t port1ffd = 0;  // or EFF7h on a Pentagon 1024
    size_t inflated = 0;   // bytes inflated so far, against SzxMaxInflatedTotal
};

using THandler = bool (*)(TSzxContext&, ByteReader&);

// Takes a masked flag as bool, so any set bit, 32 as well as 1, selects index 1.
std::string YesNo(bool value) { return NoYesTexts[value ? 1 : 0]; }
TBlockArg Num(int64_t value) { return TBlockArg(value); }
TBlockArg Text(std::string text) { return TBlockArg(std::move(text)); }

// Leading and trailing characters up to the space (zero bytes too) removed.
std::string Trimmed(std::string_view text) {
    // The kept part is [first, last); text made only of padding ends with first == last and gives
    // an empty string. The casts matter where char is signed: a byte of 80h or more would compare
    // as negative and be stripped.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<uint8_t>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<uint8_t>(text[last - 1]) <= ' ') --last;
    return std::string(text.substr(first, last - first));
}

void AddSwitch(TSzxContext& c, const std::string& label, const std::string& value) {
    c.doc.AddInfoBlock(szxswitch, {label, value}, false);
}

void AddWithData(TSzxContext& c, blocktypes type, const TBlockArgs& args, RawBytes data) {
    // Taken before the move, since a moved-from buffer no longer has a dependable size.
    const int length = static_cast<int>(data.size());
    c.doc.AddBlock(type, args, std::move(data), length, -1, false);
}

// Stands for "no expected size"; Inflate then falls back to the chunk cap.
constexpr size_t AnySize = SIZE_MAX;

// Inflates a zlib stream whose result must be exactly `exact` bytes long, or of any size up to the
// chunk cap; either way the file's total stays under SzxMaxInflatedTotal.
bool Inflate(TSzxContext& c, std::string_view source, size_t exact, RawBytes& out) {
    // Cannot wrap: each successful call adds at most its own limit, which is never above the
    // budget left at that time.
    const size_t budget = SzxMaxInflatedTotal - c.inflated;
    const size_t limit = std::min(exact != AnySize ? exact : SzxMaxInflatedChunk, budget);
    // True only when the expected size is above the remaining budget. With 10000 bytes left and
    // 16384 expected, limit is 10000 and the call fails before zlib is started.
    if (exact != AnySize && exact > limit) return false;
    // Zeroing leaves the allocator hooks null, which makes zlib use its own defaults; inflateInit
    // also looks at the input fields.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out.clear();
    // zlib's input pointer is not const by default, but inflate does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    z.avail_in = static_cast<uInt>(source.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const size_t produced = sizeof buffer - z.avail_out;
        // Checked before appending, so out never grows past the limit. A tiny stream that expands
        // enormously is stopped after at most one buffer too many.
        if (out.size() + produced > limit) {
            status = Z_DATA_ERROR;
            break;
        }
        out.append(buffer, produced);
        // A truncated stream leaves here: zlib can make no progress, or has used up its input
        // without output. The status is then not Z_STREAM_END, so the result is refused below.
        if (status == Z_BUF_ERROR || (status == Z_OK && produced == 0 && z.avail_in == 0)) break;
    }
    // The breaks above lead here as well, so zlib's state is released before the result is judged.
    inflateEnd(&z);
    // Z_STREAM_END means the stream was complete and its checksum matched. Input bytes behind the
    // end of the stream are ignored.
    if (status != Z_STREAM_END) return false;
    // Catches results that are too short; longer ones already failed against the limit.
    if (exact != AnySize && out.size() != exact) return false;
    // Failed calls are not counted, which is enough because their callers give up the whole load.
    c.inflated += out.size();
    return true;
}

// The rest of a chunk, inflated when compressed.
bool Payload(TSzxContext& c, ByteReader& b, bool compressed, size_t exact, RawBytes& out) {
    // Consumes everything that is left, so the caller must have read all its header fields first,
    // and a body with two payloads must be split beforehand.
    std::string_view rest = b.view(b.remaining());
    // The expected size applies to this path; stored bytes are taken at the length they have.
    if (compressed) return Inflate(c, rest, exact, out);
    out.assign(rest);
    return true;
}

// Reads 29 bytes whose order is the file layout, so the statements must not be rearranged; the
// comma operators keep the reads in sequence. Shared by the Z80R and GS chunks, whose length
// checks include these 29 bytes.
TSnapshotRegisters ReadZ80Registers(ByteReader& b) {
    TSnapshotRegisters r;
    // The pair is little-endian with F first: bytes 44h 12h give AF = 1244h, so A = 12h and F =
    // 44h.
    const int af = b.u16le();
    r.A = af >> 8, r.F = af & 0xFF;
    r.BC = b.u16le(), r.DE = b.u16le(), r.HL = b.u16le();
    const int af_ = b.u16le();
    r.A_ = af_ >> 8, r.F_ = af_ & 0xFF;
    r.BC_ = b.u16le(), r.DE_ = b.u16le(), r.HL_ = b.u16le();
    r.IX = b.u16le(), r.IY = b.u16le(), r.SP = b.u16le(), r.PC = b.u16le();
    r.I = b.u8(), r.R = b.u8(), r.IFF1 = b.u8(), r.IFF2 = b.u8(), r.IM = b.u8();
    return r;
}

bool Creator(TSzxContext& c, ByteReader& b) {
    // 32 bytes of padded name and two 16-bit version numbers. Whatever follows them becomes the
    // data of the block.
    if (!b.has(36)) return false;
    std::string name = Trimmed(b.view(32));
    const int major = b.u16le(), minor = b.u16le();
    AddWithData(c, szxcreatorblock, {name, std::to_string(major) + "." + std::to_string(minor)},
                b.bytes(b.remaining()));
    return true;
}

bool Z80Regs(TSzxContext& c, ByteReader& b) {
    // 29 register bytes, 4 of cycles, then hold, flags and a 16-bit value: 37.
    if (!b.has(37)) return false;
    TSnapshotRegisters r = ReadZ80Registers(b);
    const uint32_t cycles = b.u32le();
    const int hold = b.u8(), flags = b.u8(), memptr = b.u16le();
    AddRegisterBlocks(c.doc, r, false);
    AddSwitch(c, "Cycles start", std::to_string(cycles));
    AddSwitch(c, "Hold interrupt req. cycles", std::to_string(hold));
    AddSwitch(c, "Last instruction EI?", YesNo(flags & 1));
    AddSwitch(c, "Last instruction HALT?", YesNo(flags & 2));
    // Only the low byte is shown: 1234h is listed as 52.
    AddSwitch(c, "bit x,(hl) register", std::to_string(memptr & 0xFF));
    return true;
}

bool SpecRegs(TSzxContext& c, ByteReader& b) {
    // Eight bytes are required although four are read; the rest is dropped with the chunk's
    // reader.
    if (!b.has(8)) return false;
    const int border = b.u8();
    // Both port values are also kept in the context, where ReadSzx uses them to find the paged
    // banks.
    c.port7ffd = b.u8();
    c.port1ffd = b.u8();
    const int portfe = b.u8();
    c.doc.AddInfoBlock(borderinfo, {Num(border)}, false);
    c.doc.AddInfoBlock(out7ffdinfo, {Num(c.port7ffd)}, false);
    // The same byte belongs to a different port on a Pentagon 1024, so only the block type
    // changes.
    c.doc.AddInfoBlock(c.machine == Pentagon1024Id ? outeff7info : out1ffdinfo, {Num(c.port1ffd)},
                       false);
    c.doc.AddInfoBlock(szxoutfeinfo, {Num(portfe)}, false);
    return true;
}

bool RamPage(TSzxContext& c, ByteReader& b) {
    if (!b.has(3)) return false;
    const int flags = b.u16le(), page = b.u8();
    // Refused before any data is inflated or copied.
    if (page > MaxRamPage) return false;
    RawBytes data;
    // Both branches yield exactly RamPageSize bytes or fail; surplus bytes behind a stored page
    // are left unread.
    if (flags & 1) {
        if (!Inflate(c, b.rest(), RamPageSize, data)) return false;
    } else {
        if (!b.has(RamPageSize)) return false;
        data = b.bytes(RamPageSize);
    }
    AddRamPageBlock(c.doc, page, std::move(data));
    return true;
}

bool Ay(TSzxContext& c, ByteReader& b) {
    // Flags, selected register and 16 register values.
    if (!b.has(18)) return false;
    const int flags = b.u8(), selected = b.u8();
    TBlockArgs regs;
    for (int i = 0; i < 16; ++i) regs.push_back(Num(b.u8()));
    AddSwitch(c, "Fuller Box emulation?", YesNo(flags & 1));
    AddSwitch(c, "Melodik Soundbox emulation?", YesNo(flags & 2));
    c.doc.AddInfoBlock(ayregsinfo, regs, false);
    AddSwitch(c, "Selected AY register", std::to_string(selected));
    return true;
}

bool Keyboard(TSzxContext& c, ByteReader& b) {
    // Version 1.0 files end this chunk after the flags, without a joystick byte; the text
    // "Default" is then reported.
    const bool shortForm = c.major == 1 && c.minor == 0;
    if (!b.has(shortForm ? 4 : 5)) return false;
    const uint32_t flags = b.u32le();
    std::string joystick = "Default";
    if (!shortForm) {
        const int kind = b.u8();
        if (kind > 8) return false;
        joystick = JoystickKinds[kind];
    }
    c.doc.AddInfoBlock(szxkeyboardspecialinfo, {YesNo(flags & 1), joystick}, false);
    return true;
}

bool Joystick(TSzxContext& c, ByteReader& b) {
    if (!b.has(6)) return false;
    const uint32_t flags = b.u32le();
    const int one = b.u8(), two = b.u8();
    // Both kinds are checked before a block is added, so a bad second one does not leave player 1
    // alone in the document.
    if (one > 8 || two > 8) return false;
    c.doc.AddInfoBlock(szxjoystickspecialinfo, {Text(JoystickKinds[one]), Text("Player 1")}, false);
    c.doc.AddInfoBlock(szxjoystickspecialinfo, {Text(JoystickKinds[two]), Text("Player 2")}, false);
    AddSwitch(c, "- Always port 31?", YesNo(flags & 1));
    return true;
}

bool Multiface(TSzxContext& c, ByteReader& b) {
    if (!b.has(2)) return false;
    const int model = b.u8(), flags = b.u8();
    if (model > 1) return false;
    RawBytes ram;
    // Bit 1 says whether the RAM is compressed. No size is expected, so the chunk cap and the
    // file's total are the bounds.
    if (!Payload(c, b, flags & 2, AnySize, ram)) return false;
    AddWithData(c, szxmultifaceblock,
                {Text(MultifaceModels[model]), YesNo(flags & 1), YesNo(flags & 4), YesNo(flags & 8),
                 YesNo(flags & 16), YesNo(flags & 32)},
                std::move(ram));
    return true;
}

bool Microspeech(TSzxContext& c, ByteReader& b) {
    if (!b.has(1)) return false;
    const int paged = b.u8();
    // Strictly 0 or 1; other values fail the load.
    if (paged > 1) return false;
    c.doc.AddInfoBlock(szxmicrospeechinfo, {YesNo(paged)}, false);
    return true;
}

bool SpecDrum(TSzxContext& c, ByteReader& b) {
    if (!b.has(1)) return false;
    c.doc.AddInfoBlock(szxspecdruminfo, {Num(b.u8())}, false);
    return true;
}

bool Tape(TSzxContext& c, ByteReader& b) {
    if (!b.has(28)) return false;
    const int current = b.u16le(), flags = b.u16le();
    const uint32_t uncompressed = b.u32le(), stored = b.u32le();
    const std::string extension = Trimmed(b.view(16));
    // The stored length must account for the rest of the chunk exactly, for a linked name as well
    // as for an embedded tape.
    if (b.remaining() != stored) return false;
    // With bit 0 clear the rest is the name of a linked file, and the block carries no data.
    if (!(flags & 1)) {
        c.doc.AddBlock(szxlinkedtapeblock, {Trimmed(b.rest()), Num(current)}, std::nullopt, -1, -1,
                       false);
        return true;
    }
    RawBytes data;
    // The claimed size becomes the exact size for inflating, so a wrong or excessive claim fails
    // instead of being believed.
    if (!Payload(c, b, flags & 2, uncompressed, data)) return false;
    AddWithData(c, szxembeddedtapeblock, {extension, Num(current)}, std::move(data));
    return true;
}

bool Microdrive(TSzxContext& c, ByteReader& b) {
    // Two skipped bytes, two single bytes, two 16-bit values and four skipped bytes; the rest is
    // the name.
    if (!b.has(12)) return false;
    b.skip(2);
    const int cartridge = b.u8(), running = b.u8(), position = b.u16le(), preamble = b.u16le();
    b.skip(4);
    c.doc.AddInfoBlock(szxlinkedcartridgeblock,
                       {Trimmed(b.rest()), Num(cartridge), YesNo(running != 0), Num(position),
                        Num(preamble)},
                       false);
    return true;
}

bool Disk(TSzxContext& c, ByteReader& b) {
    // The drive number stands between two skipped fields, and the file name takes the rest.
    if (!b.has(7)) return false;
    b.skip(2);
    const int drive = b.u8();
    b.skip(4);
    c.doc.AddInfoBlock(szxlinkeddskblock, {Trimmed(b.rest()), Num(drive)}, false);
    return true;
}

bool Interface2(TSzxContext& c, ByteReader& b) {
    if (!b.has(4)) return false;
    const uint32_t stored = b.u32le();
    // Unlike in a TAPE chunk, bytes behind the stored length are allowed and ignored.
    if (stored > b.remaining()) return false;
    RawBytes rom;
    // There is no compression flag here: the cartridge ROM is always read as a zlib stream and
    // must fill RamPageSize.
    if (!Inflate(c, b.view(stored), RamPageSize, rom)) return false;
    c.doc.AddDataBlock(szxinterface2block, std::move(rom), RamPageSize, -1, false);
    return true;
}

bool Mouse(TSzxContext& c, ByteReader& b) {
    if (!b.has(7)) return false;
    const int kind = b.u8();
    if (kind > 2) return false;
    TBlockArgs args{Text(MouseKinds[kind])};
    for (int i = 0; i < 6; ++i) args.push_back(Num(b.u8()));
    c.doc.AddInfoBlock(szxmouseinfo, args, false);
    return true;
}

bool Rom(TSzxContext& c, ByteReader& b) {
    if (!b.has(6)) return false;
    const int flags = b.u16le();
    const uint32_t size = b.u32le();
    RawBytes rom;
    // A compressed ROM must inflate to exactly the size given in the header.
    if (!Payload(c, b, flags & 1, size, rom)) return false;
    AddWithData(c, romblock, {}, std::move(rom));
    return true;
}

bool Interface1(TSzxContext& c, ByteReader& b) {
    // Flags, drive count, 35 skipped bytes and the ROM size.
    if (!b.has(40)) return false;
    const int flags = b.u16le(), drives = b.u8();
    b.skip(35);
    const int romSize = b.u16le();
    const TBlockArgs args{Num(drives), YesNo(flags & 4), YesNo(flags & 1)};
    // A ROM needs both a nonzero size and bytes to read; otherwise the same block is added without
    // data.
    if (b.remaining() > 0 && romSize != 0) {
        RawBytes rom;
        if (!Payload(c, b, flags & 2, static_cast<size_t>(romSize), rom)) return false;
        AddWithData(c, szxinterface1block, args, std::move(rom));
    } else {
        c.doc.AddBlock(szxinterface1block, args, std::nullopt, -1, -1, false);
    }
    return true;
}

bool Printer(TSzxContext& c, ByteReader& b) {
    if (!b.has(2)) return false;
    AddSwitch(c, "ZX Printer Emulation?", YesNo(b.u16le() & 1));
    return true;
}

bool Plus3(TSzxContext& c, ByteReader& b) {
    if (!b.has(2)) return false;
    const int drives = b.u8(), motor = b.u8();
    c.doc.AddInfoBlock(szxplus3info, {Num(drives), YesNo(motor != 0)}, false);
    return true;
}

bool TimexRegs(TSzxContext& c, ByteReader& b) {
    if (!b.has(2)) return false;
    const int f4 = b.u8(), ff = b.u8();
    c.doc.AddInfoBlock(szxtimexCLDregsinfo, {Num(f4), Num(ff)}, false);
    return true;
}

// Shared by the Beta 128 and +D handlers, which test different flag bits for it.
std::string SeekText(bool higher) {
    return higher ? "Towards higher cylinders" : "Towards lower cylinders";
}

bool Beta128(TSzxContext& c, ByteReader& b) {
    if (!b.has(10)) return false;
    const uint32_t flags = b.u32le();
    TBlockArgs args{YesNo(flags & 1), YesNo(flags & 2), YesNo(flags & 4), YesNo(flags & 8),
                    SeekText(flags & 16)};
    for (int i = 0; i < 6; ++i) args.push_back(Num(b.u8()));
    // Bit 1 is also shown in the arguments above; when clear, no ROM is looked for and the block
    // has no data.
    if (!(flags & 2)) {
        c.doc.AddBlock(szxbeta128block, args, std::nullopt, -1, -1, false);
        return true;
    }
    RawBytes rom;
    if (!Payload(c, b, flags & 32, RamPageSize, rom)) return false;
    AddWithData(c, szxbeta128block, args, std::move(rom));
    return true;
}

// BDSK and PDSK: a linked disk file or an embedded disk image.
bool DiskChunk(TSzxContext& c, ByteReader& b, const char* const* kinds, blocktypes linked,
               blocktypes embedded) {
    if (!b.has(7)) return false;
    const uint32_t flags = b.u32le();
    const int drive = b.u8(), cylinder = b.u8(), kind = b.u8();
    // One limit serves both callers, so both kind tables must have four entries.
    if (kind > 3) return false;
    if (!(flags & 1)) {
        std::string_view name = b.rest();
        // The name ends at the first zero byte, and anything behind it is dropped: "A.TRD", zero,
        // "xx" gives "A.TRD". Trimmed alone would keep the inner zero. Without a zero, find
        // returns npos and the whole rest is kept.
        name = name.substr(0, name.find('\0'));
        c.doc.AddInfoBlock(linked,
                           {Trimmed(name), Num(drive), Num(cylinder), Text(kinds[kind]),
                            YesNo(flags & 4)},
                           false);
        return true;
    }
    RawBytes image;
    if (!Payload(c, b, flags & 2, AnySize, image)) return false;
    AddWithData(c, embedded, {Num(drive), Num(cylinder), Text(kinds[kind]), YesNo(flags & 4)},
                std::move(image));
    return true;
}

bool BetaDisk(TSzxContext& c, ByteReader& b) {
    return DiskChunk(c, b, BetaDiskKinds, szxlinkedbeta128diskblock, szxembeddedbeta128diskblock);
}

bool PlusDDisk(TSzxContext& c, ByteReader& b) {
    return DiskChunk(c, b, PlusDDiskKinds, szxlinkedplusdiskblock, szxembeddedplusdiskblock);
}

bool GeneralSound(TSzxContext& c, ByteReader& b) {
    // Model, page, eight channel bytes, flags, 29 register bytes, 4 of cycles and two single
    // bytes: 46.
    if (!b.has(46)) return false;
    const int model = b.u8(), upper = b.u8();
    if (model > 1) return false;
    TBlockArgs a, v;
    // Outputs come first in the file and volumes second, but their blocks are added the other way
    // round.
    for (int i = 0; i < 4; ++i) a.push_back(Num(b.u8()));
    for (int i = 0; i < 4; ++i) v.push_back(Num(b.u8()));
    const int flags = b.u8();
    TSnapshotRegisters r = ReadZ80Registers(b);
    const uint32_t cycles = b.u32le();
    const int hold = b.u8(), bitreg = b.u8();
    AddSwitch(c, "GS Model", GsModels[model]);
    AddSwitch(c, "- ROM/RAM page", std::to_string(upper));
    AddSwitch(c, "- Cycles start", std::to_string(cycles));
    AddSwitch(c, "- Hold interrupt req. cycles", std::to_string(hold));
    AddSwitch(c, "- Last instruction EI?", YesNo(flags & 1));
    AddSwitch(c, "- Last instruction HALT?", YesNo(flags & 2));
    AddSwitch(c, "- bit x,(hl) register", std::to_string(bitreg));
    c.doc.AddInfoBlock(szxgschannelvolumes, v, false);
    c.doc.AddInfoBlock(szxgschanneloutputs, a, false);
    // Uses the same block types as the main Z80; the GS switches added before it show which
    // processor is meant.
    AddRegisterBlocks(c.doc, r, false);
    // Bit 6 says that a ROM follows and bit 7 that it is compressed.
    if (flags & 0x40) {
        RawBytes rom;
        if (!Payload(c, b, flags & 0x80, AnySize, rom)) return false;
        AddWithData(c, szxgeneralsoundblock, {}, std::move(rom));
    }
    return true;
}

// GSRP, ATRP, CFRP: a numbered RAM page of a peripheral.
bool PeripheralPage(TSzxContext& c, ByteReader& b, blocktypes type) {
    if (!b.has(3)) return false;
    const int flags = b.u16le(), page = b.u8();
    RawBytes data;
    if (!Payload(c, b, flags & 1, AnySize, data)) return false;
    // The page number is only displayed, never used as an index, so it is not limited here.
    AddWithData(c, type, {Num(page)}, std::move(data));
    return true;
}

bool GsPage(TSzxContext& c, ByteReader& b) { return PeripheralPage(c, b, szxgeneralsoundrampage); }
bool AtaspPage(TSzxContext& c, ByteReader& b) { return PeripheralPage(c, b, szxZXATASPrampage); }
bool CfPage(TSzxContext& c, ByteReader& b) { return PeripheralPage(c, b, szxcompactflashrampage); }

bool Covox(TSzxContext& c, ByteReader& b) {
    // Four bytes must be present, though only the first is used.
    if (!b.has(4)) return false;
    c.doc.AddInfoBlock(szxcovoxinfo, {Num(b.u8())}, false);
    return true;
}

bool CompactFlash(TSzxContext& c, ByteReader& b) {
    if (!b.has(4)) return false;
    const int flags = b.u16le(), control = b.u8(), pages = b.u8();
    c.doc.AddInfoBlock(szxcompactflash, {YesNo(flags & 1), Num(control), Num(pages)}, false);
    return true;
}

// The body is not read: the presence of the chunk is the whole information.
bool SimpleIde(TSzxContext& c, ByteReader&) {
    c.doc.AddPlainBlock(szxsimpleideinfo, false);
    return true;
}

bool PlusD(TSzxContext& c, ByteReader& b) {
    // Three 32-bit fields, ROM kind, control, drive count and four more bytes: 19.
    if (!b.has(19)) return false;
    const uint32_t flags = b.u32le(), ramSize = b.u32le(), romSize = b.u32le();
    const int romKind = b.u8();
    if (romKind > 2) return false;
    TBlockArgs args{YesNo(flags & 1), Text(PlusDRomKinds[romKind]), SeekText(flags & 4)};
    // Read in file order, but passed on with the drive count first.
    const int control = b.u8(), drives = b.u8();
    args.push_back(Num(drives));
    args.push_back(Num(control));
    for (int i = 0; i < 4; ++i) args.push_back(Num(b.u8()));
    // Summed in 64 bits: two 32-bit sizes cannot wrap around to the chunk's length.
    if (uint64_t{ramSize} + uint64_t{romSize} != b.remaining()) return false;
    // One flag covers both the RAM and the ROM part.
    const bool compressed = flags & 2;
    // Payload takes all that remains, so the RAM gets its own reader; given b, it would swallow
    // the ROM too. Afterwards b stands at the ROM.
    ByteReader ramPart = b.sub(ramSize);
    RawBytes ram;
    if (!Payload(c, ramPart, compressed, PlusDMemorySize, ram)) return false;
    AddWithData(c, szxplusdinfo, args, std::move(ram));
    // Only a custom ROM is read; for the two named systems any ROM bytes are counted in the check
    // above but left unread.
    if (romKind == 2 && romSize != 0) {
        RawBytes rom;
        if (!Payload(c, b, compressed, PlusDMemorySize, rom)) return false;
        AddWithData(c, szxplusdromblock, {}, std::move(rom));
    }
    return true;
}

bool Zxatasp(TSzxContext& c, ByteReader& b) {
    if (!b.has(8)) return false;
    const int flags = b.u16le();
    TBlockArgs args{YesNo(flags & 1), YesNo(flags & 2)};
    for (int i = 0; i < 6; ++i) args.push_back(Num(b.u8()));
    c.doc.AddInfoBlock(szxZXATASPblock, args, false);
    return true;
}

bool Dock(TSzxContext& c, ByteReader& b) {
    if (!b.has(3)) return false;
    const int flags = b.u16le(), page = b.u8();
    RawBytes data;
    if (!Payload(c, b, flags & 1, AnySize, data)) return false;
    // Bit 2 decides between DOCK and EXROM; like the other peripheral pages, the data may have any
    // size up to the cap.
    AddWithData(c, szxtimexrampage,
                {YesNo(flags & 2), Text((flags & 4) ? "DOCK bank" : "EXROM bank"), Num(page)},
                std::move(data));
    return true;
}

bool Palette(TSzxContext& c, ByteReader& b) {
    // Flags, current register and 64 palette bytes; the palette block is added ahead of the
    // register block.
    if (!b.has(66)) return false;
    const int flags = b.u8(), current = b.u8();
    c.doc.AddDataBlock(ulapluspalette, b.bytes(64), 64, -1, false);
    c.doc.AddInfoBlock(ulaplusreginfo, {YesNo(flags & 1), Num(current)}, false);
    return true;
}

// Built once, on the first call. std::less<> lets find take a string_view without creating a
// string.
const std::map<std::string, THandler, std::less<>>& Handlers() {
    // The explicit length 4 keeps the zero padding of short ids. Built from the literal alone,
    // "AY\0\0" would become the two-character "AY" and never match the four bytes read from the
    // file.
    static const std::map<std::string, THandler, std::less<>> table = {
        {std::string("CRTR", 4), Creator},       {std::string("Z80R", 4), Z80Regs},
        {std::string("SPCR", 4), SpecRegs},      {std::string("RAMP", 4), RamPage},
        {std::string("AY\0\0", 4), Ay},          {std::string("KEYB", 4), Keyboard},
        {std::string("JOY\0", 4), Joystick},     {std::string("MFCE", 4), Multiface},
        {std::string("USPE", 4), Microspeech},   {std::string("DRUM", 4), SpecDrum},
        {std::string("TAPE", 4), Tape},          {std::string("MDRV", 4), Microdrive},
        {std::string("DSK\0", 4), Disk},         {std::string("IF2R", 4), Interface2},
        {std::string("AMXM", 4), Mouse},         {std::string("ROM\0", 4), Rom},
        {std::string("IF1\0", 4), Interface1},   {std::string("ZXPR", 4), Printer},
        {std::string("+3\0\0", 4), Plus3},       {std::string("SCLD", 4), TimexRegs},
        {std::string("B128", 4), Beta128},       {std::string("BDSK", 4), BetaDisk},
        {std::string("GS\0\0", 4), GeneralSound}, {std::string("GSRP", 4), GsPage},
        {std::string("ATRP", 4), AtaspPage},     {std::string("CFRP", 4), CfPage},
        {std::string("COVX", 4), Covox},         {std::string("ZXCF", 4), CompactFlash},
        {std::string("SIDE", 4), SimpleIde},     {std::string("PLSD", 4), PlusD},
        {std::string("PDSK", 4), PlusDDisk},     {std::string("ZXAT", 4), Zxatasp},
        {std::string("DOCK", 4), Dock},          {std::string("PLTT", 4), Palette},
    };
    return table;
}

bool ReadSzx(TSpectrumFile& doc, ByteReader& r, TProgress* progress) {
    // The length is tested first, so view is not called on a shorter file.
    if (!r.has(8) || r.view(4) != "ZXST") return false;
    TSzxContext c{doc};
    c.major = r.u8();
    c.minor = r.u8();
    c.machine = r.u8();
    r.skip(1);
    // Must come before the name lookup below and the paging lookup at the end.
    if (c.machine > MaxMachineId) return false;
    doc.AddInfoBlock(commonversioninfo, {std::to_string(c.major) + "." + std::to_string(c.minor)},
                     false);
    doc.AddInfoBlock(hardwaretype, {std::string(SzxMachineNames[c.machine])}, false);
    if (progress) progress->SetMax(static_cast<int64_t>(r.size()));

    // The chunks must fill the file exactly: one to seven bytes left over cannot hold a chunk
    // header and fail the load.
    while (!r.atEnd()) {
        if (!r.has(8)) return false;
        const std::string_view id = r.view(4);
        // The size is unsigned: one that passes the end of the file (or would be negative as a
        // signed value) ends the read instead of seeking backwards.
        const uint32_t size = r.u32le();
        if (size > r.remaining()) return false;
        // Moves r past the whole body at once. A handler that reads less, as SpecRegs does with 4
        // of its 8 bytes, therefore cannot shift the start of the next chunk.
        ByteReader body = r.sub(size);
        const auto found = Handlers().find(id);
        bool ok;
        if (found != Handlers().end()) {
            ok = found->second(c, body);
        } else {
            // An unknown id is noted in the document and its body skipped, so one unfamiliar chunk
            // does not fail the load.
            AddSwitch(c, "Unknown block", Trimmed(id));
            ok = true;
        }
        // The caller may pass no progress object.
        if (progress) progress->SetPosition(static_cast<int64_t>(r.position()));
        if (!ok) return false;
    }

    // The 16K machine has no paging, so its single page is used directly.
    if (c.machine == 0) {
        RamPageToDataBlock(doc, 5, true);
    } else {
        TPagedBanks banks;
        // Runs after the loop because the ports and the RAM pages can come in any order. When no
        // banks result, the paged block is left out and the load still succeeds.
        if (GetPagedBanks(MachinePagingKinds[c.machine], c.port7ffd, c.port1ffd, banks))
            AddPagedBanksBlock(doc, banks);
    }
    return true;
}

// Adapter that unpacks a load request, giving LoadSZXFile the signature RegisterReader expects.
bool ReadSzxRequest(TLoadRequest& request) {
    return LoadSZXFile(request.doc, request.data, request.crcText, request.progress, request.size);
}

}  // namespace

bool LoadSZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 TProgress* progress, int64_t fileSize) {
    // Added before the content is checked, so the file type is in the document even when the load
    // fails.
    doc.AddFileTypeBlock(szxfile, crcText, fileSize, true);
    ByteReader r(data);
    // A read past the end of a reader becomes an ordinary failure; other exceptions pass through
    // to the caller.
    try {
        return ReadSzx(doc, r, progress);
    } catch (const ReadPastEnd&) {
        return false;
    }
}

// Connects the szxfile type with its reader, so it has to run before a load by registered type can
// reach this code.
void RegisterSzxFormat() { RegisterReader(szxfile, ReadSzxRequest); }

}  // namespace vc

/*
 * Decodes Z80 snapshots and SLT files into document blocks for registers, hardware state, memory
 * and level data. LoadZ80File and LoadSLTFile add the file type block, run a reader over one
 * ByteReader and turn ReadPastEnd into an error code. Z80Version looks ahead in the header; then
 * ReadZ80v1File takes one 48 KB image, or ReadZ80v23File goes through the extra header to
 * ReadZ80Pages. ReadSlt reuses the version 2 and 3 path and needs it to stop exactly at the SLT
 * signature. Unpack does the expanding, in these readers once to check the size and once to write.
 */
#include "formats/tape/z80format.h"

#include <algorithm>
#include <set>
#include <vector>

#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "model/snapshotmemory.h"

namespace vc {

const char* const Z80FileMessages[5] = {
    "File read error!",
    "Unexpected end of file!",
    "Unpacking error!",
    "File decoding error!",
    "RAM pages do not match to model!",
};

const char* const SltFileMessages[5] = {
    "File read error!",
    "Unexpected end of file!",
    "Cannot read included Z80 snapshot!",
    "Uncompressing error!",
    "Invalid signature!",
};

const char* const Z80HardwareNames[26] = {
    "Invalid",
    "Spectrum 16k",
    "Spectrum 48k",
    "Spectrum 128k",
    "Spectrum +2",
    "Spectrum +2A",
    "Spectrum +3",
    "Pentagon 128k",
    "Scorpion 256k",
    "Spectrum 16k + IF1",
    "Spectrum 48k + IF1",
    "Spectrum 128k + IF1",
    "Spectrum +2 + IF1",
    "Spectrum +2A + IF1",
    "Spectrum +3 + IF1",
    "Spectrum 16k + M.G.T.",
    "Spectrum 48k + M.G.T.",
    "Spectrum 128k + M.G.T.",
    "Spectrum +2 + M.G.T.",
    "Spectrum 2A + M.G.T.",
    "Spectrum 3 + M.G.T.",
    "Didaktik+Kompakt",
    "SamRam",
    "Timex TC2048",
    "Timex TC2068",
    "Timex TS2068",
};

namespace {

enum : int {
    z80Ok = 0,
    z80ReadError = 1,
    z80UnexpectedEnd = 2,
    z80UnpackError = 3,
    z80DecodeError = 4,
    z80PagesDoNotMatch = 5,
};

enum : int {
    sltOk = 0,
    sltReadError = 1,
    sltUnexpectedEnd = 2,
    sltNoSnapshot = 3,
    sltUncompressError = 4,
    sltBadSignature = 5,
};

constexpr int MainHeaderSize = 30;
constexpr int MaxExtraHeader = 55;
// A file holds at most one page per RAM page block type; more is not a snapshot.
constexpr size_t MaxPages = MaxRamPage + 1;
// SLT level data is loaded into the Spectrum's memory; anything far larger is not level data.
constexpr size_t MaxSltEntrySize = 16 * 1024 * 1024;
// What follows the snapshot in an SLT file. As a page header it would be a page of stored length
// 0, which no page can be, so it always ends the pages.
constexpr std::string_view SltSignature("\0\0\0SLT", 6);

// Z80HardwareModels: [hardware byte][version 3 ? 2 : 0 + modify bit].
constexpr uint8_t HardwareModels[16][4] = {
    {2, 1, 2, 1},     {10, 9, 10, 9},   {22, 22, 22, 22}, {3, 4, 16, 15},
    {11, 12, 3, 4},   {11, 12, 11, 12}, {17, 18, 17, 18}, {6, 5, 6, 5},
    {6, 5, 6, 5},     {7, 7, 7, 7},     {8, 8, 8, 8},     {21, 21, 21, 21},
    {4, 4, 4, 4},     {5, 5, 5, 5},     {23, 23, 23, 23}, {24, 24, 24, 24},
};

// Indexed by bits 6-7 of header byte 29; the version 3 texts differ only at index 2.
const char* const JoystickNames12[4] = {"Cursor/Protek/AGF", "Kempston", "Sinclair 2 left",
                                        "Sinclair 2 right"};
const char* const JoystickNames3[4] = {"Cursor/Protek/AGF", "Kempston", "User defined",
                                       "Sinclair 2 right"};

// The result indexes Z80HardwareNames, with 0 for a hardware byte outside the table. Hardware byte
// 4 without the modify bit shows why the version matters: version 2 takes column 0 and gives 11,
// Spectrum 128k + IF1, while version 3 takes column 2 and gives 3, Spectrum 128k.
int HardwareModel(int version, uint8_t hardware, bool modify) {
    if (hardware == 128) return 25;
    if (hardware > 15) return 0;
    return HardwareModels[hardware][(version == 3 ? 2 : 0) + (modify ? 1 : 0)];
}

uint8_t PagingKind(int model) {
    switch (model) {
        case 3: case 4: case 11: case 12: case 17: case 18: return 1;
        case 5: case 6: case 13: case 14: case 19: case 20: return 2;
        case 7: return 5;
        case 8: return 4;
        case 23: case 24: case 25: return 3;
        default: return 0;
    }
}

// Decides whether ReadZ80Pages builds one 48 KB block or looks up paged banks. SamRam (22) counts
// as 48k here, although its full page set in IsFullPageSet is larger.
bool Is48kModel(int model) {
    switch (model) {
        case 1: case 2: case 9: case 10: case 15: case 16:
        case 22: case 23: case 24: case 25: return true;
        default: return false;
    }
}

std::set<int> Range(int first, int last) {
    std::set<int> s;
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
}

// Compares page numbers as they stand in the file, before ReadZ80Pages shifts them, so the 128k
// sets are listed both as 3..10 and as 0..7. The match is exact: a page outside the set keeps the
// result false. Models 0 and 21 have no full set; for them only the SLT signature or the end of
// the data ends the page loop without an error.
bool IsFullPageSet(int model, const std::set<int>& pages) {
    switch (model) {
        case 1: case 2: case 9: case 10: case 15: case 16: case 23: case 24: case 25:
            return pages == std::set<int>{4, 5, 8};
        case 3: case 4: case 5: case 6: case 7: case 11: case 12: case 13: case 14:
        case 17: case 18: case 19: case 20:
            return pages == Range(3, 10) || pages == Range(0, 7);
        case 22: return pages == Range(4, 8);
        case 8: return pages == Range(3, 18) || pages == Range(0, 15);
        default: return false;
    }
}

// One walk for counting and expanding: at most limit bytes are produced; the result is the full
// expanded size (counting goes on past the limit).
size_t Unpack(bool stopAtMarker, std::string_view s, size_t limit, RawBytes* out) {
    size_t count = 0;
    const size_t n = s.size();
    auto u = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    for (size_t i = 0; i < n;) {
        // The marker has to be looked for before the literal case, or its leading 00 would be
        // written out as data.
        if (stopAtMarker && i + 4 <= n && u(i) == 0x00 && u(i + 1) == 0xED && u(i + 2) == 0xED &&
            u(i + 3) == 0x00)
            break;
        // A run needs four bytes, so an ED ED cut short by the end of the data is copied as it
        // stands. ED ED 05 41 gives five bytes 41h, and a run length of 0 gives none.
        if (i + 4 <= n && u(i) == 0xED && u(i + 1) == 0xED) {
            const size_t run = u(i + 2);
            // The test count < limit also keeps limit - count from wrapping. With limit 16384,
            // count 16380 and a run of 10, four bytes are written and count becomes 16390, so the
            // caller can tell that the data was too long.
            if (out && count < limit) out->append(std::min(run, limit - count), s[i + 3]);
            count += run;
            i += 4;
        } else {
            if (out && count < limit) out->push_back(s[i]);
            ++count;
            ++i;
        }
    }
    return count;
}

std::string YesNo(bool value) { return NoYesTexts[value ? 1 : 0]; }

void AddSwitch(TSpectrumFile& doc, const char* label, const std::string& value) {
    doc.AddInfoBlock(z80switch, {std::string(label), value}, false);
}

// The header bytes of a file (main header, extra-header length, extra header), zero beyond what
// the file has.
struct THeader {
    uint8_t b[MainHeaderSize + 2 + MaxExtraHeader] = {};
    int extraLength = 0;
    int u8(int at) const { return b[at]; }
    int u16(int at) const { return b[at] | (b[at + 1] << 8); }
    int flags() const { return b[12] == 255 ? 1 : b[12]; }
};

TSnapshotRegisters HeaderRegisters(const THeader& h, int pc) {
    TSnapshotRegisters r;
    r.A = h.u8(0);
    r.F = h.u8(1);
    r.BC = h.u16(2);
    r.HL = h.u16(4);
    r.SP = h.u16(8);
    r.I = h.u8(10);
    // Bit 7 of R comes from the flags byte: a stored 85h with flag bit 0 clear gives 05h.
    r.R = (h.u8(11) & 0x7F) | ((h.flags() & 1) << 7);
    r.DE = h.u16(13);
    r.BC_ = h.u16(15);
    r.DE_ = h.u16(17);
    r.HL_ = h.u16(19);
    r.A_ = h.u8(21);
    r.F_ = h.u8(22);
    r.IY = h.u16(23);
    r.IX = h.u16(25);
    r.IFF1 = h.u8(27) != 0;
    r.IFF2 = h.u8(28) != 0;
    r.IM = h.u8(29) & 3;
    r.PC = pc;
    return r;
}

int ReadMainHeader(ByteReader& r, THeader& h) {
    if (!r.has(MainHeaderSize)) return z80UnexpectedEnd;
    std::string_view v = r.view(MainHeaderSize);
    std::copy(v.begin(), v.end(), h.b);
    return z80Ok;
}

// Byte 29 holds four settings besides the interrupt mode: 45h means IM 1, issue 2 on, no double
// interrupt frequency, sync text 0 and joystick 1, Kempston.
void AddEmulationBlocks(TSpectrumFile& doc, const THeader& h, const char* const* joysticks) {
    const int b29 = h.u8(29);
    AddSwitch(doc, "Issue2 on?", YesNo(b29 & 0x04));
    AddSwitch(doc, "Double int. freq?", YesNo(b29 & 0x08));
    doc.AddInfoBlock(videosyncinfo, {std::string(SyncTexts[(b29 >> 4) & 3])}, false);
    doc.AddInfoBlock(joystickinfo, {std::string(joysticks[(b29 >> 6) & 3])}, false);
}

// The memory is checked completely before the register blocks are added, so a bad image leaves
// only the file type and version blocks in the document.
int ReadZ80v1File(TSpectrumFile& doc, ByteReader& r) {
    THeader h;
    if (int code = ReadMainHeader(r, h)) return code;
    if (h.u16(6) == 0) return z80DecodeError;
    doc.AddInfoBlock(commonversioninfo, {std::string("1")}, false);

    const bool compressed = h.flags() & 0x20;
    RawBytes memory;
    if (compressed) {
        if (r.atEnd()) return z80UnexpectedEnd;
        std::string_view packed = r.view(r.remaining());
        // The first walk only counts, so nothing is allocated for data that expands to a size
        // other than Ram48kSize. Bytes after the end marker are not looked at.
        if (Unpack(true, packed, Ram48kSize, nullptr) != static_cast<size_t>(Ram48kSize))
            return z80UnpackError;
        Unpack(true, packed, Ram48kSize, &memory);
    } else {
        // Without compression there is no marker to end the image, so the rest of the file must
        // fit exactly; one byte more or less is refused.
        if (r.remaining() != static_cast<size_t>(Ram48kSize)) return z80ReadError;
        memory = r.bytes(Ram48kSize);
    }

    AddRegisterBlocks(doc, HeaderRegisters(h, h.u16(6)), false);
    const int flags = h.flags();
    doc.AddInfoBlock(borderinfo, {int64_t{(flags >> 1) & 7}}, false);
    AddSwitch(doc, "SamRom on?", YesNo(flags & 0x10));
    AddSwitch(doc, "48k block compressed?", YesNo(flags & 0x20));
    AddEmulationBlocks(doc, h, JoystickNames12);
    const int group = doc.AddDataBlock(standardblock, std::move(memory), Ram48kSize, -1, false);
    doc.SetGroupAddress(group, 16384);
    return z80Ok;
}

// Adds the blocks that depend on the header alone and returns the model number, which ReadZ80Pages
// needs to recognise a full page set and to choose the paging.
int AddZ80HardwareBlocks(TSpectrumFile& doc, int version, const THeader& h) {
    AddRegisterBlocks(doc, HeaderRegisters(h, h.u16(32)), false);
    doc.AddInfoBlock(borderinfo, {int64_t{(h.flags() >> 1) & 7}}, false);
    AddEmulationBlocks(doc, h, version == 3 ? JoystickNames3 : JoystickNames12);

    const int b37 = h.u8(37);
    const int model = HardwareModel(version, static_cast<uint8_t>(h.u8(34)), b37 & 0x80);
    doc.AddInfoBlock(hardwaretype, {std::string(Z80HardwareNames[model])}, false);
    // Bytes 35 and 36 change their meaning with the model, so the model has to be known first.
    // Models 23 to 25 take both as Timex register values, and SamRam files byte 35 under a block
    // type of its own.
    if (model == 22) {
        doc.AddInfoBlock(state74ls259info, {int64_t{h.u8(35)}}, false);
        AddSwitch(doc, "Interface 1 ROM paged?", YesNo(h.u8(36) == 255));
    } else if (model >= 23 && model <= 25) {
        doc.AddInfoBlock(szxtimexCLDregsinfo, {int64_t{h.u8(35)}, int64_t{h.u8(36)}}, false);
    } else {
        doc.AddInfoBlock(out7ffdinfo, {int64_t{h.u8(35)}}, false);
        AddSwitch(doc, "Interface 1 ROM paged?", YesNo(h.u8(36) == 255));
    }
    doc.AddInfoBlock(outfffdinfo, {int64_t{h.u8(38)}}, false);
    doc.AddInfoBlock(rreginfo, {YesNo(b37 & 0x01)}, false);
    doc.AddInfoBlock(ldirinfo, {YesNo(b37 & 0x02)}, false);
    AddSwitch(doc, "AY sound in use", YesNo(b37 & 0x04));
    // Needs both bit 2 and bit 6: 40h alone is shown as no.
    AddSwitch(doc, "Fuller audio box", YesNo((b37 & 0x44) == 0x44));
    TBlockArgs ay;
    for (int i = 0; i < 16; ++i) ay.push_back(int64_t{h.u8(39 + i)});
    doc.AddInfoBlock(ayregsinfo, ay, false);

    if (version == 3) {
        // Three bytes are shown as one number: 10h 27h 01h at offsets 55 to 57 give 65536 + 10000
        // = 75536.
        AddSwitch(doc, "Time state", std::to_string(h.u8(57) * 65536 + h.u16(55)));
        AddSwitch(doc, "M.G.T. ROM paged?", YesNo(h.u8(59) == 255));
        AddSwitch(doc, "Multiface ROM paged?", YesNo(h.u8(60) == 255));
        AddSwitch(doc, "is 0000..1FFF ROM?", YesNo(h.u8(61) == 255));
        AddSwitch(doc, "is 2000..3FFF ROM?", YesNo(h.u8(62) == 255));
        for (int table = 0; table < 2; ++table) {
            TBlockArgs args{std::string(table == 0 ? "Joystick mappings" : "Joystick keys")};
            // The two tables of five words follow each other, at offsets 63 to 72 and 73 to 82.
            for (int i = 0; i < 5; ++i) args.push_back(int64_t{h.u16(63 + table * 10 + i * 2)});
            doc.AddInfoBlock(joystickmap, args, false);
        }
        switch (h.u8(83)) {
            case 0: AddSwitch(doc, "M.G.T. type", "Disciple + Epson"); break;
            case 1: AddSwitch(doc, "M.G.T. type", "Disciple + HP"); break;
            case 16: AddSwitch(doc, "M.G.T. type", "Plus D"); break;
            default: break;
        }
        AddSwitch(doc, "Disciple inhibitor in?", YesNo(h.u8(84) == 255));
        // Here 0 stands for yes, unlike the flags before it, which use 255.
        AddSwitch(doc, "Disciple pageable?", YesNo(h.u8(85) == 0));
        if (h.extraLength == 55) doc.AddInfoBlock(out1ffdinfo, {int64_t{h.u8(86)}}, false);
    }
    return model;
}

struct TZ80Page {
    int number;
    RawBytes data;
};

// Both forms must deliver exactly RamPageSize bytes. FFFFh is no real length but the mark of an
// unpacked page; a length of 0 expands to nothing and fails.
int ReadZ80Page(ByteReader& r, int storedLength, RawBytes& data) {
    if (storedLength == 0xFFFF) {
        if (!r.has(RamPageSize)) return z80ReadError;
        data = r.bytes(RamPageSize);
        return z80Ok;
    }
    if (!r.has(static_cast<size_t>(storedLength))) return z80ReadError;
    std::string_view packed = r.view(storedLength);
    if (Unpack(true, packed, RamPageSize, nullptr) != static_cast<size_t>(RamPageSize))
        return z80UnpackError;
    data.clear();
    Unpack(true, packed, RamPageSize, &data);
    return z80Ok;
}

// Reads pages until the data ends or, inside an SLT file, until the model's set is complete or the
// signature comes up. The pages wait in a list because their numbering is only known once the
// lowest number has been seen.
int ReadZ80Pages(TSpectrumFile& doc, ByteReader& r, int model, bool stopAtFullPageSet,
                 uint8_t port1ffd, uint8_t port7ffd) {
    std::vector<TZ80Page> pages;
    std::set<int> numbers;
    while (!r.atEnd()) {
        // A snapshot inside an SLT file ends at the signature also when its model has no full set
        // of pages (or the file holds fewer), and the caller reads on from there.
        if (stopAtFullPageSet && r.rest().substr(0, SltSignature.size()) == SltSignature) break;
        if (!r.has(3)) return z80UnexpectedEnd;
        const int length = r.u16le();
        const int number = r.u8();
        TZ80Page page{number, {}};
        if (int code = ReadZ80Page(r, length, page.data)) return code;
        // A repeated number adds to the list but not to the set, so the limit is tested on the
        // list.
        if (pages.size() >= MaxPages) return z80PagesDoNotMatch;
        pages.push_back(std::move(page));
        numbers.insert(number);
        // Stopping here leaves the reader right behind the last page, where ReadSlt expects the
        // signature.
        if (stopAtFullPageSet && IsFullPageSet(model, numbers)) break;
    }

    // Pages 3..10 are RAM pages 0..7 in the published numbering; some writers number from 0.
    const bool lower = !numbers.empty() && *numbers.begin() >= 3;
    // The shift turns the 48k pages 4, 5 and 8 into 1, 2 and 5. The numbers are all checked before
    // the first page block is added, so a bad one leaves no partial set of pages in the document.
    for (TZ80Page& page : pages) {
        if (lower) page.number -= 3;
        if (RamPageBlockType(page.number) == noblock) return z80PagesDoNotMatch;
    }
    for (TZ80Page& page : pages) AddRamPageBlock(doc, page.number, std::move(page.data));

    if (Is48kModel(model)) {
        // Pages 5, 1 and 2 are the RAM at 4000h, 8000h and C000h, in that order.
        RamPagesTo48kBlock(doc, 5, 1, 2, true);
    } else {
        TPagedBanks banks;
        if (GetPagedBanks(PagingKind(model), port7ffd, port1ffd, banks))
            AddPagedBanksBlock(doc, banks);
    }
    return z80Ok;
}

int ReadZ80v23File(TSpectrumFile& doc, ByteReader& r, int version, bool stopAtFullPageSet) {
    THeader h;
    if (int code = ReadMainHeader(r, h)) return code;
    if (h.u16(6) != 0) return z80DecodeError;
    if (!r.has(2)) return z80UnexpectedEnd;
    h.extraLength = r.u16le();
    h.b[30] = static_cast<uint8_t>(h.extraLength);
    h.b[31] = static_cast<uint8_t>(h.extraLength >> 8);
    // This test bounds the copy below: at most 55 bytes go to b + 32, which fills the 87 bytes of
    // b exactly.
    const bool fits = version == 2 ? h.extraLength == 23
                                   : (h.extraLength == 54 || h.extraLength == 55);
    if (!fits) return z80DecodeError;
    if (!r.has(h.extraLength)) return z80UnexpectedEnd;
    std::string_view extra = r.view(h.extraLength);
    std::copy(extra.begin(), extra.end(), h.b + 32);

    doc.AddInfoBlock(commonversioninfo, {std::to_string(version)}, false);
    const int model = AddZ80HardwareBlocks(doc, version, h);
    // Offset 86 belongs to the header only with length 55; otherwise the port counts as 0.
    const uint8_t port1ffd = version == 3 && h.extraLength == 55 ? h.u8(86) : 0;
    return ReadZ80Pages(doc, r, model, stopAtFullPageSet, port1ffd, static_cast<uint8_t>(h.u8(35)));
}

// The version a header names: 1 for a nonzero PC, else 2 or 3 by the extra-header length; 0 when
// it names none, with the code in code.
int Z80Version(std::string_view data, int& code) {
    ByteReader r(data);
    code = z80Ok;
    if (!r.has(MainHeaderSize)) return code = z80UnexpectedEnd, 0;
    r.skip(6);
    if (r.u16le() != 0) return 1;
    r.seek(MainHeaderSize);
    if (!r.has(2)) return code = z80UnexpectedEnd, 0;
    const int extra = r.u16le();
    if (extra == 23) return 2;
    if (extra == 54 || extra == 55) return 3;
    return code = z80DecodeError, 0;
}

int ReadZ80(TSpectrumFile& doc, ByteReader& r, bool stopAtFullPageSet) {
    int code;
    const int version = Z80Version(r.rest(), code);
    if (version == 0) return code;
    return version == 1 ? ReadZ80v1File(doc, r) : ReadZ80v23File(doc, r, version, stopAtFullPageSet);
}

int ReadSlt(TSpectrumFile& doc, ByteReader& r) {
    int code;
    const int version = Z80Version(r.rest(), code);
    // Refuses version 1 together with an unusable header, since both give a number below 2.
    if (version < 2) return sltNoSnapshot;
    try {
        if (ReadZ80v23File(doc, r, version, true) != z80Ok) return sltNoSnapshot;
    } catch (const ReadPastEnd&) {
        return sltNoSnapshot;
    }

    // The snapshot's blocks are already in the document from here on, and they stay when a later
    // step fails.
    if (!r.has(6)) return sltUnexpectedEnd;
    if (r.view(SltSignature.size()) != SltSignature) return sltBadSignature;

    struct TEntry {
        int type, level;
        uint32_t length;
    };
    std::vector<TEntry> entries;
    for (;;) {
        if (!r.has(8)) return sltUnexpectedEnd;
        TEntry e;
        e.type = r.u16le();
        e.level = r.u16le();
        e.length = r.u32le();
        if (e.type == 0 && e.level == 0 && e.length == 0) break;
        entries.push_back(e);
    }

    // The data lie one after the other in table order, so entries of other types are skipped but
    // still move the offset. With data from 1000 and lengths 200, 50 and 300, the third entry
    // starts at 1250. 64 bits keep the sum of many 32-bit lengths from wrapping.
    uint64_t offset = r.position();
    for (const TEntry& e : entries) {
        const uint64_t start = offset;
        offset += e.length;
        if ((e.type != 1 && e.type != 3) || e.length == 0) continue;
        // The first half keeps r.size() - start from wrapping in the second.
        if (start > r.size() || e.length > r.size() - start) return sltUnexpectedEnd;
        r.seek(start);
        std::string_view packed = r.view(e.length);
        // Four packed bytes can name up to 255 bytes, so the expanded size is tested against the
        // limit before memory is used for it. No marker is looked for: 00 ED ED 00 does not end
        // the data here.
        const size_t size = Unpack(false, packed, MaxSltEntrySize, nullptr);
        if (size > MaxSltEntrySize) return sltUncompressError;
        RawBytes data;
        Unpack(false, packed, size, &data);
        const int length = static_cast<int>(data.size());
        if (e.type == 1) {
            doc.AddBlock(sltlevelblock, {int64_t{e.level}}, std::move(data), length, -1, false);
        } else {
            doc.AddDataBlock(screensblock, std::move(data), length, -1, false);
            doc.AddInfoBlock(sltborderblock, {int64_t{e.level}}, true);
        }
    }
    return sltOk;
}

bool ReadZ80Request(TLoadRequest& request) {
    return LoadZ80File(request.doc, request.data, request.crcText, request.size, false,
                       request.showErrors) == 0;
}

bool ReadSltRequest(TLoadRequest& request) {
    return LoadSLTFile(request.doc, request.data, request.crcText, request.size,
                       request.showErrors) == 0;
}

}  // namespace

size_t CountZ80Unpacked(bool stopAtMarker, std::string_view source) {
    return Unpack(stopAtMarker, source, 0, nullptr);
}

// Output beyond the limit is dropped without a sign; comparing the limit with CountZ80Unpacked
// shows whether that happened.
RawBytes UnpackZ80Block(bool stopAtMarker, std::string_view source, size_t limit) {
    RawBytes out;
    Unpack(stopAtMarker, source, limit, &out);
    return out;
}

int LoadZ80File(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool stopAtFullPageSet, bool showErrors) {
    doc.AddFileTypeBlock(z80file, crcText, fileSize, true);
    ByteReader r(data);
    int code;
    try {
        code = ReadZ80(doc, r, stopAtFullPageSet);
    } catch (const ReadPastEnd&) {
        // Keeps the reader's exception inside the loader, so callers only deal with codes. Blocks
        // added up to that point stay in the document.
        code = z80ReadError;
    }
    if (showErrors && code > 0 && code <= 5) UserInterface().ShowMessage(Z80FileMessages[code - 1]);
    return code;
}

int LoadSLTFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    doc.AddFileTypeBlock(sltfile, crcText, fileSize, true);
    ByteReader r(data);
    int code;
    try {
        code = ReadSlt(doc, r);
    } catch (const ReadPastEnd&) {
        code = sltReadError;
    }
    if (showErrors && code > 0 && code <= 5) UserInterface().ShowMessage(SltFileMessages[code - 1]);
    return code;
}

void RegisterZ80Formats() {
    RegisterReader(z80file, ReadZ80Request);
    RegisterReader(sltfile, ReadSltRequest);
}

}  // namespace vc

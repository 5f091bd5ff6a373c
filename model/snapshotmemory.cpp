/*
 * Moves registers, RAM pages and paging states into typed blocks of a document and reads them
 * back. The Add routines append blocks; ReadRegisterBlocks and Extract48kRam recover their
 * contents from a range of rows. Page operations find their page through FindRamPageBlock, so they
 * act on the first block of that page's type. GetPagedBanks turns port values into page numbers,
 * which AddPagedBanksBlock passes to the join routines. No state is kept here: the document holds
 * everything, and a row index found before a deletion may be wrong after it.
 */
#include "model/snapshotmemory.h"

#include <string>
#include <string_view>
#include <vector>

#include "model/textfields.h"

namespace vc {

namespace {

// Cuts at each 01h character and keeps empty parts, so even an empty text gives one element and
// element 0 exists for the caller. The parts are views into the caller's string, which must
// outlive them.
std::vector<std::string_view> SplitValues(std::string_view values) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = values.find('\x01', start);
        if (at == std::string_view::npos) {
            out.push_back(values.substr(start));
            return out;
        }
        out.push_back(values.substr(start, at - start));
        start = at + 1;
    }
}

// Hexadecimal digits only (at most 8); anything else gives -1.
int HexValue(std::string_view text) {
    // Eight digits are at most FFFFFFFFh, so the 64-bit sum below cannot overflow.
    if (text.empty() || text.size() > 8) return -1;
    int64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return -1;
        v = v * 16 + d;
    }
    // Eight digits can still exceed an int: 7FFFFFFF is the largest value accepted, 80000000 gives
    // -1.
    return v > INT32_MAX ? -1 : static_cast<int>(v);
}

// Optional sign and decimal digits only; anything else gives fallback.
int DecimalValue(std::string_view text, int fallback) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // A sign without digits falls back too. Nine digits give at most 999999999, which fits an int,
    // so the loop needs no overflow check.
    if (i >= text.size() || text.size() - i > 9) return fallback;
    int v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

// A value missing from a short list reads as -1, the same as a malformed one, which is the mark
// for an absent register.
int ValueAt(const std::vector<std::string_view>& values, size_t index) {
    return index < values.size() ? HexValue(values[index]) : -1;
}

// A page's bytes, exactly 16384 of them whatever the block holds (a block edited to another length
// is cut or padded, never read past).
RawBytes PageBytes(const TSpectrumFile& doc, int index) {
    RawBytes bytes = doc.GetBlockDataString(index);
    // Only the copy is resized; the block in the document keeps its own length.
    bytes.resize(RamPageSize, '\0');
    return bytes;
}

// The pointer leads into the document's block list, so it must be used before another block is
// added or deleted.
RawBytes* LastBlockData(TSpectrumFile& doc) { return doc.GetBlockDataMutable(doc.BlockCount() - 1); }

// Joins the pages into one standardblock at baseAddress; the page blocks get the addresses at which
// they are mapped.
RawBytes* JoinPages(TSpectrumFile& doc, const std::vector<int>& pages, int baseAddress,
                    bool deletePages) {
    // All pages are looked up before the document is touched, so a missing one, or -1 for ROM,
    // ends the join without a half-made result.
    std::vector<int> indexes;
    for (int page : pages) {
        int index;
        if (!FindRamPageBlock(doc, page, index)) return nullptr;
        indexes.push_back(index);
    }
    // A page may be listed twice: banks 5, 2, 5 put the bytes of page 5 at both ends of the joined
    // block.
    RawBytes joined;
    joined.reserve(pages.size() * RamPageSize);
    for (int index : indexes) joined += PageBytes(doc, index);
    // Taken before the call, since the order in which arguments are evaluated is not fixed and the
    // move may empty the string first.
    int length = static_cast<int>(joined.size());
    // The block is appended, so the indexes found above stay valid for the address loop. Its new
    // group lets SetGroupAddress reach it by group number.
    int group = doc.AddDataBlock(standardblock, std::move(joined), length, -1, false);
    doc.SetGroupAddress(group, baseAddress);
    // With base 4000h the three pages get 4000h, 8000h and C000h. A page listed twice ends with
    // the address of its last place.
    for (size_t i = 0; i < indexes.size(); ++i)
        doc.SetAddress(indexes[i], baseAddress + static_cast<int>(i) * RamPageSize);
    if (deletePages) {
        // Each deletion moves the later rows down, so the indexes collected above no longer serve
        // and each page is searched again.
        for (int page : pages) {
            int index;
            if (!FindRamPageBlock(doc, page, index)) break;
            doc.DeleteBlock(index);
        }
    }
    // The new block is the last one: deleting earlier blocks moved it, so look it up again.
    return LastBlockData(doc);
}

std::string BankText(int bank) { return bank < 0 ? std::string("ROM") : "RAM " + std::to_string(bank); }

}  // namespace

// Zero counts as present. PC, IM, the IFF values and the port are not checked, so a caller that
// needs them must test them for -1 itself.
bool TSnapshotRegisters::HasStandard() const {
    for (int v : {A, F, BC, DE, HL, A_, F_, BC_, DE_, HL_, I, R, IX, IY, SP})
        if (v < 0) return false;
    return true;
}

blocktypes RamPageBlockType(int page) {
    if (page < 0 || page > MaxRamPage) return noblock;
    // The page types lie in two separate ranges: page 7 gives 24 + 7 = 31, page 8 starts the
    // second range at 174, and page 63 gives 174 + 55 = 229.
    return static_cast<blocktypes>(page < 8 ? rampage0block + page : rampage8block + page - 8);
}

// The inverse of RamPageBlockType: type 176 gives 176 - 174 + 8 = page 10.
int RamPageOfBlockType(blocktypes type) {
    if (type >= rampage0block && type <= rampage7block) return type - rampage0block;
    if (type >= rampage8block && type <= rampage63block) return type - rampage8block + 8;
    return -1;
}

void AddRegisterBlocks(TSpectrumFile& doc, const TSnapshotRegisters& r, bool joinPrevious) {
    auto n = [](int v) { return TBlockArg(static_cast<int64_t>(v)); };
    // Only this first block follows joinPrevious; the later ones always join, which keeps the set
    // in one group.
    doc.AddInfoBlock(reg1info, {n(r.A), n(r.F), n(r.BC), n(r.DE), n(r.HL)}, joinPrevious);
    doc.AddInfoBlock(reg2info, {n(r.A_), n(r.F_), n(r.BC_), n(r.DE_), n(r.HL_)}, true);
    doc.AddInfoBlock(reg3info, {n(r.I), n(r.R), n(r.IX), n(r.IY), n(r.SP)}, true);
    doc.AddInfoBlock(pcinfo, {n(r.PC)}, true);
    // An absent value gets no block, so ReadRegisterBlocks later leaves it at -1.
    if (r.IM >= 0) doc.AddInfoBlock(iminfo, {n(r.IM)}, true);
    if (r.IFF1 >= 0) doc.AddInfoBlock(iff1info, {n(r.IFF1)}, true);
    if (r.IFF2 >= 0) doc.AddInfoBlock(iff2info, {n(r.IFF2)}, true);
}

bool ReadRegisterBlocks(const TSpectrumFile& doc, int first, int last, TSnapshotRegisters& r) {
    // Cleared first, so that no value of an earlier call survives where a block is absent.
    r = TSnapshotRegisters();
    if (first < 0) first = 0;
    if (last >= doc.BlockCount()) last = doc.BlockCount() - 1;
    for (int i = first; i <= last; ++i) {
        blocktypes type;
        std::string text;
        if (!doc.GetBlockTypeAndValues(i, type, text)) break;
        // The parts point into text, which lives until the end of this pass.
        std::vector<std::string_view> v = SplitValues(text);
        switch (type) {
            case reg1info:
                // A record with too few values sets the rest to -1, also over values an earlier
                // reg1info block gave.
                r.A = ValueAt(v, 0), r.F = ValueAt(v, 1), r.BC = ValueAt(v, 2), r.DE = ValueAt(v, 3),
                r.HL = ValueAt(v, 4);
                break;
            case reg2info:
                r.A_ = ValueAt(v, 0), r.F_ = ValueAt(v, 1), r.BC_ = ValueAt(v, 2),
                r.DE_ = ValueAt(v, 3), r.HL_ = ValueAt(v, 4);
                break;
            case reg3info:
                r.I = ValueAt(v, 0), r.R = ValueAt(v, 1), r.IX = ValueAt(v, 2), r.IY = ValueAt(v, 3),
                r.SP = ValueAt(v, 4);
                break;
            case pcinfo: r.PC = ValueAt(v, 0); break;
            // The interrupt mode is read as decimal, the other values as hexadecimal. Indexing
            // without a check works because SplitValues returns at least one part.
            case iminfo: r.IM = DecimalValue(v[0], -1); break;
            case iff1info: r.IFF1 = ValueAt(v, 0); break;
            case iff2info: r.IFF2 = ValueAt(v, 0); break;
            case out7ffdinfo: r.Port7FFD = ValueAt(v, 0); break;
            default: break;
        }
    }
    return r.HasStandard();
}

// The size of data is not checked: the block takes the length it is given, and PageBytes cuts or
// pads it to 16384 when the page is copied or joined.
int AddRamPageBlock(TSpectrumFile& doc, int page, RawBytes data) {
    blocktypes type = RamPageBlockType(page);
    if (type == noblock) return -1;
    int length = static_cast<int>(data.size());
    return doc.AddDataBlock(type, std::move(data), length, -1, false);
}

bool ReadRamPage(TSpectrumFile& doc, ByteReader& reader, int page) {
    // Both conditions come before the read, so a bad page number also leaves the reader where it
    // was.
    if (RamPageBlockType(page) == noblock || !reader.has(RamPageSize)) return false;
    AddRamPageBlock(doc, page, reader.bytes(RamPageSize));
    return true;
}

// Scans from the first row, so the earliest of several blocks for one page wins. index is -1
// whenever the result is false.
bool FindRamPageBlock(const TSpectrumFile& doc, int page, int& index) {
    index = -1;
    blocktypes type = RamPageBlockType(page);
    if (type == noblock) return false;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) == type) {
            index = i;
            return true;
        }
    }
    return false;
}

void ChangeRamPageNumber(TSpectrumFile& doc, int oldPage, int newPage) {
    int index;
    blocktypes type = RamPageBlockType(newPage);
    // A block that already has newPage is left alone; later searches for that number then find
    // whichever of the two stands first.
    if (type == noblock || !FindRamPageBlock(doc, oldPage, index)) return;
    doc.SetBlockType(index, type);
    // The description names the page, so it follows the type.
    std::string name, info;
    // When no description can be made, the old texts stay although the type has changed.
    if (FormatBlockDescription(type, {}, name, info)) {
        doc.SetNameText(index, name);
        doc.SetInfoText(index, info);
    }
}

RawBytes* RamPageToDataBlock(TSpectrumFile& doc, int page, bool deletePage) {
    int index;
    if (!FindRamPageBlock(doc, page, index)) return nullptr;
    RawBytes copy = PageBytes(doc, index);
    // PageBytes returned exactly RamPageSize bytes, so the constant is the true length whatever
    // the page block held.
    int group = doc.AddDataBlock(standardblock, std::move(copy), RamPageSize, -1, false);
    doc.SetGroupAddress(group, 0x4000);
    doc.SetAddress(index, 0x4000);
    // index is still right here because the new block was appended behind it.
    if (deletePage) doc.DeleteBlock(index);
    return LastBlockData(doc);
}

RawBytes* RamPagesTo48kBlock(TSpectrumFile& doc, int page4000, int page8000, int pageC000,
                             bool deletePages) {
    return JoinPages(doc, {page4000, page8000, pageC000}, 0x4000, deletePages);
}

RawBytes* RamPagesTo64kBlock(TSpectrumFile& doc, int page0000, int page4000, int page8000,
                             int pageC000, bool deletePages) {
    // With base 0 the list order gives the addresses 0000h, 4000h, 8000h and C000h.
    return JoinPages(doc, {page0000, page4000, page8000, pageC000}, 0, deletePages);
}

void SetPagedBanks(TPagedBanks& banks, int bank0000, int bank4000, int bank8000, int bankC000) {
    banks.Bank0000 = bank0000;
    banks.Bank4000 = bank4000;
    banks.Bank8000 = bank8000;
    banks.BankC000 = bankC000;
}

bool GetPagedBanks(uint8_t pagingKind, uint8_t port7ffd, uint8_t port1ffd, TPagedBanks& banks) {
    // The low three bits select page 0..7 at C000h; the larger machines below add higher page bits
    // to this.
    const int low = port7ffd & 7;
    switch (pagingKind & 0x7F) {
        case 0:
        case 3: SetPagedBanks(banks, -1, 5, 2, 0); return true;
        case 1:
        case 5: SetPagedBanks(banks, -1, 5, 2, low); return true;
        case 2:
            // With bit 0 clear the layout is the ordinary one with ROM at 0000h; with it set, RAM
            // fills all four areas.
            if (!(port1ffd & 1)) {
                SetPagedBanks(banks, -1, 5, 2, low);
                return true;
            }
            // Bits 1 and 2 choose the all-RAM layout: port value 5 gives (5 >> 1) & 3 = 2, so
            // pages 4, 5, 6, 3.
            switch ((port1ffd >> 1) & 3) {
                case 0: SetPagedBanks(banks, 0, 1, 2, 3); break;
                case 1: SetPagedBanks(banks, 4, 5, 6, 7); break;
                case 2: SetPagedBanks(banks, 4, 5, 6, 3); break;
                default: SetPagedBanks(banks, 4, 7, 6, 3); break;
            }
            return true;
        // Bit 4 of the second port adds 8: low bits 3 with that bit set show page 11.
        case 4: SetPagedBanks(banks, -1, 5, 2, low + ((port1ffd & 0x10) ? 8 : 0)); return true;
        // Bits 6 and 7 count in steps of 8 pages: C3h gives 3 + 8 * 3 = page 27, and the highest
        // is 31.
        case 6: SetPagedBanks(banks, -1, 5, 2, low + 8 * (port7ffd >> 6)); return true;
        case 7:
            // Bit 5 adds another 32 pages: E3h gives 3 + 24 + 32 = page 59, and the highest is
            // MaxRamPage.
            SetPagedBanks(banks, -1, 5, 2, low + 8 * (port7ffd >> 6) + ((port7ffd & 0x20) ? 32 : 0));
            return true;
        default: return false;
    }
}

void AddPagedBanksBlock(TSpectrumFile& doc, const TPagedBanks& banks) {
    // GetPagedBanks sets a page at 0000h only for the all-RAM layouts of kind 2; every other view
    // takes the 48K join.
    if (banks.Bank0000 < 0)
        RamPagesTo48kBlock(doc, banks.Bank4000, banks.Bank8000, banks.BankC000, false);
    else
        RamPagesTo64kBlock(doc, banks.Bank0000, banks.Bank4000, banks.Bank8000, banks.BankC000,
                           false);
    doc.AddInfoBlock(commonrambankinfo,
                     {BankText(banks.Bank0000), BankText(banks.Bank4000), BankText(banks.Bank8000),
                      BankText(banks.BankC000)},
                     false);
}

bool Extract48kRam(const TSpectrumFile& doc, int first, int last, RawBytes& buffer, int& runFirst,
                   int& runLast) {
    runFirst = runLast = -1;
    if (last < first) return false;
    if (first < 0) first = 0;
    if (last >= doc.BlockCount()) last = doc.BlockCount() - 1;
    int64_t sum = 0;
    for (int i = first; i <= last; ++i) {
        blocktypes type = doc.GetBlockType(i);
        int length = doc.GetLength(i);
        // Any other type, or a negative length, breaks the run and the sum starts again from 0
        // after it.
        if (type >= screensblock && type <= standardblock && length >= 0) {
            sum += length;
            if (runFirst < 0) runFirst = i;
            runLast = i;
        } else {
            sum = 0;
            runFirst = runLast = -1;
            continue;
        }
        // The sum counts from the start of the run: three blocks of 16384 match at the third,
        // while 6912 followed by 49152 makes 56064 and does not match.
        if (sum == Ram48kSize) {
            RawBytes joined;
            for (int j = runFirst; j <= runLast; ++j) joined += doc.GetBlockDataString(j);
            // A block without a buffer can still state a length but yields no bytes, so the joined
            // size is checked as well. buffer is left as it was.
            if (joined.size() != static_cast<size_t>(Ram48kSize)) return false;
            buffer = std::move(joined);
            return true;
        }
    }
    // runFirst and runLast may still describe an unfinished run here, so they count only with a
    // true result.
    return false;
}

bool GetBorderColour(const TSpectrumFile& doc, int& colour) {
    colour = -1;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) != borderinfo) continue;
        std::string values;
        if (!doc.GetBlockValues(i, values)) return false;
        colour = DecimalValue(values, -1);
        // On false, colour may hold a number outside the range, such as 9, or -1 for an unreadable
        // text.
        return colour >= 0 && colour <= 7;
    }
    return false;
}

bool SkipBlocksOfTypes(const TSpectrumFile& doc, int start, int last, const Tblockarray& types,
                       int& next) {
    next = start;
    bool stepped = false;
    while (next <= last) {
        blocktypes type = doc.GetBlockType(next);
        // noblock ends the walk even when types lists it.
        if (type == noblock || !BlockTypeInArray(type, types)) return stepped;
        stepped = true;
        ++next;
    }
    return stepped;
}

bool SkipRegisterBlocks(const TSpectrumFile& doc, int start, int last, bool is128k, int& next) {
    Tblockarray types = {reg1info, reg2info, reg3info, pcinfo, iminfo, iff1info, iff2info};
    // Without this type in the list, an out7ffdinfo block stops the walk for a 48K snapshot.
    if (is128k) types.push_back(out7ffdinfo);
    return SkipBlocksOfTypes(doc, start, last, types, next);
}

namespace {

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Whether a text starts with a word, letter case ignored; the word must end the text or be followed
// by a space.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size() || !SameTextIgnoringCase(text.substr(0, word.size()), word)) return false;
    // The length test above makes the character after the word readable: "48k + IF1" starts with
    // "48k", "48kx" does not.
    return text.size() == word.size() || text[word.size()] == ' ';
}

}  // namespace

int SnapshotMachineOfName(std::string_view name) {
    name = TrimSpaces(name);
    // 8 is the length of "Spectrum"; trimming again drops the space after it, so "Spectrum 128k"
    // leaves "128k". "Spectrum" alone leaves nothing and gives -1.
    if (StartsWithWord(name, "Spectrum")) name = TrimSpaces(name.substr(8));
    if (StartsWithWord(name, "48k")) return 0;
    if (StartsWithWord(name, "128k")) return 1;
    return -1;
}

bool GetSnapshotMachine(const TSpectrumFile& doc, uint8_t defaultMachine, uint8_t& machine,
                        std::string* name) {
    machine = 0;
    if (name) name->clear();
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) != hardwaretype) continue;
        std::string values;
        if (!doc.GetBlockValues(i, values)) return false;
        // Filled before the name is judged, so a caller refused for an unknown machine still has
        // its text.
        if (name) *name = TrimSpaces(values);
        const int kind = SnapshotMachineOfName(values);
        if (kind < 0) return false;
        machine = static_cast<uint8_t>(kind);
        return true;
    }
    machine = defaultMachine;
    return true;
}

bool PushStackWord(RawBytes& memory, int& sp, int value) {
    // SP 0 counts as 10000h, so the word goes to FFFFh and FFFEh and SP becomes FFFEh. The lower
    // limit 4002h leaves room for two bytes above 4000h.
    int top = sp == 0 ? 0x10000 : sp;
    if (memory.size() != static_cast<size_t>(Ram48kSize) || top < 0x4002 || top > 0x10000)
        return false;
    // A register read from a damaged block may be anything; a word that does not fit is refused
    // rather than cut to its low 16 bits.
    if (value < 0 || value > 0xFFFF) return false;
    // Offsets are addresses less 4000h: with SP 8000h and value 1234h, 12h goes to 7FFFh, 34h to
    // 7FFEh, and SP becomes 7FFEh.
    memory[top - 1 - 0x4000] = static_cast<char>((value >> 8) & 0xFF);
    memory[top - 2 - 0x4000] = static_cast<char>(value & 0xFF);
    sp = top - 2;
    return true;
}

bool PopStackWord(const RawBytes& memory, int& sp, int& value) {
    if (memory.size() != static_cast<size_t>(Ram48kSize) || sp < 0x4000 || sp > 0xFFFE) return false;
    // The casts keep a byte of 80h or more from being extended as a negative char and spoiling the
    // high half.
    value = static_cast<uint8_t>(memory[sp - 0x4000]) |
            (static_cast<uint8_t>(memory[sp + 1 - 0x4000]) << 8);
    // From FFFEh the sum 10000h wraps to 0, which PushStackWord accepts as the top of memory.
    sp = (sp + 2) & 0xFFFF;
    return true;
}

}  // namespace vc

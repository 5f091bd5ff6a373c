/*
 * Turns an SNA image into document blocks and back. Loading reads the header and three 16k RAM
 * pages; whether data is left after them decides between the 48K and the 128K form, which differ
 * in where the PC comes from. Saving gathers registers, memory and banks from the blocks into a
 * private buffer, which reaches the caller's writer after the last check has passed. Both
 * directions report through one set of result codes, turned into messages at the end.
 * RegisterSnaFormat connects the two with the format registry.
 */
#include "formats/tape/snaformat.h"

#include <vector>

#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "model/snapshotmemory.h"
#include "model/textfields.h"

namespace vc {

// The order is tied to the result codes below: a text inserted in the middle would shift the
// message of each later code.
const char* const SnaFileMessages[SnaFileMessageCount] = {
    "File read error!",
    "Unexpected end of file!",
    "Unable to build 48k block!",
    "Invalid stack pointer!",
    "Invalid RAM page count!",
    "Invalid file size!",
    "Error reading 128k RAM page!",
    "Missing standard registers!",
    "Missing special registers!",
    "Cannot find 48k RAM area!",
    "Cannot push program counter (pc) to stack!",
    "Internal error!",
    "File write error!",
    "Missing RAM bank of 128k additional memory!",
    "RAM bank of 128k additional memory must have 16k size!",
    "SNA files hold only Spectrum 48k and 128k snapshots: this machine cannot be saved as SNA!",
};

namespace {

// 13 has no name here, but its place must stay free because the message table has a text for it
// (file write error).
enum : int {
    snaOk = 0,
    snaReadError = 1,
    snaUnexpectedEnd = 2,
    snaNo48kBlock = 3,
    snaBadStack = 4,
    snaBadPageCount = 5,
    snaBadFileSize = 6,
    snaBadPage = 7,
    snaNoStandardRegisters = 8,
    snaNoSpecialRegisters = 9,
    snaNo48kArea = 10,
    snaCannotPush = 11,
    snaInternalError = 12,
    snaMissingBank = 14,
    snaBankSize = 15,
    snaUnsupportedMachine = 16,
};

constexpr int HeaderSize = 27;
constexpr int BorderSystemVariable = 23624;  // BORDCR: border colour in bits 3-5

// Passes the code through, so callers can return it directly. Code 0 and codes outside the table
// show nothing.
int Finish(int code, bool showErrors) {
    if (showErrors && code > 0 && code <= SnaFileMessageCount)
        UserInterface().ShowMessage(SnaFileMessages[code - 1]);
    return code;
}

// The registers of the header; SP and PC are filled by the caller.
TSnapshotRegisters HeaderRegisters(ByteReader h) {
    // Each read moves the reader on, so the order of these statements is the file layout. They
    // take 26 bytes; the 27th, the border, is left to the caller.
    TSnapshotRegisters r;
    r.I = h.u8();
    r.HL_ = h.u16le();
    r.DE_ = h.u16le();
    r.BC_ = h.u16le();
    r.F_ = h.u8();
    r.A_ = h.u8();
    r.HL = h.u16le();
    r.DE = h.u16le();
    r.BC = h.u16le();
    r.IY = h.u16le();
    r.IX = h.u16le();
    // Every SNA writer stores IFF2 in bit 2 and restores both flip-flops from it (as RETN does);
    // bit 0 means nothing.
    const int iff = (h.u8() >> 2) & 1;
    r.IFF1 = iff;
    r.IFF2 = iff;
    r.R = h.u8();
    r.F = h.u8();
    r.A = h.u8();
    r.SP = h.u16le();
    r.IM = h.u8();
    return r;
}

// The banks of a 128K file after the first three, in file order.
std::vector<int> ExtraBanks(int pagedBank) {
    // With bank 0 paged the result is 1, 3, 4, 6, 7; with bank 5 paged it is 0, 1, 3, 4, 6, 7,
    // since the paged bank is then already among the two fixed ones.
    std::vector<int> banks;
    for (int bank = 0; bank < 8; ++bank)
        if (bank != pagedBank && bank != 2 && bank != 5) banks.push_back(bank);
    return banks;
}

// Blocks go into the document while the file is being read, so the order of the steps is also the
// order of the blocks.
int ReadSna(TSpectrumFile& doc, ByteReader& r) {
    if (!r.has(HeaderSize)) return snaUnexpectedEnd;
    const std::string_view header = r.view(HeaderSize);
    TSnapshotRegisters regs = HeaderRegisters(ByteReader(header));
    const int border = static_cast<uint8_t>(header[26]);

    // The pages lie in address order: 4000h, 8000h, C000h. The bank at C000h is not known yet, so
    // it is filed as bank 0 for now.
    if (!ReadRamPage(doc, r, 5) || !ReadRamPage(doc, r, 2) || !ReadRamPage(doc, r, 0))
        return snaNo48kBlock;

    // A 48K file ends exactly here, after 27 + 49152 = 49179 bytes.
    if (r.atEnd()) {
        doc.AddInfoBlock(hardwaretype, {std::string("Spectrum 48k")}, false);
        const RawBytes* memory = RamPagesTo48kBlock(doc, 5, 2, 0, true);
        if (!memory) return snaNo48kBlock;
        // The pop needs the joined 48k block and changes both sp and pc. They must be copied back
        // before the register blocks are made, or the document would show the SP from the header
        // and no PC.
        int sp = regs.SP, pc = 0;
        if (!PopStackWord(*memory, sp, pc)) return snaBadStack;
        regs.SP = sp;
        regs.PC = pc;
        AddRegisterBlocks(doc, regs, false);
        doc.AddInfoBlock(borderinfo, {int64_t{border}}, false);
        return snaOk;
    }

    // The 128K tail is PC (2 bytes), port value and TR-DOS flag. A shorter tail counts as a read
    // error.
    if (!r.has(4)) return snaReadError;
    regs.PC = r.u16le();
    const uint8_t port7ffd = r.u8();
    const uint8_t trdos = r.u8();
    doc.AddInfoBlock(hardwaretype, {std::string("Spectrum 128k")}, false);
    AddRegisterBlocks(doc, regs, false);
    doc.AddInfoBlock(borderinfo, {int64_t{border}}, false);
    doc.AddInfoBlock(out7ffdinfo, {int64_t{port7ffd}}, false);
    doc.AddInfoBlock(snaswitch, {std::string("TR-DOS paged?"), std::string(NoYesTexts[trdos != 0])},
                     false);

    // The low three bits of the port select the bank at C000h: 17h gives 7, so the page filed as 0
    // becomes 7. This must come before the other banks are read, because a real bank 0 may be
    // among them.
    const int paged = port7ffd & 7;
    ChangeRamPageNumber(doc, 0, paged);
    // A partial page gives the size error. Whole pages in the wrong number give the count error:
    // 81920 bytes are 5 pages, 98304 are 6.
    if (r.remaining() % RamPageSize != 0) return snaBadFileSize;
    const std::vector<int> banks = ExtraBanks(paged);
    if (r.remaining() / RamPageSize != banks.size()) return snaBadPageCount;
    for (int bank : banks)
        if (!ReadRamPage(doc, r, bank)) return snaBadPage;

    TPagedBanks view;
    GetPagedBanks(1, port7ffd, 0, view);
    AddPagedBanksBlock(doc, view);
    return snaOk;
}

// The TR-DOS flag of a 128K file from the document's snaswitch block: 0 without one, -1 when the
// block is not the TR-DOS switch.
int TrDosFlag(const TSpectrumFile& doc) {
    // The first snaswitch block decides; later ones are not looked at.
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) != snaswitch) continue;
        std::string values;
        if (!doc.GetBlockValues(i, values)) return -1;
        // The value text is the switch name, a 01h byte and the answer. The name must match
        // exactly, the answer in either case; its index in NoYesTexts is the flag.
        const size_t sep = values.find('\x01');
        if (sep == std::string::npos || values.substr(0, sep) != "TR-DOS paged?") return -1;
        const std::string answer = values.substr(sep + 1);
        for (int k = 0; k < 2; ++k)
            if (SameTextIgnoringCase(answer, NoYesTexts[k])) return k;
        return -1;
    }
    return 0;
}

int WriteSna(TSpectrumFile& doc, ByteWriter& out, std::string& machineName) {
    TSnapshotRegisters regs;
    if (!ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, regs)) return snaNoStandardRegisters;
    // A negative value marks a register that the blocks did not supply.
    if (regs.PC < 0 || regs.IM < 0 || regs.IFF1 < 0 || regs.IFF2 < 0) return snaNoSpecialRegisters;

    // Without a hardwaretype block, a port 7FFDh value means 128K.
    uint8_t machine = 0;
    if (!GetSnapshotMachine(doc, regs.Port7FFD >= 0 ? 1 : 0, machine, &machineName))
        return snaUnsupportedMachine;

    RawBytes memory;
    int runFirst, runLast;
    if (!Extract48kRam(doc, 0, doc.BlockCount() - 1, memory, runFirst, runLast)) return snaNo48kArea;

    // Without a border block the colour comes from the saved system variable at offset 23624 -
    // 16384 = 7240. A byte of 38h there gives colour 7.
    int border;
    if (!GetBorderColour(doc, border))
        border = (static_cast<uint8_t>(memory[BorderSystemVariable - 0x4000]) >> 3) & 7;

    // The 48K form has no PC field, so the PC goes onto the stack in this local memory copy. This
    // has to happen before the header and memory are written, since both change. For 128K they
    // stay as they are.
    int sp = regs.SP;
    if (machine == 0 && !PushStackWord(memory, sp, regs.PC)) return snaCannotPush;

    ByteWriter w;
    w.u8(regs.I).u16le(regs.HL_).u16le(regs.DE_).u16le(regs.BC_).u8(regs.F_).u8(regs.A_);
    w.u16le(regs.HL).u16le(regs.DE).u16le(regs.BC).u16le(regs.IY).u16le(regs.IX);
    // IFF2 in bit 2, where every reader takes both flip-flops from.
    w.u8(regs.IFF2 ? 0x04 : 0x00);
    w.u8(regs.R).u8(regs.F).u8(regs.A).u16le(sp).u8(regs.IM).u8(border);
    w.bytes(memory);

    if (machine == 1) {
        // A missing port value is written as 0, which makes bank 0 the paged one.
        const int port7ffd = regs.Port7FFD < 0 ? 0 : regs.Port7FFD & 0xFF;
        const int trdos = TrDosFlag(doc);
        if (trdos < 0) return snaInternalError;
        // Each bank is found and measured before the tail is written; the indexes keep the
        // ascending order that the reader expects.
        std::vector<int> indexes;
        for (int bank : ExtraBanks(port7ffd & 7)) {
            int index;
            if (!FindRamPageBlock(doc, bank, index)) return snaMissingBank;
            if (doc.GetLength(index) != RamPageSize) return snaBankSize;
            indexes.push_back(index);
        }
        w.u16le(regs.PC).u8(port7ffd).u8(trdos);
        for (int index : indexes) {
            RawBytes page = doc.GetBlockDataString(index);
            if (page.size() != static_cast<size_t>(RamPageSize)) return snaBankSize;
            w.bytes(page);
        }
    }
    out.bytes(w.bytes());
    return snaOk;
}

bool ReadSnaRequest(TLoadRequest& request) {
    return LoadSNAFile(request.doc, request.data, request.crcText, request.size,
                       request.showErrors) == 0;
}

int WriteSnaRequest(TSaveRequest& request) {
    // The buffer is moved into the writer and must be taken back on failure too, or the request
    // would lose what it held before.
    ByteWriter out(std::move(request.out));
    const int code = SaveSNAFile(request.doc, out, request.blocksLeftOut, request.showErrors);
    request.out = out.take();
    return code;
}

}  // namespace

int LoadSNAFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors) {
    // Added before parsing, so a file that fails to load still has its type block.
    doc.AddFileTypeBlock(snafile, crcText, fileSize, true);
    ByteReader r(data);
    int code;
    try {
        code = ReadSna(doc, r);
    } catch (const ReadPastEnd&) {
        code = snaReadError;
    }
    return Finish(code, showErrors);
}

int SaveSNAFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors) {
    skipped = false;
    std::string machine;
    const int code = WriteSna(doc, out, machine);
    // A known machine name gives a more exact message than the table. Without a name, the general
    // text of the same code is shown by Finish.
    if (code == snaUnsupportedMachine && !machine.empty()) {
        if (showErrors)
            UserInterface().ShowMessage("SNA files hold only Spectrum 48k and 128k snapshots: " +
                                        machine + " cannot be saved as SNA!");
        return code;
    }
    return Finish(code, showErrors);
}

void RegisterSnaFormat() {
    RegisterReader(snafile, ReadSnaRequest);
    RegisterWriter(snafile, WriteSnaRequest);
}

}  // namespace vc

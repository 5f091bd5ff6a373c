/*
 * Converts between MGT and IMG disk images and the block list of a document. Loading reads the
 * image's directory and turns its files into a header block and a body, going down into
 * subdirectories. Saving collects files from the blocks into one flat list, gives them sectors in
 * a working copy of the image bytes, moves them into their subdirectories, rebuilds those and then
 * the root directory, and finally hands the result to the image. The 59-byte record stored with a
 * header block carries file details from loading to saving. The saving steps depend on this order,
 * since sectors are given out while the list is still flat.
 */
#include "formats/disk/mgtformat.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

#include "formats/disk/diskcollect.h"
#include "formats/disk/diskdocument.h"
#include "formats/disk/mgtimage.h"
#include "model/binaryarray.h"
#include "model/diskinfo.h"
#include "model/formatregistry.h"
#include "model/snapshotmemory.h"
#include "model/textfields.h"

namespace vc {

namespace {

// 40 sectors of 512 bytes, which is room for 80 entries of 256 bytes.
constexpr int RootDirectorySize = 20480;
// A 512-byte sector of an ordinary file gives its last two bytes to the track and sector of the
// next one.
constexpr int DataPerSector = 510;

// An index past the end reads as zero, so short data cannot cause a read outside the buffer.
uint8_t At(std::string_view bytes, size_t index) { return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0; }
// Low byte first: the bytes 00 40 (hex) give 16384.
int Word(std::string_view bytes, size_t at) { return At(bytes, at) | (At(bytes, at + 1) << 8); }
// Has no bounds check, unlike Word: at + 1 must lie inside bytes.
void PutWord(RawBytes& bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Folds ASCII letters only. Names and paths are compared in this form, so case does not tell two
// files apart.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Entry types whose files the blocks cannot describe: EDOS, SAM and unknown ones.
bool IsForeignEntryType(int type) { return type == 14 || type == 15 || type >= 16; }

// ---- Reading

int AddSnapshot(TSpectrumFile& doc, bool is128k, const RawBytes& data, const RawBytes& record) {
    // Gathers the 48K the processor sees from 16384 on, takes the registers from the record and
    // the stack, and adds register and memory blocks. The result is 2 when the stack cannot be
    // read.
    RawBytes memory;
    uint8_t port = 0;
    if (is128k) {
        // The data is the port value followed by pages 0 to 7, hence 1 + 8 x 16384 = 131073 bytes.
        // The visible memory is put together in address order: page 5, page 2, then the page the
        // low three port bits select.
        port = At(data, 0);
        auto page = [&](int p) { return data.substr(1 + static_cast<size_t>(p) * RamPageSize, RamPageSize); };
        memory = page(5) + page(2) + page(port & 7);
    } else {
        memory = data;
    }
    // Three registers are not in the record but on the program's stack: R (in a high byte), then
    // AF, then PC. CollectSnapshot pushes them in the reverse order. A stack pointer below 16384
    // points into ROM, which the snapshot does not hold.
    int sp = Word(record, 43);
    int words[3] = {0, 0, 0};
    for (int& w : words) {
        if (sp < 16384 || sp > 65533 || !PopStackWord(memory, sp, w)) return 2;
    }
    TSnapshotRegisters r;
    r.A = (words[1] >> 8) & 0xFF;
    r.F = words[1] & 0xFF;
    r.IY = Word(record, 23);
    r.IX = Word(record, 25);
    r.DE_ = Word(record, 27);
    r.BC_ = Word(record, 29);
    r.HL_ = Word(record, 31);
    r.F_ = At(record, 33);
    r.A_ = At(record, 34);
    r.DE = Word(record, 35);
    r.BC = Word(record, 37);
    r.HL = Word(record, 39);
    r.I = At(record, 42);
    r.R = (words[0] >> 8) & 0xFF;
    // Steps over the three popped words, giving the stack pointer from before they were pushed:
    // 65000 in the record becomes 65006.
    r.SP = (Word(record, 43) + 6) & 0xFFFF;
    r.PC = words[2];
    // The interrupt mode is inferred from I: 0 and 63 count as mode 1, other values as mode 2.
    r.IM = r.I == 0 || r.I == 63 ? 1 : 2;
    r.IFF1 = r.IFF2 = (r.F & 2) ? 1 : 0;
    AddRegisterBlocks(doc, r, false);
    if (is128k) doc.AddInfoBlock(out7ffdinfo, {int64_t{port}}, false);
    const int group = doc.AddDataBlock(standardblock, memory, Ram48kSize, -1, false);
    doc.SetGroupAddress(group, 16384);
    // Pages 5, 2 and the selected one are already part of the 48K block. With page 0 selected,
    // this adds 1, 3, 4, 6 and 7.
    if (is128k)
        for (int p = 0; p < 8; ++p)
            if (p != 5 && p != 2 && p != (port & 7))
                AddRamPageBlock(doc, p, data.substr(1 + static_cast<size_t>(p) * RamPageSize, RamPageSize));
    // Tells AddMgtDirectoryBlocks that the memory has been added already, so it must not add a
    // body block.
    return 1;
}

// ---- Writing

class TCollectedFiles : public Tcommondiskfiles {
public:
    // A flat list holding files of different directories side by side until DistributeMgtFiles
    // sorts them out.
    explicit TCollectedFiles(TMGTimage* image) : Image(image) {}
    // Not owned: the document holds the image. New subdirectories are created with it.
    TMGTimage* Image;
};

// The cast is unchecked, so the list may hold nothing but TMGTFile objects and classes derived
// from it.
TMGTFile& MgtFile(const Tcommondiskfiles& list, int i) { return *static_cast<TMGTFile*>(list.Items(i)); }

// These lists say which block types may form the body behind a kind of header. A program, for
// instance, may be made of program and variables blocks but not of a screen.
const Tblockarray ProgramBodies{standardblock, fragmentblock, programblock, varsblock};
const Tblockarray ArrayBodies{standardblock, fragmentblock};
const Tblockarray CodeBodies{standardblock, fragmentblock, romblock,   screensblock, sysvarblock, channelblock,
                             programblock,  varsblock,     stacksblock, mcodeblock,  udgblock};
const Tblockarray ScreenBodies{standardblock, fragmentblock, screensblock};
const Tblockarray OpentypeBodies{standardblock, fragmentblock, romblock,    screensblock,     sysvarblock,
                                 channelblock,  programblock,  varsblock,   stacksblock,      mcodeblock,
                                 udgblock,      extendeddatablock, extendedfragmentblock};
const Tblockarray StandardOnly{standardblock};
const Tblockarray SubdirectoryBodies{standardblock, extendeddatablock};

// Takes the record from the header block at index, lets TakeDiskBody gather the body of the
// expected length, and appends the file to the list. Code 19 means that the header has no 59-byte
// record.
uint8_t CollectMgtFile(bool isSubdirectory, const std::string& path, const Tblockarray& accepted, int64_t expected,
                       int& index, const TSpectrumFile& doc, TCollectedFiles& list) {
    const RawBytes* record = doc.GetBlockData(index);
    if (!record || record->size() != 59) return 19;
    RawBytes body;
    uint8_t state = 1;
    if (const uint8_t code = TakeDiskBody(doc, index, accepted, expected, true, body, state)) return code;
    if (isSubdirectory) {
        auto sub = std::make_unique<TMGTsubdirectory>(path, Tblocknumbers{}, state, std::move(body), *record, list.Image);
        // The files inside come from header blocks of their own and are entered anew, so the old
        // entries are released here. KeepForeignEntriesDeep later reserves those that cannot be
        // rebuilt.
        sub->Directory->SetStatusCount(sub->Directory->EntryCount(), de_free);
        list.Add(std::move(sub));
    } else {
        list.Add(std::make_unique<TMGTFile>(path, Tblocknumbers{}, state, std::move(body), *record));
    }
    return dfOk;
}

// The reverse of AddSnapshot. It expects the header, the register blocks, the 48K of RAM and, for
// a 128K snapshot, the remaining pages, in that order.
uint8_t CollectSnapshot(bool is128k, const std::string& path, int& index, const TSpectrumFile& doc,
                        TCollectedFiles& list) {
    const RawBytes* data = doc.GetBlockData(index);
    if (!data || data->size() != 59) return 19;
    RawBytes record = *data;
    const int last = doc.BlockCount() - 1;
    int next = index + 1;
    TSnapshotRegisters r;
    // A register that is still negative was not supplied by the blocks. The port value is demanded
    // for 128K snapshots only.
    if (!SkipRegisterBlocks(doc, index + 1, last, is128k, next) || !ReadRegisterBlocks(doc, index + 1, next - 1, r) ||
        r.PC < 0 || r.IM < 0 || r.IFF1 < 0 || r.IFF2 < 0 || (is128k && r.Port7FFD < 0))
        return 29;
    blocktypes type;
    RawBytes memory;
    int runFirst = 0, runLast = 0;
    // The RAM must begin directly behind the register blocks; a run starting elsewhere is refused
    // with code 30.
    if (next > last || !doc.TryGetBlockType(next, type) || type < screensblock || type > standardblock ||
        !Extract48kRam(doc, next, last, memory, runFirst, runLast) || runFirst != next)
        return 30;
    int sp = r.SP;
    // AddSnapshot pops R, AF and PC, so they are pushed the other way round. This overwrites six
    // bytes of the copied memory below the stack pointer, and code 31 reports a push that failed.
    if (!PushStackWord(memory, sp, r.PC) || !PushStackWord(memory, sp, r.A * 256 + r.F) ||
        !PushStackWord(memory, sp, r.R * 256))
        return 31;
    // The record must point at the pushed words: with SP at 65006 it gets 65000, and loading adds
    // the 6 again.
    PutWord(record, 43, sp);
    // The caller's index ends on the last block that was used. The page loop below moves it
    // further for a 128K snapshot.
    index = runLast;
    RawBytes fileData;
    if (!is128k) {
        fileData = memory;
    } else {
        const int port = r.Port7FFD & 0xFF;
        const int current = port & 7;
        // A page for which no block follows stays filled with zeros.
        std::vector<RawBytes> pages(8, RawBytes(RamPageSize, '\0'));
        int at = runLast + 1;
        int found = 0;
        while (at <= last && doc.TryGetBlockType(at, type)) {
            const int page = RamPageOfBlockType(type);
            // The first block that is not one of the remaining pages ends the snapshot. When two
            // blocks give the same page, the later one wins.
            if (page < 0 || page > 7 || page == 5 || page == 2 || page == current) break;
            const RawBytes* bytes = doc.GetBlockData(at);
            if (!bytes || bytes->size() != static_cast<size_t>(RamPageSize)) return dfInternalError;
            pages[static_cast<size_t>(page)] = *bytes;
            ++found;
            index = at++;
        }
        // Without a single further page the blocks do not describe a 128K snapshot.
        if (found == 0) return 32;
        // Cuts the 48K back into the pages it was joined from. They come from this memory and not
        // from the document's blocks because it contains the pushed registers.
        pages[5] = memory.substr(0, RamPageSize);
        pages[2] = memory.substr(RamPageSize, RamPageSize);
        pages[static_cast<size_t>(current)] = memory.substr(2 * RamPageSize, RamPageSize);
        fileData.push_back(static_cast<char>(port));
        for (const RawBytes& p : pages) fileData += p;
    }
    list.Add(std::make_unique<TMGTFile>(path, Tblocknumbers{}, 1, std::move(fileData), std::move(record)));
    return dfOk;
}

// Checks the values of a header block and picks the accepted body types and the expected length
// for it. The value positions used here must match the argument lists built in AddMgtHeaderBlock.
uint8_t CollectMgtHeader(const TSpectrumFile& doc, int& index, blocktypes type, TCollectedFiles& list) {
    // A header needs a body behind it, so it cannot be the last block. A subdirectory can, because
    // it may be empty.
    if (index + 1 >= doc.BlockCount() && type != mgtunidossubdir) return 17;
    std::vector<std::string> v;
    if (!HeaderValues(doc, index, type, v)) return dfInternalError;
    std::string name = ValueText(v, 0), path;
    // Leaves the directory part in path, by which DistributeMgtFiles later finds the subdirectory
    // the file belongs to.
    SplitMgtPath(name, path);
    auto n = [&](size_t k) { return ValueNumber(v, k); };
    switch (type) {
        case mgtprogramheader:
        case mgtprogramlineheader: {
            const bool line = type == mgtprogramlineheader;
            const int64_t length = ProgramHeaderLength(v, line);
            // The start address is value 4. The autostart line takes position 1 in the other form
            // and moves it to 5.
            if (length < 0 || !In16(n(line ? 5 : 4))) return 10;
            return CollectMgtFile(false, path, ProgramBodies, length, index, doc, list);
        }
        case mgtnumheader:
        case mgtalphaheader: {
            const bool alpha = type == mgtalphaheader;
            const int64_t length = ArrayHeaderLength(v, alpha);
            if (length < 0 || !In16(n(4))) return alpha ? 12 : 11;
            return CollectMgtFile(false, path, ArrayBodies, length, index, doc, list);
        }
        case mgtbyteheader:
        case mgtbyteautostartheader:
            if (BytesHeaderLength(v) < 0 || (type == mgtbyteautostartheader && !In16(n(4)))) return 13;
            return CollectMgtFile(false, path, CodeBodies, n(2), index, doc, list);
        case mgtscreensheader:
        case mgtscreensautostartheader:
            if (type == mgtscreensautostartheader && !In16(n(2))) return 13;
            return CollectMgtFile(false, path, ScreenBodies, 6912, index, doc, list);
        case mgtcustomheader: {
            // A data type that is not a number counts as 3, the one used for code files.
            const int dataType = StrToIntDefault(ValueText(v, 2), 3);
            if (FindMGTFileType(ValueText(v, 1)) < 0 || dataType < 0 || dataType > 255 || !In16(n(3)) ||
                !In16(n(4)) || !In16(n(5)) || !In16(n(6)))
                return 14;
            return CollectMgtFile(false, path, CodeBodies, n(3), index, doc, list);
        }
        case mgtopentypeheader:
            // The length is stored in three bytes, so 16777215 is the largest that fits.
            if (n(1) < 0 || n(1) > 16777215) return 33;
            return CollectMgtFile(false, path, OpentypeBodies, n(1), index, doc, list);
        case mgtexecuteheader: return CollectMgtFile(false, path, StandardOnly, 510, index, doc, list);
        case mgtcreateheader:
            if (!In16(n(1))) return 35;
            return CollectMgtFile(false, path, StandardOnly, n(1), index, doc, list);
        case mgtunidossubdir: {
            // The number of entries it can hold, at 256 bytes an entry.
            const int capacity = n(1);
            if (capacity < 1 || capacity > 99) return 36;
            blocktypes next;
            if (index + 1 < doc.BlockCount() && doc.TryGetBlockType(index + 1, next) && next == standardblock)
                return CollectMgtFile(true, path, SubdirectoryBodies, int64_t{capacity} * 256, index, doc, list);
            const RawBytes* record = doc.GetBlockData(index);
            if (!record || record->size() != 59) return 19;
            // Builds an empty subdirectory: zeroed entries with the end mark in the last two
            // bytes. A capacity of 4 gives 1022 zeros and FF FF, 1024 bytes or two sectors.
            RawBytes data(static_cast<size_t>(capacity) * 256 - 2, '\0');
            data += "\xFF\xFF";
            auto sub = std::make_unique<TMGTsubdirectory>(path, Tblocknumbers{}, 1, std::move(data), *record, list.Image);
            sub->Directory->SetStatusCount(sub->Directory->EntryCount(), de_free);
            list.Add(std::move(sub));
            return dfOk;
        }
        case mgt48ksnapshotheader:
        case mgt128ksnapshotheader:
            return CollectSnapshot(type == mgt128ksnapshotheader, path, index, doc, list);
        default: return dfInternalError;
    }
}

bool IsMgtHeaderType(blocktypes type) {
    // Relies on the order of the enumerators: a new header type must be placed inside one of these
    // two ranges to be collected.
    return (type >= mgtprogramheader && type <= mgtopentypeheader) ||
           (type >= mgtscreensautostartheader && type <= mgtcreateheader);
}

uint8_t CollectMgtFiles(TCollectedFiles& list, const TSpectrumFile& doc, bool& blocksLeftOut, TProgress* progress) {
    blocksLeftOut = false;
    const uint8_t code = WalkDiskBlocks(doc, blocksLeftOut, progress, false, [&](int& i, blocktypes type) {
        // SAM files can be listed but not written, so one of them stops the save with code 39.
        // This test comes first, before the range check on header types.
        if (type == mgtsamfile) return 39;
        return IsMgtHeaderType(type) ? int{CollectMgtHeader(doc, i, type, list)} : -1;
    });
    if (code != dfOk) return code;
    // Full names must be unique regardless of case: "Docs/Game" and "docs/GAME" clash and give
    // code 20. The check waits until the walk is over, as files of one directory need not follow
    // each other.
    std::set<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        if (!names.insert(Lower(MgtFile(list, i).FullName())).second) return 20;
    return dfOk;
}

// Entries the writer cannot rebuild keep their slot (state reserved) and their sectors.
void KeepForeignEntries(Tcommondiskdirectory& directory, std::string_view bytes, TBinaryArray& used, bool root) {
    const int entries = std::min<int>(directory.EntryCount(), static_cast<int>(bytes.size() / 256));
    for (int i = 0; i < entries; ++i) {
        const std::string_view e = bytes.substr(static_cast<size_t>(i) * 256, 256);
        // The type is in the low five bits; the upper three are ignored here.
        const int type = At(e, 0) & 31;
        if (type == 0) continue;
        // In the root, entries that reading has marked reserved are kept as well. In a
        // subdirectory the type alone decides, since its entries were set to free when it was
        // collected.
        if (!IsForeignEntryType(type) && !(root && directory.GetStatus(i) == de_reserved)) continue;
        directory.SetStatus(i, de_reserved);
        // The 195 bytes from offset 15 are a sector map whose bit 0 stands for logical sector 40,
        // the first behind the root directory. 195 x 8 = 1560 bits reach up to sector 1599; bit 10
        // means sector 50.
        const TBinaryArray map = TBinaryArray::CreateFromBytes(e.substr(15, 195));
        for (int32_t logical = 40; logical < 1600; ++logical)
            if (map.GetBit(logical - 40)) used.SetBit(logical, true);
    }
}

void KeepForeignEntriesDeep(const Tcommondiskfiles& files, TBinaryArray& used) {
    // Needs no recursion as long as it runs before DistributeMgtFiles: nested subdirectories are
    // then still in the same flat list.
    for (const auto& f : files.Files)
        if (auto* sub = dynamic_cast<TMGTsubdirectory*>(f.get())) {
            KeepForeignEntries(*sub->Directory, sub->Data, used, false);
        }
}

// Puts the entries of files into the directory's present bytes, so reserved entries stay where
// they are. When they do not fit, needed and free hold the two entry counts for the message. With
// clearUnused, the entries left over are zeroed too.
uint8_t BuildMgtDirectory(const TMGTimage& image, Tcommondiskdirectory& directory, const Tcommondiskfiles& files,
                          bool clearUnused, int64_t& needed, int64_t& free, RawBytes& bytes) {
    int sc = 0, ss = 0;
    directory.ReadDirectoryBytes(sc, ss, bytes);
    free = 0;
    // Entries of current files count as free because they are replaced; reserved ones do not.
    for (int e = 0; e < directory.EntryCount(); ++e) {
        const Tcommondirentrystatus s = directory.GetStatus(e);
        if (s == de_fileok || s == de_filebroken || s == de_free) ++free;
    }
    needed = 0;
    for (int i = 0; i < files.Count(); ++i) needed += MgtFile(files, i).EntriesNeeded();
    const size_t entryBytes = static_cast<size_t>(directory.EntryCount()) * directory.EntrySize();
    if (needed > free || bytes.size() < entryBytes) return dfNotEnoughEntries;
    for (int e = 0; e < directory.EntryCount(); ++e)
        if (directory.GetStatus(e) == de_fileok || directory.GetStatus(e) == de_filebroken) {
            // A zero type byte is enough to free an entry. Its other 255 bytes stay until the slot
            // is reused or cleared below.
            bytes[static_cast<size_t>(e) * 256] = '\0';
            directory.SetStatus(e, de_free);
        }
    // Moves forward only, so files keep the order of the list and fill the gaps between reserved
    // entries.
    int slot = 0;
    for (int i = 0; i < files.Count(); ++i) {
        RawBytes entry;
        MgtFile(files, i).BuildEntry(image, entry);
        if (entry.size() < 256) return dfNotEnoughEntries;
        while (slot < directory.EntryCount() && directory.GetStatus(slot) != de_free) ++slot;
        if (slot >= directory.EntryCount()) return dfInternalError;
        bytes.replace(static_cast<size_t>(slot) * 256, 256, entry, 0, 256);
        directory.SetStatus(slot, de_fileok);
        ++slot;
    }
    // A rebuilt subdirectory holds only what was written into it: entries of its former contents
    // would otherwise come back, naming sectors that other files may now take.
    if (clearUnused) {
        // The last two bytes overlap the last entry but belong to the end mark of the directory.
        // They are saved and put back because clearing that entry would wipe them.
        const RawBytes endMark = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 2));
        for (int e = 0; e < directory.EntryCount(); ++e)
            if (directory.GetStatus(e) == de_free) bytes.replace(static_cast<size_t>(e) * 256, 256, 256, '\0');
        bytes.replace(bytes.size() - endMark.size(), endMark.size(), endMark);
    }
    return dfOk;
}

// Writes the directory in slices of 512 bytes, of which 510 are kept. The last two bytes of a
// slice become zeros, or FF FF in the final sector. The block numbers must have been set by
// SaveMgt.
uint8_t WriteMgtSubdirectorySectors(RawBytes& image, const TMGTsubdirectory& sub) {
    const int slices = static_cast<int>((sub.Data.size() + 511) / 512);
    // The sectors were given out for the old size, so a directory that now needs a different
    // number cannot be written into them.
    if (slices != sub.BlockCount()) return dfBadSubdirectorySize;
    for (int k = 0; k < slices; ++k) {
        RawBytes sector = sub.Data.substr(static_cast<size_t>(k) * 512, 510);
        sector.resize(510, '\0');
        sector += k == slices - 1 ? RawBytes("\xFF\xFF") : RawBytes(2, '\0');
        const size_t at = static_cast<size_t>(sub.GetBlock(k)) * 512;
        // A negative block number turns into a huge offset, so it is tested separately before the
        // offset is used.
        if (sub.GetBlock(k) < 0 || at + 512 > image.size()) return dfInternalError;
        image.replace(at, 512, sector);
    }
    return dfOk;
}

// Goes depth first: the subdirectories within one are finished before its own entries are built.
// When entries run out, needed and free describe the directory that was too small.
uint8_t WriteMgtSubdirectories(const TMGTimage& image, RawBytes& bytes, const Tcommondiskfiles& files,
                               int64_t& needed, int64_t& free) {
    for (const auto& f : files.Files) {
        auto* sub = dynamic_cast<TMGTsubdirectory*>(f.get());
        if (!sub) continue;
        if (const uint8_t code = WriteMgtSubdirectories(image, bytes, *sub->Directory, needed, free)) return code;
        RawBytes built;
        if (const uint8_t code = BuildMgtDirectory(image, *sub->Directory, *sub->Directory, true, needed, free, built))
            return code;
        // The rebuilt directory must keep its length, because its sectors are already fixed.
        if (built.size() != sub->Data.size()) return dfBadSubdirectorySize;
        sub->Data = built;
        if (const uint8_t code = WriteMgtSubdirectorySectors(bytes, *sub)) return code;
    }
    return dfOk;
}

// "A" has one level, "A/B" has two.
int CountLevels(const std::string& path) { return static_cast<int>(std::count(path.begin(), path.end(), '/')) + 1; }

// Moves files out of the flat list into the subdirectory whose full name equals their path. Files
// of the root have an empty path and stay.
uint8_t DistributeMgtFiles(TCollectedFiles& list) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& p = MgtFile(list, i).Path;
        if (!p.empty() && seen.insert(Lower(p)).second) paths.push_back(p);
    }
    // Deepest paths come first. If "A" were handled before "A/B", the subdirectory "A/B" would
    // already have moved into "A" and could no longer be found in the list.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        if (CountLevels(a) != CountLevels(b)) return CountLevels(a) > CountLevels(b);
        return Lower(a) < Lower(b);
    });
    for (const std::string& path : paths) {
        const std::string key = Lower(path);
        TMGTsubdirectory* target = nullptr;
        for (int i = 0; i < list.Count() && !target; ++i)
            if (auto* sub = dynamic_cast<TMGTsubdirectory*>(list.Items(i)); sub && Lower(sub->FullName()) == key)
                target = sub;
        if (!target) return dfMissingSubdirectory;
        // After a removal i stays, because the next file has moved into its place.
        for (int i = 0; i < list.Count();) {
            if (Lower(MgtFile(list, i).Path) == key)
                target->Directory->Add(list.Delete(i, true));
            else
                ++i;
        }
    }
    return dfOk;
}

// Returns a result code and appends to stream only on success. freeAmount and neededAmount are
// byte counts when space runs out, but entry counts when a directory is full.
uint8_t SaveMgt(bool isImg, TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, TProgress* progress,
                int64_t& freeAmount, int64_t& neededAmount) {
    int kind = 0;
    TDiskFormatValues v;
    if (!GetMgtFormat(doc, kind, v)) return 21;
    auto* image = dynamic_cast<TMGTimage*>(doc.DiskImage());
    bool matches = false;
    if (image) {
        // An image that fits is kept, since it may hold entries that the blocks do not describe.
        matches = image->GetImageKind() == kind && SameDiskFormat(*image, v, 0);
    }
    if (matches) {
        if ((isImg ? 2 : 1) != kind) return 21;
    } else {
        // A different kind or format needs a new image in place of the old one, so the user is
        // asked first.
        if (doc.DiskImage() && !ConfirmImageReplacement()) return dfCancelled;
        NewMgtImage(doc, kind);
        image = static_cast<TMGTimage*>(doc.DiskImage());
        image->ReadDirectory();
    }
    if (!image) return dfInternalError;
    int sc = 0, ss = 0;
    if (image->DirectorySize(sc, ss) != RootDirectorySize) return dfBadDirectorySize;
    RawBytes bytes;
    // Sectors are written to this copy. An error before SetImageBytes leaves the image's own bytes
    // as they were.
    image->GetImageBytes(bytes);
    if (bytes.empty() || image->BlockSize() <= 0 || image->EntrySize() > RootDirectorySize ||
        bytes.size() <= static_cast<size_t>(RootDirectorySize))
        return dfWriteError;

    TCollectedFiles list(image);
    if (const uint8_t code = CollectMgtFiles(list, doc, blocksLeftOut, progress)) return code;
    // The sector map and the allocation below are laid out for exactly 1600 blocks, so other sizes
    // are refused.
    if (bytes.size() / static_cast<size_t>(image->BlockSize()) != 1600) return dfBadImageSize;

    // One bit for each logical sector. The first 40 hold the root directory and are taken from the
    // start.
    TBinaryArray used(0, 1599);
    for (int32_t l = 0; l < 40; ++l) used.SetBit(l, true);
    // Sectors of the entries that stay as they are must not be given to new files.
    RawBytes root;
    image->ReadDirectoryBytes(sc, ss, root);
    KeepForeignEntries(*image, root, used, true);
    KeepForeignEntriesDeep(list, used);

    uint8_t code = dfOk;
    // The first file without room decides the answer: the files after it are not placed.
    for (int i = 0; i < list.Count() && code == dfOk; ++i) {
        TMGTFile& file = MgtFile(list, i);
        const bool subdirectory = dynamic_cast<TMGTsubdirectory*>(&file) != nullptr;
        // A subdirectory is cut at full sectors because its data already includes the two bytes at
        // their ends; these are replaced below.
        const int payload = subdirectory ? 512 : DataPerSector;
        const int type = At(file.Record, 10);
        RawBytes content = file.Data;
        // These types store nine header bytes from the record in front of their data. A screen of
        // 6912 bytes thus becomes 6921, which takes 14 sectors of 510 bytes.
        if (type == 1 || type == 2 || type == 3 || type == 4 || type == 7) content.insert(0, file.Record, 14, 9);
        const int32_t sectors = static_cast<int32_t>((content.size() + payload - 1) / payload);
        file.SetBlockCount(sectors, 0);
        int32_t start = 0;
        // A file gets sectors with consecutive logical numbers. It can therefore be refused
        // although the free sectors, scattered over the disk, would be enough in total.
        if (sectors > 0 && !used.FindRun(false, sectors, start, 0, -1)) {
            if (code == dfOk) {
                freeAmount = int64_t{used.CountBits(false, 0, 1599)} * 512;
                neededAmount = int64_t{sectors} * 512;
                code = dfNotEnoughSpace;
            }
            continue;
        }
        for (int32_t k = 0; k < sectors; ++k) {
            const int32_t logical = start + k;
            used.SetBit(logical, true);
            // The map counts logical sectors, while the file's block list and the position in the
            // image use physical ones.
            const int32_t physical = image->MgtLogicalToPhysical(logical);
            file.SetBlock(k, physical);
            RawBytes sector = content.substr(static_cast<size_t>(k) * payload, static_cast<size_t>(payload));
            sector.resize(510, '\0');
            if (k == sectors - 1) {
                sector += subdirectory ? RawBytes("\xFF\xFF") : RawBytes(2, '\0');
            } else if (subdirectory) {
                sector += RawBytes(2, '\0');
            } else {
                uint8_t track = 0, s = 0;
                // Links to the sector that follows logically, which need not be the next one in
                // the image.
                image->MgtBlockToTrackSector(image->MgtLogicalToPhysical(logical + 1), track, s);
                sector.push_back(static_cast<char>(track));
                sector.push_back(static_cast<char>(s));
            }
            const size_t at = static_cast<size_t>(physical) * 512;
            if (at + 512 > bytes.size()) return dfInternalError;
            bytes.replace(at, 512, sector);
        }
    }
    if (code != dfOk) return code;
    // Comes after the allocation, which walks the flat list and would miss files that had already
    // moved into a subdirectory.
    if ((code = DistributeMgtFiles(list)) != dfOk) return code;
    if ((code = WriteMgtSubdirectories(*image, bytes, list, neededAmount, freeAmount)) != dfOk) return code;
    if (bytes.size() < static_cast<size_t>(RootDirectorySize)) return dfBadImageSize;
    RawBytes directory;
    int64_t needed = 0, free = 0;
    // Entries of deleted files in the root keep their remaining bytes, as clearUnused is false
    // here.
    if ((code = BuildMgtDirectory(*image, *image, list, false, needed, free, directory)) != dfOk) {
        freeAmount = free;
        neededAmount = needed;
        return code;
    }
    image->SetImageBytes(bytes);
    // Must follow SetImageBytes: the working copy still contains the old root directory and would
    // overwrite the new one.
    if (!WriteMgtDirectoryBytes(*image, directory)) return dfBadDirectorySize;
    image->Assign(list);
    RawBytes out;
    code = SaveMgtImageToStream(*image, out);
    if (code == dfOk) stream += out;
    return code;
}

bool ReadMgtRequest(TLoadRequest& r) {
    // Kind 2 is an IMG image and kind 1 an MGT image; SaveMgt uses the same numbers.
    return LoadMGTFile(r.kind == imgfile ? 2 : 1, r.doc, r.data, r.crcText, r.size, r.showErrors, r.progress) == 0;
}
int WriteMgtRequest(TSaveRequest& r) {
    return SaveMGTFile(r.kind == imgfile, r.doc, r.out, r.blocksLeftOut, r.showErrors, r.progress);
}

}  // namespace

// The text has two characters, with a dot for a flag that is not set: "R." is protected but
// visible.
std::string FormatMGTAttributes(bool protectedFlag, bool hidden) {
    return std::string{protectedFlag ? 'R' : '.', hidden ? 'H' : '.'};
}

// Accepts either case and order and ignores other characters. S counts as hidden like H, so "rs"
// sets both flags.
void ParseMGTAttributes(std::string_view text, bool& protectedFlag, bool& hidden) {
    protectedFlag = hidden = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'R') protectedFlag = true;
        if (c == 'H' || c == 'S') hidden = true;
    }
}

// Chooses the header block for a file's record. The result 0 means the body is still to be added,
// 1 that nothing more follows (a finished snapshot or a type that is not shown), and 2 that the
// data does not suit the type.
int AddMgtHeaderBlock(const std::string& name, const std::string& attributes, TSpectrumFile& doc,
                      const RawBytes& data, int recordLength, RawBytes record) {
    if (recordLength != 59 || record.size() != 59) return 0;
    const int type = At(record, 10);
    const int dataType = At(record, 14);
    const int length = Word(record, 15), start = Word(record, 17), param = Word(record, 19), autostart = Word(record, 21);
    // The array name packs the letter into the low five bits and the kind into the top two, 2 for
    // numbers and 3 for characters: 81 (hex) is a(), C1 (hex) is a$().
    const int letterCode = At(record, 19);
    const bool letter = (letterCode & 31) >= 1 && (letterCode & 31) <= 26;
    const std::string letterText(1, static_cast<char>('a' + (letterCode & 31) - 1));
    blocktypes block = noblock;
    TBlockArgs args;
    // The fallback for a header that contradicts its file type: it keeps the raw fields, so
    // nothing is lost by forcing them into a special block.
    auto custom = [&] {
        block = mgtcustomheader;
        args = {name, std::string(MgtFileTypeNames[static_cast<size_t>(type)]), int64_t{dataType}, int64_t{length},
                int64_t{start}, int64_t{param}, int64_t{autostart}, attributes};
    };
    switch (type) {
        case 1:
            if (dataType != 0) {
                // FFFF (hex) in the autostart field means that the program has no starting line.
                custom();
            } else if (autostart == 0xFFFF) {
                block = mgtprogramheader;
                // param is the length of the program without its variables, so a length of 500
                // with param 450 leaves 50 bytes of variables. The result is held at 0 when param
                // is the larger.
                args = {name, int64_t{param}, int64_t{std::max(length - param, 0)}, attributes, int64_t{start}};
            } else {
                block = mgtprogramlineheader;
                args = {name, int64_t{autostart}, int64_t{param}, int64_t{std::max(length - param, 0)}, attributes,
                        int64_t{start}};
            }
            break;
        case 2:
        case 3: {
            const bool alpha = type == 3;
            if (dataType == (alpha ? 2 : 1) && letter && (letterCode >> 6) == (alpha ? 3 : 2)) {
                block = alpha ? mgtalphaheader : mgtnumheader;
                args = {name, letterText + (alpha ? "$()" : "()"), int64_t{length}, attributes, int64_t{start}};
            } else {
                custom();
            }
            break;
        }
        case 4:
        case 7:
            if (dataType != 3) {
                // Code with exactly the address and size of the display file is shown as a screen.
                // An autostart of 0 means none for code files.
                custom();
            } else if (start == 16384 && length == 6912) {
                block = autostart == 0 ? mgtscreensheader : mgtscreensautostartheader;
                args = {name, attributes};
                if (autostart != 0) args.push_back(int64_t{autostart});
            } else {
                block = autostart == 0 ? mgtbyteheader : mgtbyteautostartheader;
                args = {name, int64_t{start}, int64_t{length}, attributes};
                if (autostart != 0) args.push_back(int64_t{autostart});
            }
            break;
        case 6:
        case 8: custom(); break;
        case 5:
        case 9: {
            const bool is128k = type == 9;
            if (data.size() != (is128k ? 131073u : 49152u)) return 2;
            doc.AddBlock(is128k ? mgt128ksnapshotheader : mgt48ksnapshotheader, {name, attributes}, record, 59, -1,
                         false);
            return AddSnapshot(doc, is128k, data, record);
        }
        case 10: {
            // The length has 24 bits with its top byte in a separate field: 1 there and 4464 in
            // the word make 70000. The data may be longer than that but not shorter.
            const int64_t total = int64_t{At(record, 13)} * 65536 + length;
            if (static_cast<int64_t>(data.size()) < total) return 2;
            block = mgtopentypeheader;
            args = {name, total, attributes};
            break;
        }
        case 11:
            if (data.size() != 510) return 2;
            block = mgtexecuteheader;
            args = {name, attributes};
            break;
        case 12:
            block = mgtunidossubdir;
            // This is the high byte of the length word, so it counts entries of 256 bytes: a
            // length of 1024 gives 4.
            args = {name, int64_t{At(record, 16)}, attributes};
            break;
        case 13:
            block = mgtcreateheader;
            args = {name, int64_t{length}, attributes};
            break;
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            block = mgtsamfile;
            args = {name, std::string(MgtFileTypeNames[static_cast<size_t>(type)]),
                    int64_t{At(record, 42)} * 16384 + Word(record, 43), attributes};
            break;
        default: return 1;
    }
    doc.AddBlock(block, args, std::move(record), 59, -1, false);
    return 0;
}

// Adds the blocks of a directory and, right behind a subdirectory, those of its contents. The path
// given is that of the directory itself, empty for the root.
void AddMgtDirectoryBlocks(TSpectrumFile& doc, const std::string& path, Tcommondiskdirectory& directory,
                           TProgress* progress) {
    directory.ReadDirectory();
    SetProgressMax(progress, directory.Count());
    SetProgressPosition(progress, 0);
    for (int i = 0; i < directory.Count(); ++i) {
        auto* file = dynamic_cast<TMGTFile*>(directory.Items(i));
        if (file && At(file->Record, 10) != 0) {
            file->Path = path;
            const std::string attributes = FormatMGTAttributes(At(file->Record, 11) != 0, At(file->Record, 12) != 0);
            const int result = AddMgtHeaderBlock(file->FullName(), attributes, doc, file->Data, 59, file->Record);
            if (result == 0) {
                AddDiskBodyBlock(doc, file->Data, file->Status == 1);
                auto* sub = dynamic_cast<TMGTsubdirectory*>(file);
                // A damaged subdirectory is not entered. The nested call gets no progress display,
                // as it would reset the range and position of the outer one.
                if (sub && file->Status == 1) AddMgtDirectoryBlocks(doc, sub->FullName(), *sub->Directory, nullptr);
            } else if (result == 2) {
                // Marks the file as broken; no body block is added for it.
                file->Status = 2;
            }
        }
        SetProgressPosition(progress, i + 1);
    }
}

uint8_t LoadMGTFile(int kind, TSpectrumFile& doc, std::string_view stream, const std::string& crcText,
                    int64_t size, bool showErrors, TProgress* progress) {
    doc.FreeDiskImage();
    uint8_t code = dfOk;
    try {
        auto owned = std::make_unique<TMGTimage>(static_cast<uint8_t>(kind));
        TMGTimage* image = owned.get();
        // The document takes ownership before reading starts, and image stays valid as long as the
        // document keeps it.
        doc.SetDiskImage(std::move(owned));
        code = image->LoadFromStream(stream);
        if (code == dfOk) {
            doc.AddFileTypeBlock(mgtfile, crcText, size, true);
            const TDiskFormatValues v = DiskFormatValuesOf(*image, 0);
            AddMgtFormatBlocks(doc, kind, v);
            AddMgtDirectoryBlocks(doc, "", *image, progress);
        }
    } catch (const std::exception&) {
        // Turns an exception from the reading code into an ordinary result, so the release of the
        // image and the report below still happen.
        code = dfReadError;
    }
    if (code != dfOk) doc.FreeDiskImage();
    return ReportDiskFormatResult(code, showErrors);
}

uint8_t SaveMGTFile(bool isImg, TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors,
                    TProgress* progress) {
    blocksLeftOut = false;
    // The amounts SaveMgt sets go back to ReportedDiskSave through the two references.
    return ReportedDiskSave(showErrors, [&](int64_t& freeAmount, int64_t& neededAmount) {
        return SaveMgt(isImg, doc, stream, blocksLeftOut, progress, freeAmount, neededAmount);
    });
}

// Both types share one reader and one writer, which tell them apart by the kind in the request.
void RegisterMgtFormats() {
    RegisterReader(mgtfile, ReadMgtRequest);
    RegisterWriter(mgtfile, WriteMgtRequest);
    RegisterReader(imgfile, ReadMgtRequest);
    RegisterWriter(imgfile, WriteMgtRequest);
}

}  // namespace vc

/*
 * Turns a DSK image into document blocks and back. Loading hands a new image to the document,
 * reads its format and directory, and splits each file into a header block and a body block.
 * Saving runs the other way: the blocks are collected into a file list, the files get blocks in a
 * copy of the image bytes, the directory entries are rewritten, and the copy goes back into the
 * image before it is written out. Both directions end in one result code that goes through the
 * shared message table. The registry reaches them through two small request adapters, once
 * RegisterDskFormat has run.
 */
#include "formats/disk/dskformat.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_set>

#include "formats/disk/diskcollect.h"
#include "formats/disk/diskdocument.h"
#include "formats/disk/dskimage.h"
#include "model/binaryarray.h"
#include "model/diskinfo.h"
#include "model/formatregistry.h"
#include "model/headerrecords.h"

namespace vc {

namespace {

// The low byte comes first, as the Z80 stores words: the bytes 00 1B give 0x1B00 = 6912.
uint16_t Word(std::string_view bytes, size_t at) {
    ByteReader r(bytes);
    return static_cast<uint16_t>(r.peekU8(at) | (r.peekU8(at + 1) << 8));
}

const Tblockarray ProgramBodies{standardblock, fragmentblock, programblock, varsblock};
const Tblockarray ArrayBodies{standardblock, fragmentblock};
const Tblockarray CodeBodies{standardblock, fragmentblock, romblock,   screensblock, sysvarblock, channelblock,
                             programblock,  varsblock,     stacksblock, mcodeblock,  udgblock};
const Tblockarray ScreenBodies{standardblock, fragmentblock, screensblock};

// Collects the file of the header at index into files; 0 or a code.
uint8_t CollectPlus3File(const TSpectrumFile& doc, int& index, blocktypes type, Tcommondiskfiles& files) {
    std::vector<std::string> v;
    if (!HeaderValues(doc, index, type, v)) return dfInternalError;
    // A length of -1 means that no length is expected of the body. It stays so for a headerless
    // file, which states none.
    int64_t expected = -1;
    const Tblockarray* accepted = &CodeBodies;
    // The attributes come last in the value list of each header type, whatever stands before them,
    // as AddPlus3HeaderBlock builds the lists.
    std::string attributes = v.empty() ? std::string() : v.back();
    switch (type) {
        case dskprogramheader:
        case dskprogramlineheader:
            expected = ProgramHeaderLength(v, type == dskprogramlineheader);
            if (expected < 0) return 10;
            accepted = &ProgramBodies;
            break;
        case dsknumheader:
        case dskalphaheader: {
            const bool alpha = type == dskalphaheader;
            expected = ArrayHeaderLength(v, alpha);
            if (expected < 0) return alpha ? 12 : 11;
            accepted = &ArrayBodies;
            break;
        }
        case dskbyteheader:
            expected = BytesHeaderLength(v);
            if (expected < 0) return 13;
            break;
        case dskscreensheader:
            expected = 6912;
            accepted = &ScreenBodies;
            break;
        case dskcustomheader:
        case dskbrokenheader: {
            // Values 1 to 4 are the type byte, the length and the two parameters. A broken header
            // has its checksum as value 5, ahead of the attributes, so only that type is checked
            // for it.
            const int t = ValueNumber(v, 1);
            const uint8_t code = type == dskcustomheader ? 14 : 16;
            if (t < 0 || t > 255 || !In16(ValueNumber(v, 2)) || !In16(ValueNumber(v, 3)) || !In16(ValueNumber(v, 4)))
                return code;
            if (type == dskbrokenheader && (ValueNumber(v, 5) < 0 || ValueNumber(v, 5) > 255)) return code;
            expected = ValueNumber(v, 2);
            break;
        }
        default: break;
    }
    const RawBytes* data = doc.GetBlockData(index);
    const bool headerless = type == dskheaderless;
    if (index + 1 >= doc.BlockCount()) return 17;
    // The record must have its exact size before it is cut up below: 12 bytes are the dotted name
    // alone, the full record has the 128-byte +3DOS header after it.
    if (!data || data->size() != (headerless ? 12u : static_cast<size_t>(TPlus3DosHeaderRecord::Size))) return 19;
    static const Tblockarray HeaderlessBodies{romblock,   screensblock,  sysvarblock,       channelblock,
                                              programblock, varsblock,   stacksblock,       mcodeblock,
                                              udgblock,   standardblock, fragmentblock,     extendeddatablock,
                                              extendedfragmentblock};
    RawBytes body;
    uint8_t state = 1;
    if (const uint8_t code = TakeDiskBody(doc, index, headerless ? HeaderlessBodies : *accepted,
                                          headerless ? -1 : expected, false, body, state))
        return code;
    // On the disk the +3DOS header is part of the file, so it goes back in front of the body. The
    // dotted name at the start of the record is dropped, since the name lives in the directory.
    RawBytes fileData = headerless ? body : data->substr(TPlus3DosHeaderRecord::HeaderOffset) + body;
    bool readOnly = false, system = false, archive = false;
    ParsePlus3Attributes(attributes, readOnly, system, archive);
    // Status 0 with no blocks means "not placed yet". SaveDsk looks for that value to decide which
    // files still need room.
    files.Add(TDSKFile::CreateWithAttributes(DottedNameToCpmName(data->substr(0, 12)), std::move(fileData), 0, {},
                                             readOnly, system, archive));
    return dfOk;
}

// A range test on the enum: it holds only while the +3 header types stay next to each other, with
// dskprogramheader first and dskheaderless last.
bool IsPlus3HeaderType(blocktypes type) { return type >= dskprogramheader && type <= dskheaderless; }

uint8_t CollectDskFiles(const TSpectrumFile& doc, Tcommondiskfiles& files, bool& blocksLeftOut, TProgress* progress) {
    // The visitor answers -1 for a block that is no +3 header and otherwise the result code of
    // collecting the file.
    const uint8_t code = WalkDiskBlocks(doc, blocksLeftOut, progress, true, [&](int& i, blocktypes type) {
        return IsPlus3HeaderType(type) ? int{CollectPlus3File(doc, i, type, files)} : -1;
    });
    if (code != dfOk) return code;
    // One set of the names, not a pass over the files for each: a big document is refused at once.
    std::unordered_set<RawBytes> names;
    // The names are compared in their CP/M form, so two different texts that convert to the same
    // directory name also count as duplicates and give code 20.
    names.reserve(static_cast<size_t>(files.Count()));
    for (int a = 0; a < files.Count(); ++a)
        if (!names.insert(static_cast<TDSKFile*>(files.Items(a))->Name).second) return 20;
    return dfOk;
}

// The work is done on a copy of the image bytes, and SetImageBytes near the end puts it in place.
// When room or entries run short, the two amounts are filled in for the message: bytes for blocks,
// a plain count for directory entries.
uint8_t SaveDsk(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, TProgress* progress,
                int64_t& freeAmount, int64_t& neededAmount) {
    int type = 0, kind = 1;
    TDiskFormatValues v;
    if (!GetDskFormat(doc, type, v, kind)) return 21;
    auto* image = dynamic_cast<TDSKImage*>(doc.DiskImage());
    bool matches = false;
    if (image) {
        const TDSKSpecification& s = *image->Disk->Specification;
        matches = s.FormatType == type && SameDiskFormat(*image, v, 1);
    }
    if (!matches) {
        // The user is asked only when an existing image would be lost. A document without one gets
        // a new image directly.
        if (doc.DiskImage() && !ConfirmImageReplacement()) return dfCancelled;
        NewDskImage(doc, type, kind);
        image = static_cast<TDSKImage*>(doc.DiskImage());
        // A new image needs its directory read as well: the entry states drive the allocation
        // below, and entries without a state would answer de_reserved and never be used.
        image->ReadDirectory();
    }
    RawBytes bytes;
    image->GetImageBytes(bytes);
    int sc = 0, ss = 0;
    const int blockSize = image->BlockSize();
    const int directorySize = image->DirectorySize(sc, ss);
    const int64_t head = image->AreaOffset(1);
    // These limits carry the arithmetic below: the block size is a divisor, the directory must
    // hold at least one entry, and something must remain after it for data.
    if (bytes.empty() || blockSize < 1 || directorySize < image->EntrySize() ||
        head + directorySize >= static_cast<int64_t>(bytes.size()))
        return dfWriteError;

    Tcommondiskfiles files;
    if (const uint8_t code = CollectDskFiles(doc, files, blocksLeftOut, progress)) return code;

    // From here on the bytes are split at the start of the directory. Block 0 is therefore the
    // first directory block, and block b starts at b * blockSize within area.
    RawBytes area = bytes.substr(static_cast<size_t>(head));
    bytes.resize(static_cast<size_t>(head));
    // The division rounds down, so a partial block at the end of the area is never given out.
    const int32_t areaBlocks = static_cast<int32_t>(area.size() / static_cast<size_t>(blockSize));
    TBinaryArray used(0, areaBlocks - 1);
    // The directory's own blocks are taken from the start; otherwise file data would be placed
    // over the entries.
    int s1 = 0, s2 = 0;
    for (int32_t b = 0; b < image->DirectoryBlockCount(s1, s2); ++b) used.SetBit(b, true);

    // A file saved unchanged keeps its blocks.
    for (const auto& old : image->Files)
        for (auto& file : files.Files)
            if (file->Status == 0 && file->Data == old->Data) {
                // The file leaves the search here, so two files with equal contents claim the
                // blocks of two different old files, not the same ones twice. Only the data is
                // compared, so a renamed file keeps its blocks too, and its bytes need no copying
                // because area already holds them.
                file->Status = 1;
                for (int32_t b : old->Blocks)
                    if (b > 0) {
                        // Zero in a block list is an unused place and not a block, as block 0
                        // belongs to the directory.
                        file->Blocks.push_back(b);
                        used.SetBit(b, true);
                    }
                break;
            }
    for (auto& file : files.Files) {
        if (file->Status != 0) continue;
        const int64_t length = static_cast<int64_t>(file->Data.size());
        // Rounded up to whole blocks: 2500 bytes in blocks of 1024 need (2500 + 1023) / 1024 = 3.
        // An empty file needs none.
        const int32_t need = static_cast<int32_t>((length + blockSize - 1) / blockSize);
        // Counted anew for each file, because the files before it have taken blocks. The amounts
        // reported are thus those at the file that did not fit.
        const int32_t freeBlocks = used.CountBits(false, 0, areaBlocks - 1);
        if (freeBlocks < need) {
            freeAmount = int64_t{freeBlocks} * blockSize;
            neededAmount = int64_t{need} * blockSize;
            return dfNotEnoughSpace;
        }
        file->Status = 1;
        for (int32_t m = 0; m < need; ++m) {
            int32_t b = 0;
            if (!used.FindBit(false, b, 0, areaBlocks - 1)) return dfInternalError;
            used.SetBit(b, true);
            file->Blocks.push_back(b);
            const size_t at = static_cast<size_t>(b) * static_cast<size_t>(blockSize);
            // The last slice may be shorter than a block. Only its own bytes are replaced, so the
            // rest of that block keeps its old contents and the area keeps its length.
            const RawBytes slice = file->Data.substr(static_cast<size_t>(m) * blockSize, static_cast<size_t>(blockSize));
            if (at + slice.size() > area.size()) return dfInternalError;
            area.replace(at, slice.size(), slice);
        }
    }

    // CP/M entries hold either one-byte or two-byte block numbers, which changes how many blocks
    // fit into one entry. The count and the building of the entries must therefore get the same
    // value.
    const bool small = areaBlocks < 256;
    int freeEntries = 0, neededEntries = 0;
    for (int e = 0; e < image->EntryCount(); ++e) {
        const Tcommondirentrystatus st = image->GetStatus(e);
        // Entries of the old files count as free, since they are released before the new ones are
        // written. Reserved ones, such as a label, are left alone.
        if (st == de_fileok || st == de_filebroken || st == de_free) ++freeEntries;
    }
    for (const auto& file : files.Files) neededEntries += DskEntriesNeeded(*static_cast<TDSKFile*>(file.get()), small);
    if (freeEntries < neededEntries || area.size() < static_cast<size_t>(image->EntryCount()) * 32) {
        freeAmount = freeEntries;
        neededAmount = neededEntries;
        return dfNotEnoughEntries;
    }
    for (int e = 0; e < image->EntryCount(); ++e)
        if (image->GetStatus(e) == de_fileok || image->GetStatus(e) == de_filebroken) {
            // The byte E5 at the start of a 32-byte entry marks it as unused in CP/M; the other 31
            // bytes may stay.
            area[static_cast<size_t>(e) * 32] = '\xE5';
            image->SetStatus(e, de_free);
        }
    // The slot only moves forward, across all files: whatever lies behind it is reserved or has
    // just been filled.
    int slot = 0;
    for (const auto& file : files.Files) {
        RawBytes entries;
        DskDirectoryEntries(*static_cast<TDSKFile*>(file.get()), blockSize, small, entries);
        if (entries.size() < 32) {
            freeAmount = freeEntries;
            neededAmount = neededEntries;
            return dfNotEnoughEntries;
        }
        for (size_t k = 0; k + 32 <= entries.size(); k += 32) {
            while (slot < image->EntryCount() && image->GetStatus(slot) != de_free) ++slot;
            if (slot >= image->EntryCount()) return dfInternalError;
            area.replace(static_cast<size_t>(slot) * 32, 32, entries, k, 32);
            image->SetStatus(slot, de_fileok);
        }
    }
    image->Assign(files);
    // SetImageBytes ignores data of another length. This works because the replacements above
    // exchanged spans of equal length.
    image->SetImageBytes(bytes + area);
    RawBytes out;
    // Kind 2 keeps the image's own container kind. The result goes to a separate buffer first, so
    // a failure adds nothing to stream.
    const uint8_t code = image->SaveToStream(out, false, 2);
    if (code == dfOk) stream += out;
    return code;
}

bool ReadDskRequest(TLoadRequest& request) {
    return LoadDSKFile(request.doc, request.data, request.crcText, request.size, request.showErrors,
                       request.progress) == 0;
}

int WriteDskRequest(TSaveRequest& request) {
    return SaveDSKFile(request.doc, request.out, request.blocksLeftOut, request.showErrors, request.progress);
}

}  // namespace

// lastIndex is included. The loader passes 126, so bytes 0 to 126 are summed modulo 256 and
// compared with byte 127, where the header keeps its checksum.
uint8_t Plus3HeaderChecksum(std::string_view buffer, int lastIndex) {
    unsigned sum = 0;
    for (int i = 0; i <= lastIndex && i < static_cast<int>(buffer.size()); ++i) sum += static_cast<uint8_t>(buffer[i]);
    return static_cast<uint8_t>(sum & 0xFF);
}

// The text has three fixed places with a dot for a missing attribute: read-only and archive
// without system gives "R.A".
std::string FormatPlus3Attributes(bool readOnly, bool system, bool archive) {
    return std::string{readOnly ? 'R' : '.', system ? 'H' : '.', archive ? 'A' : '.'};
}

// Order and case do not matter, and S and B are accepted for H and A. Other characters, the dots
// included, are skipped.
void ParsePlus3Attributes(std::string_view text, bool& readOnly, bool& system, bool& archive) {
    readOnly = system = archive = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'R') readOnly = true;
        if (c == 'H' || c == 'S') system = true;
        if (c == 'A' || c == 'B') archive = true;
    }
}

void AddPlus3HeaderBlock(const std::string& name, const std::string& attributes, TSpectrumFile& doc,
                         uint8_t checksum, int recordLength, RawBytes record, bool checksumOk) {
    if (recordLength != static_cast<int>(TPlus3DosHeaderRecord::Size) || record.size() != TPlus3DosHeaderRecord::Size)
        return;
    // The offsets count the 12 name bytes in front: 27 is byte 15 of the +3DOS header, where the
    // type, the length and the two parameters follow each other.
    const uint8_t headerType = static_cast<uint8_t>(record[27]);
    const int length = Word(record, 28), p1 = Word(record, 30), p2 = Word(record, 32);
    blocktypes type = dskcustomheader;
    TBlockArgs args;
    if (!checksumOk) {
        type = dskbrokenheader;
        // With a wrong checksum the fields are not interpreted but listed as plain numbers.
        args = {name, int64_t{headerType}, int64_t{length}, int64_t{p1}, int64_t{p2}, int64_t{checksum}, attributes};
    } else if (headerType == 0) {
        // For a program p2 is the length without variables: 500 bytes with p2 = 420 leave 80 for
        // them. A p2 beyond the length gives 0 instead of a negative size.
        const int64_t vars = std::max(length - p2, 0);
        // A start line of 32768 or more means that the program does not start by itself.
        if (p1 >= 32768) {
            type = dskprogramheader;
            args = {name, int64_t{p2}, vars, attributes};
        } else {
            type = dskprogramlineheader;
            args = {name, int64_t{p1}, int64_t{p2}, vars, attributes};
        }
    } else if (headerType == 1 || headerType == 2) {
        // The high byte of p1 holds the array's name with the letter in its low five bits: 0x81
        // gives 1, and 1 | 0x60 is 'a', shown as "a()" or "a$()".
        const char letter = static_cast<char>(((p1 >> 8) & 0x1F) | 0x60);
        type = headerType == 1 ? dsknumheader : dskalphaheader;
        args = {name, std::string(1, letter) + (headerType == 1 ? "()" : "$()"), int64_t{length}, attributes};
    } else if (headerType == 3) {
        if (p1 == 16384 && length == 6912) {
            type = dskscreensheader;
            args = {name, attributes};
        } else {
            type = dskbyteheader;
            args = {name, int64_t{p1}, int64_t{length}, attributes};
        }
    } else {
        args = {name, int64_t{headerType}, int64_t{length}, int64_t{p1}, int64_t{p2}, attributes};
    }
    doc.AddBlock(type, args, std::move(record), static_cast<int>(TPlus3DosHeaderRecord::Size), -1, false);
}

uint8_t LoadDSKFile(TSpectrumFile& doc, std::string_view stream, const std::string& crcText, int64_t fileSize,
                    bool showErrors, TProgress* progress) {
    doc.FreeDiskImage();
    uint8_t code = dfOk;
    try {
        auto owned = std::make_unique<TDSKImage>("Vellumcrag");
        TDSKImage* image = owned.get();
        // The document owns the image before anything is read, so the failure path at the end can
        // free it through the document. The plain pointer stays valid until then.
        doc.SetDiskImage(std::move(owned));
        code = image->LoadFromStream(stream);
        if (code == dfOk) {
            if (!image->Creator.empty()) doc.AddInfoBlock(commondiskcreatorinfo, {image->Creator}, false);
            doc.AddFileTypeBlock(dskfile, crcText, fileSize, false);
            const int type = image->Disk->Specification->ReadFromBootSector();
            // Without a usable format the directory cannot be located, so the linear image bytes,
            // if there are any, become one raw block and no files are listed.
            if (type == 5 || image->BlockSize() <= 0) {
                RawBytes bytes;
                image->GetImageBytes(bytes);
                if (!bytes.empty())
                    doc.AddBlock(tzxcustominfoblock, {std::string("Invalid/Custom image data")}, bytes,
                                 static_cast<int>(bytes.size()), -1, false);
            } else {
                const TDiskFormatValues v = DiskFormatValuesOf(*image, 1);
                AddDskFormatBlocks(doc, image->Kind, type, v);
                image->ReadDirectory();
                if (!image->VolumeLabel.empty()) doc.AddInfoBlock(volumelabel, {image->VolumeLabel}, false);
                SetProgressMax(progress, image->Count());
                SetProgressPosition(progress, 0);
                for (int f = 0; f < image->Count(); ++f) {
                    auto* file = static_cast<TDSKFile*>(image->Items(f));
                    const std::string name = CpmNameToText(file->Name);
                    const std::string attributes = FormatPlus3Attributes(file->ReadOnly, file->System, file->Archive);
                    RawBytes body;
                    // HasSignature expects the record layout with the name in front; the 12 spaces
                    // only move the file's first nine bytes to the right offset.
                    if (file->Data.size() >= 128 && TPlus3DosHeaderRecord::HasSignature(
                                                        RawBytes(12, ' ') + file->Data.substr(0, 9))) {
                        const uint8_t sum = Plus3HeaderChecksum(file->Data, 126);
                        const bool ok = static_cast<uint8_t>(file->Data[127]) == sum;
                        RawBytes record = CpmNameToDottedName(file->Name) + file->Data.substr(0, 128);
                        // Taken before the call: arguments are evaluated in no fixed order, so
                        // record.size() beside std::move(record) could see an already emptied
                        // string.
                        const int recordLength = static_cast<int>(record.size());
                        AddPlus3HeaderBlock(name, attributes, doc, sum, recordLength, std::move(record), ok);
                        ByteReader r(file->Data);
                        r.seek(11);
                        // Bytes 11 to 14 of the header hold the file's length, header included.
                        // CP/M counts in records of 128 bytes, so the data may run past it. The
                        // cut is made in the image's own file, which lets SaveDsk find it equal to
                        // header plus body later.
                        const uint32_t fileLength = r.u32le();
                        // A length below the header's own 128 bytes cannot be the file's: the data
                        // stays whole rather than losing what follows the header.
                        if (fileLength >= 128 && fileLength < file->Data.size()) file->Data.resize(fileLength);
                        body = file->Data.substr(128);
                    } else {
                        // The block carries just the 12-byte dotted name, the size that
                        // CollectPlus3File demands of a headerless file.
                        doc.AddBlock(dskheaderless, {name, attributes}, CpmNameToDottedName(file->Name), 12, -1, false);
                        body = file->Data;
                    }
                    AddDiskBodyBlock(doc, body, file->Status == 1);
                    SetProgressPosition(progress, f + 1);
                }
            }
        }
    } catch (const std::exception&) {
        // An exception from any step above becomes an ordinary read error, and the image is then
        // freed like after any other failure.
        code = dfReadError;
    }
    if (code != dfOk) doc.FreeDiskImage();
    return ReportDiskFormatResult(code, showErrors);
}

uint8_t SaveDSKFile(TSpectrumFile& doc, RawBytes& stream, bool& blocksLeftOut, bool showErrors,
                    TProgress* progress) {
    blocksLeftOut = false;
    return ReportedDiskSave(showErrors, [&](int64_t& freeAmount, int64_t& neededAmount) {
        return SaveDsk(doc, stream, blocksLeftOut, progress, freeAmount, neededAmount);
    });
}

void RegisterDskFormat() {
    RegisterReader(dskfile, ReadDskRequest);
    RegisterWriter(dskfile, WriteDskRequest);
}

}  // namespace vc

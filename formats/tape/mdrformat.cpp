#include "formats/tape/mdrformat.h"

#include <algorithm>
#include <vector>

#include "model/blockformats.h"
#include "model/bytes.h"
#include "model/formatregistry.h"
#include "model/headerrecords.h"

namespace vc {

namespace {

constexpr uint8_t LastRecordFlag = 0x02;
constexpr uint8_t NotPrintFileFlag = 0x04;
constexpr int64_t LargestFileLength = 65535;

// A sector whose checksums passed and whose record holds data.
struct TMdrSector {
    uint8_t headerFlag = 0;
    RawBytes cartridgeName;
    uint8_t recordFlags = 0;
    int recordNumber = 0;
    int recordLength = 0;
    RawBytes fileName;
    std::string_view data;  // the record's used bytes
};

struct TMdrCatalogueEntry {
    RawBytes name;
    int highest = 0;
    int lastRecord = -1;  // record number of the last-record mark; -1 until one is seen
    bool printFile = false;
    int64_t length = -1;  // -1: incomplete, left out
};

struct TMdrScan {
    std::vector<TMdrSector> used;  // in file order
    std::vector<TMdrCatalogueEntry> catalogue;
    std::string label;
    bool labelFound = false;
};

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

// Every control character as '?', all 10 characters kept.
std::string ShownName(std::string_view field) {
    std::string name(field);
    for (char& c : name)
        if (IsControl(c)) c = '?';
    return name;
}

// Trailing blanks and control characters dropped, the others shown as '?'.
std::string TrimmedName(std::string_view field) {
    size_t end = field.size();
    while (end > 0 && (field[end - 1] == ' ' || IsControl(field[end - 1]))) --end;
    return ShownName(field.substr(0, end));
}

// One sector through its three checksums; false when it is damaged or holds no record data.
bool ReadMdrSector(ByteReader in, TMdrSector& sector) {
    const std::string_view header = in.view(14);
    if (!MdrChecksumOk(header, in.u8())) return false;
    const std::string_view descriptor = in.view(14);
    if (!MdrChecksumOk(descriptor, in.u8())) return false;
    const std::string_view data = in.view(MdrRecordDataSize);
    if (!MdrChecksumOk(data, in.u8())) return false;

    ByteReader h(header);
    sector.headerFlag = h.u8();
    h.skip(3);
    sector.cartridgeName = h.bytes(10);
    ByteReader d(descriptor);
    sector.recordFlags = d.u8();
    sector.recordNumber = d.u8();
    sector.recordLength = d.u16le();
    sector.fileName = d.bytes(10);
    if (sector.recordLength == 0 || sector.recordLength > static_cast<int>(MdrRecordDataSize))
        return false;
    sector.data = data.substr(0, static_cast<size_t>(sector.recordLength));
    return true;
}

void AddMdrRecordToCatalogue(TMdrScan& scan, const TMdrSector& sector) {
    auto entry = std::find_if(scan.catalogue.begin(), scan.catalogue.end(),
                              [&](const TMdrCatalogueEntry& e) { return e.name == sector.fileName; });
    if (entry == scan.catalogue.end()) {
        scan.catalogue.push_back(TMdrCatalogueEntry{});
        entry = scan.catalogue.end() - 1;
        entry->name = sector.fileName;
        entry->highest = sector.recordNumber;
    } else {
        entry->highest = std::max(entry->highest, sector.recordNumber);
    }
    if (sector.recordFlags & LastRecordFlag) entry->lastRecord = sector.recordNumber;
    // Every record of the file says it again; the last one scanned decides.
    entry->printFile = (sector.recordFlags & NotPrintFileFlag) == 0;
}

TMdrScan ScanMdrSectors(std::string_view sectors, size_t count) {
    TMdrScan scan;
    ByteReader in(sectors);
    for (size_t i = 0; i < count; ++i) {
        TMdrSector sector;
        if (!ReadMdrSector(in.sub(MdrSectorSize), sector)) continue;
        if (!scan.labelFound && sector.headerFlag == 1) {
            scan.label = TrimmedName(sector.cartridgeName);
            scan.labelFound = true;
        }
        AddMdrRecordToCatalogue(scan, sector);
        scan.used.push_back(std::move(sector));
    }
    return scan;
}

// The first used sector holding the record; a file saved twice is joined from its first copy.
const TMdrSector* FindMdrRecordSector(const TMdrScan& scan, const RawBytes& name, int record) {
    for (const TMdrSector& sector : scan.used)
        if (sector.recordNumber == record && sector.fileName == name) return &sector;
    return nullptr;
}

// A file is complete when every record up to the highest is there, the highest carries the
// last-record mark and the joined data fits a 16-bit length. The first record of a file with a
// header must hold the whole 9-byte header.
void ComputeMdrFileLengths(TMdrScan& scan) {
    for (TMdrCatalogueEntry& entry : scan.catalogue) {
        int64_t length = 0;
        for (int record = 0; record <= entry.highest && length >= 0; ++record) {
            const TMdrSector* sector = FindMdrRecordSector(scan, entry.name, record);
            if (!sector) {
                length = -1;
            } else if (record == 0 && !entry.printFile) {
                if (sector->recordLength < static_cast<int>(TMicrodriveHeaderRecord::Size))
                    length = -1;
                else
                    length += sector->recordLength - static_cast<int>(TMicrodriveHeaderRecord::Size);
            } else {
                length += sector->recordLength;
            }
        }
        if (entry.lastRecord != entry.highest || length > LargestFileLength) length = -1;
        entry.length = length;
    }
}

void AddMdrProgramHeader(TSpectrumFile& doc, const std::string& name,
                         const TMicrodriveHeaderRecord& header, RawBytes bytes) {
    const int64_t variables = std::max(0, header.length - header.programLength);
    if (header.HasAutostart())
        doc.AddBlock(mdrprogramlineheader,
                     {name, int64_t{header.autostart}, int64_t{header.programLength}, variables},
                     std::move(bytes), TMicrodriveHeaderRecord::Size, -1, false);
    else
        doc.AddBlock(mdrprogramheader, {name, int64_t{header.programLength}, variables},
                     std::move(bytes), TMicrodriveHeaderRecord::Size, -1, false);
}

// Byte 5 is the low byte of the program-length field: on a cartridge that is where the array's
// name sits, not in the high byte of the start field as on tape.
std::string MdrArrayName(const TMicrodriveHeaderRecord& header) {
    return std::string(1, static_cast<char>(96 + (header.programLength & 31)));
}

void AddMdrNumberArrayHeader(TSpectrumFile& doc, const std::string& name,
                             const TMicrodriveHeaderRecord& header, RawBytes bytes) {
    doc.AddBlock(mdrnumheader, {name, MdrArrayName(header) + "()", int64_t{header.length}},
                 std::move(bytes), TMicrodriveHeaderRecord::Size, -1, false);
}

void AddMdrCharArrayHeader(TSpectrumFile& doc, const std::string& name,
                           const TMicrodriveHeaderRecord& header, RawBytes bytes) {
    doc.AddBlock(mdralphaheader, {name, MdrArrayName(header) + "$()", int64_t{header.length}},
                 std::move(bytes), TMicrodriveHeaderRecord::Size, -1, false);
}

void AddMdrBytesHeader(TSpectrumFile& doc, const std::string& name,
                       const TMicrodriveHeaderRecord& header, RawBytes bytes) {
    if (header.start == 16384 && header.length == 6912)
        doc.AddBlock(mdrscreensheader, {name}, std::move(bytes), TMicrodriveHeaderRecord::Size, -1,
                     false);
    else
        doc.AddBlock(mdrbyteheader, {name, int64_t{header.start}, int64_t{header.length}},
                     std::move(bytes), TMicrodriveHeaderRecord::Size, -1, false);
}

void AddMdrPrintHeader(TSpectrumFile& doc, const RawBytes& fileName) {
    doc.AddInfoBlock(mdrprintheader, {ShownName(fileName)}, false);
}

// A header of an unknown type adds nothing; the file's data block still follows.
void AddMdrHeader(TSpectrumFile& doc, const RawBytes& fileName, std::string_view bytes) {
    TMicrodriveHeaderRecord header;
    if (!TMicrodriveHeaderRecord::FromBytes(bytes, header)) return;
    const std::string name = TrimmedName(fileName);
    RawBytes data(bytes.substr(0, TMicrodriveHeaderRecord::Size));
    switch (header.type) {
        case 0: AddMdrProgramHeader(doc, name, header, std::move(data)); break;
        case 1: AddMdrNumberArrayHeader(doc, name, header, std::move(data)); break;
        case 2: AddMdrCharArrayHeader(doc, name, header, std::move(data)); break;
        case 3: AddMdrBytesHeader(doc, name, header, std::move(data)); break;
        default: break;
    }
}

void AssembleMdrFiles(TSpectrumFile& doc, const TMdrScan& scan, TProgress* progress) {
    if (progress) progress->SetMax(static_cast<int64_t>(scan.catalogue.size()));
    int64_t done = 0;
    for (const TMdrCatalogueEntry& entry : scan.catalogue) {
        if (entry.length >= 0) {
            RawBytes buffer;
            buffer.reserve(static_cast<size_t>(entry.length));
            for (int record = 0; record <= entry.highest; ++record) {
                const TMdrSector* sector = FindMdrRecordSector(scan, entry.name, record);
                if (!sector) break;  // cannot happen: the length was worked out from the same records
                if (record == 0 && entry.printFile) {
                    AddMdrPrintHeader(doc, entry.name);
                    buffer.append(sector->data);
                } else if (record == 0) {
                    AddMdrHeader(doc, entry.name, sector->data.substr(0, TMicrodriveHeaderRecord::Size));
                    buffer.append(sector->data.substr(TMicrodriveHeaderRecord::Size));
                } else {
                    buffer.append(sector->data);
                }
            }
            const int length = static_cast<int>(buffer.size());
            doc.AddDataBlock(standardblock, std::move(buffer), length, -1, false);
        }
        if (progress) progress->SetPosition(++done);
    }
}

bool ReadMdr(TLoadRequest& request) {
    return LoadMDRFile(request.doc, request.data, request.crcText, request.size, request.progress) ==
           1;
}

}  // namespace

bool MdrChecksumOk(std::string_view bytes, uint8_t checksum) {
    unsigned sum = 0;
    for (char c : bytes) sum = (sum + static_cast<unsigned char>(c)) % 255;
    return sum == checksum;
}

int LoadMDRFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, TProgress* progress) {
    doc.AddFileTypeBlock(microdrivefile, crcText, fileSize, true);
    // Images with fewer sectors than a full loop are cartridges too; the write-protect byte follows
    // the last whole sector.
    const size_t sectors = std::min(MdrSectorCount, data.size() / MdrSectorSize);
    ByteReader in(data);
    if (sectors == 0 || !in.has(sectors * MdrSectorSize + 1)) return 0;
    const std::string_view image = in.view(sectors * MdrSectorSize);
    const bool writeProtected = in.u8() != 0;

    TMdrScan scan = ScanMdrSectors(image, sectors);
    doc.AddInfoBlock(volumelabel, {scan.label}, false);
    doc.AddInfoBlock(writeprotection, {std::string(NoYesTexts[writeProtected ? 1 : 0])}, false);
    ComputeMdrFileLengths(scan);
    AssembleMdrFiles(doc, scan, progress);
    return 1;
}

void RegisterMdrFormat() { RegisterReader(microdrivefile, ReadMdr); }

}  // namespace vc

/*
 * Builds blank DSK, TR-DOS and MGT/IMG images for a document and tells which disk family a
 * document belongs to. The New functions free the document's present image first, fill a new one
 * and hand its ownership over with SetDiskImage. The Is functions look at the format blocks first
 * and turn to the type of the held image only when those do not settle it.
 */
#include "formats/disk/diskdocument.h"

#include <memory>

#include "formats/disk/dskimage.h"
#include "formats/disk/mgtimage.h"
#include "formats/disk/trdimage.h"
#include "model/diskinfo.h"

namespace vc {

std::unique_ptr<TDSKImage> NewFormattedDskImage(int formatIndex, uint8_t kind) {
    auto image = std::make_unique<TDSKImage>("Vellumcrag");
    image->Kind = kind;
    // The preset f serves twice: its figures are copied into the specification s, and then it
    // drives Format. The boot sector is written last, from the finished specification.
    TDSKFormatSpecification f(formatIndex);
    TDSKSpecification& s = *image->Disk->Specification;
    s.SetFormatType(static_cast<uint8_t>(formatIndex));
    s.SetSidedness(f.Sidedness);
    s.SetBlockSize(f.BlockSize);
    s.SetDirectoryBlocks(f.DirectoryBlocks);
    s.SetFormatGap(f.FormatGap);
    s.SetReadWriteGap(f.ReadWriteGap);
    s.SetReservedTracks(f.ReservedTracks);
    s.SetSectorsPerTrack(f.SectorsPerTrack);
    s.SetSectorSizeCode(f.SectorSizeCode);
    s.SetSectorSize(f.SectorSize);
    s.SetTracksPerSide(static_cast<uint8_t>(f.TracksPerSide));
    s.SetFiddleByte(0);
    // The limit of 50 separates the usual track counts: 40 gives 0 and 80 gives 1.
    s.SetDoubleTrack(f.TracksPerSide > 50 ? 1 : 0);
    image->Disk->Format(f);
    s.WriteToBootSector();
    return image;
}

void NewDskImage(TSpectrumFile& doc, int formatIndex, int imageKind) {
    doc.FreeDiskImage();
    // Out-of-range presets fall back to 0, and any imageKind other than 0 becomes 1.
    if (formatIndex < 0 || formatIndex > 3) formatIndex = 0;
    doc.SetDiskImage(NewFormattedDskImage(formatIndex, imageKind == 0 ? 0 : 1));
}

void NewTrdImage(TSpectrumFile& doc, int diskType) {
    doc.FreeDiskImage();
    auto image = std::make_unique<TTRDimage>();
    // The geometry must be set before the size is worked out, because the factors below are read
    // from the image.
    image->SetGeometry(diskType);
    const int64_t size = int64_t{image->Sides()} * image->Tracks() * image->SectorsPerTrack() * image->SectorSize();
    RawBytes bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    std::array<uint8_t, 256>& s = image->SystemSector;
    s.fill(0);
    s[0xE1] = 0;
    s[0xE2] = 1;
    s[0xE3] = TTRDimage::GeometryToDiskType(diskType);
    // One track is taken off for the system area. With 2 sides, 80 tracks, 16 sectors and 256-byte
    // blocks, 2560 - 16 = 2544 = 0x09F0, stored low byte first as F0 09.
    const int64_t freeSectors = size / image->BlockSize() - image->SectorsPerTrack();
    s[0xE5] = static_cast<uint8_t>(freeSectors & 0xFF);
    s[0xE6] = static_cast<uint8_t>((freeSectors >> 8) & 0xFF);
    s[0xE7] = 0x10;
    for (int i = 0xEA; i <= 0xF2; ++i) s[static_cast<size_t>(i)] = ' ';
    const char label[] = "VELMCRAG";
    // Exactly eight characters are copied, leaving out the terminating zero of the literal.
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(0xF5 + i)] = static_cast<uint8_t>(label[i]);
    const size_t at = 2048;
    // The sector goes into the raw bytes too, as SetImageBytes is given only those. It is written
    // only if it fits the image and ends before area 2.
    if (at + 256 <= bytes.size() && at + 256 <= static_cast<size_t>(image->AreaOffset(2)))
        for (size_t i = 0; i < 256; ++i) bytes[at + i] = static_cast<char>(s[i]);
    image->SetImageBytes(bytes);
    doc.SetDiskImage(std::move(image));
}

void NewMgtImage(TSpectrumFile& doc, int kind) {
    doc.FreeDiskImage();
    auto image = std::make_unique<TMGTimage>(static_cast<uint8_t>(kind == 2 ? 2 : 1));
    image->SetImageBytes(RawBytes(MgtImageSize, '\0'));
    doc.SetDiskImage(std::move(image));
}

bool IsDskDocument(const TSpectrumFile& doc) {
    int type;
    // The cast yields null both for another image class and for no image at all, so a document
    // without either gives false.
    return HasDskFormatBlocks(doc, type) || dynamic_cast<const TDSKImage*>(doc.DiskImage()) != nullptr;
}

bool IsTrdDocument(const TSpectrumFile& doc) {
    int type;
    return HasTrdFormatBlocks(doc, type) || dynamic_cast<const TTRDimage*>(doc.DiskImage()) != nullptr;
}

bool IsMgtDocument(const TSpectrumFile& doc) {
    int type;
    // type is read only after HasMgtFormatBlocks succeeds, as it starts uninitialised. Blocks of
    // the other kind do not end the test, so a document with IMG blocks and an MGT image passes
    // both this and IsImgDocument.
    if (HasMgtFormatBlocks(doc, type) && type == 1) return true;
    const auto* image = dynamic_cast<const TMGTimage*>(doc.DiskImage());
    return image && image->GetImageKind() == 1;
}

bool IsImgDocument(const TSpectrumFile& doc) {
    int type;
    if (HasMgtFormatBlocks(doc, type) && type == 2) return true;
    const auto* image = dynamic_cast<const TMGTimage*>(doc.DiskImage());
    return image && image->GetImageKind() == 2;
}

}  // namespace vc

// The model every disk format shares: a disk file (bytes, state, the blocks that hold it), the list
// of files, the directory with one state per entry, the image interface that the DSK, TR-DOS and MGT
// images implement, and the one table of messages through which all disk readers and writers report
// their result codes (0 success, 1 cancelled by the user, n >= 2 the message at n - 2).
//
// Accessors never fail: setters ignore an index out of range, getters answer 0, nullptr or
// de_reserved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

enum Tcommondirentrystatus : uint8_t {
    de_reserved = 0,   // neither a usable file entry nor free (label, foreign, unreadable)
    de_fileok = 1,
    de_filebroken = 2,
    de_free = 3,
};

using Tdirectorypropertylist = std::vector<Tcommondirentrystatus>;

// An area of the image bytes; a block b belongs to it when FirstBlock <= b < FirstBlock + BlockCount.
struct Tdisksection {
    int32_t Offset = 0;
    int32_t Length = 0;
    int32_t FirstBlock = 0;
    int32_t BlockCount = 0;  // 0: the area lies outside the block numbering
};
using Tdisksections = std::vector<Tdisksection>;

using Tblocknumbers = std::vector<int32_t>;

class Tcommondiskfile {
public:
    // With trimTrailingZeros the zero block numbers at the end are left out.
    Tcommondiskfile(RawBytes data, uint8_t status, Tblocknumbers blocks, bool trimTrailingZeros);
    virtual ~Tcommondiskfile() = default;

    RawBytes Data;
    uint8_t Status = 1;  // 1 intact; the formats give the other values their meaning
    Tblocknumbers Blocks;

    virtual void SetBlock(int index, int32_t value);
    virtual int32_t GetBlock(int index) const;
    virtual int BlockCount() const;
    virtual void SetBlockCount(int count, int32_t fillValue);
    virtual void AppendBlocks(const Tcommondiskfile& other);
};

class Tcommondiskfiles {
public:
    Tcommondiskfiles() = default;
    virtual ~Tcommondiskfiles() = default;
    Tcommondiskfiles(const Tcommondiskfiles&) = delete;
    Tcommondiskfiles& operator=(const Tcommondiskfiles&) = delete;

    // The list owns its files.
    std::vector<std::unique_ptr<Tcommondiskfile>> Files;

    int Count() const { return static_cast<int>(Files.size()); }
    Tcommondiskfile* Items(int index) const;
    // Removes the file at index; with keepObject it is handed back instead of freed.
    virtual std::unique_ptr<Tcommondiskfile> Delete(int index, bool keepObject);
    // Takes the file over; the new count.
    virtual int Add(std::unique_ptr<Tcommondiskfile> file);
    // The writers call it after rebuilding the image bytes: this list is emptied, source is left
    // as it is.
    virtual void Assign(const Tcommondiskfiles& source);
};

class Tcommondiskdirectory : public Tcommondiskfiles {
public:
    Tdirectorypropertylist Statuses;

    // Rebuilds the file list and the entry states from the image bytes.
    virtual void ReadDirectory() = 0;
    virtual int EntryCount() const = 0;
    virtual int DirectoryBlockCount(int& sectionCount, int& blocksPerSection) const = 0;
    virtual void DirectorySections(Tdisksections& sections) const = 0;
    virtual int DirectorySize(int& sectionCount, int& sectionSize) const = 0;
    // The directory area of the image bytes; empty when the image is too short.
    virtual void ReadDirectoryBytes(int& sectionCount, int& sectionSize, RawBytes& bytes) const = 0;
    // Entry index of directoryBytes (exactly DirectorySize bytes): text = the shown name, #0, then
    // every block number of the entry as 32-bit little-endian; part = its extent; valid = a usable
    // file entry.
    virtual void DecodeEntry(std::string_view directoryBytes, int index, RawBytes& text,
                             int32_t& part, bool& valid) const = 0;
    virtual int EntrySize() const = 0;

    // All count elements get value, also those that were there before.
    virtual void SetStatusCount(int count, Tcommondirentrystatus value);
    virtual void SetStatus(int index, Tcommondirentrystatus value);
    virtual Tcommondirentrystatus GetStatus(int index) const;
    // Entries that are not free (reserved ones count as used).
    virtual int UsedEntries() const;
    virtual int64_t UsedBytes(int blockSize) const;
};

class Tcommondiskimage : public Tcommondiskdirectory, public Tcommondiskimagebase {
public:
    std::string VolumeLabel;  // empty when the disk has none

    // Reads a whole image from the stream's bytes: 0 or a message code.
    virtual uint8_t LoadFromStream(std::string_view stream) = 0;
    virtual int Sides() const = 0;
    virtual int Tracks() const = 0;
    virtual int SectorsPerTrack() const = 0;
    virtual int SectorSize() const = 0;
    virtual int BlockSize() const = 0;
    virtual int32_t BlockCount() const = 0;
    virtual int64_t ImageSize() const = 0;
    virtual int ReservedTracks() const = 0;
    // 1: where the system area ends and the directory begins (less the directory for TR-DOS);
    // 2: the data area; 0: as 1 (DSK) or 2 (TR-DOS, MGT).
    virtual int64_t AreaOffset(int area) const = 0;
    virtual void SystemSections(Tdisksections& sections) const = 0;
    // The whole image in the format's linear order.
    virtual void GetImageBytes(RawBytes& bytes) const = 0;
    virtual void SetImageBytes(std::string_view bytes) = 0;
    virtual int32_t KindFlag() const = 0;
    virtual int32_t FirstDataBlock() const = 0;
    virtual bool ReadBlock(int32_t block, RawBytes& bytes) const = 0;
    virtual int64_t BlockOffset(int32_t block) const = 0;
};

// An image held as the file's bytes in their linear order, in blocks of BlockSize() bytes (TR-DOS,
// MGT).
class Tlineardiskimage : public Tcommondiskimage {
public:
    RawBytes ImageBytes;

    int64_t ImageSize() const override { return static_cast<int64_t>(ImageBytes.size()); }
    void GetImageBytes(RawBytes& bytes) const override { bytes = ImageBytes; }
    void SetImageBytes(std::string_view bytes) override { ImageBytes.assign(bytes); }
    // False (and no bytes) for a block the image does not hold whole.
    bool ReadBlock(int32_t block, RawBytes& bytes) const override;
    bool ReadSector(int32_t block, RawBytes& bytes) const { return ReadBlock(block, bytes); }
    int64_t BlockOffset(int32_t block) const override { return static_cast<int64_t>(block) * BlockSize(); }
};

// The disk image a document holds, when it is one of the disk layer's.
inline Tcommondiskimage* CommonDiskImage(const TSpectrumFile& doc) {
    return dynamic_cast<Tcommondiskimage*>(doc.DiskImage());
}

inline constexpr int DiskFormatMessageCount = 38;
extern const std::array<std::string_view, DiskFormatMessageCount> DiskFormatMessages;

// Result codes with a message of their own.
enum : uint8_t {
    dfOk = 0,
    dfCancelled = 1,
    dfInternalError = 2,
    dfNoSpecification = 3,
    dfBadImageSize = 4,
    dfBadDirectorySize = 5,
    dfReadError = 6,
    dfWriteError = 7,
    dfUnknownFormat = 8,
    dfImageCorrupt = 9,
    dfNotEnoughSpace = 22,
    dfNotEnoughEntries = 23,
    dfBadFileLength = 34,
    dfBadDirectoryCapacity = 36,
    dfMissingSubdirectory = 37,
    dfBadSubdirectorySize = 38,
};

// The text of code (empty for 0, 1 and codes without a message); the two numbers fill the "%d"
// places of codes 22 and 23, the free amount first.
std::string DiskFormatMessage(uint8_t code, int64_t freeAmount = 0, int64_t neededAmount = 0);
// Shows the text of code through the user interface when showErrors is set; returns code.
uint8_t ReportDiskFormatResult(uint8_t code, bool showErrors, int64_t freeAmount = 0,
                               int64_t neededAmount = 0);

}  // namespace vc

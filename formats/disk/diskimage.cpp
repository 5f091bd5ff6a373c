/*
 * Holds the common parts of the disk formats: files with their block numbers, the list that owns
 * them, directory entry states, result messages and block reads from a linear image. Accessors
 * answer a bad index with a default or do nothing, so callers get no error from them. A result
 * code passes through ReportDiskFormatResult, which fetches its text from DiskFormatMessage, shows
 * it if wanted and returns the code.
 */
#include "formats/disk/diskimage.h"

#include <algorithm>

#include "model/userinterface.h"

namespace vc {

Tcommondiskfile::Tcommondiskfile(RawBytes data, uint8_t status, Tblocknumbers blocks,
                                 bool trimTrailingZeros)
    : Data(std::move(data)), Status(status), Blocks(std::move(blocks)) {
    // Only zeros at the end go: 5, 0, 6, 0, 0 becomes 5, 0, 6. A zero between used numbers keeps
    // its place, so later blocks keep their index.
    if (trimTrailingZeros)
        while (!Blocks.empty() && Blocks.back() == 0) Blocks.pop_back();
}

void Tcommondiskfile::SetBlock(int index, int32_t value) {
    if (index >= 0 && index < BlockCount()) Blocks[static_cast<size_t>(index)] = value;
}

int32_t Tcommondiskfile::GetBlock(int index) const {
    // An index out of range reads as 0, the same as a stored zero; compare with BlockCount() to
    // tell them apart.
    return index >= 0 && index < BlockCount() ? Blocks[static_cast<size_t>(index)] : 0;
}

int Tcommondiskfile::BlockCount() const { return static_cast<int>(Blocks.size()); }

void Tcommondiskfile::SetBlockCount(int count, int32_t fillValue) {
    // Existing numbers are kept; fillValue goes only into added places. A negative count empties
    // the list.
    Blocks.resize(static_cast<size_t>(std::max(count, 0)), fillValue);
}

void Tcommondiskfile::AppendBlocks(const Tcommondiskfile& other) {
    Blocks.insert(Blocks.end(), other.Blocks.begin(), other.Blocks.end());
}

Tcommondiskfile* Tcommondiskfiles::Items(int index) const {
    // The list stays the owner, so the pointer is good only until the file is deleted from it.
    return index >= 0 && index < Count() ? Files[static_cast<size_t>(index)].get() : nullptr;
}

// Later files move down one index. The file is handed to the caller only with keepObject;
// otherwise it is destroyed here and the result is null, just as for a bad index.
std::unique_ptr<Tcommondiskfile> Tcommondiskfiles::Delete(int index, bool keepObject) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<Tcommondiskfile> file = std::move(Files[static_cast<size_t>(index)]);
    Files.erase(Files.begin() + index);
    if (!keepObject) file.reset();
    return file;
}

int Tcommondiskfiles::Add(std::unique_ptr<Tcommondiskfile> file) {
    // A null file is not added, yet the count is still returned. After a real addition the new
    // file's index is the result minus 1.
    if (file) Files.push_back(std::move(file));
    return Count();
}

void Tcommondiskfiles::Assign(const Tcommondiskfiles& source) {
    (void)source;
    Files.clear();
}

void Tcommondiskdirectory::SetStatusCount(int count, Tcommondirentrystatus value) {
    // Unlike SetBlockCount, this overwrites existing entries with value as well.
    Statuses.assign(static_cast<size_t>(std::max(count, 0)), value);
}

void Tcommondiskdirectory::SetStatus(int index, Tcommondirentrystatus value) {
    if (index >= 0 && index < static_cast<int>(Statuses.size()))
        Statuses[static_cast<size_t>(index)] = value;
}

Tcommondirentrystatus Tcommondiskdirectory::GetStatus(int index) const {
    // An index outside the directory reads as reserved, so it is not mistaken for a free entry.
    return index >= 0 && index < static_cast<int>(Statuses.size()) ? Statuses[static_cast<size_t>(index)]
                                                                    : de_reserved;
}

int Tcommondiskdirectory::UsedEntries() const {
    // Whatever is not free counts as used, reserved entries included.
    return static_cast<int>(std::count_if(Statuses.begin(), Statuses.end(),
                                          [](Tcommondirentrystatus s) { return s != de_free; }));
}

int64_t Tcommondiskdirectory::UsedBytes(int blockSize) const {
    int64_t total = 0;
    // Counts whole blocks, not the length of Data: 3 blocks of 1024 give 3072 however full the
    // last one is. The cast comes before the multiplication so that it runs in 64 bits.
    for (const auto& file : Files) total += static_cast<int64_t>(file->BlockCount()) * blockSize;
    return total;
}

// The position is the result code minus 2, so the order is fixed: code 17 is entry 15, the headers
// without bodies. A new message belongs at the end, with DiskFormatMessageCount raised.
const std::array<std::string_view, DiskFormatMessageCount> DiskFormatMessages{
    "Internal error!",
    "No specification found!",
    "Bad image size!",
    "Bad directory size!",
    "File read error!",
    "File write error!",
    "Unknown disk format!",
    "Image is corrupt!",
    "Bad Basic program parameters!",
    "Bad numeric array parameters!",
    "Bad alphanumeric array parameters!",
    "Bad byte header parameters!",
    "Bad custom header parameters!",
    "Bad print file parameters!",
    "Bad broken header parameters!",
    "There are headers without bodies. File cannot be saved!",
    "There are bodies without headers. File cannot be saved!",
    "There are data length mismatches. File cannot be saved!",
    "There is at least one duplicate file in the list.\r\nDisk file cannot be saved!",
    "Missing or unmatching disk format block! Use the datablock composer\r\nfor creating a new one.",
    "Not enough free space on the disk image!\r\n%d bytes free, but %d bytes needed. Saving aborted.",
    "Not enough directory entries on the disk image!\r\n%d entries free, but %d needed. Saving aborted.",
    "Bad file body found!",
    "Bad file info found!",
    "Unexpected end of file!",
    "Illegal signature!",
    "Too many files! Only one file allowed!",
    "Bad or missing register information!",
    "Missing 48k RAM block!",
    "Cannot push snapshot registers!",
    "Missing additional 128k ram pages!",
    "Bad open type header parameters!",
    "Bad file length!",
    "Bad create header parameters!",
    "Bad directory capacity!",
    "Missing sub-directory entry!",
    "Bad directory size!",
    "Cannot write SAM-files!",
};

std::string DiskFormatMessage(uint8_t code, int64_t freeAmount, int64_t neededAmount) {
    // Codes 0 and 1 and those past the table give an empty text, which ReportDiskFormatResult does
    // not show.
    if (code < 2 || code - 2 >= DiskFormatMessageCount) return {};
    std::string text(DiskFormatMessages[code - 2]);
    const int64_t values[2] = {freeAmount, neededAmount};
    size_t from = 0;
    // The free amount fills the first %d and the needed amount the second: code 22 with 1024 and
    // 2048 reads "1024 bytes free, but 2048 bytes needed". Texts without a placeholder leave the
    // loop at once.
    for (int64_t value : values) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos) break;
        const std::string number = std::to_string(value);
        text.replace(at, 2, number);
        // The search resumes behind the inserted number, so the second amount cannot land before
        // the first.
        from = at + number.size();
    }
    return text;
}

uint8_t ReportDiskFormatResult(uint8_t code, bool showErrors, int64_t freeAmount,
                               int64_t neededAmount) {
    if (showErrors) {
        const std::string text = DiskFormatMessage(code, freeAmount, neededAmount);
        if (!text.empty()) UserInterface().ShowMessage(text);
    }
    // The code comes back unchanged, shown or not, so a caller can return this call directly.
    return code;
}

bool Tlineardiskimage::ReadBlock(int32_t block, RawBytes& bytes) const {
    bytes.clear();
    const size_t size = static_cast<size_t>(BlockSize());
    // Only whole blocks can be read: 1000 bytes in blocks of 256 give blocks 0 to 2, and the last
    // 232 bytes are out of reach. The signed cast makes the limit -1 for an empty image, where an
    // unsigned 0 - 1 would wrap and admit any block. BlockSize() must not be 0, as it divides
    // here.
    if (block < 0 || block > static_cast<int64_t>(ImageBytes.size() / size) - 1) return false;
    bytes = ImageBytes.substr(static_cast<size_t>(block) * size, size);
    return true;
}

}  // namespace vc

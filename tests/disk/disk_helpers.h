// Helpers of the disk tests: formatted +3 images, files laid out on them, and peer-tool runs.
#pragma once

#include <memory>
#include <string>

#include "formats/disk/diskdocument.h"
#include "formats/disk/dskimage.h"
#include "support/testsupport.h"

namespace vc::test {

// A new image formatted with the preset, its +3 geometry record set and written to the boot sector.
inline std::unique_ptr<TDSKImage> FormattedDsk(int preset, uint8_t kind = 0) {
    return NewFormattedDskImage(preset, kind);
}

// Puts files on a formatted image: data from block FirstDataBlock on, entries from entry 0 on.
inline void PutDskFiles(TDSKImage& image, std::vector<std::unique_ptr<TDSKFile>>& files) {
    RawBytes bytes;
    image.GetImageBytes(bytes);
    const int64_t areaStart = image.AreaOffset(1);
    const int blockSize = image.BlockSize();
    const bool small = (static_cast<int64_t>(bytes.size()) - areaStart) / blockSize < 256;
    int32_t next = image.FirstDataBlock();
    size_t entryAt = static_cast<size_t>(areaStart);
    for (auto& file : files) {
        const size_t blocks = (file->Data.size() + blockSize - 1) / blockSize;
        for (size_t k = 0; k < blocks; ++k) {
            RawBytes chunk = file->Data.substr(k * blockSize, blockSize);
            chunk.resize(static_cast<size_t>(blockSize), '\0');
            bytes.replace(static_cast<size_t>(areaStart + int64_t{next} * blockSize), chunk.size(), chunk);
            file->Blocks.push_back(next++);
        }
        RawBytes entries;
        DskDirectoryEntries(*file, blockSize, small, entries);
        bytes.replace(entryAt, entries.size(), entries);
        entryAt += entries.size();
    }
    image.SetImageBytes(bytes);
}

// A peer-tool command with its output; empty when it failed.
inline std::string Peer(const std::string& command) {
    std::string out;
    return RunCommand(command + " 2>/dev/null", &out) == 0 ? out : std::string();
}

}  // namespace vc::test

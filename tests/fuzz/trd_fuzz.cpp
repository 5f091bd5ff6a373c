// seeds: trd
// Any bytes read as a TR-DOS image: the catalogue, print files joined from their extents, every
// entry decoded, and the catalogue entries and bodies the writers would build from the files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/disk/trdimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    TTRDimage image;
    if (image.LoadFromStream(std::string_view(reinterpret_cast<const char*>(data), size)) != 0) return 0;
    image.ReadDirectory();
    JoinConnectedPrintFiles(image);
    RawBytes directory, text, built;
    int count = 0, sectionSize = 0;
    int32_t part = 0;
    bool valid = false;
    image.ReadDirectoryBytes(count, sectionSize, directory);
    for (int i = 0; i < image.EntryCount(); ++i) image.DecodeEntry(directory, i, text, part, valid);
    for (int i = 0; i < image.Count(); ++i) {
        const auto& file = static_cast<const TTRDFile&>(*image.Items(i));
        if (BuildTrdCatalogueEntries(file, built) == 0 &&
            built.size() != static_cast<size_t>(TrdCatalogueEntriesNeeded(file)) * 16 && file.BlockCount() > 0)
            __builtin_trap();
        BuildTrdFileBody(file, true, file.Status != 1, built);
        if (built.empty() || built.size() % 256 != 0) __builtin_trap();
    }
    return 0;
}

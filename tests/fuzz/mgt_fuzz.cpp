// seeds: mgt img
// Any bytes as the start of an MGT disk in both sector orders (padded to a whole disk, so that the
// directory and the chains are reached): the directory, every intact subdirectory inside it as the
// reader walks them, every entry decoded and every file's entry built back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/disk/mgtimage.h"

namespace {

void ReadTree(vc::TMGTimage& image, vc::Tcommondiskdirectory& directory) {
    using namespace vc;
    RawBytes entry;
    for (int i = 0; i < directory.Count(); ++i) {
        auto* file = static_cast<TMGTFile*>(directory.Items(i));
        file->BuildEntry(image, entry);
        if (entry.size() != 256) __builtin_trap();
        auto* sub = dynamic_cast<TMGTsubdirectory*>(file);
        if (sub && sub->Status == 1) {
            sub->Directory->ReadDirectory();
            if (sub->Directory->Depth > MgtMaxDirectoryDepth + 1) __builtin_trap();
            ReadTree(image, *sub->Directory);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < static_cast<size_t>(MgtImageSize)) bytes.resize(MgtImageSize, '\0');
    for (uint8_t kind : {uint8_t{1}, uint8_t{2}}) {
        TMGTimage image(kind);
        if (image.LoadFromStream(bytes) != 0) __builtin_trap();
        image.ReadDirectory();
        ReadTree(image, image);
        image.UsedBytes(512);
        RawBytes directory, text;
        int count = 0, sectionSize = 0;
        int32_t part = 0;
        bool valid = false;
        image.ReadDirectoryBytes(count, sectionSize, directory);
        for (int i = 0; i < image.EntryCount(); ++i) image.DecodeEntry(directory, i, text, part, valid);
    }
    return 0;
}

// seeds: dsk
// Any bytes read as a DSK image, then as a +3DOS disk: the specification, the directory and every
// file's blocks. A loaded image is written in both layouts and the result read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/disk/dskimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TDSKImage image;
    const uint8_t code = image.LoadFromStream(bytes);
    if (code != 0 && code != 9) return 0;
    image.Disk->Specification->ReadFromBootSector();
    image.ReadDirectory();
    RawBytes directory;
    int count = 0, sectionSize = 0;
    image.ReadDirectoryBytes(count, sectionSize, directory);
    RawBytes text;
    int32_t part = 0;
    bool valid = false;
    for (int i = 0; i < image.EntryCount() && i < 512; ++i) image.DecodeEntry(directory, i, text, part, valid);
    // The extended layout keeps every sector's size, so its bytes must come back; the standard
    // layout sizes sectors by their size code, so only its reading is exercised.
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        RawBytes out;
        if (image.SaveToStream(out, false, kind) != 0) continue;
        TDSKImage again;
        const uint8_t reread = again.LoadFromStream(out);
        if (kind == 0) continue;
        if (reread != 0) __builtin_trap();
        RawBytes a, b;
        image.GetImageBytes(a);
        again.GetImageBytes(b);
        if (a != b) __builtin_trap();
    }
    return 0;
}

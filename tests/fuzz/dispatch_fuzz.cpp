// seeds: none
// The whole load dispatch: the first byte is the file kind (its id modulo the number of kinds), the
// rest is the file, named with the kind's extension. Whatever loads is written as a meta file with
// all blocks, which must read back to the same meta file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats.h"
#include "model/crc32.h"
#include "model/filetypetable.h"
#include "model/formatregistry.h"
#include "model/metafile.h"
#include "model/spectrumfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    static const bool registered = (RegisterFormats(), true);
    (void)registered;
    if (size < 1) return 0;
    const auto kind = static_cast<filetypes>(data[0] % FileTypeCount);
    // DSK has no reader of its own, but an 819200-byte DSK is read as IMG.
    if (!FindReader(kind) && kind != dskfile) return 0;
    const char* extension = FileTypeTable[kind].Extensions[0];
    if (!extension) return 0;
    const std::string name = std::string("fuzz.") + extension;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

    for (bool implode : {false, true}) {
        TSpectrumFile doc;
        const filetypes read = doc.LoadFromStream(file, name, static_cast<int64_t>(file.size()),
                                                  CRC32OfBuffer(file), nullptr, false, implode,
                                                  implode);
        if (read == invalidfile) continue;
        RawBytes first;
        // Every block a reader makes must survive the meta file (clipboard, undo).
        if (WriteMetaFile(doc, first, true, nullptr) != vmfOk) __builtin_trap();
        TSpectrumFile back;
        if (ReadMetaFile(back, first, "", static_cast<int64_t>(first.size()), false, nullptr) != vmfOk)
            __builtin_trap();
        RawBytes second;
        if (WriteMetaFile(back, second, true, nullptr) != vmfOk || second != first) __builtin_trap();
    }
    return 0;
}

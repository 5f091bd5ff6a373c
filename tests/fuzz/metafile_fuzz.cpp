// seeds: vmf
// Any bytes read as a meta file and as a block clipboard payload. A meta file that reads is written
// again with all blocks: that must read back, and writing it once more must give the same bytes.
// Such a file can hold any blocks with any values, so every writer gets the document too; an SNA
// written from it must read back.
#include <cstddef>
#include <cstdint>

#include "formats/formats.h"
#include "formats/tape/snaformat.h"
#include "model/formatregistry.h"
#include "model/metafile.h"
#include "model/spectrumfile.h"

namespace {

void SaveWithEveryWriter(vc::TSpectrumFile& doc) {
    using namespace vc;
    for (int k = 1; k < FileTypeCount; ++k) {
        const auto kind = static_cast<filetypes>(k);
        TFormatWriter writer = FindWriter(kind);
        if (!writer) continue;
        RawBytes out;
        TSaveRequest request{doc, out, "fuzz", kind};
        if (writer(request) != 0 || kind != snafile) continue;
        TSpectrumFile back;
        if (LoadSNAFile(back, out, "", static_cast<int64_t>(out.size()), false) != 0)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    static const bool registered = (RegisterFormats(), true);
    (void)registered;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile doc;
    if (ReadMetaFile(doc, bytes, "", static_cast<int64_t>(size), true, nullptr) == vmfOk) {
        RawBytes first;
        if (WriteMetaFile(doc, first, true, nullptr) == vmfOk) {
            TSpectrumFile back;
            if (ReadMetaFile(back, first, "", static_cast<int64_t>(first.size()), false, nullptr) !=
                vmfOk)
                __builtin_trap();
            RawBytes second;
            if (WriteMetaFile(back, second, true, nullptr) != vmfOk || second != first)
                __builtin_trap();
        }
        RawBytes payload;
        if (BuildBlockClipboardData(doc, payload, false)) {
            TSpectrumFile pasted;
            if (!PasteBlockClipboardData(pasted, payload, false) ||
                pasted.BlockCount() != doc.BlockCount())
                __builtin_trap();
        }
        SaveWithEveryWriter(doc);
    }
    // The same bytes as a clipboard payload: the 4-byte length first.
    TSpectrumFile pasted;
    PasteBlockClipboardData(pasted, bytes, false);
    return 0;
}

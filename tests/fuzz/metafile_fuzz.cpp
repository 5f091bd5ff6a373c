// seeds: vmf
// Any bytes read as a meta file and as a block clipboard payload. A meta file that reads is written
// again with all blocks: that must read back, and writing it once more must give the same bytes.
#include <cstddef>
#include <cstdint>

#include "model/metafile.h"
#include "model/spectrumfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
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
    }
    // The same bytes as a clipboard payload: the 4-byte length first.
    TSpectrumFile pasted;
    PasteBlockClipboardData(pasted, bytes, false);
    return 0;
}

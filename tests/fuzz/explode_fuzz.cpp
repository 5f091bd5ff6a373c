// seeds: vmf
// Any bytes read as a meta file give a document of any blocks with any values; each of its first
// blocks is exploded in a copy. The parts of a split data block must hold the block's bytes in
// order, and imploding two or more of them must give the bytes back. Header edits after changed lengths, and
// exploding everything, must not fail in any other way than by changing nothing.
#include <cstddef>
#include <cstdint>

#include "formats/formats.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/selection.h"
#include "model/spectrumfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    static const bool registered = (RegisterFormats(), true);
    (void)registered;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile doc;
    if (ReadMetaFile(doc, bytes, "", static_cast<int64_t>(size), false, nullptr) != vmfOk) return 0;
    const int blocks = doc.BlockCount() < 16 ? doc.BlockCount() : 16;
    for (int i = 0; i < blocks; ++i) {
        TSpectrumFile copy;
        TPlainBlockList list;
        copy.SetListView(&list);
        copy.AppendBlocksFrom(doc, 0, -1);
        const blocktypes type = copy.GetBlockType(i);
        const RawBytes original = copy.GetBlockDataString(i);
        const int count0 = copy.BlockCount();
        int count = 0;
        const bool exploded = ExplodeBlock(copy, i, count);
        if (exploded && type != metablock) {
            RawBytes joined;
            for (int k = i; k < i + count; ++k) joined += copy.GetBlockDataString(k);
            if (joined != original || copy.BlockCount() != count0 + count - 1) __builtin_trap();
            if (count > 1) {
                SelectBlock(copy, i + count - 1);
                ImplodeSelectedBlocks(copy);
                if (copy.GetBlockDataString(i) != original) __builtin_trap();
            }
        } else if (!exploded && copy.BlockCount() != count0) {
            __builtin_trap();
        }
        // Edits after a length change, whatever the header before the block says.
        for (int k = i; k < copy.BlockCount() && k < i + 3; ++k)
            UpdateHeaderLengths(copy, k, static_cast<int>(original.size() % 70000));
    }
    ExplodeAllBlocks(doc, true);
    RawBytes stream;
    for (int i = 0; i < blocks && i < doc.BlockCount(); ++i)
        WriteSkippedExpandedData(doc.GetBlockData(i), doc.GetLength(i), doc.GetSkip(i) % 100000,
                                 doc.GetTargetLength(i) % 100000, &stream);
    return 0;
}

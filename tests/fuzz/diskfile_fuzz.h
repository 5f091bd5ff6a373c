// Shared by the disk file fuzzers: read the bytes with the format's reader; what reads is written
// back with its writer (the loaded image kept) and read again, which must succeed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "model/spectrumfile.h"

namespace vc::fuzz {

using TDiskReader = std::function<uint8_t(TSpectrumFile&, std::string_view)>;
using TDiskWriter = std::function<uint8_t(TSpectrumFile&, RawBytes&, bool&)>;

// readBack reads what the writer wrote (the reader itself when absent).
inline void ReadWriteRead(std::string_view bytes, const TDiskReader& read, const TDiskWriter& write,
                          const TDiskReader& readBack = nullptr) {
    TSpectrumFile doc;
    if (read(doc, bytes) != 0) return;
    RawBytes out;
    bool leftOut = false;
    if (write(doc, out, leftOut) != 0) return;  // a document a writer refuses (say, duplicate names)
    TSpectrumFile back;
    if ((readBack ? readBack : read)(back, out) != 0) __builtin_trap();
}

}  // namespace vc::fuzz

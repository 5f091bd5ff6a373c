// The TZX round trip both TZX fuzz targets make: read the file with and without folding its groups,
// write what was read and read that again. After each reading the document goes to `also`, for
// whatever else a target does with it.
#pragma once

#include <string_view>

#include "formats/tape/tzxformat.h"

namespace vc::fuzz {

template <class TAlso>
void TzxRoundTrip(std::string_view file, TAlso also) {
    for (bool implode : {false, true}) {
        TSpectrumFile doc;
        TStringList options;
        LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), true, implode, true, nullptr,
                    &options);
        ByteWriter out;
        bool leftOut = false;
        if (SaveTZXFile(doc, out, leftOut, true, nullptr) == 0) {
            TSpectrumFile back;
            LoadTZXFile(back, out.bytes(), "", static_cast<int64_t>(out.size()), true, implode, true,
                        nullptr, nullptr);
        }
        also(doc);
    }
}

inline void TzxRoundTrip(std::string_view file) {
    TzxRoundTrip(file, [](TSpectrumFile&) {});
}

}  // namespace vc::fuzz

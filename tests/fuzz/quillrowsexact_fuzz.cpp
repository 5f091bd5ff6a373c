// seeds: tap
// A program of whole lines (each ending in its ENTER) read into Quillmere's rows and written back
// gives its own bytes again, with and without keyword replacement: the rows keep what the user did
// not edit, whatever the lines hold and wherever they wrap. The input is cut into lines at each 13;
// the first byte picks the option, the two bytes before each line its number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/screen/basictokeniser.h"
#include "model/userinterface.h"
#include "quillmere/editor/programrows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool replace = data[0] & 1;
    vc::ByteWriter program;
    for (size_t start = 1; start + 2 <= size;) {
        const uint32_t number = (static_cast<uint32_t>(data[start]) << 8 | data[start + 1]) % 10000;
        size_t end = start + 2;
        while (end < size && data[end] != 13) ++end;
        const std::string_view body(reinterpret_cast<const char*>(data) + start + 2, end - start - 2);
        // A line longer than the writer stores is refused, not changed.
        if (body.size() >= vc::kMaxBasicLineBytes) return 0;
        program.u16be(number).u16le(static_cast<uint32_t>(body.size() + 1)).bytes(body).u8(13);
        start = end + 1;
    }
    const vc::RawBytes before = program.take();
    vc::TScriptedUserInterface ui;
    vc::TUserInterfaceScope scope(ui);
    vc::quill::TEditorDocument doc;
    doc.ReplaceTokens = replace;
    vc::ByteWriter out;
    if (!vc::quill::BasicProgramToRows(doc, before, true, true) || !vc::quill::RowsToBasicProgram(doc, out)) std::abort();
    if (out.take() != before) std::abort();
    return 0;
}

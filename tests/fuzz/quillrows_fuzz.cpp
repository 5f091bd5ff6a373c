// Any bytes read into Quillmere's rows as a program and as a variables area and written back; what
// was written once reads and writes again to the same bytes (for areas, unless edited in between). The first byte picks the option and
// whether a few editing operations run on the rows in between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/userinterface.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/variablesrows.h"

namespace {

vc::RawBytes ProgramAgain(std::string_view bytes, bool replace, bool& ok) {
    vc::quill::TEditorDocument doc;
    doc.ReplaceTokens = replace;
    vc::ByteWriter out;
    ok = vc::quill::BasicProgramToRows(doc, bytes, true, true) && vc::quill::RowsToBasicProgram(doc, out);
    return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t options = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool replace = options & 1;

    bool ok = false;
    const vc::RawBytes once = ProgramAgain(bytes, replace, ok);
    if (ok) {
        bool again = false;
        if (ProgramAgain(once, replace, again) != once || !again) std::abort();
    }

    vc::quill::TEditorDocument vars;
    vc::quill::VariablesToRows(vars, bytes, true, true);
    if (options & 2) {
        vars.CaretDown(false, false, true);
        vars.InsertAtCursor(std::string(1, static_cast<char>(options)), vc::quill::ukInsertText);
        vars.DeleteBackward();
        vars.SplitRow(false);
        vars.DeleteBackward();
    }
    vc::RawBytes area;
    if (vc::quill::RowsToVariables(vars, area) && !(options & 2)) {
        vc::quill::TEditorDocument again;
        vc::quill::VariablesToRows(again, area, true, true);
        vc::RawBytes second;
        if (!vc::quill::RowsToVariables(again, second) || second != area) std::abort();
    }
    return 0;
}

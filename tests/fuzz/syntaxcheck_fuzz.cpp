// Any bytes as rows (split at 13) checked in every dialect and as a variables listing, with the scan,
// and any bytes as a program read into rows and checked: no crash, no hang, and an error's place is
// inside the rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quillmere/editor/programrows.h"
#include "quillmere/editor/syntaxcheck.h"

namespace {

void Check(const vc::TStringList& rows, int mode, int dialect) {
    const std::string source = vc::quill::FlattenRowsForCheck(rows, mode, dialect);
    size_t expected = 0;
    for (const std::string& row : rows) expected += row.size() + 1;
    if (source.size() != expected) std::abort();
    vc::quill::TScanList list;
    std::string message;
    int line = 0, column = 0;
    if (!vc::quill::CheckBasicSyntax(dialect, source, line, &list, mode == vc::quill::emVariables, nullptr, message,
                                     column) &&
        !message.empty() && (line < 1 || static_cast<size_t>(line) > rows.size() + 1 || column < 1))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vc::TStringList rows;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\r', start);
        if (end == std::string_view::npos) end = bytes.size();
        rows.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    for (int dialect = 1; dialect <= 4; ++dialect) Check(rows, vc::quill::emBasic, dialect);
    Check(rows, vc::quill::emVariables, 1);
    vc::TStringList programRows;
    uint8_t detected = 0;
    if (vc::quill::ProgramBytesToRows(bytes, programRows, detected))
        Check(programRows, vc::quill::emBasic, detected ? detected : 1);
    return 0;
}

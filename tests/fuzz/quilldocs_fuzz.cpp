// Any bytes read as Quillmere's own document (qme), as the older editor's document (qpd) and as the
// private clipboard block; what is read goes into a document through the item-text insertion of its
// source, is written again and must read back; embedded objects survive their preview form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/userinterface.h"
#include "quillmere/editor/documentfiles.h"

namespace {

using namespace vc::quill;
using vc::TStringList;

TStringList RowsOf(const std::string& text, int kind, const std::string& codes, TFontDataList& fonts) {
    TEditorDocument doc;
    InsertItemText(doc, text, itpDocumentStart, ukIgnore, codes, kind, &fonts, std::string(2048, '\0'));
    doc.RemoveCursorItem();
    return doc.Rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string set(2048, '\x0F');
    std::string text, codes;
    TFontDataList fonts;

    // A file beginning with the signature gets the rest of the input as its body.
    for (const std::string& signature : {QmeSignature(), QpdSignature()}) {
        const std::string file = signature + std::string(bytes);
        const bool qme = signature == QmeSignature();
        const bool read = qme ? ParseQmeFile(file, text, fonts) : ParseQpdFile(file, text, codes, fonts, set);
        if (!read) continue;
        const TStringList rows = RowsOf(text, qme ? itsOwnItems : itsQuilpadDocument, codes, fonts);
        std::string again;
        bool lossy = false;
        if (qme) {
            again = BuildQmeFile(rows, fonts);
            TFontDataList more;
            if (!ParseQmeFile(again, text, more)) std::abort();
            // The own format keeps every row as it was.
            if (RowsOf(text, itsOwnItems, "", more) != rows) std::abort();
            // Objects turned into their preview form and back are what they were (a file may hold
            // objects in the preview form already: those come back in the plain form).
            TEditorDocument doc;
            doc.SetRows(rows);
            StripObjectPreviews(doc);
            const TStringList before = doc.Rows;
            BuildObjectPreviews(doc, [](const std::string&, const std::string& b) { return b.substr(0, 3); });
            StripObjectPreviews(doc);
            if (doc.Rows != before) std::abort();
        } else if (BuildQpdFile(rows, fonts, again, lossy)) {
            TFontDataList more;
            if (!ParseQpdFile(again, text, codes, more, set)) std::abort();
        }
        BuildQplFile(rows, lossy);
        BuildTextFile(rows, lossy);
    }

    const std::string pasted = PrivateClipboardText(bytes);
    if (pasted.size() + 4 > size && size >= 4) std::abort();
    for (int kind = itsPlainText; kind <= itsQuilpadLibrary; ++kind) RowsOf(pasted, kind, "*A|*B", fonts);
    return 0;
}

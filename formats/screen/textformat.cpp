/*
 * Stores a text or editor document unchanged in a single block behind a file type block; the file
 * type alone decides the block type and its label, and the content is not examined.
 */
#include "formats/screen/textformat.h"

#include "model/formatregistry.h"

namespace vc {

namespace {

bool ReadText(TLoadRequest& request) {
    return ReadTextDocumentFile(request.doc, request.data, request.crcText, request.kind, request.size);
}

}  // namespace

bool ReadTextDocumentFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                          filetypes fileType, int64_t size) {
    doc.AddFileTypeBlock(fileType, crcText, size, true);
    const int length = static_cast<int>(data.size());
    // Block lengths are signed 32-bit, so larger data is refused. The file type block has already
    // been added and stays in the document.
    if (data.size() > 0x7FFFFFFF) return false;
    switch (fileType) {
        case textfile:
            doc.AddDataBlock(tzxasciiblock, RawBytes(data), length, -1, false);
            return true;
        case qpdfile:
            doc.AddBlock(tzxquilpadblock, {std::string("QPD-document")}, RawBytes(data), length, -1, false);
            return true;
        case qplfile:
            doc.AddBlock(tzxquilpadblock, {std::string("QPL-document")}, RawBytes(data), length, -1, false);
            return true;
        case qmefile:
            doc.AddBlock(quillmeredocument, {std::string("QME-document")}, RawBytes(data), length, -1, false);
            return true;
        default:
            return false;
    }
}

void RegisterTextFormat() {
    // One reader serves all four, because request.kind selects the case above; another kind needs
    // both a case and an entry here.
    for (filetypes kind : {textfile, qpdfile, qplfile, qmefile}) RegisterReader(kind, ReadText);
}

}  // namespace vc

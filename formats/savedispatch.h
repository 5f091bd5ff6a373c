// Saving a document in the format its target name asks for: the writer is picked by the file type
// of the name's extension, as the block editor's Save as picks it.
#pragma once

#include <string>

#include "model/bytes.h"
#include "model/filetypes.h"
#include "model/userinterface.h"

namespace vc {

class TSpectrumFile;

// The file type a target name is written as: the type of its extension, with ".mlt" a multicolour
// screen although the screen row of the type table lists it too.
filetypes SaveFileTypeOf(const std::string& fileName);

// Writes the document into stream (cleared first) with the writer of the target's file type. The
// result is the file type written, or invalidfile when the name has no extension or there is no
// writer for its type (the user is told either way), the writer failed (its unit shows its message
// when showErrors, and a writer that said nothing, or threw, gets a message here; stream is
// cleared), or
// some blocks have no form in the format and the user did not answer Yes to saving anyway.
filetypes SaveDocumentToStream(TSpectrumFile& doc, const std::string& fileName, RawBytes& stream,
                               TProgress* progress, bool showErrors);

}  // namespace vc

#include "formats/savedispatch.h"

#include <exception>

#include "formats/disk/diskimage.h"
#include "model/filetypetable.h"
#include "model/formatregistry.h"
#include "model/spectrumfile.h"

namespace vc {

filetypes SaveFileTypeOf(const std::string& fileName) {
    filetypes id = FileTypeFromExtension(fileName);
    if (id == screenfile || id == mltfile) {
        const std::string_view ext = FileNameExtension(fileName);
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (ext.size() == 3 && lower(ext[0]) == 'm' && lower(ext[1]) == 'l' && lower(ext[2]) == 't')
            id = mltfile;
    }
    return id;
}

filetypes SaveDocumentToStream(TSpectrumFile& doc, const std::string& fileName, RawBytes& stream,
                               TProgress* progress, bool showErrors) {
    stream.clear();
    const filetypes id = SaveFileTypeOf(fileName);
    TFormatWriter writer = FindWriter(id);
    const std::string_view ext = FileNameExtension(fileName);
    if (ext.empty()) {
        UserInterface().ShowMessage("The file name has no extension! Add the extension of the file format "
                                    "to save in, for example .tzx.");
        return invalidfile;
    }
    if (!writer) {
        UserInterface().ShowMessage("*." + std::string(ext) +
                                    "-files cannot be saved directly! Try saving to another file format.");
        return invalidfile;
    }
    TSaveRequest request{doc, stream, fileName, id};
    request.showErrors = showErrors;
    request.progress = progress;
    int result = -1;
    bool told = false;
    std::string failure;
    {
        TTellingUserInterface watch;
        try {
            result = writer(request);
        } catch (const std::exception& error) {
            failure = ExceptionMessage(&error);
        }
        told = watch.told;
    }
    if (result != 0) {
        stream.clear();
        // A writer whose unit says nothing of a failure, or that stops with an exception, must not
        // leave the user without a word.
        if (showErrors && !told) {
            if (failure.empty())
                failure = "File not saved! The writer gave error code " + std::to_string(result) + ".";
            UserInterface().ShowMessage(failure);
        }
        return invalidfile;
    }
    // A disk writer rebuilds the bytes of the document's image and empties its file list; read
    // back, the image shows the disk as written (its properties and views), not an empty one.
    if (Tcommondiskimage* image = CommonDiskImage(doc)) image->ReadDirectory();
    if (request.blocksLeftOut &&
        UserInterface().AskYesCancel("One or more blocks cannot be converted. Saving anyway?") != TAnswer::Yes)
        return invalidfile;
    return id;
}

}  // namespace vc

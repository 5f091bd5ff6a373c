/*
 * Stores BMP, GIF, JPG and PNG files byte for byte in a new picture block and passes SevenUp files
 * on to their own reader. ReadPicture adapts the registry's request to ReadPictureFile and turns
 * its code 0 into true. The image bytes are not examined here, so a damaged picture is stored like
 * a sound one.
 */
#include "formats/screen/pictureformat.h"

#include "formats/screen/sevformat.h"
#include "model/formatregistry.h"

namespace vc {

namespace {

bool ReadPicture(TLoadRequest& request) {
    return ReadPictureFile(request.doc, false, request.data, request.crcText, request.size, request.kind,
                           true, request.showErrors) == 0;
}

}  // namespace

int ReadPictureFile(TSpectrumFile& doc, bool isMlt, std::string_view data, const std::string& crcText,
                    int64_t size, filetypes fileType, bool addFileInfo, bool showErrors) {
    (void)isMlt;
    // This block is added before the type and size checks, so it is there even when 1 is returned.
    if (addFileInfo) doc.AddFileTypeBlock(fileType, crcText, size, true);
    if (fileType == sevfile)
        return ReadSevFile(doc, data, crcText, showErrors, true, false, static_cast<int64_t>(data.size())) == 0
                   ? 0
                   : 3;
    const char* name = nullptr;
    const char* type = nullptr;
    switch (fileType) {
        case bmpfile:
            name = "BMP-picture", type = "BMP";
            break;
        case giffile:
            name = "GIF-picture", type = "GIF";
            break;
        case jpgfile:
            name = "JPG-picture", type = "JPG";
            break;
        case pngfile:
            name = "PNG-picture", type = "PNG";
            break;
        default:
            return 1;
    }
    // The block length below is an int, so a larger size could not be cast without loss.
    if (data.size() > 0x7FFFFFFF) {
        if (showErrors) UserInterface().ShowMessage("File read error!");
        return 1;
    }
    doc.AddBlock(tzxpictureblock, {std::string(name), std::string(type)}, RawBytes(data),
                 static_cast<int>(data.size()), -1, false);
    return 0;
}

void RegisterPictureFormat() {
    for (filetypes kind : {sevfile, bmpfile, giffile, jpgfile, pngfile}) RegisterReader(kind, ReadPicture);
}

}  // namespace vc

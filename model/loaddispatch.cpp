// Load dispatch: a file's kind comes from its extension, two shared extensions are settled by the
// data (Warajevo behind ".tap", an MGT-style image behind an 819200-byte ".dsk"), and the reader of
// the kind appends the blocks. Readers are found in the table of model/formatregistry.h.
#include "model/loaddispatch.h"

#include <cctype>
#include <exception>
#include <new>

#include "model/blockformats.h"
#include "model/filetypetable.h"
#include "model/formatregistry.h"
#include "model/programvariant.h"
#include "model/spectrumfile.h"
#include "platform/filebytes.h"

namespace vc {

std::string CrcToText(uint32_t crc) {
    if (crc == 0) return std::string();
    static const char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) text[i] = digits[crc & 0xF];
    return text;
}

bool IsMicrodriveImageSize(int64_t size) {
    if (size <= MicrodriveSectorSize || size > MicrodriveFileSize) return false;
    return size % MicrodriveSectorSize != 0;
}

filetypes DetectTapeFileKind(std::string_view data) {
    ByteReader r(data);
    if (!r.has(12)) return wendletapefile;
    int64_t first = r.s32le();
    int64_t last = r.s32le();
    int32_t marker = r.s32le();
    int64_t size = static_cast<int64_t>(data.size());
    auto inside = [size](int64_t offset) { return offset >= 0 && offset <= size - 1; };
    return marker == -1 && inside(first) && inside(last) ? warajevotapefile : wendletapefile;
}

uint8_t MediumOfFileType(filetypes fileType) {
    switch (fileType) {
        case wendletapefile:
        case warajevotapefile:
        case tzxfile:
        case pzxfile:
            return 1;
        case dskfile:
            return 2;
        case trdfile:
        case sclfile:
        case hobetabasicfile:
        case hobetadatafile:
        case hobetacodefile:
            return 3;
        case mgtfile:
        case imgfile:
            return 4;
        case microdrivefile:
            return 5;
        default:
            return 0;
    }
}

filetypes LoadedFileKind(std::string_view data, const std::string& fileName, int64_t size) {
    filetypes kind = FileTypeFromExtension(fileName);
    if (kind == wendletapefile) return DetectTapeFileKind(data);
    if (kind == dskfile && size == DskAsImgSize) return imgfile;
    return kind;
}

filetypes TSpectrumFile::LoadFromStream(std::string_view data, const std::string& fileName,
                                        int64_t size, uint32_t crc, TProgress* progress,
                                        bool showErrors, bool pzxCompatibility,
                                        bool implodeTzxGroups) {
    // The BASIC editor loads each file into a document of its own.
    if (IsBasicEditorVariant()) Clear();
    const int outerDepth = UpdateCount;
    BeginUpdate();
    filetypes kind = invalidfile;
    bool success = false;
    try {
        kind = LoadedFileKind(data, fileName, size);
        TFormatReader reader = FindReader(kind);
        if (kind == microdrivefile && !IsMicrodriveImageSize(size)) reader = nullptr;
        // A deferred file is read whole here for a reader that does not read its parts itself.
        if (TFileBytes* deferred = TFileBytes::Owning(data);
            reader && deferred && !ReadsDeferredFiles(kind) && !deferred->Complete()) {
            reader = nullptr;
            if (showErrors) UserInterface().ShowMessage("File read error!");
        }
        if (reader) {
            TLoadRequest request{*this,       data,     fileName,         kind,
                                 CrcToText(crc), size, progress,         showErrors,
                                 pzxCompatibility,     implodeTzxGroups};
            success = reader(request);
        }
    } catch (const ReadPastEnd&) {
        // Readers turn a short file into their own message; this only catches one that did not.
        success = false;
        if (showErrors) UserInterface().ShowMessage("Unexpected end of file!");
    } catch (...) {
        success = false;
        if (showErrors) UserInterface().ShowMessage("File read error!");
    }
    if (!success) kind = invalidfile;
    // A reader that left by an exception may have left its own updates open.
    while (UpdateCount > outerDepth + 1) EndUpdate();
    EndUpdate();
    if (progress) progress->SetPosition(0);
    return kind;
}

namespace {

// The row's description up to its first "(" (the blank before it stays).
std::string DescriptionWithoutPatterns(filetypes fileType) {
    std::string description = FileTypeTable[fileType].Description;
    size_t bracket = description.find('(');
    if (bracket != std::string::npos) description.erase(bracket);
    return description;
}

std::string UpperExtensions(filetypes fileType) {
    const TFileTypeInfo& row = FileTypeTable[fileType];
    std::string text;
    for (int i = 0; i < row.ExtensionCount && i < 2; ++i) {
        std::string extension = row.Extensions[i];
        if (extension.empty()) continue;
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!text.empty()) text += "/";
        text += extension;
    }
    return text;
}

}  // namespace

void TSpectrumFile::AddFileTypeBlock(filetypes fileType, const std::string& crcText, int64_t size,
                                     bool withFileInfo) {
    if (fileType < 0 || fileType >= FileTypeCount) fileType = invalidfile;
    AddInfoBlock(commonfiletypeinfo, {DescriptionWithoutPatterns(fileType)}, false);
    if (withFileInfo)
        AddInfoBlock(commonfileinfo, {UpperExtensions(fileType), crcText, size}, false);
}

void TSpectrumFile::AddFileTypeAndVersion(filetypes fileType, const std::string& crcText,
                                          int64_t size, const std::string& versionText) {
    AddFileTypeBlock(fileType, crcText, size, true);
    AddInfoBlock(commonversioninfo, {versionText}, false);
}

}  // namespace vc

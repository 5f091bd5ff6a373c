#include "model/formatregistry.h"

#include <array>

#include "model/metafile.h"
#include "model/spectrumfile.h"

namespace vc {

namespace {

// The meta file lives in the model, so its reader and writer are in the tables from the start; the
// format layer adds the others in RegisterFormats.
bool ReadVmf(TLoadRequest& request) {
    return ReadMetaFile(request.doc, request.data, request.crcText, request.size, true,
                        request.progress) == 0;
}

int WriteVmf(TSaveRequest& request) {
    return WriteMetaFile(request.doc, request.out, false, request.progress);
}

struct TFormatTables {
    std::array<TFormatReader, FileTypeCount> readers{};
    std::array<TFormatWriter, FileTypeCount> writers{};
    std::array<bool, FileTypeCount> readsDeferred{};
    TFormatTables() {
        readers[vmffile] = ReadVmf;
        writers[vmffile] = WriteVmf;
    }
};

// Built on first use, so registrations from other static initialisers find it ready.
TFormatTables& Tables() {
    static TFormatTables tables;
    return tables;
}

bool ValidKind(filetypes kind) { return kind > invalidfile && kind < FileTypeCount; }

}  // namespace

void RegisterReader(filetypes kind, TFormatReader reader) {
    if (ValidKind(kind)) Tables().readers[kind] = reader;
}

void RegisterWriter(filetypes kind, TFormatWriter writer) {
    if (ValidKind(kind)) Tables().writers[kind] = writer;
}

TFormatReader FindReader(filetypes kind) {
    return ValidKind(kind) ? Tables().readers[kind] : nullptr;
}

void RegisterDeferredFileReader(filetypes kind) {
    if (ValidKind(kind)) Tables().readsDeferred[kind] = true;
}

bool ReadsDeferredFiles(filetypes kind) { return ValidKind(kind) && Tables().readsDeferred[kind]; }

TFormatWriter FindWriter(filetypes kind) {
    return ValidKind(kind) ? Tables().writers[kind] : nullptr;
}

}  // namespace vc

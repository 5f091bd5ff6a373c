// The tables through which the load dispatch finds a reader and the save routines find a writer, by
// file type. The format layer fills them once at start-up (RegisterFormats in formats/formats.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/filetypes.h"
#include "model/userinterface.h"

namespace vc {

class TSpectrumFile;

struct TLoadRequest {
    TSpectrumFile& doc;
    std::string_view data;  // the file's bytes from the stream position on
    std::string fileName;
    filetypes kind;          // the kind to read (after the Warajevo and DSK-as-IMG decisions)
    std::string crcText;     // CRC-32 of the whole file as 8 upper-case hex digits, or empty
    int64_t size = 0;        // the file's size
    TProgress* progress = nullptr;
    bool showErrors = false;
    bool pzxCompatibility = false;
    bool implodeTzxGroups = false;
};

// Returns the dispatch's success as the load table defines it for the kind.
using TFormatReader = bool (*)(TLoadRequest& request);

struct TSaveRequest {
    TSpectrumFile& doc;
    RawBytes& out;
    std::string fileName;
    filetypes kind;
    bool blocksLeftOut = false;  // set when a block has no form in the format
    bool showErrors = false;
    TProgress* progress = nullptr;
};

// Returns 0 on success, else the unit's own result code.
using TFormatWriter = int (*)(TSaveRequest& request);

void RegisterReader(filetypes kind, TFormatReader reader);
void RegisterWriter(filetypes kind, TFormatWriter writer);
TFormatReader FindReader(filetypes kind);
// A big file may come to the load dispatch unread (platform/filebytes.h, a deferred file). The
// readers registered here read its parts themselves; every other reader gets it read whole first.
void RegisterDeferredFileReader(filetypes kind);
bool ReadsDeferredFiles(filetypes kind);
TFormatWriter FindWriter(filetypes kind);

}  // namespace vc

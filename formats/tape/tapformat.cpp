#include "formats/tape/tapformat.h"

#include <algorithm>

#include "formats/tape/tapeblocks.h"
#include "model/blockgroups.h"
#include "model/formatregistry.h"

namespace vc {

const char* const TapFileMessages[6] = {
    "",
    "Invalid block type!",
    "Invalid header length!",
    "File write error!",
    "Invalid block length!",
    "Internal error!",
};

namespace {

void ShowTapMessage(bool showErrors, int code) {
    if (showErrors && code > 0 && code < 6) UserInterface().ShowMessage(TapFileMessages[code]);
}

bool IsFileInformation(blocktypes type) {
    return type == commonfiletypeinfo || type == commonfileinfo || type == commonversioninfo;
}

// One block on its own: its tape form, or nothing and a report. File information blocks leave no
// trace; a timing addition has no TAP form, so the plain block before it is all that is kept.
int WriteSingleTapBlock(TSpectrumFile& doc, ByteWriter& out, int index, bool& skipped) {
    blocktypes type;
    if (!doc.TryGetBlockType(index, type)) return tapeInternalError;
    if (IsTapeBlockType(type)) return WriteTapeDocumentBlock(doc, out, index);
    if (!IsFileInformation(type)) skipped = true;
    return tapeOk;
}

// A group of several blocks: a fragment run is written as one standard block; every other block
// goes as it would on its own, so a header or data block with a turbo or pure-data addition is
// written as its plain tape block and the lost timing is reported.
int WriteTapGroup(TSpectrumFile& doc, ByteWriter& out, int first, int last, bool& skipped) {
    int index = first;
    int runFirst, runLast;
    bool additionFollows;
    if (GetFragmentRange(doc, first, runFirst, runLast, additionFollows) && runFirst != runLast) {
        RawBytes merged;
        int pause;
        if (!GetMergedFragments(doc, first, merged, pause)) return tapeInternalError;
        const int code = WriteTapeDataBlock(out, merged, 1);
        if (code != tapeOk) return code;
        index = runLast + 1;
    }
    for (; index <= last; ++index) {
        const int code = WriteSingleTapBlock(doc, out, index, skipped);
        if (code != tapeOk) return code;
    }
    return tapeOk;
}

bool ReadTap(TLoadRequest& request) {
    return LoadTAPFile(request.doc, request.data, request.crcText, request.size,
                       request.showErrors, request.progress) == 0;
}

int WriteTap(TSaveRequest& request) {
    ByteWriter out(std::move(request.out));
    const int code =
        SaveTAPFile(request.doc, out, request.blocksLeftOut, request.showErrors, request.progress);
    request.out = out.take();
    return code;
}

}  // namespace

int LoadTAPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors, TProgress* progress) {
    doc.AddFileTypeBlock(wendletapefile, crcText, fileSize, true);
    if (progress) progress->SetMax(static_cast<int64_t>(data.size()));
    ByteReader in(data);
    int result = tapeOk;
    try {
        while (result == tapeOk && !in.atEnd()) {
            uint8_t flag = 0, parity = 0;
            bool fragment = false;
            int length = -1;
            TBlockData block = ReadTapeBlock(in, flag, parity, fragment, 1, length);
            if (length < 0) {
                result = tapeInvalidBlockLength;
                break;
            }
            AddReadTapeBlock(doc, std::move(block), length, flag, parity, fragment, -1);
            if (progress) progress->SetPosition(static_cast<int64_t>(in.position()));
        }
    } catch (const ReadPastEnd&) {
        result = tapeInvalidBlockLength;
    }
    ShowTapMessage(showErrors, result);
    return result;
}

int SaveTAPFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors,
                TProgress* progress) {
    skipped = false;
    const int count = doc.BlockCount();
    if (progress) progress->SetMax(std::max(0, count - 1));
    int result = tapeOk;
    int index = 0;
    while (result == tapeOk && index < count) {
        int first = index, last = index;
        if (doc.GetGroupRange(index, first, last) && last > index) {
            result = WriteTapGroup(doc, out, index, last, skipped);
            index = last + 1;
        } else {
            result = WriteSingleTapBlock(doc, out, index, skipped);
            ++index;
        }
        if (progress) progress->SetPosition(index);
    }
    ShowTapMessage(showErrors, result);
    return result;
}

void RegisterTapFormat() {
    RegisterReader(wendletapefile, ReadTap);
    RegisterWriter(wendletapefile, WriteTap);
}

}  // namespace vc

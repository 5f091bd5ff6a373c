/*
 * Reads header blocks, checks their values and takes the body that follows, for writers that
 * gather a document's blocks into disk files. HeaderValues splits a header's text into a list, and
 * the length functions turn that list into a body length or -1. TakeDiskBody can then check the
 * body against that length; a -1 has to be caught first, because a negative expected there accepts
 * any length. The remaining functions compare an image with wanted figures, ask before an image is
 * replaced, and build a body block from a file's bytes. Nothing is remembered between calls.
 */
#include "formats/disk/diskcollect.h"

#include "model/blockgroups.h"
#include "model/textfields.h"
#include "model/userinterface.h"

namespace vc {

// The range test relies on the enum order of blocktypes: a type inserted between the two disk info
// ends is skipped as well. WalkDiskBlocks asks this only after takeHeader has declined the block.
bool IsDiskSkippedInfoType(blocktypes type) {
    return type == volumelabel || type == commonversioninfo || type == commonfiletypeinfo ||
           type == commonfileinfo || (type >= commondiskcreatorinfo && type <= commondiskfatinfo);
}

bool IsDiskBodyType(blocktypes type) {
    return (type >= 9 && type <= 22) || type == extendeddatablock || type == extendedfragmentblock;
}

// values is cleared first, so it is empty after a failure. GetField counts from 1 but the list
// from 0, so field 1, the name, becomes values[0].
bool HeaderValues(const TSpectrumFile& doc, int index, blocktypes type, std::vector<std::string>& values) {
    values.clear();
    blocktypes parsed;
    std::string joined;
    if (!ParseBlockRecord(doc.GetBlockRecord(index), parsed, joined) || parsed != type) return false;
    const int count = FieldCount(joined, '\x01');
    for (int k = 1; k <= count; ++k) values.push_back(GetField(joined, k, '\x01'));
    return true;
}

bool IsArrayText(std::string_view text, bool charArray) {
    const std::string_view tail = charArray ? "$()" : "()";
    // The size test must come first, since substr(1) throws on an empty text. It also keeps the
    // kinds apart: "a$()" has 4 characters and fails as a number array, which needs 3.
    if (text.size() != tail.size() + 1 || text.substr(1) != tail) return false;
    const char c = text[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int64_t ProgramHeaderLength(const std::vector<std::string>& values, bool withLine) {
    const size_t at = withLine ? 2 : 1;
    // A missing or non-numeric field arrives as -1 and fails In16. The 64-bit sum shows the excess
    // instead of wrapping: 40000 + 30000 = 70000 gives -1.
    const int64_t prog = ValueNumber(values, at), vars = ValueNumber(values, at + 1);
    if (!In16(prog) || !In16(vars) || prog + vars > 65535) return -1;
    if (withLine && !In16(ValueNumber(values, 1))) return -1;
    return prog + vars;
}

int64_t ArrayHeaderLength(const std::vector<std::string>& values, bool charArray) {
    if (!IsArrayText(ValueText(values, 1), charArray) || !In16(ValueNumber(values, 2))) return -1;
    return ValueNumber(values, 2);
}

int64_t BytesHeaderLength(const std::vector<std::string>& values) {
    // The start is only checked, while the length alone is the result.
    if (!In16(ValueNumber(values, 1)) || !In16(ValueNumber(values, 2))) return -1;
    return ValueNumber(values, 2);
}

TDiskFormatValues DiskFormatValuesOf(const Tcommondiskimage& image, int reservedArea) {
    int sectionCount = 0, sectionSize = 0;
    // The values are positional, so their order must follow the fields of TDiskFormatValues. The
    // two counts DirectorySize fills are not used.
    return TDiskFormatValues{image.Sides(),
                             image.Tracks(),
                             image.SectorsPerTrack(),
                             image.SectorSize(),
                             image.BlockSize(),
                             image.BlockCount(),
                             static_cast<int>(image.AreaOffset(reservedArea)),
                             image.ReservedTracks(),
                             image.DirectorySize(sectionCount, sectionSize),
                             image.EntryCount()};
}

bool SameDiskFormat(const Tcommondiskimage& image, const TDiskFormatValues& v, int reservedArea) {
    int sectionCount = 0, sectionSize = 0;
    // Block count and entry count are not compared, although DiskFormatValuesOf records them.
    return image.Sides() == v.Sides && image.Tracks() == v.Tracks && image.SectorsPerTrack() == v.SectorsPerTrack &&
           image.SectorSize() == v.SectorSize && image.BlockSize() == v.BlockSize &&
           image.AreaOffset(reservedArea) == v.ReservedSize && image.ReservedTracks() == v.ReservedTracks &&
           image.DirectorySize(sectionCount, sectionSize) == v.DirectorySize;
}

int ValueNumber(const std::vector<std::string>& values, size_t n) {
    return n < values.size() ? StrToIntDefault(values[n], -1) : -1;
}

std::string ValueText(const std::vector<std::string>& values, size_t n) {
    return n < values.size() ? values[n] : std::string();
}

uint8_t TakeDiskBody(const TSpectrumFile& doc, int& index, const Tblockarray& accepted, int64_t expected,
                     bool fragmentsBroken, RawBytes& body, uint8_t& state) {
    const int next = index + 1;
    if (next >= doc.BlockCount()) return 17;
    int first = 0, last = 0;
    bool additionFollows = false;
    // Only a run of two or more fragments starting right behind the header is merged. A lone
    // fragment goes on to the single-block path, and accepted is not consulted for a run.
    if (GetFragmentRange(doc, next, first, last, additionFollows) && first == next && last > first) {
        int pause = -1;
        if (!GetMergedFragments(doc, next, body, pause)) return 19;
        if (expected >= 0 && static_cast<int64_t>(body.size()) != expected) return 19;
        state = 1;
        // index and state change only on success; after 17 or 19 the caller still stands on the
        // header, though body may already be overwritten.
        index = last;
        return 0;
    }
    blocktypes type;
    if (!doc.TryGetBlockType(next, type) || !BlockTypeInArray(type, accepted)) return 17;
    body = doc.GetBlockDataString(next);
    if (fragmentsBroken && (type == fragmentblock || type == extendedfragmentblock)) {
        state = 2;
    } else {
        if (expected >= 0 && static_cast<int64_t>(body.size()) != expected) return 19;
        state = 1;
    }
    index = next;
    return 0;
}

bool ConfirmImageReplacement() {
    // Any answer other than Yes counts as a refusal.
    return UserInterface().Ask("There is already an image loaded that does not match to the\r\n"
                               "new disk parameters in the blocks list. Proceeding will erase the loaded image\r\n"
                               "structure. Do you want to continue?",
                               true) == TAnswer::Yes;
}

void AddDiskBodyBlock(TSpectrumFile& doc, const RawBytes& body, bool intact, std::string_view rest) {
    const bool extended = body.size() > 65535;
    const blocktypes type = intact ? (extended ? extendeddatablock : standardblock)
                                   : (extended ? extendedfragmentblock : fragmentblock);
    // The length is that of body alone: 300 bytes with a rest of 212 give a 512-byte buffer and a
    // block length of 300. The type is also chosen by body alone, so 65535 bytes stay standard and
    // 65536 become extended.
    const int length = static_cast<int>(body.size());
    TBlockData data;
    if (!body.empty() || !rest.empty()) data = body + RawBytes(rest);
    doc.AddDataBlock(type, std::move(data), length, -1, false);
}

}  // namespace vc

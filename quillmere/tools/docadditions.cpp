/*
 * Edits blocks of an open document in place, packs its tiles into one byte string, and unpacks
 * archive members to disk. The block editors share one pattern: read a copy of the record or data,
 * build the new version, and hand it back to the document, so an early return leaves the block as
 * it was. Toggling a map goes through both other editors inside one update. Extraction reduces the
 * member's name to a bare file name before that name reaches the file system.
 */
#include "quillmere/tools/docadditions.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "model/textfields.h"
#include "model/userinterface.h"
#include "suite/archive/archivefile.h"

namespace vc::quill {

// The record is a copy, so nothing changes in the document until ReplaceBlock. The data is moved
// last because the length and the CRC are both taken from it first.
void SetBlockData(TSpectrumFile& doc, int index, RawBytes data) {
    if (index < 0 || index >= doc.BlockCount()) return;
    std::string record = doc.GetBlockRecord(index);
    const int length = static_cast<int>(data.size());
    SetField(record, 5, '\0', std::to_string(length));
    SetRecordCrc(record, &data, length);
    doc.ReplaceBlock(index, record, std::move(data));
}

// The pattern is cut at its first zero character; one without a zero is used whole, since substr
// accepts npos as a length.
void ResetBlockDescription(TSpectrumFile& doc, int index) {
    blocktypes type = noblock;
    if (!doc.TryGetBlockType(index, type) || type == noblock) return;
    const std::string_view pattern = BlockFormats[static_cast<size_t>(type)];
    doc.SetNameText(index, pattern.substr(0, pattern.find('\0')));
}

// Going to transparent loses the attributes, so toggling twice gives 56 in every cell, not the old
// colours. 18 coloured bytes are two cells and become 16; 16 transparent bytes become 18. An empty
// map is refused.
bool ToggleCharMapKind(TSpectrumFile& doc, int index) {
    blocktypes type = noblock;
    if (!doc.TryGetBlockType(index, type)) return false;
    const RawBytes old = doc.GetBlockDataString(index);
    RawBytes changed;
    blocktypes other;
    if (type == colouredcharmap && !old.empty() && old.size() % 9 == 0) {
        for (size_t i = 0; i < old.size(); i += 9) changed.append(old, i, 8);
        other = transparentcharmap;
        if (changed.size() != old.size() / 9 * 8) return false;
    } else if (type == transparentcharmap && !old.empty() && old.size() % 8 == 0) {
        for (size_t i = 0; i < old.size(); i += 8) {
            changed.append(old, i, 8);
            changed += static_cast<char>(56);
        }
        other = colouredcharmap;
        if (changed.size() != old.size() / 8 * 9) return false;
    } else {
        return false;
    }
    // The type must change before the description is reset, because ResetBlockDescription reads
    // the type back from the document.
    doc.BeginUpdate();
    doc.SetBlockType(index, other);
    ResetBlockDescription(doc, index);
    SetBlockData(doc, index, std::move(changed));
    doc.EndUpdate();
    return true;
}

void MakeBlockArray2(blocktypes a, blocktypes b, Tblockarray& array) { array = {a, b}; }

const char* const CtileWriterMessages[4] = {"File read error!", "File write error!", "Internal error!",
                                            "Illegal tile size (must be 64 bytes)!"};

// The first error ends the loop, and out then still holds the tiles gathered before it, so a
// caller has to look at the result before using out. Skipped blocks are no error.
int WriteCtileFile(const TSpectrumFile& doc, RawBytes& out, bool& skipped, bool showErrors) {
    out.clear();
    skipped = false;
    int code = 0;
    for (int i = 0; i < doc.BlockCount() && code == 0; ++i) {
        blocktypes type = noblock;
        if (!doc.TryGetBlockType(i, type)) {
            code = 3;
            break;
        }
        if (type == commonfiletypeinfo || type == commonfileinfo || type == commonversioninfo) continue;
        if (type != ctileblock) {
            skipped = true;
            continue;
        }
        const RawBytes tile = doc.GetBlockDataString(i);
        if (tile.size() != 64) {
            code = 4;
            break;
        }
        const size_t before = out.size();
        out += tile;
        if (out.size() != before + 64) code = 2;
    }
    // Results count from 1 and the messages from 0: result 4 shows entry 3, the tile size.
    if (code > 0 && showErrors) UserInterface().ShowMessage(CtileWriterMessages[code - 1]);
    return code;
}

// The drive prefix goes before the test for dots, so "C:.." is emptied too. "a/b\c" gives "c", and
// a name ending in a slash gives an empty result.
std::string MemberBaseName(const std::string& memberName) {
    const size_t slash = memberName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? memberName : memberName.substr(slash + 1);
    // A drive prefix ("C:name") names no folder here either.
    if (base.size() >= 2 && base[1] == ':') base.erase(0, 2);
    if (base == "." || base == "..") base.clear();
    return base;
}

// path is filled in at the very end, so a non-empty path means a complete file. crc and size come
// from ExtractMember and may be set even when writing fails afterwards.
int ExtractToTempFile(Tcompressedfile& archive, const std::string& archiveName, const std::string& memberName,
                      bool computeCrc, std::string& path, uint32_t& crc, uint64_t& size) {
    path.clear();
    crc = 0;
    size = 0;
    const std::string folder = UnzipFolder();
    if (folder.empty()) {
        UserInterface().ShowMessage("Temporary files folder not present!");
        return em_failed;
    }
    const std::string base = MemberBaseName(memberName);
    if (base.empty()) return em_failed;
    RawBytes data;
    const int r = archive.ExtractMember(archiveName, memberName, computeCrc, crc, size, data);
    if (r != em_extracted) return r;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return em_failed;
    // Replaced when present; a link planted under the name is not followed.
    unlinkat(dir, base.c_str(), 0);
    // O_EXCL makes the open fail if the name still exists, for example as a directory, which
    // unlinkat without flags does not remove. Mode 0600 keeps the file to its owner.
    const int fd = openat(dir, base.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_EXCL, 0600);
    close(dir);
    if (fd < 0) return em_failed;
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // member skips the loop and gives an empty file.
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n <= 0) {
            close(fd);
            return em_failed;
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (close(fd) != 0) return em_failed;
    path = folder + "/" + base;
    return em_extracted;
}

std::string ShortPathOfDirectory(const std::string& directory) {
    // With an error code the test returns false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    if (directory.empty() || !std::filesystem::is_directory(directory, ec)) return {};
    return directory;
}

}  // namespace vc::quill

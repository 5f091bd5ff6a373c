// Archives written by libarchive inside a test: zip, 7z, tar.gz, and a single compressed file.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vc::test {

struct ArchiveMember {
    std::string Name;
    std::string Data;
    int64_t MTime = 1700000000;  // seconds since 1970
    uint64_t Zeros = 0;          // this many zero bytes after Data, written in pieces
};

enum class ArchiveKind { zip, sevenzip, targz, paxtar, gz, encryptedzip };

// Writes the archive; false when libarchive cannot write the kind here.
inline bool WriteTestArchive(const std::string& path, ArchiveKind kind, const std::vector<ArchiveMember>& members) {
    archive* a = archive_write_new();
    int r = ARCHIVE_OK;
    switch (kind) {
        case ArchiveKind::zip: r = archive_write_set_format_zip(a); break;
        case ArchiveKind::encryptedzip:
            r = archive_write_set_format_zip(a);
            if (r == ARCHIVE_OK) r = archive_write_set_options(a, "zip:encryption=traditional");
            if (r == ARCHIVE_OK) r = archive_write_set_passphrase(a, "secret");
            break;
        case ArchiveKind::sevenzip: r = archive_write_set_format_7zip(a); break;
        case ArchiveKind::targz:
            r = archive_write_set_format_ustar(a);
            if (r == ARCHIVE_OK) r = archive_write_add_filter_gzip(a);
            break;
        case ArchiveKind::paxtar: r = archive_write_set_format_pax(a); break;
        case ArchiveKind::gz:
            r = archive_write_set_format_raw(a);
            if (r == ARCHIVE_OK) r = archive_write_add_filter_gzip(a);
            break;
    }
    if (r != ARCHIVE_OK || archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    const std::string zeros(1 << 20, '\0');
    for (const ArchiveMember& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.Name.c_str());
        // A name ending in "/" is a folder.
        const bool folder = !m.Name.empty() && m.Name.back() == '/';
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, folder ? 0755 : 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.Data.size() + m.Zeros));
        archive_entry_set_mtime(e, static_cast<time_t>(m.MTime), 0);
        ok = archive_write_header(a, e) == ARCHIVE_OK && ok;
        if (!m.Data.empty()) ok = archive_write_data(a, m.Data.data(), m.Data.size()) >= 0 && ok;
        for (uint64_t left = m.Zeros; left > 0 && ok;) {
            size_t n = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
            ok = archive_write_data(a, zeros.data(), n) == static_cast<la_ssize_t>(n);
            left -= n;
        }
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

}  // namespace vc::test

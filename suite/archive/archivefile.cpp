/*
 * Lists the members of an archive, reads one member into memory and writes one to a private
 * temporary folder, with libarchive doing the decoding. ReadDirectory and ExtractMember both go
 * through ForEachMember, which opens the file and hands entries to a callback, and both leave
 * decompression to ReadMemberData under SizeLimit. Listing thus decompresses matching files just
 * to get size and CRC-32, and extraction starts again at the front of the archive.
 * ExtractMemberToFolder has the member in memory before it writes to disk. The unzip folder is
 * process-wide state behind unzipMutex.
 */
#include "suite/archive/archivefile.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "model/crc32.h"
#include "model/filetypetable.h"

namespace vc {

namespace {

// std::tolower is undefined for negative values other than EOF, and bytes above 127 are negative
// where char is signed, hence the cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = Lower(c);
    return r;
}

std::string_view NamePart(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// archive_read_free closes the file as well, so an early return anywhere in a walk releases both.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Password requests are answered with nothing: a protected member is reported, never opened.
const char* NoPassphrase(archive*, void*) { return nullptr; }

// With rawOnly no container format is registered, so the content can only be taken as one
// compressed stream. Null means the handle or the file could not be opened.
ArchivePtr OpenArchive(const std::string& fileName, bool rawOnly) {
    ArchivePtr a(archive_read_new());
    if (!a) return nullptr;
    archive_read_support_filter_all(a.get());
    if (!rawOnly) archive_read_support_format_all(a.get());
    // The raw format bids last: a single compressed file becomes one member.
    archive_read_support_format_raw(a.get());
    archive_read_set_passphrase_callback(a.get(), nullptr, NoPassphrase);
    if (archive_read_open_filename(a.get(), fileName.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
    return a;
}

// The name of a raw member: the archive's name without its compression extension.
std::string RawMemberName(const std::string& archiveName) {
    std::string name(NamePart(archiveName));
    size_t dot = name.rfind('.');
    // Only the last extension goes: "game.tap.gz" becomes "game.tap". A leading dot is no
    // extension, so ".gz" stays as it is.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? std::string("data") : name;
}

// One member, as the iteration below sees it.
struct MemberEntry {
    std::string Name;
    // Owned by the archive handle and reused by the next header read, so a visitor must not keep
    // it.
    archive_entry* Entry = nullptr;
    bool Raw = false;
};

// Walks the members of an open archive; false when it cannot be read. visit returns false to stop.
template <class Visit>
bool WalkMembers(archive* a, const std::string& archiveName, Visit& visit, bool& compressedEmpty) {
    bool first = true;
    compressedEmpty = false;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) {
            // libarchive counts the closing "none" filter too: a gzip file has 2 filters, a plain
            // tar 1. Only a compressed file that ends before its first member is flagged.
            compressedEmpty = first && archive_filter_count(a) >= 2 && archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
            return true;
        }
        // Damage after at least one member still counts as a successful walk, so what was found is
        // kept; damage at the first header means unreadable.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return !first;
        MemberEntry m;
        m.Entry = entry;
        if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
            // Raw without any compression filter is no archive at all.
            if (archive_filter_count(a) < 2 || archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) return false;
            m.Raw = true;
            m.Name = RawMemberName(archiveName);
        } else {
            const char* path = archive_entry_pathname(entry);
            m.Name = path ? path : "";
        }
        first = false;
        if (!visit(m)) return true;
    }
}

// Opens the archive and walks its members. A compressed file that reads as an archive without
// members (a tar reader takes leading zero blocks for the end of an archive) is read again as one
// compressed file. The visitor gets the open archive for reading the member's data.
template <class Visit>
bool ForEachMember(const std::string& archiveName, Visit visit) {
    // The second pass cannot report a member twice, because it runs only when the first pass
    // visited none.
    for (bool rawOnly : {false, true}) {
        ArchivePtr a = OpenArchive(archiveName, rawOnly);
        if (!a) return false;
        bool compressedEmpty = false;
        auto bound = [&](const MemberEntry& m) { return visit(a.get(), m); };
        bool ok = WalkMembers(a.get(), archiveName, bound, compressedEmpty);
        if (!ok || !compressedEmpty) return ok;
    }
    return true;
}

bool IsEncrypted(archive_entry* entry) { return archive_entry_is_encrypted(entry) != 0; }

// Reads the current member's data: into out when given, folding the CRC-32 in any case. Result as
// ExtractMember's.
int ReadMemberData(archive* a, archive_entry* entry, uint64_t limit, RawBytes* out, uint32_t& crc,
                   uint64_t& size) {
    // The CRC runs inverted until the end of the data. The early returns leave it unfinished, so
    // it has meaning only together with em_extracted.
    crc = 0xFFFFFFFFu;
    size = 0;
    if (IsEncrypted(entry)) return em_password;
    // A declared size above the limit is refused before anything is decompressed. The size may be
    // absent or untrue, so the loop below counts for itself.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
        static_cast<uint64_t>(archive_entry_size(entry)) > limit)
        return em_toolarge;
    char buffer[64 * 1024];
    for (;;) {
        la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return IsEncrypted(entry) ? em_password : em_failed;
        // Tested before the append, so out never grows past the limit: with a limit of 100 and 90
        // bytes read, a block of 20 is refused whole.
        if (size + static_cast<uint64_t>(n) > limit) return em_toolarge;
        CRC32Update(buffer, static_cast<size_t>(n), crc);
        if (out) out->append(buffer, static_cast<size_t>(n));
        size += static_cast<uint64_t>(n);
    }
    crc ^= 0xFFFFFFFFu;
    if (size == 0) crc = 0;
    return em_extracted;
}

std::string TimeText(archive_entry* entry) {
    if (!archive_entry_mtime_is_set(entry)) return std::string();
    const time_t t = archive_entry_mtime(entry);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::string();
    // tm_year counts from 1900, so 2024 is held as 124. Years that do not fit four digits give an
    // empty field.
    if (tm.tm_year + 1900 < 1 || tm.tm_year + 1900 > 9999) return std::string();
    char text[32];
    if (!std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm)) return std::string();
    return text;
}

// Four fixed places, a dot standing for an attribute that is not set; the third is never set here.
// ".profile" with mode 0644 gives ".H.A", and "a.txt" with mode 0444 gives "R..A".
std::string AttributeText(archive_entry* entry, std::string_view name) {
    const mode_t mode = archive_entry_mode(entry);
    std::string a = "....";
    // A mode of 0 is taken as not recorded, not as read-only.
    if (mode != 0 && !(mode & S_IWUSR)) a[0] = 'R';
    std::string_view part = NamePart(name);
    if (!part.empty() && part[0] == '.') a[1] = 'H';
    if (archive_entry_filetype(entry) == AE_IFREG || archive_entry_filetype(entry) == 0) a[3] = 'A';
    return a;
}

}  // namespace

bool IsReadableArchiveName(std::string_view fileName) {
    if (IsArchiveExtension(fileName)) return true;
    static const char* const more[] = {"7z", "xz", "txz", "tbz2", "lzma", "tlz", "zst", "tzst", "cpio", "iso", "xar"};
    const std::string ext = LowerText(FileNameExtension(fileName));
    return std::any_of(std::begin(more), std::end(more), [&](const char* e) { return ext == e; });
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    name = NamePart(name);
    if (mask == "*.*" || mask == "*") return true;
    // Iterative wildcard match with one back-tracking point.
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            // The last star takes one more character and the rest of the mask is tried anew. For
            // "a.tar.gz" and "*.gz" the first dot matches but "t" is not "g", so the star grows
            // until it covers "a.tar" and ".gz" fits.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The name is used up, so only stars may be left in the mask: "ab*" matches "ab", "ab?" does
    // not.
    return m == mask.size();
}

bool MatchesFileMasks(std::string_view name, std::string_view masks) {
    bool any = false;
    size_t start = 0;
    // The last mask has no ";" after it; end is then the size, and end + 1 finishes the loop.
    // "*.a; *.b" gives "*.a" and, once trimmed, "*.b".
    while (start <= masks.size()) {
        size_t end = masks.find(';', start);
        if (end == std::string_view::npos) end = masks.size();
        std::string_view mask = masks.substr(start, end - start);
        while (!mask.empty() && mask.front() == ' ') mask.remove_prefix(1);
        while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
        if (!mask.empty()) {
            any = true;
            if (MatchesFileMask(name, mask)) return true;
        }
        start = end + 1;
    }
    // A list of nothing but blanks and separators, such as " ; ", also counts as empty.
    return !any;
}

std::string MemberNameOfLine(std::string_view line) {
    return std::string(line.substr(0, line.find('\t')));
}

bool IsFolderMemberName(std::string_view memberName) {
    return !memberName.empty() && (memberName.back() == '/' || memberName.back() == '\\');
}

std::string MemberTypeName(std::string_view memberName) {
    if (IsFolderMemberName(memberName)) return "Folder";
    std::string_view part = NamePart(memberName);
    filetypes type = FileTypeFromExtension(part);
    if (type != invalidfile) {
        std::string d = FileTypeTable[type].Description;
        size_t bracket = d.find('(');
        // A description like "Tape (*.abc)" is shown as "Tape": the bracket goes here, the blank
        // before it in the next step.
        if (bracket != std::string::npos) d.resize(bracket);
        while (!d.empty() && d.back() == ' ') d.pop_back();
        return d;
    }
    std::string ext(FileNameExtension(part));
    if (ext.empty()) return "File";
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext + " file";
}

int Tcompressedfile::ReadDirectory(const std::string& archiveName, bool reportEmpty, std::string_view masks,
                                   bool sort) {
    members_.clear();
    password_ = false;
    std::error_code ec;
    // The file is not opened unless its extension is a known one; otherwise it ends like an
    // archive without members.
    bool readable = std::filesystem::is_regular_file(archiveName, ec) && IsReadableArchiveName(archiveName);
    int files = 0;
    // The member line: the name as stored, then the size, type, time, attributes and CRC.
    auto addLine = [this](archive_entry* e, const std::string& name, uint64_t size, const std::string& crc) {
        std::string line = name;
        for (const std::string& field :
             {std::to_string(size), MemberTypeName(name), TimeText(e), AttributeText(e, name), crc}) {
            line.push_back('\t');
            line.append(field);
        }
        members_.push_back(std::move(line));
    };
    if (readable) {
        readable = ForEachMember(archiveName, [&](archive* a, const MemberEntry& m) {
            archive_entry* e = m.Entry;
            // Folders are listed as they are stored, whatever the masks (which name kinds of file).
            if (!m.Raw && archive_entry_filetype(e) == AE_IFDIR) {
                // IsFolderMemberName knows a folder by its closing separator alone, so one is
                // added where the archive stores none.
                addLine(e, IsFolderMemberName(m.Name) ? m.Name : m.Name + "/", 0, CRC32Text(0));
                return true;
            }
            // Links, devices and entries without a type are left out. A raw member is taken
            // whatever its type.
            if (!m.Raw && archive_entry_filetype(e) != AE_IFREG) return true;
            if (!MatchesFileMasks(m.Name, masks)) return true;
            ++files;
            uint32_t crc = 0;
            uint64_t size = 0;
            // Without a destination the data are only counted and folded into the CRC, so listing
            // needs no memory for the members.
            int r = ReadMemberData(a, e, SizeLimit, nullptr, crc, size);
            if (r == em_password) password_ = true;
            // Reading stopped early or never began, so the counted size says nothing; the declared
            // one is shown, or 0 if there is none.
            if (r == em_toolarge || r == em_password)
                size = archive_entry_size_is_set(e) ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
            addLine(e, m.Name, size, r == em_extracted ? CRC32Text(crc) : std::string());
            return true;
        });
        // Folders alone offer nothing to open.
        if (!readable || files == 0) members_.clear();
    }
    // One protected member that matches the masks is enough for this result, and it comes before
    // the empty-list check. The list is then left unsorted.
    if (password_) return rd_password;
    if (sort)
        std::stable_sort(members_.begin(), members_.end(), [](const std::string& x, const std::string& y) {
            // Whole lines are compared, so the name decides first. TAB sorts below printable
            // characters, which puts "a" before "a.b"; lines equal but for case keep the archive's
            // order.
            return LowerText(x) < LowerText(y);
        });
    if (members_.empty() && reportEmpty) return rd_nothing;
    return rd_listed;
}

int Tcompressedfile::ExtractMember(const std::string& archiveName, const std::string& memberName, bool computeCRC,
                                   uint32_t& crc, uint64_t& size, RawBytes& destination) {
    crc = 0;
    size = 0;
    password_ = false;
    std::error_code ec;
    if (memberName.empty() || !std::filesystem::is_regular_file(archiveName, ec)) return em_failed;
    // This value stands when the archive cannot be read or no member matches, which is why the
    // result of ForEachMember is not needed.
    int result = em_failed;
    // Collected apart from destination, which therefore stays untouched unless the extraction
    // succeeds.
    RawBytes data;
    uint32_t dataCRC = 0;
    uint64_t dataSize = 0;
    ForEachMember(archiveName, [&](archive* a, const MemberEntry& m) {
        // The exact stored name: "*" or "?" in a name are characters, not a mask.
        if (m.Name != memberName || (!m.Raw && archive_entry_filetype(m.Entry) != AE_IFREG)) return true;
        result = ReadMemberData(a, m.Entry, SizeLimit, &data, dataCRC, dataSize);
        // The first match ends the walk, so of several members with the same name the first one
        // stored is taken.
        return false;
    });
    if (result == em_password) password_ = true;
    if (result != em_extracted) return result;
    if (dataSize == 0) return em_failed;
    destination = std::move(data);
    size = dataSize;
    if (computeCRC) crc = dataCRC;
    return em_extracted;
}

// --- the unzip folder ---

namespace {

// Guards unzipFolder and the registration flag in UnzipFolder. It is not recursive: code holding
// it must not call the three functions below.
std::mutex unzipMutex;
std::string unzipFolder;

void RemoveUnzipFolderAtExit() { ClearUnzipFolder(); }

}  // namespace

const std::string& UnzipFolder() {
    std::lock_guard<std::mutex> lock(unzipMutex);
    if (unzipFolder.empty()) {
        std::error_code ec;
        std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) temp = "/tmp";
        std::string pattern = (temp / "vellumcrag-unzip-XXXXXX").string();
        // mkdtemp makes a new folder with mode 0700 that no one else can have prepared.
        if (mkdtemp(pattern.data())) {
            // mkdtemp has replaced the X's in place, so pattern is now the real path. If it fails
            // the name stays empty and the next call tries again.
            unzipFolder = pattern;
            // A folder made again after ClearUnzipFolder needs no second handler, since the
            // handler removes whichever folder is current.
            static bool registered = false;
            if (!registered) {
                registered = true;
                std::atexit(RemoveUnzipFolderAtExit);
            }
        }
    }
    return unzipFolder;
}

bool HasUnzipFolder() {
    std::lock_guard<std::mutex> lock(unzipMutex);
    return !unzipFolder.empty();
}

void ClearUnzipFolder() {
    std::lock_guard<std::mutex> lock(unzipMutex);
    if (unzipFolder.empty()) return;
    std::error_code ec;
    // remove_all removes links themselves, never what they point to.
    std::filesystem::remove_all(unzipFolder, ec);
    // The name is forgotten even if the removal reported an error, so the next UnzipFolder call
    // makes a new folder.
    unzipFolder.clear();
}

bool IsSafeMemberPath(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    // Refuses drive names such as "C:x".
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Only a whole part counts: "a\..\b" is refused, "a..b" is not.
        if (part == "..") return false;
        start = end + 1;
    }
    return name.back() != '/' && name.back() != '\\';
}

int ExtractMemberToFolder(Tcompressedfile& archive, const std::string& archiveName, const std::string& memberName,
                          std::string& path) {
    path.clear();
    if (!IsSafeMemberPath(memberName)) return em_failed;
    // A copy, because the returned reference is to the shared string that ClearUnzipFolder
    // empties.
    const std::string folder = UnzipFolder();
    if (folder.empty()) return em_failed;
    uint32_t crc = 0;
    uint64_t size = 0;
    RawBytes data;
    // Extracted before any folder is made, so a protected, oversized or missing member leaves
    // nothing on disk.
    int r = archive.ExtractMember(archiveName, memberName, false, crc, size, data);
    if (r != em_extracted) return r;
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return em_failed;
    // Each folder of the member's path is made or entered without following a link.
    std::string rest = memberName;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    size_t start = 0;
    for (;;) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) break;
        std::string part = rest.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        // The result is not needed: an existing folder is no error, and anything else shows when
        // openat fails.
        mkdirat(dir, part.c_str(), 0700);
        int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The parent is closed before the check, so the failing return leaks no descriptor.
        close(dir);
        if (next < 0) return em_failed;
        dir = next;
    }
    const std::string leaf = rest.substr(start);
    int fd = openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (fd < 0) return em_failed;
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // close comes first so that it runs even after a short write, and its result counts because a
    // write error may be reported only there.
    bool ok = close(fd) == 0 && written == data.size();
    if (!ok) return em_failed;
    // The path carries the converted separators: "a\b.c" ends in "/a/b.c".
    path = folder + "/" + rest;
    return em_extracted;
}

}  // namespace vc

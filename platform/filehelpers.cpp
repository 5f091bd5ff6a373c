/*
 * Saves files by writing a new one beside the target and renaming it into place, and answers
 * questions about paths, file types and the system. WriteFileSafely first asks FileWriteProblem,
 * then works through helpers that report an errno, which WriteErrorCause turns into text for the
 * user. The desktop lookups share DataDirectories, whose order decides which entry wins:
 * FileTypeName goes from extension to MIME type to comment, FindExecutableFor from document to
 * MIME type to desktop file to program. GetFileSize64 throws when a file cannot be opened, so its
 * callers must expect both an exception and a false result.
 */
#include "platform/filehelpers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace vc {

namespace {

namespace fs = std::filesystem;

// Control characters count as blanks too, so this also takes off the line feed that ends a
// program's output and the carriage return of a line with a DOS ending.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Runs a program (looked up on PATH) with its arguments and gives its standard output; false
// when it cannot be started or exits with an error.
bool Capture(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    int pipefd[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes as its
    // standard output does not inherit the flag and stays open.
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. The other pointers lead into argv's
    // strings, which outlive the call.
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawnp returns the error number itself and does not report through errno.
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return false;
    }
    char buf[4096];
    while (true) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Beyond about a megabyte the output is dropped but still read, since a child facing a
        // full pipe would block and never exit. The parent's own write end is closed before this
        // loop, or the read would never see the end.
        if (output.size() < (1u << 20)) output.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    // Waiting also collects the exit status, without which the child would stay behind as a
    // zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The user's own directory comes first, so that its entries win over the system's. Values that are
// not absolute paths are passed over, except that HOME is taken as it stands.
std::vector<fs::path> DataDirectories() {
    std::vector<fs::path> dirs;
    if (const char* h = std::getenv("XDG_DATA_HOME"); h && h[0] == '/')
        dirs.emplace_back(h);
    else if (const char* home = std::getenv("HOME"); home && *home)
        dirs.push_back(fs::path(home) / ".local" / "share");
    std::string list = "/usr/local/share:/usr/share";
    if (const char* d = std::getenv("XDG_DATA_DIRS"); d && *d) list = d;
    size_t pos = 0;
    // The bound is inclusive so that the last part, which no colon ends, goes the same way as the
    // others. "/a::/b" gives "/a" at 0, an empty part at 3 that is skipped, and "/b" at 4; then
    // pos is 7 and the loop ends.
    while (pos <= list.size()) {
        size_t c = list.find(':', pos);
        if (c == std::string::npos) c = list.size();
        if (c > pos && list[pos] == '/') dirs.emplace_back(list.substr(pos, c - pos));
        pos = c + 1;
    }
    return dirs;
}

// A name with a slash is checked where it is and not searched for. An empty name finds nothing,
// because "dir/" is never a plain file.
std::string FindOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t c = list.find(':', pos);
        if (c == std::string::npos) c = list.size();
        // By the rule of the shell, an empty part of PATH means the current directory.
        std::string dir = c > pos ? list.substr(pos, c - pos) : ".";
        std::string candidate = dir + "/" + name;
        struct stat st;
        // Folders usually carry the execute bit as well, so access alone would accept a folder of
        // that name.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = c + 1;
    }
    return {};
}

// The program of a desktop entry's Exec line: its first word, quotes honoured.
std::string DesktopEntryProgram(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        std::string_view l = TrimBlanks(line);
        if (!l.empty() && l[0] == '[') {
            // Other groups, such as those of extra actions, may have Exec lines of their own,
            // which must not be taken for the program's.
            inEntry = l == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || l.substr(0, 5) != "Exec=") continue;
        std::string_view cmd = TrimBlanks(l.substr(5));
        std::string word;
        if (!cmd.empty() && cmd[0] == '"') {
            for (size_t i = 1; i < cmd.size() && cmd[i] != '"'; ++i) {
                // A backslash inside the quotes makes the next character literal, so an escaped
                // quote goes into the word and does not end it.
                if (cmd[i] == '\\' && i + 1 < cmd.size()) ++i;
                word.push_back(cmd[i]);
            }
        } else {
            // Without a blank, find gives npos and substr takes the whole command.
            word = std::string(cmd.substr(0, cmd.find(' ')));
        }
        return word;
    }
    return {};
}

// A desktop id "vendor-app.desktop" may also live as vendor/app.desktop.
fs::path FindDesktopFile(const std::string& id) {
    for (const auto& dir : DataDirectories()) {
        fs::path base = dir / "applications";
        std::error_code ec;
        if (fs::is_regular_file(base / id, ec)) return base / id;
        std::string rel = id;
        for (size_t p = rel.find('-'); p != std::string::npos; p = rel.find('-', p + 1)) {
            // Each candidate starts from the unchanged id, so one dash at a time becomes a slash:
            // "a-b-c.desktop" is tried as "a/b-c.desktop" and then as "a-b/c.desktop".
            std::string candidate = rel;
            candidate[p] = '/';
            if (fs::is_regular_file(base / candidate, ec)) return base / candidate;
        }
    }
    return {};
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string XmlText(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        static const std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool done = false;
        for (const auto& [name, c] : kEntities) {
            if (s.substr(i, name.size()) == name) {
                out.push_back(c);
                // One less than the entity's length, as the loop adds one itself. Decoded text is
                // not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
                i += name.size() - 1;
                done = true;
                break;
            }
        }
        if (!done) out.push_back('&');
    }
    return out;
}

// The untranslated <comment> of a MIME type's description in the shared MIME database.
std::string MimeComment(const std::string& mime) {
    for (const auto& dir : DataDirectories()) {
        std::ifstream in(dir / "mime" / (mime + ".xml"));
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            // Translated comments carry a language attribute inside the tag and so do not match
            // this text. Both tags must stand on the same line.
            size_t b = line.find("<comment>");
            if (b == std::string::npos) continue;
            size_t e = line.find("</comment>", b);
            if (e == std::string::npos) continue;
            // 9 is the length of "<comment>".
            return XmlText(line.substr(b + 9, e - b - 9));
        }
    }
    return {};
}

// The MIME type of "*.ext" by the highest-weighted glob of the shared MIME database.
std::string MimeTypeOfExtension(const std::string& ext) {
    std::string lowerExt = ext;
    for (char& c : lowerExt) c = LowerAscii(c);
    for (const auto& dir : DataDirectories()) {
        std::ifstream in(dir / "mime" / "globs2");
        if (!in) continue;
        std::string line, best;
        int bestWeight = -1;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // A line reads weight:type:glob, with optional flags after a third colon. In
            // "50:text/plain:*.txt" the colons c1 and c2 are at 2 and 13, so the type is the 10
            // characters from 3 and the glob is the rest.
            size_t c1 = line.find(':');
            size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
            if (c2 == std::string::npos) continue;
            size_t c3 = line.find(':', c2 + 1);
            std::string glob = line.substr(c2 + 1, c3 == std::string::npos ? c3 : c3 - c2 - 1);
            bool caseSensitive = c3 != std::string::npos && line.find("cs", c3) != std::string::npos;
            // The length test leaves just globs of the form "*." and as many characters as the
            // extension has, before any lower-casing is done.
            if (glob.size() != ext.size() + 2 || glob.compare(0, 2, "*.") != 0) continue;
            std::string g = glob.substr(2);
            if (!caseSensitive)
                for (char& ch : g) ch = LowerAscii(ch);
            // A case-sensitive glob is compared with the extension as it was given, any other with
            // both sides in lower case.
            if (g != (caseSensitive ? ext : lowerExt)) continue;
            int weight = std::atoi(line.substr(0, c1).c_str());
            // Of equal weights the first line wins; starting at -1 lets a weight of 0 count as
            // well.
            if (weight > bestWeight) {
                bestWeight = weight;
                best = line.substr(c1 + 1, c2 - c1 - 1);
            }
        }
        // Weights are compared within one directory only: the first directory with a match
        // decides.
        if (!best.empty()) return best;
    }
    return {};
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x", so the result can be opened as a folder in
// each case.
std::string FolderOfName(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

std::string BaseOfName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A hidden name beside the file, not in use yet with a fair chance; the caller creates it
// exclusively and tries again when it exists. The file's own name is cut so that the whole name
// stays within the file system's limit.
std::string SiblingName(const std::string& folder, const std::string& base) {
    static unsigned counter = 0;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx~", static_cast<long>(::getpid()), ++counter,
                  static_cast<unsigned long>(::time(nullptr)) & 0xFFFFFu);
    // At most 180 bytes of the name, the leading dot and 47 of suffix make 228, below the usual
    // limit of 255. For the root folder the prefix is empty, so that the path does not begin with
    // two slashes.
    return (folder == "/" ? std::string() : folder) + "/." + base.substr(0, 180) + suffix;
}

int CreateSibling(const std::string& folder, const std::string& base, mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        path = SiblingName(folder, base);
        // O_EXCL makes the call fail on a name that exists, even as a link, so no other file is
        // ever overwritten. The next attempt raises the counter and gets another name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0, or the errno of the first failed write.
int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write that takes nothing would repeat without end, so it is reported as an
        // input/output error.
        if (n == 0) return EIO;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Gives the new file the old one's owner (only root may give a file away, so a failure there is
// no error) and permission bits, then puts its content on the disk: a full disk may only show at
// this point on some file systems.
int FinishFile(int fd, const struct stat* old) {
    if (old) {
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        }
        // The mode comes after the owner, because changing the owner can clear the set-user-ID and
        // set-group-ID bits.
        if (::fchmod(fd, old->st_mode & 07777) != 0) return errno;
    }
    // EINVAL means that this kind of file cannot be synchronized at all, which says nothing
    // against the data written.
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

// A copy of the old file under a new name in the backup's folder: a second link to it where the
// file system allows, else a full copy. 0 or the errno of the failure; nothing is left on failure.
int KeepOldFile(const std::string& file, const struct stat& old, const std::string& backupFolder,
                const std::string& backupBase, std::string& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        path = SiblingName(backupFolder, backupBase);
        if (::link(file.c_str(), path.c_str()) == 0) return 0;
        // A taken name is worth another try. Other errors, such as a folder on another file
        // system, lead to the copy below.
        if (errno != EEXIST) break;
    }
    int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // Readable by the owner alone while it is being filled; FinishFile then gives it the old
    // file's permission bits.
    int out = CreateSibling(backupFolder, backupBase, 0600, path);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    while (!error) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        error = WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)));
    }
    ::close(in);
    if (!error) error = FinishFile(out, &old);
    if (::close(out) != 0 && !error) error = errno;
    if (error) ::unlink(path.c_str());
    return error;
}

}  // namespace

// The flag inFolder matters for the two permission errors only: it tells whether the folder or the
// file itself refused.
std::string WriteErrorCause(int error, bool inFolder) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "The disk is full.";
        case EFBIG: return "The file is too large to be written here.";
        case EROFS: return "The disk is read-only.";
        case EACCES:
        case EPERM: return inFolder ? "The folder is read-only." : "The file is read-only.";
        case EISDIR: return "The name is a folder.";
        case ENOENT:
        case ENOTDIR: return "The folder does not exist.";
        case ENAMETOOLONG: return "The file name is too long.";
        case EIO: return "The disk could not be written (input/output error).";
        default: return std::generic_category().message(error) + ".";
    }
}

std::string FileWriteProblem(const std::string& fileName) {
    if (fileName.empty()) return "The file name is empty.";
    struct stat st;
    std::string file = fileName;
    if (::stat(fileName.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "The name is a folder.";
        if (S_ISFIFO(st.st_mode)) return "The name is a FIFO.";
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "The name is a device.";
        if (!S_ISREG(st.st_mode)) return "The name is not a plain file.";
        // Renaming over a file needs rights to its folder only, so without this test a
        // write-protected file would be replaced without a word.
        if (::access(fileName.c_str(), W_OK) != 0) return WriteErrorCause(errno, false);
        // The new file is made beside the one a link points to.
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            file = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return WriteErrorCause(errno, true);
    }
    // A name that does not exist yet is no problem in itself. ENOENT can also come from a missing
    // folder, and that is told apart here.
    const std::string folder = FolderOfName(file);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "The folder does not exist.";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return WriteErrorCause(errno, true);
    return {};
}

TSafeWriteResult WriteFileSafely(const std::string& fileName, std::string_view data,
                                 const std::string& backupName) {
    TSafeWriteResult result;
    auto fail = [&result](TSafeWriteStep step, std::string cause) {
        result.step = step;
        result.cause = std::move(cause);
        return result;
    };
    if (std::string problem = FileWriteProblem(fileName); !problem.empty())
        return fail(TSafeWriteStep::Write, problem);
    std::string target = fileName;
    struct stat old;
    const bool exists = ::stat(fileName.c_str(), &old) == 0;
    if (exists) {
        if (char* real = ::realpath(fileName.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // A backup name equal to the file, as given or with its links resolved, counts as no backup.
    const bool keepBackup = exists && !backupName.empty() && backupName != fileName && backupName != target;
    struct stat backupStat;
    // Checked before anything is written. lstat looks at a link itself, as the later rename
    // replaces the link and not what it points to.
    if (keepBackup && ::lstat(backupName.c_str(), &backupStat) == 0 && S_ISDIR(backupStat.st_mode))
        return fail(TSafeWriteStep::OldBackup, "The name is a folder.");

    std::string fresh;
    // The new file is in the target's own folder, hence on the same file system, which rename
    // requires. A replacement starts out private until FinishFile copies the old bits; a wholly
    // new file gets 0666 less the umask.
    int fd = CreateSibling(FolderOfName(target), BaseOfName(target), exists ? 0600 : 0666, fresh);
    if (fd < 0) return fail(TSafeWriteStep::Write, WriteErrorCause(errno, true));
    int error = WriteAll(fd, data);
    if (!error) error = FinishFile(fd, exists ? &old : nullptr);
    // Some file systems report a failed write only on closing, so this result counts too, unless
    // an earlier error is already known.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) {
        ::unlink(fresh.c_str());
        return fail(TSafeWriteStep::Write, WriteErrorCause(error, false));
    }
    std::string kept;
    if (keepBackup) {
        // The old content needs its second name before the rename below takes the first one away.
        error = KeepOldFile(target, old, FolderOfName(backupName), BaseOfName(backupName), kept);
        if (error) {
            ::unlink(fresh.c_str());
            return fail(TSafeWriteStep::Backup, WriteErrorCause(error, true));
        }
    }
    // The rename swaps the files in one step: whoever opens the name gets either the old content
    // or the new, never a part.
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(fresh.c_str());
        if (keepBackup) ::unlink(kept.c_str());
        return fail(TSafeWriteStep::Write, WriteErrorCause(error, true));
    }
    // The old backup is replaced only now, when the new file is in place, so earlier failures
    // leave it untouched.
    if (keepBackup && ::rename(kept.c_str(), backupName.c_str()) != 0) {
        error = errno;
        // The old file goes back under its name, so that the failed save changes nothing.
        if (::rename(kept.c_str(), target.c_str()) != 0) ::unlink(kept.c_str());
        return fail(TSafeWriteStep::OldBackup, WriteErrorCause(error, false));
    }
    return result;
}

std::string RemoveFileExtension(std::string_view fileName) {
    size_t slash = fileName.rfind('/');
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = fileName.rfind('.');
    // A dot in a folder's name or at the start of the file name begins no extension: "a.b/c" and
    // "/x/.rc" stay as they are, while "a.tar.gz" becomes "a.tar".
    if (dot == std::string_view::npos || dot <= start) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

std::string RemoveTrailingBackslashes(std::string_view path) {
    size_t n = path.size();
    while (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/')) --n;
    // A path of slashes alone is the root and must not become empty, which would mean no path.
    if (n == 0 && !path.empty() && path[0] == '/') return "/";
    return std::string(path.substr(0, n));
}

void ClearReadOnlyAttribute(const std::string&) {}

bool GetFileSize64(const std::string& fileName, uint64_t& size, bool clearReadOnly) {
    size = 0;
    if (clearReadOnly) ClearReadOnlyAttribute(fileName);
    // Non-blocking, so that naming a FIFO does not hang the program.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open file " + fileName);
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    // False stands for something that opened but is no plain file, such as a folder; size is then
    // 0.
    if (!ok) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string GetShortPath(const std::string& fileName) {
    struct stat st;
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return {};
    return fileName;
}

std::string GetTempDirectory() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    if (ec || p.empty()) return {};
    // Cutting first and adding after gives exactly one slash at the end, so callers can append a
    // name directly.
    std::string s = RemoveTrailingBackslashes(p.string());
    if (s != "/") s += '/';
    return s;
}

const std::string& ProgramDirectory() {
    // Worked out once, at the first call. If the link cannot be read, the current directory stands
    // in.
    static const std::string dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::string("./");
        std::string d = exe.parent_path().string();
        if (d.empty() || d.back() != '/') d += '/';
        return d;
    }();
    return dir;
}

// Each step needs the result of the one before, and program is set only after the last, so it is
// empty whenever false is returned.
bool FindExecutableFor(const std::string& documentFile, const std::string& directory,
                       std::string& program) {
    program.clear();
    if (documentFile.empty()) return false;
    fs::path doc(documentFile);
    if (doc.is_relative() && !directory.empty()) doc = fs::path(RemoveTrailingBackslashes(directory)) / doc;
    std::error_code ec;
    if (!fs::exists(doc, ec)) return false;
    std::string mime, desktop;
    if (!Capture({"xdg-mime", "query", "filetype", doc.string()}, mime)) return false;
    mime = std::string(TrimBlanks(mime));
    if (mime.empty()) return false;
    if (!Capture({"xdg-mime", "query", "default", mime}, desktop)) return false;
    desktop = std::string(TrimBlanks(desktop));
    if (desktop.empty()) return false;
    fs::path entry = FindDesktopFile(desktop);
    if (entry.empty()) return false;
    std::string exe = FindOnPath(DesktopEntryProgram(entry));
    if (exe.empty()) return false;
    program = exe;
    return true;
}

std::string FileTypeName(std::string_view extension) {
    std::string ext(extension);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (!ext.empty()) {
        std::string mime = MimeTypeOfExtension(ext);
        if (!mime.empty()) {
            std::string comment = MimeComment(mime);
            if (!comment.empty()) return comment;
        }
    }
    if (ext.empty()) return "File";
    // Without a description the extension itself serves, in capitals: ".tzx" gives "TZX File".
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return ext + " File";
}

bool GetOSVersionInfo(TOSVersionInfo& info) {
    // Reset first, so that no earlier values remain in info when uname fails.
    info = TOSVersionInfo();
    struct utsname u;
    if (::uname(&u) != 0) return false;
    info.Size = sizeof(TOSVersionInfo);
    info.PlatformId = 2;
    info.SystemName = u.sysname;
    info.Release = u.release;
    info.Version = u.version;
    info.Machine = u.machine;
    return true;
}

int GetPlatformId() {
    TOSVersionInfo info;
    return GetOSVersionInfo(info) ? static_cast<int>(info.PlatformId) : 0;
}

}  // namespace vc

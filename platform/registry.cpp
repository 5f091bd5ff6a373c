/*
 * Keeps a tree of keys with typed values in one text file and gives TRegistry objects access to
 * it. Reads go through View, which takes the parsed file from a cache shared by the process and
 * lays the object's own recorded changes over it. Writes are recorded as Change entries with full
 * paths; Flush brings the file's content up to date under a lock between processes, replays the
 * entries and replaces the file in one rename. With LazyWrite the entries wait for Flush, CloseKey
 * or the destructor.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

namespace vc {

namespace settings_detail {

struct Value {
    std::string name;
    TRegDataType type = TRegDataType::rdString;
    std::string data;  // text, binary bytes, or the decimal integer (Boolean: "0" / "1")
};

// The values of a key in the order they were created, found by lower-cased name, so that a key
// of many thousand values costs no walk over them for each one.
class ValueList {
public:
    const Value* Find(std::string_view name) const {
        auto it = index_.find(LowerName(name));
        return it == index_.end() ? nullptr : &values_.at(it->second);
    }
    // An existing value keeps its place and its first spelling: setting "Zoom" and then "ZOOM"
    // leaves one value "Zoom" with the new type and data.
    void Set(const Value& value) {
        auto [it, added] = index_.try_emplace(LowerName(value.name), next_);
        if (added) {
            values_.emplace(next_++, value);
            return;
        }
        Value& old = values_.at(it->second);
        old.type = value.type;
        old.data = value.data;
    }
    void Erase(std::string_view name) {
        auto it = index_.find(LowerName(name));
        if (it == index_.end()) return;
        // The number is read from the index entry, so the value goes first and the entry after it.
        // Numbers are not used again, so a value set anew later comes last.
        values_.erase(it->second);
        index_.erase(it);
    }
    bool empty() const { return values_.empty(); }
    template <typename F>
    void ForEach(F f) const {
        for (const auto& [order, value] : values_) f(value);
    }

private:
    static std::string LowerName(std::string_view name) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    std::map<uint64_t, Value> values_;  // by creation
    // Lower-cased name to the number in values_. Numbers instead of pointers keep a copied list
    // correct, and whole stores are copied in View and CommitLocked.
    std::unordered_map<std::string, uint64_t> index_;
    uint64_t next_ = 0;
};

struct Key {
    std::string path;  // as created, components joined by "\"
    ValueList values;
};

// Keys by lower-cased path. Only keys created themselves are held; a key above a held key exists
// as well without an entry of its own (holding every one of them would cost a damaged file's
// nesting depth squared), and the root, the empty path, always exists.
struct Store {
    std::map<std::string, Key> keys;
};

// One recorded edit, replayed by Apply. The key is a full normalized path; CreateKey and DeleteKey
// leave value empty, and DeleteValue uses its name alone.
struct Change {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    std::string key;
    Value value;
};

}  // namespace settings_detail

using namespace settings_detail;

namespace {

constexpr const char* kFileName = "settings.ini";
constexpr const char* kLockName = "settings.lock";

// Changes ASCII letters only, one byte for one, so an offset in a lower-cased path also fits the
// path as created; FindKeyPath and GetKeyNames rely on that.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = LowerAscii(c);
    return r;
}

// "\A\\B\" -> "A\B".
std::string NormalizePath(std::string_view path) {
    std::string out;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('\\', pos);
        if (next == std::string_view::npos) next = path.size();
        if (next > pos) {
            if (!out.empty()) out.push_back('\\');
            out.append(path.substr(pos, next - pos));
        }
        pos = next + 1;
    }
    return out;
}

// "A\B" gives "A", and "A" gives the empty path, which is the root.
std::string ParentPath(const std::string& path) {
    size_t p = path.rfind('\\');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

// A key already held keeps the spelling it was created with. The reference stays good while other
// keys are added, as std::map does not move its elements; Parser relies on this.
Key& EnsureKey(Store& store, const std::string& path) {
    auto [it, added] = store.keys.try_emplace(Lower(path));
    if (added) it->second.path = path;
    return it->second;
}

// The first held key at or below the lower-cased path, or end.
std::map<std::string, Key>::const_iterator FirstBelow(const Store& store, const std::string& lower) {
    if (lower.empty()) return store.keys.begin();
    // Paths with a common start stand together in the sorted map, so one look at the lower bound
    // is enough. The separator in the search keeps "a" from matching "ab".
    auto it = store.keys.lower_bound(lower + "\\");
    if (it != store.keys.end() && it->first.compare(0, lower.size() + 1, lower + "\\") == 0)
        return it;
    return store.keys.end();
}

// Whether the key exists, held or above a held key; casedPath gets its path as created.
bool FindKeyPath(const Store& store, const std::string& path, std::string* casedPath = nullptr) {
    const std::string lower = Lower(path);
    auto it = store.keys.find(lower);
    if (it != store.keys.end()) {
        if (casedPath) *casedPath = it->second.path;
        return true;
    }
    if (lower.empty()) {
        if (casedPath) casedPath->clear();
        return true;
    }
    auto below = FirstBelow(store, lower);
    if (below == store.keys.end()) return false;
    // With only "Audio\Mixer" held, asking for "AUDIO" finds it below and cuts its path to 5
    // characters, giving "Audio".
    if (casedPath) *casedPath = below->second.path.substr(0, path.size());
    return true;
}

const Key* FindKey(const Store& store, const std::string& path) {
    auto it = store.keys.find(Lower(path));
    return it == store.keys.end() ? nullptr : &it->second;
}

const Value* FindValue(const Store& store, const std::string& key, std::string_view name) {
    const Key* k = FindKey(store, key);
    return k ? k->values.Find(name) : nullptr;
}

// The store may differ from the one the change was made against, since another process can have
// written the file meanwhile. So a missing key or value is no error: SetValue creates its key
// again, and the deletions pass over what is gone.
void Apply(Store& store, const Change& c) {
    switch (c.kind) {
        case Change::CreateKey:
            EnsureKey(store, c.key);
            break;
        case Change::DeleteKey: {
            std::string lk = Lower(c.key);
            // Clearing removes the root's entry as well, yet FindKeyPath still reports the root as
            // existing.
            if (lk.empty()) {
                store.keys.clear();
                break;
            }
            // The key above stays, also when it was there only through this one.
            std::string parent;
            // Asked before anything is erased: with only "A\B\C" held, deleting "A\B" leaves no
            // sign of "A" afterwards, so "A" gets an entry of its own below.
            const bool parentExists = FindKeyPath(store, ParentPath(c.key), &parent);
            store.keys.erase(lk);
            std::string prefix = lk + "\\";
            auto it = store.keys.lower_bound(prefix);
            while (it != store.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0)
                it = store.keys.erase(it);
            if (parentExists && !parent.empty()) EnsureKey(store, parent);
            break;
        }
        case Change::SetValue:
            EnsureKey(store, c.key).values.Set(c.value);
            break;
        case Change::DeleteValue: {
            auto it = store.keys.find(Lower(c.key));
            if (it != store.keys.end()) it->second.values.Erase(c.value.name);
            break;
        }
    }
}

// ---- File form ----
// Control bytes, "%" and the characters that would end the part are written as %XX; other bytes,
// those above 127 included, as they are.

std::string Encode(std::string_view s, std::string_view special) {
    // With "=" in special, "a=b" becomes "a%3Db". The percent sign is escaped too, so that Decode
    // can tell an escape from a plain "%".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Unsigned, because a byte above 127 can be negative as a char; it would then pass for a
        // control byte and index kHex below zero.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%' || special.find(c) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it is kept, so a hand-written "50%" reads as it
        // stands. The test of i + 2 keeps both digits inside the text.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// These words must match the ones Parser::Line accepts. A type without a case of its own is
// written as a string.
const char* TypeTag(TRegDataType t) {
    switch (t) {
        case TRegDataType::rdInteger: return "int";
        case TRegDataType::rdBoolean: return "bool";
        case TRegDataType::rdBinary: return "bin";
        default: return "str";
    }
}

// Keys come out in the order of their lower-cased paths, values in the order they were created, so
// the next read restores that order.
std::string Serialize(const Store& store) {
    std::string out = "; Vellumcrag settings: [key path], then name=type:data (str, int, bool, bin)\n";
    for (auto it = store.keys.begin(); it != store.keys.end(); ++it) {
        const auto& [lower, key] = *it;
        // A key without values that has sub-keys comes back with them; the root only with values.
        if (key.values.empty() && (lower.empty() || FirstBelow(store, lower) != store.keys.end()))
            continue;
        out += '[';
        // A root with values gives the header "[]", which Line reads back as the empty path.
        out += Encode(key.path, "]");
        out += "]\n";
        key.values.ForEach([&out](const Value& v) {
            out += Encode(v.name, "=[;");
            out += '=';
            out += TypeTag(v.type);
            out += ':';
            if (v.type == TRegDataType::rdBinary) {
                static const char kHex[] = "0123456789ABCDEF";
                for (char c : v.data) {
                    auto b = static_cast<unsigned char>(c);
                    out.push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 15]);
                }
            } else {
                // No further characters need escaping: the data runs to the end of the line, and
                // Line splits at the first "=" and the first ":" after it.
                out += Encode(v.data, "");
            }
            out += '\n';
        });
    }
    return out;
}

// Brings the text to the form Value keeps: the integer "007" becomes "7", the Boolean "5" becomes
// "1", and the binary "0A" becomes the byte 10. False means the text does not fit the type, such
// as "12x" or a number outside 32 bits; data may then be partly filled.
bool ParseValueData(TRegDataType type, std::string_view text, std::string& data) {
    switch (type) {
        case TRegDataType::rdInteger:
        case TRegDataType::rdBoolean: {
            int32_t v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
            if (type == TRegDataType::rdBoolean) v = v != 0;
            data = std::to_string(v);
            return true;
        }
        case TRegDataType::rdBinary: {
            if (text.size() % 2) return false;
            data.clear();
            for (size_t i = 0; i < text.size(); i += 2) {
                int h = HexValue(text[i]), l = HexValue(text[i + 1]);
                if (h < 0 || l < 0) return false;
                data.push_back(static_cast<char>(h * 16 + l));
            }
            return true;
        }
        default:
            data = Decode(text);
            return true;
    }
}

// Lines that do not parse are skipped: a damaged file gives the defaults for what it lost. The
// file is taken piece by piece, and a line longer than any the store writes for settings is
// damage too: it is passed over without being held, so that a broken file costs no more memory
// than what it still holds.
class Parser {
public:
    static constexpr size_t MaxLine = size_t{1} << 20;

    // Pieces may end anywhere: "ab" followed by "c\nd" hands "abc" to Line and keeps "d" for the
    // next call.
    void Feed(std::string_view text) {
        while (!text.empty()) {
            const size_t nl = text.find('\n');
            const std::string_view piece = text.substr(0, nl);
            if (!skipping_) {
                if (line_.size() + piece.size() > MaxLine) {
                    skipping_ = true;
                    line_.clear();
                    // Asks for the memory back, since clear alone keeps the capacity.
                    line_.shrink_to_fit();
                } else {
                    line_.append(piece);
                }
            }
            if (nl == std::string_view::npos) return;
            if (!skipping_) Line(line_);
            line_.clear();
            skipping_ = false;
            text.remove_prefix(nl + 1);
        }
    }

    // Takes a last line that has no newline and hands the store over, so the parser is not to be
    // used again. The root is added here, so even an empty text gives a store with one key.
    Store Finish() {
        if (!skipping_ && !line_.empty()) Line(line_);
        line_.clear();
        EnsureKey(store_, "");
        return std::move(store_);
    }

private:
    void Line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') return;
        if (line[0] == '[') {
            // The last "]" ends the header; one inside the path was written as %5D.
            size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                // The values after a broken header must not land in the key before it.
                current_ = nullptr;
                return;
            }
            // A header seen twice continues the same key, and a value named twice keeps its first
            // place with the later data.
            current_ = &EnsureKey(store_, NormalizePath(Decode(line.substr(1, close - 1))));
            return;
        }
        if (!current_) return;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        std::string_view rest = line.substr(eq + 1);
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view tag = rest.substr(0, colon);
        TRegDataType type;
        if (tag == "str") type = TRegDataType::rdString;
        else if (tag == "int") type = TRegDataType::rdInteger;
        else if (tag == "bool") type = TRegDataType::rdBoolean;
        else if (tag == "bin") type = TRegDataType::rdBinary;
        else return;
        Value value;
        value.name = Decode(line.substr(0, eq));
        value.type = type;
        if (!ParseValueData(type, rest.substr(colon + 1), value.data)) return;
        current_->values.Set(value);
    }

    Store store_;
    // The key that value lines go to, an element of store_; null before the first header and after
    // a broken one.
    Key* current_ = nullptr;
    std::string line_;
    bool skipping_ = false;
};

Store Parse(std::string_view text) {
    Parser parser;
    parser.Feed(text);
    return parser.Finish();
}

// ---- Folder and file ----

std::mutex gMutex;  // the cache and commits within this process
// Separate from gMutex because LoadLocked asks for the settings folder with gMutex held, and one
// thread must not lock a std::mutex twice.
std::mutex gOverrideMutex;
std::filesystem::path gOverride;

// Identifies one state of the file. ctime also moves when a change keeps the size and sets mtime
// back. Two stamps of a missing file are equal, so its empty store is cached as well.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The store is const and shared: a reader keeps its snapshot while a commit puts a new one here.
struct Cache {
    std::filesystem::path file;
    FileStamp stamp;
    std::shared_ptr<const Store> store;
};
Cache gCache;

// False when the file exists but cannot be examined.
bool Stamp(const std::filesystem::path& file, FileStamp& s) {
    struct stat st;
    s = FileStamp();
    // A missing file is a valid answer, with exists false; after other errors nothing is known
    // about the file.
    if (::stat(file.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return true;
}

// Reads and parses the file piece by piece; false when it exists but cannot be read.
bool ReadStore(const std::filesystem::path& file, Store& store) {
    Parser parser;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file removed since its stamp was taken counts as empty.
        if (errno != ENOENT) return false;
        store = parser.Finish();
        return true;
    }
    std::vector<char> buf(65536);
    while (true) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // What was read so far is dropped with the parser, so a partial file is not taken for
            // the whole.
            return false;
        }
        if (n == 0) break;
        parser.Feed(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    ::close(fd);
    store = parser.Finish();
    return true;
}

// The parsed file, from the cache while the file is unchanged. Null when it cannot be read.
// Call with gMutex held.
std::shared_ptr<const Store> LoadLocked() {
    std::filesystem::path file = SettingsFilePath();
    FileStamp stamp;
    // The stamp is taken before the read: if the file changes between the two, the cached stamp is
    // the older one and the next call reads again.
    if (!Stamp(file, stamp)) return nullptr;
    if (gCache.store && gCache.file == file && gCache.stamp == stamp) return gCache.store;
    Store parsed = Parse("");
    if (stamp.exists && !ReadStore(file, parsed)) return nullptr;
    auto store = std::make_shared<const Store>(std::move(parsed));
    gCache = {file, stamp, store};
    return store;
}

// write may take fewer bytes than asked, so the rest is offered again until nothing is left.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Uses a lock file of its own. The settings file would not serve, since rename replaces it and a
// lock on the old file would not stop a process that opens the new one.
class LockFile {
public:
    explicit LockFile(const std::filesystem::path& folder) {
        fd_ = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Re-reads the file under the lock, applies the changes and replaces the file. gMutex held.
bool CommitLocked(const std::vector<Change>& changes) {
    std::filesystem::path folder = SettingsDirectory();
    std::error_code ec;
    // The error is not examined: without the folder the lock file cannot be opened, which ends the
    // commit.
    std::filesystem::create_directories(folder, ec);
    LockFile lock(folder);
    if (!lock.ok()) return false;
    auto base = LoadLocked();
    if (!base) return false;  // never overwrite a file we could not read
    // The cached store is const and may be in use by readers, so the changes go into a copy.
    Store store = *base;
    for (const auto& c : changes) Apply(store, c);
    std::string text = Serialize(store);

    std::filesystem::path file = folder / kFileName;
    // The same folder keeps the rename within one file system, where it replaces the file in one
    // step; the process id keeps the name apart from another process's.
    std::filesystem::path temp = folder / (std::string(kFileName) + ".tmp" + std::to_string(::getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must be on disk before the rename, or a crash could leave an incomplete file under
    // the final name.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands first so that it runs after a failed write too, and its own error counts as a
    // failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    FileStamp stamp;
    // Saves reading back what was just written. If the stamp cannot be taken, the cache keeps the
    // state from before this commit and the next load compares again.
    if (Stamp(file, stamp)) gCache = {file, stamp, std::make_shared<const Store>(std::move(store))};
    return true;
}

std::filesystem::path HomeDirectory() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

// The first that applies wins: the folder set in the program, VELLUMCRAG_CONFIG_DIR, an absolute
// XDG_CONFIG_HOME, the home folder. It is worked out anew on each call, so a change takes effect
// with the next read or write.
std::filesystem::path SettingsDirectory() {
    {
        std::lock_guard<std::mutex> g(gOverrideMutex);
        if (!gOverride.empty()) return gOverride;
    }
    if (const char* d = std::getenv("VELLUMCRAG_CONFIG_DIR"); d && *d) return d;
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::filesystem::path(x) / "vellumcrag";
    return HomeDirectory() / ".config" / "vellumcrag";
}

// An empty folder removes the override. Changes still pending go to the folder in force when they
// are flushed.
void SetSettingsDirectory(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> g(gOverrideMutex);
    gOverride = folder;
}

std::filesystem::path SettingsFilePath() { return SettingsDirectory() / kFileName; }

namespace {

std::mutex gFailureMutex;
std::function<void(const std::filesystem::path&)> gFailureHandler;
bool gFailureTold = false;

// Tells the handler of the first failure; it runs outside the lock, as it may ask the user.
void ReportWriteFailure() {
    std::function<void(const std::filesystem::path&)> handler;
    {
        std::lock_guard<std::mutex> g(gFailureMutex);
        // Without a handler the failure is not marked as told, so a handler installed later still
        // hears of the next one.
        if (gFailureTold || !gFailureHandler) return;
        gFailureTold = true;
        handler = gFailureHandler;
    }
    handler(SettingsDirectory());
}

}  // namespace

void SetSettingsWriteFailureHandler(std::function<void(const std::filesystem::path& folder)> handler) {
    std::lock_guard<std::mutex> g(gFailureMutex);
    gFailureHandler = std::move(handler);
    gFailureTold = false;
}

// ---- TRegistry ----

TRegistry::TRegistry() = default;

// The last chance for changes held back by LazyWrite; the result is not looked at here.
TRegistry::~TRegistry() { Flush(); }

// With "A\B" open, "C" gives "A\B\C", "\C" gives "C", an empty key gives "A\B" and "\" gives the
// root. Without an open key, paths start at the root.
std::string TRegistry::Resolve(std::string_view key) const {
    bool absolute = !key.empty() && key[0] == '\\';
    std::string path = NormalizePath(key);
    if (absolute || !open_ || currentPath_.empty()) return path;
    if (path.empty()) return currentPath_;
    return currentPath_ + "\\" + path;
}

// Callers must hold the returned pointer for as long as they use a Key or Value from it.
std::shared_ptr<const Store> TRegistry::View() const {
    std::shared_ptr<const Store> base;
    {
        std::lock_guard<std::mutex> g(gMutex);
        base = LoadLocked();
    }
    // An unreadable file reads as empty, while CommitLocked refuses to write in that case, so this
    // emptiness does not replace the file.
    if (!base) base = std::make_shared<const Store>(Parse(""));
    if (pending_.empty()) {
        merged_.reset();
        mergedBase_.reset();
        return base;
    }
    // Changes recorded since the last view are applied to the kept copy; a copy is taken again
    // only when the file changed or a caller still holds the old one.
    if (!merged_ || mergedBase_ != base || mergedCount_ > pending_.size() || merged_.use_count() > 1) {
        merged_ = std::make_shared<Store>(*base);
        mergedBase_ = base;
        mergedCount_ = 0;
    }
    // mergedCount_ tells how many pending changes merged_ already holds: with 3 recorded and 2
    // applied, only the third is applied now.
    for (; mergedCount_ < pending_.size(); ++mergedCount_) Apply(*merged_, pending_[mergedCount_]);
    return merged_;
}

// When the write fails the change stays in pending_: View still shows it and the next Flush tries
// it again.
void TRegistry::Record(settings_detail::Change change) {
    pending_.push_back(std::move(change));
    if (!LazyWrite && !Flush()) throw ERegistryException("Cannot write the settings file");
}

// The pending changes go out together in one commit. After success the merged copy is dropped, as
// the file now holds them.
bool TRegistry::Flush() {
    if (pending_.empty()) return true;
    bool ok;
    {
        std::lock_guard<std::mutex> g(gMutex);
        ok = CommitLocked(pending_);
    }
    if (ok) {
        pending_.clear();
        merged_.reset();
        mergedBase_.reset();
    } else {
        // gMutex is released by now, so the handler may itself read or write settings.
        ReportWriteFailure();
    }
    return ok;
}

// The key is taken relative to the one open now. On false, or when Record throws, that one stays
// open.
bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    std::string path = Resolve(key);
    std::string cased;
    if (!FindKeyPath(*View(), path, &cased)) {
        if (!canCreate) return false;
        Record({settings_detail::Change::CreateKey, path, {}});
        cased = path;
    }
    open_ = true;
    readOnly_ = false;
    currentPath_ = cased;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    std::string path = Resolve(key);
    std::string cased;
    if (!FindKeyPath(*View(), path, &cased)) return false;
    open_ = true;
    readOnly_ = true;
    currentPath_ = cased;
    return true;
}

void TRegistry::CloseKey() {
    // Changes that could not be written stay pending; they carry full paths, so they do not need
    // the key to be open.
    Flush();
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::KeyExists(std::string_view key) const { return FindKeyPath(*View(), Resolve(key)); }

// An existing key is left alone, which saves a commit. A failed write shows as an exception from
// Record, not as false.
bool TRegistry::CreateKey(std::string_view key) {
    std::string path = Resolve(key);
    if (!FindKeyPath(*View(), path)) Record({settings_detail::Change::CreateKey, path, {}});
    return true;
}

// An empty name means the open key itself, or the root when none is open. False says that there
// was nothing to delete.
bool TRegistry::DeleteKey(std::string_view key) {
    std::string path = Resolve(key);
    if (!FindKeyPath(*View(), path)) return false;
    Record({settings_detail::Change::DeleteKey, path, {}});
    return true;
}

bool TRegistry::HasSubKeys() const { return !GetKeyNames().empty(); }

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    auto store = View();
    std::string prefix = currentPath_.empty() ? std::string() : Lower(currentPath_) + "\\";
    // A sub-key is held itself or stands above held keys: the first part of every path below.
    std::map<std::string, std::string> found;
    for (auto it = store->keys.lower_bound(prefix); it != store->keys.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        if (it->first.size() == prefix.size()) continue;  // the root itself
        // With "a" open and "a\b\c" held, the prefix is "a\" and the cut gives "b". When no
        // separator follows, min brings npos down to the length of the path.
        const size_t end = std::min(it->first.find('\\', prefix.size()), it->first.size());
        found.try_emplace(it->first.substr(prefix.size(), end - prefix.size()),
                          it->second.path.substr(prefix.size(), end - prefix.size()));
    }
    for (auto& [lower, name] : found) names.push_back(std::move(name));
    return names;
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    auto store = View();
    if (const Key* k = FindKey(*store, currentPath_))
        k->values.ForEach([&names](const Value& v) { names.push_back(v.name); });
    return names;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return open_ && FindValue(*View(), currentPath_, name);
}

bool TRegistry::DeleteValue(std::string_view name) {
    CheckWritable();
    if (!FindValue(*View(), currentPath_, name)) return false;
    settings_detail::Change c{settings_detail::Change::DeleteValue, currentPath_, {}};
    c.value.name = std::string(name);
    Record(std::move(c));
    return true;
}

TRegDataType TRegistry::GetDataType(std::string_view name) const {
    if (!open_) return TRegDataType::rdUnknown;
    auto store = View();
    const Value* v = FindValue(*store, currentPath_, name);
    return v ? v->type : TRegDataType::rdUnknown;
}

// A missing value gives an empty string here, while ReadInteger and ReadBinaryData throw for it.
std::string TRegistry::ReadString(std::string_view name) const {
    if (!open_) throw ERegistryException("No settings key is open");
    auto store = View();
    const Value* v = FindValue(*store, currentPath_, name);
    if (!v) return {};
    if (v->type != TRegDataType::rdString)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return v->data;
}

int32_t TRegistry::ReadInteger(std::string_view name) const {
    if (!open_) throw ERegistryException("No settings key is open");
    auto store = View();
    const Value* v = FindValue(*store, currentPath_, name);
    if (!v) throw ERegistryException("Value '" + std::string(name) + "' does not exist");
    // A Boolean is kept as "0" or "1" and so reads as a number too.
    if (v->type != TRegDataType::rdInteger && v->type != TRegDataType::rdBoolean)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    int32_t n = 0;
    // The result needs no check: the data came from std::to_string, WriteBool or ParseValueData,
    // which give a complete 32-bit decimal.
    std::from_chars(v->data.data(), v->data.data() + v->data.size(), n);
    return n;
}

// Takes an integer value as well, so 5 reads as true.
bool TRegistry::ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }

std::string TRegistry::ReadBinaryData(std::string_view name) const {
    if (!open_) throw ERegistryException("No settings key is open");
    auto store = View();
    const Value* v = FindValue(*store, currentPath_, name);
    if (!v) throw ERegistryException("Value '" + std::string(name) + "' does not exist");
    if (v->type != TRegDataType::rdBinary)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return v->data;
}

void TRegistry::CheckWritable() const {
    if (!open_) throw ERegistryException("No settings key is open");
    if (readOnly_) throw ERegistryException("The settings key is open read-only");
}

// The typed writers meet here. The data must already have the form Value describes, as it is
// recorded unchecked.
void TRegistry::WriteValue(std::string_view name, TRegDataType type, std::string data) {
    CheckWritable();
    settings_detail::Change c{settings_detail::Change::SetValue, currentPath_, {}};
    c.value.name = std::string(name);
    c.value.type = type;
    c.value.data = std::move(data);
    Record(std::move(c));
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
    WriteValue(name, TRegDataType::rdString, std::string(value));
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
    WriteValue(name, TRegDataType::rdInteger, std::to_string(value));
}

void TRegistry::WriteBool(std::string_view name, bool value) {
    WriteValue(name, TRegDataType::rdBoolean, value ? "1" : "0");
}

void TRegistry::WriteBinaryData(std::string_view name, std::string_view data) {
    // The bytes are kept raw, zero bytes included, and become hex digits only in Serialize.
    WriteValue(name, TRegDataType::rdBinary, std::string(data));
}

}  // namespace vc

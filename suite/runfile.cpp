/*
 * Turns a file name into a command to run. TApplicationsTable picks the row for the file's
 * extension, DesktopAssociatedProgram (or a lookup set in its place) supplies the program, and
 * ExpandPlaceholders puts both paths into the row's templates before StartProgram launches the
 * result. The row templates come from the settings store through Read; until that is called, the
 * constructor's standard row serves every file. The association lookup is the one piece of
 * changeable state shared by the free functions, so replacing it affects every table.
 */
#include "suite/runfile.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "model/filetypetable.h"
#include "model/saferegistry.h"
#include "model/textfields.h"

namespace vc {

namespace {

// The cast matters: tolower is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// pos must not exceed text.size(), because the unsigned subtraction would wrap round.
// ExpandPlaceholders calls it only with pos inside the text.
bool StartsWithIgnoringCase(const std::string& text, size_t pos, const std::string& token) {
    if (text.size() - pos < token.size()) return false;
    for (size_t i = 0; i < token.size(); ++i)
        if (Lower(text[pos + i]) != Lower(token[i])) return false;
    return true;
}

std::string FilePart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b.tzx" gives "/a", "/b.tzx" gives "/" rather than nothing, and a name without a slash gives
// an empty folder.
std::string DirPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    std::string dir = path.substr(0, slash);
    return dir.empty() ? std::string("/") : dir;
}

// The folder with its trailing separators removed and one added.
std::string WithSeparator(std::string dir) {
    // An empty folder stays empty, since adding a separator would turn "no path" into the root
    // folder.
    if (dir.empty()) return dir;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    // The root "/" is stripped to nothing above and gets its slash back here.
    return dir + "/";
}

// Fills eight slots in the order of PlaceholderTokens, four short forms and then four long ones.
// "/usr/bin/foo" yields "foo", "/usr/bin", "/usr/bin/" and "/usr/bin/foo"; an empty path leaves
// its four forms empty.
void FillForms(std::string* values, const std::string& shortPath, const std::string& longPath) {
    values[0] = FilePart(shortPath);
    values[1] = DirPart(shortPath);
    values[2] = WithSeparator(values[1]);
    values[3] = shortPath;
    values[4] = FilePart(longPath);
    values[5] = DirPart(longPath);
    values[6] = WithSeparator(values[5]);
    values[7] = longPath;
}

// The error_code overload keeps exists from throwing; a path that cannot be examined counts as
// absent.
std::string ExistingOrEmpty(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec) ? path : std::string();
}

// Holds an empty function until SetAssociationLookup is called, which AssociatedProgram takes as
// the sign to ask the desktop.
TAssociationLookup& Lookup() {
    static TAssociationLookup lookup;
    return lookup;
}

// Blocks the caller for up to five seconds. A tool that is missing, slow, crashed or returns an
// error code gives an empty string, so callers need to test only for that.
std::string RunXdgMime(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), arguments);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return std::string();
    }
    return p.readAllStandardOutput().trimmed().toStdString();
}

// Folders come in order of precedence: the user's own data folder first, then the system list, so
// a user's desktop entry hides a system one of the same name.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home) dirs.push_back(home);
    else if (const char* h = std::getenv("HOME")) dirs.push_back(std::string(h) + "/.local/share");
    const char* data = std::getenv("XDG_DATA_DIRS");
    std::string list = data && *data ? data : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) dirs.push_back(list.substr(start, end - start));
        // After the last entry this puts start one past list.size(), which ends the loop.
        start = end + 1;
    }
    return dirs;
}

std::string ExecOfDesktopEntry(const std::string& desktopId) {
    // The ID is appended to a folder path below, so one containing a slash is refused.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos) return std::string();
    for (const std::string& dir : DataDirs()) {
        std::ifstream in(dir + "/applications/" + desktopId);
        if (!in) continue;
        std::string line;
        bool inEntry = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Only the main group counts: other groups, such as desktop actions, can carry Exec
            // lines of their own.
            if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
            else if (inEntry && line.rfind("Exec=", 0) == 0) return line.substr(5);
        }
    }
    return std::string();
}

}  // namespace

// The order is a contract with FillForms: a token's index here is also the index of its value, 0
// to 7 for the application and 8 to 15 for the destination.
const std::vector<std::string>& PlaceholderTokens() {
    static const std::vector<std::string> tokens = {
        "[AppShortFile]",  "[AppShortDir]",  "[AppShortPath]",  "[AppShortFilePath]",
        "[AppLongFile]",   "[AppLongDir]",   "[AppLongPath]",   "[AppLongFilePath]",
        "[DestShortFile]", "[DestShortDir]", "[DestShortPath]", "[DestShortFilePath]",
        "[DestLongFile]",  "[DestLongDir]",  "[DestLongPath]",  "[DestLongFilePath]"};
    return tokens;
}

TPlaceholderValues PlaceholderValuesFor(const std::string& application, const std::string& destination) {
    TPlaceholderValues v;
    FillForms(v.Values, ExistingOrEmpty(application), application);
    FillForms(v.Values + 8, ExistingOrEmpty(destination), destination);
    return v;
}

std::string ExpandPlaceholders(const std::string& text, const std::string& application,
                               const std::string& destination) {
    const TPlaceholderValues values = PlaceholderValuesFor(application, destination);
    const std::vector<std::string>& tokens = PlaceholderTokens();
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        if (text[pos] == '[') {
            // The closing bracket keeps any token from being a prefix of another, so the order of
            // the tests does not affect the result.
            for (size_t t = 0; t < tokens.size(); ++t) {
                if (StartsWithIgnoringCase(text, pos, tokens[t])) {
                    out += values.Values[t];
                    pos += tokens[t].size();
                    replaced = true;
                    break;
                }
            }
        }
        // Text that is no token, including a lone "[" or an unknown bracketed name, is copied one
        // character at a time.
        if (!replaced) out += text[pos++];
    }
    return out;
}

// A small state machine: quoted says whether blanks are literal, inWord whether an argument has
// begun. For example, a "b c"d gives two arguments, a and b cd. An unclosed quote runs to the end
// of the text and still yields its argument.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    current += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == '"') {
            // Setting inWord here lets an empty pair of quotes produce an empty argument.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            // A run of blanks adds nothing after the first, because inWord is already false.
            if (inWord) args.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) args.push_back(current);
    return args;
}

// Built once, on first use. IDs count up from 2 through the file type table and its extensions, so
// they shift when that table changes; invalidfile takes no ID.
const std::vector<TSpectrumFormatRow>& SpectrumFormats() {
    static const std::vector<TSpectrumFormatRow> rows = [] {
        std::vector<TSpectrumFormatRow> r = {{0, "standard (all files)", "*.*"}, {1, "user-defined", ""}};
        int id = 2;
        for (int t = 0; t < FileTypeCount; ++t) {
            if (t == invalidfile) continue;
            const TFileTypeInfo& info = FileTypeTable[t];
            std::string d = info.Description;
            size_t bracket = d.find('(');
            // Cuts the description at its first bracket, because each row gets its own "(*.EXT)"
            // suffix.
            if (bracket != std::string::npos) d.resize(bracket);
            for (int e = 0; e < info.ExtensionCount; ++e) {
                const std::string ext = Upper(info.Extensions[e]);
                r.push_back({id++, d + " (*." + ext + ")", ext});
            }
        }
        return r;
    }();
    return rows;
}

// Rows 0 and 1 are kept out of the match, as their extension fields hold no real extension. If two
// file types share an extension, the first in the table wins.
int FormatIDOfExtension(const std::string& extension) {
    const std::string ext = Upper(extension);
    if (ext.empty()) return 1;
    for (const TSpectrumFormatRow& row : SpectrumFormats())
        if (row.ID >= 2 && row.Extension == ext) return row.ID;
    return 1;
}

std::string ProgramOfExecLine(const std::string& exec) {
    std::vector<std::string> words = SplitArguments(exec);
    // A line that starts with a field code such as %f names no program.
    if (words.empty() || words[0].empty() || words[0][0] == '%') return std::string();
    std::string program = words[0];
    // A path with a folder is returned as it stands, without checking that it exists.
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string candidate = list.substr(start, end - start) + "/" + program;
        // The first executable hit in PATH order wins. With "/usr/local/bin:/usr/bin", "foo %U"
        // tries /usr/local/bin/foo before /usr/bin/foo. Empty PATH entries are skipped.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

// Goes from file to MIME type, to the default desktop entry's ID, to its Exec line, to a program
// path; a failure at any step ends in an empty string. The two tool runs can together block for
// about ten seconds.
std::string DesktopAssociatedProgram(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return std::string();
    const std::string mime = RunXdgMime({QStringLiteral("query"), QStringLiteral("filetype"), QString::fromStdString(fileName)});
    if (mime.empty()) return std::string();
    const std::string desktop = RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(mime)});
    return ProgramOfExecLine(ExecOfDesktopEntry(desktop));
}

// Passing an empty function brings the desktop lookup back.
void SetAssociationLookup(TAssociationLookup lookup) { Lookup() = std::move(lookup); }

std::string AssociatedProgram(const std::string& fileName) {
    return Lookup() ? Lookup()(fileName) : DesktopAssociatedProgram(fileName);
}

// The standard row exists from construction on, so index 0, the fallback of FindExtensionRow, is
// valid. The Path forms end in a slash, which is why Path and File can be joined directly.
TApplicationsTable::TApplicationsTable() {
    Rows.push_back({0, "", "[AppLongPath][AppLongFile]", "[DestShortPath][DestShortFile]", "[AppLongDir]"});
}

void TApplicationsTable::Read() {
    // Drops the special rows of an earlier Read, so that reading twice does not double them, and
    // keeps the standard row.
    Rows.resize(1);
    TSafeRegistry reg;
    if (!reg.OpenKeyReadOnly(ApplicationsKey)) {
        Rows[0] = {0, "", "[AppLongFilePath]", "[DestShortFilePath]", "[AppLongDir]"};
        return;
    }
    Rows[0].Application = reg.ReadStringDefault("Standard application", "[AppLongFilePath]");
    Rows[0].Parameters = reg.ReadStringDefault("Standard parameters", "[DestShortFilePath]");
    Rows[0].StartDirectory = reg.ReadStringDefault("Standard start directory", "[AppLongDir]");
    const std::string special = reg.ReadStringDefault("Special extensions", "");
    size_t start = 0;
    // "TZX;TAP" gives TZX with start moving to 4, then TAP. Empty pieces between semicolons are
    // skipped.
    while (start < special.size()) {
        size_t end = special.find(';', start);
        if (end == std::string::npos) end = special.size();
        const std::string ext = special.substr(start, end - start);
        start = end + 1;
        if (ext.empty()) continue;
        Rows.push_back({FormatIDOfExtension(ext), ext, reg.ReadStringDefault(ext + " application", ""),
                        reg.ReadStringDefault(ext + " parameters", ""),
                        reg.ReadStringDefault(ext + " start directory", "")});
    }
}

// Rows[0] must exist, as it is written without a check. If the key cannot be opened, nothing is
// stored and the caller is not told.
void TApplicationsTable::Write() const {
    TRegistry reg;
    if (!reg.OpenKey(ApplicationsKey, true)) return;
    reg.WriteString("Standard application", Rows[0].Application);
    reg.WriteString("Standard parameters", Rows[0].Parameters);
    reg.WriteString("Standard start directory", Rows[0].StartDirectory);
    std::string special;
    for (size_t i = 1; i < Rows.size(); ++i) {
        // A row without an extension runs nothing: it is dropped, not kept under an empty name.
        if (Rows[i].Extension.empty()) continue;
        if (!special.empty()) special += ';';
        special += Rows[i].Extension;
        reg.WriteString(Rows[i].Extension + " application", Rows[i].Application);
        reg.WriteString(Rows[i].Extension + " parameters", Rows[i].Parameters);
        reg.WriteString(Rows[i].Extension + " start directory", Rows[i].StartDirectory);
    }
    // This list is what Read goes by: an extension missing from it is not loaded, even if its
    // values are still in the store.
    reg.WriteString("Special extensions", special);
    reg.CloseKey();
}

int TApplicationsTable::FindExtensionRow(const std::string& extension) const {
    const std::string ext = Upper(extension);
    for (size_t i = 1; i < Rows.size(); ++i)
        if (Upper(Rows[i].Extension) == ext) return static_cast<int>(i);
    return 0;
}

// The outputs are cleared first, so a refusal for want of an associated program leaves them empty.
bool TApplicationsTable::GetApplicationFor(const std::string& destination, std::string& application, bool tolerant,
                                           std::string& startDirectory, std::vector<std::string>& arguments) const {
    application.clear();
    startDirectory.clear();
    arguments.clear();
    std::string dest = destination;
    std::string ext = std::string(FileNameExtension(dest));
    // A link stands for its target.
    std::error_code ec;
    // canonical follows the whole chain of links, and the row is then chosen by the target's
    // extension: a link "game" to "/a/b.tzx" uses the TZX row. A broken link keeps its own name
    // and extension.
    if (std::filesystem::is_symlink(dest, ec)) {
        std::filesystem::path target = std::filesystem::canonical(dest, ec);
        if (!ec) {
            dest = target.string();
            ext = std::string(FileNameExtension(dest));
        }
    }
    const TApplicationRow& row = Rows[FindExtensionRow(ext)];
    // The lookup runs even when the row names a fixed program, so without tolerant such a row also
    // needs an association.
    const std::string associated = AssociatedProgram(dest);
    if (associated.empty() && !tolerant) return false;
    application = ExpandPlaceholders(row.Application, associated, dest);
    startDirectory = ExpandPlaceholders(row.StartDirectory, associated, dest);
    // Holds the extension in upper case, to match the constants below. COM and EXE files get no
    // arguments, though application and start folder are still filled.
    const std::string lower = Upper(ext);
    // Splitting comes before expansion so that blanks and quotes in a path cannot break an
    // argument apart: "/tmp/my game.tzx" put in for [DestLongFilePath] stays one argument.
    if (lower != "COM" && lower != "EXE")
        for (const std::string& word : SplitArguments(row.Parameters)) {
            // A word that was only placeholders without value is no argument.
            std::string value = ExpandPlaceholders(word, associated, dest);
            if (!value.empty()) arguments.push_back(std::move(value));
        }
    // True does not promise a program: in tolerant mode application can be empty while arguments
    // or folder are set. StartProgram refuses that case.
    return !application.empty() || !arguments.empty() || !startDirectory.empty();
}

// Goes through the same lookup as a real run, but tolerant, since the test file need not exist or
// have an association. Short placeholders come out empty if it is absent.
std::string PreviewLine(const TApplicationsTable& table, int row, const std::string& folder) {
    if (row < 0 || row >= static_cast<int>(table.Rows.size())) return std::string();
    const std::string file =
        WithSeparator(folder) + (row == 0 ? std::string("testfile.tzx") : "testfile." + table.Rows[row].Extension);
    std::string application, start;
    std::vector<std::string> arguments;
    if (!table.GetApplicationFor(file, application, true, start, arguments)) return std::string();
    std::string line = application;
    // Joined for display only: arguments containing blanks are not quoted, so the line cannot be
    // split back reliably.
    for (const std::string& a : arguments) line += " " + a;
    return line;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& startDirectory) {
    if (program.empty()) return false;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromLocal8Bit(a.c_str());
    // The program runs detached and outlives this process. True means only that it was started,
    // not that it succeeded.
    return QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), args,
                                   QString::fromLocal8Bit(startDirectory.c_str()));
}

}  // namespace vc

/*
 * Keeps the program's arguments in one static list and searches it anew at each query.
 * SetCommandLineArguments fills the list and has to run before the first GetCommandLineParameter,
 * which lets ParseSwitch tell switches from the file and passes the file's name through
 * FileArgument.
 */
#include "platform/commandline.h"

#include <sys/stat.h>

namespace vc {

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

const char* const kSwitches[] = {"WRITEPROTECTION", "INORLINSPIRE", "ASDIALOG"};

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from being negative where char is signed
// and so counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The switch name and value of an argument /NAME=VALUE with a known NAME.
bool ParseSwitch(std::string_view argument, std::string_view& name, std::string_view& value) {
    std::string_view a = Trim(argument);
    if (a.empty() || a[0] != '/') return false;
    a.remove_prefix(1);
    size_t eq = a.find('=');
    // A path can hold "=" too: "/home/a=b.tzx" passes this test with the name "home/a", which is
    // no known switch, so it is still taken as the file.
    if (eq == std::string_view::npos || a.find('=', eq + 1) != std::string_view::npos) return false;
    name = Trim(a.substr(0, eq));
    value = Trim(a.substr(eq + 1));
    for (const char* s : kSwitches)
        if (SameText(name, s)) return true;
    return false;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string FileArgument(const std::string& argument) {
    // A name that exists as given is taken as it is, blanks at its ends included.
    if (Exists(argument)) return argument;
    std::string_view f = Trim(argument);
    // A lone quote is both front and back; the size test keeps it as the name instead of cutting
    // it to nothing.
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = Trim(f.substr(1, f.size() - 2));
    return std::string(f);
}

}  // namespace

void SetCommandLineArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) args.emplace_back(argv[i]);
    SetCommandLineArguments(std::move(args));
}

void SetCommandLineArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

const std::vector<std::string>& CommandLineArguments() { return Arguments(); }

bool GetCommandLineParameter(std::string_view name, std::string& value) {
    value.clear();
    std::string_view switchName, switchValue;
    if (name.empty()) {
        for (const auto& a : Arguments()) {
            if (ParseSwitch(a, switchName, switchValue)) continue;
            value = FileArgument(a);
            // A blank argument yields an empty name, so the search goes on to the next one.
            if (!value.empty()) break;
        }
        return true;
    }
    std::string_view wanted = Trim(name);
    for (const auto& a : Arguments()) {
        // When a switch is given twice, the first one counts.
        if (ParseSwitch(a, switchName, switchValue) && SameText(switchName, wanted)) {
            value = std::string(switchValue);
            return true;
        }
    }
    return false;
}

}  // namespace vc

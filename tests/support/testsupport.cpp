/*
 * Builds byte strings for tests, dumps the surroundings of a first mismatch, finds fixtures and
 * peer programs, runs shell commands and manages temporary folders. A failed lookup gives an empty
 * path or string rather than an error, so a test can skip itself. Arguments pass through
 * ShellQuote before they are joined into the command that RunCommand hands to the shell. The rerun
 * at the end replaces the whole process, so work done before it is lost.
 */
#include "support/testsupport.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

RawBytes Bytes(std::initializer_list<int> values) {
    RawBytes out;
    for (int v : values) out.push_back(static_cast<char>(v & 0xFF));
    return out;
}

// The first digit of a pair waits in nibble, and other characters are passed over even inside a
// pair: "1 3" gives 0x13. An odd digit at the end is dropped.
RawBytes Hex(std::string_view text) {
    RawBytes out;
    int nibble = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nibble < 0) nibble = v;
        else {
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

std::string HexDump(std::string_view bytes) {
    std::ostringstream s;
    char buf[8];
    for (size_t i = 0; i < bytes.size(); i += 16) {
        std::snprintf(buf, sizeof buf, "%06zx", i);
        s << buf << ' ';
        for (size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
            std::snprintf(buf, sizeof buf, " %02X", static_cast<unsigned char>(bytes[j]));
            s << buf;
        }
        s << '\n';
    }
    return s.str();
}

::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    // When one string is the start of the other, this stops at the shorter length. A difference at
    // 100 gives a window from (100 - 32) rounded down to 16, that is 64, up to 159.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Dump a window around the first difference; whole dumps of large buffers help nobody.
    size_t from = at >= 32 ? (at - 32) & ~size_t(15) : 0;
    auto window = [&](std::string_view b) {
        return from < b.size() ? b.substr(from, 96) : std::string_view();
    };
    return ::testing::AssertionFailure()
           << "byte strings differ at offset " << at << " (expected " << expected.size()
           << " bytes, got " << actual.size() << ")\nexpected from offset " << from << ":\n"
           << HexDump(window(expected)) << "actual from offset " << from << ":\n"
           << HexDump(window(actual));
}

std::filesystem::path FixturesDir() {
    std::filesystem::path dir = std::filesystem::path(VC_SOURCE_DIR) / ".." / "shared" / "fixtures";
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return dir;
    return {};
}

std::filesystem::path Fixture(const std::string& relative) {
    auto dir = FixturesDir();
    // Without this test an empty folder joined with the name would be looked up in the current
    // directory.
    if (dir.empty()) return {};
    auto p = dir / relative;
    std::error_code ec;
    return std::filesystem::exists(p, ec) ? p : std::filesystem::path();
}

RawBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

// Standard output is read to its end before pclose, so a talkative child can't block on a full
// pipe. A child ended by a signal gives -1, as does a failed popen, which leaves output untouched.
int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buf;
    std::string out;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    if (output) *output = std::move(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote can't be escaped within single quotes, so the quoting is closed, \' added
        // and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string CaseName(std::string_view what) {
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("vc-test-" + std::to_string(rd()));
        // An existing folder makes create_directory return false, and another number is drawn; a
        // folder is never shared.
        std::error_code ec;
        if (std::filesystem::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void RerunWithFreedMemoryOverwritten(char** argv) {
    // The variable set below is also the mark of the second run; without this test the program
    // would restart itself endlessly.
    if (std::getenv("MALLOC_PERTURB_")) return;
    // Without the per-thread cache every free goes through the overwrite.
    setenv("GLIBC_TUNABLES", "glibc.malloc.tcache_count=0", 1);
    setenv("MALLOC_PERTURB_", "165", 1);
    execv("/proc/self/exe", argv);
}

}  // namespace vc::test

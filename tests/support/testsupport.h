// Helpers shared by the tests: byte strings built in code, hex dumps on mismatch, fixture and peer
// tool lookup, temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc::test {

// Bytes from a list of values: Bytes({0x13, 0x00, 'a'}).
RawBytes Bytes(std::initializer_list<int> values);
// Bytes from a hex text such as "13 00 61" (blanks optional).
RawBytes Hex(std::string_view text);
// A hex dump with offsets, 16 bytes a line.
std::string HexDump(std::string_view bytes);

// gtest assertion: equal byte strings, or both hex dumps and the first differing offset.
::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual);

// The shared fixtures folder (../shared/fixtures beside the project), or empty when absent.
std::filesystem::path FixturesDir();
// A fixture path, or empty when the folder or file is absent; tests then GTEST_SKIP.
std::filesystem::path Fixture(const std::string& relative);
RawBytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// The full path of a program on PATH, or empty.
std::string FindProgram(const std::string& name);
// Runs a command (through /bin/sh), returns its exit status and its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Quotes a path for the shell.
std::string ShellQuote(const std::string& text);

// A gtest parameter name from a case's description: letters and digits kept, the rest '_'.
std::string CaseName(std::string_view what);

// Runs the test program again (from main, before anything else) with the C library told to
// overwrite memory as soon as it is freed, so that a use after free fails where it happens rather
// than by chance. Returns only when already running so, or when it cannot run again.
void RerunWithFreedMemoryOverwritten(char** argv);

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace vc::test

#define VC_SKIP_WITHOUT_PROGRAM(name)                                     \
    do {                                                                  \
        if (::vc::test::FindProgram(name).empty())                        \
            GTEST_SKIP() << "peer tool " << (name) << " is not installed"; \
    } while (0)

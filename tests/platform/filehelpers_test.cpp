/*
 * Checks the file helpers against real files and folders: path trimming, sizes, the temporary and
 * program directories, program lookup, type names and system information. Tests that need files
 * create them in a temporary directory of their own. Where a result depends on the desktop
 * installation, the check runs only if the needed tool or database is absent or present as
 * required.
 */
#include "platform/filehelpers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/testsupport.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

TEST(FileHelpers, NamesAndPaths) {
    // Only a dot within the last path component counts, and not one that starts the name:
    // "/dir.d/noext" and "/d/.hidden" stay whole, while "x." loses its bare dot.
    const std::pair<const char*, const char*> extensions[] = {
        {"a.b.tap", "a.b"}, {"noext", "noext"},   {"/dir.d/noext", "/dir.d/noext"},
        {"/d/.hidden", "/d/.hidden"}, {"/d/x.tzx", "/d/x"}, {"x.", "x"}, {"", ""},
    };
    for (const auto& [in, out] : extensions) EXPECT_EQ(RemoveFileExtension(in), out) << in;

    // Both kinds of slash are removed, even mixed, but a path made up only of slashes keeps one so
    // that the root stays the root.
    const std::pair<const char*, const char*> trailing[] = {
        {"C:\\dir\\\\\\", "C:\\dir"}, {"/tmp/dir//", "/tmp/dir"}, {"/tmp/dir", "/tmp/dir"},
        {"/", "/"}, {"///", "/"}, {"", ""}, {"dir\\/", "dir"},
    };
    for (const auto& [in, out] : trailing) EXPECT_EQ(RemoveTrailingBackslashes(in), out) << in;
}

TEST(FileHelpers, FileSizeAndShortPath) {
    test::TempDir dir;
    std::string file = (dir / "f.tap").string();
    test::WriteFile(file, std::string(12345, 'x'));
    ::chmod(file.c_str(), 0444);
    // Starts at a value that is neither result, so the checks prove that the call wrote to it.
    uint64_t size = 1;
    EXPECT_TRUE(GetFileSize64(file, size, true));
    EXPECT_EQ(size, 12345u);
    EXPECT_FALSE(GetFileSize64(dir.path().string(), size, false));  // a folder has no file size
    EXPECT_EQ(size, 0u);
    // A missing file throws, unlike a folder, which returns false with size 0.
    EXPECT_THROW(GetFileSize64((dir / "missing").string(), size, false), std::system_error);

    EXPECT_EQ(GetShortPath(file), file);
    EXPECT_EQ(GetShortPath((dir / "missing").string()), "");
    EXPECT_EQ(GetShortPath(""), "");
    ClearReadOnlyAttribute(file);
    // The call leaves the mode at 0444: it adds no write permission here.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444));
}

TEST(FileHelpers, Folders) {
    test::TempDir dir;
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(GetTempDirectory(), dir.path().string() + "/");
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDirectory().back(), '/');

    const std::string& program = ProgramDirectory();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    // The program directory is that of the running test binary, so the binary must be found there
    // under this name.
    EXPECT_TRUE(fs::exists(program + "test_platform"));
}

TEST(FileHelpers, FindExecutable) {
    // A failed search must clear the result, not leave the old text in it.
    std::string program = "stale";
    EXPECT_FALSE(FindExecutableFor("missing.tzx", "/nonexistent/", program));
    EXPECT_EQ(program, "");
    EXPECT_FALSE(FindExecutableFor("", "/tmp", program));
    // With xdg-mime installed the answer would depend on the user's file associations, so the
    // lookup of an existing file is checked only without it.
    if (test::FindProgram("xdg-mime").empty()) {
        test::TempDir dir;
        test::WriteFile(dir / "a.txt", "text");
        EXPECT_FALSE(FindExecutableFor("a.txt", dir.path().string() + "/", program));
        EXPECT_EQ(program, "");
    }
}

TEST(FileHelpers, FileTypeName) {
    EXPECT_EQ(FileTypeName("zzq"), "ZZQ File");
    EXPECT_EQ(FileTypeName(".zzq"), "ZZQ File");
    EXPECT_EQ(FileTypeName(""), "File");
    // The description comes from the shared MIME database when there is one. Its wording isn't
    // fixed, so the test asks only that it differs from the fallback and ignores case and a
    // leading dot.
    if (fs::exists("/usr/share/mime/text/plain.xml") && fs::exists("/usr/share/mime/globs2")) {
        EXPECT_NE(FileTypeName("txt"), "TXT File");
        EXPECT_EQ(FileTypeName("TXT"), FileTypeName(".txt"));
    }
}

TEST(FileHelpers, SystemVersion) {
    TOSVersionInfo info;
    ASSERT_TRUE(GetOSVersionInfo(info));
    EXPECT_NE(info.Size, 0u);
    EXPECT_FALSE(info.SystemName.empty());
    EXPECT_EQ(GetPlatformId(), 2);
}

}  // namespace
}  // namespace vc

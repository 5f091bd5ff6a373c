/*
 * Checks reading files as bytes in two ways: whole at opening, or deferred, with a view of full
 * size whose contents arrive on request. Each test writes a patterned temporary file, opens it and
 * compares the view with the known bytes. For a deferred file the order of calls matters: a range
 * reads as zeros until Fill brings it in, Release gives pages back, and Complete loads everything
 * and ends the deferred state.
 */
#include "platform/filebytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/filehelpers.h"

namespace vc {
namespace {

// Returns an empty path if the file can't be created. The name is appended directly because the
// temporary directory ends in a slash.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = GetTempDirectory() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// i * 131 alone repeats every 256 bytes, so i / 4096 is added to tell neighbouring pages apart:
// byte 0 is 0, byte 4096 is 1. A page read from the wrong offset therefore shows up.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return s;
}

// Small files, empty ones and pipes are read at once; a missing file fails without being a read
// error.
TEST(FileBytes, SmallFilesAndPipesAreReadAtOnce) {
    const std::string bytes = Pattern(3 * 4096 + 17);
    const std::string path = WriteTemp("vc_filebytes_small.bin", bytes);
    ASSERT_FALSE(path.empty());
    TFileBytes file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Deferred());
    EXPECT_EQ(file.View(), bytes);
    // Only a deferred file can be found from its view; one read at once gives null, and ReadAt
    // refuses it too.
    EXPECT_EQ(TFileBytes::Owning(file.View()), nullptr);
    EXPECT_TRUE(file.Complete());
    std::string part(10, '\0');
    EXPECT_FALSE(file.ReadAt(0, 10, part.data()));

    const std::string empty = WriteTemp("vc_filebytes_empty.bin", "");
    TFileBytes none;
    ASSERT_TRUE(none.Open(empty));
    EXPECT_TRUE(none.View().empty());

    const std::string fifo = GetTempDirectory() + "vc_filebytes_fifo";
    // A pipe left by an earlier run would make mkfifo fail and skip this part.
    std::remove(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) == 0) {
        // Opening a pipe for reading blocks until someone opens it for writing, so the writer has
        // to be another process.
        const pid_t writer = fork();
        if (writer == 0) {
            std::FILE* w = std::fopen(fifo.c_str(), "wb");
            if (w) {
                std::fwrite("piped", 1, 5, w);
                std::fclose(w);
            }
            // Leaves without running the exit handlers or flushing the stdio buffers inherited
            // from the test process.
            _exit(0);
        }
        TFileBytes piped;
        ASSERT_TRUE(piped.Open(fifo));
        EXPECT_EQ(piped.View(), "piped");
        waitpid(writer, nullptr, 0);
        std::remove(fifo.c_str());
    }
    TFileBytes missing;
    EXPECT_FALSE(missing.Open(path + ".missing"));
    EXPECT_FALSE(missing.ReadFailed());
    std::remove(path.c_str());
    std::remove(empty.c_str());
}

// A big file holds its head at once and the rest as it is read in; given-back pages read as zeros
// until read in again, and Complete reads it all.
TEST(FileBytes, BigFilesAreReadAsTheReaderAsks) {
    const std::string bytes = Pattern(TFileBytes::DeferredMinimum + 5000);
    const std::string path = WriteTemp("vc_filebytes_big.bin", bytes);
    TFileBytes file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Deferred());
    const std::string_view view = file.View();
    ASSERT_EQ(view.size(), bytes.size());
    EXPECT_EQ(TFileBytes::Owning(view), &file);
    // The lookup needs the view as handed out; a view starting one byte later finds no owner.
    EXPECT_EQ(TFileBytes::Owning(view.substr(1)), nullptr);
    EXPECT_EQ(view.substr(0, TFileBytes::HeadSize), bytes.substr(0, TFileBytes::HeadSize));
    const size_t at = TFileBytes::HeadSize + 100000;
    EXPECT_EQ(view.substr(at, 300), std::string(300, '\0'));
    ASSERT_TRUE(file.Fill(at, 300));
    EXPECT_EQ(view.substr(at, 300), bytes.substr(at, 300));
    // Only 10 bytes remain from there, so a range of 11 is refused.
    EXPECT_FALSE(file.Fill(bytes.size() - 10, 11));
    std::string part(100, '\0');
    ASSERT_TRUE(file.ReadAt(bytes.size() - 100, 100, part.data()));
    EXPECT_EQ(part, bytes.substr(bytes.size() - 100));
    EXPECT_FALSE(file.ReadAt(bytes.size() - 99, 100, part.data()));
    // 4106 bytes cover one whole page of 4096 and 10 bytes of the next, which must keep its
    // contents.
    file.Release(4096 + 10);  // the first page only
    EXPECT_EQ(view.substr(0, 4096), std::string(4096, '\0'));
    EXPECT_EQ(view.substr(4096, 100), bytes.substr(4096, 100));
    ASSERT_TRUE(file.Complete());
    EXPECT_FALSE(file.Deferred());
    EXPECT_EQ(TFileBytes::Owning(view), nullptr);
    EXPECT_EQ(file.View(), bytes);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vc

/*
 * Checks that WriteFileSafely either replaces a file completely, keeping the old one as a backup
 * when asked, or leaves file, backup and folder as they were. Each test prepares a temporary
 * folder, makes one call and compares the result as text, then the contents, the modes and the
 * list of names in the folder. Failures that need another user or a process limit are provoked in
 * a forked child, which returns its result through a pipe. Where the system does not allow the
 * setup, the test is skipped.
 */
#include "platform/filehelpers.h"

#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// Sorted, because the directory gives its entries in no fixed order. The full list also reveals
// temporary files left behind.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows links, and drops the file type from the mode. The result is 0 when the file cannot be
// examined, which no comparison here expects.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs body in a child process and gives back what it wrote to the pipe (the child may change
// its limits or its user without touching the test process).
std::string InChild(const std::function<std::string()>& body) {
    // The body runs in the child, so a failed expectation inside it would be lost; it has to
    // return its findings as text. The child ends through _exit, which runs no destructors, so the
    // parent's temporary folder is left to the parent.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = body();
        ssize_t ignored = ::write(fds[1], out.data(), out.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    // Reads until the child closes its end. That end comes only because the parent closed its own
    // copy of the write end first. Waiting for the child before the pipe is drained could block
    // both sides on a long text.
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// The step is used as an index, so the names must stay in the order of its enumerators. A failure
// reads like "write: The disk is full.", a success is just "done".
std::string Result(const TSafeWriteResult& r) {
    const char* steps[] = {"done", "write", "backup", "old backup"};
    return std::string(steps[static_cast<int>(r.step)]) + (r.cause.empty() ? "" : ": " + r.cause);
}

TEST(SafeWrite, ReplacesTheFileAndKeepsTheOldOneAsBackup) {
    test::TempDir dir;
    const std::string file = (dir / "x.tap").string(), backup = (dir / "x.bak").string();
    EXPECT_EQ(Result(WriteFileSafely(file, "first", backup)), "done") << "no old file, no backup";
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"x.tap"});
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the new file must have mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(file), 0666 & ~mask);

    // A read-only file stays read-only, whoever saves it (root may write it).
    ::chmod(file.c_str(), 0444);
    test::WriteFile(backup, "older");
    ::chmod(backup.c_str(), 0600);
    TSafeWriteResult r = WriteFileSafely(file, "second", backup);
    // Root may write a read-only file, so both outcomes are valid and are checked apart: a full
    // replacement, or a refusal that leaves even the old backup alone.
    if (::geteuid() == 0) {
        ASSERT_EQ(Result(r), "done");
        EXPECT_EQ(test::ReadFile(file), "second");
        EXPECT_EQ(test::ReadFile(backup), "first");
        EXPECT_EQ(ModeOf(file), 0444u);
        // The mode tells where the backup came from: 0444 is that of the old file, while the
        // backup it replaced had 0600.
        EXPECT_EQ(ModeOf(backup), 0444u) << "the backup is the old file";
    } else {
        EXPECT_EQ(Result(r), "write: The file is read-only.");
        EXPECT_EQ(test::ReadFile(file), "first");
        EXPECT_EQ(test::ReadFile(backup), "older");
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"x.bak", "x.tap"}));

    // A link is followed: the file it points to gets the content, the link stays a link.
    ::chmod(file.c_str(), 0640);
    const std::string link = (dir / "link.tap").string();
    fs::create_symlink(file, link);
    // An empty backup name means that no backup is made, so x.bak is not touched by this save.
    ASSERT_EQ(Result(WriteFileSafely(link, "third", "")), "done");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(file), "third");
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"link.tap", "x.bak", "x.tap"}));
}

TEST(SafeWrite, NamesThatAreNoPlainFileAreRefusedUntouched) {
    test::TempDir dir;
    fs::create_directory(dir / "folder.tap");
    ASSERT_EQ(::mkfifo((dir / "pipe.tap").c_str(), 0644), 0);
    test::WriteFile(dir / "old.tap", "old");
    fs::create_directory(dir / "old.bak");
    struct Case { std::string name, backup, expected; } cases[] = {
        {(dir / "folder.tap").string(), "", "write: The name is a folder."},
        {(dir / "pipe.tap").string(), "", "write: The name is a FIFO."},
        {(dir / "none" / "x.tap").string(), "", "write: The folder does not exist."},
        {(dir / "old.tap").string(), (dir / "old.bak").string(), "old backup: The name is a folder."},
    };
    // Making a device node needs privileges. Without them this case is left out, here and in the
    // expected list below.
    bool device = ::mknod((dir / "device.tap").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Result(WriteFileSafely(c.name, "data", c.backup)), c.expected);
    }
    if (device) EXPECT_EQ(Result(WriteFileSafely((dir / "device.tap").string(), "data", "")), "write: The name is a device.");
    // This just asks whether the name could be written; no data is sent to the device.
    EXPECT_EQ(FileWriteProblem("/dev/full"), "The name is a device.");
    EXPECT_EQ(test::ReadFile(dir / "old.tap"), "old");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.tap"));
    std::vector<std::string> expected = {"folder.tap", "old.bak", "old.tap", "pipe.tap"};
    if (device) expected.insert(expected.begin(), "device.tap");
    EXPECT_EQ(Entries(dir.path()), expected) << "nothing is left behind";
}

// Permission bits do not stop root, so the checks run as an ordinary user in a child.
TEST(SafeWrite, ReadOnlyFileAndFolderAreToldApart) {
    test::TempDir dir;
    fs::create_directory(dir / "ro");
    test::WriteFile(dir / "ro" / "in.tap", "old");
    // Each case has a single cause: file.tap is read-only in a writable folder, and in.tap is
    // writable in a read-only one.
    test::WriteFile(dir / "file.tap", "old");
    ::chmod((dir / "file.tap").c_str(), 0444);
    ::chmod((dir / "ro" / "in.tap").c_str(), 0666);
    ::chmod((dir / "ro").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0777);
    std::string out = InChild([&] {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            uid_t uid = nobody ? nobody->pw_uid : 65534;
            // The group is changed first, because after setuid the process no longer has the right
            // to do it.
            if (::setgid(uid) != 0 || ::setuid(uid) != 0) return std::string("skip");
        }
        return Result(WriteFileSafely((dir / "file.tap").string(), "new", "")) + "|" +
               Result(WriteFileSafely((dir / "ro" / "new.tap").string(), "new", "")) + "|" +
               Result(WriteFileSafely((dir / "ro" / "in.tap").string(), "new", (dir / "ro" / "in.bak").string()));
    });
    ::chmod((dir / "ro").c_str(), 0755);
    ::chmod(dir.path().c_str(), 0700);
    // The modes are put back before the skip, so the folder can be cleaned up on either path.
    if (out == "skip") GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(out, "write: The file is read-only.|write: The folder is read-only.|write: The folder is read-only.");
    EXPECT_EQ(test::ReadFile(dir / "file.tap"), "old");
    EXPECT_EQ(test::ReadFile(dir / "ro" / "in.tap"), "old");
    EXPECT_EQ(Entries(dir / "ro"), std::vector<std::string>{"in.tap"});
}

// Old file and old backup are as they were after a write that runs out of room.
void ExpectFullDiskChangesNothing(const fs::path& dir) {
    EXPECT_EQ(test::ReadFile(dir / "x.tap"), std::string(1000, 'o'));
    EXPECT_EQ(test::ReadFile(dir / "x.bak"), "older backup");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"x.bak", "x.tap"})) << "nothing is left behind";
}

TEST(SafeWrite, AFileSizeLimitStopsTheWriteBeforeAnythingChanges) {
    test::TempDir dir;
    test::WriteFile(dir / "x.tap", std::string(1000, 'o'));
    test::WriteFile(dir / "x.bak", "older backup");
    std::string out = InChild([&] {
        // The signal sent for passing the limit would end the child by default. Ignored, it lets
        // the write fail with an error that can be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit lies between the old file of 1000 bytes and the new text of 100000, so the
        // write starts and fails on the way. It stays in force for the child alone.
        rlimit small{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("skip");
        return Result(WriteFileSafely((dir / "x.tap").string(), std::string(100000, 'n'), (dir / "x.bak").string()));
    });
    if (out == "skip") GTEST_SKIP() << "no file size limit";
    EXPECT_EQ(out, "write: The file is too large to be written here.");
    ExpectFullDiskChangesNothing(dir.path());
}

TEST(SafeWrite, AFullFileSystemChangesNothingAndSaysSo) {
    test::TempDir dir;
    fs::create_directory(dir / "small");
    const std::string mountPoint = (dir / "small").string();
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    // Declared after the temporary folder and so destroyed before it: the file system is unmounted
    // before its mount point is removed, also when an assertion leaves the test early. MNT_DETACH
    // works even if something is still open there.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    test::WriteFile(dir / "small" / "x.tap", std::string(1000, 'o'));
    test::WriteFile(dir / "small" / "x.bak", "older backup");
    // 200000 bytes cannot fit into 64 KB, whatever room the two old files take.
    TSafeWriteResult r = WriteFileSafely((dir / "small" / "x.tap").string(), std::string(200000, 'n'),
                                         (dir / "small" / "x.bak").string());
    EXPECT_EQ(Result(r), "write: The disk is full.");
    ExpectFullDiskChangesNothing(dir / "small");
}

TEST(SafeWrite, NamesAreBytes) {
    test::TempDir dir;
    const std::string name = (dir / "b\xff\xfe\x80.tap").string();
    // Cuts off the four bytes of ".tap" to form the backup name. There is no old file, so no
    // backup appears in the list below.
    ASSERT_EQ(Result(WriteFileSafely(name, "bytes", name.substr(0, name.size() - 4) + ".bak")), "done");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"b\xff\xfe\x80.tap"});
    // An empty text means that nothing stands in the way of writing.
    EXPECT_EQ(FileWriteProblem(name), "");
    uint64_t size = 0;
    EXPECT_TRUE(GetFileSize64(name, size, false));
    EXPECT_EQ(size, 5u);
}

}  // namespace
}  // namespace vc

/*
 * Drives TRegistry, a store of typed values under backslash-separated keys, against a settings.ini
 * in a temporary folder. Tests usually write through one object, close or flush it, and read back
 * through a second, so that what is compared has gone by way of the file. The settings folder and
 * the write failure handler are process-wide state: the fixtures set the folder before a test and
 * reset it afterwards, while the handler is removed by the test that installs it. Some tests plant
 * a damaged file by hand or fork children, to check parsing, merging between processes and peak
 * memory. The last fixture checks how the folder is chosen from the environment.
 */
#include "platform/registry.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/testsupport.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// Written without a leading backslash because CurrentPath gives paths back in that form and is
// compared with this text.
const char* const kKey = "Software\\Vellumcrag\\Tarnwick\\Settings";

// Every test gets its own settings folder; nothing reaches the real home folder.
class Registry : public ::testing::Test {
protected:
    // The config folder is named but not created here. A test that plants its own settings file
    // has to create the folder first, and a test can rely on no file existing until something is
    // written.
    void SetUp() override { SetSettingsDirectory(dir_.path() / "config"); }
    // An empty path takes the override away, so the folder comes from the environment again for
    // whatever runs next in this process.
    void TearDown() override { SetSettingsDirectory({}); }
    fs::path File() const { return dir_.path() / "config" / "settings.ini"; }
    test::TempDir dir_;
};

TEST_F(Registry, ValuesKeepTheirTypeAcrossObjects) {
    {
        TRegistry reg;
        // Without the create flag a missing key is a plain false, not an exception, and nothing is
        // made. The next line would otherwise prove little about creation.
        ASSERT_FALSE(reg.OpenKey(kKey, false));
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("IconScaling", "Small");
        reg.WriteInteger("UndoRange", -20);
        reg.WriteBool("AutoExpand", true);
        reg.WriteBinaryData("MainWindow", test::Bytes({0, 1, 0xFF, 0}));
        reg.WriteString("Number", "12");
        reg.CloseKey();
    }
    // A new object, opened after the first one has closed its key, so the types have to come from
    // the stored form (such as int: or str: before the value) and not from the writer's memory.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reg.ReadString("IconScaling"), "Small");
    EXPECT_EQ(reg.ReadInteger("UndoRange"), -20);
    EXPECT_TRUE(reg.ReadBool("AutoExpand"));
    // A boolean can also be read as an integer, true giving 1. The other way round is not tested
    // here.
    EXPECT_EQ(reg.ReadInteger("AutoExpand"), 1);
    EXPECT_TRUE(test::SameBytes(reg.ReadBinaryData("MainWindow"), test::Bytes({0, 1, 0xFF, 0})));
    // "12" was written as a string and stays one: the type is that of the write call and is not
    // inferred from the look of the text.
    EXPECT_EQ(reg.GetDataType("Number"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("UndoRange"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("AutoExpand"), TRegDataType::rdBoolean);
    EXPECT_EQ(reg.GetDataType("MainWindow"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);

    // A text is no integer, an integer no text; a missing string reads as empty.
    EXPECT_THROW(reg.ReadInteger("Number"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("IconScaling"), ERegistryException);
    EXPECT_THROW(reg.ReadString("UndoRange"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("IconScaling"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);  // read-only
}

TEST_F(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("UndoRange", 5);
    // The second write finds the value made above, so there is one value with the new number 7 and
    // the spelling of the first write, UndoRange.
    reg.WriteInteger("undorange", 7);
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"UndoRange"}));
    EXPECT_EQ(reg.ReadInteger("UNDORANGE"), 7);
    reg.CloseKey();
    // A leading backslash starts at the root and a trailing one is ignored. CurrentPath then gives
    // the spelling the key was created with, not the one used to open it.
    ASSERT_TRUE(reg.OpenKey("\\software\\VELLUMCRAG\\tarnwick\\settings\\", false));
    EXPECT_EQ(reg.CurrentPath(), kKey);
}

TEST_F(Registry, KeysNestAndDelete) {
    TRegistry reg;
    // Creates every missing level on the way down but does not open the result: the relative paths
    // below still resolve from the root.
    ASSERT_TRUE(reg.CreateKey("Software\\Vellumcrag\\Tarnwick\\Settings\\Bars"));
    EXPECT_TRUE(reg.KeyExists("Software\\Vellumcrag"));
    EXPECT_TRUE(reg.KeyExists("Software\\Vellumcrag\\Tarnwick\\Settings"));
    ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag", false));
    ASSERT_TRUE(reg.OpenKey("Quillmere_Second_Edition\\AsDialog", true));  // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumcrag\\Quillmere_Second_Edition\\AsDialog");
    reg.WriteString("Path", "/usr/bin/quillmere");
    // The leading backslash is needed here. AsDialog is still open, so without it the path would
    // be looked up below that key and not be found.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumcrag", false));
    // Tarnwick was created first yet comes second: subkeys are listed in alphabetical order,
    // unlike values, which keep the order they were made in.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Quillmere_Second_Edition", "Tarnwick"}));
    EXPECT_TRUE(reg.HasSubKeys());

    // Deleting a key takes its subkeys and their values with it, so AsDialog is gone as well. The
    // name is relative to the open key.
    EXPECT_TRUE(reg.DeleteKey("Quillmere_Second_Edition"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Vellumcrag\\Quillmere_Second_Edition\\AsDialog"));
    EXPECT_FALSE(reg.DeleteKey("Quillmere_Second_Edition"));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Tarnwick"}));
    reg.CloseKey();

    // A second object checks that both the creation and the deletion were stored when the first
    // one closed its key.
    TRegistry other;
    EXPECT_TRUE(other.KeyExists("Software\\Vellumcrag\\Tarnwick\\Settings\\Bars"));
    EXPECT_FALSE(other.KeyExists("Software\\Vellumcrag\\Quillmere_Second_Edition"));
}

TEST_F(Registry, ValuesListAndDelete) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag\\Tarnwick\\Settings\\RecentFiles", true));
    for (const char* n : {"File1", "File2", "File3"}) reg.WriteString(n, std::string("/tmp/") + n);
    // Deletes File2 in spite of the different case. A name that does not exist gives false and
    // leaves the list as it was.
    EXPECT_TRUE(reg.DeleteValue("file2"));
    EXPECT_FALSE(reg.DeleteValue("File9"));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"File1", "File3"}));
    EXPECT_TRUE(reg.ValueExists("FILE3"));
    EXPECT_FALSE(reg.ValueExists("File2"));
}

// Texts are 8-bit byte strings: every byte survives the file, separators and line breaks included.
TEST_F(Registry, AnyBytesSurviveTheFile) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Each name would be misread if it were stored raw: an equals sign would end the name early, a
    // bracket would look like a key line, and %41 would come back as A if its percent sign were
    // not escaped itself. The empty name is a valid value name too, and the last one is not valid
    // UTF-8.
    const std::string names[] = {"a=b", "[x]", ";c", "%41", "", "tab\there", "\xe9t\xe9"};
    {
        TRegistry reg;
        // The key path needs the same care: the bracket inside it must not end the key line, and
        // %20 must not turn into a space.
        ASSERT_TRUE(reg.OpenKey("Software\\Odd]Key\\%20", true));
        for (const auto& n : names) reg.WriteString(n, n + all);
        reg.WriteBinaryData("bin", all);
        reg.WriteString("BlockColumnWidths", "40|120|200|");
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Odd]Key\\%20", false));
    for (const auto& n : names) EXPECT_TRUE(test::SameBytes(n + all, reg.ReadString(n))) << n;
    EXPECT_TRUE(test::SameBytes(all, reg.ReadBinaryData("bin")));
    EXPECT_EQ(reg.ReadString("BlockColumnWidths"), "40|120|200|");
}

TEST_F(Registry, LazyWritesReachTheFileWhenTheKeyCloses) {
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(kKey, true));
    writer.WriteInteger("UndoRange", 30);
    EXPECT_EQ(writer.ReadInteger("UndoRange"), 30);  // its own change is visible at once
    // The write is held in memory, and the file does not even exist yet. CloseKey is what brings
    // it to disk.
    EXPECT_FALSE(fs::exists(File()));
    writer.CloseKey();
    EXPECT_TRUE(fs::exists(File()));

    TRegistry direct;
    // With LazyWrite off the change is in the file when WriteInteger returns. The reader below
    // therefore sees 40 although this object still has its key open.
    direct.LazyWrite = false;
    ASSERT_TRUE(direct.OpenKey(kKey, true));
    direct.WriteInteger("UndoRange", 40);
    TRegistry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reader.ReadInteger("UndoRange"), 40);

    // Only the settings file and its lock are left in the folder: no temporary files.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(File().parent_path()))
        names.push_back(e.path().filename().string());
    // A directory iterator gives entries in no particular order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings.ini", "settings.lock"}));
}

// Two programs writing to the same file: each change is merged into what is there.
TEST_F(Registry, WritersInSeveralProcessesLoseNothing) {
    // The value p * 100 + v is different for each pair, so a value that ended up under the wrong
    // process shows: process 3 writes 300 to 324.
    constexpr int kProcesses = 4, kValues = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit and never return into the test framework. Otherwise
        // it would run the rest of the test and TearDown, and the destructor of the temporary
        // folder that its siblings are still using. Its exit status is how it reports a failure to
        // the parent.
        if (pid == 0) {
            TRegistry reg;
            // Each value becomes a write of its own, 25 per process, so that the processes
            // interleave. A lazy write would give each of them a single merge at the end.
            reg.LazyWrite = false;
            bool ok = reg.OpenKey("Software\\Vellumcrag\\Process" + std::to_string(p), true);
            for (int v = 0; ok && v < kValues; ++v) {
                try {
                    reg.WriteInteger("V" + std::to_string(v), p * 100 + v);
                } catch (...) {
                    ok = false;
                }
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WIFEXITED comes first because the exit status means something only for a child that
        // ended by itself; one killed by a signal counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry reg;
    for (int p = 0; p < kProcesses; ++p) {
        // The path starts at the root because the key of the previous round is still open.
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vellumcrag\\Process" + std::to_string(p)));
        for (int v = 0; v < kValues; ++v) EXPECT_EQ(reg.ReadInteger("V" + std::to_string(v)), p * 100 + v);
    }
}

TEST_F(Registry, DamagedLinesAreSkipped) {
    fs::create_directories(File().parent_path());
    // A line that cannot be read costs just itself: 5x is no whole integer and dword is no known
    // type. A key line may end in a carriage return. A broken key line ends the key before it, so
    // Lost is not added to A, and a second line for the same key continues it. In texts %0A is
    // decoded, while %zz stays as it is.
    test::WriteFile(File(),
                    "garbage before any key\n"
                    "[Software\\A]\r\n"
                    "Good=int:5\n"
                    "BadInt=int:5x\n"
                    "BadBin=bin:ABC\n"
                    "NoType=hello\n"
                    "Unknown=dword:1\n"
                    "[unclosed\n"
                    "Lost=str:x\n"
                    "[Software\\A]\n"
                    "Text=str:a%0Ab%zz\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\A", false));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Good", "Text"}));
    EXPECT_EQ(reg.ReadInteger("Good"), 5);
    EXPECT_EQ(reg.ReadString("Text"), "a\nb%zz");
    // Writing into a damaged file has to work as well, and the result must be readable by a new
    // object.
    reg.WriteInteger("Good", 6);
    EXPECT_TRUE(reg.Flush());
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\A", false));
    EXPECT_EQ(again.ReadInteger("Good"), 6);
}

TEST_F(Registry, AnUnreadableFileIsNeverOverwritten) {
    // Permission bits do not stop root, so the file would be readable and the test would check
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    fs::create_directories(File().parent_path());
    test::WriteFile(File(), "[K]\nV=int:1\n");
    ::chmod(File().c_str(), 0);
    TRegistry reg;
    // Opening still succeeds when the file cannot be read, so a program can run with settings that
    // live in memory. The failure shows when Flush returns false: writing then would replace
    // contents that were never seen.
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteInteger("V", 2);
    EXPECT_FALSE(reg.Flush());
    ::chmod(File().c_str(), 0600);
    // Read after the mode has been given back, since this process could not open the file before.
    // The value is still 1, not 2.
    EXPECT_EQ(test::ReadFile(File()), "[K]\nV=int:1\n");
}

// What the heap holds now, in bytes (large blocks are mapped apart).
size_t HeapInUse() {
    // uordblks counts the blocks in use inside the arenas and hblkhd those mapped on their own.
    // The figure is for the whole process, so only a difference between two readings says
    // anything.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(Registry, ADeepDamagedKeyPathCostsMemoryInProportionToItsLength) {
    // 5,000 levels: 10 KB of file. Every key above it held with its whole path took 50 MB.
    std::string path = "a";
    for (int level = 1; level < 5000; ++level) path += "\\a";
    fs::create_directories(File().parent_path());
    test::WriteFile(File(), "[" + path + "]\nDeep=int:1\n[Software\\Other]\nX=str:x\n");
    // Taken after the path and the file text were built, so that these strings are not counted as
    // memory of the registry.
    const size_t before = HeapInUse();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(path));
    // The min keeps the unsigned subtraction from wrapping when the heap has shrunk: with 500
    // before and 450 now it gives 450 - 450 = 0 and not a huge number.
    const size_t grown = HeapInUse() - std::min(before, HeapInUse());
    EXPECT_LT(grown, size_t{1} << 20) << "bytes held for a file of " << path.size() << " bytes";
    EXPECT_EQ(reg.ReadInteger("Deep"), 1);
    // The keys above it are there all the same.
    EXPECT_TRUE(reg.KeyExists("\\" + path.substr(0, 2001)));
    // The length 2001 is odd so that the cut falls after an a and not after a backslash: 1001
    // names and 1000 separators. Adding b changes the last name to ab, which does not exist at
    // that level.
    EXPECT_FALSE(reg.KeyExists("\\" + path.substr(0, 2001) + "b"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
    // The order ignores case: by byte value the capital S would come before a.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"a", "Software"}));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\a\\a"));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"a"});
    // A key that exists just because a deeper one was named holds no values of its own.
    EXPECT_TRUE(reg.GetValueNames().empty());
}

// The peak memory of a child process that starts with the settings file, in KB above the start.
long StartPeakKilobytes(const std::function<bool()>& start) {
    // The child measures itself and sends one long through the pipe. The result is -1 if the pipe,
    // the fork or the read failed, and -2 if start returned false or threw, so callers check for a
    // negative number before they compare.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        // ru_maxrss is a high-water mark that never falls, in KB on Linux. The difference between
        // the two readings is therefore what start added to the peak, even if it has freed that
        // memory again.
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        bool ok = false;
        try {
            ok = start();
        } catch (...) {
        }
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        long grown = ok ? after.ru_maxrss - before.ru_maxrss : -2;
        ssize_t written = ::write(pipeEnds[1], &grown, sizeof grown);
        ::_exit(written == sizeof grown ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its copy of the write end by now. If the child dies without writing,
    // the read ends with 0 bytes instead of blocking, and the result is -1.
    long grown = -1;
    if (pid < 0 || ::read(pipeEnds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    ::close(pipeEnds[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return grown;
}

TEST_F(Registry, AFileDamagedByAHugeLineCostsNoMoreThanWhatItStillHolds) {
    fs::create_directories(File().parent_path());
    {
        // The inner scope closes the stream, so the whole file is on disk before a child opens it.
        std::ofstream file(File(), std::ios::binary);
        file << "[Software\\A]\nBefore=int:1\n";
        const std::string garbage(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) file << garbage;  // 64 MB without a line break
        // After belongs to Software\A still, because a garbage line does not end the key. The 3 MB
        // of opening brackets are a key line that is never closed, and B behind them has to be
        // found all the same.
        file << "\nAfter=int:2\n" << std::string(3 << 20, '[') << "\n[Software\\B]\nB=int:3\n";
    }
    const long grown = StartPeakKilobytes([] {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly("Software\\A")) return false;
        const bool values = reg.ReadInteger("Before") == 1 && reg.ReadInteger("After") == 2;
        return values && reg.OpenKeyReadOnly("\\Software\\B") && reg.ReadInteger("B") == 3;
    });
    ASSERT_GE(grown, 0) << "the settings were not read";
    // The second run measures the same start without a file, which gives the cost that has nothing
    // to do with the file's size.
    fs::remove(File());
    const long none = StartPeakKilobytes([] {
        TRegistry reg;
        // Here the key must be missing, so a failed open is what counts as success.
        return !reg.OpenKeyReadOnly("Software\\A");
    });
    ASSERT_GE(none, 0);
    // The file is about 67 MB and the allowance 4 MB, so reading the huge line into memory, even
    // for a moment, would fail the test.
    EXPECT_LT(grown - none, 4 * 1024) << "KB more at start than without a file (" << grown << " against " << none << ")";
}

TEST_F(Registry, AKeyAboveOthersStaysWhenItsLastSubKeyGoes) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.CreateKey("Software\\Vellumcrag\\Tarnwick\\Settings\\Bars"));
        ASSERT_TRUE(reg.OpenKey("Software\\Vellumcrag\\Tarnwick", false));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumcrag\\Tarnwick");
        // Tarnwick was created on the way to Bars and has no values. With Settings gone nothing
        // below it implies its existence any more, so it has to be stored as a key in its own
        // right.
        EXPECT_TRUE(reg.DeleteKey("Settings"));
        EXPECT_FALSE(reg.HasSubKeys());
        reg.CloseKey();
    }
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("Software\\Vellumcrag\\Tarnwick"));
    EXPECT_FALSE(reg.KeyExists("Software\\Vellumcrag\\Tarnwick\\Settings"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\vellumcrag"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumcrag");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Tarnwick"});
}

TEST_F(Registry, ManyValuesInOneKeyTakeLinearTime) {
    using Clock = std::chrono::steady_clock;
    const int count = 40000;
    auto start = Clock::now();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        for (int i = 0; i < count; ++i) reg.WriteInteger("Value" + std::to_string(i), i);
        ASSERT_TRUE(reg.Flush());
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    long long sum = 0;
    // Looked up in another case than written, so the fast lookup has to ignore case too. The sum
    // must be 40000 * 39999 / 2 = 799,980,000.
    for (int i = 0; i < count; ++i) sum += reg.ReadInteger("VALUE" + std::to_string(i));
    EXPECT_EQ(sum, static_cast<long long>(count) * (count - 1) / 2);
    EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(count));
    // In alphabetical order index 7 would be Value10002.
    EXPECT_EQ(reg.GetValueNames()[7], "Value7");  // in the order they were made
    const double readAndWrite = std::chrono::duration<double>(Clock::now() - start).count();

    // Reading between writes, before the changes reach the file.
    start = Clock::now();
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Vellumcrag\\Other", true));
    for (int i = 0; i < 20000; ++i) {
        again.WriteString("Name" + std::to_string(i), "x");
        // Asked after each write and with changes still pending, so the lookup must keep up with
        // every write and cannot be rebuilt each time without going over the time limit.
        ASSERT_TRUE(again.ValueExists("name" + std::to_string(i)));
    }
    EXPECT_TRUE(again.DeleteValue("Name5"));
    EXPECT_FALSE(again.ValueExists("Name5"));
    EXPECT_EQ(again.GetValueNames().size(), 19999u);
    const double interleaved = std::chrono::duration<double>(Clock::now() - start).count();
    // A walk over the values for each value took seconds here.
    EXPECT_LT(readAndWrite, 2.0);
    EXPECT_LT(interleaved, 2.0);
}

TEST_F(Registry, AFolderThatCannotBeWrittenIsToldOnce) {
    // A file where the folder should be: it can be neither made nor written.
    test::WriteFile(dir_.path() / "blocked", "");
    // The parent of this folder is an ordinary file, so creating it fails for root too and the
    // test needs no skip.
    const fs::path folder = dir_.path() / "blocked" / "config";
    SetSettingsDirectory(folder);
    std::vector<fs::path> told;
    SetSettingsWriteFailureHandler([&told](const fs::path& f) { told.push_back(f); });
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("UndoRange", 5);
        // A lazy write reports failure through the result of Flush. Closing the key afterwards
        // does not throw, and the key can be opened again.
        EXPECT_FALSE(reg.Flush());
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteBool("AutoExpand", true);
        reg.CloseKey();
    }
    TRegistry other;
    ASSERT_TRUE(other.OpenKey(kKey, true));
    // With LazyWrite off there is no later moment to report the failure, so the write itself
    // throws.
    other.LazyWrite = false;
    EXPECT_THROW(other.WriteInteger("UndoRange", 6), ERegistryException);
    // Several attempts by two objects failed, but the handler ran once: that it was told is
    // remembered for the process and not for each object.
    EXPECT_EQ(told, std::vector<fs::path>{folder});

    // Installing the handler again starts over; writes that succeed tell nothing.
    SetSettingsWriteFailureHandler([&told](const fs::path& f) { told.push_back(f); });
    SetSettingsDirectory(dir_.path() / "config");
    TRegistry good;
    ASSERT_TRUE(good.OpenKey(kKey, true));
    good.WriteInteger("UndoRange", 7);
    EXPECT_TRUE(good.Flush());
    EXPECT_EQ(told.size(), 1u);
    // The handler refers to the local vector told, so it must not stay installed after the test
    // has returned.
    SetSettingsWriteFailureHandler(nullptr);
}

// Saves the three variables that decide the settings folder and puts them back, because the test
// changes the environment of the whole process.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"VELLUMCRAG_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* old = std::getenv(v);
            // The text is copied, since a later setenv may invalidate the pointer from getenv.
            // nullopt marks a variable that was not set, which is different from one set to an
            // empty text: TearDown unsets the first and restores the second.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        SetSettingsDirectory({});
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Goes from the weakest source to the strongest and leaves the weaker ones set, so each step shows
// that the new source wins over those before it.
TEST_F(SettingsFolder, OverrideThenEnvironmentThenXdgThenHome) {
    ::unsetenv("VELLUMCRAG_CONFIG_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SettingsDirectory(), fs::path("/home/someone/.config/vellumcrag"));
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the folder below HOME is used as if it were not
    // set.
    EXPECT_EQ(SettingsDirectory(), fs::path("/home/someone/.config/vellumcrag"));
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(SettingsDirectory(), fs::path("/xdg/vellumcrag"));
    ::setenv("VELLUMCRAG_CONFIG_DIR", "/env/dir", 1);
    // This variable names the folder itself. Nothing is appended to it, while vellumcrag is added
    // below XDG_CONFIG_HOME.
    EXPECT_EQ(SettingsDirectory(), fs::path("/env/dir"));
    SetSettingsDirectory("/set/by/test");
    EXPECT_EQ(SettingsDirectory(), fs::path("/set/by/test"));
    EXPECT_EQ(SettingsFilePath(), fs::path("/set/by/test/settings.ini"));
    SetSettingsDirectory({});
    // Clearing the override brings the environment back at once; the folder is worked out anew and
    // not remembered.
    EXPECT_EQ(SettingsDirectory(), fs::path("/env/dir"));
}

}  // namespace
}  // namespace vc

// Hosting where no window can be embedded (no X server): the system's desktop takes the modules'
// announcements for their windows, the module runs in a window of its own and is driven by the
// same messages. Also the desktop's process list and the version mark read from a program file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>

#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "suite/apppanel.h"
#include "suite/externalappform.h"
#include "suite/x11desktop.h"
#include "support/qtwait.h"
#include "support/testsupport.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

using test::PumpUntil;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

TEST(LinuxDesktop, ReadsTheVersionMarkAndListsProcesses) {
    TVersionNumber v;
    ASSERT_TRUE(ReadFileVersionMark(VC_HOSTPEER, v));
    EXPECT_EQ(v.ms, (2u << 16) + 1);
    EXPECT_EQ(v.ls, 0u);
    // A program without a mark has no version.
    EXPECT_FALSE(ReadFileVersionMark("/proc/self/exe", v));

    test::TempDir dir;
    // A mark cut by the end of a read chunk is still found; a mark with junk for a version is not.
    const fs::path cut = dir / "cut";
    {
        std::ofstream out(cut, std::ios::binary);
        out << std::string((1u << 20) - 10, 'x') << "VellumcragFileVersion:" << "0.8" << '\0';
    }
    ASSERT_TRUE(ReadFileVersionMark(cut.string(), v));
    EXPECT_EQ(v.ms, 8u);
    const fs::path junk = dir / "junk";
    std::ofstream(junk, std::ios::binary) << "VellumcragFileVersion:not a version" << '\0';
    EXPECT_FALSE(ReadFileVersionMark(junk.string(), v));

    TLinuxDesktop desktop;
    bool self = false;
    for (const TProcessItem& p : desktop.Processes())
        if (p.processId == getpid()) self = p.programFile == fs::canonical("/proc/self/exe").string();
    EXPECT_TRUE(self);
    EXPECT_EQ(desktop.ProgramFileOf(getpid()), fs::canonical("/proc/self/exe").string());
}

class OwnWindowHosting : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {Env("XDG_RUNTIME_DIR"), Env("DISPLAY")};
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        // An X server named beside a display that is not X (as in a Wayland session): the desktop
        // takes announcements for windows all the same.
        setenv("DISPLAY", ":0", 1);
        setenv("VC_HOSTPEER_LOG", log.c_str(), 1);
        SetUserInterface(&ui);
        program = files / "quillmere";
        fs::copy_file(VC_HOSTPEER, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all);
    }
    void TearDown() override {
        if (peerPid > 0) kill(static_cast<pid_t>(peerPid), SIGKILL);
        SetUserInterface(nullptr);
        unsetenv("VC_HOSTPEER_LOG");
        if (saved_.first.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", saved_.first.c_str(), 1);
        if (saved_.second.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", saved_.second.c_str(), 1);
    }
    long long Logged(const std::string& key) const {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key, 0) == 0) return line.size() > key.size() ? std::stoll(line.substr(key.size() + 1)) : 0;
        return -1;
    }

    test::TempDir runtime, files;
    fs::path log = runtime.path() / "peer.log";
    fs::path program;
    TScriptedUserInterface ui;
    long long peerPid = -1;
    std::pair<std::string, std::string> saved_;
};

TEST_F(OwnWindowHosting, ModuleRunsInItsOwnWindowDrivenByTheSameMessages) {
    TLinuxDesktop desktop;
    ASSERT_FALSE(desktop.HasX11());
    TSpectrumFile doc;
    NewTapeProgramHeader(doc, 3, 0, "prog", -1);
    doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
    int replaced = 0;
    {
        TExternalApplicationForm form(nullptr, ics_small, &desktop);
        form.OnBlockReplaced = [&] { ++replaced; };
        form.Prepare(program.string(), smQuillmere, 1, &doc);
        form.show();
        ASSERT_EQ(form.Monitor().Count(), 1) << (ui.messages.empty() ? "" : ui.messages[0]);
        // The ticks of the dialog's timer bind the announcement and send the block.
        ASSERT_TRUE(PumpUntil([&] { return Logged("block") == 3; }, 15000));
        EXPECT_TRUE(form.Monitor().Item(0).ownWindow);
        EXPECT_EQ(form.Panel()->Container(), nullptr);
        peerPid = Logged("pid");

        form.okbuttonClick();
        ASSERT_TRUE(PumpUntil([&] { return replaced == 1; }, 10000));
        EXPECT_EQ(doc.GetBlockDataString(1), RawBytes("\x00\x0a\x01!", 4));

        // Closing asks the module, which ends; the dialog follows.
        form.reject();
        EXPECT_TRUE(form.isVisible());
        ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 10000));
        EXPECT_EQ(Logged("close"), 0);
    }
    EXPECT_TRUE(ui.messages.empty());
    peerPid = -1;
}

}  // namespace
}  // namespace vc

// The hosting dialog over a scripted desktop, the hosted module played by an endpoint in this
// process: the block it is sent, the answers it may give (only its own, only records that read as
// blocks, length and CRC taken from the data), OK and close, and the time limit for a module that
// never shows up.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <cstring>
#include <sys/wait.h>
#include <sys/un.h>
#include <sys/socket.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QScreen>

#include "fakedesktop.h"
#include "model/crc32.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "model/userinterface.h"
#include "suite/apppanel.h"
#include "suite/externalappform.h"
#include "suite/suitetransport.h"
#include "support/testsupport.h"

namespace vc {
namespace {

const std::string Program = "/opt/vc/quillmere";

struct TReceived {
    int command = -1;
    int code = -1;
    std::string name;
    RawBytes data;
};

class HostingFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old) oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        SetUserInterface(&ui);
        KnownApplications().clear();
        ForbiddenWindows().clear();
        desktop.files.insert(Program);
        desktop.versions[Program] = {(2u << 16) + 1, 0};
        // The "started" module is this process, so the module endpoint below is its announcement.
        desktop.nextPid = getpid();
        module.OnMessage = [this](const SuiteMessage& m, const TSuiteAddress& reply) {
            if (tickWhileReceiving) form->MonitorTick();
            TReceived r;
            r.command = DecodeSuiteMessage(m, r.name, r.data, r.code);
            received.push_back(r);
            lastReply = reply;
        };

        NewTapeProgramHeader(doc, 3, 0, "prog", -1);
        doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
        form = std::make_unique<TExternalApplicationForm>(nullptr, ics_small, &desktop);
        form->OnBlockReplaced = [this] { ++replaced; };
        form->Prepare(Program, smQuillmere, 1, &doc);
    }
    void TearDown() override {
        form.reset();
        SetUserInterface(nullptr);
        KnownApplications().clear();
        ForbiddenWindows().clear();
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    // Shows the dialog, announces the module and shows its window: the block goes out.
    void Dock(bool announce = true) {
        form->show();
        ASSERT_EQ(form->Monitor().Count(), 1);
        if (announce) ASSERT_TRUE(module.Listen(smQuillmere, 1));
        desktop.AddWindow(0x500, getpid(), "Quillmere    ");
        form->MonitorTick();
    }
    static std::string Record(const TSpectrumFile& d, int row) { return d.GetBlockRecord(row); }

    test::TempDir runtime;
    TScriptedUserInterface ui;
    test::TFakeDesktop desktop;
    TSpectrumFile doc;
    TSuiteEndpoint module;
    std::vector<TReceived> received;
    TSuiteAddress lastReply;
    std::unique_ptr<TExternalApplicationForm> form;
    int replaced = 0;
    bool tickWhileReceiving = false;
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

TEST_F(HostingFormTest, StartsHostedSendsTheBlockAndTakesItsAnswers) {
    Dock();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit datablock with Quillmere..."));
    ASSERT_EQ(desktop.startArguments.size(), 1u);
    EXPECT_EQ(desktop.startArguments[0], std::vector<std::string>{"/ASDIALOG=YES"});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, scFirstItem);
    EXPECT_EQ(received[0].name, Record(doc, 1));
    EXPECT_EQ(received[0].data, RawBytes("\x00\x0a\x01", 3));
    EXPECT_EQ(lastReply, form->Address());

    // The answer claims a length and CRC of its own: both are taken from the data it carries.
    const RawBytes edited("\x00\x0a\x05\x00\xea\x41\x0d", 7);
    std::string record = received[0].name;
    SetField(record, 5, '\0', "2");
    SetField(record, 9, '\0', "DEADBEEF");
    ASSERT_TRUE(SendNamedDataToWindow(module.Address(), record, edited, false, form->Address()));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(doc.GetBlockDataString(1), edited);
    EXPECT_EQ(doc.GetLength(1), 7);
    EXPECT_EQ(GetField(Record(doc, 1), 9, '\0'), CRC32TextOf(edited));
    EXPECT_TRUE(doc.Modified);

    // Each accepted answer replaces the block again.
    form->okbuttonClick();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].command, scControlCode);
    EXPECT_EQ(received[1].code, ccAccept);
    const RawBytes again("\x00\x0a\x02\x00\xe7\x0d", 6);
    ASSERT_TRUE(SendNamedDataToWindow(module.Address(), record, again, false, form->Address()));
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(doc.GetBlockDataString(1), again);
}

TEST_F(HostingFormTest, TakesBlocksOnlyFromTheHostedModuleAndOnlyRecordsThatRead) {
    Dock();
    ASSERT_EQ(received.size(), 1u);
    const std::string before = Record(doc, 1);
    const RawBytes data("XYZ", 3);

    // Another program of the user's, sending as if it were the module.
    TSuiteEndpoint other;
    ASSERT_TRUE(other.Listen(-1, 0));
    ASSERT_TRUE(SendNamedDataToWindow(other.Address(), received[0].name, data, false, form->Address()));
    // The module's own answer with a record that is no block record.
    ASSERT_TRUE(SendNamedDataToWindow(module.Address(), std::string("junk\0\0\0", 7), data, false, form->Address()));
    // A further item or a control code is no answer either.
    ASSERT_TRUE(SendNamedDataToWindow(module.Address(), received[0].name, data, true, form->Address()));
    ASSERT_TRUE(SendControlCodeToWindow(module.Address(), form->Address(), ccAccept));

    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(Record(doc, 1), before);
    EXPECT_EQ(doc.GetBlockDataString(1), RawBytes("\x00\x0a\x01", 3));
}

TEST_F(HostingFormTest, TimerFiringWhileTheBlockIsSentFindsTheMonitorBetweenTicks) {
    // A send waits in an event loop of its own, where the dialog's timer fires.
    tickWhileReceiving = true;
    Dock();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(form->Monitor().Count(), 1);
    tickWhileReceiving = false;
    form->MonitorTick();
    EXPECT_EQ(received.size(), 1u) << "the block goes out once";
}

TEST_F(HostingFormTest, CloseAsksTheModuleAndEndsWhenItHasGone) {
    Dock();
    form->reject();
    EXPECT_TRUE(form->isVisible()) << "the module decides";
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].code, ccCloseRequest);
    // The module closes: its window goes, then its process.
    desktop.RemoveWindow(0x500);
    desktop.processes.erase(getpid());
    form->MonitorTick();
    form->MonitorTick();
    EXPECT_EQ(form->Monitor().Count(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(desktop.terminated.empty());
}

TEST_F(HostingFormTest, ModuleThatNeverShowsAWindowEndsTheWaitWithAMessage) {
    SetHostingTimeLimit(2);
    form->show();
    ASSERT_EQ(form->Monitor().Count(), 1);
    for (int i = 0; i < 3 && form->isVisible(); ++i) form->MonitorTick();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Quillmere did not answer in time!");
    EXPECT_EQ(desktop.terminated, std::vector<int64_t>{getpid()});
    SetHostingTimeLimit(30);
}

TEST_F(HostingFormTest, ModuleThatShowsAWindowButNeverAnnouncesItselfEndsTheWait) {
    SetHostingTimeLimit(2);
    Dock(false);
    EXPECT_TRUE(received.empty());
    for (int i = 0; i < 4 && form->isVisible(); ++i) form->MonitorTick();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Quillmere did not answer in time!");
    SetHostingTimeLimit(30);
}

TEST_F(HostingFormTest, DialogCanBeClosedWhileTheModuleIsStillStarting) {
    form->show();
    form->MonitorTick();
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Monitor().Count(), 0);
    EXPECT_EQ(desktop.terminated, std::vector<int64_t>{getpid()});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HostingFormTest, TheDialogKeepsTheRoomForTheModuleAtEverySize) {
    for (const Ticonscaling scaling : {ics_small, ics_medium, ics_large}) {
        SCOPED_TRACE(static_cast<int>(scaling));
        TExternalApplicationForm dialog(nullptr, scaling, &desktop);
        dialog.show();
        QCoreApplication::processEvents();
        // At least the designed 592 x 366 (less the buttons), not the buttons alone, and on the screen.
        const QSize room = dialog.Panel()->size();
        EXPECT_GE(room.width(), 592);
        EXPECT_GE(room.height(), 300);
        const QSize screen = dialog.screen()->availableGeometry().size();
        EXPECT_LE(dialog.width(), screen.width());
        EXPECT_LE(dialog.height(), screen.height());
        if (scaling != ics_small) EXPECT_GT(room.width(), 592) << "it grows with the scaling";
    }
}

TEST_F(HostingFormTest, UnknownModuleShowsTheMessageAndLeavesTheDialogClosable) {
    desktop.versions[Program] = {2u << 16, 0};
    form->show();
    EXPECT_EQ(form->Monitor().Count(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Illegal version of \"quillmere\""), std::string::npos);
    form->reject();
    EXPECT_FALSE(form->isVisible());
}

// A packet that names the hosted module's address as its reply address but comes from another
// process is not taken: the reply address is only what the packet says.
TEST_F(HostingFormTest, AnAnswerFromAnotherProcessIsIgnoredWhateverItsReplyAddress) {
    Dock();
    ASSERT_EQ(received.size(), 1u);
    const RawBytes forged("\x00\x0a\x03\x00\xe7\x0d\x0d", 7);
    const RawBytes packet =
        EncodeSuitePacket(MakeNamedDataMessage(received[0].name, forged, false), module.Address());
    const std::string target = form->Address();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls here: the process is a copy of a threaded one.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || target.size() >= sizeof address.sun_path) _exit(2);
        memcpy(address.sun_path, target.data(), target.size());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        if (write(fd, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) _exit(4);
        char ack = 0;
        _exit(read(fd, &ack, 1) == 1 ? 0 : 5);
    }
    int status = -1;
    QElapsedTimer clock;
    clock.start();
    while (waitpid(child, &status, WNOHANG) == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the packet was received and acknowledged";
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(doc.GetBlockDataString(1), RawBytes("\x00\x0a\x01", 3));

    // The same packet from the hosted process (this one, for the scripted desktop) is taken.
    ASSERT_TRUE(SendNamedDataToWindow(module.Address(), received[0].name, forged, false, form->Address()));
    EXPECT_EQ(replaced, 1);
}


}  // namespace
}  // namespace vc

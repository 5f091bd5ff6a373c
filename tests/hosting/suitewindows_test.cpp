// The windows of the suite's programs on an X server of the test's own: a send brings the
// receiver's window to the front, and a module's window that the hosting dialog lets go of goes
// back to where it stood before it was docked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWindow>

#include <filesystem>
#include <functional>

#include "controls/blocklistview.h"
#include "gui/tarnwick_fixture.h"
#include "hosting/xclient.h"
#include "model/newblocks.h"
#include "model/saferegistry.h"
#include "suite/apppanel.h"
#include "suite/externalappform.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"
#include "support/qtwait.h"
#include "tarnwick/exchange.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

using test::PumpUntil;

// Both tests look at windows through a second X connection, `x`, so they see what the server holds
// and not what Qt believes. The first test starts the peer itself through `StartPeer`; in the
// second the hosting dialog starts it. Either way the peer inherits the environment, so variables
// must be set before it starts.
class SuiteWindowsTest : public test::TarnwickFormsTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server (Xvfb)";
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        TarnwickFormsTest::SetUp();
        ASSERT_TRUE(x.Ok());
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp has skipped, so the platform check is repeated
        // here; without it the base TearDown would run with no base SetUp before it.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        peer.kill();
        peer.waitForFinished(3000);
        TarnwickFormsTest::TearDown();
        for (const char* name : {"VC_HOSTPEER_POS", "VC_HOSTPEER_KEEP", "VC_HOSTPEER_LOG"}) unsetenv(name);
        unsetenv("XDG_RUNTIME_DIR");
    }
    // The stand-in module (as Quillmere) in the variant, once it has announced its window.
    bool StartPeer(const fs::path& program, const QStringList& arguments, int variant, TModuleRecord& found) {
        peer.start(QString::fromStdString(program.string()), arguments);
        if (!peer.waitForStarted(5000)) return false;
        return PumpUntil([&] {
            for (const TModuleRecord& r : SuiteTransport().RunningModules())
                if (r.module == smQuillmere && r.variant == variant && r.windowId) {
                    found = r;
                    return true;
                }
            return false;
        });
    }

    test::TempDir runtime;
    test::TXClient x;
    QProcess peer;
};

TEST_F(SuiteWindowsTest, EverySendBringsTheReceiversWindowToTheFront) {
    TModuleRecord module;
    ASSERT_TRUE(StartPeer(VC_HOSTPEER, {}, 0, module));
    const auto peerWindow = static_cast<uint32_t>(module.windowId);
    W().show();
    const auto own = static_cast<uint32_t>(W().winId());
    ASSERT_TRUE(PumpUntil([&] { return W().windowHandle() && W().windowHandle()->isExposed(); }));
    // The condition is never true, so this just handles events for 300 ms; its result is ignored.
    PumpUntil([] { return false; }, 300);  // the window has settled where it shows
    // `StackIndex` counts from the bottom, so the larger index is the window in front. Both
    // windows must be direct children of the root: with -1 for each, neither wait could succeed.
    auto ownOnTop = [&] {
        x.Raise(own);
        return PumpUntil([&] { return x.StackIndex(own) > x.StackIndex(peerWindow); }, 3000);
    };
    auto peerOnTop = [&] { return PumpUntil([&] { return x.StackIndex(peerWindow) > x.StackIndex(own); }, 3000); };
    ASSERT_TRUE(ownOnTop());
    ASSERT_TRUE(SendControlCodeToModule(ExchangeAddress(W()), smQuillmere, ccAppendReceived, false));
    EXPECT_TRUE(peerOnTop()) << "found by its module";
    // The first send left the peer in front, so Tarnwick's window is raised again; otherwise the
    // second check would pass without the send doing anything.
    ASSERT_TRUE(ownOnTop());
    ASSERT_TRUE(SendControlCodeToWindow(ExchangeAddress(W()), module.address, ccAppendReceived));
    EXPECT_TRUE(peerOnTop()) << "sent to its window";
}

TEST_F(SuiteWindowsTest, AWindowLetGoOfAfterDockingGoesBackWhereItWas) {
    // The module stands at 300, 200 and does not close when asked (its user does not answer).
    const fs::path program = files / "quillmere";
    fs::copy_file(VC_HOSTPEER, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    // The peer reads both variables itself: it moves to 300, 200 before it shows, and with KEEP
    // set it logs a close request but does not quit.
    setenv("VC_HOSTPEER_POS", "300,200", 1);
    setenv("VC_HOSTPEER_KEEP", "1", 1);
    TSpectrumFile& doc = W().SpectrumFile();
    doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, false);
    SetHostingTimeLimit(1);
    // Let go of after the close request has passed its limit, and with the dialog going away.
    for (const bool closeRequest : {true, false}) {
        SCOPED_TRACE(closeRequest);
        // Kept outside the dialog's block, since the window and the process are still needed once
        // the dialog is gone.
        uint32_t window = 0;
        int64_t module = 0;
        {
            TExternalApplicationForm dialog(&W(), ics_small);
            dialog.Prepare(program.string(), smQuillmere, 0, &doc);
            dialog.show();
            // Docking and the announcement are separate events, so both are awaited before the
            // monitor's item is read.
            ASSERT_TRUE(
                PumpUntil([&] { return dialog.Panel()->Container() && !dialog.HostedAddress().empty(); }, 15000));
            window = static_cast<uint32_t>(dialog.Monitor().Item(0).window);
            module = dialog.Monitor().Item(0).processId;
            EXPECT_NE(x.Parent(window), x.Root()) << "docked";
            if (closeRequest) {
                // The first reject only asks the module to close. The two ticks, made by hand,
                // take the wait past the limit of 1, and the second reject then closes the dialog
                // and drops the module.
                dialog.reject();
                ASSERT_TRUE(dialog.isVisible()) << "asked, it stays";
                dialog.MonitorTick();
                dialog.MonitorTick();
                dialog.reject();
                EXPECT_FALSE(dialog.isVisible());
                EXPECT_EQ(dialog.Monitor().Count(), 0);
            }
        }
        // In the second pass nothing was rejected, so the dialog's destructor at the end of the
        // block is what releases the window.
        ASSERT_TRUE(PumpUntil([&] { return x.Parent(window) == x.Root(); }, 3000)) << "given back to the desktop";
        EXPECT_TRUE(PumpUntil([&] { return x.Viewable(window); }, 3000)) << "and shown";
        int left = 0, top = 0, width = 0, height = 0;
        EXPECT_TRUE(x.ScreenRect(window, left, top, width, height));
        EXPECT_EQ(left, 300);
        EXPECT_EQ(top, 200);
        // The size the peer gave itself, 320 by 240, must also survive the docking.
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        // The peer outlives the dialog, and `TearDown` kills only the process started by
        // `StartPeer`. The guard matters because `kill` with 0 or a negative id signals whole
        // groups of processes.
        if (module > 0) kill(static_cast<pid_t>(module), SIGKILL);
    }
    // The limit is not tied to one dialog, so it is raised again for whatever runs next.
    SetHostingTimeLimit(30);
}

}  // namespace
}  // namespace vc

// Tarnwick edits a BASIC block in the real Quillmere on an X server of the test's own: Quillmere,
// once started on its own and closed as a user closes it, has left its "Path" where Tarnwick looks;
// started hosted, it gets the block, a line of it is edited by keys typed into its window, and OK
// brings the program back into Tarnwick's block with the header's lengths following it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <filesystem>

#include "controls/blocklistview.h"
#include "gui/tarnwick_fixture.h"
#include "hosting/xclient.h"
#include "model/headerediting.h"
#include "model/newblocks.h"
#include "model/saferegistry.h"
#include "suite/externalappform.h"
#include "suite/suitemessaging.h"
#include "suite/suitetransport.h"

namespace vc {
namespace {

// 10 PRINT "A"
const RawBytes kProgram("\x00\x0a\x05\x00\xf5\x22\x41\x22\x0d", 9);
// 10 PRINT "HELLO"
const RawBytes kChanged("\x00\x0a\x09\x00\xf5\x22\x48\x45\x4c\x4c\x4f\x22\x0d", 13);

class QuillmereHostingTest : public test::TarnwickFormsTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server (Xvfb) to embed in";
        if (!std::filesystem::exists(VC_QUILLMERE)) GTEST_SKIP() << "Quillmere is not built";
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        TarnwickFormsTest::SetUp();
        // The program reads and writes its settings beside the test's, not the user's.
        setenv("VELLUMCRAG_CONFIG_DIR", settings.path().c_str(), 1);
        ASSERT_TRUE(x.Ok());
    }
    // The record of Quillmere's window once it has announced itself in the variant, or none.
    bool WaitForWindow(int variant, TModuleRecord& found, int milliseconds = 15000) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            for (const TModuleRecord& r : SuiteTransport().RunningModules())
                if (r.module == smQuillmere && r.variant == variant && r.windowId) {
                    found = r;
                    return true;
                }
            if (clock.elapsed() >= milliseconds) return false;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }
    void TearDown() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        TarnwickFormsTest::TearDown();
        unsetenv("VELLUMCRAG_CONFIG_DIR");
        unsetenv("XDG_RUNTIME_DIR");
    }
    test::TempDir runtime;
    test::TXClient x;
};

TEST_F(QuillmereHostingTest, AChangedLineComesBackIntoTheBlockAndItsHeader) {
    // Quillmere started on its own and closed with its window's close button.
    QProcess plain;
    plain.start(QStringLiteral(VC_QUILLMERE), {});
    ASSERT_TRUE(plain.waitForStarted(5000));
    TModuleRecord own;
    ASSERT_TRUE(WaitForWindow(0, own)) << "Quillmere announced its window";
    std::string path;
    EXPECT_FALSE(GetModuleExePath(smQuillmere, path)) << "no path before it has closed";
    x.CloseWindow(static_cast<uint32_t>(own.windowId));
    ASSERT_TRUE(plain.waitForFinished(10000)) << "the close button ends Quillmere";
    ASSERT_TRUE(GetModuleExePath(smQuillmere, path));
    EXPECT_TRUE(std::filesystem::equivalent(path, VC_QUILLMERE)) << path;

    TSpectrumFile& doc = W().SpectrumFile();
    ASSERT_TRUE(NewTapeProgramHeader(doc, 9, 0, "prog", -1));
    doc.AddDataBlock(programblock, kProgram, 9, -1, true);
    W().BlocksListView()->SetSelectedFlags({false, true}, 2);
    W().setbuttonstates();
    QAction* edit = W().Action(QStringLiteral("EditQuillmereAction"));
    ASSERT_TRUE(edit->isEnabled());

    int phase = 0;
    TModuleRecord hosted;
    int dialogLevel = -1;
    QElapsedTimer overall;
    overall.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<TExternalApplicationForm*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (overall.elapsed() > 40000) {
            dialog->Monitor().Count() > 0 ? (void)kill(static_cast<pid_t>(dialog->Monitor().Item(0).processId), SIGKILL)
                                          : (void)0;
            dialog->done(0);
            return;
        }
        // The dialog's own loop: a poll inside a send of the dialog (its loop one deeper) comes
        // before the module has the block.
        if (dialogLevel < 0) dialogLevel = QThread::currentThread()->loopLevel();
        if (phase == 0 && !dialog->HostedAddress().empty() && QThread::currentThread()->loopLevel() == dialogLevel &&
            WaitForWindow(1, hosted, 0)) {
            // The line is edited in Quillmere's window: "A" between the quotes becomes "HELLO";
            // once its window shows the change, Quillmere has taken the keys.
            const auto window = static_cast<uint32_t>(hosted.windowId);
            const std::string before = x.Image(window);
            x.TypeKey(window, test::XkEnd);
            x.TypeKey(window, test::XkLeft);
            x.TypeKey(window, test::XkBackSpace);
            x.TypeText(window, "HELLO");
            EXPECT_TRUE(x.WaitForRepaint(window, before, 10000));
            dialog->okbuttonClick();
            phase = 2;
        }
    });
    poll.start();
    edit->trigger();
    poll.stop();

    ASSERT_EQ(phase, 2) << "Quillmere announced itself to the dialog";
    EXPECT_EQ(doc.GetBlockType(1), programblock);
    EXPECT_EQ(doc.GetBlockDataString(1), kChanged);
    EXPECT_EQ(doc.GetLength(1), 13);
    int prog = 0, vars = 0;
    ASSERT_TRUE(GetProgramHeaderLengths(doc, 0, prog, vars));
    EXPECT_EQ(prog, 13);
    EXPECT_EQ(vars, 0);
    EXPECT_LT(overall.elapsed(), 40000) << "the dialog closed when Quillmere did";
    RecordProperty("hosted_round_trip_ms", static_cast<int>(overall.elapsed()));
}

}  // namespace
}  // namespace vc

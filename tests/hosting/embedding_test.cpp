// Tarnwick edits a block in a hosted module on a real X server: the stand-in module is started
// from its "Path" with "/ASDIALOG=YES", its window is embedded in the hosting dialog, it gets the
// block, OK brings the edited block back into the document, and killing the module closes the
// dialog within about two seconds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "controls/blocklistview.h"
#include "gui/tarnwick_fixture.h"
#include "model/newblocks.h"
#include "model/saferegistry.h"
#include "suite/apppanel.h"
#include "suite/externalappform.h"
#include "suite/suitemessaging.h"
#include "suite/x11desktop.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// Exercises Tarnwick's edit actions for hosted modules, first with a real child process and then
// without one. In the embedding test, triggering the action blocks in the modal dialog, so a 50 ms
// timer does the work from inside that dialog's event loop and moves through phases. The child
// reports its pid, its window and the block it got through a log file named in the environment,
// which must be set before the child starts. The later tests check which actions are offered for a
// block and what happens when no known program is found.
class EmbeddingTest : public test::TarnwickFormsTest {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is. TearDown
        // therefore repeats this check, so that it does not undo a setup that was not made.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server (Xvfb) to embed in";
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        if (old) oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        chmod(runtime.path().c_str(), 0700);
        setenv("VC_HOSTPEER_LOG", log.c_str(), 1);
        TarnwickFormsTest::SetUp();
        // The known program file name of the module.
        program = files / "quillmere";
        fs::copy_file(VC_HOSTPEER, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all);
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey(GetModuleBaseKey(smQuillmere, 0), true));
        reg.WriteString("Path", program.string());
    }
    void TearDown() override {
        // The test for a positive number matters: peerPid starts at -1, and kill with -1 would
        // signal every process the user is allowed to signal.
        if (peerPid > 0) kill(static_cast<pid_t>(peerPid), SIGKILL);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        TarnwickFormsTest::TearDown();
        unsetenv("VC_HOSTPEER_LOG");
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    // The value logged as "key N", or -1.
    long long Logged(const std::string& key) const {
        // The log is opened anew at each call because the peer writes to it while the test polls.
        // A missing file or key gives -1, and the first matching line wins. The space after the
        // key keeps "pid" from matching a longer key.
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + " ", 0) == 0) return std::stoll(line.substr(key.size() + 1));
        return -1;
    }
    bool LoggedLine(const std::string& text) const {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line == text) return true;
        return false;
    }

    test::TempDir runtime;
    // Initialized from runtime, so it must stay declared after it.
    fs::path log = runtime.path() / "peer.log";
    fs::path program;
    long long peerPid = -1;
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

TEST_F(EmbeddingTest, ModuleWindowIsEmbeddedEditsTheBlockAndItsEndClosesTheDialog) {
    TSpectrumFile& doc = W().SpectrumFile();
    NewTapeProgramHeader(doc, 3, 0, "prog", -1);
    doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
    W().BlocksListView()->SetSelectedFlags({false, true}, 2);
    W().setbuttonstates();
    QAction* edit = W().Action(QStringLiteral("EditQuillmereAction"));
    ASSERT_TRUE(edit->isVisible());
    ASSERT_TRUE(edit->isEnabled());

    // The phases run 0, 3, 1, 2: wait for the module and check its placement, check the resize and
    // press OK, wait for the edited block and kill the module, then wait for the dialog to close.
    int phase = 0;
    bool embedded = false, insideDialog = false, placedBelowCaption = false, followsResize = false;
    std::string caption;
    QElapsedTimer sinceKill, overall;
    overall.start();
    qint64 closedAfter = -1;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<TExternalApplicationForm*>(QApplication::activeModalWidget());
        if (overall.elapsed() > 30000) {
            // Give up without hanging the run.
            if (peerPid <= 0) peerPid = Logged("pid");
            if (peerPid > 0) kill(static_cast<pid_t>(peerPid), SIGKILL);
            if (dialog) dialog->done(0);
            return;
        }
        if (!dialog) return;
        // All of this must hold before the checks: the window is embedded, the peer has logged a
        // block of 3 bytes, which is the length of the one sent, and the module's address is
        // known.
        if (phase == 0 && dialog->Panel()->Container() && Logged("block") == 3 && !dialog->HostedAddress().empty()) {
            embedded = true;
            peerPid = Logged("pid");
            const long long window = Logged("window");
            for (const TDesktopWindow& w : LinuxDesktop().EnumerateWindows(dialog->winId()))
                if (static_cast<long long>(w.window) == window && w.hasParent && w.processId == peerPid)
                    insideDialog = true;
            // Below the caption the panel shows, as wide as the panel.
            const QRect placed = dialog->Panel()->Container()->geometry();
            const int top = std::max(16, dialog->Panel()->FontPixelHeight() + 4);
            placedBelowCaption = placed.top() == top && placed.width() == dialog->Panel()->InnerPanel()->width();
            caption = dialog->Panel()->Text().toStdString();
            // The new size is checked at a later poll, so that the event loop can first pass the
            // resize on to the panel and the embedded window.
            dialog->resize(dialog->width() + 100, dialog->height() + 50);
            phase = 3;
        } else if (phase == 3) {
            followsResize = dialog->Panel()->Container()->width() == dialog->Panel()->InnerPanel()->width() &&
                            dialog->Panel()->Container()->geometry().bottom() ==
                                dialog->Panel()->InnerPanel()->rect().bottom();
            dialog->okbuttonClick();
            phase = 1;
        } else if (phase == 1 && doc.GetBlockDataString(1) == RawBytes("\x00\x0a\x01!", 4)) {
            // The peer has answered with the three bytes sent plus "!". It is killed instead of
            // closed, so the dialog has to notice the end by itself.
            kill(static_cast<pid_t>(peerPid), SIGKILL);
            sinceKill.start();
            phase = 2;
        }
    });
    poll.start();
    edit->trigger();
    // The clock runs only if the module was killed in phase 1. After the 30-second way out
    // closedAfter stays -1, and the checks below fail.
    if (sinceKill.isValid()) closedAfter = sinceKill.elapsed();
    poll.stop();

    EXPECT_TRUE(embedded);
    EXPECT_TRUE(insideDialog) << "the module's window lies below the dialog's";
    EXPECT_TRUE(placedBelowCaption);
    EXPECT_TRUE(followsResize);
    EXPECT_EQ(caption, "Quillmere    [peer]");
    EXPECT_TRUE(LoggedLine("accept"));
    ASSERT_EQ(phase, 2) << "the edited block came back";
    EXPECT_EQ(doc.GetLength(1), 4) << "length taken from the data";
    EXPECT_TRUE(doc.Modified);
    EXPECT_GE(closedAfter, 0);
    EXPECT_LT(closedAfter, 3000) << "the dialog closes about two ticks after the module has gone";
    RecordProperty("closed_after_ms", static_cast<int>(closedAfter));
    // The process has gone and its number may be given to another one, so TearDown must not signal
    // it.
    peerPid = -1;
    // One undo brings the block from before the edit back.
    W().Undo();
    EXPECT_EQ(doc.GetBlockDataString(1), RawBytes("\x00\x0a\x01", 3));
}

class TarnwickHostingActions : public test::TarnwickFormsTest {
protected:
    bool Visible(const char* name) { return W().Action(QString::fromLatin1(name))->isVisible(); }
    // Selects exactly one block; row must be below BlockCount. The actions' state is refreshed by
    // setbuttonstates, so Visible is to be asked after this call.
    void Select(int row) {
        std::vector<bool> flags(static_cast<size_t>(W().SpectrumFile().BlockCount()), false);
        flags[static_cast<size_t>(row)] = true;
        W().BlocksListView()->SetSelectedFlags(flags, static_cast<int>(flags.size()));
        W().setbuttonstates();
    }
};

TEST_F(TarnwickHostingActions, EachModuleIsOfferedForTheBlocksItEdits) {
    TSpectrumFile& doc = W().SpectrumFile();
    NewTapeProgramHeader(doc, 3, 0, "prog", -1);
    doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
    doc.AddDataBlock(screensblock, RawBytes(6912, '\0'), 6912, -1, false);
    struct Case {
        int row;
        bool quillmere, dapplewisp, forgewright;
    };
    // Row 0 is the header, which no module edits. Row 1, the program block, is offered to
    // Quillmere and Forgewright, and row 2, the screen, to Dapplewisp and Forgewright.
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, true}, Case{2, false, true, true}}) {
        Select(c.row);
        EXPECT_EQ(Visible("EditQuillmereAction"), c.quillmere) << c.row;
        EXPECT_EQ(Visible("EditDapplewispAction"), c.dapplewisp) << c.row;
        EXPECT_EQ(Visible("EditForgewrightAction"), c.forgewright) << c.row;
    }
}

TEST_F(TarnwickHostingActions, ModuleWithoutAKnownProgramIsReportedAndNothingChanges) {
    TSpectrumFile& doc = W().SpectrumFile();
    NewTapeProgramHeader(doc, 3, 0, "prog", -1);
    doc.AddDataBlock(programblock, RawBytes("\x00\x0a\x01", 3), 3, -1, true);
    doc.SetModified(false);
    Select(1);
    // Adding the blocks above may already have made undo available, so the state before the action
    // is kept and compared instead of expecting a fixed value.
    const bool couldUndo = W().Action(QStringLiteral("EditUndoAction"))->isEnabled();
    W().Action(QStringLiteral("EditQuillmereAction"))->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("This function needs Quillmere on your system.\r\n", 0), 0u);
    EXPECT_FALSE(doc.Modified);
    W().setbuttonstates();
    EXPECT_EQ(W().Action(QStringLiteral("EditUndoAction"))->isEnabled(), couldUndo);
}

}  // namespace
}  // namespace vc

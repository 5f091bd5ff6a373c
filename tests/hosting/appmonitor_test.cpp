// The application monitor over scripted ticks: identification of known programs with their
// version rule and messages, binding a started process to its window, docking and placement,
// splash windows, forbidden and tool windows, and the purge of programs that have ended.
#include <gtest/gtest.h>

#include "fakedesktop.h"
#include "model/userinterface.h"
#include "suite/appmonitor.h"
#include "suite/externalappform.h"

namespace vc {
namespace {

using test::TFakeDesktop;
using test::TFakePanel;

// Drives the application monitor by hand over a fake desktop and panel, so no real window or
// process takes part. Most tests start the program, change the desktop's windows and processes,
// call Tick and then check what the callbacks and the panel recorded. The monitor sees a change at
// the following Tick, so the order of the two matters. The lists of known applications and
// forbidden windows are shared by the whole process, which is why they are cleared before and
// after use. Identification, default entries and file masks are checked through free functions,
// without a running program.
const std::string Program = "/opt/vc/quillmere";

// Builds a dockable entry that the tests then vary. A version holds the major number in the upper
// 16 bits and the minor in the lower: (2 << 16) + 1 is 131073 and appears as 2.1 in the messages.
Tknownapp Quillmere(const std::string& op = ">=", uint32_t version = (2u << 16) + 1) {
    Tknownapp app;
    app.name = "Quillmere";
    app.versionOperator = op;
    app.version = {version, 0};
    app.kind = kaDockable;
    app.captionInPanel = true;
    app.files = "quillmere";
    return app;
}

class MonitorTest : public ::testing::Test {
protected:
    // The program gets exactly the minimum version, 2.1, so it passes the >= rule until a test
    // overrides it. The callbacks keep window handles in docking order, so a second docking shows
    // up as a second element.
    void SetUp() override {
        KnownApplications().clear();
        ForbiddenWindows().clear();
        AddKnownApplication(Quillmere());
        desktop.files.insert(Program);
        desktop.versions[Program] = {(2u << 16) + 1, 0};
        monitor.OnDocked = [this](TApplicationItem& item) { docked.push_back(item.window); };
        monitor.OnItemRemoved = [this](TApplicationItem&) { ++removed; };
    }
    void TearDown() override {
        KnownApplications().clear();
        ForbiddenWindows().clear();
    }
    // The fake hands out nextPid and then raises it, so the process just started is nextPid - 1,
    // which is 4000 for a test's first start. ASSERT_TRUE cannot be used here, as it needs a
    // function that returns void.
    int64_t Start() {
        EXPECT_TRUE(monitor.StartApplication("Quillmere", Program, {"/ASDIALOG=YES"}, &panel, true, false));
        return desktop.nextPid - 1;
    }

    TFakeDesktop desktop;
    TFakePanel panel;
    TApplicationMonitor monitor{desktop, 0};
    std::vector<TWindowHandle> docked;
    int removed = 0;
};

TEST_F(MonitorTest, IdentifiesKnownProgramsByMaskNameFilesSizeAndVersion) {
    struct Case {
        const char* what;
        std::string file;
        Tknownapp app;
        bool hasVersion;
        uint32_t version;
        int expected;
        std::string message;
    };
    Tknownapp extraFile = Quillmere();
    // The part after the semicolon names a further file. The case's desktop holds just the program
    // file, so quillmere.chr is missing and the result is kaUnknown although name and version fit.
    extraFile.files = "quill*;quillmere.chr";
    Tknownapp anyVersion = Quillmere("? ");
    // The length is given explicitly because a literal made of NUL characters would end at the
    // first one and give an empty string instead of two characters.
    Tknownapp noRule = Quillmere(std::string(2, '\0'));
    Tknownapp unsupported = Quillmere();
    unsupported.kind = kaNotSupported;
    unsupported.reason = "Too old.";
    Tknownapp external = Quillmere();
    external.kind = kaExternal;
    const uint32_t v21 = (2u << 16) + 1, v20 = 2u << 16;
    const std::vector<Case> cases = {
        {"matching", Program, Quillmere(), true, v21, kaDockable, ""},
        {"another file name passes no mask, whatever its version", "/opt/vc/quillcopy", Quillmere(), true, v21,
         kaUnknown, "\"quillcopy\" is not a known application\r\nor not all necessary files are present!"},
        {"version 2.0 against >= 2.1", Program, Quillmere(), true, v20, kaBadVersion,
         "Illegal version of \"quillmere\".\r\nPlease try to download a newer version (minimum 2.1)!"},
        {"no version at all against >= 2.1", Program, Quillmere(), false, 0, kaBadVersion,
         "Illegal version of \"quillmere\".\r\nPlease try to download a newer version (minimum 2.1)!"},
        {"\"? \" takes a program without version", Program, anyVersion, false, 0, kaDockable, ""},
        {"no rule takes any", Program, noRule, false, 0, kaDockable, ""},
        {"a file that must lie beside it is missing", Program, extraFile, true, v21, kaUnknown,
         "\"quillmere\" is not a known application\r\nor not all necessary files are present!"},
        {"not supported, with its reason", Program, unsupported, true, v21, kaNotSupported,
         "\"Quillmere\" is not supported by Vellumcrag!\r\nReason: Too old."},
        {"external only, docking asked", Program, external, true, v21, kaExternal,
         "\"Quillmere\" cannot be executed in a panel!\r\nBut you may start it as an external application."},
        {"missing program file", "/opt/vc/nowhere/quillmere", Quillmere(), true, v21, kaFileMissing,
         "EXE file not found!"},
    };
    for (const Case& c : cases) {
        KnownApplications().clear();
        AddKnownApplication(c.app);
        TFakeDesktop d;
        if (c.file.find("nowhere") == std::string::npos) d.files.insert(c.file);
        // Without an entry FileVersion returns false. The >= rule then answers kaBadVersion, as it
        // does for 2.0, while "? " and the two NUL characters let the program pass.
        if (c.hasVersion) d.versions[c.file] = {c.version, 0};
        int index = -1;
        TVersionNumber version, minimum;
        const int result = IdentifyKnownApplication(d, "Quillmere", c.file, index, version, minimum);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(IdentificationMessage(result, c.file, index, minimum, true), c.message) << c.what;
    }
    // The requested name must be the entry's.
    KnownApplications().clear();
    AddKnownApplication(Quillmere());
    int index = -1;
    TVersionNumber version, minimum;
    EXPECT_EQ(IdentifyKnownApplication(desktop, "Dapplewisp", Program, index, version, minimum), kaUnknown);
}

TEST_F(MonitorTest, UnknownProgramIsReportedAndNotStarted) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    desktop.versions[Program] = {2u << 16, 0};
    EXPECT_FALSE(monitor.StartApplication("Quillmere", Program, {}, &panel, true, false));
    EXPECT_EQ(monitor.Count(), 0);
    // The fake records the arguments of each successful start, so an empty list shows that the
    // refusal came before a process was started.
    EXPECT_TRUE(desktop.startArguments.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("minimum 2.1"), std::string::npos);
    EXPECT_FALSE(monitor.TimerEnabled());
}

TEST_F(MonitorTest, WaitsCountingSecondsThenDocksTheWindowBelowTheCaption) {
    const int64_t pid = Start();
    ASSERT_EQ(monitor.Count(), 1);
    EXPECT_EQ(desktop.startArguments[0], std::vector<std::string>{"/ASDIALOG=YES"});
    EXPECT_TRUE(monitor.TimerEnabled());
    // Seconds are counted in ticks: the start itself shows 1 and each waiting tick adds one, so
    // two ticks give 3.
    EXPECT_EQ(panel.text, "Loading Quillmere (1 sec.) ...");
    monitor.Tick();
    monitor.Tick();
    EXPECT_EQ(panel.text, "Loading Quillmere (3 sec.) ...");
    EXPECT_TRUE(docked.empty());

    // A window of another process is not taken.
    desktop.processes[77] = "/usr/bin/other";
    desktop.AddWindow(0x77, 77, "Other");
    monitor.Tick();
    EXPECT_TRUE(docked.empty());

    desktop.AddWindow(0x500, pid, "Quillmere    [program]");
    monitor.Tick();
    ASSERT_EQ(docked, std::vector<TWindowHandle>{0x500});
    TApplicationItem& item = monitor.Item(0);
    EXPECT_TRUE(item.docked);
    EXPECT_EQ(item.state, 1);
    EXPECT_EQ(panel.embedded, 0x500u);
    // 11-pixel font: at least 16 below the top.
    EXPECT_EQ(panel.window, (TWindowRect{0, 16, 400, 284}));
    EXPECT_EQ(panel.text, "Quillmere    [program]");
    EXPECT_EQ(panel.look, TPanelLook::inactiveCaption);
    EXPECT_EQ(monitor.FindByPanel(&panel), &item);

    // 20 pixels: 24 below.
    panel.fontHeight = 20;
    // Until now the foreground was 0, hence the inactive caption above. Naming the docked window's
    // handle here is what turns the caption active.
    desktop.foreground = 0x500;
    monitor.RepositionAll(true, false);
    // The strip for the caption is the larger of 16 and the font height plus 4. A height of 11
    // gives 15 and so 16, while 20 gives 24; of the 300 pixels of the client area 284 and 276
    // remain for the window.
    EXPECT_EQ(panel.window, (TWindowRect{0, 24, 400, 276}));
    EXPECT_EQ(panel.look, TPanelLook::activeCaption);

    // Further ticks leave it docked once.
    monitor.Tick();
    EXPECT_EQ(docked.size(), 1u);
    EXPECT_EQ(panel.embeds, 1);
}

TEST_F(MonitorTest, WindowNotYetUsableIsDockedAtALaterTick) {
    const int64_t pid = Start();
    TDesktopWindow& w = desktop.AddWindow(0x600, pid, "Quillmere    ", "quillmere", 0, 0);
    (void)w;
    monitor.Tick();
    EXPECT_TRUE(docked.empty());
    desktop.windows.back().width = 300;
    desktop.windows.back().height = 200;
    monitor.Tick();
    EXPECT_EQ(docked, std::vector<TWindowHandle>{0x600});

    // Where the panel refuses the window, it stays waiting and is tried again.
    TFakePanel refusing;
    // This panel belongs to the test body and dies before the fixture's monitor. PanelDestroyed at
    // the end is therefore needed, or the monitor would be left with an item for a panel that no
    // longer exists.
    refusing.embedFails = true;
    ASSERT_TRUE(monitor.StartApplication("Quillmere", Program, {}, &refusing, false, false));
    const int64_t second = desktop.nextPid - 1;
    desktop.AddWindow(0x601, second, "Quillmere    ");
    monitor.Tick();
    monitor.Tick();
    EXPECT_EQ(docked.size(), 1u);
    refusing.embedFails = false;
    monitor.Tick();
    EXPECT_EQ(docked.size(), 2u);
    EXPECT_EQ(refusing.embedded, 0x601u);
    // A panel that goes takes its item along, giving the window back.
    monitor.PanelDestroyed(&refusing);
    EXPECT_EQ(monitor.Count(), 1);
    EXPECT_EQ(refusing.releasedAlive, 1);
}

// RemoveWindow leaves the process listed, which separates this case from a program that has ended.
// Both window changes come before one tick, so that tick finds the old handle gone and binds the
// same item to the new one.
TEST_F(MonitorTest, SplashWindowIsReplacedByTheMainWindow) {
    const int64_t pid = Start();
    desktop.AddWindow(0x700, pid, "splash");
    monitor.Tick();
    ASSERT_EQ(docked, std::vector<TWindowHandle>{0x700});
    // The splash goes while the main window comes: the process lives on.
    desktop.RemoveWindow(0x700);
    desktop.AddWindow(0x701, pid, "Quillmere    ");
    monitor.Tick();
    ASSERT_EQ(monitor.Count(), 1);
    EXPECT_EQ(monitor.Item(0).window, 0x701u);
    EXPECT_TRUE(monitor.Item(0).docked);
    EXPECT_EQ(panel.embedded, 0x701u);
    EXPECT_EQ(removed, 0);
}

TEST_F(MonitorTest, FloatingToolbarsAndToolWindowsAreNeverDocked) {
    AddDefaultApplications();
    const int64_t pid = Start();
    desktop.AddWindow(0x800, pid, "Bars", "TTBFloatingWindowParent");
    // AddWindow returns a reference into the vector, so the flag is set at once, before a further
    // AddWindow can move the entries.
    desktop.AddWindow(0x801, pid, "Tools").toolWindow = true;
    monitor.Tick();
    monitor.Tick();
    EXPECT_TRUE(docked.empty());
    desktop.AddWindow(0x802, pid, "Quillmere    ");
    monitor.Tick();
    EXPECT_EQ(docked, std::vector<TWindowHandle>{0x802});
}

TEST_F(MonitorTest, DockedProgramThatEndsIsPurgedAtTheSecondTick) {
    const int64_t pid = Start();
    desktop.AddWindow(0x900, pid, "Quillmere    ");
    monitor.Tick();
    ASSERT_EQ(docked.size(), 1u);
    desktop.EndProcess(pid);
    monitor.Tick();
    EXPECT_EQ(monitor.Count(), 1) << "the first tick only counts";
    EXPECT_EQ(removed, 0);
    monitor.Tick();
    EXPECT_EQ(monitor.Count(), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(panel.releases, 1);
    EXPECT_EQ(panel.releasedAlive, 0) << "a window that has gone is not given back";
    EXPECT_FALSE(monitor.TimerEnabled());
    EXPECT_EQ(panel.text, "");
}

// Where the panel cannot embed, the window is still reported through OnDocked, but docked stays
// false and ownWindow is true. Once its window has closed, such an item goes at the first tick,
// without the extra counting tick of a docked program whose process ended.
TEST_F(MonitorTest, ProgramInItsOwnWindowEndsWithItsWindow) {
    panel.canEmbed = false;
    const int64_t pid = Start();
    desktop.AddWindow(0xA00, pid, "Quillmere    ");
    monitor.Tick();
    ASSERT_EQ(docked, std::vector<TWindowHandle>{0xA00});
    EXPECT_FALSE(monitor.Item(0).docked);
    EXPECT_TRUE(monitor.Item(0).ownWindow);
    EXPECT_EQ(panel.embeds, 0);
    // Its only window closes while the process still runs: the item goes at once.
    desktop.RemoveWindow(0xA00);
    monitor.Tick();
    EXPECT_EQ(monitor.Count(), 0);
    EXPECT_EQ(removed, 1);
}

// No window was ever bound to this item, so its end can be noticed from the process alone; two
// ticks are enough to purge it.
TEST_F(MonitorTest, WaitingProgramThatNeverShowsAWindowIsPurgedWhenItEnds) {
    const int64_t pid = Start();
    monitor.Tick();
    desktop.EndProcess(pid);
    monitor.Tick();
    monitor.Tick();
    EXPECT_EQ(monitor.Count(), 0);
    EXPECT_EQ(removed, 1);
}

TEST(DefaultApplications, AreAddedOnceHoweverOftenTheDialogIsMade) {
    KnownApplications().clear();
    ForbiddenWindows().clear();
    AddDefaultApplications();
    AddDefaultApplications();
    AddDefaultApplications();
    ASSERT_EQ(KnownApplications().size(), 3u);
    EXPECT_EQ(ForbiddenWindows().size(), 1u);
    EXPECT_EQ(KnownApplications()[0].name, "Quillmere");
    EXPECT_EQ(KnownApplications()[1].version.ms, (2u << 16) + 2);
    // With the major number in the upper 16 bits, 8 means version 0.8, and (2 << 16) + 2 above
    // means 2.2.
    EXPECT_EQ(KnownApplications()[2].version.ms, 8u);
    EXPECT_EQ(DefaultAppIndexOfModule(smForgewright), 2);
    EXPECT_EQ(DefaultAppIndexOfModule(smTarnwick), -1);
    EXPECT_TRUE(IsForbiddenWindow("/any/program", "any caption", "ttbfloatingwindowparent"));
    EXPECT_FALSE(IsForbiddenWindow("/any/program", "any caption", "quillmere"));
    KnownApplications().clear();
    ForbiddenWindows().clear();
}

TEST(FileMask, MatchesNamePartWithoutRegardToCase) {
    EXPECT_TRUE(MatchesFileMask("/a/b/Quillmere", "quillmere"));
    EXPECT_FALSE(MatchesFileMask("/a/b/quillmere2", "quillmere"));
    EXPECT_TRUE(MatchesFileMask("/a/quill-2.1", "quill*"));
    EXPECT_TRUE(MatchesFileMask("/a/x.EXE", "*.exe"));
    // The text before and after the star may not share characters: "ab" uses up its b for the
    // prefix and has none left for the end, so the shortest match is "abb".
    EXPECT_FALSE(MatchesFileMask("/a/ab", "ab*b"));
}

}  // namespace
}  // namespace vc

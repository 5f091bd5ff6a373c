// Run file: placeholders, the table per extension, its settings and the program started with its
// arguments, without a shell.
#include <gtest/gtest.h>

#include <QToolButton>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "suite/runfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

namespace fs = std::filesystem;

// Checks how a file is handed to the program that runs it, from the table of programs per
// extension to the started process. The table picks a row by extension, fills its placeholders
// from the program's and the file's paths and splits the parameters into arguments; the
// association lookup supplies the program of the standard row. The settings page edits the same
// kind of table, and its rows are read back from the settings. The settings folder and the lookup
// outlast a test, so the fixture starts with a folder of its own and resets both afterwards.
class RunFile : public testing::Test {
protected:
    void SetUp() override { SetSettingsDirectory(settings.path()); }
    void TearDown() override {
        // A test's lookup can hold references to its local variables, so it must not stay
        // installed once the test body has ended.
        SetAssociationLookup(nullptr);
        SetSettingsDirectory({});
    }
    test::TempDir settings;
    test::TempDir files;
};

// Token names match in any case, and an unknown or unclosed token stays as text. The Path forms
// end in a slash and the Dir forms do not, so "[AppLongPath][AppLongFile]" joins "/opt/emu/bin/"
// and "emu" without a separator.
TEST_F(RunFile, PlaceholdersExpandOncePerOccurrence) {
    const std::string app = "/opt/emu/bin/emu";
    const std::string dest = "/games/my game.tzx";
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"[AppLongFile]", "emu"},
        {"[appLONGfile]", "emu"},
        {"[AppLongDir]", "/opt/emu/bin"},
        {"[AppLongPath][AppLongFile]", "/opt/emu/bin/emu"},
        {"[DestLongFilePath]", "/games/my game.tzx"},
        {"[DestLongPath]|[DestLongFile]", "/games/|my game.tzx"},
        // The short forms exist only for files that exist.
        {"[DestShortFilePath]", ""},
        {"[Unknown] [AppLongFile", "[Unknown] [AppLongFile"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholders(c.text, app, dest), c.expanded) << c.text;
    // A value holding token text is not expanded again.
    EXPECT_EQ(ExpandPlaceholders("[DestLongFile]", app, "/g/[AppLongFile].tap"), "[AppLongFile].tap");
    // Quotes group blanks and may open inside a word, so b"c d" becomes bc d. Within quotes a
    // doubled quote stands for one: in """q""" the outer pair groups, and each inner pair leaves
    // one quote, giving "q" with its quotes.
    EXPECT_EQ(SplitArguments("-a \"my game.tzx\" b\"c d\" \"\"\"q\"\"\""),
              (std::vector<std::string>{"-a", "my game.tzx", "bc d", "\"q\""}));
}

TEST_F(RunFile, TableRowsSettingsAndLookup) {
    const std::string emulator = (files / "emu").string();
    test::WriteFile(emulator, "");
    SetAssociationLookup([&](const std::string&) { return emulator; });
    const std::string game = (files / "game.tzx").string();
    test::WriteFile(game, "x");

    TApplicationsTable table;
    table.Read();  // no key: the defaults
    std::string app, start;
    std::vector<std::string> args;
    // The third argument is the tolerant flag; false makes a missing program an error. No row
    // matches TZX yet, so the standard row applies: the program comes from the lookup, the full
    // path is the one argument and the file's folder is the start folder.
    ASSERT_TRUE(table.GetApplicationFor(game, app, false, start, args));
    EXPECT_EQ(app, emulator);
    EXPECT_EQ(args, std::vector<std::string>{game});
    EXPECT_EQ(start, files.path().string());

    // This row runs the file itself. Its "-x [DestLongFile]" must then not reach the program,
    // which is why the arguments for setup.exe are expected to be empty, although args still holds
    // the game's path from the call before.
    table.Rows.push_back({FormatIDOfExtension("exe"), "EXE", "[DestLongFilePath]", "-x [DestLongFile]", ""});
    table.Rows.push_back({FormatIDOfExtension("TAP"), "TAP", "/bin/tapper", "-t [DestLongFile]", "/tmp"});
    // Index 0 is the standard row and 1 is EXE, so TAP is 2; the search ignores case, as the
    // format ID does.
    EXPECT_EQ(table.FindExtensionRow("tap"), 2);
    EXPECT_EQ(table.Rows[2].FileFormat, FormatIDOfExtension("tap"));
    EXPECT_GT(table.Rows[2].FileFormat, 1);
    // 1 is the ID for an extension that belongs to no known format, so a known one must give more
    // than 1.
    EXPECT_EQ(FormatIDOfExtension("QQQ"), 1);
    ASSERT_TRUE(table.GetApplicationFor((files / "setup.exe").string(), app, true, start, args));
    EXPECT_TRUE(args.empty());

    // A link is run by the row of its target's extension.
    const std::string tap = (files / "game.tap").string();
    test::WriteFile(tap, "t");
    fs::create_symlink(tap, files / "game.lnk");
    // The argument is the target's name, game.tap, and not game.lnk: the link is resolved before
    // the placeholders are filled in, not just for choosing the row.
    ASSERT_TRUE(table.GetApplicationFor((files / "game.lnk").string(), app, true, start, args));
    EXPECT_EQ(app, "/bin/tapper");
    EXPECT_EQ(args, (std::vector<std::string>{"-t", "game.tap"}));

    // Without an associated program, strict gives false, tolerant empty App values.
    SetAssociationLookup([](const std::string&) { return std::string(); });
    EXPECT_FALSE(table.GetApplicationFor(game, app, false, start, args));
    EXPECT_FALSE(table.GetApplicationFor(game, app, true, start, args) && !app.empty());

    // A row left without an extension is dropped: no value of an empty name is written.
    table.Rows.push_back({1, "", "/bin/none", "", ""});
    table.Write();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(ApplicationsKey, false));
        // A name with a leading blank would come from a row whose extension is empty.
        for (const std::string& name : reg.GetValueNames()) EXPECT_NE(name.front(), ' ') << name;
        EXPECT_EQ(reg.ReadString("Special extensions"), "EXE;TAP");
    }
    TApplicationsTable again;
    again.Read();
    // Four rows were written and three come back: standard, EXE and TAP, in their old order. The
    // standard row is not listed under "Special extensions", yet it still takes index 0.
    ASSERT_EQ(again.Rows.size(), 3u);
    EXPECT_EQ(again.Rows[2].Extension, "TAP");
    EXPECT_EQ(again.Rows[2].Parameters, "-t [DestLongFile]");
    EXPECT_EQ(again.Rows[0].Application, "[AppLongFilePath]");
}

TEST_F(RunFile, ProgramOfDesktopExecLine) {
    EXPECT_EQ(ProgramOfExecLine("/usr/bin/emu --fast %f"), "/usr/bin/emu");
    // A field code such as %f is filled in by the desktop and cannot be the program.
    EXPECT_EQ(ProgramOfExecLine("%f"), "");
    // Where sh is found depends on the machine, so the test asks just for a result that is not
    // empty.
    EXPECT_FALSE(ProgramOfExecLine("sh").empty());
}

// "my game.tzx" arrives as one argument; placeholder text inside the name stays as it is.
TEST_F(RunFile, StartsTheProgramWithItsArgumentsWithoutShell) {
    const std::string script = (files / "printargs").string();
    const std::string out = (files / "args.txt").string();
    // The script writes one line per argument in angle brackets, so a wrongly split or joined
    // argument shows up in the text. The quoted "$@" keeps blanks inside an argument.
    test::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > '" + out + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    SetAssociationLookup([](const std::string&) { return std::string(); });
    TApplicationsTable table;
    // A shell would end the command at the semicolon and replace $HOME. Here both must arrive as
    // plain text, with ";x" still attached to the folder.
    table.Rows.push_back({FormatIDOfExtension("TZX"), "TZX", script, "-l \"[DestLongFile]\" [DestLongDir];x $HOME",
                          "[DestLongDir]"});
    const std::string game = (files / "my game [AppLongFile].tzx").string();
    test::WriteFile(game, "x");
    std::string app, start;
    std::vector<std::string> args;
    ASSERT_TRUE(table.GetApplicationFor(game, app, true, start, args));
    ASSERT_TRUE(StartProgram(app, args, start));
    QElapsedTimer timer;
    timer.start();
    std::string text;
    // StartProgram does not wait for the script to end, so its output is polled for up to 10
    // seconds. Until the file exists the stream yields nothing and text is empty.
    while (timer.elapsed() < 10000) {
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // $HOME is the last argument, so once it is in the file the earlier ones have been written
        // too.
        if (text.find("$HOME") != std::string::npos) break;
        QThread::msleep(20);
    }
    EXPECT_EQ(text, "<-l>\n<my game [AppLongFile].tzx>\n<" + files.path().string() + ";x>\n<$HOME>\n");
}

}  // namespace
}  // namespace vc

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/databasegrid.h"

#include "suite/runfileform.h"

namespace vc {
namespace {

// The standard row stays: it cannot be deleted; added rows take its values and are kept.
TEST_F(RunFile, SettingsPageRowsAndTokens) {
    SetAssociationLookup([](const std::string&) { return std::string(); });
    {
        // The page lives in this inner block, so the table read after it shows what was stored,
        // not what the page still held in memory.
        TExecutionOptionsForm page;
        TDatabaseGrid* grid = page.Grid();
        QAbstractItemModel* m = grid->model();
        // The columns are format, extension, program, parameters and start folder, counted from 0;
        // row 0 is the standard row.
        auto cell = [&](int row, int col) { return m->index(row, col).data().toString(); };
        auto type = [&](int row, int col, const QString& text) {
            grid->setCurrentIndex(m->index(row, col));
            m->setData(m->index(row, col), text);
        };
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        grid->setCurrentIndex(m->index(0, 2));
        // The action is triggered as well as checked for being disabled, so the row must survive
        // either way.
        page.DeleteAction()->trigger();
        EXPECT_EQ(m->rowCount(), 1);
        EXPECT_FALSE(page.DeleteAction()->isEnabled());

        page.AddAction()->trigger();
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_TRUE(page.DeleteAction()->isEnabled());
        EXPECT_EQ(cell(1, 2), cell(0, 2));
        type(1, 1, QStringLiteral("tap"));
        EXPECT_EQ(cell(1, 1), QStringLiteral("TAP"));
        EXPECT_EQ(page.Table().Rows[1].FileFormat, FormatIDOfExtension("TAP"));
        grid->setCurrentIndex(m->index(1, 3));
        // No editor is open, so the token becomes the whole value of the current cell instead of
        // being added to it.
        page.InsertToken("[DestLongFile]");
        EXPECT_EQ(page.Table().Rows[1].Parameters, "[DestLongFile]");
        grid->setCurrentIndex(m->index(1, 4));
        // An empty token gives the cell the standard row's value.
        page.InsertToken(std::string());
        EXPECT_EQ(page.Table().Rows[1].StartDirectory, page.Table().Rows[0].StartDirectory);
        EXPECT_NE(page.PreviewLabel()->text().toStdString().find("testfile.TAP"), std::string::npos);

        // The standard row's format cannot be chosen; another row's is chosen from the formats
        // in the combo box over the cell, and the extension follows it, no longer typed.
        grid->setCurrentIndex(m->index(0, 0));
        EXPECT_FALSE(page.FormatCombo()->isVisibleTo(&page));
        EXPECT_EQ(cell(0, 0), QStringLiteral("standard (all files)"));
        grid->setCurrentIndex(m->index(1, 0));
        ASSERT_TRUE(page.FormatCombo()->isVisibleTo(&page));
        const int tzx = page.FormatCombo()->findData(QString::number(FormatIDOfExtension("TZX")));
        ASSERT_GE(tzx, 0);
        EXPECT_TRUE(page.FormatCombo()->itemText(tzx).contains(QStringLiteral("(*.TZX)")));
        // Selecting an item from code does not send activated, which Qt keeps for the user's
        // choice, so the test emits it.
        emit page.FormatCombo()->activated(tzx);
        EXPECT_EQ(cell(1, 1), QStringLiteral("TZX"));
        EXPECT_EQ(page.Table().Rows[1].FileFormat, FormatIDOfExtension("TZX"));
        EXPECT_TRUE(cell(1, 0).contains(QStringLiteral("(*.TZX)")));
        EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable) << "a known format's extension is its own";
        grid->setCurrentIndex(m->index(1, 1));
        grid->edit(m->index(1, 1));
        EXPECT_FALSE(grid->Editing());
        // User-defined: the extension is typed, and one of a known format takes that format.
        grid->setCurrentIndex(m->index(1, 0));
        // Item data 0 is standard and 1 is user-defined. Choosing 0 in a row other than the first
        // ends up as 1.
        emit page.FormatCombo()->activated(page.FormatCombo()->findData(QStringLiteral("0")));
        EXPECT_EQ(page.Table().Rows[1].FileFormat, 1) << "standard is the first row's alone";
        emit page.FormatCombo()->activated(page.FormatCombo()->findData(QStringLiteral("1")));
        EXPECT_EQ(cell(1, 1), QStringLiteral("TZX")) << "user-defined has no extension of its own";
        // An unknown extension leaves the row user-defined with ID 1, while "tap" below switches
        // it to the TAP format.
        type(1, 1, QStringLiteral("qqq"));
        EXPECT_EQ(page.Table().Rows[1].FileFormat, 1);
        type(1, 1, QStringLiteral("tap"));
        EXPECT_EQ(page.Table().Rows[1].FileFormat, FormatIDOfExtension("TAP"));
        EXPECT_EQ(page.Table().Rows[1].Extension, "TAP");
    }
    TApplicationsTable table;
    table.Read();
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[1].Extension, "TAP");
    EXPECT_EQ(table.Rows[1].Parameters, "[DestLongFile]");
}

// F4 opens the placeholder menu; a token chosen while a cell is edited goes in at the caret; "..."
// sets the program or the start folder of the current cell.
TEST_F(RunFile, SettingsPageMenuEditorAndChoosers) {
    SetAssociationLookup([](const std::string&) { return std::string(); });
    TExecutionOptionsForm page;
    page.show();
    TDatabaseGrid* grid = page.Grid();
    QAbstractItemModel* m = grid->model();
    EXPECT_EQ(page.PlaceholderAction()->shortcut(), QKeySequence(Qt::Key_F4));
    grid->setCurrentIndex(m->index(0, 1));
    page.PlaceholderAction()->trigger();
    EXPECT_FALSE(page.PlaceholderMenu()->isVisible());
    EXPECT_FALSE(page.BrowseAction()->isEnabled());
    grid->setCurrentIndex(m->index(0, 3));
    page.PlaceholderAction()->trigger();
    EXPECT_TRUE(page.PlaceholderMenu()->isVisible());
    page.PlaceholderMenu()->hide();

    // SetCell takes the column first and counts rows from 1, so (3, 1) is the cell the model calls
    // (0, 3).
    grid->Table().SetCell(3, 1, "-a -b");
    grid->edit(m->index(0, 3));
    QLineEdit* editor = nullptr;
    // Hidden line edits may also sit in the viewport; the visible one is the open editor.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    // A selection would be replaced by the inserted token. Caret position 3 lies after "-a ", so
    // the token lands right before "-b".
    editor->deselect();
    editor->setCursorPosition(3);
    page.InsertToken("[DestLongFile]");
    EXPECT_EQ(editor->text(), QStringLiteral("-a [DestLongFile]-b"));
    // The token is in the editor alone; the model keeps the old text until the edit is committed.
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("-a -b"));

    std::vector<bool> asked;
    // The hook answers in place of the file dialog and records whether a folder was asked for. It
    // is static and refers to the local asked, so it has to be cleared before the test ends.
    TExecutionOptionsForm::BrowseHook = [&](bool folder) {
        asked.push_back(folder);
        return std::string(folder ? "/opt/emu" : "/opt/emu/emu.exe");
    };
    grid->setCurrentIndex(m->index(0, 2));
    EXPECT_TRUE(page.BrowseAction()->isEnabled());
    // The "..." button sits inside the current cell, at its right end.
    const QRect cell = grid->visualRect(m->index(0, 2));
    EXPECT_TRUE(page.CellButton()->isVisible());
    EXPECT_TRUE(cell.contains(page.CellButton()->geometry()));
    EXPECT_EQ(page.CellButton()->geometry().right(), cell.right());
    page.CellButton()->click();
    grid->setCurrentIndex(m->index(0, 4));
    page.BrowseAction()->trigger();
    grid->setCurrentIndex(m->index(0, 3));
    EXPECT_FALSE(page.BrowseAction()->isEnabled());
    EXPECT_FALSE(page.CellButton()->isVisible());
    // The parameters column has nothing to browse for, so this call must not reach the hook: asked
    // holds just the file request from the button and the folder request from the action.
    page.Browse();
    TExecutionOptionsForm::BrowseHook = nullptr;
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("/opt/emu/emu.exe"));
    EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("/opt/emu"));
}

// The desktop's own lookup: the file's type, its default application, that entry's program. Runs
// only where xdg-mime is installed; the environment points it at a private data and config folder.
TEST_F(RunFile, CellButtonShowsItsDots) {
    // A tool button takes the action's icon text, which strips a trailing "..." to nothing.
    TExecutionOptionsForm page;
    EXPECT_EQ(page.CellButton()->text(), QStringLiteral("..."));
}

TEST_F(RunFile, DesktopLookupThroughXdgMime) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) GTEST_SKIP() << "xdg-mime not installed";
    struct TEnvironment {
        // An empty optional marks a variable that was not set, which differs from one set to an
        // empty string.
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        void Set(const char* name, const char* value) {
            const char* old = std::getenv(name);
            // The old value is copied before setenv, which may invalidate the pointer from getenv.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
        // Restores in reverse order, so a name set twice ends with its first value. As a
        // destructor it also runs when a skip or a failed assertion leaves the test early.
        ~TEnvironment() {
            for (auto it = saved.rbegin(); it != saved.rend(); ++it)
                if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
                else unsetenv(it->first.c_str());
        }
    } environment;
    const fs::path data = files.path() / "data", config = files.path() / "config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    environment.Set("XDG_DATA_HOME", data.c_str());
    environment.Set("XDG_CONFIG_HOME", config.c_str());
    environment.Set("XDG_CURRENT_DESKTOP", nullptr);
    environment.Set("DE", nullptr);

    EXPECT_EQ(DesktopAssociatedProgram((files.path() / "missing.tzx").string()), "");

    const std::string game = (files.path() / "game.txt").string();
    test::WriteFile(game, "10 PRINT\n");
    QProcess query;
    // The type reported for the same file can differ between machines, so it is asked for here and
    // used as the key of the default application.
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), QString::fromStdString(game)});
    if (!query.waitForFinished(5000) || query.exitCode() != 0) GTEST_SKIP() << "xdg-mime gives no file type here";
    const std::string mime = query.readAllStandardOutput().trimmed().toStdString();
    if (mime.empty()) GTEST_SKIP() << "xdg-mime gives no file type here";

    // No program is created at this path; the lookup just has to return what the Exec line names,
    // without "--fast %f".
    const std::string emulator = (files.path() / "bin" / "vc-test-emulator").string();
    test::WriteFile((data / "applications" / "vc-test-emulator.desktop").string(),
                    "[Desktop Entry]\nType=Application\nName=Test emulator\nExec=" + emulator + " --fast %f\n");
    // Newer desktops read mimeapps.list, the generic lookup defaults.list.
    const std::string defaults = "[Default Applications]\n" + mime + "=vc-test-emulator.desktop\n";
    test::WriteFile((config / "mimeapps.list").string(), defaults);
    test::WriteFile((data / "applications" / "defaults.list").string(), defaults);
    EXPECT_EQ(DesktopAssociatedProgram(game), emulator);
}

}  // namespace
}  // namespace vc

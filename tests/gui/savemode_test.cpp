// The block lister's save mode writes what Tarnwick's Save as writes for the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/formatregistry.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

using test::TapBlock;
using test::TapeHeader;

// Builds a small tape file in memory, saves it as TAP once through the main form and once through
// the command-line tool, and compares the two results byte for byte. The form runs in this process
// with scripted answers, while the tool is started as a separate one. The test is skipped where
// the tool or the tape formats are not there.
TEST(TarnwickSaveAs, BlockListerSavesTheSameTap) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    test::TempDir settings;
    test::TempDir files;
    SetSettingsDirectory(settings.path());
    SetCommandLineArguments(std::vector<std::string>{});
    TScriptedUserInterface ui;
    ui.answers = std::vector<TAnswer>(8, TAnswer::Yes);
    {
        TTarnwickForms forms;
        SetUserInterface(&ui);  // after the forms, which install the dialogs
        if (!FindReader(tzxfile) || !FindWriter(wendletapefile)) {
            // The skip returns from the test at once, so the pointer to the local ui is cleared
            // first.
            SetUserInterface(nullptr);
            GTEST_SKIP() << "no tape formats";
        }
        // A program (split on opening), a text note without TAP form, a code file in a TZX group
        // (a meta block once opened) and a code file at 16384 whose data reaches the system variables.
        RawBytes program;
        // The cast keeps the low byte: i = 20 gives 260, stored as 4.
        for (int i = 0; i < 300; ++i) program.push_back(static_cast<char>(i * 13));
        RawBytes memory(7000, '\x55');
        RawBytes tzx = "ZXTape!\x1A\x01\x14";
        // ID 10 is a standard block and E8 03 its pause, 1000 ms with the low byte first. The TAP
        // block that follows brings its own length word, which TZX expects at this place.
        auto standard = [&](const RawBytes& block) { tzx += test::Hex("10 E8 03") + block; };
        // The variables start at 250 of 300 bytes, which leaves 50 bytes for them after the
        // program.
        standard(TapBlock(0, TapeHeader(0, "prog", 300, 10, 250)));
        standard(TapBlock(0xFF, program));
        tzx += test::Hex("30 05") + "hello";
        tzx += test::Hex("21 03") + "grp";
        standard(TapBlock(0, TapeHeader(3, "code", 5, 32768, 32768)));
        standard(TapBlock(0xFF, "12345"));
        tzx += test::Hex("22");
        standard(TapBlock(0, TapeHeader(3, "memory", 7000, 16384, 32768)));
        standard(TapBlock(0xFF, memory));
        const std::filesystem::path in = files.path() / "in.tzx";
        test::WriteFile(in, tzx);

        Tmainform& w = *forms.Mainform();
        w.OpenFile(true, in.string(), true);
        const std::filesystem::path fromEditor = files.path() / "editor.tap";
        ASSERT_TRUE(w.SaveToFile(fromEditor.string()));
        // Eight answers are ready but one question is expected, for the text note.
        EXPECT_EQ(ui.questions, (std::vector<std::string>{"One or more blocks cannot be converted. Saving anyway?"}));

        const std::filesystem::path fromTool = files.path() / "tool.tap";
        std::string errors;
        // The order of the redirections matters: errors go to the captured output first, then
        // normal output is dropped.
        ASSERT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " + test::ShellQuote(fromTool.string()) + " " +
                                       test::ShellQuote(in.string()) + " 2>&1 >/dev/null",
                                   &errors),
                  0)
            << errors;
        EXPECT_EQ(test::HexDump(test::ReadFile(fromTool)), test::HexDump(test::ReadFile(fromEditor)));
        const RawBytes tap = test::ReadFile(fromEditor);
        // Equal files could both lack data, so the contents are looked for as well.
        EXPECT_NE(tap.find(program), std::string::npos);
        EXPECT_NE(tap.find(memory), std::string::npos);
        SetUserInterface(nullptr);
    }
    SetCommandLineArguments(std::vector<std::string>{});
    SetSettingsDirectory({});
}

}  // namespace
}  // namespace vc

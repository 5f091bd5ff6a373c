// Tarnwick's settings written when the window closes: a folder that cannot take them is told once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "support/testsupport.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

TEST(TarnwickSettings, AFolderThatCannotTakeThemIsToldOnceAtClose) {
    test::TempDir dir;
    // A regular file stands where the settings folder's parent would have to be, so creating
    // "blocked/vellumcrag" fails even for root.
    test::WriteFile(dir / "blocked", "");
    const std::filesystem::path folder = dir.path() / "blocked" / "vellumcrag";
    SetSettingsDirectory(folder);
    SetCommandLineArguments(std::vector<std::string>{});
    TScriptedUserInterface ui;
    {
        TTarnwickForms forms;
        SetUserInterface(&ui);
        EXPECT_TRUE(forms.Mainform()->close());
        // Comparing the whole list, not just its last entry, makes a second message fail the test.
        EXPECT_EQ(ui.messages,
                  std::vector<std::string>{"The settings cannot be saved in " + folder.string() + "!"});
        // The interface pointer is global, so it is cleared while ui still exists. The settings
        // folder is process-wide too and is reset at the end.
        SetUserInterface(nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    SetSettingsDirectory({});
}

}  // namespace
}  // namespace vc

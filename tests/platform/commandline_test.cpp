#include "platform/commandline.h"

#include "support/testsupport.h"

namespace vc {
namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string file;
    const char* name;   // a switch to ask for
    bool found;
    std::string value;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {
protected:
    void TearDown() override { SetCommandLineArguments(std::vector<std::string>{}); }
};

TEST_P(CommandLine, FileAndSwitch) {
    const auto& c = GetParam();
    SetCommandLineArguments(c.arguments);
    std::string value = "stale";
    EXPECT_TRUE(GetCommandLineParameter("", value));
    EXPECT_EQ(value, c.file);
    value = "stale";
    EXPECT_EQ(GetCommandLineParameter(c.name, value), c.found);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        // Absolute paths begin with "/" and may hold blanks.
        CommandLineCase{{"/tmp/my games/x.tzx", "/INORLINSPIRE=yes"}, "/tmp/my games/x.tzx",
                        "inorlinspire", true, "yes"},
        CommandLineCase{{"/INORLINSPIRE=YES", "/tmp/my games/x.tzx"}, "/tmp/my games/x.tzx",
                        "InOrlinspire", true, "YES"},
        CommandLineCase{{"\"/tmp/a b/x.tap\""}, "/tmp/a b/x.tap", "ASDIALOG", false, ""},
        CommandLineCase{{" \" rel/a b.tap \" "}, "rel/a b.tap", "ASDIALOG", false, ""},
        CommandLineCase{{}, "", "WRITEPROTECTION", false, ""},
        CommandLineCase{{"/WRITEPROTECTION = ON"}, "", "writeprotection", true, "ON"},
        CommandLineCase{{"/ASDIALOG=YES", "/WRITEPROTECTION=on", "x.tap"}, "x.tap", "asdialog",
                        true, "YES"},
        CommandLineCase{{"/ASDIALOG=", "/x.tap"}, "/x.tap", "asdialog", true, ""},
        // Not a known switch, or not exactly one "=": a file name.
        CommandLineCase{{"/tmp/x=y.tap", "/ASDIALOG=YES"}, "/tmp/x=y.tap", "asdialog", true, "YES"},
        CommandLineCase{{"/ASDIALOG=B=C"}, "/ASDIALOG=B=C", "asdialog", false, ""},
        CommandLineCase{{"/ASDIALOG"}, "/ASDIALOG", "asdialog", false, ""},
        // The first file wins; blank arguments name no file.
        CommandLineCase{{"  ", "/tmp/a.tap", "/tmp/b.tap"}, "/tmp/a.tap", "asdialog", false, ""},
        // The first of two equal switches gives the value.
        CommandLineCase{{"/ASDIALOG=1", "/asdialog=2"}, "", "ASDIALOG", true, "1"}));

TEST(CommandLineArgv, ProgramIsLeftOut) {
    const char* argv[] = {"/usr/bin/tarnwick", "/home/u/a b.tzx", "/WRITEPROTECTION=ON", nullptr};
    SetCommandLineArguments(3, argv);
    EXPECT_EQ(CommandLineArguments(), (std::vector<std::string>{"/home/u/a b.tzx", "/WRITEPROTECTION=ON"}));
    std::string value;
    EXPECT_TRUE(GetCommandLineParameter("", value));
    EXPECT_EQ(value, "/home/u/a b.tzx");
    SetCommandLineArguments(std::vector<std::string>{});
}

// File names are bytes: one that is not UTF-8 comes through unchanged.
TEST(CommandLineArgv, NamesThatAreNotUtf8KeepTheirBytes) {
    test::TempDir dir;
    const std::string name = (dir / "sp\xe9\xff cial.tap").string();
    test::WriteFile(name, "x");
    const char* argv[] = {"tarnwick", name.c_str(), "/WRITEPROTECTION=\xff", nullptr};
    SetCommandLineArguments(3, argv);
    std::string value;
    EXPECT_TRUE(GetCommandLineParameter("", value));
    EXPECT_EQ(value, name);
    EXPECT_TRUE(GetCommandLineParameter("writeprotection", value));
    EXPECT_EQ(value, "\xff");
    SetCommandLineArguments(std::vector<std::string>{});
}

// A file whose name really begins or ends with a blank is taken as it is.
TEST(CommandLineArgv, ExistingNameIsNotTrimmed) {
    test::TempDir dir;
    std::string name = (dir / " odd name ").string();
    test::WriteFile(name, "x");
    SetCommandLineArguments(std::vector<std::string>{name});
    std::string value;
    EXPECT_TRUE(GetCommandLineParameter("", value));
    EXPECT_EQ(value, name);
    SetCommandLineArguments(std::vector<std::string>{});
}

}  // namespace
}  // namespace vc

// Our tokeniser and listing against the Debian peers zmakebas (text to program) and listbasic
// (program to text), over the shared table of program texts.
#include "basic_programs.h"
#include "formats/screen/basiclisting.h"
#include "formats/screen/basictokeniser.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
using namespace std::string_literals;
namespace {

RawBytes Ours(const std::string& text, BasicDialect dialect) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    RawBytes program;
    EXPECT_TRUE(BasicTextToProgram(test::TextLines(text), program, dialect)) << text;
    return program;
}

TEST(BasicPeers, TokenisesLikeZmakebas) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    int compared = 0;
    for (const auto& c : test::BasicProgramCases()) {
        if (!c.sameAsZmakebas) continue;
        RawBytes theirs;
        ASSERT_TRUE(test::ZmakebasProgram(dir, c.name, c.text, theirs)) << c.name;
        EXPECT_TRUE(test::SameBytes(theirs, Ours(c.text, c.dialect))) << c.name;
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

TEST(BasicPeers, ZmakebasDiffersOnlyWhereKnown) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    // DEF FN: the Spectrum keeps a number slot after each parameter; zmakebas leaves it out.
    const auto& cases = test::BasicProgramCases();
    auto defFn = std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.name == "DefFn"s; });
    ASSERT_NE(defFn, cases.end());
    RawBytes theirs;
    ASSERT_TRUE(test::ZmakebasProgram(dir, "deffn", defFn->text, theirs));
    RawBytes ours = Ours(defFn->text, kDialect48K);
    const std::string slot = "\x0E\x00\x00\x00\x00\x00"s;
    size_t slots = 0;
    for (size_t at; (at = ours.find(slot)) != std::string::npos; ++slots) ours.erase(at, slot.size());
    EXPECT_EQ(slots, 3u);
    ours[2] = static_cast<char>(ours[2] - 18);  // line 10 lost three slots
    EXPECT_TRUE(test::SameBytes(theirs, ours));

    // Numbers from 1E39 on: both refuse the text.
    EXPECT_FALSE(test::ZmakebasProgram(dir, "big", "10 PRINT 1E39", theirs));
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    RawBytes program;
    EXPECT_FALSE(BasicTextToProgram({"10 PRINT 1E39"}, program, kDialect48K));
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The program block of a TAP file made by zmakebas (header, then the data block).
RawBytes TapProgram(const RawBytes& tap) {
    ByteReader r(tap);
    r.skip(r.u16le());
    ByteReader data = r.sub(r.u16le());
    data.skip(1);
    return RawBytes(data.view(data.remaining() - 1));
}

std::string TrimLeft(const std::string& s) {
    size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? "" : s.substr(at);
}

// A program text through zmakebas into a TAP, listed by listbasic and by us (BASin style).
void ListBoth(const test::TempDir& dir, const std::string& name, const std::string& text, BasicDialect dialect,
              TStringList& theirs, TStringList& ours) {
    const auto in = dir / (name + ".bas"), tap = dir / (name + ".tap");
    test::WriteFile(in, test::ZmakebasText(text));
    ASSERT_EQ(test::RunCommand("zmakebas -a 10 -n " + name.substr(0, 10) + " -o " + test::ShellQuote(tap.string()) +
                               " " + test::ShellQuote(in.string()) + " 2>&1"),
              0)
        << name;
    std::string listed;
    ASSERT_EQ(test::RunCommand("listbasic " + test::ShellQuote(tap.string()), &listed), 0) << name;
    theirs = test::TextLines(listed);
    ProgramToText(dialect, TapProgram(test::ReadFile(tap)), ours, nullptr, lcmNone, true, false, false, true, 0,
                  lsBackslash);
}

TEST(BasicPeers, ListsLikeListbasic) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    test::TempDir dir;
    int compared = 0;
    for (const auto& c : test::BasicProgramCases()) {
        if (!c.sameAsListbasic) continue;
        TStringList theirs, ours;
        ListBoth(dir, c.name, c.text, c.dialect, theirs, ours);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ours.size(), theirs.size()) << c.name;
        for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(TrimLeft(ours[i]), TrimLeft(theirs[i])) << c.name;
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

// Our line without its control-code escapes ("\{t5}", "\#016") and with each run of blanks made one:
// listbasic prints no control codes.
std::string WithoutControls(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\{") == 0 && line.find('}', i) != std::string::npos) {
            i = line.find('}', i);
            continue;
        }
        if (line.compare(i, 2, "\\#") == 0 && i + 4 < line.size()) {
            i += 4;
            continue;
        }
        if (line[i] == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += line[i];
    }
    return out;
}

TEST(BasicPeers, TabControlTakesTwoParametersAsInListbasic) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    test::TempDir dir;
    // TAB 4096 (23, 0, 16) before CLS, before a closing quote, and TAB 5 before a quote and a digit.
    const std::string text =
        "10 \x17\x00\x10\xFB\n"
        "20 PRINT \x17\x00\x10\xFB\n"
        "30 PRINT \"\x17\x00\x10\": CLS\n"
        "40 PRINT \x17\x05\x00\"x\";1\n"s;
    TStringList theirs, ours;
    ListBoth(dir, "tab", text, kDialect48K, theirs, ours);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(TrimLeft(WithoutControls(ours[i])), TrimLeft(WithoutControls(theirs[i]))) << ours[i];
    EXPECT_EQ(ours[0], "  10\\{t4096} CLS ");
}

}  // namespace
}  // namespace vc

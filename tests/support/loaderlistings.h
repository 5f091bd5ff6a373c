// The loader types a program's composer builds, the values a test gives each, and the lines the
// peer tool listbasic shows for the program once the blocks are saved as TAP.
#pragma once

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/composerform.h"
#include "formats/basicloaders.h"
#include "formats/savedispatch.h"
#include "model/blocktypes.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "support/modaldriver.h"
#include "support/testsupport.h"

namespace vc::test {

struct TLoaderListing {
    const char* what;
    blocktypes type;
    std::vector<std::pair<int, std::string>> values;  // value row, text
    std::vector<std::string> lines;                   // lines listbasic shows
};

inline std::vector<TLoaderListing> LoaderListings() {
    return {
        {"standard", standardloader, {{1, "3"}, {2, "ldr"}, {3, "game"}},
         {"10 BORDER 3: PAPER 3: INK 3: CLS", "20 LOAD \"game\"", "2 PAPER 7: INK 0"}},
        {"screen", standardscreenloader, {{1, "0"}, {2, "ldr"}, {3, "pic"}, {4, "game"}},
         {"20 LOAD \"pic\"SCREEN$ : INK 7: PAPER 7: LOAD \"game\"", "30 INK 0"}},
        {"turbo", turboloader, {{1, "5"}, {2, "ldr"}, {3, "game"}},
         {"1 BORDER 5: PAPER 5: INK 5: CLEAR 64035", "4 LET l=USR 64036: LOAD \"game\""}},
        {"turbo screen", turboscreenloader, {{1, "5"}, {2, "ldr"}, {3, "pic"}, {4, "game"}},
         {"2 LOAD \"turboload\"CODE ", "3 LET l=USR 64036: LOAD \"pic\"SCREEN$ : INK 7: PAPER 7",
          "5 LET l=USR 64036: LOAD \"game\""}},
        // Version 3 is Beta BASIC 4.0 for +D on tape.
        {"Beta BASIC", betabasicloader, {{1, "3"}, {2, "mine"}},
         {"2 CLEAR rt: LOAD \"bbc1\"CODE : RANDOMIZE USR 63039", "3 LOAD \"mine\""}},
    };
}

// Stand-ins of the right sizes for the interpreter files of Beta BASIC 4.0 (+D), where the loader
// generators look for them below XDG_DATA_HOME.
inline void WriteBetaBasicFiles(const std::filesystem::path& dataHome) {
    const std::filesystem::path folder = dataHome / "vellumcrag";
    std::filesystem::create_directories(folder);
    WriteFile(folder / "32002.bin", std::string("\x00\x00\xc2\x02", 4) + std::string(705, 'x') + "\r");
    WriteFile(folder / "32010.bin", std::string(19082, 'a'));
    WriteFile(folder / "32011.bin", std::string(6144, 'b'));
}

// XDG_DATA_HOME pointed at a folder of the test's own while it lives, so the generators read the
// interpreter files from there.
class TDataHome {
public:
    explicit TDataHome(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        SetLoaderDataFolder("");
    }
    ~TDataHome() {
        if (saved_) setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    TDataHome(const TDataHome&) = delete;
    TDataHome& operator=(const TDataHome&) = delete;

private:
    std::optional<std::string> saved_;
};

// Saves the document as a TAP file (the turbo additions, which TAP cannot hold, left out) and gives
// what listbasic lists of it.
inline std::string ListbasicListing(TSpectrumFile& doc, const std::filesystem::path& file) {
    TUserInterface& before = UserInterface();
    TScriptedUserInterface ui;
    ui.answers.assign(4, TAnswer::Yes);
    SetUserInterface(&ui);
    RawBytes out;
    const filetypes saved = SaveDocumentToStream(doc, file.string(), out, nullptr, false);
    SetUserInterface(&before);
    if (saved != wendletapefile) return {};
    WriteFile(file, out);
    std::string listing;
    if (RunCommand(ShellQuote(FindProgram("listbasic")) + " " + ShellQuote(file.string()), &listing) != 0) return {};
    return listing;
}

// Builds each loader type with a program's composer - compose shows it; the values are given and
// Add pressed - into doc, and checks what listbasic lists of the TAP saved from it.
inline void ExpectEveryLoaderListed(TSpectrumFile& doc, const std::function<void()>& compose,
                                    const std::filesystem::path& tap, const TScriptedUserInterface& ui) {
    for (const TLoaderListing& c : LoaderListings()) {
        SCOPED_TRACE(c.what);
        doc.Clear();
        bool shown = false;
        WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
            shown = true;
            form->SelectType(c.type);
            for (const auto& [row, text] : c.values) form->Core().SetRowValue(row, text, false, false, true);
            form->ClosingAction(ca_closeadd)->trigger();
            if (form->isVisible()) form->reject();
        });
        compose();
        ASSERT_TRUE(shown);
        ASSERT_GT(doc.BlockCount(), 0) << ::testing::PrintToString(ui.messages);
        const std::string listing = ListbasicListing(doc, tap);
        for (const std::string& line : c.lines)
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
}

}  // namespace vc::test

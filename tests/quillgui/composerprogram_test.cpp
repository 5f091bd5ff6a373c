// The composer as Quillmere's file window runs it: every loader type it offers builds, and lists
// with the peer tool as its BASIC text says.
#include <gtest/gtest.h>

#include "dialogs/composerform.h"
#include "model/userinterface.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "support/loaderlistings.h"
#include "support/modaldriver.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

using namespace vc::test;

class QuillComposer : public QuillWindowFixture {};

TEST_F(QuillComposer, FileWindowBuildsEveryLoaderType) {
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TempDir data, files;
    WriteBetaBasicFiles(data.path());
    TDataHome home(data.path());
    Tmainform& f = Form(emBasic);
    TQuillFiles quill(f, false);
    TFileWindow& window = quill.FileWindow().Window();
    for (const TLoaderListing& c : LoaderListings()) {
        SCOPED_TRACE(c.what);
        window.Document().Clear();
        bool shown = false;
        WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
            shown = true;
            form->SelectType(c.type);
            for (const auto& [row, text] : c.values) form->Core().SetRowValue(row, text, false, false, true);
            form->ClosingAction(ca_closeadd)->trigger();
            if (form->isVisible()) form->reject();
        });
        window.ComposeNewBlocks();
        ASSERT_TRUE(shown);
        ASSERT_GT(window.Document().BlockCount(), 0) << ::testing::PrintToString(ui.messages);
        const std::string listing = ListbasicListing(window.Document(), files / "loader.tap");
        for (const std::string& line : c.lines)
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
}

}  // namespace
}  // namespace vc::quill

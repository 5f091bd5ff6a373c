// The composer as Tarnwick runs it: every loader type it offers builds, and lists with the peer
// tool as its BASIC text says.
#include <gtest/gtest.h>

#include <QAction>

#include "dialogs/composerform.h"
#include "support/loaderlistings.h"
#include "support/modaldriver.h"
#include "tarnwick_fixture.h"

namespace vc::test {
namespace {

TEST_F(TarnwickFormsTest, ComposerBuildsEveryLoaderType) {
    VC_SKIP_WITHOUT_PROGRAM("listbasic");
    TempDir data;
    WriteBetaBasicFiles(data.path());
    TDataHome home(data.path());
    for (const TLoaderListing& c : LoaderListings()) {
        SCOPED_TRACE(c.what);
        W().SpectrumFile().Clear();
        bool shown = false;
        WhenShown<Tdatablockcomposerform>([&](Tdatablockcomposerform* form) {
            shown = true;
            form->SelectType(c.type);
            for (const auto& [row, text] : c.values) form->Core().SetRowValue(row, text, false, false, true);
            form->ClosingAction(ca_closeadd)->trigger();
            if (form->isVisible()) form->reject();
        });
        W().Action(QStringLiteral("EditComposeAction"))->trigger();
        ASSERT_TRUE(shown);
        ASSERT_GT(W().SpectrumFile().BlockCount(), 0) << ::testing::PrintToString(ui.messages);
        const std::string listing = ListbasicListing(W().SpectrumFile(), files / "loader.tap");
        for (const std::string& line : c.lines)
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
}

}  // namespace
}  // namespace vc::test

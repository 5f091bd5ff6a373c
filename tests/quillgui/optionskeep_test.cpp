// OK in the options keeps what the user did not change, also a stored value the boxes cannot show.
#include <gtest/gtest.h>

#include <QSpinBox>

#include "quillmere/window/optionsform.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {
namespace {

TEST(OptionsKeep, ValuesOutsideTheBoxesSurviveOkUntilChanged) {
    Toptionsform o;
    TQuillSettings s;
    s.UndoRange = 0;  // no limit
    s.AutoNumerateIncrementTextMode = 0;
    s.StandardBasicFontHeight = 300;
    s.NumeratorStartBASICMode = 20;
    Toptionsform::ExecHook = [](Toptionsform& d) {
        EXPECT_EQ(d.UndoRangeEdit->value(), 2) << "shown at the end of the range";
        return static_cast<int>(QDialog::Accepted);
    };
    TQuillSettings kept = s;
    ASSERT_TRUE(o.Execute(kept));
    EXPECT_EQ(kept.UndoRange, 0);
    EXPECT_EQ(kept.AutoNumerateIncrementTextMode, 0);
    EXPECT_EQ(kept.StandardBasicFontHeight, 300);
    // A box the user changed gives its value, also back to where a stored value was shown.
    Toptionsform::ExecHook = [](Toptionsform& d) {
        d.UndoRangeEdit->setValue(7);
        d.BasicEditingFontSizeEdit->setValue(24);
        d.BasicModeNumeratorStartEdit->setValue(30);
        return static_cast<int>(QDialog::Accepted);
    };
    ASSERT_TRUE(o.Execute(kept));
    EXPECT_EQ(kept.UndoRange, 7);
    EXPECT_EQ(kept.StandardBasicFontHeight, 24);
    EXPECT_EQ(kept.NumeratorStartBASICMode, 30);
    EXPECT_EQ(kept.AutoNumerateIncrementTextMode, 0);
    Toptionsform::ExecHook = nullptr;
}

}  // namespace
}  // namespace vc::quill

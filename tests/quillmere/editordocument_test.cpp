// The editor document as a value: a moved document stands on its own.
#include <memory>

#include "quillmere/editor/editordocument.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

// A painter's metrics: every row 5 pixels high and 7 wide.
class TFixedMetrics : public TRowMetrics {
public:
    void MeasureRow(const TEditorDocument&, int, int& height, int& width) override {
        height = 5;
        width = 7;
    }
    int HitTest(const TEditorDocument&, int, int) override { return 0; }
    int PositionX(const TEditorDocument&, int, int) override { return 0; }
    int ViewHeight(const TEditorDocument&) override { return 50; }
};

TEST(EditorDocument, AMovedDocumentMeasuresWithItsOwnGridAfterItsSourceIsGone) {
    auto source = std::make_unique<TEditorDocument>();
    source->SetRows({"abc\x18"});
    TEditorDocument moved = std::move(*source);
    EXPECT_NE(&moved.Metrics(), &source->Metrics());
    source.reset();
    TEditorDocument assigned;
    {
        TEditorDocument other;
        other.SetRows({"abc\x18"});
        assigned = std::move(other);
        EXPECT_NE(&assigned.Metrics(), &other.Metrics());
    }
    for (TEditorDocument* doc : {&moved, &assigned}) {
        doc->SetRows({"abcd\x18", "ef"});
        EXPECT_EQ(doc->RowLayouts[0].rowWidth, 32) << "one cell of 8 pixels an item";
        EXPECT_EQ(doc->RowLayouts[1].rowWidth, 16);
    }

    // A painter's metrics go with the document; dropping them brings back the own grid.
    TFixedMetrics painter;
    TEditorDocument painted;
    painted.SetMetrics(&painter);
    painted.SetRows({"abc\x18"});
    EXPECT_EQ(painted.RowLayouts[0].rowWidth, 7);
    TEditorDocument paintedMoved = std::move(painted);
    EXPECT_EQ(&paintedMoved.Metrics(), &painter);
    paintedMoved.SetMetrics(nullptr);
    paintedMoved.SetRows({"abc\x18"});
    EXPECT_EQ(paintedMoved.RowLayouts[0].rowWidth, 24);
}

}  // namespace
}  // namespace vc::quill

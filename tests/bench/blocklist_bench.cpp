// Pasting blocks into a large document and deleting them again, in the model alone (with a list
// without a screen) and through Tarnwick's block list (the Qt table bound to the document, on the
// offscreen platform). Arguments: blocks in the document, blocks pasted.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "controls/blocklistview.h"
#include "controls/listcolumns.h"
#include "model/selection.h"
#include "model/spectrumfile.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "blocklist_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Pairs of blocks in one group, as a tape's headers and data come.
void Fill(vc::TSpectrumFile& doc, int count) {
    doc.BeginUpdate();
    doc.Reserve(count);
    for (int i = 0; i < count; ++i)
        doc.AddDataBlock(vc::standardblock, vc::RawBytes(4, static_cast<char>(i)), 4, -1, i % 2 == 1);
    doc.EndUpdate();
}

void FillSource(vc::TSpectrumFile& source, int count) {
    for (int i = 0; i < count; ++i)
        source.AddDataBlock(vc::mcodeblock, vc::RawBytes(16, 'c'), 16, 500, false);
}

// One paste into the middle of the document and the deletion of the pasted rows, timed apart.
void PasteAndDelete(benchmark::State& state, vc::TSpectrumFile& doc, bool timePaste) {
    const int documentBlocks = static_cast<int>(state.range(0));
    vc::TSpectrumFile source;
    FillSource(source, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!timePaste) state.PauseTiming();
        int index = documentBlocks / 2 + 1;
        vc::SelectBlock(doc, index);
        vc::PasteBlocks(doc, source, index, true, true, true);
        if (timePaste)
            state.PauseTiming();
        else
            state.ResumeTiming();
        benchmark::DoNotOptimize(vc::DeleteSelectedBlocks(doc, true, true));
        if (timePaste) state.ResumeTiming();
    }
    if (doc.BlockCount() != documentBlocks) state.SkipWithError("the document did not come back");
}

void BM_ModelPaste(benchmark::State& state, bool timePaste) {
    vc::TSpectrumFile doc;
    vc::TPlainBlockList list;
    Fill(doc, static_cast<int>(state.range(0)));
    doc.SetListView(&list);
    doc.BeginUpdate();
    doc.EndUpdate();
    PasteAndDelete(state, doc, timePaste);
    doc.SetListView(nullptr);
}

// Tarnwick's block list bound to the document and shown (the application made first).
void ShowList(vc::TBlocksListView& view, vc::TSpectrumFile& doc) {
    view.resize(800, 600);
    view.SetDocument(&doc);
    view.show();
    QApplication::processEvents();
}

void BM_ListPaste(benchmark::State& state, bool timePaste) {
    App();
    vc::TSpectrumFile doc;
    Fill(doc, static_cast<int>(state.range(0)));
    vc::TBlocksListView view;
    ShowList(view, doc);
    PasteAndDelete(state, doc, timePaste);
    view.SetDocument(nullptr);
}

// The stored column widths read back into the list at the Large size and written again, as the
// window's start and end do, with the document's rows shown.
void BM_ColumnWidths(benchmark::State& state) {
    App();
    vc::TSpectrumFile doc;
    Fill(doc, static_cast<int>(state.range(0)));
    vc::TBlocksListView view;
    ShowList(view, doc);
    // Two sets of widths in turn, so that every restore changes every column.
    const std::string texts[2] = {"60|180|180|60|60|60|60|90|80", "70|150|200|64|50|66|58|100|90"};
    int turn = 0;
    for (auto _ : state) {
        const std::string& stored = texts[turn++ % 2];
        vc::SetColumnWidthsText(&view, stored, vc::ics_large);
        QApplication::processEvents();
        if (vc::GetColumnWidthsText(&view, vc::ics_large) != stored) {
            state.SkipWithError("the widths did not come back");
            break;
        }
    }
    state.counters["blocks"] = doc.BlockCount();
    view.SetDocument(nullptr);
}
BENCHMARK(BM_ColumnWidths)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({10000, 1000})->Args({10000, 2000})->Args({100000, 20000});
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK_CAPTURE(BM_ModelPaste, paste, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ModelPaste, delete, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ListPaste, paste, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ListPaste, delete, false)->Apply(Sizes);

}  // namespace

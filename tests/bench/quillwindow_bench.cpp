// Quillmere's editor window with a 1000-row program: a full repaint, and one key typed in the
// middle of the program (insertion, relayout and repaint of the visible rows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <memory>
#include <string>

#include "quillmere/window/quillmainform.h"

namespace {

using namespace vc::quill;

QApplication& App() {
    static int argc = 1;
    static char name[] = "quillwindow_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

std::unique_ptr<Tmainform> ProgramWindow() {
    App();
    auto form = std::make_unique<Tmainform>();
    form->resize(738, 533);
    form->SetEditorMode(emBasic);
    vc::TStringList rows;
    for (int i = 1; i <= 1000; ++i) {
        std::string row = std::to_string(i * 10);
        row.insert(0, 4 - std::min<size_t>(4, row.size()), ' ');
        row += " \xF5\x10\x02\"line\"; \x11\x06";
        row += std::to_string(i);
        row += ": \xEC 10";
        if (i == 500) row += static_cast<char>(item::Cursor);
        rows.push_back(row);
    }
    form->Document().SetRows(rows);
    form->show();
    form->Relayout();
    form->ScrollCaretIntoView();
    form->RepaintEditor(false);
    return form;
}

void BM_Repaint1000Rows(benchmark::State& state) {
    auto form = ProgramWindow();
    for (auto _ : state) benchmark::DoNotOptimize(form->RepaintEditor(false));
}
BENCHMARK(BM_Repaint1000Rows)->Unit(benchmark::kMicrosecond);

void BM_KeyInMiddleOf1000Rows(benchmark::State& state) {
    auto form = ProgramWindow();
    for (auto _ : state) {
        form->KeyDown(Qt::Key_Period, Qt::NoModifier);
        form->KeyPress(QStringLiteral("."));
        form->RepaintEditor(true);
        // The row keeps its length from one key to the next.
        state.PauseTiming();
        form->Document().DeleteBackward();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyInMiddleOf1000Rows)->Unit(benchmark::kMicrosecond);

// A key held down (auto-repeat): the idle repaint paints the caret row and leaves the rest.
void BM_HeldKeyInMiddleOf1000Rows(benchmark::State& state) {
    auto form = ProgramWindow();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."), true);
    for (auto _ : state) {
        QApplication::sendEvent(form->View(), &down);
        form->RepaintEditor(true);
        state.PauseTiming();
        form->Document().DeleteBackward();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HeldKeyInMiddleOf1000Rows)->Unit(benchmark::kMicrosecond);

}  // namespace

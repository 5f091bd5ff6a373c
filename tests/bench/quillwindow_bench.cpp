// Quillmere's editor window with a 1000-row program: a full repaint, and one key typed in the
// middle of the program (insertion, relayout and repaint of the visible rows). With documents of
// 1,000, 10,000 and 100,000 rows: the syntax help at the caret and a token choice on a selection.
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

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

void PerRow(benchmark::State& state, size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Rows of a program of count lines in the editor's form, the caret in the middle one.
vc::TStringList ProgramRows(int count) {
    vc::TStringList rows;
    for (int i = 0; i < count; ++i) {
        std::string row = std::to_string(1 + i % 9990);
        row.insert(0, 4 - std::min<size_t>(4, row.size()), ' ');
        row += "\xF5\"line\";a" + std::to_string(i) + ":\xEC" "10";
        if (i == count / 2) row.insert(5, 1, static_cast<char>(item::Cursor));
        rows.push_back(row);
    }
    return rows;
}

// The status bar after the caret has moved and the window is painted: the keyword help looks up
// the token before the caret (the help texts are files beside the program, not read here).
void BM_SyntaxHelpAtCaret(benchmark::State& state) {
    App();
    Tmainform form;
    form.resize(738, 533);
    form.SetEditorMode(emBasic);
    form.SetDialect(1);
    form.Document().SetRows(ProgramRows(static_cast<int>(state.range(0))));
    form.show();
    form.Relayout();
    form.ScrollCaretIntoView();
    form.RepaintEditor(false);
    for (auto _ : state) form.UpdateStatus();
    state.counters["rows"] = static_cast<double>(form.Document().Rows.size());
}
BENCHMARK(BM_SyntaxHelpAtCaret)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Tokens > 48K BASIC in text mode with every row but the first and last selected: the selection is
// wrapped in dialect items, as one undo step.
void BM_TokensOnSelection(benchmark::State& state) {
    App();
    const vc::TStringList rows = ProgramRows(static_cast<int>(state.range(0)));
    Tmainform form;
    form.resize(738, 533);
    form.SetEditorMode(emText);
    for (auto _ : state) {
        state.PauseTiming();
        form.Document().SetRows(rows);
        form.Relayout();
        form.Document().SelectionStart = {1, 1};
        form.Document().SelectionEnd = {1, static_cast<int>(rows.size()) - 1};
        state.ResumeTiming();
        form.SetDialect(1);
    }
    PerRow(state, rows.size());
}
BENCHMARK(BM_TokensOnSelection)->Apply(Sizes);

}  // namespace

// Quillmere's editor window with a 1000-row program: a full repaint, and one key typed in the
// middle of the program (insertion, relayout and repaint of the visible rows). Then the window's
// commands on documents of 1,000, 10,000 and 100,000 rows, each with its time per row (per_row,
// flat across the sizes when the command is linear): the status and action-state update, the
// idle repaint, a key, the numerator toggle, select all with copy, paste, delete, undo, the
// print preview of the first pages, the syntax help at the caret and a token choice on a selection.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPrinter>
#include <QSpinBox>

#include <cstdlib>
#include <memory>
#include <string>

#include "quillmere/files/quillfiles.h"
#include "quillmere/tools/printpreview.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/quillmainform.h"

namespace {

using namespace vc::quill;

QApplication& App() {
    static int argc = 1;
    static char name[] = "quillwindow_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit Qt's own statics may be gone before it (the print preview left the
    // program to crash in its input devices' destructors).
    static QApplication* app = new QApplication(argc, argv);
    return *app;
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

// ---- commands on 1,000 to 100,000 rows -------------------------------------------------------

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }
void SizesAndModes(benchmark::internal::Benchmark* b) {
    for (int mode : {emBasic, emText})
        for (int rows : {1000, 10000, 100000}) b->Args({rows, mode});
    b->ArgNames({"rows", "mode"})->Unit(benchmark::kMillisecond);
}

void PerRow(benchmark::State& state, size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The window as the program has it (with its file side, so every action of the bars exists),
// holding count rows with the caret in the middle one. BASIC rows have four-digit line numbers (a
// shorter one stands after blanks, and typing in its row measures all rows below it again). Text
// rows carry an increment numerator each (a numbered list, as Enter continues one), the first a
// start numerator of 5 (so that one numerator less leaves the margin as wide as before: a margin
// that changes its width measures every row again).
struct TWindow {
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TQuillFiles> files;
};

TWindow CountedWindow(int count, int mode) {
    App();
    TWindow w;
    w.form = std::make_unique<Tmainform>();
    w.files = std::make_unique<TQuillFiles>(*w.form, false);
    Tmainform& f = *w.form;
    f.resize(738, 533);
    f.FirstActivation();  // its settings lay the rows out again: done before the rows come
    f.SetEditorMode(mode);
    vc::TStringList rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        std::string row;
        if (mode == emBasic) {
            row = std::to_string(1000 + i % 9000) + " \xF5\x10\x02\"line\"; \x11\x06" + std::to_string(i) + ": \xEC 10";
        } else {
            row = MakeNumerator(i == 1 ? kNumeratorStart : kNumeratorIncrement, i == 1 ? 5 : 1) + "text row " + std::to_string(i);
        }
        if (i == count / 2) row += static_cast<char>(item::Cursor);
        rows.push_back(row);
    }
    f.Document().SetRows(rows);
    f.show();
    QApplication::processEvents();  // the first show's resizes, or the first command would lay out for them
    f.Relayout();
    f.ScrollCaretIntoView();
    f.RepaintEditor(false);
    return w;
}

QAction* ActionOf(Tmainform& f, const char* name) { return f.findChild<QAction*>(QString::fromLatin1(name)); }

// The status bar and the states of every action of the menus and bars, as after each repaint.
void BM_StatusUpdate(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emBasic);
    for (auto _ : state) w.form->UpdateStatus();
    PerRow(state, w.form->Document().Rows.size());
}
BENCHMARK(BM_StatusUpdate)->Apply(Sizes);

// The same with every row selected (the Object menu's and the clipboard actions' checks).
void BM_StatusUpdateAllSelected(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emText);
    w.form->Document().SelectAll();
    w.form->Relayout();
    w.form->RepaintEditor(false);
    for (auto _ : state) w.form->UpdateStatus();
    PerRow(state, w.form->Document().Rows.size());
}
BENCHMARK(BM_StatusUpdateAllSelected)->Apply(Sizes);

// An idle repaint (the flashing colours ask for one five times a second), the status with it.
void BM_IdleRepaint(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emBasic);
    for (auto _ : state) benchmark::DoNotOptimize(w.form->RepaintEditor(true));
    PerRow(state, w.form->Document().Rows.size());
}
BENCHMARK(BM_IdleRepaint)->Apply(Sizes);

// A key typed in the middle of the program (or of a numbered text), with its relayout, repaint and
// status.
void BM_Key(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Tmainform& f = *w.form;
    for (auto _ : state) {
        f.KeyDown(Qt::Key_Period, Qt::NoModifier);
        f.KeyPress(QStringLiteral("."));
        f.RepaintEditor(true);
        state.PauseTiming();
        f.Document().DeleteBackward();
        state.ResumeTiming();
    }
    PerRow(state, f.Document().Rows.size());
}
BENCHMARK(BM_Key)->Apply(SizesAndModes);

// "Autonumerate line" off and on again on the caret row of a numbered list, with the repaints.
void BM_NumeratorToggle(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emText);
    Tmainform& f = *w.form;
    QAction* toggle = ActionOf(f, "AutonumerateAction");
    if (!toggle || !toggle->isChecked()) {
        state.SkipWithError("the caret row has no numerator");
        return;
    }
    for (auto _ : state) {
        toggle->trigger();
        f.RepaintEditor(false);
        toggle->trigger();
        f.RepaintEditor(false);
    }
    if (!toggle->isChecked()) state.SkipWithError("the numerator did not come back");
    PerRow(state, f.Document().Rows.size());
}
BENCHMARK(BM_NumeratorToggle)->Apply(Sizes);

// Select all and copy: the private format and the plain text go to the clipboard.
void BM_SelectAllCopy(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emBasic);
    Tmainform& f = *w.form;
    QAction* all = ActionOf(f, "EditSelectAllAction");
    QAction* copy = ActionOf(f, "EditCopyAction");
    for (auto _ : state) {
        all->trigger();
        f.UpdateStatus();  // copy is enabled by the selection
        copy->trigger();
        f.RepaintEditor(false);
    }
    PerRow(state, f.Document().Rows.size());
}
BENCHMARK(BM_SelectAllCopy)->Apply(Sizes);

// The whole program pasted over itself (the selection goes first), laid out and repainted.
void BM_PasteAll(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emBasic);
    Tmainform& f = *w.form;
    f.Document().SelectAll();
    f.FileCommands().CopyCutDeleteSelection(0);
    const size_t rows = f.Document().Rows.size();
    for (auto _ : state) {
        state.PauseTiming();
        f.Document().SelectAll();
        state.ResumeTiming();
        f.FileCommands().PasteFromClipboard();
        f.RepaintEditor(false);
    }
    if (f.Document().Rows.size() != rows) state.SkipWithError("the paste changed the row count");
    PerRow(state, rows);
}
BENCHMARK(BM_PasteAll)->Apply(Sizes);

// Delete of all rows but the first, and its undo; one of the two timed.
void BM_DeleteSelectionAndUndo(benchmark::State& state, bool timeUndo) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emBasic);
    Tmainform& f = *w.form;
    QAction* undo = ActionOf(f, "EditUndoAction");
    const size_t rows = f.Document().Rows.size();
    for (auto _ : state) {
        state.PauseTiming();
        f.Document().SelectAll();
        if (!timeUndo) state.ResumeTiming();
        f.FileCommands().CopyCutDeleteSelection(2);
        f.RepaintEditor(false);
        if (timeUndo) state.ResumeTiming();
        else state.PauseTiming();
        undo->trigger();
        f.RepaintEditor(false);
        if (!timeUndo) state.ResumeTiming();
    }
    if (f.Document().Rows.size() != rows) state.SkipWithError("undo did not bring the rows back");
    PerRow(state, rows);
}
BENCHMARK_CAPTURE(BM_DeleteSelectionAndUndo, Delete, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_DeleteSelectionAndUndo, Undo, true)->Apply(Sizes);

// The print preview's first five pages of the listing (rendered, replayed into page images).
void BM_PrintPreviewFirstPages(benchmark::State& state) {
    TWindow w = CountedWindow(static_cast<int>(state.range(0)), emText);
    Tmainform& f = *w.form;
    TPrintCallbacks callbacks;
    callbacks.OnDocumentWidth = [&f](QPainter&, const QRect&) { return f.PrintDocumentWidth(); };
    callbacks.OnRowHeight = [&f](QPainter&, int row, const QRect&, const QRect&, int) { return f.PrintRowHeight(row); };
    callbacks.OnDrawRow = [&f](QPainter& c, int row, const QRect&, const QRect& r, int h, int width, int) {
        f.PrintDrawRow(c, row, r, h, width);
    };
    TPrintPreviewDialog dialog(nullptr, vc::ics_small);
    QPrinter& printer = dialog.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!dialog.Prepare(callbacks)) {
        state.SkipWithError("no printer");
        return;
    }
    dialog.MaxPages()->setValue(5);
    for (auto _ : state) {
        dialog.Recalculate(false, true, false);
        for (int i = 0; i < dialog.PageCount(); ++i) benchmark::DoNotOptimize(dialog.PageImage(i, 0.25));
    }
    if (dialog.PageCount() != 5) state.SkipWithError("not five pages");
    dialog.Finish();
    PerRow(state, f.Document().Rows.size());
}
BENCHMARK(BM_PrintPreviewFirstPages)->Apply(Sizes);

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

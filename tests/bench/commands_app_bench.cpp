// The commands of the two programs' windows on documents of 1,000, 10,000 and 100,000 blocks or
// rows, beside commands_bench's: Tarnwick's compare files and Quillmere's store of the edited
// program into its block. Each gives the time per block (per_block) or per row (per_row), flat
// across the sizes when the command is linear.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/screen/basictokeniser.h"
#include "dialogs/composer/composerentries.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/files/filewindow.h"
#include "tarnwick/compareform.h"
#include "tarnwick/importform.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "commands_app_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void PerUnit(benchmark::State& state, const char* unit, size_t count) {
    state.counters[unit + std::string("s")] = static_cast<double>(count);
    state.counters[std::string("per_") + unit] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Pairs of a code header and its data, the names repeating every 100 pairs, so that blocks match
// at their own and at other positions.
void Tape(vc::TSpectrumFile& doc, int count) {
    doc.BeginUpdate();
    for (int pair = 0; 2 * pair < count; ++pair) {
        std::string header(17, ' ');
        header[0] = 3;
        header.replace(1, 6, "code" + std::to_string(pair % 100));
        header[11] = 32;
        header[14] = static_cast<char>(0x80);
        doc.AddDataBlock(vc::standardblock, vc::RawBytes(header), 17, 100, false);
        doc.AddDataBlock(vc::standardblock, vc::RawBytes(32, static_cast<char>(pair % 100)), 32, 1000, false);
    }
    doc.EndUpdate();
}

// Compare of a document with itself less 100 blocks of the middle: the blocks after them match
// at another position.
void BM_CompareDocuments(benchmark::State& state) {
    vc::TSpectrumFile a, b;
    Tape(a, static_cast<int>(state.range(0)));
    Tape(b, static_cast<int>(state.range(0)));
    for (int k = 0; k < 100; ++k) b.DeleteBlock(b.BlockCount() / 2);
    std::vector<int> matches;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vc::CompareDocuments(a, b, false, false, matches));
        benchmark::DoNotOptimize(vc::CompareDocuments(b, a, false, false, matches));
    }
    PerUnit(state, "block", static_cast<size_t>(a.BlockCount()));
}
BENCHMARK(BM_CompareDocuments)->Apply(Sizes);

// The compare files dialog: both comparisons and both lists filled.
void BM_CompareForm(benchmark::State& state) {
    App();
    vc::TSpectrumFile a, b;
    Tape(a, static_cast<int>(state.range(0)));
    Tape(b, static_cast<int>(state.range(0)));
    for (int k = 0; k < 100; ++k) b.DeleteBlock(b.BlockCount() / 2);
    vc::Tcomparefileform::ExecHook = [](vc::Tcomparefileform&) { return int(QDialog::Accepted); };
    for (auto _ : state) {
        vc::Tcomparefileform form;
        form.Execute(a, b, "b", "a");
        benchmark::DoNotOptimize(form.DestMatches.size());
    }
    vc::Tcomparefileform::ExecHook = nullptr;
    PerUnit(state, "block", static_cast<size_t>(a.BlockCount()));
}
BENCHMARK(BM_CompareForm)->Apply(Sizes);

// The import dialog: a row with its tick for every block of the file, all of them taken.
void BM_ImportForm(benchmark::State& state) {
    App();
    vc::TSpectrumFile doc;
    Tape(doc, static_cast<int>(state.range(0)));
    vc::Timportfileform::ExecHook = [](vc::Timportfileform&) { return int(QDialog::Accepted); };
    for (auto _ : state) {
        vc::Timportfileform form;
        if (!form.Execute(doc, "bench", nullptr)) {
            state.SkipWithError("the import took nothing");
            break;
        }
    }
    vc::Timportfileform::ExecHook = nullptr;
    PerUnit(state, "block", static_cast<size_t>(doc.BlockCount()));
}
BENCHMARK(BM_ImportForm)->Apply(Sizes);

// The header changer over the whole document: every tape bytes header rebuilt as a TR-DOS one.
void BM_HeaderChanger(benchmark::State& state) {
    App();
    vc::TSpectrumFile source;
    for (int file = 0; source.BlockCount() + 2 <= static_cast<int>(state.range(0)); ++file) {
        vc::NewTapeBytesHeader(source, 32768, 32, "f" + std::to_string(file % 1000), -1);
        vc::NewDataBlock(source, vc::standardblock, 32, std::string(32, static_cast<char>(file)), -1, true);
    }
    for (auto _ : state) {
        state.PauseTiming();
        vc::TSpectrumFile doc;
        doc.AppendBlocksFrom(source, 0, -1);
        vc::TPlainBlockList list;
        doc.SetListView(&list);
        doc.BeginUpdate();
        doc.EndUpdate();
        vc::SelectBlockRange(doc, 0, doc.BlockCount() - 1);
        state.ResumeTiming();
        if (!vc::ChangeBlockHeaders(0, doc, vc::wendletapefile, [](int& group) {
                group = 3;
                return true;
            }, nullptr)) {
            state.SkipWithError("no header changed");
            break;
        }
        state.PauseTiming();
        doc.SetListView(nullptr);
        state.ResumeTiming();
    }
    PerUnit(state, "block", static_cast<size_t>(source.BlockCount()));
}
BENCHMARK(BM_HeaderChanger)->Apply(Sizes);

// A program of count lines (one row each), line numbers 1 to 9990 and again.
vc::RawBytes Program(int count) {
    vc::TStringList lines;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(1 + i % 9990), is = std::to_string(i % 1000);
        switch (i % 4) {
            case 0: lines.push_back(n + " REM line " + is + " of the benchmark program"); break;
            case 1: lines.push_back(n + " LET a=a+" + is + ".5*SIN x-COS " + is + "/2"); break;
            case 2: lines.push_back(n + " PRINT AT 1,2;\"text " + is + "\";TAB 10;a"); break;
            default: lines.push_back(n + " GO SUB " + n + ": RETURN"); break;
        }
    }
    vc::RawBytes program;
    vc::BasicTextToProgram(lines, program, vc::kDialect48K);
    return program;
}

// Quillmere's store: the editor's rows, one of them changed, written into the edited program block
// of the file window.
void BM_QuillStore(benchmark::State& state) {
    vc::quill::TEditorDocument editor;
    editor.EditorMode = vc::quill::emBasic;
    vc::quill::TFileWindow window;
    window.OnCanStore = [](vc::blocktypes, const vc::quill::TBlockInfo&) { return true; };
    window.OnIsEditableBlock = [](vc::blocktypes t, const vc::RawBytes*, const vc::quill::TBlockInfo&, int) {
        return t == vc::programblock;
    };
    window.OnLoadBlockIntoEditor = [&](vc::blocktypes, const vc::RawBytes& stream, const vc::quill::TBlockInfo&) {
        return vc::quill::BasicProgramToRows(editor, stream, true, true);
    };
    window.OnStoreEditorContent = [&](vc::blocktypes, vc::RawBytes& stream, const vc::quill::TBlockInfo&) {
        vc::ByteWriter out;
        if (!vc::quill::RowsToBasicProgram(editor, out)) return false;
        stream = out.take();
        return true;
    };
    const vc::RawBytes program = Program(static_cast<int>(state.range(0)));
    const int length = static_cast<int>(program.size());
    window.Document().AddDataBlock(vc::programblock, vc::RawBytes(program), length, 1000, false);
    window.OpenBlock(0);
    if (window.EditedIndex() != 0) {
        state.SkipWithError("the program did not open");
        return;
    }
    // A letter of a REM row of the middle toggles, so that every store writes.
    const size_t row = editor.Rows.size() / 2 / 4 * 4;
    const size_t at = editor.Rows[row].find("benchmark");
    if (at == std::string::npos) {
        state.SkipWithError("no REM row");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        char& c = editor.Rows[row][at];
        c = c == 'b' ? 'B' : 'b';
        state.ResumeTiming();
        if (!window.StoreEditorContent()) {
            state.SkipWithError("the store failed");
            break;
        }
    }
    if (window.Document().GetBlockDataString(0).size() != program.size()) state.SkipWithError("the block changed size");
    PerUnit(state, "row", editor.Rows.size());
}
BENCHMARK(BM_QuillStore)->Apply(Sizes);

}  // namespace

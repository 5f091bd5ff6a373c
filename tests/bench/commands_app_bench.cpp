// The commands of the two programs' windows on documents of 1,000, 10,000 and 100,000 blocks, rows,
// pulses or records, beside commands_bench's: Tarnwick's compare files, Quillmere's store of the
// edited program into its block, the header changer over every block, the composer opened on such
// a document and its block selection list, the pulse sequence editor with as many pulses, and the
// database grid's combo refill, incremental search and row move with as many records. Each gives
// the time per unit (per_block, per_row, per_pulse, per_record), flat across the sizes when the
// command is linear.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/databasegrid.h"
#include "dialogs/composer/composerentries.h"
#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "formats/screen/basictokeniser.h"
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

// Pairs of a tape program header and its data, each pair a group of its own.
void HeaderTape(vc::TSpectrumFile& doc, int count) {
    doc.BeginUpdate();
    for (int pair = 0; 2 * pair < count; ++pair) {
        vc::NewTapeProgramHeader(doc, 32, 0, "prog" + std::to_string(pair % 100), 100);
        doc.AddDataBlock(vc::programblock, vc::RawBytes(32, '\0'), 32, 1000, true);
    }
    doc.EndUpdate();
}

// The first dialog of the class that shows is closed as soon as the event loop runs.
template <class T>
void RejectWhenShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<T*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
}

// Every tape header of the document rewritten as a +3 header (the headers of half the blocks).
void BM_HeaderChanger(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        vc::TSpectrumFile doc;
        HeaderTape(doc, static_cast<int>(state.range(0)));
        vc::TPlainBlockList list;
        doc.SetListView(&list);
        list.SetItemCount(doc.BlockCount());
        vc::SelectBlockRange(doc, 0, doc.BlockCount() - 1);
        state.ResumeTiming();
        const bool changed = vc::ChangeBlockHeaders(0, doc, vc::dskfile, [](int& group) {
            group = 2;
            return true;
        }, nullptr);
        state.PauseTiming();
        if (!changed || doc.GetBlockType(0) != vc::dskprogramheader) state.SkipWithError("the headers did not change");
        doc.SetListView(nullptr);
        state.ResumeTiming();
    }
    PerUnit(state, "block", static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_HeaderChanger)->Apply(Sizes);

// The composer window opened to modify the last block of a document, then cancelled.
void BM_ComposerOpen(benchmark::State& state) {
    App();
    vc::InstallComposerWindow(nullptr);
    vc::TSpectrumFile doc;
    HeaderTape(doc, static_cast<int>(state.range(0)));
    vc::TPlainBlockList list;
    doc.SetListView(&list);
    list.SetItemCount(doc.BlockCount());
    std::string mode = "Dec";
    for (auto _ : state) {
        vc::SelectBlock(doc, doc.BlockCount() - 1);
        RejectWhenShown<vc::Tdatablockcomposerform>();
        benchmark::DoNotOptimize(vc::EditSelectedDatablock(mode, 0, doc));
    }
    doc.SetListView(nullptr);
    PerUnit(state, "block", static_cast<size_t>(doc.BlockCount()));
}
BENCHMARK(BM_ComposerOpen)->Apply(Sizes);

// The block selection list of a "..." that picks a block: every block of the document listed.
void BM_SelectBlockList(benchmark::State& state) {
    App();
    vc::TSpectrumFile doc;
    HeaderTape(doc, static_cast<int>(state.range(0)));
    vc::Tselectblockform form(nullptr);
    for (auto _ : state) {
        int group = doc.GetGroup(doc.BlockCount() - 1);
        RejectWhenShown<vc::Tselectblockform>();
        benchmark::DoNotOptimize(form.Execute(nullptr, doc, {}, group, false));
    }
    PerUnit(state, "block", static_cast<size_t>(doc.BlockCount()));
}
BENCHMARK(BM_SelectBlockList)->Apply(Sizes);

// A pulse text of count pulses of two lengths by turns, so that each is a line of its own.
std::string PulseText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + std::to_string(i % 2 ? 667 : 735);
    return text;
}

// The pulse sequence editor on such a text, read into the table and written back.
void BM_PulseEditor(benchmark::State& state) {
    App();
    const int count = static_cast<int>(state.range(0));
    const std::string text = PulseText(count);
    for (auto _ : state) {
        vc::TPulseSequenceEditorForm form(nullptr);
        form.Prepare(text, 0, true, false, nullptr);
        const std::string result = form.Result(true);
        if (result.size() != text.size()) state.SkipWithError("the text came back changed");
    }
    PerUnit(state, "pulse", static_cast<size_t>(count));
}
BENCHMARK(BM_PulseEditor)->Apply(Sizes);

// A new line inserted in the middle of such a table: the entries numbered again and the status
// counted again.
void BM_PulseEditorInsertLine(benchmark::State& state) {
    App();
    const int count = static_cast<int>(state.range(0));
    vc::TPulseSequenceEditorForm form(nullptr);
    form.Prepare(PulseText(count), 0, true, false, nullptr);
    for (auto _ : state) form.AddLine(count / 2);
    PerUnit(state, "pulse", static_cast<size_t>(count));
}
BENCHMARK(BM_PulseEditorInsertLine)->Apply(Sizes);

// The composer's value list of "hardware info" with count groups of three rows: one value of the
// last group typed (every row is shown again, so the time per row stays flat).
void BM_ComposerValueEdit(benchmark::State& state) {
    App();
    vc::TSpectrumFile working;
    vc::TComposerCore core(working);
    vc::TComposerRequest request;
    request.ComposableTypes = {vc::tzxhardwareblock};
    vc::Tdatablockcomposerform form(nullptr, core, request);
    form.Prepare();
    form.SelectType(vc::tzxhardwareblock);
    vc::TDatabaseTable& t = form.ValueList()->Table();
    auto type = [&t](int row, const std::string& value) {
        t.BeginEdit(1, row);
        t.EndEdit(1, row, value);
    };
    type(1, std::to_string(state.range(0)));
    const int rows = t.RecordCount();
    if (rows != 1 + 3 * state.range(0)) state.SkipWithError("the count did not make its rows");
    bool on = false;
    for (auto _ : state) type(rows - 1, (on = !on) ? "3" : "2");
    PerUnit(state, "row", static_cast<size_t>(rows));
}
BENCHMARK(BM_ComposerValueEdit)->Arg(15)->Arg(85)->Arg(255)->Unit(benchmark::kMillisecond);

// A grid of count records whose second column looks up a table of count records.
struct TLookupGrid {
    vc::TDatabaseTable names;
    vc::TDatabaseGrid grid;
    vc::TDatabaseLookupCombo* combo;
    explicit TLookupGrid(int count) {
        names.SetDatabaseColumns("Id|Name");
        names.SetPrimaryKeyColumn("Id");
        names.SetRecordCount(count);
        for (int r = 1; r <= count; ++r) {
            names.SetCell(0, r, std::to_string(r));
            names.SetCell(1, r, "name " + std::to_string(r));
        }
        vc::TDatabaseTable& t = grid.Table();
        t.SetDatabaseColumns("Entry|Name");
        t.SetLookupColumns("Name");
        t.SetRecordCount(count);
        for (int r = 1; r <= count; ++r) {
            t.SetCell(0, r, std::to_string(r));
            t.SetCell(1, r, std::to_string(r));
        }
        t.OnLookUpColumnChange = [this](const std::string&, int, int, vc::TDatabaseTable*& other, std::string& result) {
            other = &names;
            result = "Name";
        };
        combo = new vc::TDatabaseLookupCombo(&grid);
        grid.SetLookUpCombobox(combo);
        grid.resize(400, 300);
        grid.SetRowMoving(true);
        grid.show();
        QApplication::processEvents();
    }
};

// The combo box over a lookup cell filled again, as when it drops down.
void BM_GridComboRefill(benchmark::State& state) {
    App();
    TLookupGrid g(static_cast<int>(state.range(0)));
    g.grid.setCurrentIndex(g.grid.model()->index(0, 1));
    for (auto _ : state) g.grid.FillLookupCombo();
    if (g.combo->count() != state.range(0)) state.SkipWithError("the combo box is not full");
    PerUnit(state, "record", static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_GridComboRefill)->Apply(Sizes);

// The incremental search of a lookup cell typed to the last item ("NAME 1000" and so on), then
// taken back.
void BM_GridIncrementalSearch(benchmark::State& state) {
    App();
    TLookupGrid g(static_cast<int>(state.range(0)));
    g.grid.setCurrentIndex(g.grid.model()->index(0, 1));
    const std::string typed = "name " + std::to_string(state.range(0));
    for (auto _ : state) {
        for (char c : typed) g.grid.LookupSearchKey(c);
        for (size_t i = 0; i < typed.size(); ++i) g.grid.LookupSearchKey(8);
    }
    PerUnit(state, "record", static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_GridIncrementalSearch)->Apply(Sizes);

// The first row dragged to the end and back.
void BM_GridMoveRow(benchmark::State& state) {
    App();
    TLookupGrid g(static_cast<int>(state.range(0)));
    const int last = static_cast<int>(state.range(0)) - 1;
    for (auto _ : state) {
        g.grid.verticalHeader()->moveSection(0, last);
        g.grid.verticalHeader()->moveSection(last, 0);
        QApplication::processEvents();
    }
    if (g.grid.Table().Cell(0, 1) != "1") state.SkipWithError("the row did not come back");
    PerUnit(state, "record", static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_GridMoveRow)->Apply(Sizes);

}  // namespace

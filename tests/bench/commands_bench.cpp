// The block document's commands on documents of 1,000, 10,000 and 100,000 blocks: each benchmark
// gives the time per block of the document (per_block, in seconds), which stays flat across the
// three sizes when the command is linear in the document. Commands that change a part of the
// document (paste, delete, move, fold, undo) change 100 blocks in the middle of it, so their cost
// per block falls with the size when they are linear in the change as well.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "formats/disk/diskcollect.h"
#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "formats/tape/tzxformat.h"
#include "model/blockgroups.h"
#include "model/bytes.h"
#include "model/formatregistry.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"
#include "model/userinterface.h"
#include "formats/screen/basictokeniser.h"
#include "model/diskinfo.h"
#include "model/filetypetable.h"
#include "model/newblocks.h"
#include "quillmere/editor/documentfiles.h"
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/keywordhelp.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/renumber.h"
#include "quillmere/editor/syntaxcheck.h"

namespace {

constexpr int Change = 100;

void TapePart(vc::ByteWriter& w, uint8_t flag, std::string_view data) {
    w.u16le(static_cast<uint32_t>(data.size() + 2));
    uint8_t parity = flag;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    w.u8(flag).bytes(data).u8(parity);
}

// A TZX of count standard blocks: pairs of a code header and 32 bytes of data, every 50 pairs in a
// group (0x21 .. 0x22) of their own, as compilations hold their games.
const vc::RawBytes& Tape(int count) {
    static std::map<int, vc::RawBytes> files;
    vc::RawBytes& file = files[count];
    if (!file.empty()) return file;
    vc::ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
    for (int pair = 0; 2 * pair < count; ++pair) {
        if (pair % 50 == 0) w.u8(0x21).u8(4).bytes("game");
        std::string header(17, ' ');
        header[0] = 3;
        header.replace(1, 6, "code" + std::to_string(pair % 100));
        header[11] = 32;
        header[12] = 0;
        header[14] = static_cast<char>(0x80);
        header[16] = static_cast<char>(0x80);
        w.u8(0x10).u16le(100);
        TapePart(w, 0, header);
        std::string data(32, static_cast<char>(pair));
        w.u8(0x10).u16le(1000);
        TapePart(w, 255, data);
        if (pair % 50 == 49 || 2 * (pair + 1) >= count) w.u8(0x22);
    }
    file = w.take();
    return file;
}

// The readers and writers of the TZX blocks (groups among them) are those of the registry.
void Register() {
    static const bool registered = (vc::RegisterFormats(), true);
    (void)registered;
}

void Open(vc::TSpectrumFile& doc, int count) {
    Register();
    const vc::RawBytes& file = Tape(count);
    vc::LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), false, false, false, nullptr,
                    nullptr);
}

void PerBlock(benchmark::State& state, const vc::TSpectrumFile& doc) {
    state.counters["blocks"] = doc.BlockCount();
    state.counters["per_block"] = benchmark::Counter(
        static_cast<double>(doc.BlockCount()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void BM_Open(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Tape(count);
    vc::TSpectrumFile last;
    for (auto _ : state) {
        vc::TSpectrumFile doc;
        Open(doc, count);
        benchmark::DoNotOptimize(doc.BlockCount());
    }
    Open(last, count);
    PerBlock(state, last);
}
BENCHMARK(BM_Open)->Apply(Sizes);

// Save in each writable tape format of a tape document and the meta file.
void BM_Save(benchmark::State& state, vc::filetypes kind) {
    Register();
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    const vc::TFormatWriter write = vc::FindWriter(kind);
    if (!write) {
        state.SkipWithError("no writer");
        return;
    }
    for (auto _ : state) {
        vc::RawBytes out;
        vc::TSaveRequest request{doc, out, "bench", kind};
        if (write(request) != 0) {
            state.SkipWithError("the writer failed");
            break;
        }
        benchmark::DoNotOptimize(out.size());
    }
    PerBlock(state, doc);
}
BENCHMARK_CAPTURE(BM_Save, tap, vc::wendletapefile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, tzx, vc::tzxfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, pzx, vc::pzxfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Save, vmf, vc::vmffile)->Apply(Sizes);
// (The CSW writer takes a document of one recording, which a tape of blocks is not.)

// Paste of 100 blocks into the middle and their deletion, timed apart.
void BM_PasteDelete(benchmark::State& state, bool timePaste) {
    vc::TSpectrumFile doc, source;
    Open(doc, static_cast<int>(state.range(0)));
    vc::TPlainBlockList list;
    doc.SetListView(&list);
    doc.BeginUpdate();  // the list takes the rows
    doc.EndUpdate();
    const int blocks = doc.BlockCount();
    for (int i = 0; i < Change; ++i) source.AddDataBlock(vc::mcodeblock, vc::RawBytes(16, 'c'), 16, 500, false);
    for (auto _ : state) {
        if (!timePaste) state.PauseTiming();
        int index = blocks / 2 + 1;
        vc::SelectBlock(doc, index);
        vc::PasteBlocks(doc, source, index, true, true, true);
        if (timePaste)
            state.PauseTiming();
        else
            state.ResumeTiming();
        benchmark::DoNotOptimize(vc::DeleteSelectedBlocks(doc, true, true));
        if (timePaste) state.ResumeTiming();
    }
    if (doc.BlockCount() != blocks) state.SkipWithError("the document did not come back");
    PerBlock(state, doc);
    doc.SetListView(nullptr);
}
BENCHMARK_CAPTURE(BM_PasteDelete, paste, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_PasteDelete, delete, false)->Apply(Sizes);

// A group of the middle moved down past the next and back up.
void BM_Move(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    vc::TPlainBlockList list;
    doc.SetListView(&list);
    doc.BeginUpdate();  // the list takes the rows
    doc.EndUpdate();
    int first = doc.BlockCount() / 2;
    int last = first;
    while (first > 0 && doc.GetGroup(first - 1) == doc.GetGroup(first)) --first;
    while (last + 1 < doc.BlockCount() && doc.GetGroup(last + 1) == doc.GetGroup(last)) ++last;
    for (auto _ : state) {
        vc::SelectBlockRange(doc, first, last);
        int oldFirst = 0, newIndex = 0, count = 0;
        if (vc::MoveSelectionDown(doc, oldFirst, newIndex, count) == 0 ||
            vc::MoveSelectionUp(doc, oldFirst, newIndex, count) == 0) {
            state.SkipWithError("the selection did not move");
            break;
        }
    }
    PerBlock(state, doc);
    doc.SetListView(nullptr);
}
BENCHMARK(BM_Move)->Apply(Sizes);

// Every data block of a copy of the document split by its header, as opening with "explode" does.
void ExplodeAllOf(benchmark::State& state, const vc::TSpectrumFile& doc) {
    for (auto _ : state) {
        state.PauseTiming();
        vc::TSpectrumFile copy;
        copy.AppendBlocksFrom(doc, 0, -1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vc::ExplodeAllBlocks(copy, false));
    }
    PerBlock(state, doc);
}

void BM_ExplodeAll(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    ExplodeAllOf(state, doc);
}
BENCHMARK(BM_ExplodeAll)->Apply(Sizes);

// A TZX group of the middle folded into a meta block and the meta block exploded back.
void BM_FoldUnfold(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    const int blocks = doc.BlockCount();
    int at = blocks / 2;
    while (at < blocks && doc.GetBlockType(at) != vc::tzxgroupstartblock) ++at;
    for (auto _ : state) {
        int count = 0;
        if (!vc::ImplodeTzxGroup(doc, at) || !vc::ExplodeBlock(doc, at, count)) {
            state.SkipWithError("the group did not fold and unfold");
            break;
        }
    }
    if (doc.BlockCount() != blocks) state.SkipWithError("the document did not come back");
    PerBlock(state, doc);
}
BENCHMARK(BM_FoldUnfold)->Apply(Sizes);

// One edit recorded in the undo history, undone (the snapshot before it read back into the
// document) and redone.
void BM_UndoRedo(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    vc::Tundolist list(20);
    auto record = [&](uint8_t reason) {
        vc::RawBytes text;
        vc::WriteMetaFile(doc, text, true, nullptr);
        vc::StabiliseSnapshotGroups(text);
        vc::TUndoState undoState;
        undoState.Reason = reason;
        list.Add(std::move(text), undoState);
    };
    auto restore = [&](int index) {
        std::string text;
        vc::TUndoState undoState;
        list.Get(index, text, undoState);
        doc.Clear();
        vc::ReadMetaFile(doc, text, "", 0, false, nullptr);
    };
    record(vc::urRestart);
    for (auto _ : state) {
        doc.DeleteBlock(doc.BlockCount() / 2);
        record(vc::urDelete);
        restore(list.Count() - 2);
        restore(list.Count() - 1);
    }
    PerBlock(state, doc);
}
BENCHMARK(BM_UndoRedo)->Apply(Sizes);

// Open with "implode": every TZX group folded into a meta block as it is read.
void BM_OpenImplode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const vc::RawBytes& file = Tape(count);
    vc::TSpectrumFile last;
    auto open = [&](vc::TSpectrumFile& doc) {
        vc::LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), false, true, false, nullptr, nullptr);
    };
    Register();
    for (auto _ : state) {
        vc::TSpectrumFile doc;
        open(doc);
        benchmark::DoNotOptimize(doc.BlockCount());
    }
    vc::TSpectrumFile doc;
    Open(doc, count);
    PerBlock(state, doc);
}
BENCHMARK(BM_OpenImplode)->Apply(Sizes);

// The implode command on the selected group of the middle (its 100 blocks folded into a meta
// block) and the meta block exploded back.
void BM_ImplodeSelected(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    vc::TPlainBlockList list;
    doc.SetListView(&list);
    doc.BeginUpdate();
    doc.EndUpdate();
    const int blocks = doc.BlockCount();
    int at = blocks / 2;
    while (at < blocks && doc.GetBlockType(at) != vc::tzxgroupstartblock) ++at;
    for (auto _ : state) {
        vc::SelectBlock(doc, at);
        vc::ImplodeSelectedBlocks(doc);
        int count = 0;
        if (doc.GetBlockType(at) != vc::metablock || !vc::ExplodeBlock(doc, at, count)) {
            state.SkipWithError("the group did not implode and explode");
            break;
        }
    }
    if (doc.BlockCount() != blocks) state.SkipWithError("the document did not come back");
    PerBlock(state, doc);
    doc.SetListView(nullptr);
}
BENCHMARK(BM_ImplodeSelected)->Apply(Sizes);

// A disk document of count blocks: the format blocks, then pairs of a bytes header and 32 bytes of
// data, as many as the blocks allow. Big documents do not fit any disk: their save walks the
// whole document and ends with the writer's message that there is no room.
enum TDiskFamily { dfDsk, dfTrd, dfMgt, dfImg };

const vc::TSpectrumFile& DiskDocument(TDiskFamily family, int count) {
    static std::map<std::pair<int, int>, vc::TSpectrumFile> docs;
    vc::TSpectrumFile& doc = docs[{family, count}];
    if (doc.BlockCount() != 0) return doc;
    switch (family) {
        case dfDsk: vc::AddDskFormatPreset(doc, 2, 0); break;
        case dfTrd: vc::AddTrdFormatPreset(doc, 1); break;
        case dfMgt: vc::AddMgtFormatPreset(doc, 1); break;
        case dfImg: vc::AddMgtFormatPreset(doc, 2); break;
    }
    for (int file = 0; doc.BlockCount() + 2 <= count; ++file) {
        const std::string name = "f" + std::to_string(file);
        switch (family) {
            case dfDsk: vc::NewDskBytesHeader(doc, 32768, 32, name, "..."); break;
            case dfTrd: vc::NewTrdBytesHeader(doc, 32768, 32, name); break;
            case dfMgt:
            case dfImg: vc::NewMgtBytesHeader(doc, "", 32768, 32, 0, name, ""); break;
        }
        vc::NewDataBlock(doc, vc::standardblock, 32, std::string(32, static_cast<char>(file)), -1, false);
    }
    return doc;
}

// A disk writer over a copy of the document, its messages off; result is the writer's code.
void SaveDiskOf(benchmark::State& state, const vc::TSpectrumFile& source, vc::filetypes kind) {
    Register();
    vc::TSpectrumFile doc;
    doc.AppendBlocksFrom(source, 0, -1);
    const vc::TFormatWriter write = vc::FindWriter(kind);
    if (!write) {
        state.SkipWithError("no writer");
        return;
    }
    int result = 0;
    for (auto _ : state) {
        vc::RawBytes out;
        vc::TSaveRequest request{doc, out, "bench", kind};
        request.showErrors = false;
        result = write(request);
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["result"] = result;
    PerBlock(state, doc);
}

void BM_SaveDisk(benchmark::State& state, TDiskFamily family, vc::filetypes kind) {
    SaveDiskOf(state, DiskDocument(family, static_cast<int>(state.range(0))), kind);
}
BENCHMARK_CAPTURE(BM_SaveDisk, dsk, dfDsk, vc::dskfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveDisk, trd, dfTrd, vc::trdfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveDisk, scl, dfTrd, vc::sclfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveDisk, hobeta, dfTrd, vc::hobetacodefile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveDisk, mgt, dfMgt, vc::mgtfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveDisk, img, dfImg, vc::imgfile)->Apply(Sizes);

// A TR-DOS document of count blocks whose files keep the rest of their last sector, as read from
// a disk: program headers, each with a body of 32 bytes (20 of program, 12 of variables) that
// holds the 224 bytes after them past its length (the marker and the autostart line first).
const vc::TSpectrumFile& TailedTrdDocument(int count) {
    static std::map<int, vc::TSpectrumFile> docs;
    vc::TSpectrumFile& doc = docs[count];
    if (doc.BlockCount() != 0) return doc;
    vc::AddTrdFormatPreset(doc, 1);
    std::string rest = "\x80\xAA\x0A";
    rest.push_back('\0');
    for (int i = 0; rest.size() < 224; ++i) rest.push_back(static_cast<char>(0x41 + i % 26));
    for (int file = 0; doc.BlockCount() + 2 <= count; ++file) {
        vc::NewTrdProgramHeader(doc, 20, 12, "p" + std::to_string(file));
        vc::AddDiskBodyBlock(doc, vc::RawBytes(32, static_cast<char>(file)), true, rest);
    }
    return doc;
}

// Every program split into its program and variables parts (the sector's rest going with the
// last), as opening with "explode" does.
void BM_TailsExplodeAll(benchmark::State& state) {
    ExplodeAllOf(state, TailedTrdDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_TailsExplodeAll)->Apply(Sizes);

// The program of the middle exploded into its two parts and imploded back into one block, the
// sector's rest past its length each way.
void BM_TailsExplodeImplode(benchmark::State& state) {
    vc::TSpectrumFile doc;
    doc.AppendBlocksFrom(TailedTrdDocument(static_cast<int>(state.range(0))), 0, -1);
    vc::TPlainBlockList list;
    doc.SetListView(&list);
    doc.BeginUpdate();
    doc.EndUpdate();
    const int blocks = doc.BlockCount();
    int at = blocks / 2;
    while (at < blocks && doc.GetBlockType(at) != vc::standardblock) ++at;
    const size_t kept = doc.GetDataPastLength(at).size();
    for (auto _ : state) {
        int count = 0;
        if (!vc::ExplodeBlock(doc, at, count) || count != 2) {
            state.SkipWithError("the program did not explode");
            break;
        }
        vc::SelectBlock(doc, at);
        vc::ImplodeSelectedBlocks(doc);
    }
    if (doc.BlockCount() != blocks || doc.GetDataPastLength(at).size() != kept)
        state.SkipWithError("the block did not come back with its rest");
    PerBlock(state, doc);
    doc.SetListView(nullptr);
}
BENCHMARK(BM_TailsExplodeImplode)->Apply(Sizes);

// The meta file of a document whose blocks keep bytes past their length: written, read back, and
// written as an undo snapshot (groups made stable).
enum TMetaStep { msWrite, msRead, msSnapshot };

void BM_TailsMetaFile(benchmark::State& state, TMetaStep step) {
    const vc::TSpectrumFile& doc = TailedTrdDocument(static_cast<int>(state.range(0)));
    vc::RawBytes text;
    vc::WriteMetaFile(doc, text, true, nullptr);
    for (auto _ : state) {
        if (step == msRead) {
            vc::TSpectrumFile back;
            if (vc::ReadMetaFile(back, text, "", static_cast<int64_t>(text.size()), false, nullptr) != vc::vmfOk) {
                state.SkipWithError("the meta file did not read back");
                break;
            }
            benchmark::DoNotOptimize(back.BlockCount());
        } else {
            vc::RawBytes out;
            vc::WriteMetaFile(doc, out, true, nullptr);
            if (step == msSnapshot) vc::StabiliseSnapshotGroups(out);
            benchmark::DoNotOptimize(out.size());
        }
    }
    PerBlock(state, doc);
}
BENCHMARK_CAPTURE(BM_TailsMetaFile, write, msWrite)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TailsMetaFile, read, msRead)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TailsMetaFile, snapshot, msSnapshot)->Apply(Sizes);

// The TR-DOS writers over a document that keeps its sectors' rests: big documents do not fit, and
// the writer walks the whole document before it says so.
void BM_TailsSave(benchmark::State& state, vc::filetypes kind) {
    SaveDiskOf(state, TailedTrdDocument(static_cast<int>(state.range(0))), kind);
}
BENCHMARK_CAPTURE(BM_TailsSave, trd, vc::trdfile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TailsSave, scl, vc::sclfile)->Apply(Sizes);

// Import: a tape of as many blocks as the document read into a document of its own and inserted in
// the middle, a lone addition left in a group of its own (the document copied untimed each time).
void BM_Import(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vc::TSpectrumFile doc;
    Open(doc, count);
    const vc::RawBytes& file = Tape(count);
    for (auto _ : state) {
        state.PauseTiming();
        vc::TSpectrumFile target;
        target.AppendBlocksFrom(doc, 0, -1);
        state.ResumeTiming();
        vc::TSpectrumFile other;
        vc::LoadTZXFile(other, file, "", static_cast<int64_t>(file.size()), false, false, false, nullptr, nullptr);
        int index = target.BlockCount() / 2;
        vc::PasteBlocks(target, other, index, true, true, false);
        benchmark::DoNotOptimize(target.BlockCount());
    }
    PerBlock(state, doc);
}
BENCHMARK(BM_Import)->Apply(Sizes);

// The user who answers Yes to saving what a format cannot hold.
class TYesUserInterface : public vc::TUserInterface {
public:
    void ShowMessage(const std::string&) override {}
    vc::TAnswer Ask(const std::string&, bool) override { return vc::TAnswer::Yes; }
};

// Save as to TAP or TZX: the dialog's filter with the document's own row preselected, the bare
// name given the chosen row's extension, and the save dispatch (writer, failure watch, question;
// TAP leaves the group blocks out).
void BM_SaveAs(benchmark::State& state, vc::filetypes kind) {
    Register();
    TYesUserInterface yes;
    vc::SetUserInterface(&yes);
    vc::TSpectrumFile doc;
    Open(doc, static_cast<int>(state.range(0)));
    const vc::filetypeset writable{vc::wendletapefile, vc::tzxfile, vc::pzxfile, vc::dskfile, vc::trdfile,
                                   vc::sclfile, vc::vmffile};
    for (auto _ : state) {
        vc::TFileDialogSetup setup = vc::ConfigureFileDialog("bench", kind, writable, 0);
        if (const int own = vc::OwnFilterEntry(setup.Filter, kind)) setup.FilterIndex = own;
        const std::string name = vc::WithFilterExtension("bench", setup.Filter, setup.FilterIndex);
        vc::RawBytes out;
        if (vc::SaveDocumentToStream(doc, name, out, nullptr, false) != kind) {
            state.SkipWithError("the save did not write the chosen type");
            break;
        }
        benchmark::DoNotOptimize(out.size());
    }
    vc::SetUserInterface(nullptr);
    PerBlock(state, doc);
}
BENCHMARK_CAPTURE(BM_SaveAs, tap, vc::wendletapefile)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveAs, tzx, vc::tzxfile)->Apply(Sizes);

// Quillmere: a BASIC program of count rows in the editor, lines of eight kinds (REM, LET with
// functions, PRINT AT, IF ... GO TO, FOR/NEXT, DATA with BIN, colour statements, GO SUB with
// RETURN); the line numbers run 1 to 9999 and again.
const vc::RawBytes& Program(int count) {
    static std::map<int, vc::RawBytes> programs;
    vc::RawBytes& program = programs[count];
    if (!program.empty()) return program;
    vc::TStringList lines;
    for (int i = 0; i < count; ++i) {
        const int n = 1 + i % 9990;
        const std::string ns = std::to_string(n), is = std::to_string(i % 1000), k = std::to_string(i % 10);
        switch (i % 8) {
            case 0: lines.push_back(ns + " REM line " + is + " of the benchmark program"); break;
            case 1: lines.push_back(ns + " LET a" + k + "=a" + k + "+" + is + ".5*SIN x-COS " + is + "/2"); break;
            case 2:
                lines.push_back(ns + " PRINT AT " + std::to_string(i % 22) + "," + std::to_string(i % 32) + ";\"text " +
                                is + "\";TAB 10;a" + k);
                break;
            case 3: lines.push_back(ns + " IF a" + k + ">" + is + " THEN GO TO " + std::to_string(n + 10)); break;
            case 4: lines.push_back(ns + " FOR j=1 TO " + is + " STEP 2: NEXT j"); break;
            case 5: lines.push_back(ns + " DATA " + is + "," + std::to_string(i % 1000 + 1) + ",\"x\",BIN 101"); break;
            case 6:
                lines.push_back(ns + " INK " + std::to_string(i % 8) + ": PAPER 7: BORDER " + std::to_string(i % 8) +
                                ": BEEP 0.1," + std::to_string(i % 20));
                break;
            default: lines.push_back(ns + " GO SUB " + std::to_string(n + 20) + ": RETURN"); break;
        }
    }
    vc::BasicTextToProgram(lines, program, vc::kDialect48K);
    return program;
}

bool Edit(vc::quill::TEditorDocument& doc, int count) {
    doc.EditorMode = vc::quill::emBasic;
    return vc::quill::BasicProgramToRows(doc, Program(count), true, true);
}

void PerRow(benchmark::State& state, size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PerRow(benchmark::State& state, const vc::quill::TEditorDocument& doc) { PerRow(state, doc.Rows.size()); }

// The syntax check of the whole program, as the editor's command runs it, with the scan.
void BM_SyntaxCheck(benchmark::State& state) {
    vc::quill::TEditorDocument doc;
    if (!Edit(doc, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        vc::quill::TScanList list;
        std::string message;
        if (!vc::quill::CheckDocumentSyntax(doc, 1, &list, nullptr, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(list.Count());
    }
    PerRow(state, doc);
}
BENCHMARK(BM_SyntaxCheck)->Apply(Sizes);

// The editor's rows written as a tokenised program (what a store puts into the block).
void BM_RowsToProgram(benchmark::State& state) {
    vc::quill::TEditorDocument doc;
    if (!Edit(doc, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        vc::ByteWriter out;
        if (!vc::quill::RowsToBasicProgram(doc, out)) {
            state.SkipWithError("the rows did not write");
            break;
        }
        benchmark::DoNotOptimize(out.size());
    }
    PerRow(state, doc);
}
BENCHMARK(BM_RowsToProgram)->Apply(Sizes);

// The program read into the editor's rows (what opening the block does).
void BM_ProgramToRows(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Program(count);
    vc::quill::TEditorDocument doc;
    for (auto _ : state) {
        if (!Edit(doc, count)) {
            state.SkipWithError("the program did not load");
            break;
        }
    }
    PerRow(state, doc);
}
BENCHMARK(BM_ProgramToRows)->Apply(Sizes);

// One program line of length bytes read into rows and stored again (the store checks that each
// line's rows write back to its bytes): the time per byte (per_byte) stays flat when both are linear
// in the line. The line repeats names and numbers after "%", words that make keywords of several
// words, numbers with and without their hidden forms and comparisons written as two characters.
void BM_LongLineRoundTrip(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    std::string body = "\xF5";
    using namespace std::string_literals;
    const std::string part = "%1;a%b;go sub ;7,8\x0E\x00\x00\x08\x00\x00;c<>d;"s;
    while (body.size() < length) body += part;
    vc::ByteWriter w;
    w.u16be(10).u16le(static_cast<uint32_t>(body.size() + 1)).bytes(body).u8(13);
    const vc::RawBytes program = w.take();
    for (auto _ : state) {
        vc::quill::TEditorDocument doc;
        doc.EditorMode = vc::quill::emBasic;
        vc::ByteWriter out;
        if (!vc::quill::BasicProgramToRows(doc, program, true, true) || !vc::quill::RowsToBasicProgram(doc, out) ||
            out.bytes() != program) {
            state.SkipWithError("the line did not come back");
            break;
        }
    }
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(body.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_LongLineRoundTrip)->Arg(4000)->Arg(16000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A program of count rows for renumbering: count / 10 lines (as many as line numbers allow), each a
// GO TO and a string that wraps onto nine continuation rows, numbered out of order (as lines typed
// between others are) with targets that are other lines.
const vc::TStringList& RenumberRows(int count) {
    static std::map<int, vc::TStringList> rows;
    vc::TStringList& result = rows[count];
    if (!result.empty()) return result;
    const int lines = count / 10;
    auto number = [&](int i) { return 1 + static_cast<int>((static_cast<long long>(i) * 7919) % lines); };
    vc::TStringList text;
    for (int i = 0; i < lines; ++i)
        text.push_back(std::to_string(number(i)) + " GO TO " + std::to_string(number((i + 1) % lines)) + ": PRINT \"" +
                       std::string(700, 'x') + "\"");
    vc::RawBytes program;
    vc::BasicTextToProgram(text, program, vc::kDialect48K);
    vc::quill::TEditorDocument doc;
    doc.EditorMode = vc::quill::emBasic;
    vc::quill::BasicProgramToRows(doc, program, true, true);
    result = doc.Rows;
    return result;
}

// Renumber on OK in the renumbering dialog: the lines sorted by their numbers, given new ones, and
// their jump targets rewritten, as one undo step.
void BM_Renumber(benchmark::State& state) {
    const vc::TStringList& rows = RenumberRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        vc::quill::TEditorDocument doc;
        doc.EditorMode = vc::quill::emBasic;
        doc.SetRows(rows);
        doc.LayoutRows();
        state.ResumeTiming();
        std::string error;
        if (!vc::quill::RenumberDocument(doc, false, 0, 1, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.Rows.size());
    }
    PerRow(state, rows.size());
}
BENCHMARK(BM_Renumber)->Apply(Sizes);

// The renumbering dialog's listing: each line as the program lists it.
void BM_RenumberListing(benchmark::State& state) {
    const vc::TStringList& rows = RenumberRows(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vc::quill::ProgramListing(rows, 1).size());
    PerRow(state, rows.size());
}
BENCHMARK(BM_RenumberListing)->Apply(Sizes);

// The keyword help of the status bar: the keyword before the caret in the middle of the program.
void BM_KeywordAtCaret(benchmark::State& state) {
    vc::quill::TEditorDocument doc;
    if (!Edit(doc, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the program did not load");
        return;
    }
    doc.RemoveCursorItem();
    doc.RestoreCursorItem({6, static_cast<int>(doc.Rows.size() / 2)});
    doc.LayoutRows();
    for (auto _ : state) benchmark::DoNotOptimize(vc::quill::KeywordAtCaret(doc, 1));
    state.counters["rows"] = static_cast<double>(doc.Rows.size());
}
BENCHMARK(BM_KeywordAtCaret)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Quillmere's paste of a tenth of the program's rows as text at the caret in the middle row (a
// change that grows with the document), undone by the next iteration's fresh copy.
void BM_QuillPasteRows(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vc::quill::TEditorDocument doc;
    if (!Edit(doc, count)) {
        state.SkipWithError("the program did not load");
        return;
    }
    std::string text;
    for (int i = 0; i < count / 10; ++i) text += "pasted row " + std::to_string(i) + "\r\n";
    const vc::TStringList rows = doc.Rows;
    for (auto _ : state) {
        state.PauseTiming();
        vc::quill::TEditorDocument target;
        target.EditorMode = vc::quill::emText;
        target.SetRows(rows);
        target.RemoveCursorItem();
        target.RestoreCursorItem({1, count / 2});
        target.LayoutRows();
        target.Undo.Clear();
        state.ResumeTiming();
        vc::quill::InsertItemText(target, text, vc::quill::itpAfter, vc::quill::ukPaste, "", vc::quill::itsPlainText);
        benchmark::DoNotOptimize(target.Rows.size());
    }
    PerRow(state, doc);
}
BENCHMARK(BM_QuillPasteRows)->Apply(Sizes);

// Quillmere's delete of a selection of a tenth of the program's rows in the middle.
void BM_QuillDeleteRows(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vc::quill::TEditorDocument doc;
    if (!Edit(doc, count)) {
        state.SkipWithError("the program did not load");
        return;
    }
    const vc::TStringList rows = doc.Rows;
    for (auto _ : state) {
        state.PauseTiming();
        vc::quill::TEditorDocument target;
        target.EditorMode = vc::quill::emText;
        target.SetRows(rows);
        target.LayoutRows();
        target.SelectionStart = {1, count / 2};
        target.SelectionEnd = {1, count / 2 + count / 10};
        state.ResumeTiming();
        if (!target.DeleteSelection()) {
            state.SkipWithError("nothing was deleted");
            break;
        }
        benchmark::DoNotOptimize(target.Rows.size());
    }
    PerRow(state, doc);
}
BENCHMARK(BM_QuillDeleteRows)->Apply(Sizes);

}  // namespace

// Tarnwick's undo history on large documents, in the model alone: each step serialises the whole
// document as a meta file and stores it as a delta. Timed: recording one step (against the
// document size), one edit with its undo on 10,000 blocks, and 1,000 edits in a row with no limit
// on the history (the cost of a late step against an early one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"

namespace {

using vc::RawBytes;

// Header and data pairs of a tape, the data bytes differing from block to block.
void Fill(vc::TSpectrumFile& doc, int blocks) {
    doc.BeginUpdate();
    doc.Reserve(blocks);
    uint32_t seed = 12345;
    for (int i = 0; i + 1 < blocks; i += 2) {
        RawBytes data(64, '\0');
        for (char& c : data) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 24);
        }
        vc::NewTapeBytesHeader(doc, 32768, 64, "b" + std::to_string(i), -1);
        doc.AddDataBlock(vc::standardblock, data, 64, -1, true);
    }
    doc.EndUpdate();
}

// The window's recording of a step: the document as a meta file of all blocks, added to the list.
void Record(vc::TSpectrumFile& doc, vc::Tundolist& list, uint8_t reason) {
    RawBytes text;
    vc::WriteMetaFile(doc, text, true, nullptr);
    vc::StabiliseSnapshotGroups(text);
    vc::TUndoState state;
    state.Reason = reason;
    list.Add(std::move(text), state);
}

void Load(vc::TSpectrumFile& doc, vc::Tundolist& list) {
    std::string text;
    vc::TUndoState state;
    list.GetCurrent(text, state);
    doc.BeginUpdate();
    doc.Clear();
    vc::ReadMetaFile(doc, text, std::string(), 0, false, nullptr);
    doc.EndUpdate();
}

// An edit that keeps the size: one data block moved to another place.
void Edit(vc::TSpectrumFile& doc, int k) {
    const int count = doc.BlockCount();
    const int from = 1 + 2 * ((k * 7919) % (count / 2));
    const RawBytes data = doc.GetBlockDataString(from);
    doc.DeleteBlock(from);
    doc.InsertDataBlock((k * 104729) % doc.BlockCount(), vc::mcodeblock, data, static_cast<int>(data.size()), -1);
}

// One step recorded on a document of range(0) blocks with a history of a few steps.
void BM_RecordStep(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Fill(doc, static_cast<int>(state.range(0)));
    vc::Tundolist list(20);
    Record(doc, list, vc::urRestart);
    int k = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Edit(doc, k++);
        state.ResumeTiming();
        Record(doc, list, static_cast<uint8_t>(k % 2 ? vc::urDelete : vc::urPaste));
    }
    RawBytes text;
    vc::WriteMetaFile(doc, text, true, nullptr);
    bytes = text.size();
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
    state.counters["history_bytes"] = static_cast<double>(list.MemorySize());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RecordStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same on a document of equal blocks, where every window of the snapshot repeats: the probes'
// matches are extended only as far as the delta needs them.
void BM_RecordStepEqualBlocks(benchmark::State& state) {
    vc::TSpectrumFile doc;
    for (int i = 0; i < state.range(0); ++i) doc.AddDataBlock(vc::standardblock, RawBytes(16, 'x'), 16, -1, false);
    vc::Tundolist list(20);
    Record(doc, list, vc::urRestart);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.DeleteBlock((k++ * 7919) % doc.BlockCount());
        state.ResumeTiming();
        Record(doc, list, static_cast<uint8_t>(k % 2 ? vc::urDelete : vc::urPaste));
    }
    state.counters["history_bytes"] = static_cast<double>(list.MemorySize());
}
BENCHMARK(BM_RecordStepEqualBlocks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Serialising alone, to tell the delta's share of a step from the writer's.
void BM_WriteSnapshot(benchmark::State& state) {
    vc::TSpectrumFile doc;
    Fill(doc, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RawBytes text;
        benchmark::DoNotOptimize(vc::WriteMetaFile(doc, text, true, nullptr));
    }
}
BENCHMARK(BM_WriteSnapshot)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One edit on 10,000 blocks and its undo, as the window does them: record, edit, record the
// present state, load the snapshot before the edit.
void BM_EditAndUndo(benchmark::State& state) {
    vc::TSpectrumFile doc;
    vc::TPlainBlockList rows;
    doc.SetListView(&rows);
    Fill(doc, static_cast<int>(state.range(0)));
    vc::Tundolist list(20);
    int k = 0;
    for (auto _ : state) {
        Record(doc, list, vc::urDelete);
        Edit(doc, k++);
        Record(doc, list, vc::urUndo);
        list.SetPosition(list.Position() - 1);
        Load(doc, list);
    }
    if (doc.BlockCount() != state.range(0)) state.SkipWithError("the undo did not give the document back");
}
BENCHMARK(BM_EditAndUndo)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1,000 edits in a row with no limit on the history (range(1) 0), and the same with the default
// limit of 20 for comparison: the mean of the last 100 steps against the first 100, and the
// reading of every snapshot back to the oldest and forward again.
void BM_ThousandEditsUnlimited(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    double first = 0;
    double last = 0;
    double back = 0;
    double forward = 0;
    size_t memory = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vc::TSpectrumFile doc;
        Fill(doc, blocks);
        vc::Tundolist list(static_cast<int>(state.range(1)));
        state.ResumeTiming();
        Record(doc, list, vc::urRestart);
        for (int k = 0; k < 1000; ++k) {
            const auto start = std::chrono::steady_clock::now();
            Edit(doc, k);
            Record(doc, list, static_cast<uint8_t>(k % 2 ? vc::urDelete : vc::urPaste));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (k < 100) first += ms;
            if (k >= 900) last += ms;
        }
        memory = list.MemorySize();
        const int count = list.Count();
        if (count != (state.range(1) == 0 ? 1001 : state.range(1))) state.SkipWithError("steps were lost");
        // Every snapshot back to the oldest and forward again, as undo and redo read them.
        std::string text;
        vc::TUndoState undoState;
        auto start = std::chrono::steady_clock::now();
        for (int i = count - 2; i >= 0; --i) list.Get(i, text, undoState);
        back += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 1; i < count; ++i) list.Get(i, text, undoState);
        forward += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first100_ms_per_step"] = first / 100 / runs;
    state.counters["last100_ms_per_step"] = last / 100 / runs;
    const double reads = state.range(1) == 0 ? 1000 : static_cast<double>(state.range(1) - 1);
    state.counters["undo_read_ms"] = back / reads / runs;
    state.counters["redo_read_ms"] = forward / reads / runs;
    state.counters["history_bytes"] = static_cast<double>(memory);
}
BENCHMARK(BM_ThousandEditsUnlimited)->Args({10000, 0})->Args({10000, 20})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

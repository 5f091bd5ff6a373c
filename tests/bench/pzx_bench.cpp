// Loading a generated 20 MB PZX tape (ROM-timed and turbo blocks as pilot pulses, data and pauses)
// into a document, in both reading modes, and the same file through the Fuse tape library's reader
// for comparison. The library is opened at run time, as in the TZX benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "formats/tape/pzxformat.h"
#include "model/bytes.h"
#include "libspectrum_loader.h"
#include "model/spectrumfile.h"

namespace {

// A linear congruential generator that advances the caller's seed, so a fixed start gives the same
// tape on every run. The shift drops the low 8 bits, the least random ones, and leaves results of
// 24 bits.
uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// The length field counts the body alone, not the tag or itself. The body is therefore finished in
// a writer of its own before anything goes to the tape.
void Chunk(vc::ByteWriter& w, std::string_view tag, const vc::ByteWriter& body) {
    w.bytes(tag).u32le(static_cast<uint32_t>(body.size())).bytes(body.bytes());
}

void Pilot(vc::ByteWriter& w, int count, int pulse, int sync1, int sync2) {
    vc::ByteWriter body;
    // Bit 15 marks a repeat count, followed by the pulse length: 8063 becomes 0x9F7F. The count
    // must stay below 0x8000. The sync pulses have no count and stand for one pulse each, so they
    // must be below 0x8000 too.
    body.u16le(0x8000 | static_cast<uint32_t>(count)).u16le(static_cast<uint32_t>(pulse));
    body.u16le(static_cast<uint32_t>(sync1)).u16le(static_cast<uint32_t>(sync2));
    Chunk(w, "PULS", body);
}

void Data(vc::ByteWriter& w, uint8_t flag, std::string_view bytes, int zero, int one) {
    vc::ByteWriter body;
    uint8_t parity = flag;
    // The parity byte starts from the flag and takes in every data byte, so that flag, data and
    // parity together XOR to zero.
    for (char c : bytes) parity ^= static_cast<uint8_t>(c);
    // The length is in bits and includes the flag and parity bytes: a 17-byte header gives 8 * 19
    // = 152, stored as 0x80000098 with the top bit for the initial level. The two 2s are the
    // pulses per bit for zero and one, and must match the pairs of lengths written next.
    body.u32le(static_cast<uint32_t>(8 * (bytes.size() + 2)) | 0x80000000u).u16le(945).u8(2).u8(2);
    body.u16le(static_cast<uint32_t>(zero)).u16le(static_cast<uint32_t>(zero));
    body.u16le(static_cast<uint32_t>(one)).u16le(static_cast<uint32_t>(one));
    body.u8(flag).bytes(bytes).u8(parity);
    Chunk(w, "DATA", body);
}

void Pause(vc::ByteWriter& w, int milliseconds) {
    vc::ByteWriter body;
    // Pauses are stored in clock cycles, 3500 to the millisecond, so 1000 ms gives 3500000. The
    // product is computed as int and overflows above 613566 ms.
    body.u32le(static_cast<uint32_t>(milliseconds * 3500));
    Chunk(w, "PAUS", body);
}

// Pairs of a header and a data block of 16 bytes to 48 KB, every other pair at turbo speed.
const vc::RawBytes& TwentyMegabytePzx() {
    static const vc::RawBytes file = [] {
        vc::ByteWriter w;
        vc::ByteWriter header;
        // The explicit length of 15 keeps the terminating zero in the title; a view made from the
        // pointer alone would stop before it.
        header.u8(1).u8(0).bytes(std::string_view("Benchmark tape\0", 15));
        Chunk(w, "PZXT", header);
        uint32_t seed = 20250;
        std::string data;
        // The size is tested only between pairs, so the last pair is written whole and the file
        // ends a little above 20 MB.
        for (int n = 0; w.size() < (size_t{20} << 20); ++n) {
            // Gives 16 to 49151 bytes, which fits the two length bytes of the header.
            const size_t length = 16 + NextRandom(seed) % 49136;
            data.resize(length);
            for (char& c : data) c = static_cast<char>(NextRandom(seed));
            std::string head(17, ' ');
            head[0] = 3;
            // One digit keeps the name at six characters, so the replacement leaves the header at
            // 17 bytes and the rest of the name blank.
            head.replace(1, 6, "block" + std::to_string(n % 10));
            head[11] = static_cast<char>(length & 0xFF);
            head[12] = static_cast<char>(length >> 8);
            head[13] = 0;
            head[14] = static_cast<char>(0x80);
            head[15] = 0;
            head[16] = static_cast<char>(0x80);
            const bool turbo = n % 2 == 1;
            for (int part = 0; part < 2; ++part) {
                const std::string_view bytes = part == 0 ? std::string_view(head) : data;
                const int pilots = part == 0 ? 8063 : 3223;
                if (turbo)
                    Pilot(w, pilots, 2000, 600, 650);
                else
                    Pilot(w, pilots, 2168, 667, 735);
                Data(w, part == 0 ? 0 : 255, bytes, turbo ? 700 : 855, turbo ? 1400 : 1710);
                Pause(w, 1000);
            }
        }
        return w.take();
    }();
    return file;
}

double LoadOurs(const vc::RawBytes& file, bool compatibility) {
    const auto start = std::chrono::steady_clock::now();
    int code;
    {
        // The inner scope destroys the document before the clock is read, so its release is timed,
        // as the tape's is in LoadThroughLibspectrum.
        vc::TSpectrumFile doc;
        code = vc::LoadPZXFile(compatibility, doc, file, "", static_cast<int64_t>(file.size()), false,
                               nullptr, nullptr);
        benchmark::DoNotOptimize(doc.BlockCount());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code == 0 ? seconds : -1;
}

void BM_LoadPzxIntoDocument(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabytePzx();
    const bool compatibility = state.range(0) != 0;
    for (auto _ : state) {
        // Only the sign of the result matters here; the benchmark library does the timing.
        if (LoadOurs(file, compatibility) < 0) {
            state.SkipWithError("the PZX reader failed");
            break;
        }
    }
    state.SetLabel(compatibility ? "compatibility" : "PZX blocks");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LoadPzxIntoDocument)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing the document the compatible reader made back as PZX.
void BM_SavePzxFromDocument(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabytePzx();
    vc::TSpectrumFile doc;
    // The document is loaded once, outside the loop, so only the writing is timed.
    vc::LoadPZXFile(true, doc, file, "", 0, false, nullptr, nullptr);
    for (auto _ : state) {
        vc::ByteWriter out;
        bool skipped;
        if (vc::SavePZXFile(doc, out, skipped, false, nullptr) != 0) {
            state.SkipWithError("the PZX writer failed");
            break;
        }
        benchmark::DoNotOptimize(out.size());
    }
    // Throughput is counted in bytes of the original tape, not of the output, which keeps it
    // comparable with the loading figures.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_SavePzxFromDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VC_HAVE_LIBSPECTRUM

using vc::bench::Libspectrum;

double LoadTheirs(const vc::RawBytes& file) {
    return vc::bench::LoadThroughLibspectrum(file, LIBSPECTRUM_ID_TAPE_PZX, "bench.pzx");
}

void BM_LibspectrumPzxRead(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabytePzx();
    // This check must come before LoadTheirs, which calls through function pointers that are null
    // when the library was not found.
    if (!Libspectrum().ok) {
        state.SkipWithError("libspectrum is not installed");
        return;
    }
    for (auto _ : state) {
        if (LoadTheirs(file) < 0) {
            state.SkipWithError("libspectrum_tape_read failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LibspectrumPzxRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both readers in turn on the same file; the ratio is our time over theirs (at or below 1: ours is
// as fast or faster).
void BM_PzxReadRatio(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabytePzx();
    if (!Libspectrum().ok) {
        state.SkipWithError("libspectrum is not installed");
        return;
    }
    const bool compatibility = state.range(0) != 0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // The two readers alternate within each iteration, so a change in the machine's speed
        // during the run affects both sums alike.
        const double a = LoadOurs(file, compatibility);
        const double b = LoadTheirs(file);
        if (a < 0 || b < 0) {
            state.SkipWithError("a reader failed");
            break;
        }
        ours += a;
        theirs += b;
    }
    const double n = static_cast<double>(state.iterations());
    state.SetLabel(compatibility ? "compatibility" : "PZX blocks");
    // Plain counters are not averaged by the library, so the sums are divided here. Sums of 0.6 s
    // and 0.8 s over 10 iterations give 60 ms, 80 ms and a ratio of 0.75.
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["libspectrum_ms"] = theirs / n * 1000;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
// The library's own time column covers both readers together; the comparison is in the counters.
BENCHMARK(BM_PzxReadRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

#endif

}  // namespace

// Loading a 20 MB TZX of standard and turbo blocks into a document, and the same file through the
// Fuse tape library's reader for comparison. The library is opened at run time (its header decides
// whether the comparison is built at all), so the benchmark program needs no link to it; without
// the library those benchmarks report an error and the others run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "formats/tape/tzxformat.h"
#include "model/bytes.h"
#include "libspectrum_loader.h"
#include "model/spectrumfile.h"

namespace {

uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

void TapePart(vc::ByteWriter& w, uint8_t flag, std::string_view data, int width) {
    const uint32_t length = static_cast<uint32_t>(data.size() + 2);
    if (width == 2)
        w.u16le(length);
    else
        w.u24le(length);
    uint8_t parity = flag;
    for (char c : data) parity ^= static_cast<uint8_t>(c);
    w.u8(flag).bytes(data).u8(parity);
}

// Pairs of a header and a data block of 16 bytes to 48 KB, every other pair at turbo speed.
const vc::RawBytes& TwentyMegabyteTzx() {
    static const vc::RawBytes file = [] {
        vc::ByteWriter w;
        w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
        uint32_t seed = 20240;
        std::string data;
        for (int n = 0; w.size() < (size_t{20} << 20); ++n) {
            const size_t length = 16 + NextRandom(seed) % 49136;
            data.resize(length);
            for (char& c : data) c = static_cast<char>(NextRandom(seed));
            std::string header(17, ' ');
            header[0] = 3;
            header.replace(1, 6, "block" + std::to_string(n % 10));
            header[11] = static_cast<char>(length & 0xFF);
            header[12] = static_cast<char>(length >> 8);
            header[13] = 0;
            header[14] = static_cast<char>(0x80);
            header[15] = 0;
            header[16] = static_cast<char>(0x80);
            const bool turbo = n % 2 == 1;
            for (int part = 0; part < 2; ++part) {
                const std::string_view bytes = part == 0 ? std::string_view(header) : data;
                const uint8_t flag = part == 0 ? 0 : 255;
                if (turbo) {
                    w.u8(0x11).u16le(2000).u16le(600).u16le(650).u16le(700).u16le(1400);
                    w.u16le(part == 0 ? 8063 : 3223).u8(8).u16le(1000);
                    TapePart(w, flag, bytes, 3);
                } else {
                    w.u8(0x10).u16le(1000);
                    TapePart(w, flag, bytes, 2);
                }
            }
        }
        return w.take();
    }();
    return file;
}

// Both readers are timed from an empty tape to its release.
double LoadOurs(const vc::RawBytes& file) {
    const auto start = std::chrono::steady_clock::now();
    int code;
    {
        vc::TSpectrumFile doc;
        code = vc::LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), false, false, false,
                               nullptr, nullptr);
        benchmark::DoNotOptimize(doc.BlockCount());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code == 0 ? seconds : -1;
}

void BM_LoadTzxIntoDocument(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabyteTzx();
    for (auto _ : state) {
        if (LoadOurs(file) < 0) {
            state.SkipWithError("the TZX reader failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LoadTzxIntoDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VC_HAVE_LIBSPECTRUM

using vc::bench::Libspectrum;

double LoadTheirs(const vc::RawBytes& file) {
    return vc::bench::LoadThroughLibspectrum(file, LIBSPECTRUM_ID_TAPE_TZX, "bench.tzx");
}

void BM_LibspectrumTapeRead(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabyteTzx();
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
BENCHMARK(BM_LibspectrumTapeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both readers in turn on the same file; the ratio counter is our time over theirs (at or below 1
// means ours is as fast or faster).
void BM_TzxReadRatio(benchmark::State& state) {
    const vc::RawBytes& file = TwentyMegabyteTzx();
    if (!Libspectrum().ok) {
        state.SkipWithError("libspectrum is not installed");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = LoadOurs(file);
        const double b = LoadTheirs(file);
        if (a < 0 || b < 0) {
            state.SkipWithError("a reader failed");
            break;
        }
        ours += a;
        theirs += b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["libspectrum_ms"] = theirs / n * 1000;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_TzxReadRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

#endif

}  // namespace

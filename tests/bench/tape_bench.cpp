// Loading a 20 MB TZX of standard and turbo blocks into a document, and the same file through the
// Fuse tape library's reader for comparison. The library is opened at run time (its header decides
// whether the comparison is built at all), so the benchmark program needs no link to it; without
// the library those benchmarks report an error and the others run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/tape/tzxformat.h"
#include "model/bytes.h"
#include "libspectrum_loader.h"
#include "model/crc32.h"
#include "model/spectrumfile.h"
#include "platform/filebytes.h"
#include "platform/filehelpers.h"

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

// ---- Memory at the peak of a load from disk ----------------------------------------------------

// A value of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 when it cannot be read.
int64_t StatusBytes(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size())) * 1024;
    return 0;
}

// Starts the peak afresh at what the process holds now (Linux: 5 into clear_refs).
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

const std::string& TwentyMegabyteTzxFile() {
    static const std::string name = [] {
        const std::string path = vc::GetTempDirectory() + "vc_tape_bench_20mb.tzx";
        std::ofstream out(path, std::ios::binary);
        const vc::RawBytes& file = TwentyMegabyteTzx();
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        return path;
    }();
    return name;
}

// The way the programs read a file before: all of it into one string, the CRC, the reader.
int LoadReadWhole(vc::TSpectrumFile& doc, const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    const vc::RawBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string crc = vc::CRC32Text(vc::CRC32OfBuffer(data));
    return vc::LoadTZXFile(doc, data, crc, static_cast<int64_t>(data.size()), false, false, false,
                           nullptr, nullptr);
}

// Deferred: the big blocks are read from the file into their buffers, the rest as the reader goes.
int LoadDeferred(vc::TSpectrumFile& doc, const std::string& name) {
    vc::TFileBytes file;
    if (!file.Open(name)) return -1;
    const std::string crc = vc::CRC32Text(vc::CRC32OfFileBytes(file));
    return vc::LoadTZXFile(doc, file.View(), crc, static_cast<int64_t>(file.View().size()), false,
                           false, false, nullptr, nullptr);
}

// One load in a process of its own (this program run again), so that no memory an earlier load
// freed is there to be used again: what the load added to the process at its peak, in bytes, and
// the blocks it made, written to stdout.
using TLoader = int (*)(vc::TSpectrumFile&, const std::string&);
const std::pair<const char*, TLoader> PeakLoaders[] = {{"read_whole", LoadReadWhole},
                                                       {"deferred", LoadDeferred}};
constexpr const char* PeakVariable = "VC_TAPE_BENCH_PEAK";

[[maybe_unused]] const bool PeakChild = [] {
    const char* mode = std::getenv(PeakVariable);
    if (!mode) return false;
    for (const auto& [name, load] : PeakLoaders) {
        if (std::string(name) != mode) continue;
        const std::string& file = TwentyMegabyteTzxFile();
        TwentyMegabyteTzx();
        malloc_trim(0);
        if (!ResetPeak()) std::_Exit(2);
        const int64_t before = StatusBytes("VmRSS");
        vc::TSpectrumFile doc;
        if (load(doc, file) != 0) std::_Exit(3);
        std::printf("%lld %d\n", static_cast<long long>(StatusBytes("VmHWM") - before), doc.BlockCount());
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::_Exit(4);
}();

// Counters: peak_mb, what the load added to the process at its peak; peak_per_file, that over the
// file's size; budget_ratio, that over 1.2 times the file and 200 bytes a block (at or below 1 is
// the goal). The page cache holds the file throughout (written just before).
void BM_TzxFilePeakMemory(benchmark::State& state, const char* mode) {
    TwentyMegabyteTzxFile();
    const double size = static_cast<double>(TwentyMegabyteTzx().size());
    double peak = 0, blocks = 0;
    for (auto _ : state) {
        const std::string command = std::string(PeakVariable) + "=" + mode + " /proc/" +
                                    std::to_string(getpid()) + "/exe";
        FILE* child = popen(command.c_str(), "r");
        long long bytes = -1;
        int count = 0;
        const bool read = child && std::fscanf(child, "%lld %d", &bytes, &count) == 2;
        if (child) pclose(child);
        if (!read || bytes < 0) {
            state.SkipWithError("the measuring process failed");
            break;
        }
        peak = std::max(peak, static_cast<double>(bytes));
        blocks = count;
    }
    state.counters["peak_mb"] = peak / (1 << 20);
    state.counters["peak_per_file"] = peak / size;
    state.counters["budget_ratio"] = peak / (1.2 * size + 200 * blocks);
    state.counters["blocks"] = blocks;
}
BENCHMARK_CAPTURE(BM_TzxFilePeakMemory, read_whole, "read_whole")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_TzxFilePeakMemory, deferred, "deferred")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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

// Drawing a 6912-byte screen and a 12288-byte hi-colour screen (12289 bytes with the port byte
// read as a data block, 12288 as a hi-colour block) into RGBA, the smoothing downscaler from
// 256 x 192 to a 64 x 48 thumbnail, and both together as the thumbnail view asks for them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "formats/screen/scrformat.h"
#include "formats/screen/zxdisplay.h"
#include "model/spectrumfile.h"

namespace {

using namespace vc;

RawBytes Pattern(size_t count, uint32_t seed) {
    RawBytes bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

void BM_RenderStandardScreen(benchmark::State& state) {
    const RawBytes screen = Pattern(6912, 1);
    TRgbaImage image;
    for (auto _ : state) {
        RenderStandardScreen(std::string_view(screen).substr(0, 6144), std::string_view(screen).substr(6144), image,
                             SpectrumPalette().Colors);
        benchmark::DoNotOptimize(image.Bits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 6912);
}
BENCHMARK(BM_RenderStandardScreen);

void BM_RenderHiColourScreen(benchmark::State& state) {
    const RawBytes screen = Pattern(12288, 2);
    TRgbaImage image;
    for (auto _ : state) {
        RenderHiColourScreen(std::string_view(screen).substr(0, 6144), std::string_view(screen).substr(6144), image,
                             SpectrumPalette().Colors);
        benchmark::DoNotOptimize(image.Bits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 12288);
}
BENCHMARK(BM_RenderHiColourScreen);

void BM_ScaleToThumbnail(benchmark::State& state) {
    TRgbaImage source;
    const RawBytes screen = Pattern(6912, 3);
    RenderStandardScreen(std::string_view(screen).substr(0, 6144), std::string_view(screen).substr(6144), source,
                         SpectrumPalette().Colors);
    TRgbaImage thumb(64, 48);
    for (auto _ : state) {
        ScaleBitmapSmooth(source, thumb);
        benchmark::DoNotOptimize(thumb.Bits());
    }
}
BENCHMARK(BM_ScaleToThumbnail);

// The whole road of one thumbnail: the block's bytes, the screen drawn, scaled to 64 x 48.
void PreviewBlock(benchmark::State& state, blocktypes type, size_t size) {
    TSpectrumFile doc;
    doc.AddDataBlock(type, Pattern(size, 4), static_cast<int>(size), -1, false);
    TRgbaImage thumb(64, 48);
    for (auto _ : state) {
        if (!RenderBlockPreview(thumb, doc, 0, false)) state.SkipWithError("no preview");
        benchmark::DoNotOptimize(thumb.Bits());
    }
}
void BM_PreviewStandardScreen(benchmark::State& state) { PreviewBlock(state, screensblock, 6912); }
void BM_PreviewHiColourScreen(benchmark::State& state) { PreviewBlock(state, timexhicolorscreensblock, 12288); }
// A 12289-byte data block is a hi-res screen: nothing is drawn, the blank picture is scaled.
void BM_PreviewHiResDataBlock(benchmark::State& state) { PreviewBlock(state, standardblock, 12289); }
BENCHMARK(BM_PreviewStandardScreen);
BENCHMARK(BM_PreviewHiColourScreen);
BENCHMARK(BM_PreviewHiResDataBlock);

}  // namespace

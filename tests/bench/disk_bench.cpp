// Reading an 800 KB MGT image and a 720 KB extended DSK (with their directories and every file's
// bytes) and writing each back, beside libdsk's dsktrans doing the same conversion (one process run
// per iteration, so its figure includes starting the program).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "formats/disk/dskimage.h"
#include "formats/disk/mgtimage.h"
#include "model/headerrecords.h"

namespace {

using namespace vc;

// 78 code files of 10000 bytes each, one after the other from the first free sector.
const RawBytes& MgtImage() {
    // The lambda builds the image on the first call and the static keeps it, so the benchmarks
    // share one copy. They fetch it before their loops, which keeps the building out of the
    // timings.
    static const RawBytes bytes = [] {
        TMGTimage image(1);
        image.ImageBytes.assign(MgtImageSize, '\0');
        // Room for 80 entries of 256 bytes, which is 40 sectors of 512, hence the first file at
        // logical sector 40. The last two entries stay zero.
        RawBytes directory(20480, '\0');
        int logical = 40;
        for (int f = 0; f < 78; ++f) {
            ByteWriter header;
            header.u8(3).u16le(10000).u16le(32768).u16le(0xFFFF).u16le(0);
            RawBytes data = header.bytes() + RawBytes(10000, static_cast<char>('a' + f % 26));
            // Rounds up, as a sector carries 510 bytes of the file and a 2-byte link. The 9 header
            // bytes and 10000 of data make 10009, and (10009 + 509) / 510 gives 20. The 78 files
            // take 1560 sectors, which with the directory's 40 fill all 1600 of the disk, so
            // longer or additional files would not fit.
            const int sectors = static_cast<int>((data.size() + 509) / 510);
            RawBytes entry(256, '\0');
            entry[0] = mgtCode;
            // The padding to 10 characters matters: a replacement of another length would resize
            // the entry and move the fields set after it.
            entry.replace(1, 10, PadName("file" + std::to_string(f), 10));
            // The sector count goes in high byte first, unlike the little-endian words of the
            // header: 20 is stored as 0, 20.
            entry[11] = static_cast<char>(sectors >> 8);
            entry[12] = static_cast<char>(sectors & 0xFF);
            uint8_t track = 0, sector = 0;
            image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(logical), track, sector);
            entry[13] = static_cast<char>(track);
            entry[14] = static_cast<char>(sector);
            entry.replace(211, 9, header.bytes());
            for (int k = 0; k < sectors; ++k) {
                // The last sector, k = 19, starts at 9690 and gets the remaining 319 bytes; the
                // resize fills it up to 510 so that the link lands in the last two bytes.
                RawBytes s = data.substr(std::min(data.size(), static_cast<size_t>(k) * 510), 510);
                s.resize(510, '\0');
                uint8_t nt = 0, ns = 0;
                // Each sector names the track and sector of the next one; the last keeps 0, 0,
                // which ends the chain.
                if (k + 1 < sectors) image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(logical + k + 1), nt, ns);
                s.push_back(static_cast<char>(nt));
                s.push_back(static_cast<char>(ns));
                WriteMgtBlock(image, image.MgtLogicalToPhysical(logical + k), s);
            }
            logical += sectors;
            directory.replace(static_cast<size_t>(f) * 256, 256, entry);
        }
        WriteMgtDirectoryBytes(image, directory);
        return image.ImageBytes;
    }();
    return bytes;
}

// A +3 720K disk in the extended layout with 40 files of 16 KB.
const RawBytes& DskImage() {
    static const RawBytes bytes = [] {
        TDSKImage image("bench");
        image.Kind = 1;
        TDSKFormatSpecification f(3);
        TDSKSpecification& s = *image.Disk->Specification;
        s.SetFormatType(3);
        s.SetSidedness(f.Sidedness);
        s.SetBlockSize(f.BlockSize);
        s.SetDirectoryBlocks(f.DirectoryBlocks);
        s.SetReservedTracks(f.ReservedTracks);
        s.SetSectorsPerTrack(f.SectorsPerTrack);
        s.SetSectorSize(f.SectorSize);
        s.SetTracksPerSide(80);
        image.Disk->Format(f);
        s.WriteToBootSector();
        RawBytes linear;
        // The files are put into a linear copy of the formatted disk, taken after the boot sector
        // is written so that it is included. SetImageBytes below brings the changed copy back into
        // the image.
        image.GetImageBytes(linear);
        const size_t area = static_cast<size_t>(image.AreaOffset(1));
        int32_t block = image.FirstDataBlock();
        for (int n = 0; n < 40; ++n) {
            TDSKFile file(PadName("FILE" + std::to_string(n), 8) + "BIN", RawBytes(16384, static_cast<char>(n)), 1, {});
            // A file of 16384 bytes is 8 blocks of 2048. The block number runs on from file to
            // file, so no two files share a block.
            for (int k = 0; k < 8; ++k, ++block) {
                file.Blocks.push_back(block);
                linear.replace(area + static_cast<size_t>(block) * 2048, 2048, RawBytes(2048, static_cast<char>(n)));
            }
            RawBytes entries;
            DskDirectoryEntries(file, 2048, false, entries);
            // Each file has one 32-byte slot. This holds while its 8 blocks fit a single directory
            // entry; a longer result would lengthen the linear copy and shift the data behind it.
            linear.replace(area + static_cast<size_t>(n) * 32, 32, entries);
        }
        image.SetImageBytes(linear);
        RawBytes out;
        image.SaveToStream(out, false, 1);
        return out;
    }();
    return bytes;
}

void BM_MgtReadAndWriteBack(benchmark::State& state) {
    const RawBytes& file = MgtImage();
    for (auto _ : state) {
        TMGTimage image(1);
        image.LoadFromStream(file);
        image.ReadDirectory();
        // A directory read short would mean less work and a flattering time, so the count is
        // checked against what MgtImage wrote.
        if (image.Count() != 78) state.SkipWithError("the directory did not read back");
        RawBytes directory(20480, '\0');
        RawBytes entry;
        for (int i = 0; i < image.Count(); ++i) {
            // The entries are built anew from the parsed files rather than copied from the input,
            // so this conversion is part of the measured time.
            static_cast<TMGTFile*>(image.Items(i))->BuildEntry(image, entry);
            directory.replace(static_cast<size_t>(i) * 256, 256, entry);
        }
        WriteMgtDirectoryBytes(image, directory);
        RawBytes out;
        SaveMgtImageToStream(image, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_MgtReadAndWriteBack)->Unit(benchmark::kMillisecond);

void BM_DskReadAndWriteBack(benchmark::State& state) {
    const RawBytes& file = DskImage();
    for (auto _ : state) {
        TDSKImage image;
        image.LoadFromStream(file);
        // The disk's layout is taken from the boot sector that DskImage wrote, before the
        // directory is read.
        image.Disk->Specification->ReadFromBootSector();
        image.ReadDirectory();
        if (image.Count() != 40) state.SkipWithError("the directory did not read back");
        RawBytes out;
        image.SaveToStream(out, false, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_DskReadAndWriteBack)->Unit(benchmark::kMillisecond);

void Dsktrans(benchmark::State& state, const RawBytes& file, const std::string& options) {
    if (std::system("command -v dsktrans >/dev/null 2>&1") != 0) {
        state.SkipWithError("dsktrans is not installed");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("disk_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "in").string(), out = (dir / "out").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before dsktrans opens it.
    std::ofstream(in, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    const std::string command = "dsktrans " + options + " >/dev/null 2>&1";
    std::string filled = command;
    // The options must hold the capitals IN and OUT as placeholders for the two paths; if either
    // is absent, find gives npos and replace throws.
    filled.replace(filled.find("IN"), 2, in);
    filled.replace(filled.find("OUT"), 3, out);
    for (auto _ : state)
        if (std::system(filled.c_str()) != 0) state.SkipWithError("dsktrans failed");
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_DsktransMgt(benchmark::State& state) {
    Dsktrans(state, MgtImage(), "-itype raw -format mgt800 IN -otype raw OUT");
}
// Real time is needed here: the work happens in a child process, whose CPU time is not counted in
// this one's.
BENCHMARK(BM_DsktransMgt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DsktransDsk(benchmark::State& state) { Dsktrans(state, DskImage(), "-itype edsk IN -otype edsk OUT"); }
BENCHMARK(BM_DsktransDsk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

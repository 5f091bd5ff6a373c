// The Fuse tape library, opened at run time for the comparison benchmarks: its header decides
// whether the comparison is built at all, so the benchmark programs need no link to it. Without the
// library at run time Libspectrum().ok is false and the comparisons report an error.
#pragma once

#if __has_include(<libspectrum.h>) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#include <libspectrum.h>
#define VC_HAVE_LIBSPECTRUM 1

#include <chrono>

#include "model/bytes.h"

namespace vc::bench {

struct TLibspectrum {
    decltype(&libspectrum_init) init = nullptr;
    decltype(&libspectrum_tape_alloc) alloc = nullptr;
    decltype(&libspectrum_tape_read) read = nullptr;
    decltype(&libspectrum_tape_free) free = nullptr;
    bool ok = false;

    TLibspectrum() {
        void* lib = dlopen("libspectrum.so.8", RTLD_NOW);
        if (!lib) lib = dlopen("libspectrum.so", RTLD_NOW);
        if (!lib) return;
        init = reinterpret_cast<decltype(init)>(dlsym(lib, "libspectrum_init"));
        alloc = reinterpret_cast<decltype(alloc)>(dlsym(lib, "libspectrum_tape_alloc"));
        read = reinterpret_cast<decltype(read)>(dlsym(lib, "libspectrum_tape_read"));
        free = reinterpret_cast<decltype(free)>(dlsym(lib, "libspectrum_tape_free"));
        ok = init && alloc && read && free && init() == LIBSPECTRUM_ERROR_NONE;
    }
};

inline const TLibspectrum& Libspectrum() {
    static const TLibspectrum lib;
    return lib;
}

// Seconds for libspectrum_tape_read of the file, from an empty tape to its release; -1 when the
// read fails.
inline double LoadThroughLibspectrum(const RawBytes& file, libspectrum_id_t type, const char* name) {
    const TLibspectrum& lib = Libspectrum();
    const auto start = std::chrono::steady_clock::now();
    libspectrum_tape* tape = lib.alloc();
    const libspectrum_error error = lib.read(
        tape, reinterpret_cast<const libspectrum_byte*>(file.data()), file.size(), type, name);
    lib.free(tape);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return error == LIBSPECTRUM_ERROR_NONE ? seconds : -1;
}

}  // namespace vc::bench

#endif

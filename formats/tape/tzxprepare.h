// The data of a big TZX file's tape blocks, copied and summed ahead of the reader on several
// threads. The reader goes through the file block by block and builds each record as it goes; the
// bytes of the standard, turbo and pure data blocks (0x10, 0x11, 0x14) are most of any tape, and
// copying them with their CRC and parity is the only work that scales with the file's size. So the
// block boundaries are found first, that work is shared out, and the reader takes each body ready.
//
// From a deferred file (platform/filebytes.h) the bodies are read straight from the file into the
// buffers the blocks will own, and of the rest only the bytes between the bodies the reader is at
// are read in: the load needs little more memory than the document it makes.
//
// A body is found by its place in the file. When the reader's idea of a block differs from the
// scan's (a hostile file), it finds nothing there and copies the bytes itself; in a deferred file,
// whose parts not read in are zeros, Broken() tells the reader to start again from the whole file.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "model/bytes.h"
#include "model/crc32.h"
#include "model/parallelwork.h"
#include "model/spectrumfile.h"
#include "platform/filebytes.h"

namespace vc {

class TTzxPreparedBodies {
public:
    // Below this a body is copied by the reader as it comes.
    static constexpr size_t MinimumBody = 1024;
    // Below this many bytes of bodies in all the threads cost more than they save: nothing is
    // prepared and the reader does everything on its own thread. (Tests move it to compare both.)
    static inline size_t MinimumTotal = size_t{2} << 20;

    TTzxPreparedBodies() = default;
    ~TTzxPreparedBodies();
    TTzxPreparedBodies(const TTzxPreparedBodies&) = delete;
    TTzxPreparedBodies& operator=(const TTzxPreparedBodies&) = delete;

    // Scans the blocks of a whole TZX file (signature and version included) and, when the bodies
    // add up to enough, starts preparing them on other threads and returns; the file must stay
    // until this object goes. Deferred, when given, is the deferred file whose view file is; when
    // nothing is prepared from it, it is read whole. False when reading it fails.
    bool Prepare(std::string_view file, TFileBytes* deferred = nullptr);
    // Before each block: false when the reader is not where the scan put a block (or asked for a
    // body the scan did not find) in a deferred file, which may then have given it zeros: the load
    // must start again from the whole file without this object.
    bool AtBlock(size_t position);
    // The same after the last block, and after a read that failed (which zeros may have caused).
    bool Broken() const { return deferred_ && broken_; }
    // Reads what the deferred file still lacks; false on a read error.
    bool CompleteFile() { return !deferred_ || deferred_->Complete(); }
    // The body whose bytes (in View()) are these, taken over (each once; waits until it is ready).
    // Bodies are asked for in file order; those passed over are dropped.
    bool Take(std::string_view bytes, TBlockData& data, TByteSums& sums);
    size_t Count() const { return bodies_.size(); }
    bool Sparse() const { return deferred_ != nullptr; }

private:
    struct TBody {
        size_t offset = 0;
        size_t length = 0;
        size_t run = 0;  // the job that prepares it
        RawBytes data;
        TByteSums sums;
        bool failed = false;  // the file could not be read there
    };
    // Reads in the bytes between body index and the next (to the end after the last).
    bool FillAfter(size_t index);

    std::vector<TBody> bodies_;
    std::vector<size_t> runStarts_;    // per job its first body, and the end
    std::vector<size_t> blockStarts_;  // where the scan found each block
    size_t nextBlock_ = 0;
    size_t next_ = 0;
    size_t swept_ = 0;  // bodies before it hold no copy any more
    std::string_view file_;
    TFileBytes* deferred_ = nullptr;
    bool broken_ = false;
    std::atomic<bool> stop_{false};  // the threads leave the bodies not begun
    // Last, so that the jobs end before the bodies they fill go.
    std::unique_ptr<TParallelJobs> jobs_;
};

}  // namespace vc

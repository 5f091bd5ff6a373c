// The data of a big TZX file's tape blocks, copied and summed ahead of the reader on several
// threads. The reader goes through the file block by block and builds each record as it goes; the
// bytes of the standard, turbo and pure data blocks (0x10, 0x11, 0x14) are most of any tape, and
// copying them with their CRC and parity is the only work that scales with the file's size. So the
// block boundaries are found first, that work is shared out, and the reader takes each body ready.
//
// A body is found by the address and length of its bytes in the file: when the reader's idea of a
// block differs from the scan's (a hostile file), it simply finds nothing there and copies the
// bytes itself, so the document is the same either way.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "model/bytes.h"
#include "model/crc32.h"
#include "model/parallelwork.h"
#include "model/spectrumfile.h"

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
    // until this object goes. Threads is the most to use (0: as many as the machine has cores).
    void Prepare(std::string_view file, unsigned threads = 0);
    // The body whose bytes are these, taken over (each once; waits until it is ready). Bodies are
    // asked for in file order; those passed over are dropped.
    bool Take(std::string_view bytes, TBlockData& data, TByteSums& sums);
    size_t Count() const { return bodies_.size(); }

private:
    struct TBody {
        std::string_view bytes;
        size_t run = 0;  // the job that prepares it
        RawBytes data;
        TByteSums sums;
    };
    std::vector<TBody> bodies_;
    std::vector<size_t> runStarts_;  // per job its first body, and the end
    size_t next_ = 0;
    // Last, so that the jobs end before the bodies they fill go.
    std::unique_ptr<TParallelJobs> jobs_;
};

}  // namespace vc
